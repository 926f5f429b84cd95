#pragma once

#include "core/EncodedSink.h"

#include <QFile>
#include <QString>
#include <memory>

namespace velmaru {

// The encoded stream recorded as it goes to the server. A failed write (a full disk) ends the
// recording, not the broadcast: the file keeps what was written and `failed()` tells.
class RecordingFile : public EncodedSink {
public:
    // Creates or truncates; nullptr when the file cannot be created.
    static std::unique_ptr<RecordingFile> create(const QString& path);

    bool isOpen() const override { return FFile.isOpen(); }
    void write(const std::uint8_t* data, std::size_t size) override;
    void close() { FFile.close(); }
    bool failed() const { return FFailed; }

private:
    explicit RecordingFile(const QString& path) : FFile(path) {}

    QFile FFile;
    bool FFailed = false;
};

} // namespace velmaru
