#pragma once

#include <QString>

namespace velmaru {

// The custom source's file as a title: every line followed by CR LF, so a non-empty result ends
// with one. A byte-order mark picks UTF-8 or UTF-16, otherwise the file is CP932. Only the first
// 64 KiB of a regular file are read, and of a longer file only the lines that end within them: a
// title file is a line or two, and whatever else the path names neither blocks nor floods the
// reader. A missing file, a named pipe, a device or a folder gives an empty title.
QString customFileTitle(const QString& path);

} // namespace velmaru
