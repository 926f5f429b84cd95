#include "audio/pads/SoundPads.h"
#include "audio/graph/FileStream.h"
#include "audio/graph/SoundServer.h"
#include "audio/pads/PadSource.h"
#include "core/Levels.h"
#include "support/PulseRigFixture.h"
#include "support/WaitUntil.h"
#include "support/WaveFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

using namespace velmaru;
using velmaru::test::PulseRigFixture;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kFrameBytes = 4;
// 300 ms of the monitor's sound: a pad that plays unasked would be heard in it.
constexpr std::size_t kHeardBeforePlay = 44100 * kFrameBytes * 3 / 10;

// A pad whose left channel counts the frames, so every read tells where in the file it is.
class PadSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::vector<std::int16_t> samples;
        for (int frame = 0; frame < kFrames; ++frame) {
            samples.push_back(static_cast<std::int16_t>(frame));
            samples.push_back(1000);
        }
        const QString path = dir.filePath(QStringLiteral("count.wav"));
        ASSERT_TRUE(test::writeWave(path, samples));
        auto file = FileStream::open(path.toStdString());
        ASSERT_TRUE(file);
        pad = std::make_unique<PadSource>(std::move(file));
    }

    // The first frame's counter and the bytes delivered.
    std::pair<int, std::size_t> readFrames(std::size_t frames) {
        std::vector<std::uint8_t> buffer(frames * kFrameBytes);
        const std::size_t got = pad->read(buffer.data(), buffer.size());
        std::int16_t first = -1;
        if (got >= kFrameBytes)
            std::memcpy(&first, buffer.data(), sizeof first);
        return {first, got};
    }

    static constexpr int kFrames = 4410;
    QTemporaryDir dir;
    std::unique_ptr<PadSource> pad;
};

} // namespace

TEST_F(PadSourceTest, SilentUntilPlayedAndAPlayWhilePlayingRestartsAtTheFirstFrame) {
    EXPECT_EQ(readFrames(100).second, 0u);
    EXPECT_FALSE(pad->playing());
    pad->play();
    EXPECT_EQ(readFrames(100), (std::pair<int, std::size_t>{0, 100 * kFrameBytes}));
    EXPECT_EQ(readFrames(100).first, 100);
    pad->play();
    EXPECT_EQ(readFrames(100).first, 0);
    pad->stop();
    EXPECT_EQ(readFrames(100).second, 0u);
    EXPECT_FALSE(pad->playing());
}

TEST_F(PadSourceTest, FallsIdleAtTheEndAndPlaysAgainFromTheStart) {
    pad->play();
    EXPECT_EQ(readFrames(kFrames + 10).second, kFrames * kFrameBytes);
    EXPECT_EQ(readFrames(10).second, 0u);
    EXPECT_FALSE(pad->playing());
    pad->play();
    EXPECT_EQ(readFrames(10).first, 0);
}

TEST_F(PadSourceTest, GainScalesEverySample) {
    pad->setGain(0.5f);
    pad->play();
    std::vector<std::int16_t> samples(20);
    ASSERT_EQ(pad->read(reinterpret_cast<std::uint8_t*>(samples.data()), 40), 40u);
    for (std::size_t frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(samples[2 * frame], levels::toSample(static_cast<double>(frame) * 0.5));
        EXPECT_EQ(samples[2 * frame + 1], 500);
    }
}

TEST(SoundPads, WithoutAServerNothingLoadsAndEveryCallIsHarmless) {
    SoundPads pads(nullptr);
    EXPECT_FALSE(pads.load(1, QStringLiteral("/nonexistent.wav")));
    EXPECT_FALSE(pads.load(0, QString()));
    for (const int pad : {0, 1, 11}) {
        pads.play(pad);
        pads.stop(pad);
        pads.setVolume(pad, 0.3);
        EXPECT_FALSE(pads.loaded(pad));
    }
}

// The pad's file must reach the DJ's output device: its monitor hears it after play, and falls
// silent again after stop without playing out what the server had queued of it.
class SoundPadsOnTheRig : public PulseRigFixture {};

TEST_F(SoundPadsOnTheRig, APadsWaveFileReachesTheOutputDevicesMonitor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("jingle.wav"));
    ASSERT_TRUE(test::writeToneWave(path, 440.0, 10.0, 20000.0));

    const SoundServer server;
    std::atomic<int> peak{0};
    std::atomic<bool> awaitingPlay{false};
    std::atomic<std::size_t> bytesBeforePlay{0};
    std::atomic<int> loudestBeforePlay{0};
    std::atomic<bool> stopped{false};
    std::atomic<std::size_t> loudAfterStop{0}; // samples of both channels
    const auto capture =
        server.openCapture("rig_out.monitor", [&](const std::uint8_t* data, std::size_t bytes) {
            int loudest = 0;
            std::size_t loud = 0;
            for (std::size_t i = 0; i + 1 < bytes; i += 2) {
                std::int16_t sample = 0;
                std::memcpy(&sample, data + i, sizeof sample);
                loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
                loud += std::abs(static_cast<int>(sample)) > 1000 ? 1 : 0;
            }
            peak.store(loudest);
            if (awaitingPlay.load()) { // only the capture thread writes these
                bytesBeforePlay += bytes;
                loudestBeforePlay = std::max(loudestBeforePlay.load(), loudest);
            }
            if (stopped.load())
                loudAfterStop += loud;
        });
    ASSERT_TRUE(capture);
    SoundPads pads(&server);
    ASSERT_TRUE(pads.load(3, path));
    pads.setVolume(3, 1.0);
    awaitingPlay = true;

    const auto waitFor = [](const std::function<bool()>& condition) {
        return test::waitUntil(condition, 8s, test::WhileWaiting::HoldEvents);
    };
    // Loaded but not played: what the monitor hears, once enough of it has arrived, is silence.
    ASSERT_TRUE(waitFor([&] { return bytesBeforePlay.load() >= kHeardBeforePlay; }))
        << "the monitor delivers nothing";
    awaitingPlay = false;
    EXPECT_LT(loudestBeforePlay.load(), 100);
    pads.play(3);
    EXPECT_TRUE(waitFor([&] { return peak.load() > 15000; }));
    stopped = true;
    pads.stop(3);
    EXPECT_TRUE(waitFor([&] { return peak.load() < 100; }));
    EXPECT_FALSE(pads.playing(3));
    // The monitor still hears what the sink had rendered (~20 ms here); not the 150 ms queued.
    EXPECT_LT(static_cast<double>(loudAfterStop.load()) / 2 / 44.1, 60.0);
}
