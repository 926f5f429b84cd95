#include "audio/relay/RelayMixer.h"
#include "audio/relay/MessageNumbers.h"
#include "audio/relay/ThreadSyncs.h"

#include <QCoreApplication>
#include <cmath>
#include <gtest/gtest.h>

using namespace velmaru;

namespace {

// Collects what the relay loop hands to the encoder.
class CapturingEncoder : public EncoderOutput {
public:
    bool up = true;
    std::vector<std::int16_t> received;

    bool connected() const override { return up; }
    void write(const std::uint8_t* block, std::size_t bytes) override {
        const auto* samples = reinterpret_cast<const std::int16_t*>(block);
        received.assign(samples, samples + bytes / 2);
    }
};

HeapBlock blockOf(const std::vector<std::int16_t>& samples) {
    return HeapBlock::copyOf(samples.data(), samples.size() * 2);
}

class RelayMixerTest : public ::testing::Test {
protected:
    RelayMixerTest() {
        controls.liveFader = -1000;
        controls.playerFader = -1000;
        controls.voiceChatFader = -1000;
        controls.loopbackFader = -1000;
        relay.setEncoder(&encoder);
    }

    // Runs one block with these sources and returns what the encoder got.
    std::vector<std::int16_t> mix(const std::vector<std::int16_t>& live,
                                  const std::vector<std::int16_t>& player = {},
                                  const std::vector<std::int16_t>& voice = {},
                                  const std::vector<std::int16_t>& loop = {}) {
        player_.put(player.data(), player.size() * 2);
        voice_.put(voice.data(), voice.size() * 2);
        loop_.put(loop.data(), loop.size() * 2);
        HeapBlock block = blockOf(live);
        relay.process(block);
        return encoder.received;
    }

    MixerControls controls;
    PushStream player_{{44100, 2}}, voice_{{44100, 2}}, loop_{{44100, 2}}, playback{{44100, 2}};
    TIIRCascader subsonic = makeSubsonicFilter();
    SoundFilterSlot sound;
    TSyncState state;
    TThreadSyncs hub{state, controls, [] { return true; }, {}};
    TRelayMixer relay{controls, {&player_, &voice_, &loop_, &playback, &subsonic, &sound}, state.SyncCounter};
    CapturingEncoder encoder;
};

} // namespace

TEST_F(RelayMixerTest, UnityFadersSumTheSourcesWithClamping) {
    const auto out = mix({100, -200, 30000, -30000}, {1, 2, 3000, -3000}, {10, 20, 0, 0}, {-5, 5, 0, -1000});
    EXPECT_EQ(out, (std::vector<std::int16_t>{106, -173, 32767, -32768}));
}

TEST_F(RelayMixerTest, GainsFollowTheControlLaws) {
    const struct {
        int master, preamp, liveFader;
        std::int16_t in, expected;
    } cases[] = {
        {600, 0, -1000, 10000, static_cast<std::int16_t>(std::nearbyint(10000 * std::pow(10.0, -0.3)))},
        {2000, 0, -1000, 10000, 1000},
        {-3000, 0, -1000, 10000, 32767}, // +30 dB, then limited
        {0, -6, -500, 10000, static_cast<std::int16_t>(std::nearbyint(10000 * std::pow(10.0, 0.3) * 0.5))},
        {0, 0, -500, 5, 2}, // 2.5 rounds to even
        {0, 0, -500, 7, 4}, // 3.5 rounds to even
    };
    for (const auto& c : cases) {
        controls.masterVolume = c.master;
        controls.livePreamp = c.preamp;
        controls.liveFader = c.liveFader;
        EXPECT_EQ(mix({c.in, c.in}).at(0), c.expected) << c.master << " " << c.preamp << " " << c.liveFader;
    }
}

