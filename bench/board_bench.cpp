// The board's HTTP server under load: 50 keep-alive connections from one client thread, each sending
// its next request as soon as its reply is in, against (a) a fixed 1 KB body, the server's ceiling,
// (b) a page of 100 posts out of a 1,000-line log rendered from the standard design under one lock, as
// the board renders it, and (c) posts appended to a list under that lock. Loopback only; each run is
// bounded in time. Figures, not pass/fail.
#include "board/BoardHttpServer.h"
#include "board/LogLine.h"
#include "board/PageParts.h"
#include "board/TemplateCache.h"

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
#include <mutex>
#include <vector>

using namespace velmaru::board;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kConnections = 50;
constexpr std::chrono::seconds kRunTime{3};

struct LoadFigures {
    std::size_t replies = 0;
    std::size_t failures = 0;
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
};

// One keep-alive connection of the load client.
struct LoadConnection {
    int fd = -1;
    QByteArray received;
    Clock::time_point sentAt;
};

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
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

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
    if (field < 0 || field > headEnd)
        return -1;
    const qsizetype valueStart = field + kLengthField.size();
    const qsizetype length =
        received.mid(valueStart, received.indexOf("\r\n", valueStart) - valueStart).toLongLong();
    return received.size() >= headEnd + 4 + length ? headEnd + 4 + length : 0;
}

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
        if (::poll(waiting.data(), waiting.size(), 100) <= 0)
            continue;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            LoadConnection& connection = connections[i];
            if (connection.fd < 0 || (waiting[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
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
            if (length == 0)
                continue;
            const Clock::time_point now = Clock::now();
            if (length < 0 || !connection.received.startsWith("HTTP/1.1 200")) {
                ++figures.failures;
                connection.received.clear();
            } else {
                latencies.push_back(now - connection.sentAt);
                connection.received.remove(0, length);
            }
            connection.sentAt = now;
            if (!sendAll(connection.fd, request))
                ++figures.failures;
        }
    }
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

// A board of 999 posts, every one a few lines of Japanese text; half of the posters left a mail.
QStringList boardLog() {
    QStringList log{headerLine(QStringLiteral("ベルマル実況板"))};
    for (int number = 1; number < 1000; ++number)
        log.append(QStringList{
            QString::number(number), QStringLiteral("名無しさん"),
            number % 2 == 0 ? QStringLiteral("sage") : QString(),
            QStringLiteral("今日の放送も楽しみにしています。<br>リクエストは%1番の曲でお願いします！")
                .arg(number),
            QString::number(1733000000 + number * 60), QStringLiteral("Ab3dE6gH9jK")}
                       .join(QLatin1Char('\t')));
    return log;
}

// Renders a listener's page of the posts 1 to 100 as the board does, under its lock.
class PageRenderer {
public:
    explicit PageRenderer(const QString& designPath) : log_(boardLog()) {
        templates_.selectDesign(designPath);
    }

    HttpReply page() {
        const std::lock_guard lock(mutex_);
        const qsizetype lines = log_.size();
        QString html = pageHead(templates_.text(Section::Head), splitLogLine(log_[0]).value(1),
                                int(lines - 1), Viewer::Listener, {});
        const QString each = templates_.text(Section::Each);
        for (qsizetype number = 1; number <= std::min<qsizetype>(100, lines - 1); ++number)
            html += postBlock(each, splitLogLine(log_[number]), Viewer::Listener, true);
        html += postForm(templates_.text(Section::Form), {}, {}, Viewer::Listener);
        html += templates_.text(Section::Foot);
        return HttpReply{200, "text/html; charset=utf-8", html.toUtf8(), {}};
    }

private:
    std::mutex mutex_;
    QStringList log_;
    TemplateCache templates_;
};

// Appends each posted body to a list under one lock, as the board stores a post.
class PostSink {
public:
    HttpReply post(const HttpRequest& request) {
        const std::lock_guard lock(mutex_);
        lines_.push_back(request.body);
        return HttpReply{200, "text/plain", "OK", {}};
    }

private:
    std::mutex mutex_;
    std::vector<QByteArray> lines_;
};

LoadFigures serveAndLoad(const HttpHandler& handler, const QByteArray& request) {
    BoardHttpServer server;
    if (!server.start(0, handler)) {
        std::fprintf(stderr, "board_bench: %s\n", qPrintable(server.startError()));
        return {};
    }
    return runLoad(server.port(), request);
}

void print(const char* name, const LoadFigures& figures) {
    std::printf("%-28s %9.0f requests/s   p50 %6.2f ms   p99 %6.2f ms   (%zu replies, %zu failures)\n", name,
                figures.perSecond, figures.p50Ms, figures.p99Ms, figures.replies, figures.failures);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QByteArray get = "GET / HTTP/1.1\r\nHost: board\r\n\r\n";

    const HttpReply fixed{200, "text/html; charset=utf-8", QByteArray(1024, 'x'), {}};
    const LoadFigures ceiling = serveAndLoad([&fixed](const HttpRequest&) { return fixed; }, get);
    print("(a) fixed 1 KB body", ceiling);

    PageRenderer renderer(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/bbs/template/standard/standard.dsn"));
    std::printf("    page size: %lld bytes\n", static_cast<long long>(renderer.page().body.size()));
    const LoadFigures pages = serveAndLoad([&renderer](const HttpRequest&) { return renderer.page(); }, get);
    print("(b) page of 100 posts", pages);
    std::printf("    (b)/(a): %.2f\n", ceiling.perSecond > 0 ? pages.perSecond / ceiling.perSecond : 0.0);

    PostSink sink;
    const QByteArray body = "FROM=%96%BC%96%B3%82%B5&MAIL=sage&MESSAGE=%8D%A1%93%FA%82%E0%8Ay%82%B5%82%DD";
    const LoadFigures posts = serveAndLoad([&sink](const HttpRequest& request) { return sink.post(request); },
                                           "POST /write.cgi HTTP/1.1\r\nHost: board\r\nContent-Length: " +
                                               QByteArray::number(body.size()) + "\r\n\r\n" + body);
    print("(c) posts", posts);
    return 0;
}
