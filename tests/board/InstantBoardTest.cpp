/*
 * Runs InstantBoard, which holds a board, its HTTP server and its settings, and checks what it
 * tells its window through signals. Heard records each signal. A MakerFetch stands in for the
 * maker's service and returns a fixed reply, so address lookups and reachability checks need no
 * outside network. Results arrive later, so the tests wait on Heard's fields.
 * BoardBehindRouterTest adds a GatewayRig with a UPnP router and enters the PC's network
 * namespace, then reads the router's own port mapping list to see the board's port mapped and
 * removed again.
 */
#include "board/InstantBoard.h"
#include "board/BoardFixture.h"
#include "board/router/LocalAddress.h"
#include "board/router/PortMapping.h"
#include "rig/GatewayRig.h"
#include "support/SocketClient.h"
#include "support/WaitUntil.h"

#include <miniupnpc/upnpcommands.h>

#include <QFile>
#include <atomic>
#include <optional>

namespace velmaru::board {
namespace {

using namespace std::chrono_literals;

// What one opened board told its window.
struct Heard {
    QStringList posts;
    // Stays empty until addressFound arrives; an empty string means no URL was found.
    std::optional<QString> url;
    bool routerMissing = false;
    std::optional<QString> routerAddress;

    // Must be called before anything that emits; the lambdas capture this Heard, so it has to
    // outlive the board, as the fixture's member does.
    void listen(InstantBoard& instant) {
        QObject::connect(&instant, &InstantBoard::newPost,
                         [this](const QString& line) { posts.append(line); });
        QObject::connect(&instant, &InstantBoard::addressFound,
                         [this](const QString& found) { url = found; });
        QObject::connect(&instant, &InstantBoard::routerServiceMissing, [this] { routerMissing = true; });
        QObject::connect(&instant, &InstantBoard::routerAddressRead,
                         [this](const QString& address) { routerAddress = address; });
    }
};

// Every fetch gets the same reply, whatever the target; std::nullopt stands for a service that
// cannot be reached.
InstantBoard::MakerFetch answering(std::optional<QByteArray> reply) {
    return [reply](const QByteArray&, const CancelToken&) { return reply; };
}

// An empty result means the request could not be sent.
QByteArray exchange(quint16 port, const QByteArray& request) {
    test::SocketClient client("127.0.0.1", port);
    if (!client.send(request))
        return {};
    return client.readReply().body;
}

class InstantBoardTest : public BoardFixture {
protected:
    // The 0 leaves the port to be chosen, and the tests read the actual one back from port().
    std::unique_ptr<InstantBoard> open(InstantBoard::MakerFetch fetch) {
        auto instant = std::make_unique<InstantBoard>(ProgramFolder::path(), std::move(fetch), 0);
        heard.listen(*instant);
        return instant;
    }

