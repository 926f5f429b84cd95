#pragma once

#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace velmaru::test {

// Writes interleaved 16-bit samples as a plain PCM WAVE file.
inline bool writeWave(const QString& path, const std::vector<std::int16_t>& samples, int sampleRate = 44100,
                      int channels = 2) {
    const auto dataBytes = static_cast<quint32>(samples.size() * sizeof(std::int16_t));
    QByteArray header(44, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    const auto put32 = [h](int at, quint32 v) { qToLittleEndian(v, h + at); };
    const auto put16 = [h](int at, quint16 v) { qToLittleEndian(v, h + at); };
    std::memcpy(h, "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<quint16>(channels));
    put32(24, static_cast<quint32>(sampleRate));
    put32(28, static_cast<quint32>(sampleRate * channels * 2));
    put16(32, static_cast<quint16>(channels * 2));
    put16(34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(40, dataBytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(header);
    for (const std::int16_t sample : samples) {
        const auto le = qToLittleEndian(sample);
        file.write(reinterpret_cast<const char*>(&le), sizeof le);
    }
    return file.error() == QFile::NoError;
}

// A stereo sine of `hz` at `peak` for `seconds`, 44,100 Hz.
inline bool writeToneWave(const QString& path, double hz, double seconds, double peak = 16000.0) {
    const auto frames = static_cast<std::size_t>(seconds * 44100);
    std::vector<std::int16_t> samples;
    samples.reserve(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<std::int16_t>(
            std::lround(peak * std::sin(2.0 * std::numbers::pi * hz * i / 44100.0)));
        samples.push_back(value);
        samples.push_back(value);
    }
    return writeWave(path, samples);
}

} // namespace velmaru::test
