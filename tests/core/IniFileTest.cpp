/*
 * Tests IniFile's reading, editing and file encodings. Section and key lookups ignore letter case,
 * numbers may be hex, and an unreadable or missing value gives the caller's default. Edits keep
 * comments, blank lines and the file's own key spelling, and append new keys and sections. Files
 * read as CP932 unless they start with a UTF-8 byte order mark or are valid UTF-8 throughout. They
 * save as CP932 unless they carried the mark.
 */
#include "core/IniFile.h"
#include "core/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;

TEST(IniFile, ReadsValuesWithoutLetterCase) {
    const IniFile ini =
        IniFile::fromText(QStringLiteral("; comment\r\n[Server]\r\nServer = host.example\r\n"
                                         "PORT=0x1F40\r\nType=abc\r\n[stream]\nUseMP3=2\nLevel=-1.5\n"));
    EXPECT_EQ(ini.readString(QStringLiteral("server"), QStringLiteral("server"), {}),
              QStringLiteral("host.example"));
    // "0x1F40" is read as hex: 0x1F40 = 8000.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Server"), QStringLiteral("Port"), 0), 8000);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Server"), QStringLiteral("Type"), 7), 7); // unreadable number
    EXPECT_EQ(ini.readInteger(QStringLiteral("Server"), QStringLiteral("Missing"), 9), 9);
    // A stored 2 counts as true.
    EXPECT_TRUE(ini.readBool(QStringLiteral("Stream"), QStringLiteral("UseMP3"), false));
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("Stream"), QStringLiteral("Level"), 0), -1.5);
    // Sections are listed in file order, with the spelling they were written in.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Server"), QStringLiteral("stream")}));
}

TEST(IniFile, RewriteKeepsWhatItDoesNotKnow) {
    IniFile ini =
        IniFile::fromText(QStringLiteral("[Custom]\r\n; mine\r\nX=1\r\n\r\n[Server]\r\nPort=8000\r\n"));
    ini.writeInteger(QStringLiteral("server"), QStringLiteral("port"), 8010);
    ini.writeBool(QStringLiteral("Server"), QStringLiteral("Public"), true);
    ini.writeString(QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("値"));
    ini.deleteKey(QStringLiteral("Custom"), QStringLiteral("Nothing"));
    // The expected text keeps the file's "Port" spelling even though "port" was written. The new
    // key goes at the end of its section, and the new section follows a blank line. Deleting a key
    // that does not exist changes nothing.
    EXPECT_EQ(ini.text(),
              QStringLiteral("[Custom]\r\n; mine\r\nX=1\r\n\r\n[Server]\r\nport=8010\r\nPublic=1\r\n\r\n"
                             "[New]\r\nKey=値\r\n")
                  .replace(QStringLiteral("port=8010"), QStringLiteral("Port=8010")));
    // Erasing also ignores letter case.
    ini.eraseSection(QStringLiteral("CUSTOM"));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Custom")));
}

TEST(IniFile, FilesAreShiftJisUnlessTheyCarryAByteOrderMark) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sjis = dir.filePath(QStringLiteral("a.ini"));
    IniFile ini;
    // A missing file returns false and leaves the object empty, ready to be written.
    EXPECT_FALSE(ini.load(sjis)); // missing: empty
    ini.writeString(QStringLiteral("Program"), QStringLiteral("DJ"), QStringLiteral("ベルマルユーザー"));
    ASSERT_TRUE(ini.save(sjis));
    QFile file(sjis);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A new file is saved as CP932 with CRLF line ends and no byte order mark.
    EXPECT_EQ(file.readAll(),
              QByteArray("[Program]\r\nDJ=") + cp932::encode(QStringLiteral("ベルマルユーザー")) + "\r\n");

    const QString utf8 = dir.filePath(QStringLiteral("b.ini"));
    QFile out(utf8);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("\xEF\xBB\xBF[P]\nName=\xE6\x97\xA5\n");
    out.close();
    IniFile withBom;
    ASSERT_TRUE(withBom.load(utf8));
    EXPECT_EQ(withBom.readString(QStringLiteral("P"), QStringLiteral("Name"), {}), QStringLiteral("日"));
    ASSERT_TRUE(withBom.save(utf8));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // A file loaded with the mark keeps it when saved.
    EXPECT_TRUE(out.readAll().startsWith("\xEF\xBB\xBF[P]"));
    out.close();
}

// An editor's UTF-8 without a mark reads as UTF-8 and is written back as CP932; CP932 text, whose
// Japanese bytes are never valid UTF-8, and text with a stray non-UTF-8 byte stay CP932.
TEST(IniFile, UnmarkedUtf8IsReadAsUtf8) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QString dj = QStringLiteral("深夜のラジオ");
    struct Case {
        QByteArray bytes;
        QString expected;
    };
    // In the third case the value begins with valid UTF-8 but ends with a byte that is not. The
    // whole file therefore reads as CP932, so even the valid-looking prefix decodes as CP932.
    for (const Case& c : {Case{"[Program]\r\nDJ=" + dj.toUtf8() + "\r\n", dj},
                          Case{"[Program]\r\nDJ=" + cp932::encode(dj) + "\r\n", dj},
                          Case{"[Program]\r\nDJ=\xE6\x97\xA5\x82\xA0\r\n", QStringLiteral("譌･あ")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        IniFile ini;
        ASSERT_TRUE(ini.load(path));
        EXPECT_EQ(ini.readString(QStringLiteral("Program"), QStringLiteral("DJ"), {}), c.expected);
        ASSERT_TRUE(ini.save(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Whatever encoding was read, a file without the mark is written back as CP932.
        EXPECT_EQ(file.readAll(), "[Program]\r\nDJ=" + cp932::encode(c.expected) + "\r\n");
    }
}
