#include "ctl/ReceiverClient.h"

#include "services/control/PeerCredentials.h"
#include "services/control/ReceiverFolder.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmaru::ctl {
namespace {

using Clock = std::chrono::steady_clock;

std::string notRunning(const std::string& why) {
    return "VelMaru is not running (" + why + ")";
}

bool isNotificationFrame(const receiver::FrameHeader& header) {
    return header.identifier == receiver::kTrackEndNotification && header.length == 0;
}

} // namespace

ReceiverClient::ReceiverClient() {
    std::string whyNot;
    const std::optional<std::string> path =
        receiver::receiverSocketPath(receiver::FolderUse::Existing, whyNot);
    if (!path)
        throw ClientError(notRunning(whyNot));
    FSocketPath = *path;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (FSocketPath.size() >= sizeof address.sun_path)
        throw ClientError(notRunning(FSocketPath + ": path too long"));
    std::memcpy(address.sun_path, FSocketPath.c_str(), FSocketPath.size() + 1);

    FSocket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!FSocket.valid())
        throw ClientError(std::string("socket: ") + std::strerror(errno));
    // Bounds connect() while the program's queue of new clients is full, and every write.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kAnswerTimeout);
    const timeval sendTimeout{static_cast<time_t>(seconds.count()), 0};
    ::setsockopt(FSocket.get(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    if (::connect(FSocket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw ClientError(notRunning(FSocketPath + ": " + std::strerror(errno)));
    if (!peerIsSameUser(FSocket.get()))
        throw ClientError(FSocketPath + " is served by another user's program");
}

std::int64_t ReceiverClient::call(receiver::Command command, std::string_view data) {
    const auto code = static_cast<std::uint32_t>(command);
    if (data.size() > receiver::kMaxDataBytes)
        throw ClientError("the argument is longer than " + std::to_string(receiver::kMaxDataBytes) +
                          " bytes");
    const auto header = receiver::encodeHeader({code, static_cast<std::uint32_t>(data.size())});
    sendAll(header.data(), header.size());
    sendAll(data.data(), data.size());

    const Clock::time_point deadline = Clock::now() + kAnswerTimeout;
    for (;;) {
        const std::optional<Frame> frame = readFrame(deadline);
        if (!frame)
            throw ClientError("VelMaru did not answer within " +
                              std::to_string(kAnswerTimeout.count() / 1000) + " s");
        if (isNotificationFrame(frame->header))
            continue;
        if (frame->header.identifier != code || frame->header.length != receiver::kAnswerBytes)
            throw ClientError("VelMaru sent an answer that does not fit the command");
        return receiver::getI64(reinterpret_cast<const std::uint8_t*>(frame->data.data()));
    }
}

bool ReceiverClient::waitForTrackEnd(std::optional<std::chrono::milliseconds> timeout) {
    std::optional<Clock::time_point> deadline;
    if (timeout)
        deadline = Clock::now() + *timeout;
    for (;;) {
        const std::optional<Frame> frame = readFrame(deadline);
        if (!frame)
            return false;
        if (isNotificationFrame(frame->header))
            return true;
    }
}

void ReceiverClient::sendAll(const void* bytes, std::size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t sent = ::send(FSocket.get(), at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            throw ClientError(std::string("sending to VelMaru failed: ") + std::strerror(errno));
        at += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

std::optional<ReceiverClient::Frame> ReceiverClient::readFrame(std::optional<Clock::time_point> deadline) {
    char header[receiver::kHeaderBytes];
    if (!readExactly(header, sizeof header, deadline))
        return std::nullopt;
    Frame frame{receiver::decodeHeader(reinterpret_cast<const std::uint8_t*>(header)), {}};
    if (frame.header.length > receiver::kMaxDataBytes)
        throw ClientError("VelMaru sent a frame larger than the protocol allows");
    frame.data.resize(frame.header.length);
    if (!readExactly(frame.data.data(), frame.data.size(), deadline))
        return std::nullopt;
    return frame;
}

bool ReceiverClient::readExactly(char* into, std::size_t size, std::optional<Clock::time_point> deadline) {
    while (size > 0) {
        int waitMs = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            waitMs = static_cast<int>(left.count());
        }
        pollfd readable{FSocket.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            throw ClientError(std::string("waiting for VelMaru failed: ") + std::strerror(errno));
        if (ready == 0)
            return false;
        const ssize_t got = ::recv(FSocket.get(), into, size, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            throw ClientError(std::string("reading from VelMaru failed: ") + std::strerror(errno));
        if (got == 0)
            throw ClientError("VelMaru closed the connection");
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace velmaru::ctl
