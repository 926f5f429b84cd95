#pragma once

#include <QString>

namespace velmaru {

class OwnerViewFactory;

// The owner-view plugin in the executable's folder, loaded at the first call and kept for the rest of the
// run. None when it is missing or cannot be loaded; `error` then says why.
OwnerViewFactory* ownerViewFactory(QString* error);

} // namespace velmaru
