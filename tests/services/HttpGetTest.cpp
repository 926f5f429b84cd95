/*
 * Tests httpGet against a local HTTP server that records every request it receives and answers
 * through a handler given at construction. Each test builds an HttpGetRequest with getFrom, sets
 * only the fields it checks (basic credentials, compression, cancel token, total time-out, body
 * bound), and calls httpGet, which returns once it has a reply or has given up. The checks cover
 * both the HttpGetReply (ok, status, body, error) and the headers the server recorded. Every
 * failing case is expected to leave the body empty. The last test checks how httpUrl and
 * serviceUrl build URLs.
 */
#include "services/HttpGet.h"
#include "support/Deflate.h"
#include "support/LocalHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace velmaru;
using namespace std::chrono_literals;

namespace {

// Aims the request at the loopback server's port and leaves every other field at its default, so
// each test sets only what it checks.
HttpGetRequest getFrom(const test::LocalHttpServer& server, const QByteArray& target) {
    HttpGetRequest request;
    request.url = httpUrl(QStringLiteral("127.0.0.1"), server.port(), target);
    return request;
}

// Only the status and body are set; extra headers and the delay stay at their defaults, which send
// the reply at once with no extra header.
test::HttpResponse answer(int status, QByteArray body) {
    test::HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

} // namespace

TEST(HttpGet, SendsTheClientsHeadersAndReturnsTheBody) {
    test::LocalHttpServer server([](const test::HttpRequestSeen&) { return answer(200, "hello"); });
    // The target has a query with a '+', and it must reach the server exactly as written.
    const HttpGetReply reply = httpGet(getFrom(server, "/a?b=c+d"));
    EXPECT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "hello");
    ASSERT_EQ(server.requests().size(), 1);
    const test::HttpRequestSeen request = server.requests().first();
    EXPECT_EQ(request.target, "/a?b=c+d");
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(request.header("Accept"), "text/html, */*");
    // A request without basicAuth must carry no Authorization header at all.
    EXPECT_TRUE(request.header("Authorization").isEmpty());
}

TEST(HttpGet, SendsBasicAuthorisationWithTheFirstRequest) {
    test::LocalHttpServer server([](const test::HttpRequestSeen&) { return answer(200, {}); });
    HttpGetRequest request = getFrom(server, "/admin");
    // The password holds '&' and a space, which Base64 carries as they are, with no URL escaping.
    request.basicAuth = HttpGetRequest::Credentials{"source", "p&ss w"};
    EXPECT_TRUE(httpGet(request).ok);
    // Exactly one request means the credentials go out at once, not only after a 401 challenge.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("Authorization"),
              "Basic " + QByteArray("source:p&ss w").toBase64());
}

TEST(HttpGet, InflatesACompressedReplyWhenAskedTo) {
    // The line is repeated 50 times so the text compresses well and the gzip body clearly differs
    // from it.
    const QByteArray text = QByteArray("srv=a\nprt=8000\n").repeated(50);
    test::LocalHttpServer server([&](const test::HttpRequestSeen&) {
        test::HttpResponse response = answer(200, test::compress(text));
        // The header announces gzip, so the test passes only if httpGet inflates the body before
        // returning it.
        response.extraHeaders = "Content-Encoding: gzip\r\n";
        return response;
    });
    HttpGetRequest request = getFrom(server, "/list");
    request.acceptCompressed = true;
    const HttpGetReply reply = httpGet(request);
    EXPECT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.body, text);
    EXPECT_TRUE(server.requests().first().header("Accept-Encoding").contains("gzip"));
}