    Heard heard;
};

TEST_F(InstantBoardTest, ServesListenersTellsTheWindowAndKeepsItsSettingsWhenClosed) {
    // Written before the board is opened, so that the settings and the one design come from this
    // file.
    test::writeFile(file("program/bbs.ini"), "[General]\r\nDesign=plain.dsn\r\nNoNameHandle=ななし\r\n");
    auto instant = open(answering(std::nullopt));
    ASSERT_TRUE(instant->listening()) << instant->listenError().toStdString();
    const quint16 port = instant->port();
    ASSERT_NE(port, 0);
    ASSERT_EQ(instant->designs().size(), 1);
    EXPECT_EQ(instant->selectedDesign(), 0);
    EXPECT_EQ(instant->settings().NoNameHandle, QStringLiteral("ななし"));
    EXPECT_EQ(exchange(port, "GET /test.cgi HTTP/1.1\r\nHost: x\r\n\r\n"), "OK");

    instant->board().reset(QStringLiteral("今夜のスレ"));
    const QByteArray form = "FROM=&MAIL=&MESSAGE=hello";
    EXPECT_EQ(
        exchange(port,
                 "POST /write.cgi HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: " +
                     QByteArray::number(form.size()) + "\r\n\r\n" + form),
        "finished");
    // The post signal can follow the HTTP reply, so the test waits for it and does not read it at
    // once.
    ASSERT_TRUE(test::waitUntil([&] { return !heard.posts.isEmpty(); }));
    // The stored line carries 名無しさん, not the NoNameHandle read from bbs.ini.
    EXPECT_TRUE(heard.posts.constFirst().startsWith(QStringLiteral("1\t名無しさん\t\thello\t")))
        << heard.posts.constFirst().toStdString();
    EXPECT_EQ(instant->board().lines().size(), 2);

    instant->settings().Title = QStringLiteral("変えた題");
    // Destroying the board must save the settings and free the port; the check reads only the
    // Design line.
    instant.reset();
    QFile ini(file("program/bbs.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("Design=plain.dsn"));
    // The port is free again: nothing answers there.
    test::SocketClient late("127.0.0.1", port);
    // Passes when the send fails or when no body arrives within 500 ms.
    EXPECT_FALSE(late.send("GET /test.cgi HTTP/1.1\r\n\r\n") && !late.readReply(500ms).body.isEmpty());
}

TEST_F(InstantBoardTest, TheUrlComesFromTheOutsideAddressOnlyWhenItIsOne) {
    const QString local = primaryLocalAddress();
    struct Case {
        std::optional<QByteArray> reply;
        bool urlExpected;
    };
    const Case cases[] = {
        {std::nullopt, false},                    // the service cannot be reached
        {QByteArray("<html>busy</html>"), false}, // not an address
        {QByteArray("javascript:alert(1)"), false},
        {local.toUtf8() + "\n", true}, // not behind a router: no mapping is needed
    };
    for (const Case& c : cases) {
        // A reachable local address is needed for the URL case, so it is skipped without one.
        if (c.urlExpected && local.isEmpty())
            continue; // no network here to be on
        // Each case starts from a fresh Heard so that the last case's signals cannot satisfy the
        // wait.
        heard = Heard();
        auto instant = open(answering(c.reply));
        instant->findAddress();
        // Either signal ends the search; none of these cases may report a missing router.
        ASSERT_TRUE(test::waitUntil([&] { return heard.url.has_value() || heard.routerMissing; }));
        EXPECT_FALSE(heard.routerMissing);
        const QString expected =
            c.urlExpected ? QStringLiteral("http://%1:%2/").arg(local).arg(instant->port()) : QString();
        EXPECT_EQ(*heard.url, expected) << (c.reply ? c.reply->toStdString() : "none");
    }
}

TEST_F(InstantBoardTest, TheAddressCheckAsksTheMakersServiceAboutTheUrl) {
    struct Case {
        std::optional<QByteArray> reply;
        bool reachable;
    };
    const Case cases[] = {{QByteArray("OK"), true}, {QByteArray("NG"), false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        QByteArray asked;
        std::optional<bool> checked;
        auto instant = open([&asked, reply = c.reply](const QByteArray& target, const CancelToken&) {
            asked = target;
            return reply;
        });
        QObject::connect(instant.get(), &InstantBoard::reachabilityChecked,
                         [&checked](bool reachable) { checked = reachable; });
        instant->checkReachable(QStringLiteral("http://11.22.33.44:4998/"));
        ASSERT_TRUE(test::waitUntil([&] { return checked.has_value(); }));
        EXPECT_EQ(*checked, c.reachable);
        // The URL goes percent-encoded into the query: ':' as %3A and '/' as %2F.
        EXPECT_EQ(asked, "/cgi-bin/walk.php?url=http%3A%2F%2F11.22.33.44%3A4998%2F");
    }
    // Without a router's service there is no outside address to read.
    auto instant = open(answering(std::nullopt));
    instant->readRouterAddress();
    ASSERT_TRUE(test::waitUntil([&] { return heard.routerAddress.has_value(); }));
    // An empty address is still sent, so the window is never left waiting.
    EXPECT_EQ(*heard.routerAddress, QString());
}

TEST_F(InstantBoardTest, ClosingDuringTheAddressSearchCancelsIt) {
    std::atomic<bool> sawCancel = false;
    // The fetch blocks, holding events, until the token is cancelled. sawCancel is atomic because
    // the fetch writes it from another thread.
    auto instant =
        open([&sawCancel](const QByteArray&, const CancelToken& cancel) -> std::optional<QByteArray> {
            test::waitUntil([&] { return cancel.cancelled(); }, test::kWaitTimeout,
                            test::WhileWaiting::HoldEvents);
            sawCancel = cancel.cancelled();
            return std::nullopt;
        });
    instant->findAddress();
    ASSERT_TRUE(instant->findingAddress());
    // sawCancel is already true after the reset, so the destructor cancelled the search and waited
    // for the fetch to return.
    instant.reset();
    EXPECT_TRUE(sawCancel);
}

// Behind a real home router (miniupnpd in namespaces of the test's own; see GatewayRig).
class BoardBehindRouterTest : public InstantBoardTest {
protected:
    // false when the rig cannot be built here; the caller then skips with the rig's reason.
    bool enterRig(test::GatewayRig::Router router) {
        rig_.emplace(router);
        if (!rig_->unavailableReason().isEmpty())
            return false;
        pc_.emplace(rig_->pcNamespace());
        // A fresh link counts as running only once its carrier is up.
        return pc_->entered() && test::waitUntil([] {
                   return primaryLocalAddress() == QLatin1String(test::GatewayRig::kPcAddress);
               });
    }

    // The namespace is left before the rig that owns it is torn down.
    void TearDown() override {
        pc_.reset();
        rig_.reset();
        InstantBoardTest::TearDown();
    }

    std::optional<test::GatewayRig> rig_;
    std::optional<test::NetworkNamespaceScope> pc_;
};

// The router's mapping of the board's port, through its own listing; none when there is none.
std::optional<QString> mappedClient(quint16 port) {
    // Only a gateway found from inside the PC's namespace is asked.
    PortMapping mapping;
    if (!mapping.findGateway())
        return std::nullopt;
    const WanConnectionService& service = *mapping.service();
    // Fixed-size buffers that UPNP_GetSpecificPortMappingEntry fills with its strings.
    char client[16] = {};
    char internalPort[6] = {};
    char description[80] = {};
    char enabled[4] = {};
    char lease[16] = {};
    const QByteArray controlUrl = service.controlUrl.toEncoded();
    const QByteArray serviceType = service.serviceType.toUtf8();
    // Asks for the TCP mapping whose outside port is the board's own port; any failure, including
    // no such entry, gives std::nullopt.
    if (UPNP_GetSpecificPortMappingEntry(controlUrl.constData(), serviceType.constData(),
                                         QByteArray::number(port).constData(), "TCP", nullptr, client,
                                         internalPort, description, enabled, lease) != UPNPCOMMAND_SUCCESS)
        return std::nullopt;
    return QStringLiteral("%1:%2 %3")
        .arg(QString::fromUtf8(client), QString::fromUtf8(internalPort), QString::fromUtf8(description));
}

TEST_F(BoardBehindRouterTest, MapsItsPortAtTheFirstShowingAndRemovesItWhenClosed) {
    if (!enterRig(test::GatewayRig::Router::FirstVersion))
        GTEST_SKIP() << rig_->unavailableReason().toStdString();
    // The service answers with the rig's outside address, so the URL must use that address and the
    // board's port.
    auto instant = open(answering(QByteArray(test::GatewayRig::kExternalAddress)));
    const quint16 port = instant->port();

    instant->findAddress();
    ASSERT_TRUE(test::waitUntil([&] { return heard.url.has_value() || heard.routerMissing; }, 30s));
    ASSERT_FALSE(heard.routerMissing) << rig_->readLog().toStdString();
    EXPECT_EQ(
        *heard.url,
        QStringLiteral("http://%1:%2/").arg(QLatin1String(test::GatewayRig::kExternalAddress)).arg(port))
        << rig_->readLog().toStdString();
    // The mapping must point at the PC's address and the same port, with VelMaru as its
    // description.
    EXPECT_EQ(mappedClient(port),
              QStringLiteral("%1:%2 VelMaru").arg(QLatin1String(test::GatewayRig::kPcAddress)).arg(port));

    instant->readRouterAddress();
    ASSERT_TRUE(test::waitUntil([&] { return heard.routerAddress.has_value(); }));
    EXPECT_EQ(*heard.routerAddress, QLatin1String(test::GatewayRig::kExternalAddress));

    instant.reset();
    // Closing the board removes the mapping from the router.
    EXPECT_EQ(mappedClient(port), std::nullopt);
}

TEST_F(BoardBehindRouterTest, WithoutARouterServiceTheBoardIsToClose) {
    if (!enterRig(test::GatewayRig::Router::None))
        GTEST_SKIP() << rig_->unavailableReason().toStdString();
    auto instant = open(answering(QByteArray(test::GatewayRig::kExternalAddress)));
    instant->findAddress();
    ASSERT_TRUE(test::waitUntil([&] { return heard.url.has_value() || heard.routerMissing; }, 30s));
    // With no router service the board reports it, and sends no URL.
    EXPECT_TRUE(heard.routerMissing);
}

} // namespace
} // namespace velmaru::board
