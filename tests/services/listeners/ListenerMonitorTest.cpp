// The listener poll against a loopback stand-in for the directory's statistics host and for a
// SHOUTcast server's status page.
#include "services/listeners/ListenerMonitor.h"
#include "core/ServiceConfig.h"
#include "core/TextCodec.h"
#include "services/listeners/ListenerCount.h"
#include "support/Deflate.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedServices.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using namespace velmaru;
using namespace std::chrono_literals;
using velmaru::test::HttpRequestSeen;
using velmaru::test::HttpResponse;
using velmaru::test::waitUntil;

namespace {

const QString DirectoryServer = QStringLiteral("std1.tonra.example");

QByteArray listWith(const QString& server, const QString& pageAddress) {
    return cp932::encode(QStringLiteral("srv=other\nprt=8000\nmnt=/live\nCLN=99\n\nsrv=") + server +
                         QStringLiteral("\nprt=8000\nmnt=/live\nCLN=3\nCLNS=10\nMAX=5\nDJ=ふみ\nSURL=") +
                         pageAddress + QStringLiteral("\n"));
}

class ListenerMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.onAir = true;
        view.fields.DServer = DirectoryServer;
        view.fields.DPort = 8000;
        view.fields.DMount = QStringLiteral("/live");
        QObject::connect(&monitor, &TListenerMonitor::resultHandedOver, [this](int kind, int value) {
            results.append({kind, value});
        });
    }
    void serve(HttpResponse response) {
        const std::lock_guard lock(mutex);
        reply = std::move(response);
    }

    // One tick and the poll it starts, to its end.
    bool poll() {
        results.clear();
        return monitor.tick() && waitUntil([this] { return !monitor.polling(); });
    }

    std::mutex mutex;
    HttpResponse reply;
    test::LocalHttpServer server{[this](const HttpRequestSeen&) {
        const std::lock_guard lock(mutex);
        return reply;
    }};
    test::ScopedServiceConfig services{
        test::servicesWithLocalHost(&ServiceConfig::DirectoryStatisticsHost, server.port())};
    MonitorSessionView view;
    TListenerMonitor monitor{[this] { return view; }};
    ListenerCounts results;
};

} // namespace

TEST_F(ListenerMonitorTest, FindsTheBroadcastInTheListPlainOrCompressed) {
    const QByteArray list = listWith(DirectoryServer, QStringLiteral("http://tonra.example/p/1"));
    const struct {
        const char* name;
        QByteArray body;
        QByteArray headers;
    } cases[] = {
        {"plain", list, {}},
        {"gzip transfer", test::compress(list), "Content-Encoding: gzip\r\n"},
        {"gzip body without a header", test::compress(list), {}},
        {"zlib body without a header", test::compress(list, test::Wrapper::Zlib), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve({200, c.body, c.headers});
        ASSERT_TRUE(poll());
        EXPECT_EQ(results, (ListenerCounts{{ListenerCount::Listed, 0},
                                           {ListenerCount::Listed, 1},
                                           {ListenerCount::Listeners, 3},
                                           {ListenerCount::TotalListeners, 10},
                                           {ListenerCount::MaxListeners, 5},
                                           {ListenerCount::PollEnd, 0}}));
        EXPECT_TRUE(monitor.TonraText().contains(QStringLiteral("DJ=ふみ")));
    }
    const QList<HttpRequestSeen> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests.first().target, "/stats/list.v2.zdat");
    EXPECT_TRUE(requests.first().header("Accept-Encoding").contains("gzip"));
    EXPECT_EQ(monitor.Count(), 4);
}

