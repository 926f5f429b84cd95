// The relay thread's block procedure on one 100 ms block (17,640 bytes) with all four sources
// active, and one meter cycle with both 4096-point spectra. Figures, not pass/fail.
#include "BlockCounters.h"
#include "audio/graph/MixerStream.h"
#include "audio/meters/MeterThread.h"
#include "audio/meters/ScopeFrame.h"
#include "audio/relay/RelayMixer.h"
#include "audio/relay/ThreadSyncs.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>

using namespace velmaru;

namespace {

// frames = rate × ms / 1000, so 44100 Hz for 100 ms gives 4410 frames, or 8820 samples in stereo.
// i / channels is the frame index, so every channel of a frame gets the same value.
std::vector<std::int16_t> tone(AudioFormat format, double hz, int ms) {
    const std::size_t frames =
        static_cast<std::size_t>(format.sampleRate) * static_cast<std::size_t>(ms) / 1000;
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(format.channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            9000 *
            std::sin(2 * std::numbers::pi * hz *
                     static_cast<double>(i / static_cast<std::size_t>(format.channels)) / format.sampleRate));
    return samples;
}

// A mixer fed by one push stream that the benchmark keeps topped up.
struct FedMixer {
    explicit FedMixer(AudioFormat format, double hz)
        : source(std::make_shared<PushStream>(format)), block(tone(format, hz, 100)) {
        mixer.addSource(source);
    }
    void topUp() {
        // Adds whole blocks until queued() reaches four times the block's sample count, so the
        // mixer never runs dry during a timed block. put takes a byte count, two per sample.
        while (source->queued() < block.size() * 4)
            source->put(block.data(), block.size() * 2);
    }
    std::shared_ptr<PushStream> source;
    std::vector<std::int16_t> block;
    MixerStream mixer;
};

void BM_RelayBlockAllSources(benchmark::State& state) {
    MixerControls controls;
    controls.limiterOn = true;
    controls.gateOn = true;
    // One argument switches on both the DC stop and the 22050 Hz design of the sound filter.
    controls.dcStop = state.range(0) != 0;
    FedMixer player({44100, 2}, 440), voice({16000, 1}, 300), loopback({48000, 2}, 880);
    PushStream playback({44100, 2});
    TIIRCascader subsonic = makeSubsonicFilter();
    SoundFilterSlot sound;
    if (state.range(0) != 0)
        sound.design(22050);
    TSyncState syncState;
    TThreadSyncs hub(syncState, controls, [] { return true; }, {});
    TRelayMixer relay(controls, {&player.mixer, &voice.mixer, &loopback.mixer, &playback, &subsonic, &sound},
                      syncState.SyncCounter);
    relay.PlayerPlaying = true;
    relay.ToolPageShowing = true;
    const std::vector<std::int16_t> live = tone({44100, 2}, 1000, 100);

    for (auto _ : state) {
        // The refills, the clearing of the playback stream so it does not grow across iterations,
        // and a fresh copy of the same live block are all kept outside the timing.
        state.PauseTiming();
        player.topUp();
        voice.topUp();
        loopback.topUp();
        playback.clear();
        HeapBlock block = HeapBlock::copyOf(live.data(), live.size() * 2);
        state.ResumeTiming();
        relay.process(block);
        state.PauseTiming();
        // Delivers the hub's queued work on the main thread. It is kept outside the timing,
        // because the relay thread does not do this work.
        QCoreApplication::processEvents(); // the hub's handlers run on the main thread, not here
        state.ResumeTiming();
    }
    velmaru::bench::countRelayBlocks(state);
}
// Argument 1: with the DC stop and the encoder's low-pass filter running as well.
BENCHMARK(BM_RelayBlockAllSources)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MeterCycleWithSpectra(benchmark::State& state) {
    const std::vector<std::int16_t> samples = tone({44100, 2}, 1000, 100);
    ScopeAnalyser analyser;
    ScopeFrame frame;
    MeterFrames frames{};
    for (auto _ : state) {
        // A new queue holding one 100 ms block each cycle, as one meter cycle receives it.
        std::deque<MeterBlock> queue;
        queue.push_back({HeapBlock::copyOf(samples.data(), samples.size() * sizeof(std::int16_t)), 0});
        takeMeterFrames(queue, frames);
        // Keeps the peak computation and the spectrum bin from being optimized away, since neither
        // result is otherwise read.
        benchmark::DoNotOptimize(peaksOf(frames));
        frame.samples = frames;
        analyser.analyse(frame);
        benchmark::DoNotOptimize(frame.leftPower[93]);
    }
}
BENCHMARK(BM_MeterCycleWithSpectra)->Unit(benchmark::kMicrosecond);

} // namespace

// The application exists for the whole run, because the relay benchmark calls processEvents to run
// the hub's handlers.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
