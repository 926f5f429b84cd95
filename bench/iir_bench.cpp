#include "audio/IIRFilter.h"

#include "core/AudioBlock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

namespace block = velmaru::audio_block;

constexpr std::size_t kBlocks = 10; // one second of distinct input, cycled
constexpr double kBlockSeconds = static_cast<double>(block::kCaptureFrames) / block::kSampleRate;

// A microphone-like input: a few tones, some hiss and a DC offset for the filter to remove.
std::vector<std::int16_t> liveInput() {
    std::mt19937 rng(1);
    std::normal_distribution<double> hiss(0.0, 300.0);
    std::vector<std::int16_t> s(kBlocks * block::kCaptureFrames * block::kChannels);
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
        const double t = static_cast<double>(i) / block::kSampleRate;
        const double tone = 6000.0 * std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                            3000.0 * std::sin(2.0 * std::numbers::pi * 1330.0 * t) +
                            1500.0 * std::sin(2.0 * std::numbers::pi * 12.0 * t) + 800.0;
        s[2 * i] = static_cast<std::int16_t>(std::lround(tone + hiss(rng)));
        s[2 * i + 1] = static_cast<std::int16_t>(std::lround(0.7 * tone + hiss(rng)));
    }
    return s;
}

void BM_SubsonicCascadeBlock(benchmark::State& state) {
    const std::vector<std::int16_t> input = liveInput();
    std::vector<std::int16_t> work(block::kCaptureFrames * block::kChannels);
    velmaru::TIIRCascader filter = velmaru::makeSubsonicFilter();
    std::size_t next = 0;
    for (auto _ : state) {
        // Copying the next capture block in costs about as much as a memcpy of 17 kB.
        const auto* from = input.data() + next * work.size();
        std::copy(from, from + work.size(), work.begin());
        filter.Processing(work.data(), block::kCaptureFrames);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
        next = (next + 1) % kBlocks;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * block::kCaptureFrames);
    state.counters["ns_per_frame"] =
        benchmark::Counter(block::kCaptureFrames * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] =
        benchmark::Counter(kBlockSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SubsonicCascadeBlock);

} // namespace

BENCHMARK_MAIN();
