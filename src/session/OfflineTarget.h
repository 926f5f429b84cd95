#pragma once

#include "net/SourceRequest.h"

namespace velmaru {

// The offline mode's local servers on the loopback address: the receiver that stands in for the
// streaming server and the HTTP server that plays the received stream back.
inline constexpr quint16 kOfflineReceiverPort = 28996;
inline constexpr quint16 kOfflineStreamPort = 28998;

// Points a broadcast at the offline receiver. A SHOUTcast source connects to the port after the
// configured one, so it is given the port before the receiver's.
inline void pointAtOfflineReceiver(SessionFields& fields) {
    fields.DServer = QStringLiteral("127.0.0.1");
    fields.DPort = fields.DType == ServerTypeShoutcast ? kOfflineReceiverPort - 1 : kOfflineReceiverPort;
}

} // namespace velmaru
