/*
 * Checks that BoardSettingsFile falls back to defaults when bbs.ini is missing, and that it reads
 * a CP932-encoded file and saves every key back while keeping keys it does not know. It also
 * checks that nothing is written when the program folder is found read-only. Each test works in
 * the folder that SettingsFolderTest provides.
 */
#include "board/BoardSettings.h"
#include "core/ProgramFolder.h"
#include "core/TextCodec.h"
#include "support/SettingsFolder.h"
#include "support/WriteFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace velmaru::board {
namespace {

class BoardSettingsTest : public test::SettingsFolderTest {
protected:
    // The file every test loads and saves, inside the fixture's folder.
    QString bbsIni() const { return dir.filePath(QStringLiteral("bbs.ini")); }
};

TEST_F(BoardSettingsTest, MissingFileGivesTheDefaults) {
    const BoardSettings loaded = BoardSettingsFile(bbsIni()).load();
    EXPECT_EQ(loaded.Title, QStringLiteral("新しいスレッド"));
    EXPECT_EQ(loaded.Design, QString());
    EXPECT_EQ(loaded.NoNameHandle, QStringLiteral("名無しさん"));
    EXPECT_FALSE(loaded.RequireName);
    EXPECT_FALSE(loaded.RequireMail);
    EXPECT_TRUE(loaded.RequireMsg);
    EXPECT_TRUE(loaded.ViewID);
    EXPECT_TRUE(loaded.UseNotifySound);
    EXPECT_EQ(loaded.NotifySound, QStringLiteral("notify.wav"));
    EXPECT_EQ(loaded.MasterName, QString());
}

TEST_F(BoardSettingsTest, ReadsCp932AndSavesEveryKeyBackKeepingUnknownOnes) {
    const QString text =
        QStringLiteral("[General]\r\nTitle=雑談スレ\r\nRequireMsg=0\r\nViewID=0\r\nExtra=kept\r\n"
                       "[History]\r\nMasterName=DJ◆x\r\nMasterMail=dj@example.org\r\n");
    // Written as CP932 bytes, so the load must decode that encoding to get the Japanese title
    // back.
    test::writeFile(bbsIni(), cp932::encode(text));
    const BoardSettingsFile file(bbsIni());
    BoardSettings loaded = file.load();
    EXPECT_EQ(loaded.Title, QStringLiteral("雑談スレ"));
    EXPECT_FALSE(loaded.RequireMsg);
    EXPECT_FALSE(loaded.ViewID);
    EXPECT_EQ(loaded.MasterName, QStringLiteral("DJ◆x"));
    EXPECT_EQ(loaded.MasterMail, QStringLiteral("dj@example.org"));

    // Changing keys the file lacked shows that the save writes them and does not only rewrite the
    // keys it read.
    loaded.Design = QStringLiteral("standard.dsn");
    loaded.RequireName = true;
    ASSERT_TRUE(file.save(loaded));
    const BoardSettings again = file.load();
    EXPECT_EQ(again.Design, QStringLiteral("standard.dsn"));
    EXPECT_TRUE(again.RequireName);
    EXPECT_EQ(again.Title, loaded.Title);
    // The unknown key is read with a bare IniFile because BoardSettings has no field for it.
    IniFile raw;
    ASSERT_TRUE(raw.load(bbsIni()));
    EXPECT_EQ(raw.readString(QStringLiteral("General"), QStringLiteral("Extra"), {}), QStringLiteral("kept"));
}

TEST_F(BoardSettingsTest, NothingIsWrittenToAReadOnlyProgramFolder) {
    // Without Empty.ini the write test that follows reports the folder as not writable, as the
    // next assertion requires.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Empty.ini"))));
    ProgramFolder::runWriteTest();
    ASSERT_FALSE(ProgramFolder::writable());
    const SaveResult result = BoardSettingsFile(bbsIni()).save(BoardSettings{});
    // A skipped save counts neither as saved nor as failed, and no file appears.
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.failed());
    EXPECT_FALSE(QFile::exists(bbsIni()));
}

} // namespace
} // namespace velmaru::board
