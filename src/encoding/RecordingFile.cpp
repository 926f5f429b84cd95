#include "encoding/RecordingFile.h"

namespace velmaru {

std::unique_ptr<RecordingFile> RecordingFile::create(const QString& path) {
    std::unique_ptr<RecordingFile> file(new RecordingFile(path));
    if (!file->FFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return nullptr;
    return file;
}

void RecordingFile::write(const std::uint8_t* data, std::size_t size) {
    const auto wanted = static_cast<qint64>(size);
    if (FFile.write(reinterpret_cast<const char*>(data), wanted) != wanted) {
        FFailed = true;
        FFile.close();
    }
}

} // namespace velmaru
