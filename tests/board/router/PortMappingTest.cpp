/*
 * Tests PortMapping inside a GatewayRig private network whose router is of the first or second
 * version, or absent. RigTest builds the rig, skips the test when the rig gives a reason it cannot
 * run, and enters the PC namespace, so that every later search and request comes from the PC. Most
 * results are checked twice: once through PortMapping's own answers, and once independently
 * through miniupnpc's GetGenericPortMappingEntry via listedMapping. The router's log is used to
 * count SSDP searches. A PortMapping that never found a service is also checked, since it must
 * answer success without sending anything.
 */
#include "board/router/PortMapping.h"
#include "board/router/LocalAddress.h"
#include "rig/GatewayRig.h"
#include "support/WaitUntil.h"

#include <miniupnpc/upnpcommands.h>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <thread>

namespace velmaru::board {
namespace {

using test::GatewayRig;
using test::NetworkNamespaceScope;

// Used as both the outside and the inside port, so a listed mapping must show "4998" in both
// fields.
constexpr quint16 kBoardPort = 4998;
// A lease of 0 (no expiry) comes back as the router's longest one, a week.
constexpr qint64 kLongestLeaseSeconds = 7 * 24 * 3600;

// One mapping as the router lists it.
struct ListedMapping {
    QString externalPort;
    QString internalClient;
    QString internalPort;
    QString protocol;
    QString description;
    QString enabled;
    QString remoteHost;
    // Parsed from the lease text with toLongLong, so text that is not a number reads as 0.
    qint64 leaseSeconds = 0;
};

// The router's mapping at `index` through its own listing (GetGenericPortMappingEntry); nothing past
// the last one.
std::optional<ListedMapping> listedMapping(const WanConnectionService& service, int index) {
    // Sizes as miniupnpc asks for them.
    std::array<char, 6> externalPort{};
    // 16 bytes hold the longest dotted IPv4 address (15 characters) plus its terminator, and the
    // 6-byte port buffers hold five digits plus a terminator.
    std::array<char, 16> internalClient{};
    std::array<char, 6> internalPort{};
    std::array<char, 4> protocol{};
    std::array<char, 80> description{};
    std::array<char, 4> enabled{};
    std::array<char, 64> remoteHost{};
    std::array<char, 16> lease{};
    // The encoded URL and type must outlive the call, because constData() only points into these
    // QByteArrays.
    const QByteArray controlUrl = service.controlUrl.toEncoded();
    const QByteArray serviceType = service.serviceType.toUtf8();
    // Any result other than success gives nullopt, including an index past the last mapping, so
    // the tests use it as "no mapping here".
    if (UPNP_GetGenericPortMappingEntry(
            controlUrl.constData(), serviceType.constData(), QByteArray::number(index).constData(),
            externalPort.data(), internalClient.data(), internalPort.data(), protocol.data(),
            description.data(), enabled.data(), remoteHost.data(), lease.data()) != UPNPCOMMAND_SUCCESS)
        return std::nullopt;
    // The buffers were zero-initialised, so a field the call leaves unwritten reads back as an
    // empty string.
    return ListedMapping{QString::fromUtf8(externalPort.data()), QString::fromUtf8(internalClient.data()),
                         QString::fromUtf8(internalPort.data()), QString::fromUtf8(protocol.data()),
                         QString::fromUtf8(description.data()),  QString::fromUtf8(enabled.data()),
                         QString::fromUtf8(remoteHost.data()),   QByteArray(lease.data()).toLongLong()};
}

// The test acts as the PC of a private network with or without a router (see GatewayRig).
class RigTest : public testing::Test {
protected:
    // GTEST_SKIP and ASSERT_TRUE in a helper only return from the helper, so every caller checks
    // IsSkipped() and HasFatalFailure() afterwards.
    void startRig(GatewayRig::Router router) {
        rig_.emplace(router);
        if (!rig_->unavailableReason().isEmpty())
            GTEST_SKIP() << rig_->unavailableReason().toStdString();
        pc_.emplace(rig_->pcNamespace());
        ASSERT_TRUE(pc_->entered());
    }

    // The namespace scope is released before the rig it was taken from, which is the reverse of
    // the order in which startRig builds them.
    void TearDown() override {
        pc_.reset();
        rig_.reset();
    }

    // How many searches the router has seen.
    qsizetype searchesSeen() { return rig_->readLog().count(QStringLiteral("SSDP M-SEARCH from")); }

