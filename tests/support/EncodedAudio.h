#pragma once

// Helpers for tests that check encoded audio with the real FFmpeg tools: a known tone in, the
// format and the frequency of what comes out.
#include "core/AudioBlock.h"

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace velmaru::test {

inline constexpr double kToneHz = 1000.0;
inline constexpr double kToneSeconds = 2.0;
inline constexpr int kToolTimeoutMs = 30000;

// Two seconds of a 1 kHz tone as 44.1 kHz stereo 16-bit PCM, the same on both channels.
inline std::vector<std::uint8_t> stereoTone() {
    const int frames = static_cast<int>(kToneSeconds * audio_block::kSampleRate);
    std::vector<std::uint8_t> pcm(static_cast<std::size_t>(frames) * audio_block::kBytesPerFrame);
    for (int frame = 0; frame < frames; ++frame) {
        const double phase = 2.0 * std::numbers::pi * kToneHz * frame / audio_block::kSampleRate;
        const auto bits =
            static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(16000.0 * std::sin(phase))));
        for (int channel = 0; channel < audio_block::kChannels; ++channel) {
            std::uint8_t* out = pcm.data() + frame * audio_block::kBytesPerFrame + channel * 2;
            out[0] = static_cast<std::uint8_t>(bits & 0xFF);
            out[1] = static_cast<std::uint8_t>(bits >> 8);
        }
    }
    return pcm;
}

inline QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(kToolTimeoutMs)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// "key=value" facts of ffprobe about the container and its first audio stream.
inline QMap<QString, QString> probe(const QString& file) {
    const QByteArray report =
        runTool(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=format_name:stream=codec_name,profile,sample_rate,channels,duration"),
                 QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), file});
    QMap<QString, QString> fields;
    for (const QByteArray& line : report.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            fields.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return fields;
}

// The file decoded to 16-bit PCM at its own rate and channel count.
inline std::vector<std::int16_t> decode(const QString& file) {
    const QByteArray raw = runTool(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                    QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    std::vector<std::int16_t> samples(static_cast<std::size_t>(raw.size()) / 2);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

// Frequency of the first channel from its rising zero crossings in the middle second, away from
// encoder delay and padding.
inline double dominantFrequency(const std::vector<std::int16_t>& samples, int rate, int channels) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    const std::size_t begin = static_cast<std::size_t>(rate) / 2;
    const std::size_t end = std::min(frames, begin + static_cast<std::size_t>(rate));
    int crossings = 0;
    for (std::size_t frame = begin + 1; frame < end; ++frame) {
        const std::int16_t before = samples[(frame - 1) * static_cast<std::size_t>(channels)];
        const std::int16_t now = samples[frame * static_cast<std::size_t>(channels)];
        crossings += before < 0 && now >= 0 ? 1 : 0;
    }
    return crossings * static_cast<double>(rate) / static_cast<double>(end - begin);
}

} // namespace velmaru::test
