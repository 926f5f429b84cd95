#pragma once

#include <QTimer>

namespace velmaru {

// Sets `timer` to tick once a second on the whole second of the system's clock. Every timer set so
// fires in the same pass of the event loop: the program wakes once a second for all of its
// periodic work instead of once for each timer, which on a quiet desktop is most of its wake-ups.
inline void tickOnWholeSeconds(QTimer& timer) {
    timer.setInterval(1000);
    timer.setTimerType(Qt::VeryCoarseTimer);
}

} // namespace velmaru
