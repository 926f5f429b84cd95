/*
 * Checks FileStream's decoding of several formats, each made by ffmpeg, lame or oggenc from a 2 s,
 * 440 Hz sine, and a set of edge cases. The edge cases are clamped seeks, seeking while another
 * thread reads, truncated and mis-tagged MP3s, unplayable files and paths that are not regular
 * files. EncodedFiles encodes each case on first request into one temporary directory that lasts
 * the whole program run, and caches the path under the file name so the parameterised tests share
 * the files. An empty path marks a failed encode, and openCase then returns null. Decoded sound is
 * judged by its length, by its frequency from zero crossings and, after a seek, by its best
 * alignment with a full decode.
 */
#include "audio/graph/FileStream.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace velmaru;
using namespace Qt::StringLiterals;

namespace {

constexpr double kToneSeconds = 2.0;
constexpr double kToneHz = 440.0;

// Stderr is forwarded to the test's own. The call succeeds only if the tool exits normally with
// code 0 within 60 s; a timeout or crash yields false.
bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// FfmpegOnly encodes in one ffmpeg run; Lame and Oggenc first have ffmpeg write a WAV, then encode
// that.
enum class Encoder { FfmpegOnly, Lame, Oggenc };

struct FileCase {
    const char* name;
    QString fileName;
    Encoder encoder;
    QStringList codecArguments; // for ffmpeg: the codec and container choice
    // The rate and channel count the tone is generated at, which the decoded format must match.
    int sampleRate;
    int channels;
    // Only the ffmpeg path consults this; lame and oggenc always get the three tags.
    bool tagged;
    // How far the decoded length may stray from the tone's: the encoder's delay and padding.
    double lengthToleranceMs;
    // How far a seek may land from the exact frame, in frames (lossy decoders may match a
    // neighbouring frame best; ASF keeps whole milliseconds only).
    int seekToleranceFrames;
};

// Lets gtest print a parameter by its case name rather than its raw bytes.
void PrintTo(const FileCase& fileCase, std::ostream* os) {
    *os << fileCase.name;
}

const QString kTitle = u"Sine Title"_s;
const QString kArtist = u"Test Artist"_s;
const QString kAlbum = u"Test Album"_s;

// The ffmpeg arguments for the lavfi sine source, overwriting any existing output; the caller
// appends codec options and the output path.
QStringList toneInput(int sampleRate, int channels) {
    return {u"-nostdin"_s,
            u"-hide_banner"_s,
            u"-loglevel"_s,
            u"error"_s,
            u"-y"_s,
            u"-f"_s,
            u"lavfi"_s,
            u"-i"_s,
            u"sine=frequency=%1:duration=%2:sample_rate=%3"_s.arg(kToneHz).arg(kToneSeconds).arg(sampleRate),
            u"-ac"_s,
            QString::number(channels)};
}

// Encodes the tone as the case asks, once per test program run.
class EncodedFiles {
public:
    static QString pathOf(const FileCase& fileCase) {
        // A function-local static, so the directory is made on first use and removed only at
        // program exit.
        static EncodedFiles files;
        const auto found = files.FPaths.find(fileCase.fileName);
        if (found != files.FPaths.end())
            return found->second;
        const QString path = files.encode(fileCase);
        // A failed encode is cached as an empty path too, so it is not retried.
        files.FPaths.emplace(fileCase.fileName, path);
        return path;
    }

private:
    QString encode(const FileCase& c) const {
        const QString path = FDir.filePath(c.fileName);
        const QStringList tags{u"-metadata"_s,         u"title="_s + kTitle, u"-metadata"_s,
                               u"artist="_s + kArtist, u"-metadata"_s,       u"album="_s + kAlbum};
        if (c.encoder == Encoder::FfmpegOnly) {
            // Order matters to ffmpeg: input, codec choice, tags, then the output path last.
            const QStringList arguments = toneInput(c.sampleRate, c.channels) + c.codecArguments +
                                          (c.tagged ? tags : QStringList()) + QStringList{path};
            return runTool(u"ffmpeg"_s, arguments) ? path : QString();
        }
        // The intermediate WAV sits beside the target in the same temporary directory.
        const QString wav = path + u".source.wav"_s;
        if (!runTool(u"ffmpeg"_s, toneInput(c.sampleRate, c.channels) + QStringList{wav}))
            return {};
        // lame takes input then output; oggenc needs -o before the input.
        const bool encoded = c.encoder == Encoder::Lame
                                 ? runTool(u"lame"_s, {u"--quiet"_s, u"--tt"_s, kTitle, u"--ta"_s, kArtist,
                                                       u"--tl"_s, kAlbum, wav, path})
                                 : runTool(u"oggenc"_s, {u"--quiet"_s, u"-t"_s, kTitle, u"-a"_s, kArtist,
                                                         u"-l"_s, kAlbum, u"-o"_s, path, wav});
        return encoded ? path : QString();
    }

