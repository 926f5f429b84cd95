#include "audio/meters/InternalPageMeters.h"

#include "audio/relay/MixerControls.h"
#include "audio/relay/SyncState.h"
#include "core/Levels.h"

namespace velmaru {

InternalPageMeters internalPageMeters(const TSyncState& levels, const MixerControls& controls) {
    using levels::barGain;
    using levels::meterReading;
    return {meterReading(levels.AboutLive),
            meterReading(barGain(controls.voiceChatTrim.load()) * levels.AboutVoiceChat),
            meterReading(barGain(controls.loopbackTrim.load()) * levels.AboutLoopback)};
}

} // namespace velmaru
