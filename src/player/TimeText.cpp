/*
 * Formats times for the time label, as minutes and seconds, and for the length column, as hours,
 * minutes and seconds.
 */
#include "player/TimeText.h"

#include <algorithm>
#include <cmath>

namespace velmaru {
namespace {

QString twoDigits(long long value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString positionText(double seconds) {
    // Negative input counts as 0. For example 59.5 s rounds to 60 and shows "01:00", and 2.5 s
    // rounds to 2.
    const long long whole = std::llrint(static_cast<float>(std::max(seconds, 0.0)));
    return twoDigits(whole / 60) + QLatin1Char(':') + twoDigits(whole % 60);
}

QString lengthText(int totalSeconds) {
    // 3725 s gives "1:02:05", and a negative length gives "0:00:00".
    const int seconds = std::max(totalSeconds, 0);
    return QString::number(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) +
           QLatin1Char(':') + twoDigits(seconds % 60);
}

} // namespace velmaru
