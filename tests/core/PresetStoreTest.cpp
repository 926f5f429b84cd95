#include "core/PresetStore.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "core/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;

namespace {

class PresetStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write(QStringLiteral("Empty.ini"), {});
        ProgramFolder::setPath(dir.path());
        ASSERT_TRUE(ProgramFolder::runWriteTest());
    }

    QString path(const QString& name = QStringLiteral("preset.ini")) const { return dir.filePath(name); }

    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray bytes() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // What the file holds now, as a fresh reader sees it.
    IniFile onDisk() const {
        IniFile ini;
        ini.load(path());
        return ini;
    }

    QTemporaryDir dir;
};

ProgramPreset fullPreset() {
    ProgramPreset p;
    p.Use = {true, true, true, true, true, true};
    p.Server = QStringLiteral("radio.example");
    p.Port = 8010;
    p.Type = 1;
    p.Volume = -12.5;
    p.Mute = true;
    p.Title = QStringLiteral("深夜の放送");
    p.Genre = QStringLiteral("Rock、Pop");
    p.Explain = QStringLiteral("説明=あり");
    p.URL = QStringLiteral("http://example.com/");
    p.Mount = QStringLiteral("/live");
    p.PublicServer = false;
    p.DJ = QStringLiteral("ＤＪ名#key");
    p.Charset = QStringLiteral("UTF-8");
    p.ICQ = QStringLiteral("123");
    p.AIM = QStringLiteral("aim");
    p.IRC = QStringLiteral("#irc");
    p.Tweet.TwEncryptedAccessToken = QStringLiteral("c2NyYW1ibGVk");
    p.Tweet.TwScreenName = QStringLiteral("velmaru");
    p.Tweet.TwLoginDate = QStringLiteral("2024/01/02 03:04:05");
    p.Tweet.TweetDelay = QStringLiteral("30");
    p.Tweet.TweetTemplate = QStringLiteral("放送中 $title$");
    return p;
}

void expectSameValues(const ProgramPreset& a, const ProgramPreset& b) {
    EXPECT_EQ(a.Use, b.Use);
    EXPECT_EQ(a.Server, b.Server);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_DOUBLE_EQ(a.Volume, b.Volume);
    EXPECT_EQ(a.Mute, b.Mute);
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.Genre, b.Genre);
    EXPECT_EQ(a.Explain, b.Explain);
    EXPECT_EQ(a.URL, b.URL);
    EXPECT_EQ(a.Mount, b.Mount);
    EXPECT_EQ(a.PublicServer, b.PublicServer);
    EXPECT_EQ(a.DJ, b.DJ);
    EXPECT_EQ(a.Charset, b.Charset);
    EXPECT_EQ(a.ICQ, b.ICQ);
    EXPECT_EQ(a.AIM, b.AIM);
    EXPECT_EQ(a.IRC, b.IRC);
    EXPECT_EQ(a.Tweet, b.Tweet);
}

} // namespace

TEST_F(PresetStoreTest, EveryGroupRoundTripsThroughTheFile) {
    {
        PresetStore store(path());
        store.write(QStringLiteral("全部"), fullPreset());
        ASSERT_TRUE(store.saveIfWritable());
    }
    const PresetStore reread(path());
    EXPECT_EQ(reread.names(), QStringList{QStringLiteral("全部")});
    expectSameValues(reread.read(QStringLiteral("全部")), fullPreset());

    // CP932 on disk, decimals with ".", booleans as 1/0, the DJ name as Base64 of its UTF-8 bytes.
    const QByteArray raw = bytes();
    EXPECT_TRUE(raw.contains(cp932::encode(QStringLiteral("Title=深夜の放送"))));
    EXPECT_TRUE(raw.contains("Volume=-12.5\r\n"));
    EXPECT_TRUE(raw.contains("Mute=1\r\n"));
    EXPECT_TRUE(raw.contains("PublicServer=0\r\n"));
    EXPECT_TRUE(raw.contains("DJ=" + QStringLiteral("ＤＪ名#key").toUtf8().toBase64() + "\r\n"));
}

TEST_F(PresetStoreTest, OnlyTheCheckedGroupsAreWritten) {
    PresetStore store(path());
    ProgramPreset p = fullPreset();
    p.Use = {false, true, false, false, false, false};
    p.Volume = 5;
    p.Mute = false;
    store.write(QStringLiteral("Vol"), p);
    ASSERT_TRUE(store.saveIfWritable());

    EXPECT_EQ(QString::fromLatin1(bytes()),
              QStringLiteral("[Vol]\r\nUseServer=0\r\nUseVolume=1\r\nUseProgram=0\r\n"
                             "UseTonra=0\r\nUseShout=0\r\nUseTwitter=0\r\n"
                             "Volume=5\r\nMute=0\r\n"));
    const ProgramPreset back = PresetStore(path()).read(QStringLiteral("Vol"));
    EXPECT_EQ(back.Use, (PresetGroups{false, true, false, false, false, false}));
    EXPECT_DOUBLE_EQ(back.Volume, 5.0);
}

