#pragma once

// A blocking TCP client on 127.0.0.1 for tests of the program's own servers; every wait is bounded.
#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <chrono>

namespace velmaru::test {

class LoopbackClient {
public:
    static constexpr int kWaitMs = 5000;

    explicit LoopbackClient(quint16 port) {
        FSocket.connectToHost(QStringLiteral("127.0.0.1"), port);
        FSocket.waitForConnected(kWaitMs);
    }

    bool connected() const { return FSocket.state() == QAbstractSocket::ConnectedState; }

    bool send(const QByteArray& bytes) {
        FSocket.write(bytes);
        return FSocket.waitForBytesWritten(kWaitMs);
    }

    // Everything received until `bytes` have come, the peer closed, or `timeout` passed.
    QByteArray receive(qsizetype bytes,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(kWaitMs)) {
        QElapsedTimer waited;
        waited.start();
        while (FReceived.size() < bytes && waited.elapsed() < timeout.count()) {
            if (FSocket.bytesAvailable() == 0 &&
                !FSocket.waitForReadyRead(static_cast<int>(timeout.count() - waited.elapsed())))
                break;
            FReceived += FSocket.readAll();
        }
        return FReceived;
    }

    // What has been received, up to and including the first empty line.
    QByteArray receiveHead() {
        QElapsedTimer waited;
        waited.start();
        while (!FReceived.contains("\r\n\r\n") && waited.elapsed() < kWaitMs)
            receive(FReceived.size() + 1, std::chrono::milliseconds(kWaitMs));
        const qsizetype end = FReceived.indexOf("\r\n\r\n");
        return end < 0 ? FReceived : FReceived.left(end + 4);
    }

    // True when the peer closed the connection within `timeout`.
    bool closedByPeer(std::chrono::milliseconds timeout = std::chrono::milliseconds(kWaitMs)) {
        QElapsedTimer waited;
        waited.start();
        while (FSocket.state() == QAbstractSocket::ConnectedState && waited.elapsed() < timeout.count()) {
            if (FSocket.waitForReadyRead(50))
                FReceived += FSocket.readAll();
        }
        return FSocket.state() != QAbstractSocket::ConnectedState;
    }

    const QByteArray& received() const { return FReceived; }

private:
    QTcpSocket FSocket;
    QByteArray FReceived;
};

// Whether anything accepts connections on the port.
inline bool portListening(quint16 port) {
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    return probe.waitForConnected(1000);
}

} // namespace velmaru::test
