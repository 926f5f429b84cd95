#pragma once

#include "audio/effects/EffectChain.h"

#include <numbers>

namespace velmaru {

struct DynamicAmpParameters {
    double target = std::numbers::sqrt2 / 2.0;
    double quiet = 0.02;
    double rate = 0.1;
    double gain = 1.0;
    double delaySeconds = 1.0;
};

// Automatic gain control for the live input. Levels are fractions of full scale, peaks of both
// channels together (one gain, so the stereo image stays).
//  - target: the peak level the gain aims for. A stretch whose peak would go over it lowers the gain
//    at once to meet it exactly, so the output never passes the target, let alone full scale.
//  - quiet: blocks whose peak is below this are taken as pauses; the gain is not raised for them,
//    so breathing and hiss are not pulled up. It also caps the gain at target / quiet.
//  - rate: how fast the gain may rise, as a fraction per second (0.1 = 10 % more each second).
//  - gain: the gain to start with.
//  - delay: seconds the sound must stay below the target (since the start or since it last reached
//    the target) before the gain rises, so it does not pump back up between words.
// The gain is worked out every 10 ms and moves in a straight line across each 10 ms, never past
// what would put that stretch over the target.
class DynamicAmpEffect : public AudioEffect {
public:
    explicit DynamicAmpEffect(DynamicAmpParameters parameters = {});

    // Capture thread (or a test driving process()).
    double gain() const { return FGain; }

    void process(std::int16_t* samples, std::size_t frames, int channels) override;

private:
    void processStretch(std::int16_t* samples, std::size_t frames, int channels);

    DynamicAmpParameters FParameters;
    double FMaxGain;
    double FGain;
    double FBelowTarget = 0.0; // seconds since the start or since the target was last reached
};

} // namespace velmaru
