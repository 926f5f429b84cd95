#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmaru::board {

// Descriptions longer than this are not read: a gateway's is a few kilobytes.
inline constexpr qsizetype kMaxGatewayDescription = 256 * 1024;

// The service of a gateway that takes port mappings.
struct WanConnectionService {
    QString serviceType; // as the description spells it
    QUrl controlUrl;     // absolute: resolved against the description's URLBase or its own address
};

// The first WAN connection service ("WANIPConnection" or "WANPPPConnection", version 1 or later,
// compared without regard to case) in a gateway's root description. Each device's child devices are searched,
// depth first and in document order, before its own services, so a service on the WAN connection device wins
// over a service of the same type higher up. Nothing when there is none or the description is not well-formed
// or too long.
std::optional<WanConnectionService> findWanConnectionService(const QByteArray& description,
                                                             const QUrl& descriptionUrl);

} // namespace velmaru::board
