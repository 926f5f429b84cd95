#include "core/AudioBlock.h"
#include "encoding/CommandLine.h"
#include "encoding/EncoderProcess.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <numbers>
#include <vector>

// The encoders of the program folder, end to end: 2 s of a 1 kHz tone through each command line
// the broadcast start uses, checked by decoding the result with FFmpeg's tools.

using namespace velmaru;

namespace {

constexpr double kToneHz = 1000.0;
constexpr double kToneSeconds = 2.0;
constexpr int kToolTimeoutMs = 30000;

QString programDir() {
    return QStringLiteral(VELMARU_PROGRAM_DIR);
}

std::vector<std::uint8_t> stereoTone() {
    const int frames = static_cast<int>(kToneSeconds * audio_block::kSampleRate);
    std::vector<std::uint8_t> pcm(static_cast<std::size_t>(frames) * audio_block::kBytesPerFrame);
    for (int frame = 0; frame < frames; ++frame) {
        const double phase = 2.0 * std::numbers::pi * kToneHz * frame / audio_block::kSampleRate;
        const auto sample = static_cast<std::int16_t>(std::lround(16000.0 * std::sin(phase)));
        const auto bits = static_cast<std::uint16_t>(sample);
        for (int channel = 0; channel < audio_block::kChannels; ++channel) {
            std::uint8_t* out = pcm.data() + frame * audio_block::kBytesPerFrame + channel * 2;
            out[0] = static_cast<std::uint8_t>(bits & 0xFF);
            out[1] = static_cast<std::uint8_t>(bits >> 8);
        }
    }
    return pcm;
}

// Feeds the tone through one encoder, block by block as the relay loop does.
QByteArray encodeTone(const QString& commandLine) {
    std::mutex mutex;
    QByteArray encoded;
    auto encoder =
        EncoderProcess::start(commandLine, programDir(), [&](const std::uint8_t* data, std::size_t bytes) {
            const std::lock_guard lock(mutex);
            encoded.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(bytes));
        });
    EXPECT_TRUE(encoder) << commandLine.toStdString();
    if (!encoder) {
        return {};
    }
    const std::vector<std::uint8_t> pcm = stereoTone();
    for (std::size_t offset = 0; offset < pcm.size(); offset += audio_block::kCaptureBytes) {
        EXPECT_TRUE(encoder->write(pcm.data() + offset, audio_block::kCaptureBytes));
    }
    encoder->stop();
    const std::lock_guard lock(mutex);
    return encoded;
}

QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(kToolTimeoutMs)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// "key=value" lines of ffprobe about the container and its first audio stream.
QMap<QString, QString> probe(const QString& file) {
    const QByteArray report =
        runTool(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format=format_name:stream=codec_name,profile,sample_rate,channels"),
                 QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), file});
    QMap<QString, QString> fields;
    for (const QByteArray& line : report.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) {
            fields.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
        }
    }
    return fields;
}

