// The board's HTTP server under load: 50 keep-alive connections from one client thread, each sending
// its next request as soon as its reply is in, against (a) a fixed 1 KB body, the server's ceiling,
// and the real board of the program folder with the standard design and 1,000 posts: (b) its page
// "/" (posts 1 to 100) and (c) listeners' posts to "/write.cgi", stored without saving. Loopback
// only; each run is bounded in time. Figures, not pass/fail.
#include "board/Board.h"
#include "board/http/BoardHttpServer.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace velmaru::board;
using Clock = std::chrono::steady_clock;

namespace {

// Each connection keeps exactly one request in flight, so at most 50 requests are outstanding at
// any time.
constexpr int kConnections = 50;
// The timed loop runs this long from the moment all connections are open and their first requests
// are sent, so connecting is not counted.
constexpr std::chrono::seconds kRunTime{3};

// All zero is also what serveAndLoad returns when the server does not start.
struct LoadFigures {
    // Counts only complete 200 replies that carry a Content-Length. Failures count failed connects
    // and sends, dropped connections, and every other reply.
    std::size_t replies = 0;
    std::size_t failures = 0;
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
};

// One keep-alive connection of the load client.
struct LoadConnection {
    // -1 means the connection never opened or was closed after a failed read. poll ignores
    // negative descriptors.
    int fd = -1;
    // Collects bytes until a whole reply is in. Any bytes after that reply stay for the next one.
    QByteArray received;
    Clock::time_point sentAt;
};

// Returns -1 if either the socket or the connect fails, closing the socket in the second case.
int connectTo(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    // Disables Nagle's algorithm, so each small request goes out at once instead of waiting for an
    // acknowledgement, which would add delay to every round trip.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

// send may write only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote =
            ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        sent += wrote;
    }
    return true;
}

// The length of the first whole reply in `received`, 0 while it is incomplete, -1 when it has no
// Content-Length.
qsizetype wholeReplyLength(const QByteArray& received) {
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return 0;
    static const QByteArray kLengthField = "\r\nContent-Length: ";
    const qsizetype field = received.indexOf(kLengthField);
    // The leading CRLF keeps the match off the status line. A match found only past the head is in
    // the body and does not count. The match is case-sensitive.
    if (field < 0 || field > headEnd)
        return -1;
    const qsizetype valueStart = field + kLengthField.size();
    // toLongLong yields 0 for a value it cannot parse, so such a reply counts as one with an empty
    // body.
    const qsizetype length =
        received.mid(valueStart, received.indexOf("\r\n", valueStart) - valueStart).toLongLong();
    // For example, a head ending at index 100 with Content-Length 1024 gives a whole reply of 100
    // + 4 + 1024 = 1128 bytes. This returns 1128 once that many bytes are in, and 0 until then.
    return received.size() >= headEnd + 4 + length ? headEnd + 4 + length : 0;
}

// Takes the sample at index fraction × (n − 1), truncated; 0.99 of 1000 latencies picks index 989.
// nth_element reorders the vector in place, which is why it is passed by reference. A second call
// still works, because nth_element accepts any order.
double percentileMs(std::vector<Clock::duration>& latencies, double fraction) {
    if (latencies.empty())
        return 0;
    const auto at = latencies.begin() + static_cast<std::ptrdiff_t>(fraction * double(latencies.size() - 1));
    std::nth_element(latencies.begin(), at, latencies.end());
    return std::chrono::duration<double, std::milli>(*at).count();
}

