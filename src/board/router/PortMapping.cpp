#include "board/router/PortMapping.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/miniwget.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace velmaru::board {

namespace {

using Clock = std::chrono::steady_clock;

// One search round waits this long for answers after the last one; it is miniupnpc's shortest wait
// (the search's MX of 1 s), so a gateway that answers ends the search about a second later.
constexpr std::chrono::milliseconds kSearchRound{1000};
// The multicast hops of a search, as the UPnP device architecture advises.
constexpr unsigned char kSearchTtl = 2;
// Home routers take mappings over IPv4.
constexpr int kSearchOverIpv6 = 0;
constexpr int kHttpOk = 200;

using DeviceList = std::unique_ptr<UPNPDev, decltype(&freeUPNPDevlist)>;

struct FreeWithFree {
    void operator()(void* memory) const { std::free(memory); }
};

std::optional<WanConnectionService> serviceOf(const UPNPDev& device) {
    int size = 0;
    int status = 0;
    const std::unique_ptr<void, FreeWithFree> body(miniwget(device.descURL, &size, device.scope_id, &status));
    if (!body || status != kHttpOk || size < 0)
        return std::nullopt;
    return findWanConnectionService(QByteArray(static_cast<const char*>(body.get()), size),
                                    QUrl(QString::fromUtf8(device.descURL)));
}

// The devices in the order miniupnpc lists them; the first with a service gives it.
std::optional<WanConnectionService> firstServiceOf(const UPNPDev* devices) {
    for (const UPNPDev* device = devices; device; device = device->pNext) {
        if (auto service = serviceOf(*device))
            return service;
    }
    return std::nullopt;
}

GatewayAnswer answerOf(int code) {
    if (code == UPNPCOMMAND_SUCCESS)
        return {};
    const char* meaning = strupnperror(code);
    return {code, meaning ? QString::fromUtf8(meaning) : QStringLiteral("UPnP error %1").arg(code)};
}

struct ServiceAddress {
    QByteArray controlUrl;
    QByteArray serviceType;
};

ServiceAddress addressOf(const WanConnectionService& service) {
    return {service.controlUrl.toEncoded(), service.serviceType.toUtf8()};
}

} // namespace

bool PortMapping::findGateway(const CancelToken& cancel) {
    service_.reset();
    const auto deadline = Clock::now() + kSearchBound;
    while (!cancel.cancelled() && Clock::now() + kSearchRound <= deadline) {
        int error = UPNPDISCOVER_SUCCESS;
        const DeviceList devices(upnpDiscoverDevice(kGatewayDeviceType,
                                                    static_cast<int>(kSearchRound.count()), nullptr, nullptr,
                                                    UPNP_LOCAL_PORT_ANY, kSearchOverIpv6, kSearchTtl, &error),
                                 &freeUPNPDevlist);
        if (devices) {
            service_ = firstServiceOf(devices.get());
            return service_.has_value();
        }
        // No socket, or no route for the search: no answer will come in the rounds left either.
        if (error != UPNPDISCOVER_SUCCESS)
            return false;
    }
    return false;
}

GatewayAnswer PortMapping::addPortMapping(quint16 externalPort, quint16 internalPort, const QString& protocol,
                                          const QString& localIp, const QString& description) {
    if (!service_)
        return {};
    const ServiceAddress gateway = addressOf(*service_);
    // A null remote host is sent as an empty one (any remote host), and lease "0" asks for no expiry.
    return answerOf(UPNP_AddPortMapping(gateway.controlUrl.constData(), gateway.serviceType.constData(),
                                        QByteArray::number(externalPort).constData(),
                                        QByteArray::number(internalPort).constData(),
                                        localIp.toUtf8().constData(), description.toUtf8().constData(),
                                        protocol.toUtf8().constData(), nullptr, "0"));
}

GatewayAnswer PortMapping::deletePortMapping(quint16 externalPort, const QString& protocol) {
    if (!service_)
        return {};
    const ServiceAddress gateway = addressOf(*service_);
    return answerOf(UPNP_DeletePortMapping(gateway.controlUrl.constData(), gateway.serviceType.constData(),
                                           QByteArray::number(externalPort).constData(),
                                           protocol.toUtf8().constData(), nullptr));
}

ExternalAddressAnswer PortMapping::externalIpAddress() {
    if (!service_)
        return {};
    const ServiceAddress gateway = addressOf(*service_);
    // miniupnpc writes at most a dotted IPv4 address and its terminator.
    std::array<char, 16> address{};
    const int code = UPNP_GetExternalIPAddress(gateway.controlUrl.constData(),
                                               gateway.serviceType.constData(), address.data());
    if (code != UPNPCOMMAND_SUCCESS)
        return {{}, answerOf(code)};
    return {QString::fromLatin1(address.data()), {}};
}

} // namespace velmaru::board
