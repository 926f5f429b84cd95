/*
 * Times the effect chain on capture blocks of LiveInput's tone-and-hiss signal. runChain attaches
 * the given effects to one EffectChain, then each iteration copies the next of ten prepared blocks
 * into a work buffer and processes it in place. BM_FullLiveChainBlock runs all seven effects from
 * everyEffect, and BM_OneEffectBlock runs one of them, picked by its argument. The counters turn
 * the time per block into microseconds per block and a multiple of real time.
 */
#include "audio/effects/ChorusEffect.h"
#include "audio/effects/DistortionEffect.h"
#include "audio/effects/DynamicAmpEffect.h"
#include "audio/effects/EchoEffect.h"
#include "audio/effects/EffectChain.h"
#include "audio/effects/EqualizerEffect.h"
#include "audio/effects/GargleEffect.h"
#include "audio/effects/ReverbEffect.h"

#include "core/AudioBlock.h"

#include "LiveInput.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

namespace block = velmaru::audio_block;
using velmaru::bench::kBlocks;
using velmaru::bench::kBlockSeconds;

using velmaru::AudioEffect;

// Every effect the pages can switch on, the equalizer with every band away from flat (no band
// skipped).
std::vector<std::shared_ptr<AudioEffect>> everyEffect() {
    using namespace velmaru;
    // BM_OneEffectBlock indexes this vector, so its order is the argument's meaning: 0 chorus
    // through 6 gain control. Each call builds fresh instances, so no benchmark inherits another's
    // effect state.
    return {std::make_shared<ChorusEffect>(),
            std::make_shared<DistortionEffect>(),
            std::make_shared<EchoEffect>(),
            std::make_shared<GargleEffect>(),
            std::make_shared<ReverbEffect>(),
            std::make_shared<EqualizerEffect>(EqualizerEffect::Gains{6, 4, 2, -2, -4, 3, 5, -6, 8, -3}),
            std::make_shared<DynamicAmpEffect>()};
}

void runChain(benchmark::State& state, const std::vector<std::shared_ptr<AudioEffect>>& effects) {
    using namespace velmaru;
    // No hum or DC offset here, only two tones at level 5000 and hiss.
    const std::vector<std::int16_t> input = velmaru::bench::liveInput(5000.0, false);
    std::vector<std::int16_t> work(block::kCaptureFrames * block::kChannels);
    EffectChain chain;
    for (const auto& effect : effects)
        chain.attach(effect, 0);
    std::size_t next = 0;
    for (auto _ : state) {
        // next * work.size() is the start of block next, cycling 0 to 9. The copy is repeated each
        // iteration because processing overwrites work in place, and the chain must always see
        // unprocessed input.
        const auto* from = input.data() + next * work.size();
        std::copy(from, from + work.size(), work.begin());
        chain.process(work.data(), block::kCaptureFrames, block::kChannels);
        // The result is never read, so these keep the compiler from dropping the processing.
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
        next = (next + 1) % kBlocks;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * block::kCaptureFrames);
    // An iteration-invariant rate is 1e-6 times the iterations over the elapsed seconds, and
    // kInvert flips it into seconds per block over 1e-6. For example, 50 µs per block gives 5e-5 /
    // 1e-6 = 50.
    state.counters["us_per_block"] =
        benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The audio duration of all processed blocks over the time they took: above 1 the chain keeps
    // up with live input.
    state.counters["x_realtime"] =
        benchmark::Counter(kBlockSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FullLiveChainBlock(benchmark::State& state) {
    runChain(state, everyEffect());
}
BENCHMARK(BM_FullLiveChainBlock);

// Where the chain's time goes: one effect alone, in the chain's order (chorus, distortion, echo,
// gargle, reverb, equalizer, gain control).
void BM_OneEffectBlock(benchmark::State& state) {
    runChain(state, {everyEffect()[static_cast<std::size_t>(state.range(0))]});
}
// One run for each of the seven effects, arguments 0 to 6.
BENCHMARK(BM_OneEffectBlock)->DenseRange(0, 6);

} // namespace

BENCHMARK_MAIN();
