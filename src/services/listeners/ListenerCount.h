#pragma once

#include <QList>

namespace velmaru {

// One result of a listener poll, handed from the worker to the monitoring page.
struct ListenerCount {
    enum Kind : int {
        Listed = 0,         // 1: the broadcast was found in the directory's list, 0: not
        Listeners = 1,      // listening now
        TotalListeners = 2, // listened in all
        MaxListeners = 3,   // largest audience so far
        PollEnd = 4         // the poll is over; value 0
    };

    int kind = PollEnd;
    int value = 0;

    bool operator==(const ListenerCount&) const = default;
};

using ListenerCounts = QList<ListenerCount>;

} // namespace velmaru
