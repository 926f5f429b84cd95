#include "board/router/LocalAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

namespace velmaru::board {

namespace {

bool isLinkLocal(quint32 ipv4) {
    return (ipv4 >> 16) == ((169u << 8) | 254u);
}

QString dotted(quint32 ipv4) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ipv4 >> 24)
        .arg((ipv4 >> 16) & 0xFF)
        .arg((ipv4 >> 8) & 0xFF)
        .arg(ipv4 & 0xFF);
}

} // namespace

QString primaryLocalAddress(const std::vector<InterfaceAddress>& addresses) {
    for (const InterfaceAddress& address : addresses) {
        if (address.up && !address.loopback && !isLinkLocal(address.ipv4))
            return dotted(address.ipv4);
    }
    return {};
}

QString primaryLocalAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    std::vector<InterfaceAddress> addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        addresses.push_back({(entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING),
                             (entry->ifa_flags & IFF_LOOPBACK) != 0, ntohl(inet->sin_addr.s_addr)});
    }
    return primaryLocalAddress(addresses);
}

} // namespace velmaru::board
