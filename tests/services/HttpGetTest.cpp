#include "services/HttpGet.h"
#include "support/Deflate.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velmaru;
using namespace std::chrono_literals;

namespace {

HttpGetRequest getFrom(const test::LocalHttpServer& server, const QByteArray& target) {
    HttpGetRequest request;
    request.url = httpUrl(QStringLiteral("127.0.0.1"), server.port(), target);
    return request;
}

test::HttpResponse answer(int status, QByteArray body) {
    test::HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

} // namespace

TEST(HttpGet, SendsTheClientsHeadersAndReturnsTheBody) {
    test::LocalHttpServer server([](const test::HttpRequestSeen&) { return answer(200, "hello"); });
    const HttpGetReply reply = httpGet(getFrom(server, "/a?b=c+d"));
    EXPECT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "hello");
    ASSERT_EQ(server.requests().size(), 1);
    const test::HttpRequestSeen request = server.requests().first();
    EXPECT_EQ(request.target, "/a?b=c+d");
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(request.header("Accept"), "text/html, */*");
    EXPECT_TRUE(request.header("Authorization").isEmpty());
}

TEST(HttpGet, SendsBasicAuthorisationWithTheFirstRequest) {
    test::LocalHttpServer server([](const test::HttpRequestSeen&) { return answer(200, {}); });
    HttpGetRequest request = getFrom(server, "/admin");
    request.basicAuth = HttpGetRequest::Credentials{"source", "p&ss w"};
    EXPECT_TRUE(httpGet(request).ok);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().header("Authorization"),
              "Basic " + QByteArray("source:p&ss w").toBase64());
}

TEST(HttpGet, InflatesACompressedReplyWhenAskedTo) {
    const QByteArray text = QByteArray("srv=a\nprt=8000\n").repeated(50);
    test::LocalHttpServer server([&](const test::HttpRequestSeen&) {
        test::HttpResponse response = answer(200, test::compress(text));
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
    EXPECT_EQ(missing.status, 404);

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
    localFile.url = "file:///etc/hostname";
    const HttpGetReply notWeb = httpGet(localFile);
    EXPECT_FALSE(notWeb.ok);
    EXPECT_TRUE(notWeb.body.isEmpty());
}

TEST(HttpGet, GivesUpWhenCancelledOrTooSlow) {
    test::LocalHttpServer server([](const test::HttpRequestSeen&) {
        test::HttpResponse response = answer(200, "late");
        response.delay = 3s;
        return response;
    });
    std::atomic<bool> cancel = false;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    HttpGetRequest cancellable = getFrom(server, "/");
    cancellable.cancel = &cancel;
    const HttpGetReply cancelled = httpGet(cancellable);
    canceller.join();
    EXPECT_FALSE(cancelled.ok);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);

    HttpGetRequest impatient = getFrom(server, "/");
    impatient.totalTimeout = 200ms;
    const HttpGetReply timedOut = httpGet(impatient);
    EXPECT_FALSE(timedOut.ok);
}

TEST(HttpGet, BracketsIpv6Literals) {
    EXPECT_EQ(httpUrl(QStringLiteral("::1"), 8000, "/a"), "http://[::1]:8000/a");
    EXPECT_EQ(httpUrl(QStringLiteral("radio.example"), 80, "/"), "http://radio.example:80/");
    EXPECT_EQ(serviceUrl(QStringLiteral("127.0.0.1:8080"), "/stats"), "http://127.0.0.1:8080/stats");
}
