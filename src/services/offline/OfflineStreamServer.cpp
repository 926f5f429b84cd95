/*
 * Answers loopback HTTP requests for the offline stream. serve() reads the request head within its
 * limits and turns away anything but GET, as well as a second listener. stream() then sends a 200
 * head, the Ogg header pages when they are needed, and queue data in steps. FReading and the
 * queue's reading flag are set for exactly the span of one stream. FPlayed adds up the bytes sent
 * until takePlayedCount() drains it.
 */
#include "services/offline/OfflineStreamServer.h"

#include "services/offline/OfflineQueue.h"
#include "services/offline/OfflineReceiver.h"

namespace velmaru {
namespace {

using namespace std::chrono_literals;

// How long each wait for the lead blocks lasts before the listener's end is checked again.
constexpr auto kLeadWaitStep = 10ms;

QByteArray statusOnly(const char* status) {
    // Used for refusals: an empty body and a closed connection, so the client does not wait for
    // data.
    return QByteArray("HTTP/1.0 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

OfflineStreamServer::OfflineStreamServer(OfflineQueue& queue, const OfflineReceiver& receiver,
                                         HeaderPages oggHeaderPages, quint16 port,
                                         RequestHeadLimits headLimits)
    : FQueue(queue), FReceiver(receiver), FOggHeaderPages(std::move(oggHeaderPages)), FHeadLimits(headLimits),
      FServer(std::make_unique<LoopbackServer>(port, [this](LoopbackConnection& c) { serve(c); })) {}

OfflineStreamServer::~OfflineStreamServer() {
    stop();
}

void OfflineStreamServer::closeStream() {
    FServer->closeConnections();
}

void OfflineStreamServer::stop() {
    FServer->stop();
}

void OfflineStreamServer::serve(LoopbackConnection& listener) {
    RequestHeadReader head(listener, FHeadLimits);
    const std::optional<QByteArray> requestLine = head.nextLine();
    // A broken limit, a closed peer or an aborted connection ends the exchange with no answer at
    // all.
    if (!requestLine || !head.linesToEnd())
        return;
    if (!requestLine->startsWith("GET ")) {
        listener.writeAll(statusOnly("405 Method Not Allowed"));
        return;
    }
    // Two listeners would each get every other piece of the one queue.
    if (FReading.exchange(true, std::memory_order_acq_rel)) {
        listener.writeAll(statusOnly("503 Service Unavailable"));
        return;
    }
    // Both flags are cleared in reverse order once stream() returns, whichever of its exits it
    // took.
    FQueue.setReading(true);
    stream(listener);
    FQueue.setReading(false);
    FReading.store(false, std::memory_order_release);
}

void OfflineStreamServer::stream(LoopbackConnection& listener) {
    // No length: the stream goes on until either side closes.
    const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: " + FReceiver.contentType().toLatin1() +
                            "\r\nConnection: close\r\n\r\n";
    if (!listener.writeAll(head))
        return;
    // The header pages, unless the queue still starts with them.
    if (FReceiver.kind() == OfflineStreamKind::Ogg && FOggHeaderPages && !FQueue.holdsStreamStart()) {
        const QByteArray pages = FOggHeaderPages();
        if (!listener.writeAll(pages))
            return;
        // Header pages count as played bytes, like the queue's bytes.
        FPlayed.fetch_add(pages.size(), std::memory_order_acq_rel);
    }
    char step[kStep];
    while (!listener.peerGone()) {
        const int got = FQueue.read(step, kStep);
        if (got > 0) {
            if (!listener.writeAll(QByteArray(step, got)))
                return;
            FPlayed.fetch_add(got, std::memory_order_acq_rel);
        }
        // Keep a lead of about a second over the receiver, looking for the listener's end meanwhile.
        while (!FQueue.waitForBlocks(kLeadBlocks, kLeadWaitStep))
            if (listener.peerGone())
                return;
    }
}

} // namespace velmaru
