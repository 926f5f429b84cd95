#include "board/router/GatewayDescription.h"

#include <QXmlStreamReader>

#include <array>
#include <vector>

namespace velmaru::board {

namespace {

// Gateways nest three deep (gateway, WAN device, WAN connection device); deeper devices are not read.
constexpr int kMaxDeviceDepth = 8;

// The service types without their version.
constexpr std::array kWanConnectionTypes = {
    QLatin1StringView("urn:schemas-upnp-org:service:WANIPConnection:"),
    QLatin1StringView("urn:schemas-upnp-org:service:WANPPPConnection:"),
};

struct ServiceEntry {
    QString type;
    QString controlUrl;
};

struct Device {
    std::vector<ServiceEntry> services;
    std::vector<Device> children;
};

// Element names are compared by their local part: descriptions carry the device namespace as the
// default one, but some gateways prefix it.
ServiceEntry readService(QXmlStreamReader& xml) {
    ServiceEntry service;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"serviceType")
            service.type = xml.readElementText().trimmed();
        else if (xml.name() == u"controlURL")
            service.controlUrl = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    return service;
}

// Calls `readItem` for every child element named `itemName` of the current list element.
template <typename ReadItem> void readList(QXmlStreamReader& xml, QStringView itemName, ReadItem readItem) {
    while (xml.readNextStartElement()) {
        if (xml.name() == itemName)
            readItem();
        else
            xml.skipCurrentElement();
    }
}

Device readDevice(QXmlStreamReader& xml, int depth) {
    Device device;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"serviceList")
            readList(xml, u"service", [&] { device.services.push_back(readService(xml)); });
        else if (xml.name() == u"deviceList" && depth < kMaxDeviceDepth)
            readList(xml, u"device", [&] { device.children.push_back(readDevice(xml, depth + 1)); });
        else
            xml.skipCurrentElement();
    }
    return device;
}

// Version 1 or a later one: a later version keeps every action of version 1, and routers that offer
// the second version (miniupnpd's default) describe only that one.
bool isWanConnection(const QString& serviceType) {
    for (const auto type : kWanConnectionTypes) {
        if (serviceType.startsWith(type, Qt::CaseInsensitive)) {
            bool isNumber = false;
            const int version = QStringView(serviceType).mid(type.size()).toInt(&isNumber);
            return isNumber && version >= 1;
        }
    }
    return false;
}

const ServiceEntry* firstWanConnection(const Device& device) {
    for (const Device& child : device.children) {
        if (const ServiceEntry* found = firstWanConnection(child))
            return found;
    }
    for (const ServiceEntry& service : device.services) {
        if (isWanConnection(service.type))
            return &service;
    }
    return nullptr;
}

} // namespace

std::optional<WanConnectionService> findWanConnectionService(const QByteArray& description,
                                                             const QUrl& descriptionUrl) {
    if (description.size() > kMaxGatewayDescription)
        return std::nullopt;
    QXmlStreamReader xml(description);
    if (!xml.readNextStartElement() || xml.name() != u"root")
        return std::nullopt;
    QString urlBase;
    std::optional<Device> root;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"URLBase")
            urlBase = xml.readElementText().trimmed();
        else if (xml.name() == u"device" && !root)
            root = readDevice(xml, 0);
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError() || !root)
        return std::nullopt;
    const ServiceEntry* service = firstWanConnection(*root);
    if (!service)
        return std::nullopt;
    const QUrl base = urlBase.isEmpty() ? descriptionUrl : QUrl(urlBase);
    return WanConnectionService{service->type, base.resolved(QUrl(service->controlUrl))};
}

} // namespace velmaru::board
