#pragma once

namespace velmaru {

struct MixerControls;
struct TSyncState;

// Meter readings (tenths of a dB, Levels.h) of the feeds the internal page shows: the live input,
// and the voice-chat and loopback feeds as their trims weight them.
struct SourceReadings {
    int live = -400;
    int voiceChat = -400;
    int loopback = -400;
};

// From the levels the sync hub keeps while the internal page shows.
SourceReadings sourceReadings(const TSyncState& state, const MixerControls& controls);

} // namespace velmaru