    QTemporaryDir FDir;
    std::map<QString, QString> FPaths;
};

std::vector<std::int16_t> readToEnd(FileStream& stream) {
    // A stream that never ended would hang the test: a minute of sound is plenty.
    const std::size_t limit =
        60 * static_cast<std::size_t>(stream.format().sampleRate * stream.format().channels);
    std::vector<std::uint8_t> block(17640);
    std::vector<std::int16_t> samples;
    // Reads 17640-byte blocks until a read returns nothing.
    while (samples.size() < limit) {
        const std::size_t got = stream.read(block.data(), block.size());
        if (got == 0)
            break;
        const auto* first = reinterpret_cast<const std::int16_t*>(block.data());
        samples.insert(samples.end(), first, first + got / 2);
    }
    return samples;
}

std::vector<std::int16_t> readBytes(FileStream& stream, std::size_t bytes) {
    std::vector<std::int16_t> samples(bytes / 2);
    // One read only: the vector shrinks to what came back, so a short read gives fewer samples.
    samples.resize(stream.read(reinterpret_cast<std::uint8_t*>(samples.data()), bytes) / 2);
    return samples;
}

// Frequency of channel 0 from its rising zero crossings over frames [from, to).
double zeroCrossingHz(const std::vector<std::int16_t>& samples, AudioFormat format, std::size_t from,
                      std::size_t to) {
    const auto channels = static_cast<std::size_t>(format.channels);
    int crossings = 0;
    // Counts negative-to-nonnegative steps on channel 0; 440 crossings over 44100 frames at 44.1
    // kHz gives 440 Hz.
    for (std::size_t frame = from + 1; frame < to; ++frame)
        crossings += samples[(frame - 1) * channels] < 0 && samples[frame * channels] >= 0 ? 1 : 0;
    return crossings * format.sampleRate / static_cast<double>(to - from);
}

// The shift (in frames) of `part` against `whole` at `offset` that matches best, within +-`reach`.
int bestShift(const std::vector<std::int16_t>& whole, const std::vector<std::int16_t>& part,
              std::size_t offset, int channels, int reach) {
    int best = 0;
    double bestError = std::numeric_limits<double>::max();
    // Sum of squared differences for each shift, from -reach to +reach frames. A tie keeps the
    // more negative shift. The caller must keep offset plus or minus reach frames inside `whole`.
    for (int shift = -reach; shift <= reach; ++shift) {
        double error = 0.0;
        for (std::size_t i = 0; i < part.size(); ++i) {
            // A shift of one frame moves `channels` samples.
            const auto index = static_cast<std::ptrdiff_t>(offset + i) + shift * channels;
            const double diff = part[i] - whole[static_cast<std::size_t>(index)];
            error += diff * diff;
        }
        if (error < bestError) {
            bestError = error;
            best = shift;
        }
    }
    return best;
}

class FileStreamFormats : public ::testing::TestWithParam<FileCase> {
protected:
    std::unique_ptr<FileStream> openCase() {
        const QString path = EncodedFiles::pathOf(GetParam());
        // The encode failed; the test's ASSERT_NE then reports it.
        if (path.isEmpty())
            return nullptr;
        return FileStream::open(path.toStdString());
    }
    // For example, 88200 frames at 44.1 kHz.
    std::size_t toneFrames() const { return static_cast<std::size_t>(kToneSeconds * GetParam().sampleRate); }
    // Converts ms to frames: 50 ms at 48 kHz is 2400 frames.
    double toleranceFrames() const { return GetParam().lengthToleranceMs * GetParam().sampleRate / 1000.0; }
};

TEST_P(FileStreamFormats, DecodesAtItsOwnFormatToTheToneLength) {
    const auto stream = openCase();
    ASSERT_NE(stream, nullptr);
    const AudioFormat format = stream->format();
    // The stream keeps the file's own rate and channel count, with no conversion.
    EXPECT_EQ(format, (AudioFormat{GetParam().sampleRate, GetParam().channels}));
    EXPECT_FALSE(stream->ended());

    const std::vector<std::int16_t> samples = readToEnd(*stream);
    const std::size_t frames = samples.size() / static_cast<std::size_t>(format.channels);
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(toneFrames()), toleranceFrames());
    EXPECT_NEAR(static_cast<double>(stream->lengthBytes() / format.bytesPerFrame()),
                static_cast<double>(toneFrames()), toleranceFrames());
    // The reported length holds whole frames only.
    EXPECT_EQ(stream->lengthBytes() % format.bytesPerFrame(), 0);
    EXPECT_NEAR(stream->durationSeconds(), kToneSeconds, GetParam().lengthToleranceMs / 1000.0);
    EXPECT_DOUBLE_EQ(stream->bytesToSeconds(stream->lengthBytes()), stream->durationSeconds());
    // After reading to the end, the position equals every byte handed out.
    EXPECT_EQ(stream->positionBytes(), static_cast<std::int64_t>(samples.size() * 2));
    EXPECT_TRUE(stream->ended());

