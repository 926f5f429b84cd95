// The in-process MP3 encoder's part of a broadcast.
#include "ui/MainWindow.h"

#include "encoding/BroadcastOutput.h"

namespace velmaru {

bool TForm1::startInProcessEncoder(const EncoderPlan&,
                                   const std::function<void(const std::uint8_t*, std::size_t)>&) {
    return false;
}

void TForm1::stopInProcessEncoder() {}

} // namespace velmaru
