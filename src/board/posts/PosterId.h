#pragma once

#include <QDate>
#include <QString>

namespace velmaru::board {

// The DJ's own posts carry this instead of a poster ID.
inline constexpr char16_t kOwnerPosterId[] = u"MASTER";

// An 11-character ID that is the same for one remote address all day and changes at midnight, so
// that listeners can tell posters apart without seeing their addresses. A dotted IPv4 address keys
// crypt(3) with b + 2c + 3d of a.b.c.d; any other address (IPv6) with a hash of its text, because
// the same sum over sixteen-bit groups would overflow the eight key characters crypt reads and push
// the date out of the key.
QString posterId(const QString& remoteAddress, const QDate& localToday);

} // namespace velmaru::board
