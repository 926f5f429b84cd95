#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmaru {

// The first bytes of a file that another program writes, read without ever waiting on it.
struct FilePrefix {
    QByteArray bytes;
    // The file holds more than was read.
    bool truncated = false;
};

// Up to `maxBytes` of the regular file at `path`; nothing for a missing or unreadable file and for
// anything that is not a regular file (a named pipe, a device, a folder). Such a path is never
// opened for reading in a way that could block, even when a pipe replaces the file between the
// check and the open.
std::optional<FilePrefix> readRegularFilePrefix(const QString& path, qsizetype maxBytes);

} // namespace velmaru
