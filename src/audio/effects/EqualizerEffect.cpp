/*
 * Applies a ten-band equalizer to interleaved 16-bit blocks. setGains clamps each band's gain to
 * ±kMaxGainDb, stores it in an atomic and then bumps a revision counter. process compares that
 * revision with the one it last designed and, if they differ, rebuilds the peaking sections before
 * it runs the block. Only bands with a nonzero gain and a centre below 0.45 times the sample rate
 * get a section, so a flat setting leaves the samples untouched.
 */
#include "audio/effects/EqualizerEffect.h"

#include "audio/effects/EffectFormat.h"
#include "core/Levels.h"

#include <algorithm>

namespace velmaru {

namespace {

// A band this close to the Nyquist frequency cannot be shaped as designed (at the Nyquist frequency
// the design divides by zero); it is left out.
constexpr double kHighestCentre = 0.45;

// The sections in series over a block.
VELMARU_EFFECT_LOOP void runSections(std::int16_t* samples, std::size_t frames, int channels, int worked,
                                     const effects::BiquadCoefficients* sections,
                                     effects::BiquadPairState* states, std::size_t active) {
    for (std::size_t f = 0; f < frames; ++f) {
        // Frames are `channels` samples apart, but only the first `worked` samples are filtered;
        // any further channels pass through unchanged.
        std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
        effects::SamplePair x = effects::loadPair(frame, worked);
        // Each section filters the previous section's output, so where two bands overlap their
        // gains combine.
        for (std::size_t s = 0; s < active; ++s)
            x = states[s].runPeaking(sections[s], x);
        for (int c = 0; c < worked; ++c)
            frame[c] = levels::toSample(x[c]);
    }
}

} // namespace

// Going through setGains clamps the initial gains. FDesigned starts at 0 and FRevision at 1 or
// more, so the first process call always designs.
EqualizerEffect::EqualizerEffect(Gains gains, double sampleRate) : FSampleRate(sampleRate) {
    setGains(gains);
}

void EqualizerEffect::setGains(const Gains& gains) {
    // For example, a requested +15 dB is stored as +12 and -20 dB as -12.
    for (std::size_t band = 0; band < kBands; ++band)
        FGains[band].store(std::clamp(gains[band], -kMaxGainDb, kMaxGainDb), std::memory_order_relaxed);
    // The release pairs with the acquire load in process: a thread that sees the new revision also
    // sees every gain stored before it.
    FRevision.fetch_add(1, std::memory_order_release);
}

EqualizerEffect::Gains EqualizerEffect::gains() const {
    Gains gains{};
    for (std::size_t band = 0; band < kBands; ++band)
        gains[band] = FGains[band].load(std::memory_order_relaxed);
    return gains;
}

void EqualizerEffect::design() {
    // The states are copied first because slots are rewritten in place as bands shift. For
    // example, with bands 3 and 5 in slots 0 and 1, setting band 3 to 0 moves band 5 into slot 0,
    // and it must still find its memory in previous[1].
    const std::array<effects::BiquadPairState, kBands> previous = FStates;
    const std::array<std::size_t, kBands> previousBand = FSectionBand;
    const std::size_t previousActive = FActive;
    FActive = 0;
    for (std::size_t band = 0; band < kBands; ++band) {
        const int gain = FGains[band].load(std::memory_order_relaxed);
        // At 44100 Hz the limit is 19845 Hz, so the 16000 Hz band stays; at 32000 Hz the limit is
        // 14400 Hz and that band is dropped.
        if (gain == 0 || kCentresHz[band] >= kHighestCentre * FSampleRate)
            continue;
        FSections[FActive] =
            effects::BiquadCoefficients::peaking(FSampleRate, kCentresHz[band], kOctaves, gain);
        // A band that keeps running keeps its memory, so a gain change does not click.
        FStates[FActive] = {};
        for (std::size_t i = 0; i < previousActive; ++i)
            if (previousBand[i] == band)
                FStates[FActive] = previous[i];
        FSectionBand[FActive] = band;
        ++FActive;
    }
}

void EqualizerEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    const unsigned revision = FRevision.load(std::memory_order_acquire);
    // Several gain changes between two blocks lead to one redesign.
    if (revision != FDesigned) {
        FDesigned = revision;
        design();
    }
    const int worked = effects::workedChannels(channels);
    // With no active sections, or no channel to work on, the block is left exactly as captured.
    if (FActive == 0 || worked == 0)
        return;
    runSections(samples, frames, channels, worked, FSections.data(), FStates.data(), FActive);
}

} // namespace velmaru
