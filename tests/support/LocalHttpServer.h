#pragma once

// A small HTTP/1.0 server on 127.0.0.1 for the companions' tests: it answers each GET with what the
// test's handler returns and keeps every request it saw. One connection at a time, closed after the
// reply; every wait is bounded, so a test never hangs on it.
#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace velmaru::test {

struct HttpRequestSeen {
    QByteArray target;  // path and query as sent
    QByteArray headers; // every header line, CR LF separated
    QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : headers.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray extraHeaders;            // complete lines, each ending in CR LF
    std::chrono::milliseconds delay{0}; // before answering
};

class LocalHttpServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequestSeen&)>;

    explicit LocalHttpServer(Handler handler) : FHandler(std::move(handler)) {
        FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(FListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(FListener, 8) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the test HTTP server cannot listen");
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { serve(); });
    }

    ~LocalHttpServer() {
        FStop = true;
        FThread.join();
        ::close(FListener);
    }

    int port() const { return FPort; }

    QList<HttpRequestSeen> requests() const {
        const std::lock_guard lock(FMutex);
        return FRequests;
    }

    // Replies sent whole: a client that went away before its reply's delay ended never counts.
    int answered() const { return FAnswered.load(); }

private:
    void serve() {
        while (!FStop) {
            pollfd waiting{FListener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int connection = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                answer(connection);
                ::close(connection);
            }
        }
    }

    void answer(int connection) {
        QByteArray head;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!head.contains("\r\n\r\n") && std::chrono::steady_clock::now() < deadline && !FStop) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            head.append(buffer, got);
        }
        const qsizetype lineEnd = head.indexOf("\r\n");
        if (lineEnd < 0)
            return;
        const QList<QByteArray> requestLine = head.left(lineEnd).split(' ');
        HttpRequestSeen request;
        request.target = requestLine.value(1);
        request.headers = head.mid(lineEnd + 2, head.indexOf("\r\n\r\n") - lineEnd - 2);
        {
            const std::lock_guard lock(FMutex);
            FRequests.append(request);
        }
        const HttpResponse response = FHandler(request);
        const auto answerAt = std::chrono::steady_clock::now() + response.delay;
        while (std::chrono::steady_clock::now() < answerAt && !FStop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const QByteArray reply = "HTTP/1.0 " + QByteArray::number(response.status) +
                                 " Answer\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                                 "\r\n" + response.extraHeaders + "\r\n" + response.body;
        qsizetype sent = 0;
        while (sent < reply.size() && !FStop) {
            const ssize_t wrote =
                ::send(connection, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
            if (wrote <= 0)
                return;
            sent += wrote;
        }
        if (sent == reply.size())
            ++FAnswered;
    }

    Handler FHandler;
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop = false;
    std::atomic<int> FAnswered = 0;
    mutable std::mutex FMutex;
    QList<HttpRequestSeen> FRequests;
    std::thread FThread;
};

} // namespace velmaru::test
