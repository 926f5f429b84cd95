#include "core/FilePrefix.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmaru {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : FFd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (FFd >= 0)
            ::close(FFd);
    }
    int get() const { return FFd; }

private:
    int FFd;
};

bool isRegularFile(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Reads until `buffer` is full or the file ends; false on a read error.
bool readFully(int fd, QByteArray& buffer) {
    qsizetype filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + filled, static_cast<size_t>(buffer.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += got;
    }
    buffer.truncate(filled);
    return true;
}

} // namespace

std::optional<FilePrefix> readRegularFilePrefix(const QString& path, qsizetype maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    // Opening a device can have effects of its own (a tape rewinds), so only a regular file is
    // opened at all.
    struct stat status {};
    if (name.isEmpty() || ::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // O_NONBLOCK: should a named pipe have taken the file's place since, the open returns at once
    // instead of waiting for a writer, and the check below turns it away.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0 || !isRegularFile(file.get()))
        return std::nullopt;
    // One byte more than kept tells whether the file goes on.
    QByteArray bytes(maxBytes + 1, Qt::Uninitialized);
    if (!readFully(file.get(), bytes))
        return std::nullopt;
    FilePrefix prefix;
    prefix.truncated = bytes.size() > maxBytes;
    bytes.truncate(maxBytes);
    prefix.bytes = std::move(bytes);
    return prefix;
}

} // namespace velmaru