LoadFigures runLoad(quint16 port, const QByteArray& request) {
    LoadFigures figures;
    std::vector<LoadConnection> connections(kConnections);
    std::vector<Clock::duration> latencies;
    for (LoadConnection& connection : connections) {
        connection.fd = connectTo(port);
        connection.sentAt = Clock::now();
        // A failed first send is counted, but the connection stays in the poll set.
        if (connection.fd < 0 || !sendAll(connection.fd, request))
            ++figures.failures;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + kRunTime;
    std::vector<pollfd> waiting;
    while (Clock::now() < end) {
        waiting.clear();
        for (const LoadConnection& connection : connections)
            waiting.push_back({connection.fd, POLLIN, 0});
        // The 100 ms timeout lets the loop recheck the end time even when no reply arrives. A poll
        // error just retries.
        if (::poll(waiting.data(), waiting.size(), 100) <= 0)
            continue;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            LoadConnection& connection = connections[i];
            // POLLHUP and POLLERR lead to a recv that returns 0 or -1, which closes the
            // connection.
            if (connection.fd < 0 || (waiting[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            // Replies larger than 64 KB arrive over several reads and are joined in received.
            char buffer[65536];
            const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                ::close(connection.fd);
                connection.fd = -1;
                ++figures.failures;
                continue;
            }
            connection.received.append(buffer, got);
            const qsizetype length = wholeReplyLength(connection.received);
            // 0 means the reply is still incomplete, so the loop waits for more bytes.
            if (length == 0)
                continue;
            const Clock::time_point now = Clock::now();
            // With no Content-Length, or a status other than 200, the reply's end cannot be
            // trusted, so the whole buffer is dropped.
            if (length < 0 || !connection.received.startsWith("HTTP/1.1 200")) {
                ++figures.failures;
                connection.received.clear();
            } else {
                // Latency runs from the request's send to its whole reply. Only that reply's bytes
                // are removed.
                latencies.push_back(now - connection.sentAt);
                connection.received.remove(0, length);
            }
            // The next request goes out at once, even after a failed reply. A failed send is
            // counted, and a later poll then reports the broken connection.
            connection.sentAt = now;
            if (!sendAll(connection.fd, request))
                ++figures.failures;
        }
    }
    // Measured up to now, so it runs past kRunTime by up to one poll timeout and one pass over the
    // connections.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const LoadConnection& connection : connections)
        if (connection.fd >= 0)
            ::close(connection.fd);
    figures.replies = latencies.size();
    figures.perSecond = double(latencies.size()) / seconds;
    figures.p50Ms = percentileMs(latencies, 0.50);
    figures.p99Ms = percentileMs(latencies, 0.99);
    return figures;
}

// A form body as a browser sends it for the standard design's form (UTF-8, form-encoded).
QByteArray formBody(const QString& name, const QString& mail, const QString& message) {
    // Each value is encoded as UTF-8 and then percent-encoded, so '&', '=', newlines and non-ASCII
    // bytes cannot break the field structure. An empty value gives an empty field.
    return "FROM=" + name.toUtf8().toPercentEncoding() + "&MAIL=" + mail.toUtf8().toPercentEncoding() +
           "&MESSAGE=" + message.toUtf8().toPercentEncoding();
}

HttpRequest listenerPost(const QByteArray& body, int listener) {
    HttpRequest request;
    request.path = "/write.cgi";
    request.body = body;
    request.remoteAddress = QStringLiteral("192.168.1.%1").arg(listener % 250 + 1);
    return request;
}

// The board of the program folder with the standard design and 1,000 listeners' posts, each a few
// lines of Japanese text; half of the posters left a mail. Nothing is saved.
bool fillBoard(Board& board, const QString& designPath) {
    // Turned off before the first post, so nothing this benchmark adds is saved.
    board.setAutoSave(false);
    board.selectDesign(designPath);
    board.reset(QStringLiteral("ベルマル実況板"));
    for (int number = 1; number <= 1000; ++number) {
        // Every third post has an empty name, the other names cycle over 40 listeners, and
        // even-numbered posts carry the mail "sage".
        const QByteArray body =
            formBody(number % 3 == 0 ? QString() : QStringLiteral("リスナー%1").arg(number % 40),
                     number % 2 == 0 ? QStringLiteral("sage") : QString(),
                     QStringLiteral("今日の放送も楽しみにしています。\nリクエストは%1番の曲でお願いします！")
                         .arg(number));
        // Posts go straight to the board without HTTP. The first reply that is not 200 stops the
        // fill.
        if (board.answer(listenerPost(body, number)).status != 200)
            return false;
    }
    // The check expects exactly one line beyond the 1,000 posts.
    return board.lines().size() == 1001;
}

// Each case gets a fresh server on port 0, where the system picks a free port that port() reports.
// The server is destroyed when the load ends.
LoadFigures serveAndLoad(const HttpHandler& handler, const QByteArray& request) {
    BoardHttpServer server;
    if (!server.start(0, handler)) {
        std::fprintf(stderr, "board_bench: %s\n", qPrintable(server.startError()));
        return {};
    }
    return runLoad(server.port(), request);
}

// One case's figures, and its share of the fixed body's rate: what the board's own work costs.
void print(const char* name, const LoadFigures& figures, const LoadFigures& ceiling) {
    // The ratio to case (a) is printed as 0 when (a) produced no rate.
    std::printf("%-28s %9.0f requests/s   p50 %6.2f ms   p99 %6.2f ms   %.2f of (a)   (%zu replies, %zu "
                "failures)\n",
                name, figures.perSecond, figures.p50Ms, figures.p99Ms,
                ceiling.perSecond > 0 ? figures.perSecond / ceiling.perSecond : 0.0, figures.replies,
                figures.failures);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The request has no Connection header, so HTTP/1.1 keeps the connection alive by default.
    const QByteArray get = "GET / HTTP/1.1\r\nHost: board\r\n\r\n";

    const HttpReply fixed{200, "text/html; charset=utf-8", QByteArray(1024, 'x'), {}};
    // The handler only returns a copy of one prepared reply, so this rate is the server's own
    // ceiling. fixed outlives the server, so capturing it by reference holds.
    const LoadFigures ceiling = serveAndLoad([&fixed](const HttpRequest&) { return fixed; }, get);
    print("(a) fixed 1 KB body", ceiling, ceiling);

    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    Board board(folder);
    if (!fillBoard(board, folder + QStringLiteral("bbs/template/standard/standard.dsn"))) {
        std::fprintf(stderr, "board_bench: the board of %s took no posts\n", qPrintable(folder));
        return 1;
    }
    // The board is captured by reference, so the posts in (c) land in the same board that the page
    // in (b) shows.
    const HttpHandler answer = [&board](const HttpRequest& request) { return board.answer(request); };
    HttpRequest front;
    front.path = "/";
    // The page size comes from a direct call to the board, outside the load.
    std::printf("    page size: %lld bytes\n", static_cast<long long>(board.answer(front).body.size()));
    print("(b) page \"/\", posts 1-100", serveAndLoad(answer, get), ceiling);

    const QByteArray body = formBody(QStringLiteral("名無し"), QStringLiteral("sage"),
                                     QStringLiteral("今日も楽しみにしています"));
    // The line count before (c) lets the benchmark print how many posts the load stored.
    const qsizetype before = board.lines().size();
    // Content-Length is counted from the encoded body, and the same request bytes are sent again
    // for every post.
    const LoadFigures posts = serveAndLoad(answer, "POST /write.cgi HTTP/1.1\r\nHost: board\r\n"
                                                   "Content-Type: application/x-www-form-urlencoded\r\n"
                                                   "Content-Length: " +
                                                       QByteArray::number(body.size()) + "\r\n\r\n" + body);
    print("(c) posts to /write.cgi", posts, ceiling);
    std::printf("    posts stored: %lld\n", static_cast<long long>(board.lines().size() - before));
    return 0;
}
