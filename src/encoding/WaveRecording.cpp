#include "encoding/WaveRecording.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace velmaru {
namespace {

void put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t clamp32(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
}

} // namespace

std::array<std::uint8_t, WaveRecording::kHeaderBytes> WaveRecording::header(std::uint64_t fileSize) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    put32(h.data() + 4, clamp32(fileSize >= 8 ? fileSize - 8 : 0));
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1);      // PCM
    put16(h.data() + 22, 2);      // channels
    put32(h.data() + 24, 44100);  // samples per second
    put32(h.data() + 28, 176400); // bytes per second
    put16(h.data() + 32, 4);      // block align
    put16(h.data() + 34, 16);     // bits per sample
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, clamp32(fileSize >= kHeaderBytes ? fileSize - kHeaderBytes : 0));
    return h;
}

std::unique_ptr<WaveRecording> WaveRecording::create(const QString& path) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return nullptr;
    std::unique_ptr<WaveRecording> recording(new WaveRecording(file, path));
    recording->writeHeader();
    return recording;
}

WaveRecording::~WaveRecording() {
    finish();
}

void WaveRecording::writeHeader() {
    const auto h = header(kHeaderBytes + FDataBytes);
    if (std::fseek(FFile, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), FFile) != h.size())
        FFailed = true;
    std::fseek(FFile, 0, SEEK_END);
}

void WaveRecording::append(const std::uint8_t* block, std::size_t bytes) {
    if (!FFile || FFailed)
        return;
    const std::size_t written = std::fwrite(block, 1, bytes, FFile);
    FDataBytes += written;
    if (written != bytes)
        FFailed = true;
}

void WaveRecording::finish() {
    if (!FFile)
        return;
    // A partly written block is cut back to whole frames.
    FDataBytes -= FDataBytes % 4;
    std::fflush(FFile);
    writeHeader();
    std::fclose(FFile);
    FFile = nullptr;
    // A failed write may have left part of a block beyond the data size: trim it.
    QFile file(FPath);
    if (file.size() > static_cast<qint64>(kHeaderBytes + FDataBytes))
        file.resize(static_cast<qint64>(kHeaderBytes + FDataBytes));
}

} // namespace velmaru
