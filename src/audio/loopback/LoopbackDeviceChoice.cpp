#include "audio/loopback/LoopbackDeviceChoice.h"

namespace velmaru {

std::optional<std::size_t> LoopbackDeviceChoice::withoutDialog(const std::vector<OutputDevice>& devices,
                                                               bool ctrlHeld) const {
    if (devices.empty() || !nextNone || ctrlHeld)
        return std::nullopt;
    return static_cast<std::size_t>(preselectedRow(devices));
}

int LoopbackDeviceChoice::preselectedRow(const std::vector<OutputDevice>& devices) const {
    const std::string remembered = lastId.toStdString();
    for (std::size_t row = devices.size(); row > 0; --row) {
        if (devices[row - 1].name == remembered)
            return static_cast<int>(row - 1);
    }
    return 0;
}

} // namespace velmaru
