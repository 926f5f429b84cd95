#pragma once

#include <algorithm>

// What every live effect is built for: the capture format of the program.
namespace velmaru::effects {

inline constexpr double kSampleRate = 44100.0;
// State is sized for stereo; channels past the second pass through untouched.
inline constexpr int kMaxChannels = 2;
inline constexpr double kFullScale = 32768.0;

inline int workedChannels(int channels) {
    return std::clamp(channels, 0, kMaxChannels);
}

inline std::size_t samplesFor(double seconds) {
    return static_cast<std::size_t>(seconds * kSampleRate + 0.5);
}

} // namespace velmaru::effects
