/*
 * Schroeder-style reverb. For each frame, the average of the worked channels feeds a shared bank
 * of eight comb filters. The combs' summed output is smeared by a left and a right all-pass chain,
 * and the result is mixed with the dry signal. The constructor derives each comb's feedback from
 * the decay time. The comb and all-pass state lives in delay banks that advance by one sample per
 * frame.
 */
#include "audio/effects/ReverbEffect.h"

#include "audio/effects/EffectFormat.h"
#include "core/Levels.h"

#include <cmath>

namespace velmaru {

namespace {

// Prime lengths of about 25 to 37 ms and 5 to 12 ms, so no two combs or all-passes line up.
constexpr std::array<std::size_t, 8> kCombDelays{1103, 1171, 1249, 1327, 1399, 1459, 1523, 1601};
constexpr std::array<std::size_t, 4> kAllPassDelays{547, 433, 331, 227};
constexpr std::size_t kRightSpread = 23;
constexpr double kAllPassGain = 0.5;
// The eight combs add up: each gets an eighth of the input.
constexpr double kCombInput = 1.0 / 8.0;

} // namespace

// Each bank is constructed with the longest delay it is read at: 1601 for the combs and 547 + 23 =
// 570 for the right all-pass chain.
ReverbEffect::ReverbEffect(ReverbParameters parameters)
    : FParameters(parameters), FCombs(kCombDelays.back()), FAllPasses(kAllPassDelays.front() + kRightSpread) {
    // Each pass through a comb loses its share of 60 dB over the decay time.
    const auto feedback = [&](std::size_t i) {
        // Each pass attenuates by g = 10^(-3·D / (T·rate)), so after T·rate / D passes the product
        // is 10^-3, which is -60 dB. For example, at a rate of 44100 with T = 1 s, the 1103-sample
        // comb gets g ≈ 0.841.
        return std::pow(10.0, -3.0 * static_cast<double>(kCombDelays[i]) /
                                  (parameters.decaySeconds * effects::kSampleRate));
    };
    // Combs 2p and 2p + 1 share lane pair p; for example, p = 0 holds combs 0 and 1.
    for (std::size_t p = 0; p < kCombs / 2; ++p)
        FFeedback[p] = effects::SamplePair{feedback(2 * p), feedback(2 * p + 1)};
}

VELMARU_EFFECT_INLINE double ReverbEffect::combs(double x) {
    const double damping = FParameters.damping;
    const double in = x * kCombInput;
    effects::SamplePair sum{};
    for (std::size_t p = 0; p < kCombs / 2; ++p) {
        // The delayed output is read before this sample's value is stored, so the read sees the
        // value from D samples ago.
        const effects::SamplePair out{FCombs.at(2 * p, kCombDelays[2 * p]),
                                      FCombs.at(2 * p + 1, kCombDelays[2 * p + 1])};
        // A one-pole low-pass on the feedback path: with damping 0.25, each step keeps 0.75 of the
        // new output and 0.25 of the previous damped value.
        FDamped[p] = out * (1.0 - damping) + FDamped[p] * damping;
        const effects::SamplePair back = in + FFeedback[p] * FDamped[p];
        FCombs.store(2 * p, back[0]);
        FCombs.store(2 * p + 1, back[1]);
        sum += out;
    }
    FCombs.advance();
    // Both lanes hold the same input, so their four comb outputs each are added into one mono room
    // signal.
    return sum[0] + sum[1];
}

VELMARU_EFFECT_INLINE effects::SamplePair ReverbEffect::smear(effects::SamplePair x) {
    for (std::size_t i = 0; i < kAllPasses; ++i) {
        const effects::SamplePair delayed{FAllPasses.at(2 * i, kAllPassDelays[i]),
                                          FAllPasses.at(2 * i + 1, kAllPassDelays[i] + kRightSpread)};
        // This is the all-pass form: the delayed value is fed forward with -g and the input is fed
        // back with +g, which leaves the magnitude flat while spreading the phase.
        const effects::SamplePair into = x + kAllPassGain * delayed;
        FAllPasses.store(2 * i, into[0]);
        FAllPasses.store(2 * i + 1, into[1]);
        x = delayed - kAllPassGain * into;
    }
    FAllPasses.advance();
    return x;
}

void ReverbEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    run(samples, frames, channels);
}

VELMARU_EFFECT_LOOP void ReverbEffect::run(std::int16_t* samples, std::size_t frames, int channels) {
    const int worked = effects::workedChannels(channels);
    if (worked == 0)
        return;
    for (std::size_t f = 0; f < frames; ++f) {
        std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
        double sum = 0.0;
        // Averaging rather than summing keeps a stereo input from driving the combs twice as hard
        // as a mono one.
        for (int c = 0; c < worked; ++c)
            sum += frame[c];
        const double room = combs(sum / worked);
        const effects::SamplePair y = smear(effects::SamplePair{room, room});
        // A mono block uses only lane 0 of the smeared pair.
        for (int c = 0; c < worked; ++c)
            frame[c] = levels::toSample(FParameters.dry * frame[c] + FParameters.wet * y[c]);
    }
}

} // namespace velmaru
