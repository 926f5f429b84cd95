#pragma once

// A plain TCP client for the tests of the program's servers, over IPv4 or IPv6 loopback. It holds
// nothing but a socket, so that a test can keep a thousand of them open; every wait is bounded.
#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace velmaru::test {

// One HTTP reply as received: status 0 when none came whole in time.
struct HttpReplySeen {
    int status = 0;
    QByteArray head; // status line and headers
    QByteArray body;

    QList<QByteArray> headers(const QByteArray& name) const {
        QList<QByteArray> values;
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                values.append(line.mid(colon + 1).trimmed());
        }
        return values;
    }
};

class SocketClient {
public:
    static constexpr std::chrono::milliseconds kWait{5000};

    // `address` is a numeric IPv4 or IPv6 address, such as "127.0.0.1" or "::1".
    SocketClient(const char* address, quint16 port) {
        sockaddr_storage peer{};
        socklen_t length = 0;
        if (auto* v4 = reinterpret_cast<sockaddr_in*>(&peer);
            inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port);
            length = sizeof(sockaddr_in);
        } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer);
                   inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(port);
            length = sizeof(sockaddr_in6);
        } else {
            return;
        }
        fd_ = ::socket(peer.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&peer), length) == 0)
            connected_ = true;
        else if (errno == EINPROGRESS && waitFor(POLLOUT, kWait)) {
            int error = 0;
            socklen_t size = sizeof error;
            connected_ = ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        }
    }

    ~SocketClient() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    bool connected() const { return connected_; }

    // Sends every byte, or false when the peer does not take them in time.
    bool send(const QByteArray& bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t wrote =
                ::send(fd_, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (wrote > 0)
                sent += wrote;
            else if (wrote < 0 && errno == EAGAIN) {
                if (!waitFor(POLLOUT, kWait))
                    return false;
            } else
                return false;
        }
        return true;
    }

    // The next reply, which must carry its Content-Length (what the program's servers send); what
    // follows it stays for the next call.
    HttpReplySeen readReply(std::chrono::milliseconds timeout = kWait) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        qsizetype headEnd = -1;
        qsizetype total = -1;
        while (total < 0 || received_.size() < total) {
            if (total < 0 && (headEnd = received_.indexOf("\r\n\r\n")) >= 0) {
                HttpReplySeen head{0, received_.left(headEnd + 2), {}};
                bool known = false;
                const qsizetype length = head.headers("Content-Length").value(0).toLongLong(&known);
                if (!known)
                    return {};
                total = headEnd + 4 + length;
                continue;
            }
            if (!receiveSome(deadline))
                return {};
        }
        HttpReplySeen reply;
        reply.head = received_.left(headEnd + 2);
        reply.body = received_.mid(headEnd + 4, total - headEnd - 4);
        reply.status = reply.head.mid(reply.head.indexOf(' ') + 1, 3).toInt();
        received_.remove(0, total);
        return reply;
    }

    // True when the peer closed the connection (or reset it) within `timeout`.
    bool closedByPeer(std::chrono::milliseconds timeout = kWait) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (receiveSome(deadline)) {
        }
        return closed_;
    }

private:
    bool waitFor(short events, std::chrono::milliseconds timeout) const {
        pollfd ready{fd_, events, 0};
        return ::poll(&ready, 1, static_cast<int>(timeout.count())) == 1;
    }

    // Appends what arrives before `deadline`; false when nothing more can come by then.
    bool receiveSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (closed_ || left.count() <= 0 || !waitFor(POLLIN, left))
            return false;
        char buffer[16384];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got > 0) {
            received_.append(buffer, got);
            return true;
        }
        if (got < 0 && errno == EAGAIN)
            return true;
        closed_ = true;
        return false;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    QByteArray received_;
};

} // namespace velmaru::test
