// The custom source's file as a title: the decoding rules, and what a path may name besides a small
// text file.
#include "services/titles/CustomFileTitle.h"
#include "core/TextCodec.h"
#include "support/WriteFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace velmaru;

namespace {

using test::writeFile;

} // namespace

// Each case writes the same two lines in another encoding and expects one title, so the reader
// must tell CP932 from marked UTF-8 and UTF-16LE and end every line, the last one included, in CR
// LF.
TEST(CustomFileTitle, EveryLineEndsInCrLfWhateverTheFileEncoding) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The non-ASCII characters make a wrong decoding show in the title, and the missing final line
    // break checks that one is added.
    const QString lines = QStringLiteral("曲名\nb");
    const QString title = QStringLiteral("曲名\r\nb\r\n");
    const struct {
        const char* encoding;
        QByteArray bytes;
    } cases[] = {
        {"CP932", cp932::encode(lines)},
        {"CP932 with CR LF", cp932::encode(QStringLiteral("曲名\r\nb\r\n"))},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + lines.toUtf8()},
        {"UTF-16LE with a mark",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(lines.utf16()), lines.size() * 2)},
    };
    for (const auto& c : cases) {
        // The encoding's label is the file name, so each case writes a file of its own.
        const QString path = dir.filePath(QString::fromLatin1(c.encoding));
        writeFile(path, c.bytes);
        EXPECT_EQ(customFileTitle(path), title) << c.encoding;
    }
}

TEST(CustomFileTitle, APathThatIsNoSmallTextFileNeitherBlocksNorFloodsTheReader) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // A named pipe without a writer would block a plain open for reading, so the expected empty
    // title shows the reader does not wait on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zeroLink = dir.filePath(QStringLiteral("zero"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeroLink));
    // 15-byte lines: the 64 KiB cut falls one byte into line 4,370, which is left out whole.
    const QByteArray line = "0123456789abcd\n";
    const QString longFile = dir.filePath(QStringLiteral("long.txt"));
    writeFile(longFile, line.repeated(5000));
    // Integer division gives 4,369 whole lines, 65,535 bytes, the last byte before the cut.
    const QString keptLines = QStringLiteral("0123456789abcd\r\n").repeated(65536 / 15);
    // A cut right after a line break keeps that line.
    const QString evenFile = dir.filePath(QStringLiteral("even.txt"));
    writeFile(evenFile, QByteArray("0123456789abcde\n").repeated(5000));
    // 16-byte lines fill 65,536 bytes with exactly 4,096 lines, so the cut lands just after a line
    // break.
    const QString evenKept = QStringLiteral("0123456789abcde\r\n").repeated(65536 / 16);

    const struct {
        const char* what;
        QString path;
        QString title;
    } cases[] = {
        {"a named pipe without a writer", pipe, QString()},
        {"the endless device", QStringLiteral("/dev/zero"), QString()},
        {"a link to the endless device", zeroLink, QString()},
        {"a folder", dir.path(), QString()},
        {"a missing file", dir.filePath(QStringLiteral("missing")), QString()},
        {"a file longer than 64 KiB", longFile, keptLines},
        {"a longer file cut at a line break", evenFile, evenKept},
    };
    for (const auto& c : cases)
        EXPECT_EQ(customFileTitle(c.path), c.title) << c.what;
}
