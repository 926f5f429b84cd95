/*
 * Serves TCP connections on a loopback port, each on its own thread, with blocking-style reads and
 * writes that wake every 10 ms to notice an abort. The accept thread takes connections while fewer
 * than kMaxConnections are served. Otherwise it waits on an eventfd that each finishing serving
 * thread signals. Each accepted socket becomes a LoopbackConnection passed to the handler. abort
 * only shuts the socket down; the descriptor closes when the connection is destroyed after its
 * thread is joined.
 */
#include "services/offline/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velmaru {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How often a waiting thread looks whether it has been aborted or the server stops.
constexpr auto kSlice = 10ms;
constexpr qsizetype kReceiveBytes = 65536;

// Returns how long one poll may wait: the time left, between 0 and 10 ms; a deadline 25 ms away
// gives 10, and one already passed gives 0.
int sliceOf(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp(left, 0ms, std::chrono::milliseconds(kSlice)).count());
}

} // namespace

LoopbackConnection::~LoopbackConnection() {
    ::close(FSocket);
}

void LoopbackConnection::abort() {
    FClosed.store(true, std::memory_order_release);
    // The descriptor stays open until the serving thread is done with it; this only ends its waits.
    ::shutdown(FSocket, SHUT_RDWR);
}

// Polls in slices of at most 10 ms, so an abort shows within one slice; a zero timeout still polls
// once, because the deadline is checked only after the first poll.
bool LoopbackConnection::waitFor(short events, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
        if (closed())
            return false;
        pollfd watched{FSocket, events, 0};
        const int ready = ::poll(&watched, 1, sliceOf(deadline));
        if (ready > 0)
            return true;
        // An interrupted poll tries again; any other error ends the wait as if nothing had
        // arrived.
        if (ready < 0 && errno != EINTR)
            return false;
    } while (Clock::now() < deadline);
    return false;
}

bool LoopbackConnection::receive(std::chrono::milliseconds timeout) {
    if (!waitFor(POLLIN, timeout))
        return false;
    char bytes[kReceiveBytes];
    // MSG_DONTWAIT makes a wake-up with nothing to read return EAGAIN instead of blocking.
    const ssize_t got = ::recv(FSocket, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got > 0) {
        FBuffer.append(bytes, got);
        return true;
    }
    // A zero read is the peer's orderly close; that and real errors mark the connection closed,
    // while EAGAIN or EINTR leave it open.
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        FClosed.store(true, std::memory_order_release);
    return false;
}

// Buffered bytes are looked at first, so data taken in by readAvailable or peerGone is not lost.
// With maxBytes 4, "abcd\n" is returned as "abcd" but "abcde\n" fails.
std::optional<QByteArray> LoopbackConnection::readLine(Clock::time_point deadline, qsizetype maxBytes) {
    for (;;) {
        const qsizetype end = FBuffer.indexOf('\n');
        if (end >= 0 && end <= maxBytes) {
            QByteArray line = FBuffer.left(end);
            FBuffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        // Fails when the line is too long, the buffer passes maxBytes with no line end, the
        // connection is closed or the deadline has passed; the bytes stay buffered.
        if (end > maxBytes || (end < 0 && FBuffer.size() > maxBytes) || closed() || Clock::now() >= deadline)
            return std::nullopt;
        // The result is not needed: the next pass looks at the buffer, the closed flag and the
        // deadline again.
        receive(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }
}

QByteArray LoopbackConnection::readAvailable(qsizetype maxBytes) {
    // Reads only what has already arrived: receive(0ms) polls once and ends the loop when nothing
    // is ready. More than maxBytes may be buffered, and the rest waits for the next read.
    while (FBuffer.size() < maxBytes && !closed() && receive(0ms)) {
    }
    QByteArray taken = FBuffer.left(maxBytes);
    FBuffer.remove(0, taken.size());
    return taken;
}

// Drops a CR LF or LF at the buffer's start, after one non-waiting read when the buffer is empty;
// a line end that has not yet arrived is left alone.
void LoopbackConnection::skipArrivedLineEnd() {
    if (FBuffer.isEmpty())
        receive(0ms);
    if (FBuffer.startsWith("\r\n"))
        FBuffer.remove(0, 2);
    else if (FBuffer.startsWith('\n'))
        FBuffer.remove(0, 1);
}

bool LoopbackConnection::writeAll(const QByteArray& bytes, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    qsizetype written = 0;
    while (written < bytes.size()) {
        // Each wait gets the time left to one overall deadline, so the timeout bounds the whole
        // write, not each chunk.
        if (!waitFor(POLLOUT, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())))
            return false;
        // MSG_NOSIGNAL turns a write to a vanished peer into an EPIPE error, which marks the
        // connection closed, instead of a SIGPIPE.
        const ssize_t sent =
            ::send(FSocket, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            FClosed.store(true, std::memory_order_release);
            return false;
        }
        // A send that would block counts as zero bytes, and the loop waits for POLLOUT again.
        written += std::max<ssize_t>(sent, 0);
    }
    return true;
}

// Sleeps in 10 ms slices so an abort ends the pause early; returns true when the whole span passed
// with the connection still open.
bool LoopbackConnection::pause(std::chrono::milliseconds span) {
    const auto deadline = Clock::now() + span;
    while (!closed() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, deadline - Clock::now()));
    return !closed();
}

