#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace velmaru {

// One accepted TCP connection, served by its own thread. Every wait is bounded and ends early when
// the connection is aborted, from any thread.
class LoopbackConnection {
public:
    explicit LoopbackConnection(int socket) : FSocket(socket) {}
    ~LoopbackConnection();
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    // The next line without its line end; none when the peer closed, the deadline passed, the line
    // grew beyond maxBytes or the connection was aborted.
    std::optional<QByteArray> readLine(std::chrono::steady_clock::time_point deadline, qsizetype maxBytes);
    // What has arrived, at most maxBytes, without waiting. An empty result with closed() set: the
    // peer has closed.
    QByteArray readAvailable(qsizetype maxBytes);
    // Drops a line end that has already arrived (nothing else, and never waits).
    void skipArrivedLineEnd();
    // False when the peer is gone or takes nothing for `timeout`.
    bool writeAll(const QByteArray& bytes, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Sleeps up to `span`; false when the connection ended meanwhile.
    bool pause(std::chrono::milliseconds span);
    // For a connection that is only written to: whether the peer has hung up. Anything it sends is
    // discarded.
    bool peerGone();
    bool closed() const { return FClosed.load(std::memory_order_acquire); }
    // Ends the connection: blocked reads and writes of its thread return at once.
    void abort();

private:
    // Waits up to `timeout` for bytes and appends them to FBuffer; false when none came.
    bool receive(std::chrono::milliseconds timeout);
    bool waitFor(short events, std::chrono::milliseconds timeout);

    const int FSocket;
    QByteArray FBuffer; // received, not yet taken
    std::atomic<bool> FClosed{false};
};

// A TCP server on the loopback address only (127.0.0.1): each accepted connection is served by the
// handler on a thread of its own, which the server joins. Beyond kMaxConnections, a new connection
// waits in the listen queue until one being served has ended, so handlers drop a client that does
// not finish its request in time.
class LoopbackServer {
public:
    using Handler = std::function<void(LoopbackConnection&)>;
    static constexpr int kMaxConnections = 4;

    // Listens at once; listening() tells whether the port could be taken.
    LoopbackServer(quint16 port, Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool listening() const { return FListener >= 0; }
    // Aborts the connections being served and waits for their threads; the server keeps listening.
    void closeConnections();
    // Stops listening, then closes every connection. Returns within the handlers' bounded steps.
    void stop();

private:
    struct Served {
        std::unique_ptr<LoopbackConnection> connection;
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void acceptLoop();
    bool hasFreePlace();
    void serve(int socket);
    void joinFinished();

    Handler FHandler;
    int FListener = -1;
    // Signalled by each served connection's thread as it ends: the accept loop waits on it while full.
    int FPlaceFreed = -1;
    std::atomic<bool> FStopping{false};
    std::mutex FMutex; // FServed
    std::list<Served> FServed;
    std::thread FAcceptThread;
};

} // namespace velmaru
