#pragma once

#include <QString>

namespace velmaru {

// Time on air as the monitoring page shows it: hours, minutes and seconds through the catalogue's
// MSG_TIME_FORMAT.
QString onAirTimeText(qint64 elapsedMs);

} // namespace velmaru
