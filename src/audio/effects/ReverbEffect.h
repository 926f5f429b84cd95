#pragma once

#include "audio/EffectChain.h"
#include "audio/effects/DelayLine.h"

#include <array>

namespace velmaru {

struct ReverbParameters {
    double decaySeconds = 1.0; // to -60 dB
    double damping = 0.25;     // high frequencies die faster: 0 none, towards 1 more
    double dry = 1.0;
    double wet = 0.35;
};

// A room tail after Schroeder: per channel eight damped comb filters in parallel build the echo
// density, four all-pass filters in series smear it. The right channel's delays are a little longer
// than the left's, so the tail is wide.
class ReverbEffect : public AudioEffect {
public:
    explicit ReverbEffect(ReverbParameters parameters = {});

    void process(std::int16_t* samples, std::size_t frames, int channels) override;

private:
    static constexpr std::size_t kCombs = 8;
    static constexpr std::size_t kAllPasses = 4;

    struct Comb {
        effects::DelayLine line;
        std::size_t delay;
        double feedback;
        double memory = 0.0; // the damping low-pass
    };
    struct AllPass {
        effects::DelayLine line;
        std::size_t delay;
    };
    struct Channel {
        std::array<Comb, kCombs> combs;
        std::array<AllPass, kAllPasses> allPasses;
    };

    static Channel makeChannel(std::size_t spread, double decaySeconds);
    double tail(Channel& channel, double x) const;

    ReverbParameters FParameters;
    std::array<Channel, 2> FChannels;
};

} // namespace velmaru
