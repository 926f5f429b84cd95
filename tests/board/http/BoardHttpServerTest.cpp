/*
 * Starts a BoardHttpServer on a free port and talks to it with raw sockets. The handler records
 * each request under a mutex and answers 201 with two Set-Cookie values. The tests check that the
 * handler gets the path undecoded, with the query split off, and that connections stay open for
 * more requests. They check that bodies are cut one byte past kMaxFormBody and that a huge upload
 * does not hold up other clients. Also covered are idle and slow connections, the idle timeout,
 * oversized request heads, a throwing handler, a port already in use, and stop().
 */
#include "board/http/BoardHttpServer.h"

#include "support/SocketClient.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace velmaru::board {
namespace {

using test::HttpReplySeen;
using test::SocketClient;

QByteArray getRequest(const QByteArray& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: board\r\n\r\n";
}

// Content-Length is taken from the body so that the server reads exactly this body.
QByteArray postRequest(const QByteArray& target, const QByteArray& body) {
    return "POST " + target +
           " HTTP/1.1\r\nHost: board\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A server on a free port whose handler keeps every request and answers with two cookies.
class BoardHttpServerTest : public ::testing::Test {
protected:
    // Default limits unless a test passes its own; port 0 lets the system choose, and the chosen
    // port is kept for the clients.
    void startServer(const HttpServerLimits& limits = {}) {
        ASSERT_TRUE(server.start(
            0, [this](const HttpRequest& request) { return record(request); }, limits))
            << server.startError().toStdString();
        port = server.port();
        ASSERT_NE(port, 0);
    }

    // The handler runs on server threads, so the list is guarded by the mutex.
    HttpReply record(const HttpRequest& request) {
        const std::lock_guard lock(mutex);
        requests.push_back(request);
        return HttpReply{
            201, "text/plain", "seen " + request.path, {"From=%E5%90%8D; Path=/", "Mail=%7F; Path=/"}};
    }

    // Returns a copy taken under the lock, so callers can read it while the server goes on.
    std::vector<HttpRequest> seen() {
        const std::lock_guard lock(mutex);
        return requests;
    }

    // Opens a new connection for each call, apart from any connection a test holds.
    HttpReplySeen exchange(const QByteArray& request) {
        SocketClient client("127.0.0.1", port);
        EXPECT_TRUE(client.send(request));
        return client.readReply();
    }

    std::mutex mutex;
    std::vector<HttpRequest> requests;
    quint16 port = 0;
    BoardHttpServer server; // stops before the requests it writes go
};

TEST_F(BoardHttpServerTest, RawRequestPartsReachTheHandlerOverIPv4AndIPv6) {
    startServer();
    for (const char* address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        SocketClient client(address, port);
        ASSERT_TRUE(client.connected());
        const QByteArray post = postRequest("/a/%2e%2e/x.png?-50", "FROM=%82%A0+b&MESSAGE=c%26d");
        // Inserts a Cookie header just before the blank line: indexOf finds the head's end, and +4
        // skips the four bytes of "\r\n\r\n" to reach the body.
        ASSERT_TRUE(client.send(post.left(post.indexOf("\r\n\r\n")) + "\r\nCookie: From=x; Mail=%7F\r\n\r\n" +
                                post.mid(post.indexOf("\r\n\r\n") + 4)));
        const HttpReplySeen reply = client.readReply();
        EXPECT_EQ(reply.status, 201);
        // The body echoes the path with %2e left encoded and without "?-50", so the server passes
        // the path raw and splits off the query.
        EXPECT_EQ(reply.body, QByteArray("seen /a/%2e%2e/x.png"));
        EXPECT_EQ(reply.headers("Content-Type"), QList<QByteArray>{"text/plain"});
        EXPECT_EQ(reply.headers("Set-Cookie"),
                  (QList<QByteArray>{"From=%E5%90%8D; Path=/", "Mail=%7F; Path=/"}));

        // The same connection carries the next request, whatever its method; an HTTP/1.0 client that
        // asks to keep it is told so.
        ASSERT_TRUE(client.send("GET /?100 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
        const HttpReplySeen second = client.readReply();
        EXPECT_EQ(second.status, 201);
        EXPECT_EQ(second.headers("Connection").value(0).toLower(), QByteArray("keep-alive"));

        const std::vector<HttpRequest> got = seen();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].path, QByteArray("/a/%2e%2e/x.png"));
        EXPECT_EQ(got[0].query, QByteArray("-50"));
        EXPECT_EQ(got[0].body, QByteArray("FROM=%82%A0+b&MESSAGE=c%26d"));
        EXPECT_FALSE(got[0].bodyTooLarge);
        EXPECT_EQ(got[0].cookieHeader, QByteArray("From=x; Mail=%7F"));
        EXPECT_EQ(got[0].remoteAddress, QString::fromLatin1(address));
        EXPECT_EQ(got[1].path, QByteArray("/"));
        EXPECT_EQ(got[1].query, QByteArray("100"));
        EXPECT_TRUE(got[1].body.isEmpty());
        EXPECT_TRUE(got[1].cookieHeader.isEmpty());
        // Cleared so that the next address's requests start again at index 0.
        const std::lock_guard lock(mutex);
        requests.clear();
    }
}

TEST_F(BoardHttpServerTest, BodiesAreKeptUpToOneByteOverTheLimit) {
    struct Case {
        qsizetype sent;
        qsizetype kept;
        bool tooLarge;
    };
    // A body up to the limit is kept whole. Anything longer is kept to one byte past the limit and
    // flagged, even when 1000000 bytes were sent.
    const Case cases[] = {
        {kMaxFormBody, kMaxFormBody, false},
        {kMaxFormBody + 1, kMaxFormBody + 1, true},
        {1000000, kMaxFormBody + 1, true},
    };
    startServer();
    SocketClient client("127.0.0.1", port);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        QByteArray body(c.sent, 'a');
        // The last byte differs, so a body that was cut short cannot look like one kept whole.
        body[c.sent - 1] = 'z';
        ASSERT_TRUE(client.send(postRequest("/write.cgi", body)));
        ASSERT_EQ(client.readReply().status, 201);
        const HttpRequest got = seen().back();
        EXPECT_EQ(got.body, body.left(c.kept));
        EXPECT_EQ(got.bodyTooLarge, c.tooLarge);
    }
}

TEST_F(BoardHttpServerTest, AHugeBodyIsNotStoredAndOthersAreAnsweredMeanwhile) {
    startServer();
    // 100,000,000 bytes in 1 MiB chunks; this is not a whole number of chunks, so std::min cuts
    // the last one.
    constexpr qsizetype kDeclared = 100'000'000;
    constexpr qsizetype kChunk = 1 << 20;
    SocketClient uploader("127.0.0.1", port);
    ASSERT_TRUE(uploader.send("POST /write.cgi HTTP/1.1\r\nHost: board\r\nContent-Length: " +
                              QByteArray::number(kDeclared) + "\r\n\r\n"));
    const QByteArray chunk(kChunk, 'x');
    for (qsizetype sent = 0; sent < kDeclared; sent += kChunk) {
        ASSERT_TRUE(uploader.send(chunk.left(std::min(kChunk, kDeclared - sent))));
        // After eleven chunks another client must get an answer while the upload goes on.
        if (sent == 10 * kChunk) {
            ASSERT_EQ(exchange(getRequest("/meanwhile")).status, 201);
        }
    }
    ASSERT_EQ(uploader.readReply().status, 201);
    const std::vector<HttpRequest> got = seen();
    ASSERT_EQ(got.size(), 2u);
    // /meanwhile is recorded first because the upload reaches the handler only after its body has
    // been fully received.
    EXPECT_EQ(got[0].path, QByteArray("/meanwhile"));
    EXPECT_EQ(got[1].body.size(), kMaxFormBody + 1);
    EXPECT_TRUE(got[1].bodyTooLarge);
}

// A thousand sockets are more than the usual soft limit of open files allows.
void allowManyOpenFiles() {
    // Raises the soft limit to the hard one; the test needs at least 2500 descriptors.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = files.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
    ASSERT_GE(files.rlim_cur, 2500u) << "the hard limit of open files is too low for this test";
}

TEST_F(BoardHttpServerTest, IdleAndDrippingConnectionsLeaveTheThreadsToOthers) {
    allowManyOpenFiles();
    startServer();
    std::deque<SocketClient> idle;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(idle.emplace_back("127.0.0.1", port).connected());
    // More slow clients than the pool has threads, each in the middle of its headers.
    std::deque<SocketClient> dripping;
    // Twice the default thread count, each connection stopped in the middle of a header line.
    for (unsigned i = 0; i < 2 * HttpServerLimits().threads; ++i) {
        dripping.emplace_back("127.0.0.1", port);
        ASSERT_TRUE(dripping.back().send("GET / HTTP/1.1\r\nHost: board\r\nX-Slow: "));
    }
    constexpr int kRounds = 20;
    // Each round feeds every slow client one byte, and a whole request must still be answered.
    for (int round = 0; round < kRounds; ++round) {
        for (SocketClient& slow : dripping)
            ASSERT_TRUE(slow.send("a"));
        ASSERT_EQ(exchange(getRequest("/round")).status, 201) << "round " << round;
    }
    EXPECT_EQ(seen().size(), static_cast<std::size_t>(kRounds)); // only the whole requests
    // A 0 ms check: the slow connections are still open, not closed for being slow.
    for (SocketClient& slow : dripping)
        EXPECT_FALSE(slow.closedByPeer(std::chrono::milliseconds(0)));
}

TEST_F(BoardHttpServerTest, AConnectionThatStaysSilentIsClosedAfterTheIdleTime) {
    HttpServerLimits limits;
    // A one-second idle time; the 15 s wait leaves room for a slow machine.
    limits.idleTimeout = std::chrono::seconds(1);
    startServer(limits);
    SocketClient silent("127.0.0.1", port);
    ASSERT_TRUE(silent.send("GET / HTTP/1.1\r\n"));
    EXPECT_TRUE(silent.closedByPeer(std::chrono::seconds(15)));
    EXPECT_TRUE(seen().empty());
}

TEST_F(BoardHttpServerTest, OversizedRequestHeadsAreRefusedWithoutTheHandler) {
    // A 40 KiB target in one case and a 40 KiB header in the other; both must get a 4xx reply
    // without reaching the handler.
    const QByteArray huge(40 * 1024, 'a');
    const QByteArray cases[] = {
        getRequest("/" + huge),
        "GET / HTTP/1.1\r\nHost: board\r\nX-Huge: " + huge + "\r\n\r\n",
    };
    startServer();
    for (const QByteArray& request : cases) {
        SocketClient client("127.0.0.1", port);
        ASSERT_TRUE(client.send(request));
        const HttpReplySeen reply = client.readReply();
        EXPECT_GE(reply.status, 400) << reply.head.toStdString();
        EXPECT_LT(reply.status, 500);
    }
    EXPECT_TRUE(seen().empty());
}

TEST_F(BoardHttpServerTest, AFailingHandlerGetsAServerError) {
    // Every call throws, so each request must get a 500 reply and the server must keep accepting.
    ASSERT_TRUE(server.start(0, [](const HttpRequest&) -> HttpReply { throw std::runtime_error("broken"); }));
    port = server.port();
    EXPECT_EQ(exchange(getRequest("/")).status, 500);
    EXPECT_EQ(exchange(getRequest("/")).status, 500); // and the server lives on
}

TEST_F(BoardHttpServerTest, ATakenPortIsRefusedAndStopFreesItWithConnectionsOpen) {
    startServer();
    BoardHttpServer second;
    // The port is already taken by the first server, so the start fails and gives an error text.
    EXPECT_FALSE(second.start(port, [](const HttpRequest&) { return HttpReply(); }));
    EXPECT_FALSE(second.startError().isEmpty());

    SocketClient idle("127.0.0.1", port);
    SocketClient halfway("::1", port);
    // Promises 100 bytes but sends only five, so this connection is left waiting for its body when
    // stop() is called.
    ASSERT_TRUE(halfway.send("POST / HTTP/1.1\r\nHost: board\r\nContent-Length: 100\r\n\r\nFROM="));
    ASSERT_EQ(exchange(getRequest("/")).status, 201);
    // stop() must close both the idle and the unfinished connection and release the port for
    // another server.
    server.stop();
    EXPECT_FALSE(server.listening());
    EXPECT_TRUE(idle.closedByPeer());
    EXPECT_TRUE(halfway.closedByPeer());

    ASSERT_TRUE(second.start(port, [](const HttpRequest&) {
        return HttpReply{200, "text/plain", "again", {}};
    })) << second.startError().toStdString();
    EXPECT_EQ(exchange(getRequest("/")).body, QByteArray("again"));
}

} // namespace
} // namespace velmaru::board
