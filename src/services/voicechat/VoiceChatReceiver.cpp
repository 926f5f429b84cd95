/*
 * Accepts one local TCP peer at a time and pushes what it sends into the push stream in whole
 * 16-bit samples. acceptPeers keeps the first pending connection as FPeer and aborts any other
 * while one is held; receive reads FPeer in chunks of kReadBytes, carrying an odd last byte in
 * FHalfSample into the next chunk. peerLeft drains the peer, drops it through dropPeer and sends
 * the hub an empty queue write; the destructor calls dropPeer alone.
 */
#include "services/voicechat/VoiceChatReceiver.h"

#include "audio/graph/PushStream.h"
#include "audio/relay/ThreadSyncs.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace velmaru {

VoiceChatReceiver::VoiceChatReceiver(std::shared_ptr<PushStream> input, quint16 port, QObject* parent)
    : QObject(parent), FInput(std::move(input)), FPort(port), FServer(new QTcpServer(this)) {
    connect(FServer, &QTcpServer::newConnection, this, &VoiceChatReceiver::acceptPeers);
}

VoiceChatReceiver::~VoiceChatReceiver() {
    dropPeer();
}

bool VoiceChatReceiver::start() {
    if (FServer->isListening())
        return true;
    if (!FServer->listen(QHostAddress::LocalHost, FPort))
        return false;
    Q_EMIT listeningChanged(true);
    return true;
}

void VoiceChatReceiver::stop() {
    if (FPeer)
        peerLeft();
    if (!FServer->isListening())
        return;
    FServer->close();
    Q_EMIT listeningChanged(false);
}

bool VoiceChatReceiver::listening() const {
    return FServer->isListening();
}

quint16 VoiceChatReceiver::port() const {
    return FServer->serverPort();
}

void VoiceChatReceiver::acceptPeers() {
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        if (FPeer) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        FPeer = socket;
        // A byte left over from an earlier peer must not pair with this peer's first byte.
        FHalfSample.reset();
        // Qt holds no more than one read's worth: what the stream cannot take is dropped, not queued.
        socket->setReadBufferSize(kReadBytes);
        connect(socket, &QTcpSocket::readyRead, this, &VoiceChatReceiver::receive);
        connect(socket, &QTcpSocket::disconnected, this, &VoiceChatReceiver::peerLeft);
        Q_EMIT peerConnectedChanged(true);
        // Bytes that arrived before readyRead was connected are read now.
        receive();
    }
}

void VoiceChatReceiver::receive() {
    if (!FPeer)
        return;
    QByteArray bytes;
    while (FPeer->bytesAvailable() > 0) {
        // One byte more than a read, for the byte carried over from the last one.
        bytes.resize(kReadBytes + 1);
        qsizetype size = 0;
        if (FHalfSample)
            bytes[size++] = *std::exchange(FHalfSample, std::nullopt);
        const qint64 read = FPeer->read(bytes.data() + size, kReadBytes);
        if (read <= 0)
            break;
        size += read;
        // Whole samples only; an odd byte waits for its partner in the next read.
        if (size % 2 != 0)
            FHalfSample = bytes[--size];
        // Beyond the stream's 5 s the sound is dropped: the mix is far behind by then.
        FInput->put(bytes.constData(), static_cast<std::size_t>(size));
    }
}

void VoiceChatReceiver::peerLeft() {
    if (!FPeer)
        return;
    // Takes what the peer sent before it left, then drops it.
    receive();
    dropPeer();
    TThreadSyncs::sendQueueWrite(nullptr, 0);
    Q_EMIT peerConnectedChanged(false);
}

void VoiceChatReceiver::dropPeer() {
    if (!FPeer)
        return;
    QTcpSocket* peer = FPeer;
    FPeer.clear();
    FHalfSample.reset();
    // Disconnecting first keeps the disconnected signal that abort may emit from calling peerLeft
    // again.
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}

} // namespace velmaru