    // Only the middle three quarters are measured, away from encoder delay and padding at the
    // edges.
    EXPECT_NEAR(zeroCrossingHz(samples, format, frames / 8, frames * 7 / 8), kToneHz, 2.0);
    // Both channels carry the tone (lossy joint stereo may differ by a few steps).
    if (format.channels == 2) {
        // Every 97th frame is compared across the two channels.
        for (std::size_t frame = frames / 8; frame < frames * 7 / 8; frame += 97)
            ASSERT_NEAR(samples[frame * 2], samples[frame * 2 + 1], 16) << "frame " << frame;
    }
}

TEST_P(FileStreamFormats, ReadsTheTags) {
    const auto stream = openCase();
    ASSERT_NE(stream, nullptr);
    const FileTags expected =
        GetParam().tagged ? FileTags{kTitle.toStdString(), kArtist.toStdString(), kAlbum.toStdString()}
                          : FileTags{};
    EXPECT_EQ(stream->tags().title, expected.title);
    EXPECT_EQ(stream->tags().artist, expected.artist);
    EXPECT_EQ(stream->tags().album, expected.album);
}

TEST_P(FileStreamFormats, SeekingToTheMiddleResumesAtThatFrame) {
    const auto whole = openCase();
    ASSERT_NE(whole, nullptr);
    const std::vector<std::int16_t> reference = readToEnd(*whole);

    const auto stream = openCase();
    ASSERT_NE(stream, nullptr);
    const AudioFormat format = stream->format();
    // One byte past half the length, so for most lengths the target is not a frame boundary. The
    // seek must round down: with 4-byte stereo frames, byte 100001 lands on 100000.
    const std::int64_t middle = stream->lengthBytes() / 2 + 1;
    const std::int64_t target = stream->seekBytes(middle);
    EXPECT_EQ(target, middle / format.bytesPerFrame() * format.bytesPerFrame());
    EXPECT_EQ(stream->positionBytes(), target);

    const std::vector<std::int16_t> part =
        readBytes(*stream, static_cast<std::size_t>(format.sampleRate) * 4 / 10 *
                               static_cast<std::size_t>(format.bytesPerFrame()));
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(stream->positionBytes(), target + static_cast<std::int64_t>(part.size() * 2));
    // The first frames after a seek may differ while a lossy decoder settles: compare from 100 ms on.
    const auto settle = static_cast<std::size_t>(format.sampleRate / 10 * format.channels);
    const std::vector<std::int16_t> settled(part.begin() + static_cast<std::ptrdiff_t>(settle), part.end());
    // target / 2 turns bytes into a sample index in the reference decode. Any shift up to 40
    // frames either way is searched.
    const int shift =
        bestShift(reference, settled, static_cast<std::size_t>(target / 2) + settle, format.channels, 40);
    EXPECT_LE(std::abs(shift), GetParam().seekToleranceFrames);

    // Whatever remains after the part is added to it; the sum should match the reference's bytes
    // after the target.
    const std::size_t rest = readToEnd(*stream).size() * 2;
    EXPECT_NEAR(static_cast<double>(part.size() * 2 + rest),
                static_cast<double>(reference.size() * 2 - target),
                GetParam().seekToleranceFrames * format.bytesPerFrame());
}

