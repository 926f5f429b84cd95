#pragma once

#include "board/router/GatewayDescription.h"
#include "core/CancelToken.h"

#include <QString>

#include <chrono>
#include <optional>

namespace velmaru::board {

// What one action of the gateway came to.
struct GatewayAnswer {
    // 0: done. Otherwise the gateway's UPnP error code (718 for a mapping held by another client, ...)
    // or one of miniupnpc's negative codes when the gateway could not be reached or understood.
    int errorCode = 0;
    QString errorText; // what the code means; empty when done
    bool ok() const { return errorCode == 0; }
};

struct ExternalAddressAnswer {
    QString address; // dotted IPv4; empty when there is no service or the action failed
    GatewayAnswer answer;
};

// Asks the home router, a UPnP Internet Gateway Device, to forward a port to this PC (miniupnpc).
// Every call blocks, the search for up to kSearchBound and each action for up to miniupnpc's own
// time-outs of a few seconds, so callers run them off the main thread. An object is used by one thread
// at a time; objects share nothing, so each searches for itself. Failures come back as answers, never
// as exceptions.
class PortMapping {
public:
    static constexpr char kGatewayDeviceType[] = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
    static constexpr std::chrono::milliseconds kSearchBound{10000};

    // Searches the local network for a gateway and takes the first WAN connection service of the
    // gateways that answer (see findWanConnectionService), dropping the one held before. Returns about a
    // second after a gateway has answered, after kSearchBound when none does, at once when this PC
    // cannot send the search, and within a second of a cancel. Whether a service was found.
    bool findGateway(const CancelToken& cancel = CancelToken());

    const std::optional<WanConnectionService>& service() const { return service_; }

    // AddPortMapping with any remote host, enabled and without expiry. Does nothing without a service.
    GatewayAnswer addPortMapping(quint16 externalPort, quint16 internalPort, const QString& protocol,
                                 const QString& localIp, const QString& description);
    // DeletePortMapping of any remote host's mapping. Does nothing without a service.
    GatewayAnswer deletePortMapping(quint16 externalPort, const QString& protocol);
    // GetExternalIPAddress: the router's outside address. Empty without a service.
    ExternalAddressAnswer externalIpAddress();

private:
    std::optional<WanConnectionService> service_;
};

} // namespace velmaru::board
