#pragma once

#include "services/offline/LoopbackServer.h"
#include "services/offline/OfflineStreamKind.h"
#include "services/offline/RequestHead.h"
#include "session/OfflineTarget.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace velmaru {

class OfflineQueue;
class OfflineRecording;

// The offline mode's stand-in for the streaming server (`IdTCPServer1`): it takes one source
// connection at a time on the loopback address, accepts it the way the real server would, and
// queues (and records) the stream it receives about every 100 ms, in blocks of what arrived. The
// source is the first whose request is complete, so a connection that never completes one keeps
// no source out.
class OfflineReceiver {
public:
    static constexpr qsizetype kBlockLimit = 65535;

    OfflineReceiver(OfflineQueue& queue, OfflineRecording& recording, quint16 port = kOfflineReceiverPort,
                    RequestHeadLimits headLimits = {});
    ~OfflineReceiver();

    bool listening() const { return FServer->listening(); }
    // A source is connected (`Executing`).
    bool executing() const { return FExecuting.load(std::memory_order_acquire); }
    // From the last source's request (`Header`, `ContentType`, `EncodeType`).
    QList<QByteArray> header() const;
    QString contentType() const;
    OfflineStreamKind kind() const { return FKind.load(std::memory_order_acquire); }
    // Bytes received since the last call (`ReceiveCount`).
    qint64 takeReceivedCount() { return FReceived.exchange(0, std::memory_order_acq_rel); }
    // Closes the source's connection and stops listening; returns once its thread has ended.
    void stop();

private:
    void serve(LoopbackConnection& source);
    void keepRequest(const QList<QByteArray>& lines);
    void receive(LoopbackConnection& source);

    OfflineQueue& FQueue;
    OfflineRecording& FRecording;
    const RequestHeadLimits FHeadLimits;
    mutable std::mutex FMutex; // FHeader, FContentType
    QList<QByteArray> FHeader;
    QString FContentType;
    std::atomic<OfflineStreamKind> FKind{OfflineStreamKind::Unknown};
    std::atomic<bool> FClaimed{false}; // a source holds the receiver, its request complete
    std::atomic<bool> FExecuting{false};
    std::atomic<qint64> FReceived{0};
    std::unique_ptr<LoopbackServer> FServer; // last: its threads use everything above
};

} // namespace velmaru
