#include "services/control/ReceiverConnection.h"

#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace velmaru {

ReceiverConnection::ReceiverConnection(int socket, CommandHandler handler,
                                       std::chrono::milliseconds frameTimeout, QObject* parent)
    : QObject(parent), FSocket(new QLocalSocket(this)), FFrameTimer(new QTimer(this)),
      FHandler(std::move(handler)) {
    // Qt reads no more than one whole frame ahead: memory stays bounded whatever the client sends.
    FSocket->setReadBufferSize(qint64{receiver::kHeaderBytes} + receiver::kMaxDataBytes);
    FFrameTimer->setSingleShot(true);
    FFrameTimer->setInterval(frameTimeout);
    connect(FFrameTimer, &QTimer::timeout, this, &ReceiverConnection::close);
    connect(FSocket, &QLocalSocket::readyRead, this, &ReceiverConnection::readFrames);
    connect(FSocket, &QLocalSocket::disconnected, this, &ReceiverConnection::close);
    if (!FSocket->setSocketDescriptor(socket, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(socket);
        // After the owner has connected to closed().
        QTimer::singleShot(0, this, &ReceiverConnection::close);
        return;
    }
    // Bytes may have come before the socket was handed over.
    QTimer::singleShot(0, this, &ReceiverConnection::readFrames);
}

ReceiverConnection::~ReceiverConnection() {
    FSocket->disconnect(this);
}

void ReceiverConnection::close() {
    if (FClosed)
        return;
    FClosed = true;
    FFrameTimer->stop();
    FSocket->abort();
    Q_EMIT closed(this);
}

void ReceiverConnection::sendTrackEnd() {
    const auto frame = receiver::encodeHeader({receiver::kTrackEndNotification, 0});
    send(frame.data(), frame.size());
}

void ReceiverConnection::send(const std::uint8_t* bytes, std::size_t size) {
    if (FClosed)
        return;
    FSocket->write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(size));
    // A client that sends commands but never reads the answers is not buffered for without end.
    if (FSocket->bytesToWrite() > kMaxUnsentBytes)
        close();
}

void ReceiverConnection::readFrames() {
    while (!FClosed) {
        if (!FHeader) {
            if (FSocket->bytesAvailable() < qint64{receiver::kHeaderBytes})
                break;
            std::uint8_t header[receiver::kHeaderBytes];
            FSocket->read(reinterpret_cast<char*>(header), sizeof header);
            FHeader = receiver::decodeHeader(header);
            if (FHeader->length > receiver::kMaxDataBytes)
                return close();
        }
        if (FSocket->bytesAvailable() < qint64{FHeader->length})
            break;
        const QByteArray data = FSocket->read(FHeader->length);
        const std::uint32_t code = FHeader->identifier;
        FHeader.reset();
        const auto answer = receiver::encodeAnswer(code, FHandler(*this, code, data));
        send(answer.data(), answer.size());
    }
    if (FClosed)
        return;
    // A frame has begun and not ended: it has kFrameTimeout from its first byte to arrive whole.
    const bool partial = FHeader || FSocket->bytesAvailable() > 0;
    if (!partial)
        FFrameTimer->stop();
    else if (!FFrameTimer->isActive())
        FFrameTimer->start();
}

} // namespace velmaru
