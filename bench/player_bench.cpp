// The internal player in a relay block: one 100 ms block (17,640 bytes) through the relay mixer with
// the player's track as its only source, so decoding the file, resampling it from 48 kHz and mixing
// it make up the figure. Figures, not pass/fail.
#include "BlockCounters.h"
#include "audio/graph/MixerStream.h"
#include "audio/graph/PushStream.h"
#include "audio/relay/PlayerPath.h"
#include "audio/relay/RelayMixer.h"
#include "audio/relay/ThreadSyncs.h"
#include "player/InternalPlayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace velmaru;

namespace {

constexpr int kTrackRate = 48000;
constexpr int kTrackSeconds = 30;

// A 48 kHz stereo WAVE of two tones, the sound a player mostly meets.
bool writeTrackWave(const QString& path) {
    const std::size_t frames = static_cast<std::size_t>(kTrackRate) * kTrackSeconds;
    QByteArray bytes(44, '\0');
    auto* h = reinterpret_cast<uchar*>(bytes.data());
    const auto dataBytes = static_cast<quint32>(frames * 4);
    std::memcpy(h, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(2, h + 22);
    qToLittleEndian<quint32>(kTrackRate, h + 24);
    qToLittleEndian<quint32>(kTrackRate * 4, h + 28);
    qToLittleEndian<quint16>(4, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    bytes.resize(static_cast<qsizetype>(44 + dataBytes));
    auto* samples = reinterpret_cast<std::int16_t*>(bytes.data() + 44);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kTrackRate;
        samples[2 * i] = static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 440 * t));
        samples[2 * i + 1] = static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 660 * t));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The track as the benchmark's argument asks: 0 the WAVE itself, 1 that WAVE as a 192 kbps MP3
// (Debian's lame). Empty when it cannot be made.
QString makeTrack(const QTemporaryDir& folder, bool mp3) {
    const QString wave = folder.filePath(QStringLiteral("track.wav"));
    if (!writeTrackWave(wave))
        return {};
    if (!mp3)
        return wave;
    const QString encoded = folder.filePath(QStringLiteral("track.mp3"));
    QProcess lame;
    lame.start(QStringLiteral("lame"),
               {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("192"), wave, encoded});
    const bool made =
        lame.waitForFinished(120000) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
    return made ? encoded : QString();
}

void BM_PlayerTrackInRelayBlock(benchmark::State& state) {
    const QTemporaryDir folder;
    const QString track = makeTrack(folder, state.range(0) != 0);
    if (track.isEmpty()) {
        state.SkipWithError("the track could not be made (is lame installed?)");
        return;
    }
    MixerControls controls;
    MixerStream playerMixer;
    PushStream monitor({44100, 2});
    TSyncState syncState;
    TThreadSyncs hub(syncState, controls, [] { return false; }, {});
    TRelayMixer relay(controls, {&playerMixer, nullptr, nullptr, &monitor, nullptr, nullptr},
                      syncState.SyncCounter);
    RelayPlayerPath path(playerMixer, relay);
    InternalPlayer player(path, controls.playerPreamp);
    player.OpenFile(track);
    player.Play();
    const std::vector<std::int16_t> live(4410 * 2);
    const auto relayBlock = [&] {
        HeapBlock block = HeapBlock::copyOf(live.data(), live.size() * 2);
        relay.process(block);
    };

    for (auto _ : state) {
        relayBlock();
        state.PauseTiming();
        monitor.clear();
        QCoreApplication::processEvents(); // the hub's handlers run on the main thread, not here
        // Near the end the track starts again, its seek carried out by a block outside the timing.
        if (player.GetPosition() + 2 * kTrackRate * 4 / 10 >= player.GetMax()) {
            player.SetPosition(0);
            relayBlock();
        }
        state.ResumeTiming();
    }
    velmaru::bench::countRelayBlocks(state);
}
// Argument 0: a 48 kHz WAVE (resampling and mixing); 1: a 48 kHz MP3 (decoding as well).
BENCHMARK(BM_PlayerTrackInRelayBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
