/*
 * Publishes the internal player on the D-Bus connection at the MPRIS object path, so other
 * programs can read and steer it. The constructor first adds the two interface objects, then
 * registers the object and then the service name. It records the status and metadata as they are
 * at that point, and only then listens to the player. Any number of player signals lead to one
 * queued announceChanges call. That call sends PropertiesChanged with only the properties that
 * differ from those last sent. The destructor undoes the registration only when it succeeded.
 */
#include "player/MprisPlayer.h"

#include "player/InternalPlayer.h"
#include "player/MprisInterfaces.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>

#include <cmath>
#include <utility>

namespace velmaru {
namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterfaceName = QStringLiteral("org.mpris.MediaPlayer2.Player");

} // namespace

MprisPlayer::MprisPlayer(InternalPlayer& player, QDBusConnection bus, QObject* parent)
    : QObject(parent), FPlayer(player), FBus(std::move(bus)) {
    if (!FBus.isConnected())
        return;
    // Made before the object is registered, so they already exist when it is exported.
    new MprisRootInterface(this);
    new MprisPlayerInterface(this);
    const QString service = QString::fromLatin1(kMprisServiceName);
    if (!FBus.registerObject(kObjectPath, this))
        return;
    // The object is registered first; if the name is then taken, the object is removed again.
    // FRegistered stays false, so the destructor touches nothing.
    if (!FBus.registerService(service)) {
        FBus.unregisterObject(kObjectPath);
        return;
    }
    FRegistered = true;
    // These baselines mean the first announcement carries only real changes, not the state the
    // player had at start.
    FSentStatus = playbackStatus();
    FSentMetadata = metadata();
    connect(&FPlayer, &InternalPlayer::trackOpened, this, [this] {
        // Each open gets a new number, so reopening the same file still changes mpris:trackid, for
        // example from /org/velmaru/track/1 to /org/velmaru/track/2, and the metadata is announced
        // again.
        ++FTrackNumber;
        scheduleAnnouncement();
    });
    connect(&FPlayer, &InternalPlayer::statusChanged, this, &MprisPlayer::scheduleAnnouncement);
    connect(&FPlayer, &InternalPlayer::playingChanged, this, &MprisPlayer::scheduleAnnouncement);
}

MprisPlayer::~MprisPlayer() {
    if (!FRegistered)
        return;
    FBus.unregisterService(QString::fromLatin1(kMprisServiceName));
    FBus.unregisterObject(kObjectPath);
}

QString MprisPlayer::playbackStatus() const {
    // Playing is checked first, so a paused status only counts while the player is not playing.
    if (FPlayer.IsPlaying())
        return QStringLiteral("Playing");
    if (FPlayer.PlayStatus() == TPlayStatus::Paused)
        return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

QVariantMap MprisPlayer::metadata() const {
    if (!FPlayer.trackOpen())
        return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral(
                                                      "/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    const TTagRecord& tags = FPlayer.StreamTag();
    // No artist tag gives an empty list rather than a list holding one empty string.
    const QStringList artists = tags.Artist.isEmpty() ? QStringList() : QStringList{tags.Artist};
    return {
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/velmaru/track/%1").arg(FTrackNumber)))},
        {QStringLiteral("xesam:title"), tags.Name},
        {QStringLiteral("xesam:artist"), artists},
        {QStringLiteral("xesam:album"), tags.Album},
        {QStringLiteral("mpris:length"),
         static_cast<qlonglong>(std::llround(FPlayer.Bytes2Second(FPlayer.GetMax()) * 1e6))},
        {QStringLiteral("xesam:url"), QUrl::fromLocalFile(FPlayer.streamPath()).toString(QUrl::FullyEncoded)},
    };
}

void MprisPlayer::scheduleAnnouncement() {
    // The exchange returns the old flag. If a call is already queued it stays the only one,
    // however many signals arrive before it runs.
    if (std::exchange(FAnnouncementDue, true))
        return;
    QMetaObject::invokeMethod(this, &MprisPlayer::announceChanges, Qt::QueuedConnection);
}

void MprisPlayer::announceChanges() {
    // Cleared before reading the player, so a change that arrives while this runs queues a fresh
    // call.
    FAnnouncementDue = false;
    QVariantMap changed;
    if (const QString status = playbackStatus(); status != FSentStatus) {
        FSentStatus = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    }
    if (const QVariantMap now = metadata(); now != FSentMetadata) {
        FSentMetadata = now;
        changed.insert(QStringLiteral("Metadata"), now);
    }
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The arguments are the interface name, the changed properties and an empty list of
    // invalidated ones.
    signal << kPlayerInterfaceName << changed << QStringList();
    FBus.send(signal);
}

} // namespace velmaru
