#include "net/ServerAnswer.h"

#include <QRegularExpression>

namespace velmaru {
namespace {

// Longer than any status line a server sends; more without a line end is no answer of a server.
constexpr qsizetype kLongestLine = 512;

bool accepts(const QByteArray& line, int serverType) {
    if (serverType == ServerTypeShoutcast)
        return line.startsWith("OK2");
    static const QRegularExpression statusLine(QStringLiteral("^HTTP/1\\.[01] 2\\d\\d( |$)"));
    return statusLine.match(QString::fromLatin1(line)).hasMatch();
}

} // namespace

ServerAnswer readServerAnswer(const QByteArray& received, int serverType) {
    const qsizetype end = received.indexOf('\n');
    if (end < 0 && received.size() <= kLongestLine)
        return ServerAnswer::pending();
    const QByteArray line = received.left(end < 0 ? kLongestLine : end).trimmed();
    return {accepts(line, serverType) ? ServerAnswer::Verdict::Accepted : ServerAnswer::Verdict::Refused,
            QString::fromUtf8(line)};
}

} // namespace velmaru
