#pragma once

#include "audio/effects/DelayLine.h"
#include "audio/effects/EffectChain.h"
#include "audio/effects/SamplePair.h"

#include <array>

namespace velmaru {

struct ReverbParameters {
    double decaySeconds = 1.0; // to -60 dB
    double damping = 0.25;     // high frequencies die faster: 0 none, towards 1 more
    double dry = 1.0;
    double wet = 0.35;
};

// A room tail after Schroeder: eight damped comb filters in parallel build the echo density from
// the channels' sum, then a chain of four all-pass filters per channel smears it. The right chain's
// delays are a little longer than the left's, so the tail is wide even for a mono input, and the
// comb bank, the costly part, runs once for both channels.
class ReverbEffect : public AudioEffect {
public:
    explicit ReverbEffect(ReverbParameters parameters = {});

    void process(std::int16_t* samples, std::size_t frames, int channels) override;

private:
    // The block loop (virtual functions cannot have clones per processor).
    void run(std::int16_t* samples, std::size_t frames, int channels);
    static constexpr std::size_t kCombs = 8;
    static constexpr std::size_t kAllPasses = 4;

    double combs(double x);
    // Both channels' all-pass chains at once, the left in the first lane.
    effects::SamplePair smear(effects::SamplePair x);

    ReverbParameters FParameters;
    // Combs in pairs, so two of them share each arithmetic instruction.
    effects::DelayBank<kCombs> FCombs;
    std::array<effects::SamplePair, kCombs / 2> FFeedback{};
    std::array<effects::SamplePair, kCombs / 2> FDamped{}; // each comb's damping low-pass
    // Line 2 i is stage i of the left chain, line 2 i + 1 of the right one.
    effects::DelayBank<2 * kAllPasses> FAllPasses;
};

} // namespace velmaru
