#include "audio/meters/InternalPageMeters.h"
#include "audio/relay/MixerControls.h"
#include "audio/relay/SyncState.h"

#include <gtest/gtest.h>

using namespace velmaru;

// The virtual mix's bar shows the loopback level the hub measured (fader applied) times the trim's
// gain; the live bar shows the live level as it is.
TEST(InternalPageMetersTest, TrimsScaleTheirFeedsLevelsAndTheLiveLevelStandsAsMeasured) {
    const struct {
        double level; // the hub's, for all three feeds
        int trim;     // both trims, tenths of a dB negated
        InternalPageMeters expected;
    } cases[] = {
        {32768, 0, {0, 0, 0}},           {16384, 0, {-60, -60, -60}}, {16384, -60, {-60, 0, 0}}, // +6 dB
        {16384, 200, {-60, -260, -260}},                                                         // -20 dB
        {3276.8, 0, {-200, -200, -200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.trim);
        TSyncState levels;
        levels.AboutLive = levels.AboutVoiceChat = levels.AboutLoopback = c.level;
        MixerControls controls;
        controls.voiceChatTrim = c.trim;
        controls.loopbackTrim = c.trim;
        const InternalPageMeters meters = internalPageMeters(levels, controls);
        EXPECT_EQ(meters.live, c.expected.live);
        EXPECT_EQ(meters.voiceChat, c.expected.voiceChat);
        EXPECT_EQ(meters.loopback, c.expected.loopback);
    }
}
