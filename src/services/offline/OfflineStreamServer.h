#pragma once

#include "services/offline/LoopbackServer.h"
#include "services/offline/RequestHead.h"
#include "session/OfflineTarget.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>

namespace velmaru {

class OfflineQueue;
class OfflineReceiver;

// The offline mode's HTTP stream (`IdHTTPServer1`): a GET on the loopback address is answered
// with the received stream, about ten blocks (a second) behind the receiver, as a streaming server
// serves a listener. An Ogg stream starts with its header pages, so that a listener who joins late
// can decode it. One listener at a time: the queue has one reader.
class OfflineStreamServer {
public:
    // Bytes handed to the player per step (`Gots`).
    static constexpr int kStep = 128;
    // Blocks kept between receiving and playing.
    static constexpr int kLeadBlocks = 10;

    using HeaderPages = std::function<QByteArray()>;

    OfflineStreamServer(OfflineQueue& queue, const OfflineReceiver& receiver, HeaderPages oggHeaderPages,
                        quint16 port = kOfflineStreamPort, RequestHeadLimits headLimits = {});
    ~OfflineStreamServer();

    bool listening() const { return FServer->listening(); }
    // A listener is being served (`Reading`).
    bool reading() const { return FReading.load(std::memory_order_acquire); }
    // Bytes sent since the last call (`PlayingCount`).
    qint64 takePlayedCount() { return FPlayed.exchange(0, std::memory_order_acq_rel); }
    // Ends the listener's connection and returns once its thread has ended; the server listens on.
    void closeStream();
    // Closes the stream and stops listening.
    void stop();

private:
    void serve(LoopbackConnection& listener);
    void stream(LoopbackConnection& listener);

    OfflineQueue& FQueue;
    const OfflineReceiver& FReceiver;
    HeaderPages FOggHeaderPages;
    const RequestHeadLimits FHeadLimits;
    std::atomic<bool> FReading{false};
    std::atomic<qint64> FPlayed{0};
    std::unique_ptr<LoopbackServer> FServer; // last: its threads use everything above
};

} // namespace velmaru
