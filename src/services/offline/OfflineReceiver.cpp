#include "services/offline/OfflineReceiver.h"

#include "services/offline/OfflineQueue.h"
#include "services/offline/OfflineRecording.h"

#include <QRegularExpression>

namespace velmaru {
namespace {

using namespace std::chrono_literals;

constexpr auto kReceivePeriod = 100ms;

// "SOURCE /mount ICE/1.0" or "PUT /mount HTTP/1.1" opens an Icecast source; a SHOUTcast source
// opens with its password line instead.
bool isRequestLine(const QByteArray& line) {
    static const QRegularExpression requestLine(QStringLiteral("^[A-Z]+ \\S+ (HTTP|ICE)/\\d\\.\\d$"));
    return requestLine.match(QString::fromLatin1(line)).hasMatch();
}

} // namespace

OfflineReceiver::OfflineReceiver(OfflineQueue& queue, OfflineRecording& recording, quint16 port,
                                 RequestHeadLimits headLimits)
    : FQueue(queue), FRecording(recording), FHeadLimits(headLimits),
      FServer(std::make_unique<LoopbackServer>(port, [this](LoopbackConnection& c) { serve(c); })) {}

OfflineReceiver::~OfflineReceiver() {
    stop();
}

void OfflineReceiver::stop() {
    FServer->stop();
}

QList<QByteArray> OfflineReceiver::header() const {
    const std::lock_guard lock(FMutex);
    return FHeader;
}

QString OfflineReceiver::contentType() const {
    const std::lock_guard lock(FMutex);
    return FContentType;
}

void OfflineReceiver::serve(LoopbackConnection& source) {
    RequestHeadReader head(source, FHeadLimits);
    const std::optional<QByteArray> first = head.nextLine();
    if (!first)
        return;
    // Our source connection goes on air only once the server has accepted it, so the receiver
    // answers as the real servers do: Icecast after the request, SHOUTcast after the password line
    // (which is not kept), before the rest of its request comes.
    const bool icecast = isRequestLine(*first);
    if (!icecast && (FClaimed.load(std::memory_order_acquire) ||
                     !source.writeAll(QByteArrayLiteral("OK2\r\nicy-caps:11\r\n\r\n"))))
        return;
    std::optional<QList<QByteArray>> lines = head.linesToEnd();
    // One source at a time, the first whose request is complete: a connection that never completes
    // one keeps no source out. Another source is closed unanswered.
    if (!lines || FClaimed.exchange(true, std::memory_order_acq_rel))
        return;
    if (icecast) {
        lines->prepend(*first);
    } else {
        // A SHOUTcast request ends with a second empty line, which is no part of the stream.
        source.skipArrivedLineEnd();
    }
    // Executing only once its request is kept: whoever sees the source sees its content type.
    keepRequest(*lines);
    FExecuting.store(true, std::memory_order_release);
    if (!icecast || source.writeAll(QByteArrayLiteral("HTTP/1.0 200 OK\r\n\r\n")))
        receive(source);
    FExecuting.store(false, std::memory_order_release);
    FClaimed.store(false, std::memory_order_release);
}

void OfflineReceiver::keepRequest(const QList<QByteArray>& lines) {
    const QString contentType = contentTypeOf(lines);
    // The kind first: whoever sees the content type sees its kind too.
    FKind.store(streamKindOf(contentType), std::memory_order_release);
    const std::lock_guard lock(FMutex);
    FHeader = lines;
    FContentType = contentType;
}

void OfflineReceiver::receive(LoopbackConnection& source) {
    FQueue.beginStream();
    for (;;) {
        const QByteArray block = source.readAvailable(kBlockLimit);
        FReceived.fetch_add(block.size(), std::memory_order_acq_rel);
        FRecording.write(block);
        if (!block.isEmpty())
            FQueue.write(block);
        // About a tenth of a second of the stream per block.
        if (source.closed() || !source.pause(kReceivePeriod))
            return;
    }
}

} // namespace velmaru
