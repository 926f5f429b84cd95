// Media players over MPRIS: a private session bus of the test's own, a player object in this process
// that says what it plays, and the WMP source that shows it.
#include "services/titles/MetaSources.h"
#include "support/PrivateSessionBus.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::waitUntil;

namespace {

// A player as MPRIS describes it, with only what the source reads.
class TestPlayer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus MEMBER status)
    Q_PROPERTY(QVariantMap Metadata MEMBER metadata)

public:
    TestPlayer(const QString& playbackStatus, const QString& title, const QString& artist)
        : status(playbackStatus), metadata{{QStringLiteral("xesam:title"), title},
                                           {QStringLiteral("xesam:artist"),
                                            QStringList{artist, QStringLiteral("Second Artist")}}} {}

    QString status;
    QVariantMap metadata;
};

class MprisNowPlayingTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the bus daemon, a child process, would blind ThreadSanitizer";
#endif
        if (!test::PrivateSessionBus::available())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.start()) << bus.errors().toStdString();
    }

    QDBusConnection connect(const QString& name) {
        return bus.connect(name);
    }

    // A player on the bus under its own connection, as another program would be.
    void publish(const QString& name, TestPlayer& player) {
        QDBusConnection connection = connect(name);
        ASSERT_TRUE(connection.isConnected());
        ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player,
                                              QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(connection.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name));
    }

    test::PrivateSessionBus bus;
};

} // namespace

TEST_F(MprisNowPlayingTest, TheWmpSourceShowsWhatThePlayingPlayerPlays) {
    TestPlayer paused(QStringLiteral("Paused"), QStringLiteral("Old Song"), QStringLiteral("Old Artist"));
    TestPlayer playing(QStringLiteral("Playing"), QStringLiteral("曲名"), QStringLiteral("歌手"));
    publish(QStringLiteral("apaused"), paused);
    publish(QStringLiteral("bplaying"), playing);

    MetaSources sources;
    sources.setMediaPlayerBus(connect(QStringLiteral("watcher")));
    const auto wmpTitle = [&] { return sources.GetMetaInfo(MetaSource::Wmp, {}); };
    EXPECT_TRUE(waitUntil([&] { return wmpTitle() == QStringLiteral("歌手 - 曲名"); }, 5s))
        << wmpTitle().toStdString();

    // A notice replaces the track; a player that stops leaves the last track standing.
    sources.receiveNowPlayingNotice(QStringLiteral(R"(\0Music\01\0{0} - {1}\0Song\0Singer\0Album\0)"));
    playing.status = QStringLiteral("Stopped");
    EXPECT_EQ(wmpTitle(), QStringLiteral("Singer - Song"));
    velmaru::test::runEventsFor(300ms);
    EXPECT_EQ(wmpTitle(), QStringLiteral("Singer - Song"));
}

#include "MprisNowPlayingTest.moc"
