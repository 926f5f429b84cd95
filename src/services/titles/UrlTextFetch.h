#pragma once

#include "core/CancelToken.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmaru {

// The body of an HTTP GET as text; nothing when the request failed or was cancelled. Blocks: call
// it on a worker. A byte-order mark picks UTF-8 or UTF-16; without one, valid UTF-8 is read as UTF-8
// and anything else as CP932.
std::optional<QString> fetchUrlText(const QByteArray& url, const CancelToken& cancel);

} // namespace velmaru