TEST_F(PresetStoreTest, MissingKeysReadAsTheirDefaults) {
    write(QStringLiteral("preset.ini"), "[Old]\r\nTitle=x\r\n");
    const ProgramPreset p = PresetStore(path()).read(QStringLiteral("old"));
    EXPECT_EQ(p.Use, PresetGroups{});
    EXPECT_FALSE(p.Use.Server);
    EXPECT_FALSE(p.Use.Volume);
    EXPECT_TRUE(p.Use.Program);
    EXPECT_TRUE(p.Use.Twitter);
    EXPECT_EQ(p.Title, QStringLiteral("x"));
    EXPECT_EQ(p.Server, ServiceConfig::current().DirectoryStandardServer);
    EXPECT_EQ(p.Port, 8000);
    EXPECT_EQ(p.Type, 0);
    EXPECT_TRUE(p.PublicServer);
    EXPECT_EQ(p.DJ, QStringLiteral("ベルマルユーザー"));
    EXPECT_EQ(p.Charset, QStringLiteral("Shift-JIS"));
    EXPECT_EQ(p.Tweet, TweetAccount::defaults());
    EXPECT_EQ(p.Tweet.TweetDelay, QStringLiteral("10"));
    EXPECT_EQ(p.Tweet.AutoTweetOnStart, QStringLiteral("1"));
}

TEST_F(PresetStoreTest, DjNameDecoding) {
    const struct {
        QByteArray stored;
        QString name;
    } cases[] = {
        {"ZGo=", QStringLiteral("dj")},                                             // ASCII
        {QStringLiteral("ＤＪ").toUtf8().toBase64(), QStringLiteral("ＤＪ")},       // UTF-8
        {cp932::encode(QStringLiteral("ＤＪ")).toBase64(), QStringLiteral("ＤＪ")}, // older CP932 files
        {"not base64!", QStringLiteral("not base64!")},                             // kept as written
        {"", QString()},
    };
    for (const auto& c : cases) {
        write(QStringLiteral("preset.ini"), "[P]\r\nDJ=" + c.stored + "\r\n");
        EXPECT_EQ(PresetStore(path()).read(QStringLiteral("P")).DJ, c.name) << c.stored.constData();
    }
}

TEST_F(PresetStoreTest, RewriteKeepsOtherPresetsAndTheirUnknownKeys) {
    write(QStringLiteral("preset.ini"),
          cp932::encode(QStringLiteral(
              "[朝]\r\nUseProgram=1\r\nTitle=朝の番組\r\nFuture=値\r\n\r\n[夜]\r\nTitle=n\r\n")));
    PresetStore store(path());
    ProgramPreset p;
    p.Title = QStringLiteral("新しい");
    store.write(QStringLiteral("夜"), p);
    store.write(QStringLiteral("昼"), p);
    ASSERT_TRUE(store.saveIfWritable());

    const IniFile ini = onDisk();
    EXPECT_EQ(ini.sections(),
              (QStringList{QStringLiteral("朝"), QStringLiteral("夜"), QStringLiteral("昼")}));
    EXPECT_EQ(ini.readString(QStringLiteral("朝"), QStringLiteral("Future"), {}), QStringLiteral("値"));
    EXPECT_EQ(ini.readString(QStringLiteral("朝"), QStringLiteral("Title"), {}), QStringLiteral("朝の番組"));
    EXPECT_EQ(ini.readString(QStringLiteral("夜"), QStringLiteral("Title"), {}), QStringLiteral("新しい"));

    store.erase(QStringLiteral("夜"));
    ASSERT_TRUE(store.saveIfWritable());
    EXPECT_EQ(onDisk().sections(), (QStringList{QStringLiteral("朝"), QStringLiteral("昼")}));
}

TEST_F(PresetStoreTest, NothingIsWrittenWhenTheFolderIsNotWritable) {
    QFile::remove(path(QStringLiteral("Empty.ini")));
    ASSERT_FALSE(ProgramFolder::runWriteTest());
    PresetStore store(path());
    store.write(QStringLiteral("P"), fullPreset());
    EXPECT_FALSE(store.saveIfWritable());
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(store.names(), QStringList{QStringLiteral("P")}); // kept in memory
}
