// The player in the real mix: the relay mixer reads the player's mixer as the relay thread does,
// so what reaches the broadcast and what reaches the DJ's monitor can be told apart sample by
// sample.
#include "audio/graph/MixerStream.h"
#include "audio/graph/PushStream.h"
#include "audio/relay/RelayMixer.h"
#include "audio/relay/ThreadSyncs.h"
#include "player/InternalPlayer.h"
#include "support/WaveFile.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace velmaru;

namespace {

constexpr std::size_t kBlockFrames = 4410;
constexpr std::size_t kPreBufferFrames = TRelayMixer::kPreBufferBytes / 4;

// What the relay loop hands to the encoder.
class CapturedBroadcast : public EncoderOutput {
public:
    bool connected() const override { return true; }
    void write(const std::uint8_t* block, std::size_t bytes) override {
        const auto* samples = reinterpret_cast<const std::int16_t*>(block);
        last.assign(samples, samples + bytes / 2);
    }
    std::vector<std::int16_t> last;
};

// Frame k of the track holds k + 1 on both channels, so every sample tells where it came from.
std::int16_t rampValue(std::size_t frame) {
    return static_cast<std::int16_t>(frame % 30000 + 1);
}

std::vector<std::int16_t> rampFrames(std::size_t first, std::size_t count) {
    std::vector<std::int16_t> samples;
    for (std::size_t frame = first; frame < first + count; ++frame)
        samples.insert(samples.end(), {rampValue(frame), rampValue(frame)});
    return samples;
}

class PlayerRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        track = folder.filePath(QStringLiteral("ramp.wav"));
        ASSERT_TRUE(velmaru::test::writeWave(track, rampFrames(0, 44100)));
        controls.playerFader = -1000; // unity, so samples pass unchanged
        relay.setEncoder(&broadcast);
    }
    void TearDown() override { relay.setEncoder(nullptr); }

    // One captured block of silence through the relay loop.
    void relayBlock() {
        const std::vector<std::int16_t> live(kBlockFrames * 2);
        HeapBlock block = HeapBlock::copyOf(live.data(), live.size() * 2);
        relay.process(block);
    }

    // What the DJ hears: everything the monitor holds now.
    std::vector<std::int16_t> heard() {
        std::vector<std::int16_t> samples(monitor.queued() / 2);
        monitor.read(reinterpret_cast<std::uint8_t*>(samples.data()), samples.size() * 2);
        return samples;
    }

    QTemporaryDir folder;
    QString track;
    MixerControls controls;
    MixerStream playerMixer;
    PushStream monitor{{44100, 2}};
    TSyncState state;
    TThreadSyncs hub{state, controls, [] { return false; }, {}};
    TRelayMixer relay{
        controls, {&playerMixer, nullptr, nullptr, &monitor, nullptr, nullptr}, state.SyncCounter};
    CapturedBroadcast broadcast;
    RelayPlayerPath path{playerMixer, relay};
    InternalPlayer player{path, controls.playerPreamp};
};

} // namespace

TEST_F(PlayerRelayTest, ThePreBufferGoesToTheMonitorOnlyAndTheMuteSilencesTheBroadcastOnly) {
    player.OpenFile(track);
    player.Play();
    EXPECT_TRUE(relay.PlayerPlaying.load());
    relayBlock();
    // The first 16,000 bytes are the monitor's cushion; the broadcast goes on after them.
    EXPECT_EQ(heard(), rampFrames(0, kPreBufferFrames + kBlockFrames));
    EXPECT_EQ(broadcast.last, rampFrames(kPreBufferFrames, kBlockFrames));

    // The player's mute silences its broadcast copy; the DJ still hears it.
    controls.playerPageMute = true;
    relayBlock();
    EXPECT_EQ(broadcast.last, std::vector<std::int16_t>(kBlockFrames * 2));
    EXPECT_EQ(heard(), rampFrames(kPreBufferFrames + kBlockFrames, kBlockFrames));
    controls.playerPageMute = false;

    // Paused: nothing for either, and the track waits where it was.
    player.setPauseDown(true);
    EXPECT_FALSE(relay.PlayerPlaying.load());
    relayBlock();
    EXPECT_EQ(broadcast.last, std::vector<std::int16_t>(kBlockFrames * 2));
    EXPECT_TRUE(heard().empty());

    // Resumed with the monitor at -6 dB: the new cushion is heard at the monitor's level too.
    controls.playerMonitor = -1200;
    player.setPauseDown(false);
    relayBlock();
    const std::size_t resumedAt = kPreBufferFrames + 2 * kBlockFrames;
    const std::vector<std::int16_t> monitorCopy = heard();
    ASSERT_EQ(monitorCopy.size(), (kPreBufferFrames + kBlockFrames) * 2);
    for (const std::size_t frame : {std::size_t{0}, kPreBufferFrames + kBlockFrames - 1}) {
        const double expected = rampValue(resumedAt + frame) * std::pow(10.0, -1200 / 2000.0);
        EXPECT_NEAR(monitorCopy[frame * 2], expected, 0.5) << frame;
    }
    EXPECT_EQ(broadcast.last, rampFrames(resumedAt + kPreBufferFrames, kBlockFrames));

    // Stopped: the track leaves the mixer.
    player.Stop();
    EXPECT_EQ(playerMixer.sourceCount(), 0u);
    EXPECT_FALSE(relay.PlayerPlaying.load());
}
