#include "services/OfflineReceiver.h"

#include "services/OfflineQueue.h"
#include "services/OfflineRecording.h"

#include <QRegularExpression>

namespace velmaru {
namespace {

using namespace std::chrono_literals;

constexpr auto kRequestTimeout = 10s;
constexpr auto kReceivePeriod = 100ms;
constexpr int kMostRequestLines = 100;

// "SOURCE /mount ICE/1.0" or "PUT /mount HTTP/1.1" opens an Icecast source; a SHOUTcast source
// opens with its password line instead.
bool isRequestLine(const QByteArray& line) {
    static const QRegularExpression requestLine(QStringLiteral("^[A-Z]+ \\S+ (HTTP|ICE)/\\d\\.\\d$"));
    return requestLine.match(QString::fromLatin1(line)).hasMatch();
}

// Lines up to the empty line; false when the source went or sent no end of its request in time.
bool readLinesToEmpty(LoopbackConnection& source, QList<QByteArray>& lines) {
    while (lines.size() < kMostRequestLines) {
        const std::optional<QByteArray> line = source.readLine(kRequestTimeout);
        if (!line)
            return false;
        if (line->isEmpty())
            return true;
        lines.append(*line);
    }
    return false;
}

} // namespace

OfflineReceiver::OfflineReceiver(OfflineQueue& queue, OfflineRecording& recording, quint16 port)
    : FQueue(queue), FRecording(recording),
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
    // One source at a time: a second is closed unanswered.
    if (FExecuting.exchange(true, std::memory_order_acq_rel))
        return;
    if (readRequest(source))
        receive(source);
    FExecuting.store(false, std::memory_order_release);
}

bool OfflineReceiver::readRequest(LoopbackConnection& source) {
    const std::optional<QByteArray> first = source.readLine(kRequestTimeout);
    if (!first)
        return false;
    QList<QByteArray> lines;
    // Our source connection goes on air only once the server has accepted it, so the receiver
    // answers as the real servers do: Icecast after the request, SHOUTcast after the password line
    // (which is not kept).
    if (isRequestLine(*first)) {
        lines.append(*first);
        if (!readLinesToEmpty(source, lines) ||
            !source.writeAll(QByteArrayLiteral("HTTP/1.0 200 OK\r\n\r\n")))
            return false;
    } else {
        if (!source.writeAll(QByteArrayLiteral("OK2\r\nicy-caps:11\r\n\r\n")) ||
            !readLinesToEmpty(source, lines))
            return false;
        // A SHOUTcast request ends with a second empty line, which is no part of the stream.
        source.skipArrivedLineEnd();
    }
    const QString contentType = contentTypeOf(lines);
    // The kind first: whoever sees the content type sees its kind too.
    FKind.store(streamKindOf(contentType), std::memory_order_release);
    const std::lock_guard lock(FMutex);
    FHeader = lines;
    FContentType = contentType;
    return true;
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