TEST_F(ListenerMonitorTest, AHostileListIsWalkedWithinItsBounds) {
    // A small gzip that inflates to millions of empty records, then the own record with thousands of
    // lines more than a record has.
    const QByteArray list = QByteArray(4 * 1024 * 1024, '\n') + listWith(DirectoryServer, {}) +
                            QByteArray("x=1\n").repeated(5000);
    const struct {
        const char* name;
        QByteArray headers;
    } cases[] = {{"gzip transfer", "Content-Encoding: gzip\r\n"}, {"gzip body without a header", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve({200, test::compress(list), c.headers});
        ASSERT_TRUE(poll());
        EXPECT_EQ(results, (ListenerCounts{{ListenerCount::Listed, 0},
                                           {ListenerCount::Listed, 1},
                                           {ListenerCount::Listeners, 3},
                                           {ListenerCount::TotalListeners, 10},
                                           {ListenerCount::MaxListeners, 5},
                                           {ListenerCount::PollEnd, 0}}));
        EXPECT_EQ(monitor.TonraText().size(), 1000);
    }
}

TEST_F(ListenerMonitorTest, GoingAwayWhileTheListIsReadHandsNothingOver) {
    // Millions of empty records: the walk is still under way when the monitor goes.
    serve({200, QByteArray(8 * 1024 * 1024, '\n') + listWith(DirectoryServer, {}), {}});
    auto reading = std::make_unique<TListenerMonitor>([this] { return view; });
    int handedOver = 0;
    QObject::connect(reading.get(), &TListenerMonitor::resultHandedOver, [&] { ++handedOver; });
    ASSERT_TRUE(reading->tick());
    ASSERT_TRUE(waitUntil([this] { return server.answered() == 1; }, test::kWaitTimeout,
                          test::WhileWaiting::HoldEvents));
    reading.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(handedOver, 0);
}

TEST_F(ListenerMonitorTest, AFailedListShowsTheBroadcastAsNotListed) {
    serve({404, {}, {}});
    ASSERT_TRUE(poll());
    EXPECT_EQ(results, (ListenerCounts{{ListenerCount::Listed, 0}, {ListenerCount::PollEnd, 0}}));
}

TEST_F(ListenerMonitorTest, AsksTheShoutcastServersStatusPageWithTheEncodedPassword) {
    view.fields.DType = ServerTypeShoutcast;
    view.fields.DServer = QStringLiteral("127.0.0.1");
    view.fields.DPort = server.port();
    view.fields.DPassword = QStringLiteral("p&ss #%w");
    serve({200,
           "<SHOUTCASTSERVER><CURRENTLISTENERS>12</CURRENTLISTENERS><PEAKLISTENERS>15</PEAKLISTENERS>"
           "<REPORTEDLISTENERS>30</REPORTEDLISTENERS></SHOUTCASTSERVER>",
           {}});
    ASSERT_TRUE(poll());
    EXPECT_EQ(results, (ListenerCounts{{ListenerCount::Listeners, 12},
                                       {ListenerCount::TotalListeners, 30},
                                       {ListenerCount::MaxListeners, 15},
                                       {ListenerCount::PollEnd, 0}}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, "/admin.cgi?pass=p%26ss+%23%25w&mode=viewxml");

    // A failed request drops the counts to 0.
    serve({500, {}, {}});
    ASSERT_TRUE(poll());
    EXPECT_EQ(results, (ListenerCounts{{ListenerCount::Listeners, 0},
                                       {ListenerCount::TotalListeners, 0},
                                       {ListenerCount::MaxListeners, 0},
                                       {ListenerCount::PollEnd, 0}}));
}

TEST_F(ListenerMonitorTest, AsksNothingWhileOfflineOrOffAir) {
    serve({200, listWith(DirectoryServer, {}), {}});
    const struct {
        const char* name;
        bool onAir;
        bool offline;
    } cases[] = {{"off air", false, false}, {"offline test", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.onAir = c.onAir;
        view.offlineMode = c.offline;
        EXPECT_EQ(monitor.tick(), c.onAir);
        ASSERT_TRUE(waitUntil([this] { return !monitor.polling(); }));
        test::runEventsFor(100ms);
        EXPECT_TRUE(results.isEmpty());
        EXPECT_TRUE(server.requests().isEmpty());
    }
    view.onAir = false;
    monitor.tick();
    EXPECT_EQ(monitor.Count(), 0);
}

TEST_F(ListenerMonitorTest, TakesThePageAddressOncePerBroadcastOnTheDirectorysServers) {
    QStringList announced;
    QObject::connect(&monitor, &TListenerMonitor::directoryPageAddressChanged,
                     [&](const QString& address) { announced << address; });
    serve({200, listWith(DirectoryServer, QStringLiteral("http://tonra.example/p/1")), {}});
    ASSERT_TRUE(poll());
    serve({200, listWith(DirectoryServer, QStringLiteral("http://tonra.example/p/2")), {}});
    ASSERT_TRUE(poll());
    EXPECT_EQ(monitor.directoryPageAddress(), QStringLiteral("http://tonra.example/p/1"));

    // The next broadcast takes it again; one on another host takes none.
    monitor.forgetPageAddress();
    ASSERT_TRUE(poll());
    EXPECT_EQ(monitor.directoryPageAddress(), QStringLiteral("http://tonra.example/p/2"));
    monitor.forgetPageAddress();
    view.fields.DServer = QStringLiteral("icecast.example.org");
    serve({200, listWith(view.fields.DServer, QStringLiteral("http://tonra.example/p/3")), {}});
    ASSERT_TRUE(poll());
    EXPECT_TRUE(monitor.directoryPageAddress().isEmpty());
    EXPECT_EQ(announced, (QStringList{QStringLiteral("http://tonra.example/p/1"), QString(),
                                      QStringLiteral("http://tonra.example/p/2"), QString()}));
}

TEST_F(ListenerMonitorTest, OnePollAtATimeAndGoingAwayDoesNotWaitForTheServer) {
    serve({200, listWith(DirectoryServer, {}), {}, 60s});
    auto slow = std::make_unique<TListenerMonitor>([this] { return view; });
    ASSERT_TRUE(slow->tick());
    ASSERT_TRUE(waitUntil([this] { return !server.requests().isEmpty(); }));
    EXPECT_TRUE(slow->tick()); // still running: counted, but no second request
    EXPECT_EQ(slow->Count(), 2);
    slow.reset();
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.answered(), 0) << "going away waited for the server's reply";
}
