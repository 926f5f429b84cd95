#pragma once

#include <QString>

namespace velmaru {

// The custom source's file as a title: every line followed by CR LF, so a non-empty result ends
// with one. A byte-order mark picks UTF-8 or UTF-16, otherwise the file is CP932. A missing file
// gives an empty title.
QString customFileTitle(const QString& path);

} // namespace velmaru
