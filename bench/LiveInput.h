#pragma once

#include "core/AudioBlock.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace velmaru::bench {

// One second of distinct capture blocks, cycled by the benchmarks.
constexpr std::size_t kBlocks = 10;
constexpr double kBlockSeconds = static_cast<double>(audio_block::kCaptureFrames) / audio_block::kSampleRate;

// A microphone-like stereo input: two tones (the right channel at 70 %), hiss, and an optional
// low hum with a DC offset for the filters that remove them.
inline std::vector<std::int16_t> liveInput(double toneLevel, bool humAndOffset) {
    std::mt19937 rng(1);
    std::normal_distribution<double> hiss(0.0, 300.0);
    std::vector<std::int16_t> s(kBlocks * audio_block::kCaptureFrames * audio_block::kChannels);
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
        const double t = static_cast<double>(i) / audio_block::kSampleRate;
        double tone = toneLevel * std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                      toneLevel / 2 * std::sin(2.0 * std::numbers::pi * 1330.0 * t);
        if (humAndOffset)
            tone += toneLevel / 4 * std::sin(2.0 * std::numbers::pi * 12.0 * t) + 800.0;
        s[2 * i] = static_cast<std::int16_t>(std::lround(tone + hiss(rng)));
        s[2 * i + 1] = static_cast<std::int16_t>(std::lround(0.7 * tone + hiss(rng)));
    }
    return s;
}

} // namespace velmaru::bench
