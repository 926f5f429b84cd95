#pragma once

#include "services/offline/LoopbackServer.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

namespace velmaru {

// What a peer of the local servers may take to send its request head: one deadline for the whole
// head, however it is paced, and ceilings on its lines and bytes. A real player or source sends
// its head at once, in a few hundred bytes.
struct RequestHeadLimits {
    std::chrono::milliseconds time{5000};
    int lines = 32;
    qsizetype bytes = 16 * 1024;
};

// Reads one request head line by line against its limits, so that a peer that drips lines, sends
// lines without end or says nothing loses its connection, and its server's slot, within them.
class RequestHeadReader {
public:
    // The deadline runs from here.
    RequestHeadReader(LoopbackConnection& connection, const RequestHeadLimits& limits);

    // The next line; none once the head has broken a limit, the peer has closed or the connection
    // was aborted.
    std::optional<QByteArray> nextLine();
    // The lines up to the empty line that ends the head, without it; none as for nextLine().
    std::optional<QList<QByteArray>> linesToEnd();

private:
    LoopbackConnection& FConnection;
    const std::chrono::steady_clock::time_point FDeadline;
    int FLinesLeft;
    qsizetype FBytesLeft;
};

} // namespace velmaru
