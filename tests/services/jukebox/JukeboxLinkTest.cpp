// The jukebox link against a real desktop player: mpv with its MPRIS script on a private session bus,
// playing files the test writes, with no sound output.
#include "services/jukebox/JukeboxLink.h"
#include "support/PrivateSessionBus.h"
#include "support/Signals.h"
#include "support/StopProcess.h"
#include "support/WaitUntil.h"
#include "support/WaveFile.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmaru;
using velmaru::test::waitUntil;

namespace {

const QString kMprisScript = QStringLiteral("/usr/lib/mpv-mpris/mpris.so");
const QString kMpv = QStringLiteral("org.mpris.MediaPlayer2.mpv");

class JukeboxLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the bus daemon and the player, child processes, would blind ThreadSanitizer";
#endif
        if (!test::PrivateSessionBus::available() ||
            QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty() ||
            !QFileInfo::exists(kMprisScript))
            GTEST_SKIP() << "dbus-daemon, mpv or mpv-mpris is not installed";
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(bus.start()) << bus.errors().toStdString();
        desktop = bus.connect(QStringLiteral("desktop"));
        ASSERT_TRUE(desktop.isConnected());
        // Names a player must turn into a file URL and back: a space, a "#", not ASCII.
        for (const QString& name : {QStringLiteral("曲 1#.wav"), QStringLiteral("曲 2.wav")}) {
            tracks << folder.filePath(name);
            ASSERT_TRUE(test::writeWave(tracks.last(), test::sine(440, 3000, 44100 * 5)));
        }
    }

    void TearDown() override {
        test::stopProcess(mpv);
    }

    // mpv on the private bus, paused at the first of `files`; idle with no track when there are none.
    void startMpv(const QStringList& files) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        mpv.setProcessEnvironment(environment);
        mpv.start(QStringLiteral("mpv"),
                  QStringList{QStringLiteral("--no-config"), QStringLiteral("--script=") + kMprisScript,
                              QStringLiteral("--no-video"), QStringLiteral("--ao=null"),
                              QStringLiteral("--idle=yes"), QStringLiteral("--pause"),
                              QStringLiteral("--no-terminal"), QStringLiteral("--")} +
                      files);
        ASSERT_TRUE(mpv.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([this] { return desktop.interface()->isServiceRegistered(kMpv).value(); }))
            << mpv.readAllStandardError().toStdString();
    }

    // What the desktop's own controls would do and see.
    void press(const QString& method) {
        const QDBusMessage reply = desktop.call(
            QDBusMessage::createMethodCall(kMpv, QStringLiteral("/org/mpris/MediaPlayer2"),
                                           QStringLiteral("org.mpris.MediaPlayer2.Player"), method),
            QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    QVariant property(const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(kMpv, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << name;
        const QDBusReply<QDBusVariant> reply = desktop.call(get, QDBus::Block, 5000);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }
    QString playbackStatus() {
        return property(QStringLiteral("PlaybackStatus")).toString();
    }
    // mpv names itself on the bus before it has opened its first file.
    bool showsATrack() {
        return waitUntil([this] {
            const auto metadata =
                qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata")).value<QDBusArgument>());
            return metadata.contains(QStringLiteral("xesam:url"));
        });
    }
    bool pausedAgain() {
        return waitUntil([this] { return playbackStatus() == QStringLiteral("Paused"); });
    }

    // The link on its own connection, with what it hands over and whom it follows.
    void switchOn(JukeboxLink& link) {
        QObject::connect(&link, &JukeboxLink::fileChosen, [this](const QString& path) { chosen << path; });
        QObject::connect(&link, &JukeboxLink::playerFollowed, [this](const QString&) { ++followed; });
        link.switchOn();
        ASSERT_TRUE(waitUntil([this] { return followed > 0; }));
    }
    bool chosenCount(qsizetype count) {
        return waitUntil([this, count] { return chosen.size() >= count; });
    }

    QTemporaryDir folder;
    QStringList tracks;
    test::PrivateSessionBus bus;
    QDBusConnection desktop{QString()};
    QProcess mpv;
    QStringList chosen;
    int followed = 0;
};

} // namespace

TEST_F(JukeboxLinkTest, ATrackStartedThereIsHandedOverAndThePlayerPauses) {
    startMpv(tracks);
    ASSERT_TRUE(showsATrack());
    JukeboxLink link(bus.connect(QStringLiteral("velmaru")));
    switchOn(link);
    // Paused at a local file: the one to follow, though it plays nothing yet.
    EXPECT_FALSE(link.player().isEmpty());
    EXPECT_TRUE(chosen.isEmpty());

    press(QStringLiteral("Play"));
    ASSERT_TRUE(chosenCount(1));
    EXPECT_EQ(chosen, QStringList{tracks[0]});
    EXPECT_TRUE(pausedAgain());

    // Next and previous go through the player's playlist, which stays paused.
    EXPECT_TRUE(link.step(true));
    ASSERT_TRUE(chosenCount(2));
    EXPECT_EQ(chosen[1], tracks[1]);
    EXPECT_TRUE(link.step(false));
    ASSERT_TRUE(chosenCount(3));
    EXPECT_EQ(chosen[2], tracks[0]);
    link.playCurrent();
    EXPECT_EQ(chosen, (QStringList{tracks[0], tracks[1], tracks[0], tracks[0]}));
    EXPECT_TRUE(pausedAgain());

    // Off, the link lets the player be.
    link.switchOff();
    EXPECT_FALSE(link.step(true));
    EXPECT_TRUE(link.player().isEmpty());
}

TEST_F(JukeboxLinkTest, WithNoPlayerStepIsDeclinedAndThePlayerThatStartsPlayingIsTaken) {
    JukeboxLink link(bus.connect(QStringLiteral("velmaru")));
    EXPECT_FALSE(link.step(true)); // off
    switchOn(link);
    EXPECT_TRUE(link.player().isEmpty());
    // No current track anywhere: the internal player's own playlist steps instead.
    for (const bool forward : {true, false})
        EXPECT_FALSE(link.step(forward)) << forward;

    startMpv(tracks);
    ASSERT_TRUE(showsATrack());
    press(QStringLiteral("Play"));
    ASSERT_TRUE(chosenCount(1));
    EXPECT_EQ(chosen, QStringList{tracks[0]});
    EXPECT_FALSE(link.player().isEmpty());
    EXPECT_TRUE(pausedAgain());

    // A player that quits is let go.
    mpv.terminate();
    EXPECT_TRUE(waitUntil([&] { return link.player().isEmpty(); }));
    EXPECT_FALSE(link.step(true));
}
