#pragma once

#include <QString>

namespace velmaru {

// The time label: whole minutes and seconds of a position, the seconds rounded to the nearest
// (halves to even) in single precision; minutes are not wrapped, so 3725 s is "62:05".
QString positionText(double seconds);

// The playlist's length column: hours, minutes and seconds, such as "0:03:45" or "1:02:05".
QString lengthText(int totalSeconds);

} // namespace velmaru
