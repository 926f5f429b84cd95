#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace velmaru {

class InternalPlayer;

// The name the internal player takes on the session bus.
inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.velmaru";

// The internal player as an MPRIS media player on the session bus, so that the desktop's media
// keys and players' widgets steer it and show what it plays. Play is the page's play button, Pause
// and PlayPause its pause button, Stop goes back to the start of the track (so that Play starts it
// again), Next and Previous step through the playlist. Changes of PlaybackStatus and Metadata are
// announced with PropertiesChanged. Main thread; the player outlives it.
class MprisPlayer : public QObject {
    Q_OBJECT

public:
    // Registers on `bus`; nothing when the bus is not connected or the name is taken.
    MprisPlayer(InternalPlayer& player, QDBusConnection bus, QObject* parent = nullptr);
    ~MprisPlayer() override;
    MprisPlayer(const MprisPlayer&) = delete;
    MprisPlayer& operator=(const MprisPlayer&) = delete;

    bool registered() const { return FRegistered; }
    InternalPlayer& player() const { return FPlayer; }

    // "Playing", "Paused" or "Stopped".
    QString playbackStatus() const;
    // The open track: mpris:trackid, xesam:title, xesam:artist, xesam:album, mpris:length (µs),
    // xesam:url; only the "no track" id while none is open.
    QVariantMap metadata() const;

private:
    // A step to the next track passes through states nobody should see: changes are announced once
    // the step is over, from the event loop.
    void scheduleAnnouncement();
    void announceChanges();

    InternalPlayer& FPlayer;
    QDBusConnection FBus;
    bool FRegistered = false;
    // Each opened track gets an id of its own.
    int FTrackNumber = 0;
    QString FSentStatus;
    QVariantMap FSentMetadata;
    bool FAnnouncementDue = false;
};

} // namespace velmaru
