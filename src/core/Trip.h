#pragma once

#include <QString>

namespace velmaru {

// Turns a name typed as "name#key" into "name◆trip" with the traditional DES crypt(3) trip, so
// that listeners can tell a DJ's name from an impostor's. Every "◆" of the input becomes "◇"
// first; a name without "#" comes back with only that change.
QString applyTrip(const QString& nameWithKey);

} // namespace velmaru
