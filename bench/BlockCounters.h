#pragma once

#include <benchmark/benchmark.h>

namespace velmaru::bench {

// The figures of a benchmark whose iteration is one 100 ms relay block, timed as wall time: the
// microseconds a block takes and how many times faster than real time that is.
inline void countRelayBlocks(benchmark::State& state) {
    state.counters["us_per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.1, benchmark::Counter::kIsRate);
}

} // namespace velmaru::bench
