#pragma once

#include "audio/graph/SoundServer.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace velmaru {

// Which output device switching the virtual mix on captures, and what the device dialog keeps between
// uses: its "次回から表示しない" tick (setting VMixNextNone) and the device last confirmed with OK
// (VMixLastID, a device name).
class LoopbackDeviceChoice {
public:
    bool nextNone = false;
    QString lastId;

    // The device to capture without asking: with the tick set and Ctrl not held, the device last
    // confirmed, or the first device once that one is gone. Nothing when the dialog must ask, and
    // nothing when there is no device at all.
    std::optional<std::size_t> withoutDialog(const std::vector<OutputDevice>& devices, bool ctrlHeld) const;
    // The row the dialog selects first: the last device named as the one last confirmed, or row 0.
    int preselectedRow(const std::vector<OutputDevice>& devices) const;
};

} // namespace velmaru
