#include "audio/meters/SourceLevels.h"

#include "audio/relay/MixerControls.h"
#include "audio/relay/SyncState.h"
#include "core/Levels.h"

namespace velmaru {

SourceReadings sourceReadings(const TSyncState& state, const MixerControls& controls) {
    using levels::barGain;
    using levels::meterReading;
    return {meterReading(state.AboutLive),
            meterReading(barGain(controls.voiceChatTrim.load()) * state.AboutVoiceChat),
            meterReading(barGain(controls.loopbackTrim.load()) * state.AboutLoopback)};
}

} // namespace velmaru
