#pragma once

#include "services/listeners/ListenerCount.h"

#include <QByteArray>

// The listener counts in a SHOUTcast server's status page ("/admin.cgi?...&mode=viewxml").
namespace velmaru {

// The integer in the at most 10 characters after the first `tag`, cut before the first "</" among
// them; 0 when the tag or the "</" is missing or the text is no integer.
int shoutcastTagValue(const QByteArray& xml, const QByteArray& tag);

// CURRENTLISTENERS, REPORTEDLISTENERS and PEAKLISTENERS as listener, total and maximum counts.
ListenerCounts shoutcastCounts(const QByteArray& xml);

} // namespace velmaru