TEST_F(RelayMixerTest, LimiterAndGateActOnTheLiveInput) {
    controls.limiterOn = true;
    controls.limiterThreshold = 200; // -20 dB
    EXPECT_EQ(mix({5000, -5000, 3000, -3277}), (std::vector<std::int16_t>{3277, -3277, 3000, -3277}));
    controls.limiterOn = false;

    controls.gateOn = true;
    controls.gateThreshold = 400; // -40 dB: level 328
    EXPECT_EQ(mix({328, -328, 5, 0}), (std::vector<std::int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(mix({329, -1, 5, 0}), (std::vector<std::int16_t>{329, -1, 5, 0}));
}

TEST_F(RelayMixerTest, MutesSilenceTheirSource) {
    controls.liveMute = true;
    controls.voiceChatMute = true;
    EXPECT_EQ(mix({1000, 1000}, {1, 1}, {50, 50}, {7, 7}), (std::vector<std::int16_t>{8, 8}));
    controls.liveMute = false;
    controls.voiceChatMute = false;
    controls.playerPageMute = true;
    controls.loopbackMute = true;
    EXPECT_EQ(mix({1000, 1000}, {1, 1}, {50, 50}, {7, 7}), (std::vector<std::int16_t>{1050, 1050}));
}

TEST_F(RelayMixerTest, MasterMuteSendsSilenceButTheMetersKeepMoving) {
    controls.masterMute = true;
    controls.liveFader = -1000;
    relay.SourceLevelsWanted = true;
    EXPECT_EQ(mix({1000, -3000}), (std::vector<std::int16_t>{0, 0}));
    hub.deliverMeterWork(); // as the meters do when they take their next window
    EXPECT_DOUBLE_EQ(state.AboutLive, 2000.0);
    ASSERT_EQ(state.MeterQueue.size(), 1u);
    EXPECT_EQ(state.SyncCounter, 0); // the block was acknowledged
}

// A block's meter copies wait for the meters to take their window rather than wake the main
// thread; with the meters resting (window hidden) a block gives the hub nothing at all.
TEST_F(RelayMixerTest, MeterCopiesWaitForTheMetersAndRestingMetersGetNone) {
    relay.MeterCopiesWanted = false;
    EXPECT_EQ(mix({1000, -3000}), (std::vector<std::int16_t>{1000, -3000}));
    EXPECT_EQ(state.SyncCounter, 0);
    hub.deliverPosted();
    EXPECT_TRUE(state.MeterQueue.empty());
    EXPECT_DOUBLE_EQ(state.AboutLive, 0.0);

    relay.MeterCopiesWanted = true;
    mix({1000, -3000});
    EXPECT_EQ(state.SyncCounter, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.MeterQueue.empty()); // nothing woke the main thread
    hub.deliverMeterWork();
    EXPECT_EQ(state.MeterQueue.size(), 1u);
    EXPECT_EQ(state.SyncCounter, 0);
    EXPECT_DOUBLE_EQ(state.AboutLive, 0.0); // the sources' copies come only while their levels show
}

// Copies nobody takes (meters not started) are handed over with a wake-up after a few blocks, so
// they never pile up; the meter queue keeps its newest three.
TEST_F(RelayMixerTest, MeterCopiesNobodyTakesDoNotPileUp) {
    for (int i = 0; i < 12; ++i)
        mix({1000, -3000});
    QCoreApplication::processEvents();
    EXPECT_LE(state.SyncCounter, 5);
    EXPECT_EQ(state.MeterQueue.size(), 3u);
    hub.deliverMeterWork();
    EXPECT_EQ(state.SyncCounter, 0);
}

TEST_F(RelayMixerTest, MonitorFollowsThePlayerGainAndIgnoresMutes) {
    relay.PlayerPlaying = true;
    controls.playerPageMute = true;
    controls.playerMonitor = 0;
    mix({0, 0}, {1200, -1200});
    std::int16_t heard[2] = {};
    ASSERT_EQ(playback.read(reinterpret_cast<std::uint8_t*>(heard), 4), 4u);
    EXPECT_EQ(heard[0], 1200);
    EXPECT_EQ(heard[1], -1200);

    // Monitor off: nothing for the DJ's ears, while the player still reaches the broadcast.
    controls.playerPageMute = false;
    for (const int off : {-5000, -5001}) {
        controls.playerMonitor = off;
        EXPECT_EQ(mix({0, 0}, {1200, -1200}), (std::vector<std::int16_t>{1200, -1200}));
        ASSERT_EQ(playback.read(reinterpret_cast<std::uint8_t*>(heard), 4), 4u);
        EXPECT_EQ(heard[0], 0);
    }
}

TEST_F(RelayMixerTest, NothingReachesTheEncoderWhileDisconnectedOrClosing) {
    encoder.up = false;
    EXPECT_TRUE(mix({5, 5}).empty());
    hub.deliverMeterWork();

    encoder.up = true;
    relay.StreamEndSign = true;
    EXPECT_TRUE(mix({5, 5}).empty());
    EXPECT_EQ(state.SyncCounter, 0); // released unprocessed, never counted
}

TEST_F(RelayMixerTest, LowPassOnlyWhenSwitchedOn) {
    std::vector<std::int16_t> square;
    for (int i = 0; i < 64; ++i)
        square.insert(square.end(), {static_cast<std::int16_t>(i % 2 ? 20000 : -20000), 0});
    EXPECT_EQ(mix(square), square);
    sound.design(22050);
    const auto filtered = mix(square);
    EXPECT_EQ(filtered.at(0), 0);                // warm-up frames
    EXPECT_LT(std::abs(filtered.at(100)), 2000); // the Nyquist-rate square is gone
    sound.clear();
    EXPECT_EQ(mix(square), square);
}
