#include "net/SourceConnection.h"

#include "core/Errors.h"
#include "core/LatencyTrace.h"
#include "core/SecondTicks.h"
#include "net/ServerAnswer.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace velmaru {
namespace {

// Enough of the server's answer for its first line ("HTTP/1.0 401 Authentication Required").
constexpr qsizetype kReplyKeptBytes = 600;

QString targetText(const ConnectionTarget& target) {
    const QString host = target.Ipv6 ? u'[' + target.Host + u']' : target.Host;
    return host + u':' + QString::number(target.Port);
}

QString seconds(std::chrono::milliseconds span) {
    return QString::number(static_cast<double>(span.count()) / 1000.0);
}

} // namespace

SourceConnection::SourceConnection(QObject* parent) : QObject(parent) {
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, &SourceConnection::onDeadline);
    tickOnWholeSeconds(FStallCheck);
    connect(&FStallCheck, &QTimer::timeout, this, &SourceConnection::checkStall);
}

SourceConnection::~SourceConnection() {
    retireSocket(false);
}

void SourceConnection::open(const SourceRequest& request, SourceTimeouts timeouts) {
    retireSocket(false);
    FServerType = request.Type;
    FTimeouts = timeouts;
    FTargetText = targetText(request.Target);
    FWriteBufferThreshold = request.WriteBufferThreshold;
    FWriteBuffer.clear();
    FServerReply.clear();
    FRequestBytesLeft = request.Bytes.size();
    FSentBytes = 0;
    FDirectSentBytes.store(0);
    FRoute.reset();
    FRouteSmallestBlock.store(FWriteBufferThreshold ? *FWriteBufferThreshold + 1 : 1);

    FSocket = new QTcpSocket(this);
    connect(FSocket, &QAbstractSocket::connected, this, [this, bytes = request.Bytes] {
        onConnected();
        send(bytes);
    });
    connect(FSocket, &QIODevice::readyRead, this, &SourceConnection::onReadyRead);
    connect(FSocket, &QIODevice::bytesWritten, this, &SourceConnection::onBytesWritten);
    connect(FSocket, &QAbstractSocket::disconnected, this, &SourceConnection::onDisconnected);
    connect(FSocket, &QAbstractSocket::errorOccurred, this, &SourceConnection::onErrorOccurred);
    FPhase = Phase::Connecting;
    FDeadline.start(FTimeouts.connect);
    FSocket->connectToHost(request.Target.Host, request.Target.Port, QIODevice::ReadWrite,
                           request.Target.Ipv6 ? QAbstractSocket::IPv6Protocol
                                               : QAbstractSocket::IPv4Protocol);
}

void SourceConnection::onConnected() {
    FSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    FPhase = Phase::Answering;
    FDeadline.start(FTimeouts.answer);
}

void SourceConnection::onReadyRead() {
    const QByteArray incoming = FSocket->readAll();
    if (FPhase != Phase::Answering)
        return; // once accepted, whatever the server says is not acted on
    FServerReply += incoming.left(kReplyKeptBytes - FServerReply.size());
    const ServerAnswer answer = readServerAnswer(FServerReply, FServerType);
    switch (answer.verdict) {
    case ServerAnswer::Verdict::Pending:
        return;
    case ServerAnswer::Verdict::Refused:
        reportFailure(u"The server %1 refused the source: %2"_s.arg(FTargetText, answer.line));
        return;
    case ServerAnswer::Verdict::Accepted:
        FDeadline.stop();
        FPhase = Phase::Open;
        FSinceProgress.start();
        FStallCheck.start();
        openDirectRoute();
        Q_EMIT accepted();
        return;
    }
}

void SourceConnection::onBytesWritten(qint64 bytes) {
    const qint64 request = std::min(bytes, FRequestBytesLeft);
    FRequestBytesLeft -= request;
    FSentBytes += bytes - request;
    FSinceProgress.restart();
    openDirectRoute();
}

void SourceConnection::checkStall() {
    if (!FSocket || FSocket->bytesToWrite() == 0) {
        FSinceProgress.restart(); // nothing waits, so nothing is stuck
        return;
    }
    if (FSinceProgress.elapsed() >= FTimeouts.stall.count())
        reportFailure(
            u"The server %1 has taken no data for %2 s"_s.arg(FTargetText, seconds(FTimeouts.stall)));
}

void SourceConnection::onDisconnected() {
    if (!FInsideWrite)
        reportFailure(lossReason());
}

void SourceConnection::onErrorOccurred() {
    if (FPhase == Phase::Connecting) {
        reportFailure(u"Cannot connect to %1: %2"_s.arg(FTargetText, FSocket->errorString()));
    } else if (!FInsideWrite && FSocket->state() != QAbstractSocket::ConnectedState) {
        reportFailure(lossReason());
    }
}

void SourceConnection::onDeadline() {
    if (FPhase == Phase::Connecting)
        reportFailure(u"Connection to %1 timed out"_s.arg(FTargetText));
    else if (FPhase == Phase::Answering)
        reportFailure(u"The server %1 did not answer the source request within %2 s"_s.arg(
            FTargetText, seconds(FTimeouts.answer)));
}

