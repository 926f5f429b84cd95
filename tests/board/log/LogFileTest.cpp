/*
 * Tests that board logs survive a save and load. The encoding the loader detects is the one the
 * saver writes back, and every line is stored with a CRLF ending. One test saves CP932 text and
 * reloads it. Another reloads a marked UTF-8 file and saves it in that encoding again, and a
 * missing file gives no result. The last test checks how AutomaticLogFile picks its file name from
 * a time, keeps that name while the file is pending or present, and switches to a log handed to
 * adopt.
 */
#include "board/log/LogFile.h"
#include "board/log/LogLine.h"
#include "core/TextCodec.h"
#include "support/WriteFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmaru::board {
namespace {

// Gives an empty array when the file cannot be opened, so a failed save shows up as a byte
// mismatch rather than an error.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LogFileTest, RoundTripsInCp932WithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board.log"));
    const QStringList lines{
        headerLine(QStringLiteral("新しいスレッド")),
        QStringLiteral("1\t名無しさん\t\t今晩は<br>どうも\u3000です\t1700000000\tAbCdEfGhIjK"),
        deletedLine(2)};
    // Both the header and the deleted-post line are in the list, so the saved bytes must hold each
    // kind of line the helpers build.
    ASSERT_TRUE(saveLogFile(path, lines, LogEncoding::Cp932));

    const QByteArray bytes = readAll(path);
    // The lines are joined with CRLF and one more CRLF is added, so three lines end in exactly
    // three CRLFs and the last line is not left open.
    EXPECT_EQ(bytes, cp932::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    EXPECT_TRUE(bytes.contains("\x90\x56\x82\xb5\x82\xa2")); // 新しい in CP932
    // Three bare newlines and three CRLF pairs together show that no line content holds a line
    // feed of its own.
    EXPECT_EQ(bytes.count('\n'), 3);
    EXPECT_EQ(bytes.count("\r\n"), 3);

    const std::optional<LoadedLog> loaded = loadLogFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->lines, lines);
    EXPECT_EQ(loaded->encoding, LogEncoding::Cp932);
}

TEST(LogFileTest, ALogWithAByteOrderMarkIsSavedInItsEncodingAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marked.log"));
    // The line ends in a lone LF. The reload must still split it into one header line, and the
    // save below must end it with CRLF.
    test::writeFile(path, QByteArray("\xEF\xBB\xBF") +
                              QStringLiteral("0\t♪ラジオ\tReserved\tReserved\t0\tID\n").toUtf8());

    const std::optional<LoadedLog> loaded = loadLogFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->encoding, LogEncoding::Utf8WithMark);
    ASSERT_EQ(loaded->lines, QStringList{headerLine(QStringLiteral("♪ラジオ"))});

    ASSERT_TRUE(saveLogFile(path, loaded->lines, loaded->encoding));
    // The mark is written again ahead of the UTF-8 text because the loaded encoding is
    // Utf8WithMark.
    EXPECT_EQ(readAll(path),
              QByteArray("\xEF\xBB\xBF") + (loaded->lines.first() + QStringLiteral("\r\n")).toUtf8());
    EXPECT_FALSE(loadLogFile(dir.filePath(QStringLiteral("missing.log"))));
}

TEST(LogFileTest, TheAutomaticFileIsKeptWhileItExistsAndALoadedLogTakesItsPlace) {
    QTemporaryDir dir;
    AutomaticLogFile automatic(dir.path());
    const QDateTime first(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The name is built from the time down to the second, in the folder given to the constructor.
    const QString path = automatic.path(first);
    EXPECT_EQ(path, dir.filePath(QStringLiteral("2026_03_04 05_06_07.log")));

    // Its first write may still be on its way: the name stays. Once written, it stays while the file
    // exists; a file removed since gives way to a new name.
    const QDateTime later = first.addSecs(1);
    EXPECT_EQ(automatic.path(later), path);
    ASSERT_TRUE(saveLogFile(path, {}, LogEncoding::Cp932));
    EXPECT_EQ(automatic.path(later), path);
    ASSERT_TRUE(QFile::remove(path));
    // After removal, the name follows the newer time, one second later than the first name.
    EXPECT_EQ(automatic.path(later), dir.filePath(QStringLiteral("2026_03_04 05_06_08.log")));

    const QString loaded = dir.filePath(QStringLiteral("old.log"));
    test::writeFile(loaded, "0\tT\tReserved\tReserved\t0\tID\r\n");
    // The adopted log takes over at once: even two minutes later its path is returned and no new
    // name is made.
    automatic.adopt(loaded);
    EXPECT_EQ(automatic.path(later.addSecs(120)), loaded);
}

} // namespace
} // namespace velmaru::board