TEST(HttpGet, ReportsFailuresWithoutABody) {
    test::LocalHttpServer server([](const test::HttpRequestSeen&) { return answer(404, "gone"); });
    const HttpGetReply missing = httpGet(getFrom(server, "/x"));
    EXPECT_FALSE(missing.ok);
    // A 404 fails, but the reply still keeps the server's status.
    EXPECT_EQ(missing.status, 404);

    // The server is built and destroyed inside the lambda, so its port has just been freed and the
    // connection there is refused; status 0 marks "no HTTP answer at all".
    const int closedPort = [] {
        test::LocalHttpServer gone([](const test::HttpRequestSeen&) { return answer(200, {}); });
        return gone.port();
    }();
    HttpGetRequest toClosedPort;
    toClosedPort.url = httpUrl(QStringLiteral("127.0.0.1"), closedPort, "/");
    const HttpGetReply refused = httpGet(toClosedPort);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.isEmpty());

    HttpGetRequest localFile;
    // A URL that is not http must fail without reading anything.
    localFile.url = "file:///etc/hostname";
    const HttpGetReply notWeb = httpGet(localFile);
    EXPECT_FALSE(notWeb.ok);
    EXPECT_TRUE(notWeb.body.isEmpty());
}

TEST(HttpGet, GivesUpWhenCancelledOrTooSlowWithoutWaitingForTheServer) {
    test::LocalHttpServer server([](const test::HttpRequestSeen&) {
        test::HttpResponse response = answer(200, "late");
        // The one-minute delay means every case has to end by its own means long before any answer
        // arrives.
        response.delay = 60s;
        return response;
    });
    const struct {
        const char* name;
        bool cancelOnceHeld;
        std::function<void(HttpGetRequest&)> prepare;
    } cases[] = {
        {"cancelled while it waits", true, [](HttpGetRequest&) {}},
        {"cancelled before it starts", false, [](HttpGetRequest& request) { request.cancel.cancel(); }},
        {"its own time-out", false, [](HttpGetRequest& request) { request.totalTimeout = 200ms; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpGetRequest request = getFrom(server, "/");
        c.prepare(request);
        // Cancelled once the server holds the request: the wait must end then, not when the reply
        // comes a minute later.
        std::thread canceller;
        if (c.cancelOnceHeld)
            canceller = std::thread([&server, token = request.cancel] {
                test::waitUntil([&] { return !server.requests().isEmpty(); }, test::kWaitTimeout,
                                test::WhileWaiting::HoldEvents);
                token.cancel();
            });
        const HttpGetReply reply = httpGet(request);
        // The join happens before the next case, because the thread holds a reference to server.
        if (canceller.joinable())
            canceller.join();
        EXPECT_FALSE(reply.ok);
        EXPECT_TRUE(reply.body.isEmpty());
    }
    // The server completed no reply: all three ways of giving up happened before the delay ran
    // out.
    EXPECT_EQ(server.answered(), 0);
}

TEST(HttpGet, FailsAReplyLargerThanItsBound) {
    test::LocalHttpServer server(
        [](const test::HttpRequestSeen&) { return answer(200, QByteArray(4097, 'x')); });
    HttpGetRequest bounded = getFrom(server, "/");
    // 4097 bytes against a bound of 4096 fails. With the bound raised to 4097 the same body
    // passes, so a body exactly at the bound is allowed.
    bounded.maxBody = 4096;
    const HttpGetReply tooLarge = httpGet(bounded);
    EXPECT_FALSE(tooLarge.ok);
    EXPECT_TRUE(tooLarge.body.isEmpty());

    bounded.maxBody = 4097;
    EXPECT_EQ(httpGet(bounded).body.size(), 4097);
}

TEST(HttpGet, BracketsIpv6Literals) {
    // Only the IPv6 literal gets brackets, because otherwise its colons would read as a port
    // separator; host names and IPv4 addresses stay bare.
    EXPECT_EQ(httpUrl(QStringLiteral("::1"), 8000, "/a"), "http://[::1]:8000/a");
    EXPECT_EQ(httpUrl(QStringLiteral("radio.example"), 80, "/"), "http://radio.example:80/");
    EXPECT_EQ(serviceUrl(QStringLiteral("127.0.0.1:8080"), "/stats"), "http://127.0.0.1:8080/stats");
}
