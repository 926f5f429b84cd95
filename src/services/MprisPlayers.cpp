/*
 * Reads the desktop's MPRIS players over D-Bus without blocking. readPlayers asks the bus daemon
 * for its names, keeps the player services and calls readPlayer for each, gathering the answers
 * into one list. Every call is watched by a QDBusPendingCallWatcher parented to `context`, so
 * destroying the context drops the pending answers and no callback runs.
 */
#include "services/MprisPlayers.h"

#include "player/MprisPlayer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <memory>

namespace velmaru::mpris {

void readPlayer(const QDBusConnection& bus, const QString& service, QObject* context,
                std::function<void(std::optional<Player>)> done) {
    QDBusMessage getAll =
        QDBusMessage::createMethodCall(service, kObjectPath, kPropertiesInterface, QStringLiteral("GetAll"));
    getAll << kPlayerInterface;
    // Parenting the watcher to context ties the answer's lifetime to it; the call gives up after
    // kCallTimeoutMs, which arrives here as an error.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(getAll, kCallTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [service, done = std::move(done)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         // An error or timeout yields nullopt, so done runs once per finished
                         // call; owner is the unique bus name of the connection that replied.
                         const QDBusPendingReply<QVariantMap> reply = *call;
                         if (reply.isError())
                             done(std::nullopt);
                         else
                             done(Player{service, reply.reply().service(), reply.value()});
                     });
}

void readPlayers(const QDBusConnection& bus, QObject* context, std::function<void(QList<Player>)> done) {
    const QDBusMessage listNames = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(listNames, kCallTimeoutMs), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context,
        [bus, context, done = std::move(done)](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QStringList> reply = *call;
            QStringList names;
            if (!reply.isError()) {
                for (const QString& name : reply.value()) {
                    // Our own player is no desktop player: it has a title source of its own
                    // and the jukebox link must never follow itself.
                    if (name.startsWith(kServicePrefix) && name != QLatin1String(kMprisServiceName))
                        names.append(name);
                }
            }
            // Sorting fixes the order of the final list; a failed ListNames leaves names empty.
            names.sort();
            if (names.isEmpty()) {
                // With no players done runs at once, since no readPlayer would ever finish to call
                // it.
                done({});
                return;
            }
            // One answer per player, kept in name order; the last to arrive hands them all over.
            struct Answers {
                QList<std::optional<Player>> players;
                qsizetype unanswered;
                std::function<void(QList<Player>)> done;
            };
            // Shared by every readPlayer callback: slots by index keep name order whatever order
            // the answers come in.
            auto answers = std::make_shared<Answers>(
                Answers{QList<std::optional<Player>>(names.size()), names.size(), done});
            for (qsizetype index = 0; index < names.size(); ++index) {
                readPlayer(bus, names.at(index), context, [answers, index](std::optional<Player> player) {
                    answers->players[index] = std::move(player);
                    // Only the last answer goes on. For example, with three names where the second
                    // times out, done gets the first and third.
                    if (--answers->unanswered > 0)
                        return;
                    QList<Player> answered;
                    for (std::optional<Player>& one : answers->players) {
                        if (one)
                            answered.append(std::move(*one));
                    }
                    answers->done(std::move(answered));
                });
            }
        });
}

} // namespace velmaru::mpris
