#pragma once

// Test signals and measurements on interleaved 16-bit sound at 44.1 kHz.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace velmaru::test {

using Samples = std::vector<std::int16_t>;

inline constexpr double kRate = 44100.0;

// The same sine on every channel.
inline Samples sine(double hz, double amplitude, std::size_t frames, int channels = 2) {
    Samples s(frames * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            s[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(std::lround(
                    amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / kRate)));
    return s;
}

// One channel of frames [from, to).
inline std::vector<double> channel(const Samples& s, int channels, int c, std::size_t from, std::size_t to) {
    std::vector<double> out;
    for (std::size_t f = from; f < to; ++f)
        out.push_back(s[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]);
    return out;
}

inline double rms(const std::vector<double>& x) {
    double sum = 0.0;
    for (const double v : x)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// Amplitude of one frequency (a single DFT bin, good for whole or many periods).
inline double toneAmplitude(const std::vector<double>& x, double hz) {
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        re += x[i] * std::cos(phase);
        im += x[i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(x.size());
}

inline double decibels(double ratio) {
    return 20.0 * std::log10(ratio);
}

} // namespace velmaru::test
