/*
 * Keeps one temporary recording file behind a mutex. start() deletes the old file and creates a
 * new one; write() appends whole buffers from the receiver's thread; close() stops writing but
 * keeps the path; remove() closes and deletes. A failed write only closes the descriptor, so the
 * partial file stays playable.
 */
#include "services/offline/OfflineRecording.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace velmaru {
namespace {

// write() may take fewer bytes than asked, so this loops on the rest. For example, 10000 bytes
// with 4096 taken go on from offset 4096 with 5904; EINTR retries, and 0 or an error gives false.
bool writeWhole(int file, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(file, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

OfflineRecording::~OfflineRecording() {
    remove();
}

bool OfflineRecording::start(OfflineStreamKind kind, const QByteArray& firstBytes) {
    remove();
    const QString extension = recordingExtension(kind);
    // Made with its extension in one step, only for us (mode 0600), never over an existing file.
    QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/lsnXXXXXX") + extension);
    // The suffix length tells mkostemps how many trailing characters follow the XXXXXX template (4
    // for ".mp3"). It rewrites `name` in place, so decodeName below gets the real path.
    const int file = ::mkostemps(name.data(), static_cast<int>(extension.size()), O_CLOEXEC);
    if (file < 0)
        return false;
    const std::lock_guard lock(FMutex);
    FFile = file;
    FPath = QFile::decodeName(name);
    // A failed header write closes the file, but start still returns true with the path kept;
    // isOpen() then reports false.
    if (!firstBytes.isEmpty() && !writeWhole(FFile, firstBytes))
        closeLocked();
    return true;
}

void OfflineRecording::write(const QByteArray& bytes) {
    const std::lock_guard lock(FMutex);
    if (FFile >= 0 && !writeWhole(FFile, bytes))
        closeLocked();
}

void OfflineRecording::close() {
    const std::lock_guard lock(FMutex);
    closeLocked();
}

void OfflineRecording::closeLocked() {
    if (FFile >= 0)
        ::close(FFile);
    // Reset to -1 so a second close does nothing and write() and isOpen() see the recording as
    // ended.
    FFile = -1;
}

void OfflineRecording::remove() {
    const std::lock_guard lock(FMutex);
    closeLocked();
    // An empty path means no recording was ever started, or it was already removed.
    if (!FPath.isEmpty())
        QFile::remove(FPath);
    FPath.clear();
}

bool OfflineRecording::isOpen() const {
    const std::lock_guard lock(FMutex);
    return FFile >= 0;
}

QString OfflineRecording::path() const {
    const std::lock_guard lock(FMutex);
    return FPath;
}

} // namespace velmaru
