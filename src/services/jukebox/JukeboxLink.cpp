/*
 * Follows one MPRIS media player on the bus and turns its track starts into hand-overs of local
 * files. switchOn() subscribes to every player's PropertiesChanged and reads all players, and
 * choose() picks one. While none is followed, propertiesChanged() adopts the first that reports
 * Playing. For the followed player, take() merges each change into FStatus and FMetadata and calls
 * handOver() when playback starts or moves to another track. step() sends Pause, Next or Previous,
 * and Pause, then waits through FStepFrom and FStepWait until a different track shows, or until
 * the timer reads the player, before handing over. Answers to pending calls are parented to
 * FCalls, so switchOff() drops them.
 */
#include "services/jukebox/JukeboxLink.h"

#include "services/MprisPlayers.h"

#include <QDBusObjectPath>
#include <QUrl>

#include <algorithm>

namespace velmaru {
namespace {

const QString kStatusKey = QStringLiteral("PlaybackStatus");
const QString kMetadataKey = QStringLiteral("Metadata");
const QString kPlaying = QStringLiteral("Playing");
// The track id meaning no current track; hasTrack() treats it like an empty id.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// How long a step waits for the player to show its new track before asking for the track it has (the
// previous track of the first one may be the same track).
constexpr int kTrackChangeWaitMs = 2000;

QString statusOf(const QVariantMap& properties) {
    return properties.value(kStatusKey).toString();
}

QVariantMap metadataOf(const QVariantMap& properties) {
    return mpris::unmarshalled<QVariantMap>(properties.value(kMetadataKey));
}

QString trackId(const QVariantMap& metadata) {
    const QVariant id = metadata.value(QStringLiteral("mpris:trackid"));
    // An object path by the book; a few players send a text.
    return id.typeId() == qMetaTypeId<QDBusObjectPath>() ? id.value<QDBusObjectPath>().path() : id.toString();
}

QString location(const QVariantMap& metadata) {
    return metadata.value(QStringLiteral("xesam:url")).toString();
}

// What tells one track from another.
QString trackKey(const QVariantMap& metadata) {
    return trackId(metadata) + QLatin1Char('\n') + location(metadata);
}

bool hasTrack(const QVariantMap& metadata) {
    const QString id = trackId(metadata);
    // Either a real id or a URL is enough: NoTrack with a URL still counts as a track.
    return (!id.isEmpty() && id != kNoTrack) || !location(metadata).isEmpty();
}

// Empty unless the track is a file on this machine.
QString localFile(const QVariantMap& metadata) {
    const QUrl url(location(metadata));
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

JukeboxLink::JukeboxLink(QDBusConnection bus, QObject* parent)
    : QObject(parent), FBus(std::move(bus)),
      FPlayerWatcher(QString(), FBus, QDBusServiceWatcher::WatchForUnregistration) {
    // The followed player left the bus: its state is dropped and an empty name is reported.
    connect(&FPlayerWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        forget();
        Q_EMIT playerFollowed(FPlayer);
    });
    FStepWait.setSingleShot(true);
    FStepWait.setInterval(kTrackChangeWaitMs);
    // After 2000 ms without a new track showing, the player is asked directly. An answer from a
    // player no longer followed leaves FMetadata as it is, but the step ends either way.
    connect(&FStepWait, &QTimer::timeout, this, [this] {
        mpris::readPlayer(FBus, FPlayer, FCalls.get(), [this](const std::optional<mpris::Player>& answer) {
            if (answer && answer->owner == FPlayer)
                FMetadata = metadataOf(answer->properties);
            finishStep();
        });
    });
}

JukeboxLink::~JukeboxLink() {
    switchOff();
}

void JukeboxLink::switchOn() {
    if (FOn || !FBus.isConnected())
        return;
    FOn = true;
    // A fresh parent for this switch-on's calls.
    FCalls = std::make_unique<QObject>();
    // Every player's changes, so that one can be taken while none is followed.
    FBus.connect(QString(), mpris::kObjectPath, mpris::kPropertiesInterface,
                 QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    // Keeps propertiesChanged() from adopting a player while the full list is still being read.
    FChoosing = true;
    mpris::readPlayers(FBus, FCalls.get(), [this](const QList<mpris::Player>& players) {
        FChoosing = false;
        choose(players);
    });
}

void JukeboxLink::switchOff() {
    if (!FOn)
        return;
    FBus.disconnect(QString(), mpris::kObjectPath, mpris::kPropertiesInterface,
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    FCalls.reset();
    FChoosing = false;
    forget();
    FOn = false;
}

void JukeboxLink::choose(const QList<mpris::Player>& players) {
    // The first playing player in list order wins; otherwise the first with a local-file track.
    // This choice hands nothing over, even when the chosen player is playing.
    auto chosen = std::find_if(players.cbegin(), players.cend(), [](const mpris::Player& player) {
        return statusOf(player.properties) == kPlaying;
    });
    if (chosen == players.cend())
        chosen = std::find_if(players.cbegin(), players.cend(), [](const mpris::Player& player) {
            return !localFile(metadataOf(player.properties)).isEmpty();
        });
    if (chosen != players.cend())
        follow(*chosen);
    // Emitted even when no player was chosen, with an empty name.
    Q_EMIT playerFollowed(FPlayer);
}

void JukeboxLink::adopt(const QString& owner) {
    FChoosing = true;
    // The answer is ignored when another player got followed while it was pending.
    mpris::readPlayer(FBus, owner, FCalls.get(), [this](const std::optional<mpris::Player>& answer) {
        FChoosing = false;
        if (!answer || !FPlayer.isEmpty())
            return;
        follow(*answer);
        Q_EMIT playerFollowed(FPlayer);
        // The status change that woke adopt() was the start of playback, so that track is handed
        // over.
        if (FStatus == kPlaying)
            handOver();
    });
}

void JukeboxLink::follow(const mpris::Player& player) {
    FPlayer = player.owner;
    FStatus = statusOf(player.properties);
    FMetadata = metadataOf(player.properties);
    // Watching just this name makes its unregistration call forget().
    FPlayerWatcher.setWatchedServices({FPlayer});
}

void JukeboxLink::forget() {
    FPlayerWatcher.setWatchedServices({});
    FPlayer.clear();
    FStatus.clear();
    FMetadata.clear();
    // Forgetting also ends a step under way and its timer.
    FStepFrom.reset();
    FStepWait.stop();
}

void JukeboxLink::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated, const QDBusMessage& message) {
    if (!FOn || interface != mpris::kPlayerInterface)
        return;
    if (FPlayer.isEmpty()) {
        // A PlaybackStatus of Playing in the changed set is what makes a sender adoptable.
        if (!FChoosing && statusOf(changed) == kPlaying)
            adopt(message.service());
        return;
    }
    // Once one player is followed, every other player's signals are ignored.
    if (message.service() != FPlayer)
        return;
    take(changed);
    // Invalidated properties carry no value, so the whole state is read again and merged through
    // take().
    if (invalidated.contains(kStatusKey) || invalidated.contains(kMetadataKey)) {
        // Changed without saying to what: ask.
        mpris::readPlayer(FBus, FPlayer, FCalls.get(), [this](const std::optional<mpris::Player>& answer) {
            if (answer && answer->owner == FPlayer)
                take(answer->properties);
        });
    }
}

void JukeboxLink::take(const QVariantMap& properties) {
    // The previous status and key let take() see transitions. Paused→Playing on one track hands
    // over; Playing with a new key hands over; Playing with the same key does nothing.
    const QString wasStatus = FStatus;
    const QString wasTrack = trackKey(FMetadata);
    if (properties.contains(kStatusKey))
        FStatus = statusOf(properties);
    if (properties.contains(kMetadataKey))
        FMetadata = metadataOf(properties);
    // During a step, only a new, different track ends it, and no other transition hands over.
    if (FStepFrom) {
        // A player may show no track for a moment between two.
        if (hasTrack(FMetadata) && trackKey(FMetadata) != *FStepFrom)
            finishStep();
        return;
    }
    // The DJ started a track there, or the player went on to another while playing.
    if (FStatus == kPlaying && (wasStatus != kPlaying || trackKey(FMetadata) != wasTrack))
        handOver();
}

bool JukeboxLink::step(bool forward) {
    if (!FOn || FPlayer.isEmpty() || !hasTrack(FMetadata))
        return false;
    // The player is paused before and after the move, so it does not go on playing the new track
    // itself.
    command(QStringLiteral("Pause"));
    command(forward ? QStringLiteral("Next") : QStringLiteral("Previous"));
    command(QStringLiteral("Pause"));
    // The key of the track the step starts from; take() finishes the step when another shows.
    FStepFrom = trackKey(FMetadata);
    FStepWait.start();
    return true;
}

void JukeboxLink::finishStep() {
    // The step state is cleared first, so later changes go through take()'s usual path.
    FStepWait.stop();
    FStepFrom.reset();
    handOver();
}

void JukeboxLink::playCurrent() {
    if (FOn && !FPlayer.isEmpty())
        handOver();
}

void JukeboxLink::handOver() {
    const QString path = localFile(FMetadata);
    // A track that is not a local file is neither paused nor handed over.
    if (path.isEmpty())
        return;
    command(QStringLiteral("Pause"));
    Q_EMIT fileChosen(path);
}

void JukeboxLink::command(const QString& method) {
    // No answer is awaited; the bus keeps the calls in order.
    FBus.send(QDBusMessage::createMethodCall(FPlayer, mpris::kObjectPath, mpris::kPlayerInterface, method));
}

} // namespace velmaru
