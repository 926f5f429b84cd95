#pragma once

#include "board/http/HttpExchange.h"

#include <QString>
#include <chrono>
#include <cstddef>
#include <mutex>

struct MHD_Daemon;

namespace velmaru::board {

// What the board's server lets its clients take.
struct HttpServerLimits {
    // Four served the most pages on two cores (bench/board_bench).
    unsigned threads = 4;
    // Shared out among the threads. Lowered to half the process's open-file limit, so that listeners can
    // never take the files and sockets of the broadcast itself.
    unsigned connections = 2048;
    // Request line and headers of one connection; a client that sends more gets 431 or 414.
    std::size_t connectionMemory = 32 * 1024;
    // A connection that sends nothing for this long is closed.
    std::chrono::seconds idleTimeout{15};
};

// The board's HTTP server (libmicrohttpd): it listens on every address, IPv6 and IPv4 alike, and hands
// each request to the handler with its raw path, raw query, body, Cookie header and remote address.
//
// Connections are polled with epoll by a small fixed pool of threads, which also run the handler: a
// thousand idle connections, or clients that drip their headers a byte at a time, cost a socket and
// at most their header memory each, never a thread. A silent client is cut after the idle time; one
// that keeps dripping inside it keeps its socket, so the connection limit is what bounds them all:
// beyond it new connections wait in the system's listening queue, whose length is bounded, until
// one closes. No limit per address: listeners behind one router share theirs.
//
// The handler runs on the pool's threads, several at a time: it must be thread-safe. stop() waits
// for the handlers that are running, so a handler must never wait for the thread that calls stop().
class BoardHttpServer {
public:
    BoardHttpServer() = default;
    ~BoardHttpServer();
    BoardHttpServer(const BoardHttpServer&) = delete;
    BoardHttpServer& operator=(const BoardHttpServer&) = delete;

    // Listens on `port` (0: a free one) of every address; false, with startError(), when it cannot,
    // such as when the port is taken. Falls back to IPv4 alone on a system without IPv6.
    [[nodiscard]] bool start(quint16 port, HttpHandler handler, const HttpServerLimits& limits = {});
    // Closes the listening socket and every connection and waits for the pool's threads. The port
    // is free again when it returns.
    void stop();

    bool listening() const { return daemon_ != nullptr; }
    quint16 port() const;
    QString startError() const;

private:
    struct Callbacks; // the C library's, in the source file
    friend struct Callbacks;

    MHD_Daemon* startDaemon(quint16 port, unsigned family, const HttpServerLimits& limits);
    HttpReply answer(const HttpRequest& request) const;

    HttpHandler handler_;
    MHD_Daemon* daemon_ = nullptr;
    // The library's messages are kept while starting only, as the reason for a failure; later ones
    // come from what clients send and are dropped. Its threads may log while start() runs.
    mutable std::mutex startMutex_;
    bool starting_ = false;
    QString startError_;
};

} // namespace velmaru::board