// The file decoded to 16-bit PCM at its own rate and channel count.
std::vector<std::int16_t> decode(const QString& file) {
    const QByteArray raw = runTool(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                    QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")});
    std::vector<std::int16_t> samples(static_cast<std::size_t>(raw.size()) / 2);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

// Frequency of the first channel from its rising zero crossings in the middle second, away from
// encoder delay and padding.
double dominantFrequency(const std::vector<std::int16_t>& samples, int rate, int channels) {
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

struct BridgeCase {
    const char* name;
    const char* commandLine;
    const char* format; // ffprobe's format name
    const char* codec;
    int sampleRate;
    int channels;
    const char* profile; // empty: not checked
};

class EncoderBridge : public ::testing::TestWithParam<BridgeCase> {};

TEST_P(EncoderBridge, EncodesTheToneAsAsked) {
    const BridgeCase& bridge = GetParam();
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        << "setup.sh installs ffmpeg";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    const QByteArray encoded = encodeTone(QString::fromLatin1(bridge.commandLine));
    ASSERT_FALSE(encoded.isEmpty());
    const QString file = folder.filePath(QStringLiteral("stream"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(encoded), encoded.size());
    out.close();

    const QMap<QString, QString> fields = probe(file);
    EXPECT_EQ(fields.value(QStringLiteral("format_name")), QString::fromLatin1(bridge.format));
    EXPECT_EQ(fields.value(QStringLiteral("codec_name")), QString::fromLatin1(bridge.codec));
    EXPECT_EQ(fields.value(QStringLiteral("sample_rate")).toInt(), bridge.sampleRate);
    EXPECT_EQ(fields.value(QStringLiteral("channels")).toInt(), bridge.channels);
    if (*bridge.profile != '\0') {
        EXPECT_EQ(fields.value(QStringLiteral("profile")), QString::fromLatin1(bridge.profile));
    }

    const std::vector<std::int16_t> samples = decode(file);
    const double seconds = static_cast<double>(samples.size()) / bridge.channels / bridge.sampleRate;
    EXPECT_NEAR(seconds, kToneSeconds, 0.15);
    EXPECT_NEAR(dominantFrequency(samples, bridge.sampleRate, bridge.channels), kToneHz, 20.0);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, EncoderBridge,
    ::testing::Values(
        BridgeCase{"HalvineJointStereo22050", "./encoder/Halvine -b 64 -m j -sf 44100 -df 22050 -opt pl",
                   "mp3", "mp3", 22050, 2, ""},
        BridgeCase{"HalvineMonoWithoutOptions", "./encoder/Halvine -b 32 -m m -sf 44100 -df 44100 -opt ",
                   "mp3", "mp3", 44100, 1, ""},
        BridgeCase{"LameJointStereo", "./encoder/lame --resample 22.05 -m j -r -s 44100 -b 64 -", "mp3",
                   "mp3", 22050, 2, ""},
        BridgeCase{"LameMono", "./encoder/lame --resample 16.00 -a -m m -r -s 44100 -b 32 -", "mp3", "mp3",
                   16000, 1, ""},
        BridgeCase{"OggVorbis", "./encoder/oggenc2 -r -R 44100 -M 336 -m 304 -", "ogg", "vorbis", 44100, 2,
                   ""},
        BridgeCase{"AacLc", "./encoder/qaac --adts --cbr 96  --raw - -o -", "aac", "aac", 44100, 2, "LC"},
        // HE-AAC cannot be made here: the stream must honestly be LC.
        BridgeCase{"AacHeFallsBackToLc", "./encoder/qaac --adts --cbr 96 --he --raw - -o -", "aac", "aac",
                   44100, 2, "LC"}),
    [](const ::testing::TestParamInfo<BridgeCase>& caseInfo) { return std::string(caseInfo.param.name); });

class BridgeArguments : public ::testing::TestWithParam<const char*> {};

TEST_P(BridgeArguments, AreRefusedWithExitCodeTwo) {
    const QStringList arguments = splitCommandLine(QString::fromLatin1(GetParam()));
    QProcess process;
    process.setWorkingDirectory(programDir());
    process.start(programDir() + QLatin1Char('/') + arguments.first(), arguments.mid(1));
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(kToolTimeoutMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_FALSE(process.readAllStandardError().isEmpty());
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Bad, BridgeArguments,
                         ::testing::Values("encoder/Halvine",
                                           "encoder/Halvine -b 64 -m x -sf 44100 -df 22050 -opt",
                                           "encoder/Halvine -b 64 -m j -sf 44100 -df 22050 -opt q",
                                           "encoder/Halvine -b sixty -m j -sf 44100 -df 22050 -opt p",
                                           "encoder/Halvine -b 64 -m j -sf 44100 -df", "encoder/qaac",
                                           "encoder/qaac --adts --cbr 96 --raw -",
                                           "encoder/qaac --adts --cbr 0 --raw - -o -",
                                           "encoder/qaac --adts --cbr 96 --raw - -o out.aac --vbr"));

} // namespace
