/*
 * Polls MPRIS players without blocking. poll() asks the bus for its names and keeps the player
 * names in sorted order, and askPlayers() sends one GetAll per player. answered() files each reply
 * at its player's index and, once the last reply is in, emits the first playing track. FPolling
 * keeps a second poll from starting until then, and mprisNowPlaying() turns one player's
 * properties into a track.
 */
#include "services/titles/MprisNowPlaying.h"

#include "player/MprisPlayer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>

namespace velmaru {
namespace {

const QString kPlayerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPlayerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// A player that hangs must not hold the next poll for long.
constexpr int kCallTimeoutMs = 2000;

// D-Bus hands nested dictionaries and arrays over still marshalled.
template <class T> T unmarshalled(const QVariant& value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

} // namespace

// Only a player whose status is exactly Playing yields a track; the title and first artist are
// empty when absent.
std::optional<NowPlaying> mprisNowPlaying(const QVariantMap& playerProperties) {
    if (playerProperties.value(QStringLiteral("PlaybackStatus")).toString() != QStringLiteral("Playing"))
        return std::nullopt;
    const auto metadata = unmarshalled<QVariantMap>(playerProperties.value(QStringLiteral("Metadata")));
    const QVariant artist = metadata.value(QStringLiteral("xesam:artist"));
    // MPRIS makes the artist a list; a few players send a single text.
    const QString firstArtist = artist.typeId() == QMetaType::QString
                                    ? artist.toString()
                                    : unmarshalled<QStringList>(artist).value(0);
    return NowPlaying{metadata.value(QStringLiteral("xesam:title")).toString(), firstArtist};
}

MprisNowPlaying::MprisNowPlaying(QDBusConnection bus, QObject* parent)
    : QObject(parent), FBus(std::move(bus)) {}

void MprisNowPlaying::poll() {
    // Without a connection no call is made and FPolling stays false.
    if (FPolling || !FBus.isConnected())
        return;
    FPolling = true;
    const QDBusMessage listNames = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    // The watcher is parented to this object and freed with deleteLater in its handler.
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(listNames, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QStringList> reply = *call;
        QStringList players;
        // A failed name listing leaves the list empty, which ends the poll below without a signal.
        if (!reply.isError()) {
            for (const QString& name : reply.value()) {
                // The internal player is no desktop player: it has its own title source.
                if (name.startsWith(kPlayerPrefix) && name != QLatin1String(kMprisServiceName))
                    players.append(name);
            }
        }
        // Sorting fixes which player wins when several are playing.
        players.sort();
        askPlayers(players);
    });
}

void MprisNowPlaying::askPlayers(const QStringList& players) {
    // One slot per player, indexed by list position, so the winner depends on name order rather
    // than on which reply arrives first.
    FAnswers = QList<std::optional<NowPlaying>>(players.size());
    FUnanswered = static_cast<int>(players.size());
    // There is nothing to wait for: the poll ends here and the last track stands.
    if (players.isEmpty()) {
        FPolling = false;
        return;
    }
    for (int index = 0; index < players.size(); ++index) {
        QDBusMessage getAll = QDBusMessage::createMethodCall(
            players.at(index), kPlayerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"));
        getAll << kPlayerInterface;
        auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(getAll, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, index](QDBusPendingCallWatcher* call) {
                    call->deleteLater();
                    const QDBusPendingReply<QVariantMap> reply = *call;
                    // An error counts as an answer without a track, so every player's reply,
                    // failed or not, brings the count down.
                    answered(index, reply.isError() ? std::nullopt : mprisNowPlaying(reply.value()));
                });
    }
}

void MprisNowPlaying::answered(int index, const std::optional<NowPlaying>& track) {
    FAnswers[index] = track;
    // Only the last reply goes on to pick the track.
    if (--FUnanswered > 0)
        return;
    FPolling = false;
    const auto first =
        std::find_if(FAnswers.cbegin(), FAnswers.cend(),
                     [](const std::optional<NowPlaying>& answer) { return answer.has_value(); });
    // Example: answers of none, B and C give B; answers that are all none emit nothing.
    if (first != FAnswers.cend())
        Q_EMIT playing(**first);
}

} // namespace velmaru
