// Tags and lengths of small files the test makes, read as the playlist reads them.
#include "player/TagRecord.h"
#include "support/WaveFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace velmaru;

namespace {

// At 2.9 s the tone is just under 3, so an expected TotalTime of 2 holds only if the reader drops
// the fraction instead of rounding it.
constexpr double kTagToneSeconds = 2.9;

// Counts as success only when the encoder finishes within 60 s, exits normally and returns 0; a
// program that fails to start, hangs or crashes gives false.
bool runEncoder(const QString& program, const QStringList& arguments) {
    QProcess process;
    // The encoder's error output goes straight to the test's own, so its complaints appear beside
    // a failed case.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct TagCase {
    const char* name;
    QString fileName;
    // Makes the file from the tone at `wave`; empty: the tone itself.
    std::function<bool(const QString& wave, const QString& path)> make;
    TTagRecord expected;
};

} // namespace

TEST(TagRecord, TitleArtistAlbumAndWholeSecondsOrTheFileName) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the encoders, child processes, would blind ThreadSanitizer";
#endif
    // Both encoders must be present or the whole test is skipped, including the cases that need
    // neither.
    for (const char* tool : {"lame", "oggenc"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString wave = dir.filePath(QStringLiteral("tone.source.wav"));
    ASSERT_TRUE(velmaru::test::writeToneWave(wave, 440.0, kTagToneSeconds));

    // Without a title, Name falls back to the file name minus its last suffix only:
    // "plain.name.wav" becomes "plain.name"; files that cannot be read also get length 0 and empty
    // artist and album.
    const TagCase cases[] = {
        {"wave without tags",
         QStringLiteral("plain.name.wav"),
         [](const QString& source, const QString& path) { return QFile::copy(source, path); },
         {QStringLiteral("plain.name"), 2, {}, {}}},
        {"mp3 with id3",
         QStringLiteral("tagged.mp3"),
         [](const QString& source, const QString& path) {
             return runEncoder(QStringLiteral("lame"),
                               {QStringLiteral("--quiet"), QStringLiteral("--tt"), QStringLiteral("Song"),
                                QStringLiteral("--ta"), QStringLiteral("Singer"), QStringLiteral("--tl"),
                                QStringLiteral("Record"), source, path});
         },
         {QStringLiteral("Song"), 2, QStringLiteral("Singer"), QStringLiteral("Record")}},
        {"ogg vorbis comments",
         QStringLiteral("tagged.ogg"),
         [](const QString& source, const QString& path) {
             // oggenc takes the output before the input, unlike lame; the non-Latin tags check
             // that vorbis comments come back as Unicode text.
             return runEncoder(QStringLiteral("oggenc"),
                               {QStringLiteral("--quiet"), QStringLiteral("-t"), QStringLiteral("曲名"),
                                QStringLiteral("-a"), QStringLiteral("歌手"), QStringLiteral("-l"),
                                QStringLiteral("盤"), QStringLiteral("-o"), path, source});
         },
         {QStringLiteral("曲名"), 2, QStringLiteral("歌手"), QStringLiteral("盤")}},
        {"mp3 without a title",
         QStringLiteral("untitled.mp3"),
         [](const QString& source, const QString& path) {
             // No --tt is passed, so the expected Name "untitled" comes from the file name.
             return runEncoder(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("--ta"),
                                                        QStringLiteral("Singer"), source, path});
         },
         {QStringLiteral("untitled"), 2, QStringLiteral("Singer"), {}}},
        {"undecodable",
         QStringLiteral("broken.mp3"),
         [](const QString&, const QString& path) {
             QFile file(path);
             // Bytes of 'x' under an mp3 suffix carry no decodable audio.
             return file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096;
         },
         {QStringLiteral("broken"), 0, {}, {}}},
        {"missing",
         QStringLiteral("gone.ogg"),
         [](const QString&, const QString&) { return true; },
         {QStringLiteral("gone"), 0, {}, {}}},
    };
    // The "missing" case creates no file, so the reader is handed a path that does not exist.
    for (const TagCase& c : cases) {
        const QString path = dir.filePath(c.fileName);
        // One case whose file cannot be made stops the whole loop; the case name labels the
        // failure.
        ASSERT_TRUE(c.make(wave, path)) << c.name;
        const TTagRecord record = ReadTagRecord(path);
        EXPECT_EQ(record.Name, c.expected.Name) << c.name;
        EXPECT_EQ(record.Artist, c.expected.Artist) << c.name;
        EXPECT_EQ(record.Album, c.expected.Album) << c.name;
        EXPECT_EQ(record.TotalTime, c.expected.TotalTime) << c.name;
    }
}
