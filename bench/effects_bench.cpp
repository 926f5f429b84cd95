#include "audio/EffectChain.h"
#include "audio/effects/ChorusEffect.h"
#include "audio/effects/DistortionEffect.h"
#include "audio/effects/DynamicAmpEffect.h"
#include "audio/effects/EchoEffect.h"
#include "audio/effects/EqualizerEffect.h"
#include "audio/effects/GargleEffect.h"
#include "audio/effects/ReverbEffect.h"

#include "core/AudioBlock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

namespace block = velmaru::audio_block;

constexpr std::size_t kBlocks = 10; // one second of distinct input, cycled
constexpr double kBlockSeconds = static_cast<double>(block::kCaptureFrames) / block::kSampleRate;

// A voice-like input: a few tones and some hiss, well below full scale.
std::vector<std::int16_t> liveInput() {
    std::mt19937 rng(1);
    std::normal_distribution<double> hiss(0.0, 300.0);
    std::vector<std::int16_t> s(kBlocks * block::kCaptureFrames * block::kChannels);
    for (std::size_t i = 0; i < s.size() / 2; ++i) {
        const double t = static_cast<double>(i) / block::kSampleRate;
        const double tone = 5000.0 * std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                            2500.0 * std::sin(2.0 * std::numbers::pi * 1330.0 * t);
        s[2 * i] = static_cast<std::int16_t>(std::lround(tone + hiss(rng)));
        s[2 * i + 1] = static_cast<std::int16_t>(std::lround(0.7 * tone + hiss(rng)));
    }
    return s;
}

// Everything the pages can switch on at once: the five effects, every equalizer band away from
// flat (no band skipped) and the gain control.
void BM_FullLiveChainBlock(benchmark::State& state) {
    using namespace velmaru;
    const std::vector<std::int16_t> input = liveInput();
    std::vector<std::int16_t> work(block::kCaptureFrames * block::kChannels);
    EffectChain chain;
    chain.attach(std::make_shared<ChorusEffect>(), 0);
    chain.attach(std::make_shared<DistortionEffect>(), 0);
    chain.attach(std::make_shared<EchoEffect>(), 0);
    chain.attach(std::make_shared<GargleEffect>(), 0);
    chain.attach(std::make_shared<ReverbEffect>(), 0);
    chain.attach(std::make_shared<EqualizerEffect>(EqualizerEffect::Gains{6, 4, 2, -2, -4, 3, 5, -6, 8, -3}),
                 0);
    chain.attach(std::make_shared<DynamicAmpEffect>(), 0);
    std::size_t next = 0;
    for (auto _ : state) {
        const auto* from = input.data() + next * work.size();
        std::copy(from, from + work.size(), work.begin());
        chain.process(work.data(), block::kCaptureFrames, block::kChannels);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
        next = (next + 1) % kBlocks;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * block::kCaptureFrames);
    state.counters["us_per_block"] =
        benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] =
        benchmark::Counter(kBlockSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FullLiveChainBlock);

} // namespace

BENCHMARK_MAIN();
