/*
 * Builds a playlist record by opening the file as a FileStream and copying its title, artist,
 * album and duration. When the file cannot be opened, or has no title, the name falls back to the
 * file name.
 */
#include "player/TagRecord.h"

#include "audio/graph/FileStream.h"

#include <QFileInfo>

namespace velmaru {

std::unique_ptr<FileStream> openPlayable(const QString& path) {
    // The path is handed over as UTF-8 bytes.
    return FileStream::open(path.toUtf8().toStdString());
}

TTagRecord tagRecordOf(const QString& path, const FileStream* stream) {
    TTagRecord record;
    if (stream) {
        const FileTags& tags = stream->tags();
        record.Name = QString::fromStdString(tags.title);
        record.Artist = QString::fromStdString(tags.artist);
        record.Album = QString::fromStdString(tags.album);
        // The cast drops the fraction: 225.9 s becomes 225.
        record.TotalTime = static_cast<int>(stream->durationSeconds());
    }
    if (record.Name.isEmpty())
        record.Name = QFileInfo(path).completeBaseName();
    return record;
}

TTagRecord ReadTagRecord(const QString& path) {
    return tagRecordOf(path, openPlayable(path).get());
}

} // namespace velmaru
