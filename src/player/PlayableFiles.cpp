/*
 * Decides by suffix whether a file is playable, and turns dropped paths into the files to add. A
 * folder becomes the playable files directly inside it, sorted by name. A playlist becomes the
 * existing files it lists. Any other path is passed on unchanged.
 */
#include "player/PlayableFiles.h"

#include "player/PlaylistFile.h"

#include <QDir>
#include <QFileInfo>

namespace velmaru {
namespace {

const QStringList& playableSuffixes() {
    // Built once, on the first call, and shared by the folder filter and isPlayableFile.
    static const QStringList suffixes{QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("wma"),
                                      QStringLiteral("ogg"), QStringLiteral("aac"), QStringLiteral("mp4"),
                                      QStringLiteral("m4a")};
    return suffixes;
}

QStringList playableFilesIn(const QString& folder) {
    QStringList patterns;
    for (const QString& suffix : playableSuffixes())
        patterns.append(QStringLiteral("*.") + suffix);
    const QDir dir(folder);
    // Name order, which is what the DJ sees in a file manager; the order the file system lists a
    // folder in is arbitrary here.
    QStringList files;
    // QDir::Files leaves out subfolders, so there is no recursion. Without QDir::CaseSensitive the
    // patterns also match "SONG.MP3".
    for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase))
        files.append(dir.filePath(name));
    return files;
}

} // namespace

bool isPlayableFile(const QString& path) {
    // suffix() is the part after the last dot, so "a.tar.MP3" gives "mp3".
    return playableSuffixes().contains(QFileInfo(path).suffix().toLower());
}

QStringList droppedFiles(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        // The folder test comes first, so a folder named "x.m3u" is expanded as a folder, not read
        // as a playlist.
        if (QFileInfo(path).isDir())
            files.append(playableFilesIn(path));
        else if (isPlaylistFile(path))
            files.append(readPlaylistFile(path));
        else
            files.append(path);
    }
    return files;
}

} // namespace velmaru
