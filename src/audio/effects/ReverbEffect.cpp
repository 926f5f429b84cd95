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

ReverbEffect::Channel ReverbEffect::makeChannel(std::size_t spread, double decaySeconds) {
    const auto comb = [&](std::size_t i) {
        const std::size_t delay = kCombDelays[i] + spread;
        // Each pass through the loop loses its share of 60 dB over the decay time.
        const double feedback =
            std::pow(10.0, -3.0 * static_cast<double>(delay) / (decaySeconds * effects::kSampleRate));
        return Comb{effects::DelayLine(delay), delay, feedback};
    };
    const auto allPass = [&](std::size_t i) {
        const std::size_t delay = kAllPassDelays[i] + spread;
        return AllPass{effects::DelayLine(delay), delay};
    };
    return Channel{{comb(0), comb(1), comb(2), comb(3), comb(4), comb(5), comb(6), comb(7)},
                   {allPass(0), allPass(1), allPass(2), allPass(3)}};
}

ReverbEffect::ReverbEffect(ReverbParameters parameters)
    : FParameters(parameters), FChannels{makeChannel(0, parameters.decaySeconds),
                                         makeChannel(kRightSpread, parameters.decaySeconds)} {}

double ReverbEffect::tail(Channel& channel, double x) const {
    const double damping = FParameters.damping;
    double sum = 0.0;
    for (Comb& comb : channel.combs) {
        const double out = comb.line.at(comb.delay);
        comb.memory = out * (1.0 - damping) + comb.memory * damping;
        comb.line.push(x * kCombInput + comb.feedback * comb.memory);
        sum += out;
    }
    for (AllPass& stage : channel.allPasses) {
        const double delayed = stage.line.at(stage.delay);
        const double into = sum + kAllPassGain * delayed;
        stage.line.push(into);
        sum = delayed - kAllPassGain * into;
    }
    return sum;
}

void ReverbEffect::process(std::int16_t* samples, std::size_t frames, int channels) {
    const int worked = effects::workedChannels(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        std::int16_t* frame = samples + f * static_cast<std::size_t>(channels);
        for (int c = 0; c < worked; ++c) {
            const double x = frame[c];
            const double y = tail(FChannels[static_cast<std::size_t>(c)], x);
            frame[c] = levels::toSample(FParameters.dry * x + FParameters.wet * y);
        }
    }
}

} // namespace velmaru
