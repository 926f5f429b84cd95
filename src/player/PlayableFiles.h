#pragma once

#include <QString>
#include <QStringList>

namespace velmaru {

// Whether the player takes the file at `path` by its extension: ".wav", ".mp3", ".wma", ".ogg",
// ".aac", ".mp4" or ".m4a", in any letter case.
bool isPlayableFile(const QString& path);

// The files that dropped (or chosen) paths add to the playlist, in order: a folder gives the
// playable files lying directly in it (not those of its subfolders) in name order; a playlist file
// (".m3u", ".m3u8", ".pls") gives the existing files it lists; any other path is itself. Which of
// them are playable the playlist decides (isPlayableFile).
QStringList droppedFiles(const QStringList& paths);

} // namespace velmaru