// Wav allows one frame (1000 / 44100 ms) of length error and no seek error. Wma's 23 frames at
// 22050 Hz is just over 1 ms, matching ASF's whole milliseconds. The WAV name carries a non-ASCII
// character, so the path is passed as UTF-8 through toStdString.
const FileCase kFileCases[] = {
    {"Wav", u"tone-曲.wav"_s, Encoder::FfmpegOnly, {}, 44100, 2, true, 1000.0 / 44100, 0},
    {"Mp3", u"tone.mp3"_s, Encoder::Lame, {}, 44100, 2, true, 50, 1},
    {"OggVorbis", u"tone.ogg"_s, Encoder::Oggenc, {}, 48000, 2, true, 50, 1},
    {"AacAdts",
     u"tone.aac"_s,
     Encoder::FfmpegOnly,
     {u"-c:a"_s, u"aac"_s, u"-f"_s, u"adts"_s},
     48000,
     1,
     false,
     50,
     1},
    {"M4a", u"tone.m4a"_s, Encoder::FfmpegOnly, {u"-c:a"_s, u"aac"_s}, 44100, 2, true, 50, 1},
    {"Wma", u"tone.wma"_s, Encoder::FfmpegOnly, {u"-c:a"_s, u"wmav2"_s}, 22050, 1, true, 50, 23},
};

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Files, FileStreamFormats, ::testing::ValuesIn(kFileCases),
                         [](const auto& test) { return std::string(test.param.name); });

std::unique_ptr<FileStream> openEncoded(const FileCase& fileCase) {
    return FileStream::open(EncodedFiles::pathOf(fileCase).toStdString());
}

TEST(FileStream, SeeksAreClampedToTheFileAndReviveAnEndedStream) {
    const FileCase& wav = kFileCases[0];
    const auto stream = openEncoded(wav);
    ASSERT_NE(stream, nullptr);
    const std::vector<std::int16_t> start = readBytes(*stream, 64);
    // A negative seek clamps to 0.
    EXPECT_EQ(stream->seekBytes(-100), 0);
    // A seek past the end clamps to the length, where reading gives nothing and the stream counts
    // as ended.
    EXPECT_EQ(stream->seekBytes(stream->lengthBytes() + 1000), stream->lengthBytes());
    EXPECT_EQ(readBytes(*stream, 64).size(), 0u);
    EXPECT_TRUE(stream->ended());
    EXPECT_EQ(stream->positionBytes(), stream->lengthBytes());

    // Seeking back clears the ended state and gives the same opening bytes again.
    EXPECT_EQ(stream->seekBytes(0), 0);
    EXPECT_FALSE(stream->ended());
    EXPECT_EQ(readBytes(*stream, 64), start);
    EXPECT_EQ(stream->positionBytes(), 64);
}

