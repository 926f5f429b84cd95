#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace velmaru {

// The raw mix recorded as a 44,100 Hz stereo 16-bit WAVE file. The relay thread appends the blocks
// it hands to the encoder; the 44-byte header is written at creation and again with the final sizes
// when the recording ends. A write that fails (a full disk) ends the recording quietly: the
// broadcast must go on, and what was written stays a valid file.
class WaveRecording {
public:
    static constexpr std::size_t kHeaderBytes = 44;

    // Creates or truncates the file; nullptr when it cannot be created.
    static std::unique_ptr<WaveRecording> create(const QString& path);
    ~WaveRecording(); // finishes the header

    void append(const std::uint8_t* block, std::size_t bytes);
    // Rewrites the header with the final sizes and closes the file.
    void finish();

    bool failed() const { return FFailed; }
    std::uint64_t dataBytes() const { return FDataBytes; }

    // The header for a file of `fileSize` bytes (sizes limited to 32 bits).
    static std::array<std::uint8_t, kHeaderBytes> header(std::uint64_t fileSize);

private:
    WaveRecording(std::FILE* file, QString path) : FFile(file), FPath(std::move(path)) {}
    void writeHeader();

    std::FILE* FFile;
    QString FPath;
    std::uint64_t FDataBytes = 0;
    bool FFailed = false;
};

} // namespace velmaru