void SourceConnection::write(const std::uint8_t* data, std::size_t size) {
    if (FPhase != Phase::Open)
        throw SocketError("The server connection is not open");
    const QScopedValueRollback<bool> insideWrite(FInsideWrite, true);
    FRoute.close();
    throwIfLost();
    const QByteArray block(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (FSocket->bytesToWrite() + FWriteBuffer.size() + block.size() > kQueueLimit) {
        FPhase = Phase::Failed;
        retireSocket(false);
        throw SocketError(
            u"The server %1 is not taking the stream: more than %2 KB wait to be sent"_s.arg(FTargetText)
                .arg(kQueueLimit / 1024)
                .toStdString());
    }
    if (!FWriteBufferThreshold) {
        send(block);
    } else {
        FWriteBuffer += block;
        if (FWriteBuffer.size() > *FWriteBufferThreshold) {
            send(FWriteBuffer);
            FWriteBuffer.clear();
        }
    }
    throwIfLost();
    FRoute.taken(size);
    openDirectRoute();
}

std::size_t SourceConnection::sendDirect(const std::uint8_t* data, std::size_t size) {
    DirectRoute::Pass pass(FRoute);
    std::size_t taken = 0;
    if (pass.open() && static_cast<qsizetype>(size) >= FRouteSmallestBlock.load()) {
        const ssize_t sent = ::send(FRouteDescriptor.load(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        taken = sent > 0 ? static_cast<std::size_t>(sent) : 0;
        if (taken > 0) {
            FDirectSentBytes.fetch_add(static_cast<qint64>(taken), std::memory_order_relaxed);
            latency_trace::noteSent(reinterpret_cast<const char*>(data), taken);
        }
    }
    pass.leave(size - taken);
    return taken;
}

void SourceConnection::openDirectRoute() {
    if (FPhase != Phase::Open || !FSocket || !FWriteBuffer.isEmpty() || FSocket->bytesToWrite() > 0)
        return;
    FRouteDescriptor.store(static_cast<int>(FSocket->socketDescriptor()));
    FRoute.open();
}

void SourceConnection::close() {
    if (FPhase == Phase::Open && FSocket && !FWriteBuffer.isEmpty())
        send(FWriteBuffer);
    FWriteBuffer.clear();
    retireSocket(FPhase == Phase::Open);
    FPhase = Phase::Closed;
}

void SourceConnection::send(const QByteArray& bytes) {
    // The socket's own buffered write arms and then disarms its write watch on every call, and each
    // change wakes this thread's event loop once more. While nothing waits in that buffer the
    // system takes the bytes directly; what it leaves (or an error) goes the socket's way.
    qint64 taken = 0;
    if (FSocket->bytesToWrite() == 0) {
        const ssize_t sent = ::send(static_cast<int>(FSocket->socketDescriptor()), bytes.constData(),
                                    static_cast<std::size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        taken = std::max<qint64>(sent, 0);
        if (taken > 0)
            onBytesWritten(taken); // the socket announces only what went through its buffer
    }
    const qint64 rest = bytes.size() - taken;
    bool accepted = rest == 0;
    if (rest > 0 && FSocket->write(bytes.constData() + taken, rest) == rest) {
        FSocket->flush(); // now, so a dead connection shows on this call rather than later
        accepted = true;
    }
    if (accepted && FPhase == Phase::Open)
        latency_trace::noteSent(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void SourceConnection::throwIfLost() {
    if (FSocket && FSocket->state() == QAbstractSocket::ConnectedState)
        return;
    const QString reason = lossReason();
    FPhase = Phase::Failed;
    retireSocket(false);
    throw SocketError(reason.toStdString());
}

void SourceConnection::reportFailure(const QString& reason) {
    if (FPhase == Phase::Closed || FPhase == Phase::Failed)
        return;
    FPhase = Phase::Failed;
    retireSocket(false);
    Q_EMIT failed(reason);
}

QString SourceConnection::lossReason() const {
    const bool plainClose = !FSocket || FSocket->error() == QAbstractSocket::UnknownSocketError ||
                            FSocket->error() == QAbstractSocket::RemoteHostClosedError;
    const QString socketText =
        plainClose ? u"The remote host closed the connection"_s : FSocket->errorString();
    QString reason = u"Connection to %1 lost: %2"_s.arg(FTargetText, socketText);
    const QByteArray firstReplyLine = FServerReply.left(FServerReply.indexOf('\n')).trimmed();
    if (FPhase == Phase::Answering && !firstReplyLine.isEmpty())
        reason += u" (first reply: %1)"_s.arg(QString::fromUtf8(firstReplyLine));
    return reason;
}

void SourceConnection::retireSocket(bool graceful) {
    FRoute.close();
    FDeadline.stop();
    FStallCheck.stop();
    if (!FSocket)
        return;
    QTcpSocket* socket = FSocket;
    FSocket = nullptr;
    socket->disconnect(this);
    if (!graceful || socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // What is queued still goes out while the window goes on; a server that stops reading gets
    // kCloseTimeout before the connection is cut.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kCloseTimeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->disconnectFromHost();
}

} // namespace velmaru