TEST(FileStream, SeeksFromAnotherThreadWhileOneReads) {
    const auto stream = openEncoded(kFileCases[0]);
    ASSERT_NE(stream, nullptr);
    const std::int64_t length = stream->lengthBytes();
    std::atomic<bool> stop{false};
    // The reader reads without pause, rewinding whenever a read returns nothing, while the main
    // thread seeks at random.
    std::thread reader([&] {
        pthread_setname_np(pthread_self(), "file-reader");
        std::vector<std::uint8_t> block(17640);
        while (!stop.load()) {
            if (stream->read(block.data(), block.size()) == 0)
                stream->seekBytes(0);
        }
    });
    // A fixed seed makes the same 300 seek targets each run.
    std::mt19937 random(2);
    for (int i = 0; i < 300; ++i) {
        stream->seekBytes(std::uniform_int_distribution<std::int64_t>(0, length)(random));
        const std::int64_t position = stream->positionBytes();
        EXPECT_GE(position, 0);
        EXPECT_LE(position, length);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    stop.store(true);
    reader.join();

    // 4000 is a multiple of the WAV's 4-byte stereo frame, so it is returned exactly; 400 bytes
    // read are 200 samples.
    EXPECT_EQ(stream->seekBytes(4000), 4000);
    EXPECT_EQ(readBytes(*stream, 400).size(), 200u);
    EXPECT_EQ(stream->positionBytes(), 4400);
}

TEST(FileStream, ATruncatedMp3PlaysItsFirstHalfAndEnds) {
    QFile whole(EncodedFiles::pathOf(kFileCases[1]));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QTemporaryDir dir;
    QFile half(dir.filePath(u"half.mp3"_s));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    // Only the first half of the MP3's bytes is kept, tag included.
    half.write(bytes.left(bytes.size() / 2));
    half.close();

    const auto stream = FileStream::open(half.fileName().toStdString());
    ASSERT_NE(stream, nullptr);
    const std::vector<std::int16_t> samples = readToEnd(*stream);
    EXPECT_TRUE(stream->ended());
    const std::size_t frames = samples.size() / 2;
    // About half the 2 s tone is expected, within 0.1 s.
    EXPECT_NEAR(static_cast<double>(frames) / 44100.0, kToneSeconds / 2, 0.1);
    EXPECT_NEAR(zeroCrossingHz(samples, stream->format(), frames / 8, frames * 7 / 8), kToneHz, 2.0);
}

struct UnplayableCase {
    const char* name;
    // 0 gives an empty file; a positive count gives that many random bytes.
    int bytes; // -1: no file at all
};

class FileStreamUnplayable : public ::testing::TestWithParam<UnplayableCase> {};

TEST_P(FileStreamUnplayable, OpensToNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sound.mp3"_s);
    if (GetParam().bytes >= 0) {
        std::mt19937 random(1);
        // A fixed seed gives the same noise each run.
        QByteArray noise(GetParam().bytes, Qt::Uninitialized);
        std::generate(noise.begin(), noise.end(), [&] { return static_cast<char>(random()); });
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(noise);
    }
    // Every case, missing, empty or noise, must open to null.
    EXPECT_EQ(FileStream::open(path.toStdString()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, FileStreamUnplayable,
                         ::testing::Values(UnplayableCase{"Missing", -1}, UnplayableCase{"Empty", 0},
                                           UnplayableCase{"RandomBytes", 65536}),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace

namespace {

// "ID3" version 2.3 with a size field (28 bits in four 7-bit bytes) that the tag does not have.
QByteArray id3HeaderClaiming(quint32 size) {
    // Bytes "ID3", version 3.0 and no flags, then the size in four 7-bit groups, high group first.
    // 4000 becomes 0, 0, 0x1F, 0x20, and 0x0FFFFFFF becomes four 0x7F bytes.
    QByteArray header("ID3\x03\x00\x00", 6);
    for (const int shift : {21, 14, 7, 0})
        header.append(static_cast<char>((size >> shift) & 0x7F));
    return header;
}

// The MP3 frames of a file without its ID3v2 tag.
QByteArray framesOnly(const QByteArray& file) {
    // Without a tag header the file is returned as it is.
    if (!file.startsWith("ID3") || file.size() < 10)
        return file;
    quint32 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (static_cast<quint8>(file[i]) & 0x7F);
    // Skips the 10-byte header and the stated tag size, plus a 10-byte footer when flag bit 0x10
    // is set.
    return file.mid(10 + size + ((file[5] & 0x10) ? 10 : 0));
}

} // namespace

// Players skip a tag whose stated size is wrong and play the frames that follow.
TEST(FileStream, AnMp3WhoseTagMisstatesItsSizeStillPlays) {
    QFile whole(EncodedFiles::pathOf(kFileCases[1]));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray frames = framesOnly(whole.readAll());
    // One TIT2 frame: id, a size of 6 (encoding byte, "Sine" and its terminator) and two flag
    // bytes, 17 bytes in all. The claimed sizes cover too little, too much, and the largest 28-bit
    // value, far past the end of the file.
    const QByteArray tagBody("TIT2\x00\x00\x00\x06\x00\x00\x00Sine\x00", 17);
    QTemporaryDir dir;
    for (const quint32 claimed : {quint32{3}, quint32{4000}, quint32{0x0FFFFFFF}}) {
        SCOPED_TRACE(claimed);
        QFile file(dir.filePath(u"tagged.mp3"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(id3HeaderClaiming(claimed) + tagBody + frames);
        file.close();
        const auto stream = FileStream::open(file.fileName().toStdString());
        ASSERT_NE(stream, nullptr);
        const std::vector<std::int16_t> samples = readToEnd(*stream);
        // More than three quarters of the tone's two seconds must decode.
        EXPECT_GT(static_cast<double>(samples.size() / 2) / 44100.0, kToneSeconds * 0.75);
    }
}

// A named pipe would block the reader for good; directories and devices are no sound files either.
TEST(FileStream, WhatIsNotARegularFileIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"pipe.mp3"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Should the pipe be opened after all, a writer that comes and goes after two seconds ends the wait.
    std::atomic<bool> done{false};
    // Waits up to 2 s (200 × 10 ms) unless told it is done, then opens and closes the write end
    // without blocking. That releases an open left waiting on the pipe.
    std::thread unblocker([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
    for (const QString& path : {fifo, dir.path(), u"/dev/zero"_s}) {
        SCOPED_TRACE(path.toStdString());
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(FileStream::open(path.toStdString()), nullptr);
        // The 1 s limit is below the unblocker's 2 s, so an open that waited on the pipe fails
        // here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    }
    // Lets the unblocker stop waiting early.
    done = true;
    unblocker.join();
}
