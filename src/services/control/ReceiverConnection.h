#pragma once

#include "services/control/ReceiverProtocol.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QLocalSocket;
class QTimer;

namespace velmaru {

// One client of the receiver: reads its command frames, hands each to the handler and writes the
// answer. Every input has a ceiling: a frame announcing more than kMaxDataBytes, a frame that is not
// complete kFrameTimeout after its first byte, and a client that leaves more than kMaxUnsentBytes of
// answers unread all end the connection. Lives on the main thread.
class ReceiverConnection : public QObject {
    Q_OBJECT

public:
    // Runs one command and returns its answer.
    using CommandHandler =
        std::function<std::int64_t(ReceiverConnection& from, std::uint32_t code, const QByteArray& data)>;

    static constexpr std::chrono::milliseconds kFrameTimeout{5000};
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;

    // Takes over `socket`, a connected Unix-domain stream socket.
    ReceiverConnection(int socket, CommandHandler handler, std::chrono::milliseconds frameTimeout,
                       QObject* parent);
    ~ReceiverConnection() override;

    // The track-end notification frame.
    void sendTrackEnd();
    // Ends the connection; closed() follows once.
    void close();

Q_SIGNALS:
    // The connection has ended (the client left or broke a limit); the owner deletes it later.
    void closed(ReceiverConnection* connection);

private:
    void readFrames();
    void send(const std::uint8_t* bytes, std::size_t size);

    QLocalSocket* FSocket;
    QTimer* FFrameTimer;
    CommandHandler FHandler;
    std::optional<receiver::FrameHeader> FHeader; // of the frame whose data is awaited
    bool FClosed = false;
};

} // namespace velmaru
