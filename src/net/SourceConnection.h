#pragma once

#include "core/EncodedSink.h"
#include "net/SourceRequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

#include <chrono>
#include <optional>

namespace velmaru {

// The one TCP connection to the streaming server, on the main thread: it sends the source request
// and then the encoded stream. Nothing the server answers is acted on, but a connection the server
// closed is not taken for a finished one: while the session is on air the loss is raised, so the
// error handler ends the session and the reconnect countdown can start.
class SourceConnection : public QObject, public EncodedSink {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kConnectTimeout{10000};
    static constexpr std::chrono::milliseconds kCloseTimeout{3000};

    explicit SourceConnection(QObject* parent = nullptr);
    ~SourceConnection() override;

    SourceConnection(const SourceConnection&) = delete;
    SourceConnection& operator=(const SourceConnection&) = delete;

    // Connects, sends the request and switches TCP keep-alive on. The wait for the connection is
    // bounded and keeps timers and painting alive, but holds user input back so that nothing can
    // start or stop a broadcast meanwhile. Any failure throws SocketError.
    void open(const SourceRequest& request, std::chrono::milliseconds connectTimeout = kConnectTimeout);

    // True from a successful open() until close(), even after the server dropped the connection:
    // the next write() then reports the loss.
    bool isOpen() const override { return FOnAir; }

    // Hands the block to the socket, for Icecast through the write buffer. Throws SocketError when
    // the connection is lost, naming the server's first reply line when it sent one.
    void write(const std::uint8_t* data, std::size_t size) override;

    // Sends what the write buffer holds, discards the server's replies and closes gracefully.
    // A connection the server already closed closes quietly, its loss having been reported; other
    // errors while closing throw SocketError.
    void close();

    // Bytes of stream data accepted by write() since open() ("SendSize").
    qint64 sentBytes() const { return FSentBytes; }

Q_SIGNALS:
    // The event loop saw the connection end while on air; a loss found inside write() is thrown
    // instead. Emitted once per session.
    void dropped(const QString& reason);

private:
    void waitForConnection(std::chrono::milliseconds timeout);
    void send(const QByteArray& bytes);
    void throwIfLost();
    QString lossReason() const;
    void onReadyRead();
    void onDisconnected();

    QTcpSocket FSocket;
    QString FTargetText; // "host:port" for error texts
    std::optional<qsizetype> FWriteBufferThreshold;
    QByteArray FWriteBuffer;
    QByteArray FServerReply; // the beginning of what the server answered
    qint64 FSentBytes = 0;
    bool FOnAir = false;
    bool FInsideWrite = false;
    bool FDropReported = false;
};

} // namespace velmaru