// Checks without waiting. A hang-up or error marks the connection closed, and readable data goes
// into the buffer, where a zero-length read also marks it closed.
bool LoopbackConnection::peerGone() {
    pollfd watched{FSocket, POLLIN | POLLRDHUP, 0};
    if (::poll(&watched, 1, 0) > 0) {
        if (watched.revents & (POLLHUP | POLLERR | POLLRDHUP))
            FClosed.store(true, std::memory_order_release);
        else
            readAvailable(kReceiveBytes);
    }
    return closed();
}

// A failure of eventfd, socket, bind or listen returns before the accept thread starts, so the
// server then accepts nothing.
LoopbackServer::LoopbackServer(quint16 port, Handler handler)
    : FHandler(std::move(handler)), FPlaceFreed(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (FPlaceFreed < 0)
        return;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    // A port left in TIME_WAIT by the last broadcast is taken again at once.
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Binding to INADDR_LOOPBACK lets only this machine connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0) {
        ::close(listener);
        return;
    }
    FListener = listener;
    FAcceptThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "LoopbackAccept");
        acceptLoop();
    });
}

LoopbackServer::~LoopbackServer() {
    stop();
    if (FPlaceFreed >= 0)
        ::close(FPlaceFreed);
}

// Sets FStopping, then joins the accept thread, so no new connection is served while the existing
// ones are aborted and joined. A second call finds nothing left to do, which is what the
// destructor meets after an explicit stop.
void LoopbackServer::stop() {
    FStopping.store(true, std::memory_order_release);
    if (FAcceptThread.joinable())
        FAcceptThread.join();
    if (FListener >= 0) {
        ::close(FListener);
        FListener = -1;
    }
    closeConnections();
}

void LoopbackServer::closeConnections() {
    const std::lock_guard lock(FMutex);
    // Aborts every connection before joining any, so all handlers leave their waits together
    // instead of one after another.
    for (Served& served : FServed)
        served.connection->abort();
    for (Served& served : FServed)
        served.thread.join();
    FServed.clear();
}

void LoopbackServer::acceptLoop() {
    while (!FStopping.load(std::memory_order_acquire)) {
        // A connection beyond the limit is not refused: while every place is taken the loop waits for
        // a served connection to end, and the next one is taken from the listen queue then.
        const bool full = !hasFreePlace();
        pollfd watched{full ? FPlaceFreed : FListener, POLLIN, 0};
        // Waits at most 10 slices, 100 ms, so the loop sees FStopping soon after stop sets it.
        if (::poll(&watched, 1, static_cast<int>(kSlice.count() * 10)) <= 0)
            continue;
        if (full) {
            // Reading resets the eventfd's counter; the next pass's hasFreePlace joins the
            // finished threads and frees their places.
            eventfd_t ended = 0;
            ::eventfd_read(FPlaceFreed, &ended);
            continue;
        }
        // The socket is nonblocking to match the MSG_DONTWAIT reads and writes that follow each
        // poll.
        const int socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket >= 0)
            serve(socket);
    }
}

// Joins finished serving threads first, so a place counts as free as soon as its handler has
// returned.
bool LoopbackServer::hasFreePlace() {
    const std::lock_guard lock(FMutex);
    joinFinished();
    return FServed.size() < static_cast<std::size_t>(kMaxConnections);
}

void LoopbackServer::serve(int socket) {
    const std::lock_guard lock(FMutex);
    // Closes a connection accepted after stop set FStopping at once, instead of starting a thread
    // for it.
    if (FStopping.load(std::memory_order_acquire)) {
        ::close(socket);
        return;
    }
    Served& served = FServed.emplace_back();
    served.connection = std::make_unique<LoopbackConnection>(socket);
    // The thread holds this element by reference; joinFinished or closeConnections removes the
    // element only after joining the thread.
    served.thread = std::thread([this, &served] {
        pthread_setname_np(pthread_self(), "LoopbackServe");
        try {
            FHandler(*served.connection);
        } catch (...) {
            // A connection's failure ends that connection only.
        }
        // The peer sees the end now; the descriptor goes when the thread is joined.
        served.connection->abort();
        // Set after the abort, so joinFinished joins a thread that no longer uses the connection;
        // the eventfd write wakes an accept loop waiting for a place.
        served.finished.store(true, std::memory_order_release);
        ::eventfd_write(FPlaceFreed, 1);
    });
}

// The caller holds FMutex. A thread marked finished has only its eventfd write left, so its join
// returns at once.
void LoopbackServer::joinFinished() {
    for (auto it = FServed.begin(); it != FServed.end();) {
        if (!it->finished.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        it->thread.join();
        it = FServed.erase(it);
    }
}

} // namespace velmaru
