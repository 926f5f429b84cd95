#pragma once

namespace velmaru {

struct MixerControls;
struct TSyncState;

// The internal page's level bars as meter readings (tenths of a dB, 0 is full scale; the bars span
// -400 ... 0 and clip the rest): the feeds' latest levels as the hub measured them, already weighted
// by their faders, the voice chat and the virtual mix also by their trims.
struct InternalPageMeters {
    int live = 0;      // "MeterMyself", and "MeterMyself2" beside the virtual mix
    int voiceChat = 0; // "MeterDestination"
    int loopback = 0;  // "MeterMix"
};

// Main thread, like the hub that writes the levels.
InternalPageMeters internalPageMeters(const TSyncState& levels, const MixerControls& controls);

} // namespace velmaru
