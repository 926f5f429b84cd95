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
    QString bbsIni() const { return dir.filePath(QStringLiteral("bbs.ini")); }
};

TEST_F(BoardSettingsTest, MissingFileGivesTheDefaults) {
    const BoardSettings loaded = BoardSettingsFile(bbsIni()).load();
    EXPECT_EQ(loaded.title, QStringLiteral("新しいスレッド"));
    EXPECT_EQ(loaded.design, QString());
    EXPECT_EQ(loaded.noNameHandle, QStringLiteral("名無しさん"));
    EXPECT_FALSE(loaded.requireName);
    EXPECT_FALSE(loaded.requireMail);
    EXPECT_TRUE(loaded.requireMessage);
    EXPECT_TRUE(loaded.viewId);
    EXPECT_TRUE(loaded.useNotifySound);
    EXPECT_EQ(loaded.notifySound, QStringLiteral("notify.wav"));
    EXPECT_EQ(loaded.masterName, QString());
}

TEST_F(BoardSettingsTest, ReadsCp932AndSavesEveryKeyBackKeepingUnknownOnes) {
    const QString text =
        QStringLiteral("[General]\r\nTitle=雑談スレ\r\nRequireMsg=0\r\nViewID=0\r\nExtra=kept\r\n"
                       "[History]\r\nMasterName=DJ◆x\r\nMasterMail=dj@example.org\r\n");
    test::writeFile(bbsIni(), cp932::encode(text));
    const BoardSettingsFile file(bbsIni());
    BoardSettings loaded = file.load();
    EXPECT_EQ(loaded.title, QStringLiteral("雑談スレ"));
    EXPECT_FALSE(loaded.requireMessage);
    EXPECT_FALSE(loaded.viewId);
    EXPECT_EQ(loaded.masterName, QStringLiteral("DJ◆x"));
    EXPECT_EQ(loaded.masterMail, QStringLiteral("dj@example.org"));

    loaded.design = QStringLiteral("standard.dsn");
    loaded.requireName = true;
    ASSERT_TRUE(file.save(loaded));
    const BoardSettings again = file.load();
    EXPECT_EQ(again.design, QStringLiteral("standard.dsn"));
    EXPECT_TRUE(again.requireName);
    EXPECT_EQ(again.title, loaded.title);
    IniFile raw;
    ASSERT_TRUE(raw.load(bbsIni()));
    EXPECT_EQ(raw.readString(QStringLiteral("General"), QStringLiteral("Extra"), {}), QStringLiteral("kept"));
}

TEST_F(BoardSettingsTest, NothingIsWrittenToAReadOnlyProgramFolder) {
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("Empty.ini"))));
    ProgramFolder::runWriteTest();
    ASSERT_FALSE(ProgramFolder::writable());
    const SaveResult result = BoardSettingsFile(bbsIni()).save(BoardSettings{});
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.failed());
    EXPECT_FALSE(QFile::exists(bbsIni()));
}

} // namespace
} // namespace velmaru::board
