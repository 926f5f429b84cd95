#include "ownerview/OwnerViewPlugin.h"

#include "ownerview/WebOwnerView.h"

#include <unistd.h>

namespace velmaru {

std::unique_ptr<OwnerView> OwnerViewPlugin::create(QWidget* parent, OwnerActions actions) {
    // Chromium's sandbox refuses to run as root; it must be told before the engine first starts.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return std::make_unique<WebOwnerView>(parent, std::move(actions));
}

} // namespace velmaru
