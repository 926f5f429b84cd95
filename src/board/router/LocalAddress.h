#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace velmaru::board {

// One IPv4 address of a network interface, as the system lists them.
struct InterfaceAddress {
    bool up = false; // the interface is up and running (has a carrier)
    bool loopback = false;
    quint32 ipv4 = 0; // host byte order
};

// The PC's primary local address, dotted: the first address, in the system's order, of an interface
// that is up and not the loopback. Self-assigned link-local addresses (169.254/16) are passed over: a
// router forwards nothing to them. Empty when there is none.
QString primaryLocalAddress(const std::vector<InterfaceAddress>& addresses);
// The same over this PC's interfaces.
QString primaryLocalAddress();

} // namespace velmaru::board
