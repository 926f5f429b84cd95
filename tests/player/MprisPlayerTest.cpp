// The player on a private session bus of the test's own, steered and read as a desktop's media
// keys and widgets do: every call goes out and back over D-Bus.
#include "player/MprisPlayer.h"
#include "player/PlayerTestKit.h"
#include "support/PrivateSessionBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::FakePlayerPath;
using velmaru::test::waitUntil;

namespace {

// kMprisPath is the object path every call and property read goes to; kMprisPlayer is the
// interface for playback calls, and the only one the change listener keeps.
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kMprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

class MprisPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the bus daemon, a child process, would blind ThreadSanitizer";
#endif
        if (!velmaru::test::PrivateSessionBus::available())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // The folder holds the tracks the test writes. The bus must be up before either connection
        // is opened.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(bus.start()) << bus.errors().toStdString();
    }

    // A call from the other connection, answered while this thread's events run (the player
    // answers on this thread too).
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
        // The call goes to kMprisServiceName on the connection named "keys", not the one the
        // player is registered on. The 5000 ms D-Bus timeout is shorter than the 10 s wait, so a
        // lost call comes back as an error reply rather than a hang.
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kMprisServiceName),
                                                              kMprisPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = keys().asyncCall(message, 5000);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }, 10s)) << method.toStdString();
        return pending.reply();
    }
    QVariant property(const QString& interface, const QString& name) {
        // Properties.Get takes the interface and property names. The reply's first argument is a
        // variant wrapping the value. On an error reply, value(0) is an invalid QVariant, so
        // callers see an empty value.
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    QString status() {
        return property(kMprisPlayer, QStringLiteral("PlaybackStatus")).toString();
    }
    // Metadata is a string-to-variant dictionary that arrives still marshalled as a QDBusArgument;
    // qdbus_cast turns it into a QVariantMap.
    QVariantMap metadata() {
        return qdbus_cast<QVariantMap>(
            property(kMprisPlayer, QStringLiteral("Metadata")).value<QDBusArgument>());
    }
    QDBusConnection keys() {
        return bus.connect(QStringLiteral("keys"));
    }

    velmaru::test::PrivateSessionBus bus;
    QTemporaryDir folder;
    FakePlayerPath path;
    std::atomic<int> preamp{0};
    InternalPlayer player{path, preamp};
    // Members are destroyed in reverse order: mpris goes first, while the player and bus it uses
    // still exist, and the player goes before the path and preamp it was built on.
    std::unique_ptr<MprisPlayer> mpris;
};

// Collects PropertiesChanged signals of the player interface.
class ChangeListener : public QObject {
    Q_OBJECT

public:
    // The properties of each PropertiesChanged signal, in arrival order.
    QList<QVariantMap> changes;

public Q_SLOTS:
    // The list of invalidated properties is ignored. Changes on the root MediaPlayer2 interface
    // are dropped, so only playback and metadata changes are counted.
    void changed(const QString& interface, const QVariantMap& properties, const QStringList&) {
        if (interface == kMprisPlayer)
            changes << properties;
    }
};

} // namespace

TEST_F(MprisPlayerTest, MediaKeysSteerThePlayerAndItsTrackIsShown) {
    const QDir dir(folder.path());
    ASSERT_TRUE(
        velmaru::test::registerAll(player, {velmaru::test::writeTrack(dir, QStringLiteral("first"), 1.5),
                                            velmaru::test::writeTrack(dir, QStringLiteral("second"), 1.0)}));
    // The player is put on the bus only after both tracks are registered, so it starts with a full
    // playlist and no open track.
    mpris = std::make_unique<MprisPlayer>(player, bus.connect(QStringLiteral("velmaru")));
    ASSERT_TRUE(mpris->registered());

    EXPECT_EQ(property(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Identity")).toString(),
              QStringLiteral("VelMaru"));
    EXPECT_FALSE(property(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("CanQuit")).toBool());
    EXPECT_FALSE(property(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("CanRaise")).toBool());
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
    // With no track open, the track id is the NoTrack path rather than an empty value.
    EXPECT_EQ(metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

    ChangeListener listener;
    // The slot's signature has to match the signal's D-Bus arguments, or connect() fails. The
    // listener is attached before the first Play so that every status change is caught.
    ASSERT_TRUE(keys().connect(
        QString::fromLatin1(kMprisServiceName), kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"), &listener, SLOT(changed(QString, QVariantMap, QStringList))));

    // The playlist's first entry opened by another program; Play from the bus starts it.
    player.OpenFile(player.playlist().at(0)->path);
    // A ReplyMessage means the call returned without a D-Bus error.
    EXPECT_EQ(call(kMprisPlayer, QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(status(), QStringLiteral("Playing"));
    const QVariantMap track = metadata();
    EXPECT_EQ(track.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("first"));
    // mpris:length is in microseconds: the 1.5 s track gives 1,500,000.
    EXPECT_EQ(track.value(QStringLiteral("mpris:length")).toLongLong(), 1'500'000);
    EXPECT_EQ(track.value(QStringLiteral("xesam:url")).toString(),
              QUrl::fromLocalFile(dir.filePath(QStringLiteral("first.wav"))).toString());
    EXPECT_TRUE(track.value(QStringLiteral("mpris:trackid"))
                    .value<QDBusObjectPath>()
                    .path()
                    .startsWith(QStringLiteral("/org/velmaru/track/")));

    // Pause is checked on the player itself as well as through the bus status.
    call(kMprisPlayer, QStringLiteral("Pause"));
    EXPECT_TRUE(player.pauseDown());
    EXPECT_EQ(status(), QStringLiteral("Paused"));
    // PlayPause from Paused resumes playback.
    call(kMprisPlayer, QStringLiteral("PlayPause"));
    EXPECT_EQ(status(), QStringLiteral("Playing"));

    // Next steps from the playlist's first entry to its second.
    call(kMprisPlayer, QStringLiteral("Next"));
    EXPECT_EQ(player.StreamTag().Name, QStringLiteral("second"));
    EXPECT_EQ(metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("second"));

    // Stop goes back to the start; Play starts the track again.
    call(kMprisPlayer, QStringLiteral("Stop"));
    EXPECT_EQ(status(), QStringLiteral("Stopped"));
    EXPECT_EQ(player.GetPosition(), 0);
    call(kMprisPlayer, QStringLiteral("Play"));
    EXPECT_EQ(status(), QStringLiteral("Playing"));

    // Each change was announced once, without the passing states of a step to the next track.
    const auto statuses = [&] {
        QStringList announced;
        for (const QVariantMap& change : listener.changes) {
            if (change.contains(QStringLiteral("PlaybackStatus")))
                announced << change.value(QStringLiteral("PlaybackStatus")).toString();
        }
        return announced.join(QLatin1Char(','));
    };
    // Five calls changed the status: Play, Pause, PlayPause, Stop, Play. Next left the status at
    // Playing, so it adds nothing here.
    const QString expected = QStringLiteral("Playing,Paused,Playing,Stopped,Playing");
    EXPECT_TRUE(waitUntil([&] { return statuses() == expected; }, 5s)) << statuses().toStdString();
    // Metadata changes are counted separately: one for each track opened.
    const auto titles =
        std::count_if(listener.changes.begin(), listener.changes.end(),
                      [](const QVariantMap& change) { return change.contains(QStringLiteral("Metadata")); });
    EXPECT_EQ(titles, 2) << "the first track opened, then the second";
}

#include "MprisPlayerTest.moc"