    // Optional so that startRig can build it with the router each test chooses, and TearDown can
    // destroy it at a set point.
    std::optional<GatewayRig> rig_;
    std::optional<NetworkNamespaceScope> pc_;
};

class GatewayTest : public RigTest {
protected:
    void SetUp() override {
        startRig(GatewayRig::Router::FirstVersion);
        // Leaves SetUp when startRig skipped or failed, because there is then no rig to search.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The router's log is attached so that a failed search shows what the router saw.
        ASSERT_TRUE(mapping_.findGateway()) << rig_->readLog().toStdString();
    }

    PortMapping mapping_;
};

TEST_F(GatewayTest, MapsTheBoardPortToThisPcAndRemovesIt) {
    // Inside the PC namespace the primary address must be the rig's PC address, which the mapping
    // then points at.
    const QString localAddress = primaryLocalAddress();
    EXPECT_EQ(localAddress, QLatin1String(GatewayRig::kPcAddress));

    const GatewayAnswer added = mapping_.addPortMapping(kBoardPort, kBoardPort, QStringLiteral("TCP"),
                                                        localAddress, QStringLiteral("VelMaru"));
    ASSERT_TRUE(added.ok()) << added.errorCode << " " << added.errorText.toStdString()
                            << rig_->readLog().toStdString();

    const auto listed = listedMapping(*mapping_.service(), 0);
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->externalPort, QStringLiteral("4998"));
    EXPECT_EQ(listed->internalClient, QLatin1String(GatewayRig::kPcAddress));
    EXPECT_EQ(listed->internalPort, QStringLiteral("4998"));
    EXPECT_EQ(listed->protocol, QStringLiteral("TCP"));
    EXPECT_EQ(listed->description, QStringLiteral("VelMaru"));
    EXPECT_EQ(listed->enabled, QStringLiteral("1"));
    EXPECT_EQ(listed->remoteHost, QString()); // any remote host
    // No lease was asked for, and the lease counts down from the router's longest; a 60 s margin
    // leaves 604800 - 60 = 604740 as the lower bound.
    EXPECT_GT(listed->leaseSeconds, kLongestLeaseSeconds - 60);
    // Only the one mapping just added may exist.
    EXPECT_FALSE(listedMapping(*mapping_.service(), 1).has_value());

