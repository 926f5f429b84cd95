#include "net/SourceConnection.h"

#include "core/Errors.h"

#include <QEventLoop>
#include <QScopedValueRollback>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace velmaru {
namespace {

// Enough of the server's answer for its first line ("HTTP/1.0 401 Authentication Required").
constexpr qsizetype kReplyKeptBytes = 200;

QString targetText(const ConnectionTarget& target) {
    const QString host = target.Ipv6 ? u'[' + target.Host + u']' : target.Host;
    return host + u':' + QString::number(target.Port);
}

[[noreturn]] void fail(const QString& text) {
    throw SocketError(text.toStdString());
}

} // namespace

SourceConnection::SourceConnection(QObject* parent) : QObject(parent) {
    connect(&FSocket, &QIODevice::readyRead, this, &SourceConnection::onReadyRead);
    connect(&FSocket, &QAbstractSocket::disconnected, this, &SourceConnection::onDisconnected);
}

SourceConnection::~SourceConnection() {
    FOnAir = false;
    FSocket.abort();
}

void SourceConnection::open(const SourceRequest& request, std::chrono::milliseconds connectTimeout) {
    Q_ASSERT(!FOnAir);
    FSocket.abort();
    FTargetText = targetText(request.Target);
    FWriteBufferThreshold = request.WriteBufferThreshold;
    FWriteBuffer.clear();
    FServerReply.clear();
    FSentBytes = 0;
    FDropReported = false;

    FSocket.connectToHost(request.Target.Host, request.Target.Port, QIODevice::ReadWrite,
                          request.Target.Ipv6 ? QAbstractSocket::IPv6Protocol
                                              : QAbstractSocket::IPv4Protocol);
    waitForConnection(connectTimeout);

    send(request.Bytes);
    FSocket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    if (FSocket.state() != QAbstractSocket::ConnectedState) {
        const QString reason = lossReason();
        FSocket.abort();
        fail(reason);
    }
    FOnAir = true;
}

void SourceConnection::waitForConnection(std::chrono::milliseconds timeout) {
    const auto settled = [this] {
        const QAbstractSocket::SocketState state = FSocket.state();
        return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
    };
    bool timedOut = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    connect(&FSocket, &QAbstractSocket::stateChanged, &loop, &QEventLoop::quit);
    deadline.start(timeout);
    while (!settled() && !timedOut)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (FSocket.state() == QAbstractSocket::ConnectedState)
        return;
    const QString reason = timedOut ? u"Connection to %1 timed out"_s.arg(FTargetText)
                                    : u"Cannot connect to %1: %2"_s.arg(FTargetText, FSocket.errorString());
    FSocket.abort();
    fail(reason);
}

void SourceConnection::write(const std::uint8_t* data, std::size_t size) {
    if (!FOnAir)
        fail(u"The server connection is not open"_s);
    const QScopedValueRollback<bool> insideWrite(FInsideWrite, true);
    throwIfLost();
    const QByteArray block(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FSentBytes += block.size();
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
}

void SourceConnection::close() {
    if (!FOnAir) {
        FSocket.abort();
        return;
    }
    FOnAir = false;
    if (FSocket.state() != QAbstractSocket::ConnectedState) {
        // The loss was reported when it was found; what is left has nowhere to go.
        FWriteBuffer.clear();
        FSocket.abort();
        return;
    }
    if (!FWriteBuffer.isEmpty()) {
        send(FWriteBuffer);
        FWriteBuffer.clear();
    }
    FSocket.readAll();
    FSocket.disconnectFromHost();
    const bool closed = FSocket.state() == QAbstractSocket::UnconnectedState ||
                        FSocket.waitForDisconnected(static_cast<int>(kCloseTimeout.count()));
    const QAbstractSocket::SocketError error = FSocket.error();
    if (closed &&
        (error == QAbstractSocket::UnknownSocketError || error == QAbstractSocket::RemoteHostClosedError))
        return;
    const QString reason =
        closed ? u"Closing the connection to %1 failed: %2"_s.arg(FTargetText, FSocket.errorString())
               : u"Closing the connection to %1 timed out"_s.arg(FTargetText);
    FSocket.abort();
    fail(reason);
}

void SourceConnection::send(const QByteArray& bytes) {
    if (FSocket.write(bytes) != bytes.size())
        return; // the socket is gone; the caller's state check names the loss
    // Hands the bytes to the system now, so a dead connection shows on this call rather than later.
    FSocket.flush();
}

void SourceConnection::throwIfLost() {
    if (FSocket.state() != QAbstractSocket::ConnectedState)
        fail(lossReason());
}

QString SourceConnection::lossReason() const {
    const QString socketText = FSocket.error() == QAbstractSocket::UnknownSocketError
                                   ? u"The remote host closed the connection"_s
                                   : FSocket.errorString();
    QString reason = u"Connection to %1 lost: %2"_s.arg(FTargetText, socketText);
    const QByteArray firstReplyLine = FServerReply.left(FServerReply.indexOf('\n')).trimmed();
    if (!firstReplyLine.isEmpty())
        reason += u" (first reply: %1)"_s.arg(QString::fromUtf8(firstReplyLine));
    return reason;
}

void SourceConnection::onReadyRead() {
    // The answer is never acted on; only its beginning is kept to explain a refusal.
    const QByteArray incoming = FSocket.readAll();
    FServerReply += incoming.left(kReplyKeptBytes - FServerReply.size());
}

void SourceConnection::onDisconnected() {
    if (!FOnAir || FDropReported)
        return;
    FDropReported = true;
    if (!FInsideWrite)
        Q_EMIT dropped(lossReason());
}

} // namespace velmaru
