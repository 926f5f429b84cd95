#include "services/titles/MprisNowPlaying.h"

#include "services/MprisPlayers.h"

#include <QStringList>

namespace velmaru {

std::optional<NowPlaying> mprisNowPlaying(const QVariantMap& playerProperties) {
    if (playerProperties.value(QStringLiteral("PlaybackStatus")).toString() != QStringLiteral("Playing"))
        return std::nullopt;
    const auto metadata =
        mpris::unmarshalled<QVariantMap>(playerProperties.value(QStringLiteral("Metadata")));
    const QVariant artist = metadata.value(QStringLiteral("xesam:artist"));
    // MPRIS makes the artist a list; a few players send a single text.
    const QString firstArtist = artist.typeId() == QMetaType::QString
                                    ? artist.toString()
                                    : mpris::unmarshalled<QStringList>(artist).value(0);
    return NowPlaying{metadata.value(QStringLiteral("xesam:title")).toString(), firstArtist};
}

MprisNowPlaying::MprisNowPlaying(QDBusConnection bus, QObject* parent)
    : QObject(parent), FBus(std::move(bus)) {}

void MprisNowPlaying::poll() {
    if (FPolling || !FBus.isConnected())
        return;
    FPolling = true;
    mpris::readPlayers(FBus, this, [this](const QList<mpris::Player>& players) {
        FPolling = false;
        for (const mpris::Player& player : players) {
            if (const auto track = mprisNowPlaying(player.properties)) {
                Q_EMIT playing(*track);
                return;
            }
        }
    });
}

} // namespace velmaru
