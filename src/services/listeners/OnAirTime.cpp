/*
 * Splits elapsed milliseconds into hours, minutes and seconds for the catalogue's time format.
 */
#include "services/listeners/OnAirTime.h"

#include "core/IntegerFormat.h"
#include "core/MessageCatalogue.h"

namespace velmaru {

QString onAirTimeText(qint64 elapsedMs) {
    const qint64 hours = elapsedMs / 3600000;
    const qint64 minutes = elapsedMs / 60000 % 60;
    // Seconds within the hour less the whole minutes: 3725000 ms gives 125 - 120 = 5.
    const qint64 seconds = elapsedMs / 1000 % 3600 - 60 * minutes;
    return formatIntegers(message(u"MSG_TIME_FORMAT"), {hours, minutes, seconds});
}

} // namespace velmaru
