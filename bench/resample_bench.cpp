#include "audio/graph/MixerStream.h"
#include "audio/graph/PushStream.h"

#include "core/AudioBlock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace {

namespace block = velmaru::audio_block;

constexpr int kSourceRate = 16000;
constexpr std::size_t kSourceBlockFrames = kSourceRate / 10; // 100 ms, like one mixer block
constexpr double kBlockSeconds = static_cast<double>(block::kCaptureFrames) / block::kSampleRate;

// 100 ms of a voice-band tone at the source rate, pushed again before every mixer read.
std::vector<std::int16_t> sourceBlock() {
    std::vector<std::int16_t> samples(kSourceBlockFrames);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kSourceRate;
        samples[i] =
            static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * t)));
    }
    return samples;
}

// The relay thread's pull: one 17,640-byte block from a mixer whose only source is a 16 kHz mono
// push stream, so every block goes through the resampler and the mono spread.
void BM_MixerResamplesMono16k(benchmark::State& state) {
    const std::vector<std::int16_t> input = sourceBlock();
    auto stream = std::make_shared<velmaru::PushStream>(velmaru::AudioFormat{kSourceRate, 1});
    velmaru::MixerStream mixer;
    mixer.addSource(stream);
    std::vector<std::uint8_t> out(block::kCaptureBytes);
    // Half a second queued ahead keeps the stream from running dry while the filter fills.
    for (int i = 0; i < 5; ++i)
        stream->put(input.data(), input.size() * sizeof(std::int16_t));
    for (auto _ : state) {
        stream->put(input.data(), input.size() * sizeof(std::int16_t));
        benchmark::DoNotOptimize(mixer.read(out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * block::kCaptureFrames);
    state.counters["x_realtime"] =
        benchmark::Counter(kBlockSeconds, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MixerResamplesMono16k);

} // namespace

BENCHMARK_MAIN();
