#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace velmaru {

namespace mpris {
struct Player;
}

// The jukebox link: a desktop media player (MPRIS over D-Bus) serves as the internal player's playlist.
// When the DJ starts a track of a local file there, the link hands the file over (fileChosen) and
// pauses that player, so the program plays the file into the broadcast itself; the internal player's
// next and previous steps go through the desktop player's playlist. Main thread only. Every D-Bus call
// is asynchronous, and those awaited have bounded waits, so a player that hangs cannot hold the window.
class JukeboxLink : public QObject {
    Q_OBJECT

public:
    explicit JukeboxLink(QDBusConnection bus, QObject* parent = nullptr);
    ~JukeboxLink() override;

    // Chooses the player to follow: one that plays, else the first in name order whose track is a local
    // file. While none is followed, the first player that starts playing is taken. Nothing without a
    // connected bus.
    void switchOn();
    // Lets go of the player and listens to none.
    void switchOff();
    bool isOn() const { return FOn; }
    // The bus name of the player followed; empty while none is.
    QString player() const { return FPlayer; }

    // The desktop player's next (forward) or previous track, which is handed over once the player shows
    // it. False when the link is off or the player has no current track, so the internal player's own
    // playlist steps instead.
    bool step(bool forward);
    // Hands the player's current track over, if there is one.
    void playCurrent();

Q_SIGNALS:
    // A local file for the internal player to open and play; the desktop player has been told to pause.
    void fileChosen(const QString& path);
    // Once the players have been asked after switching on, and whenever the player followed changes:
    // its bus name, empty when none is followed.
    void playerFollowed(const QString& player);

private:
    Q_SLOT void propertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated, const QDBusMessage& message);
    void choose(const QList<mpris::Player>& players);
    void adopt(const QString& owner);
    void follow(const mpris::Player& player);
    void forget();
    void take(const QVariantMap& properties);
    void handOver();
    void command(const QString& method);
    void finishStep();

    QDBusConnection FBus;
    bool FOn = false;
    // Parent of this switch-on's pending calls: switching off drops their answers.
    std::unique_ptr<QObject> FCalls;
    bool FChoosing = false;
    // The player followed (its unique bus name) and what it last told.
    QString FPlayer;
    QString FStatus;
    QVariantMap FMetadata;
    QDBusServiceWatcher FPlayerWatcher;
    // While a step waits for the new track: the track it started from.
    std::optional<QString> FStepFrom;
    QTimer FStepWait;
};

} // namespace velmaru
