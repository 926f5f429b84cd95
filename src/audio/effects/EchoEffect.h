#pragma once

#include "audio/effects/DelayLine.h"
#include "audio/effects/EffectChain.h"

#include <array>

namespace velmaru {

struct EchoParameters {
    double wetPercent = 50.0;
    double feedbackPercent = 50.0;
    double leftDelayMs = 500.0;
    double rightDelayMs = 500.0;
};

// Repeats of the sound after a fixed delay per channel, each repeat quieter by the feedback.
class EchoEffect : public AudioEffect {
public:
    explicit EchoEffect(EchoParameters parameters = {});

    void process(std::int16_t* samples, std::size_t frames, int channels) override;

private:
    // The block loop (virtual functions cannot have clones per processor).
    void run(std::int16_t* samples, std::size_t frames, int channels);
    EchoParameters FParameters;
    std::array<std::size_t, 2> FDelays;
    std::array<effects::DelayLine, 2> FLines;
};

} // namespace velmaru
