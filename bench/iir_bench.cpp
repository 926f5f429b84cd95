/*
 * Times the subsonic filter cascade from makeSubsonicFilter on capture blocks of a signal carrying
 * low hum and a DC offset, the content such a filter removes. One filter object lives across all
 * iterations, so its state carries from block to block as on a continuous stream. Each iteration
 * copies the next of ten prepared blocks in and filters it in place. The counters give nanoseconds
 * per frame and a multiple of real time.
 */
#include "audio/relay/IIRFilter.h"

#include "core/AudioBlock.h"

#include "LiveInput.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

namespace block = velmaru::audio_block;
using velmaru::bench::kBlocks;
using velmaru::bench::kBlockSeconds;

void BM_SubsonicCascadeBlock(benchmark::State& state) {
    const std::vector<std::int16_t> input = velmaru::bench::liveInput(6000.0, true);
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
    // The iteration-invariant rate inverted is the seconds per block divided by kCaptureFrames *
    // 1e-9, which is nanoseconds per frame. That time includes the copy of the block into work.
    state.counters["ns_per_frame"] =
        benchmark::Counter(block::kCaptureFrames * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] =
        benchmark::Counter(kBlockSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SubsonicCascadeBlock);

} // namespace

BENCHMARK_MAIN();
