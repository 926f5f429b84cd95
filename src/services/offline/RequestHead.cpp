/*
 * Counts down one deadline, a line budget and a byte budget over successive reads of a request
 * head. linesToEnd() gathers lines through nextLine() until the empty line.
 */
#include "services/offline/RequestHead.h"

namespace velmaru {

RequestHeadReader::RequestHeadReader(LoopbackConnection& connection, const RequestHeadLimits& limits)
    : FConnection(connection), FDeadline(std::chrono::steady_clock::now() + limits.time),
      FLinesLeft(limits.lines), FBytesLeft(limits.bytes) {}

std::optional<QByteArray> RequestHeadReader::nextLine() {
    if (FLinesLeft <= 0 || FBytesLeft < 0)
        return std::nullopt;
    std::optional<QByteArray> line = FConnection.readLine(FDeadline, FBytesLeft);
    if (!line)
        return std::nullopt;
    --FLinesLeft;
    // Example: with 100 bytes left, a 30-byte line leaves 69. A negative budget refuses later
    // lines at the check above.
    FBytesLeft -= line->size() + 1; // and at least its line end
    return line;
}

std::optional<QList<QByteArray>> RequestHeadReader::linesToEnd() {
    QList<QByteArray> lines;
    for (;;) {
        std::optional<QByteArray> line = nextLine();
        if (!line)
            return std::nullopt;
        if (line->isEmpty())
            return lines;
        lines.append(std::move(*line));
    }
}

} // namespace velmaru
