#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class QObject;

// The desktop's media players on D-Bus (MPRIS 2), as the title sources and the jukebox link ask them.
namespace velmaru::mpris {

inline const QString kServicePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A player that hangs must not hold its asker for long.
inline constexpr int kCallTimeoutMs = 2000;

// D-Bus hands nested dictionaries and arrays over still marshalled.
template <class T> T unmarshalled(const QVariant& value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

struct Player {
    QString service;        // org.mpris.MediaPlayer2.<name>
    QString owner;          // the connection that answered (its unique name)
    QVariantMap properties; // of the player interface
};

// Lists the players on the bus and reads their player properties, without blocking. `done` gets the
// players that answered, in name order, once all have answered or timed out; never when `context`
// is destroyed first.
void readPlayers(const QDBusConnection& bus, QObject* context, std::function<void(QList<Player>)> done);
// Reads one player's properties; `done` gets nothing when it does not answer.
void readPlayer(const QDBusConnection& bus, const QString& service, QObject* context,
                std::function<void(std::optional<Player>)> done);

} // namespace velmaru::mpris
