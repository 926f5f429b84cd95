#pragma once

#include "core/KThdComp.h"
#include "net/SourceRequest.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmaru {

// What the listener poll needs to know of the broadcast, asked on the main thread at each tick.
struct MonitorSessionView {
    bool onAir = false;       // the source connection is up
    bool offlineMode = false; // nothing may go to the real server or the directory
    SessionFields fields;     // as the broadcast's start fixed them
    QDateTime startTime;      // when the broadcast went on air
};

// The listener poll of the monitoring page: once a minute while on air a worker asks the SHOUTcast
// server's status page or the directory's statistics list for the counts and hands each result to
// the main thread. It also takes the broadcast's page address on the directory, once per broadcast,
// for tweet composition.
class TListenerMonitor : public QObject {
    Q_OBJECT

public:
    using SessionView = std::function<MonitorSessionView()>;

    // Destroying the monitor cancels a poll under way (its request and its parse) and waits for the
    // worker.
    explicit TListenerMonitor(SessionView view, QObject* parent = nullptr);

    // One poll tick. On air: counts it and starts a poll unless the last one still runs. Otherwise:
    // the count goes back to 0. Returns whether the broadcast is on air.
    bool tick();
    MonitorSessionView session() const { return FSessionView ? FSessionView() : MonitorSessionView{}; }
    // Ticks since the connection came up.
    int Count() const { return FCount; }
    bool polling() const { return FPollWorker.Running(); }

    // The page was reset: the page address may be taken again at the next poll that finds the
    // broadcast listed.
    void clearTwFlag() { FTwFlag = false; }
    // A new broadcast: the last one's page address is no longer offered.
    void forgetPageAddress();
    // The broadcast's page address on the directory ("%DURL%"); empty until it was found listed.
    QString directoryPageAddress() const { return FDirectoryPageAddress; }
    // The fields of the broadcast's own record from the last poll that found it.
    QStringList TonraText() const;

Q_SIGNALS:
    // A result of the poll on the main thread; the kinds are ListenerCount's.
    void resultHandedOver(int kind, int value);
    void directoryPageAddressChanged(const QString& address);

private:
    void takeResult(int kind, int value);

    SessionView FSessionView;
    int FCount = 0;
    bool FTwFlag = false;
    QString FDirectoryPageAddress;
    QString FPollServer; // the server of the poll under way, for the page address's host test
    QStringList FTonraText;
    // Last: it stops the worker before anything its handlers use goes.
    TKThdComp FPollWorker{QStringLiteral("listener-poll")};
};

} // namespace velmaru
