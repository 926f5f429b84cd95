#pragma once

#include "audio/effects/EffectChain.h"
#include "audio/effects/SamplePair.h"

#include <array>
#include <atomic>

namespace velmaru {

// Ten peaking bands, 2.5 octaves wide, at the usual graphic-equalizer centres. Gains may be set from
// any thread: they are published through atomics and the capture thread designs the sections anew at
// the start of the next block, so neither side waits or allocates.
class EqualizerEffect : public AudioEffect {
public:
    static constexpr std::size_t kBands = 10;
    static constexpr std::array<double, kBands> kCentresHz{32,   64,   125,  250,  500,
                                                           1000, 2000, 4000, 8000, 16000};
    static constexpr double kOctaves = 2.5;
    static constexpr int kMaxGainDb = 12;
    using Gains = std::array<int, kBands>; // dB, positive boosts; limited to +-kMaxGainDb

    explicit EqualizerEffect(Gains gains = {}, double sampleRate = 44100.0);

    void setGains(const Gains& gains);
    Gains gains() const;

    void process(std::int16_t* samples, std::size_t frames, int channels) override;

private:
    void design();

    double FSampleRate;
    std::array<std::atomic<int>, kBands> FGains;
    // Bumped after every change of the gains; the capture thread redesigns when it differs.
    std::atomic<unsigned> FRevision{1};
    unsigned FDesigned = 0;

    // Capture thread only: the sections of the bands that change the sound, in band order.
    std::size_t FActive = 0;
    std::array<effects::BiquadCoefficients, kBands> FSections{};
    std::array<effects::BiquadPairState, kBands> FStates{};
    std::array<std::size_t, kBands> FSectionBand{};
};

} // namespace velmaru
