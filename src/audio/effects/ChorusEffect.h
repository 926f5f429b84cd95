#pragma once

#include "audio/effects/DelayLine.h"
#include "audio/effects/EffectChain.h"
#include "audio/effects/Lfo.h"

#include <array>

namespace velmaru {

struct ChorusParameters {
    double wetPercent = 50.0;
    double depthPercent = 10.0; // how far the delay swings around its centre
    double feedbackPercent = 25.0;
    double frequencyHz = 1.1;
    double delayMs = 16.0;
};

// A copy of the sound delayed by a sweeping few milliseconds, mixed with the sound itself. The right
// channel's sweep runs a quarter cycle behind the left one's, which widens the image.
class ChorusEffect : public AudioEffect {
public:
    explicit ChorusEffect(ChorusParameters parameters = {});

    void process(std::int16_t* samples, std::size_t frames, int channels) override;

private:
    // The block loop (virtual functions cannot have clones per processor).
    void run(std::int16_t* samples, std::size_t frames, int channels);
    ChorusParameters FParameters;
    double FCentre; // delay at the middle of the sweep, in samples
    effects::QuadratureLfo FLfo;
    std::array<effects::DelayLine, 2> FLines;
};

} // namespace velmaru
