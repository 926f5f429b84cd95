#pragma once

#include "services/titles/NowPlayingNotice.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <optional>

namespace velmaru {

// The track of an MPRIS player's org.mpris.MediaPlayer2.Player properties, while it plays:
// xesam:title is the name, the first xesam:artist the artist. Nothing while it pauses or stops.
std::optional<NowPlaying> mprisNowPlaying(const QVariantMap& playerProperties);

// Asks the desktop's media players over D-Bus (MPRIS) what they play. Each poll() lists the
// players on the bus (all but this program's own player) and reads their properties without
// blocking; the first player in name order that plays is announced. When none plays nothing is
// announced, so the last track stands.
class MprisNowPlaying : public QObject {
    Q_OBJECT

public:
    explicit MprisNowPlaying(QDBusConnection bus, QObject* parent = nullptr);

    // Does nothing while the previous poll still waits for answers.
    void poll();

Q_SIGNALS:
    void playing(const velmaru::NowPlaying& track);

private:
    QDBusConnection FBus;
    bool FPolling = false;
};

} // namespace velmaru
