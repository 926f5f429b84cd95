#pragma once

#include <QString>
#include <QStringList>

namespace velmaru {

// Whether `path` names a playlist file by its extension: ".m3u", ".m3u8" or ".pls", any case.
bool isPlaylistFile(const QString& path);

// The file paths a playlist's text lists, in its order: an M3U line that is not empty and not a
// comment, or a PLS "FileN=" value (in the order of N). Paths relative to the list are taken against
// `folder`; "file:" URLs become local paths; other URLs are dropped.
QStringList playlistEntries(const QString& text, bool pls, const QString& folder);

// The entries of the playlist file at `path` that are existing files; empty when it cannot be read.
// Only a regular file is read, and only its first megabyte. Text with a byte-order mark is read as
// that mark says; otherwise ".m3u8" and text that is valid UTF-8 are UTF-8, anything else CP932.
QStringList readPlaylistFile(const QString& path);

} // namespace velmaru
