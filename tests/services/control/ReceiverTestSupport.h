#pragma once

// A player that records what it is told, a private runtime folder and a raw client of the receiver
// that keeps the main thread's events running while it waits.
#include "player/PlayerControl.h"
#include "services/control/ReceiverProtocol.h"
#include "services/control/UniqueFd.h"
#include "support/ScopedEnvironment.h"
#include "support/WaitUntil.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace velmaru::test {

// Answers with values that show how the receiver passes them on: the position and the length do
// not fit 32 bits.
class RecordingPlayer : public PlayerControl {
public:
    static constexpr std::int64_t kPosition = 0x1'FFFF'FFFE; // cut to 32 bits: -2
    static constexpr std::int64_t kLength = 0x2'0000'0005;   // cut to 32 bits: 5
    static constexpr int kVolume = -7;

    QStringList calls;
    std::function<void()> trackEndListener;

    void OpenFile(const QString& path) override { calls << QStringLiteral("OpenFile(%1)").arg(path); }
    void Play() override { calls << QStringLiteral("Play"); }
    void Stop() override { calls << QStringLiteral("Stop"); }
    void Rewind() override { calls << QStringLiteral("Rewind"); }
    std::int64_t GetPosition() const override { return kPosition; }
    void SetPosition(std::int64_t position) override {
        calls << QStringLiteral("SetPosition(%1)").arg(position);
    }
    double Bytes2Second(std::int64_t bytes) const override { return static_cast<double>(bytes) / 176400.0; }
    std::int64_t GetMax() const override { return kLength; }
    int GetVolume() const override { return kVolume; }
    void SetVolume(int dB) override { calls << QStringLiteral("SetVolume(%1)").arg(dB); }
    bool IsPlaying() const override { return true; }
    void setTrackEndListener(std::function<void()> listener) override {
        trackEndListener = std::move(listener);
    }

    void reachTrackEnd() const {
        if (trackEndListener)
            trackEndListener();
    }
};

// XDG_RUNTIME_DIR set to a fresh folder of the test's own (mode 0700) for the scope.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() : FEnvironment("XDG_RUNTIME_DIR", FFolder.path().toUtf8()) {}
    bool valid() const { return FFolder.isValid(); }
    QString path() const { return FFolder.path(); }
    QString socketPath() const { return FFolder.filePath(QStringLiteral("velmaru-receiver")); }

private:
    QTemporaryDir FFolder;
    ScopedEnvironment FEnvironment;
};

inline std::uint32_t codeOf(receiver::Command command) {
    return static_cast<std::uint32_t>(command);
}

inline QByteArray frame(std::uint32_t identifier, const QByteArray& data = {}) {
    const auto header = receiver::encodeHeader({identifier, static_cast<std::uint32_t>(data.size())});
    return QByteArray(reinterpret_cast<const char*>(header.data()), qsizetype(header.size())) + data;
}

inline QByteArray integerBlock(std::int32_t value) {
    QByteArray block(4, '\0');
    receiver::putU32(reinterpret_cast<std::uint8_t*>(block.data()), static_cast<std::uint32_t>(value));
    return block;
}

struct ReceivedFrame {
    std::uint32_t identifier;
    QByteArray data;
};

// A client on a non-blocking socket; its waits let the receiver, which runs on this same thread,
// do its work.
class RawReceiverClient {
public:
    explicit RawReceiverClient(const QString& socketPath) {
        FSocket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = socketPath.toUtf8();
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
        FConnected =
            ::connect(FSocket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    bool connected() const { return FConnected; }

    bool send(const QByteArray& bytes) {
        qsizetype at = 0;
        // The receiver reads while this waits, so even a large write goes through in time.
        waitUntil([&] {
            const ssize_t sent = ::send(FSocket.get(), bytes.constData() + at,
                                        static_cast<std::size_t>(bytes.size() - at), MSG_NOSIGNAL);
            if (sent > 0)
                at += sent;
            return at == bytes.size() || (sent < 0 && errno != EAGAIN);
        });
        return at == bytes.size();
    }

    // The next frame that has come whole within the wait; none when none did.
    std::optional<ReceivedFrame> nextFrame() {
        std::optional<ReceivedFrame> frame;
        waitUntil([&] {
            pull();
            frame = takeFrame();
            return frame.has_value() || FClosed;
        });
        return frame;
    }

    // The answer to one command (notifications before it are kept in notifications()).
    std::optional<std::int64_t> ask(std::uint32_t code, const QByteArray& data = {}) {
        if (!send(frame(code, data)))
            return std::nullopt;
        while (const std::optional<ReceivedFrame> received = nextFrame()) {
            if (received->identifier == receiver::kTrackEndNotification && received->data.isEmpty()) {
                ++FNotifications;
                continue;
            }
            if (received->identifier != code || received->data.size() != qsizetype{receiver::kAnswerBytes})
                return std::nullopt;
            return receiver::getI64(reinterpret_cast<const std::uint8_t*>(received->data.constData()));
        }
        return std::nullopt;
    }

    int notifications() const { return FNotifications; }

    // True when the receiver closed the connection within the wait (anything it sent is dropped).
    bool closedByPeer() {
        waitUntil([&] {
            pull();
            return FClosed;
        });
        return FClosed;
    }

private:
    void pull() {
        char bytes[4096];
        for (;;) {
            const ssize_t got = ::recv(FSocket.get(), bytes, sizeof bytes, 0);
            if (got > 0) {
                FReceived.append(bytes, got);
                continue;
            }
            if (got == 0 || errno != EAGAIN)
                FClosed = true;
            return;
        }
    }

    std::optional<ReceivedFrame> takeFrame() {
        if (FReceived.size() < qsizetype{receiver::kHeaderBytes})
            return std::nullopt;
        const receiver::FrameHeader header =
            receiver::decodeHeader(reinterpret_cast<const std::uint8_t*>(FReceived.constData()));
        const qsizetype size = qsizetype{receiver::kHeaderBytes} + header.length;
        if (FReceived.size() < size)
            return std::nullopt;
        ReceivedFrame received{header.identifier, FReceived.mid(receiver::kHeaderBytes, header.length)};
        FReceived.remove(0, size);
        return received;
    }

    UniqueFd FSocket;
    bool FConnected = false;
    bool FClosed = false;
    QByteArray FReceived;
    int FNotifications = 0;
};

} // namespace velmaru::test
