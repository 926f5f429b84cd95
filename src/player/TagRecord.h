#pragma once

#include <QString>

#include <memory>

namespace velmaru {

class FileStream;

// What the playlist shows of one playable file.
struct TTagRecord {
    // The title tag, or the file name without folder and extension when the file has none.
    QString Name;
    // Length in whole seconds (the fraction dropped); 0 when the file cannot be decoded.
    int TotalTime = 0;
    QString Artist;
    // Read, shown nowhere.
    QString Album;

    bool operator==(const TTagRecord&) const = default;
};

// Tags and length of the file at `path`, decoded as the player would decode it. A file that cannot
// be decoded still gives a record: its name from the file name, no artist or album, length 0.
// Opens the file, so it may take a moment: many files are read on a worker (TagReader).
TTagRecord ReadTagRecord(const QString& path);

// The record of the file at `path` from its open stream; null: the file cannot be decoded.
TTagRecord tagRecordOf(const QString& path, const FileStream* stream);

// Opens the file at `path` for playing, as ReadTagRecord decodes it; null when it cannot be decoded.
std::unique_ptr<FileStream> openPlayable(const QString& path);

} // namespace velmaru
