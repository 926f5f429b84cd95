#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace velmaru {

class PushStream;

// Voice chat coming in over TCP: raw 16 kHz mono signed 16-bit little-endian sound, no header,
// pushed as it arrives into the voice-chat push stream, which the graph mixes into the broadcast at
// 44.1 kHz stereo. Listens on 127.0.0.1 only, never on another address. One peer at a time: while
// one is connected, a second is closed at once and the first goes on. When the peer leaves, or
// stop() closes it, the hub drops what it queued of the voice chat (message 0x8020 without data).
// Lives on the main thread, which is the one thread that pushes into the stream.
//
// The same class serves the main window's relay listener on kRelayListenerPort, which listens
// while the window first shows: what it receives is fed to the same voice-chat stream, the one feed
// the program has for sound that other programs send. (The window's other relay listener, on kPort,
// is never switched on, so it is not built: that port is this receiver's.)
class VoiceChatReceiver : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 kPort = 51460;
    static constexpr quint16 kRelayListenerPort = 48409;
    // Taken from the connection per read, as much as arrives in about 3 s of voice chat.
    static constexpr qint64 kReadBytes = 102400;

    // `port` 0 takes a free one (see port()).
    explicit VoiceChatReceiver(std::shared_ptr<PushStream> input, quint16 port = kPort,
                               QObject* parent = nullptr);
    // Closes the peer and stops listening, without a word to the hub.
    ~VoiceChatReceiver() override;

    // Starts listening; false when the port cannot be taken. Listening already: true.
    bool start();
    // Closes the peer (telling the hub) and stops listening.
    void stop();
    bool listening() const;
    quint16 port() const;
    bool peerConnected() const { return !FPeer.isNull(); }

Q_SIGNALS:
    void listeningChanged(bool listening);
    void peerConnectedChanged(bool connected);

private:
    void acceptPeers();
    void receive();
    void peerLeft();
    void dropPeer();

    std::shared_ptr<PushStream> FInput;
    const quint16 FPort;
    QTcpServer* FServer;
    QPointer<QTcpSocket> FPeer;
    // The first byte of a sample whose second byte has not come yet.
    std::optional<char> FHalfSample;
};

} // namespace velmaru
