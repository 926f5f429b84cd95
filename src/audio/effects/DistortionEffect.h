#pragma once

#include "audio/effects/EffectChain.h"
#include "audio/effects/SamplePair.h"

namespace velmaru {

struct DistortionParameters {
    double gainDb = -18.0;     // level after the clipper, whose output nears full scale
    double edgePercent = 15.0; // how hard the sound is driven into the clipper
    double postEqCentreHz = 2400.0;
    double postEqBandwidthHz = 2400.0;
    double preLowpassHz = 8000.0;
};

// Band-limits the sound, drives it into a soft clipper, keeps a band of what that made and sets
// the level of the result.
class DistortionEffect : public AudioEffect {
public:
    explicit DistortionEffect(DistortionParameters parameters = {});

    void process(std::int16_t* samples, std::size_t frames, int channels) override;

private:
    // The block loop (virtual functions cannot have clones per processor).
    void run(std::int16_t* samples, std::size_t frames, int channels);
    double FDrive;
    double FOutput; // the gain, divided by the clipper's value at full drive
    effects::BiquadCoefficients FPre;
    effects::BiquadCoefficients FPost;
    effects::BiquadPairState FPreState;
    effects::BiquadPairState FPostState;
};

} // namespace velmaru
