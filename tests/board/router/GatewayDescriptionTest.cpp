/*
 * Tests findWanConnectionService, which reads a UPnP device description and returns the first WAN
 * IP or PPP connection service and its absolute control URL. The helpers nest service, device and
 * root elements into description text. Each case gives a description and the service type and URL
 * it must produce, or none when no service should be found. The cases fix the search order: a
 * device's child devices are searched depth-first before its own services, and services are taken
 * in text order. They also cover case-insensitive type matching, the version suffix, resolving
 * against URLBase or the description's own URL, and rejecting text that is malformed, not a
 * description or too long.
 */
#include "board/router/GatewayDescription.h"

#include <gtest/gtest.h>

#include <string>

namespace velmaru::board {
namespace {

// The IP and PPP connection types are the ones the search accepts.
const char kIp[] = "urn:schemas-upnp-org:service:WANIPConnection:1";
const char kPpp[] = "urn:schemas-upnp-org:service:WANPPPConnection:1";
// Layer3Forwarding sits on the gateway's root device and must be passed over.
const char kLayer3[] = "urn:schemas-upnp-org:service:Layer3Forwarding:1";

// Each service carries a fixed serviceId and SCPDURL, so only type and control URL differ between
// cases.
std::string service(const std::string& type, const std::string& controlUrl) {
    return "<service><serviceType>" + type +
           "</serviceType><serviceId>urn:upnp-org:serviceId:x</serviceId>"
           "<controlURL>" +
           controlUrl + "</controlURL><SCPDURL>/scpd.xml</SCPDURL></service>";
}

// A device with its own services first and its children after them, as gateways write it.
std::string device(const std::string& services, const std::string& children = {}) {
    // The device type is the same for every device, so the search must go by service type rather
    // than device type.
    std::string text = "<device><deviceType>urn:schemas-upnp-org:device:X:1</deviceType>";
    text += "<serviceList>" + services + "</serviceList>";
    // The deviceList is left out when there are no children, as in a bare device.
    if (!children.empty())
        text += "<deviceList>" + children + "</deviceList>";
    return text + "</device>";
}

// URLBase is written only when given; without it, control URLs resolve against the URL passed to
// the search.
std::string root(const std::string& rootDevice, const std::string& urlBase = {}) {
    std::string text = R"(<?xml version="1.0"?><root xmlns="urn:schemas-upnp-org:device-1-0">)";
    text += "<specVersion><major>1</major><minor>0</minor></specVersion>";
    if (!urlBase.empty())
        text += "<URLBase>" + urlBase + "</URLBase>";
    return text + rootDevice + "</root>";
}

// Gateway, WAN device, WAN connection device: where gateways put the connection service.
std::string typicalGateway(const std::string& connectionService) {
    // The connection service sits two levels below the root, inside a WAN device that has no
    // services of its own.
    return root(device(service(kLayer3, "/l3f"), device("", device(connectionService))));
}

struct DescriptionCase {
    const char* name;
    std::string description;
    const char* expectedType;       // nullptr: no service found
    const char* expectedControlUrl; // absolute
};

class GatewayDescriptionTest : public testing::TestWithParam<DescriptionCase> {};

TEST_P(GatewayDescriptionTest, FindsTheFirstWanConnectionServiceChildrenFirst) {
    const DescriptionCase& c = GetParam();
    // This URL is the base for relative control URLs whenever the description has no URLBase.
    const auto found = findWanConnectionService(QByteArray::fromStdString(c.description),
                                                QUrl(QStringLiteral("http://192.168.1.1:5000/rootDesc.xml")));
    // A null expected type means the search must find nothing, and no URL is checked.
    if (!c.expectedType) {
        EXPECT_FALSE(found.has_value());
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->serviceType, QString::fromUtf8(c.expectedType));
    EXPECT_EQ(found->controlUrl, QUrl(QString::fromUtf8(c.expectedControlUrl)));
}

// In the "TooLong" case, kMaxGatewayDescription spaces push the text past the limit, so an
// otherwise valid gateway is refused. "NotWellFormed" cuts the text at 300 characters, inside the
// element tree.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, GatewayDescriptionTest,
    testing::Values(
        DescriptionCase{"IpOnConnectionDevice", typicalGateway(service(kIp, "/ctl/IPConn")), kIp,
                        "http://192.168.1.1:5000/ctl/IPConn"},
        DescriptionCase{"PppOnConnectionDevice", typicalGateway(service(kPpp, "/ctl/PPPConn")), kPpp,
                        "http://192.168.1.1:5000/ctl/PPPConn"},
        DescriptionCase{"TypeComparedWithoutCase",
                        typicalGateway(service("URN:schemas-upnp-org:service:wanipconnection:1", "ctl")),
                        "URN:schemas-upnp-org:service:wanipconnection:1", "http://192.168.1.1:5000/ctl"},
        // The device's own service comes first in the text, yet its child's is taken.
        DescriptionCase{"ChildDeviceBeforeOwnServices",
                        root(device(service(kIp, "/own"), device(service(kPpp, "/child")))), kPpp,
                        "http://192.168.1.1:5000/child"},
        // The first child's grandchild wins over the second child.
        DescriptionCase{"DepthFirst",
                        root(device("", device(service(kLayer3, "/a"), device(service(kIp, "/grandchild"))) +
                                            device(service(kPpp, "/second")))),
                        kIp, "http://192.168.1.1:5000/grandchild"},
        DescriptionCase{"FirstOfSeveralOwnServices",
                        root(device(service(kLayer3, "/l3f") + service(kPpp, "/ppp") + service(kIp, "/ip"))),
                        kPpp, "http://192.168.1.1:5000/ppp"},
        DescriptionCase{"UrlBaseResolvesControlUrl",
                        root(device(service(kIp, "ctl/IPConn")), "http://10.0.0.1:80/upnp/"), kIp,
                        "http://10.0.0.1:80/upnp/ctl/IPConn"},
        DescriptionCase{"AbsoluteControlUrlKept", typicalGateway(service(kIp, "http://10.0.0.2:49000/c")),
                        kIp, "http://10.0.0.2:49000/c"},
        // A later version keeps the actions of the first.
        DescriptionCase{"SecondVersionAccepted",
                        typicalGateway(service("urn:schemas-upnp-org:service:WANIPConnection:2", "/c")),
                        "urn:schemas-upnp-org:service:WANIPConnection:2", "http://192.168.1.1:5000/c"},
        DescriptionCase{"VersionMissing",
                        typicalGateway(service("urn:schemas-upnp-org:service:WANIPConnection:", "/c")),
                        nullptr, nullptr},
        DescriptionCase{"VersionZero",
                        typicalGateway(service("urn:schemas-upnp-org:service:WANIPConnection:0", "/c")),
                        nullptr, nullptr},
        DescriptionCase{
            "OtherServiceWithSimilarName",
            typicalGateway(service("urn:schemas-upnp-org:service:WANIPv6FirewallControl:1", "/c")), nullptr,
            nullptr},
        DescriptionCase{"NoConnectionService", typicalGateway(service(kLayer3, "/c")), nullptr, nullptr},
        DescriptionCase{"NotWellFormed", typicalGateway(service(kIp, "/c")).substr(0, 300), nullptr, nullptr},
        DescriptionCase{"NotADescription", "<html><body>router login</body></html>", nullptr, nullptr},
        DescriptionCase{"TooLong",
                        typicalGateway(service(kIp, "/c") +
                                       std::string(static_cast<std::size_t>(kMaxGatewayDescription), ' ')),
                        nullptr, nullptr}),
    [](const testing::TestParamInfo<DescriptionCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace velmaru::board
