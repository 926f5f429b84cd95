#pragma once

#include "core/DirectRoute.h"
#include "core/EncodedSink.h"
#include "net/SourceRequest.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>

namespace velmaru {

// How long a source connection waits for each step before it gives up.
struct SourceTimeouts {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds answer{10000};
    // Nothing taken by the socket while data waits.
    std::chrono::milliseconds stall{10000};
};

// The one TCP connection to the streaming server, on the main thread: it sends the source request,
// waits for the server to accept it and then carries the encoded stream. Nothing here blocks: the
// window keeps taking input while a connection is made, checked or closed. The encoder's thread may
// hand the stream to the system itself (sendDirect) while nothing of it waits here, so the main
// thread is not woken for every block.
//
// Every way the connection can fail is reported once per opening through failed(): no connection,
// no or a refusing answer, the server hanging up, or a server that takes no data for the stall
// timeout. What write() finds itself (a loss, more than kQueueLimit waiting) it throws as
// SocketError instead, for the caller's error path.
class SourceConnection : public QObject, public EncodedSink {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCloseTimeout{3000};
    // About 25 s of a 320 kbit/s stream: a server this far behind is not coming back.
    static constexpr qint64 kQueueLimit = 1 << 20;

    explicit SourceConnection(QObject* parent = nullptr);
    ~SourceConnection() override;

    SourceConnection(const SourceConnection&) = delete;
    SourceConnection& operator=(const SourceConnection&) = delete;

    // Starts connecting and returns at once; accepted() or failed() follows. A connection still
    // open or opening is dropped first.
    void open(const SourceRequest& request, SourceTimeouts timeouts = {});

    bool isOpening() const { return FPhase == Phase::Connecting || FPhase == Phase::Answering; }
    // True from the server's acceptance until close(), even after the server dropped the
    // connection: the next write() then reports the loss.
    bool isOpen() const override { return FPhase == Phase::Open; }

    // Hands the block to the socket, for Icecast through the write buffer. Throws SocketError when
    // the connection is lost or the server has fallen too far behind.
    void write(const std::uint8_t* data, std::size_t size) override;

    // From the encoder's thread (any one thread at a time): hands a block of the stream to the system
    // at once when nothing of the stream waits on this side, and returns the bytes taken. What it
    // leaves (a block below the write threshold, the rest when the system's buffer is full, all of
    // it while the connection is not open or an earlier block still waits) must reach write(), in
    // order; until write() has sent all that was left, this takes nothing.
    std::size_t sendDirect(const std::uint8_t* data, std::size_t size);

    // Ends the connection and returns at once. One being opened is dropped; an open one sends what
    // is left and closes gracefully in the background, aborted after kCloseTimeout.
    void close();

    // Bytes of stream data the socket has handed to the system since the server accepted.
    qint64 sentBytes() const { return FSentBytes + FDirectSentBytes.load(std::memory_order_relaxed); }

Q_SIGNALS:
    void accepted();
    void failed(const QString& reason);

private:
    enum class Phase { Closed, Connecting, Answering, Open, Failed };

    void onConnected();
    void onReadyRead();
    void onBytesWritten(qint64 bytes);
    void onDisconnected();
    void onErrorOccurred();
    void onDeadline();
    void checkStall();
    void send(const QByteArray& bytes);
    void reportFailure(const QString& reason);
    void throwIfLost();
    QString lossReason() const;
    void retireSocket(bool graceful);
    void openDirectRoute();

    QPointer<QTcpSocket> FSocket; // a child of this object
    Phase FPhase = Phase::Closed;
    int FServerType = ServerTypeIcecast;
    SourceTimeouts FTimeouts;
    QTimer FDeadline; // connect and answer
    QTimer FStallCheck;
    QElapsedTimer FSinceProgress;
    QString FTargetText; // "host:port" for error texts
    std::optional<qsizetype> FWriteBufferThreshold;
    QByteArray FWriteBuffer;
    QByteArray FServerReply;      // the beginning of what the server answered
    qint64 FRequestBytesLeft = 0; // of the request, still to be counted out of what was written
    qint64 FSentBytes = 0;
    bool FInsideWrite = false;

    // The encoder thread's own sends: open only while nothing of the stream waits here.
    DirectRoute FRoute;
    std::atomic<int> FRouteDescriptor{-1};
    std::atomic<qsizetype> FRouteSmallestBlock{0};
    std::atomic<qint64> FDirectSentBytes{0};
};

} // namespace velmaru