    const GatewayAnswer deleted = mapping_.deletePortMapping(kBoardPort, QStringLiteral("TCP"));
    EXPECT_TRUE(deleted.ok()) << deleted.errorCode << " " << deleted.errorText.toStdString();
    // Deleting leaves the listing empty again.
    EXPECT_FALSE(listedMapping(*mapping_.service(), 0).has_value());
}

TEST_F(GatewayTest, ReadsTheRoutersOutsideAddress) {
    const ExternalAddressAnswer outside = mapping_.externalIpAddress();
    EXPECT_TRUE(outside.answer.ok()) << outside.answer.errorCode << " "
                                     << outside.answer.errorText.toStdString();
    EXPECT_EQ(outside.address, QLatin1String(GatewayRig::kExternalAddress));
}

TEST_F(GatewayTest, FailuresCarryTheErrorCodeAndItsMeaning) {
    // The router refuses outside ports below kFirstMappablePort.
    const GatewayAnswer refused =
        mapping_.addPortMapping(80, kBoardPort, QStringLiteral("TCP"), QLatin1String(GatewayRig::kPcAddress),
                                QStringLiteral("VelMaru"));
    // The router's own error code is passed through unchanged, together with a text for it.
    EXPECT_EQ(refused.errorCode, 606) << refused.errorText.toStdString();
    EXPECT_FALSE(refused.errorText.isEmpty());
    // A refused mapping must leave nothing behind on the router.
    EXPECT_FALSE(listedMapping(*mapping_.service(), 0).has_value());

    rig_->stopRouter();
    const ExternalAddressAnswer unreachable = mapping_.externalIpAddress();
    // With the router stopped, the HTTP exchange fails and miniupnpc's HTTP error code is reported
    // instead of a router code.
    EXPECT_EQ(unreachable.answer.errorCode, UPNPCOMMAND_HTTP_ERROR);
    EXPECT_FALSE(unreachable.answer.errorText.isEmpty());
    EXPECT_TRUE(unreachable.address.isEmpty());
}

TEST_F(GatewayTest, EachObjectSearchesForItself) {
    // The fixture's findGateway already searched; the log may lag behind, so the count is polled
    // until it appears.
    ASSERT_TRUE(test::waitUntil([&] { return searchesSeen() >= 1; })) << rig_->log().toStdString();
    PortMapping second;
    EXPECT_TRUE(second.findGateway());
    // A second object must send its own search rather than reuse the first object's result.
    EXPECT_TRUE(test::waitUntil([&] { return searchesSeen() >= 2; })) << rig_->log().toStdString();
}

// Routers that describe themselves in the first or the second version of the gateway device both
// serve: their connection service sits on the WAN connection device, two levels down.
struct RouterCase {
    GatewayRig::Router router;
    // The service type the found service must report for this router version.
    const char* serviceType;
};

class GatewaySearchTest : public RigTest, public testing::WithParamInterface<RouterCase> {};

TEST_P(GatewaySearchTest, FindsTheRoutersConnectionServiceFromAWorkerThread) {
    startRig(GetParam().router);
    if (IsSkipped() || HasFatalFailure())
        return;
    PortMapping mapping;
    bool found = false;
    // Started inside the PC's namespace, the worker searches there too.
    std::jthread([&] { found = mapping.findGateway(); }).join();
    // found is read only after join(), so the worker's write is visible without an atomic.
    ASSERT_TRUE(found) << rig_->readLog().toStdString();
    EXPECT_EQ(mapping.service()->serviceType, QLatin1String(GetParam().serviceType));
    // The control URL must point at the gateway's LAN address, not at any other interface.
    EXPECT_EQ(mapping.service()->controlUrl.host(), QLatin1String(GatewayRig::kGatewayLanAddress));
}

INSTANTIATE_TEST_SUITE_P(Routers, GatewaySearchTest,
                         testing::Values(RouterCase{GatewayRig::Router::FirstVersion,
                                                    "urn:schemas-upnp-org:service:WANIPConnection:1"},
                                         RouterCase{GatewayRig::Router::SecondVersion,
                                                    "urn:schemas-upnp-org:service:WANIPConnection:2"}));

class CancelledSearchTest : public RigTest {};

TEST_F(CancelledSearchTest, AsksNoOne) {
    startRig(GatewayRig::Router::FirstVersion);
    if (IsSkipped() || HasFatalFailure())
        return;
    CancelToken cancel;
    cancel.cancel();
    PortMapping mapping;
    // An already cancelled token makes findGateway return false and leaves no service set.
    EXPECT_FALSE(mapping.findGateway(cancel));
    EXPECT_FALSE(mapping.service().has_value());

    // A search after it is the first the router sees.
    ASSERT_TRUE(mapping.findGateway());
    ASSERT_TRUE(test::waitUntil([&] { return searchesSeen() >= 1; }));
    // Exactly one search proves that the cancelled call sent none.
    EXPECT_EQ(searchesSeen(), 1) << rig_->log().toStdString();
}

class NoGatewayTest : public RigTest {};

// The search gives up after its bound, having asked in every round of it.
TEST_F(NoGatewayTest, SearchEndsWithoutService) {
    startRig(GatewayRig::Router::None);
    if (IsSkipped() || HasFatalFailure())
        return;
    PortMapping mapping;
    // Returns false once its bound is spent, without finding a service.
    EXPECT_FALSE(mapping.findGateway());
    EXPECT_FALSE(mapping.service().has_value());
}

// Without a search nothing is sent at all, so this needs no private network.
TEST(PortMappingWithoutServiceTest, ActionsDoNothing) {
    PortMapping mapping;
    EXPECT_FALSE(mapping.service().has_value());
    // With no service, each action reports success and sends nothing.
    EXPECT_TRUE(mapping
                    .addPortMapping(kBoardPort, kBoardPort, QStringLiteral("TCP"),
                                    QStringLiteral("192.168.1.2"), QStringLiteral("VelMaru"))
                    .ok());
    EXPECT_TRUE(mapping.deletePortMapping(kBoardPort, QStringLiteral("TCP")).ok());
    const ExternalAddressAnswer outside = mapping.externalIpAddress();
    EXPECT_TRUE(outside.answer.ok());
    // No address is known, so the answer's address stays empty.
    EXPECT_TRUE(outside.address.isEmpty());
}

} // namespace
} // namespace velmaru::board
