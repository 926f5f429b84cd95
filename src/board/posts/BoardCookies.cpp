/*
 * Writes and reads the cookies that remember a listener's name and mail. An empty value is stored
 * as a marker character, so the cookie still carries a value.
 */
#include "board/posts/BoardCookies.h"

#include <QList>

namespace velmaru::board {
namespace {

const QChar kEmptyMark(0x7F);

} // namespace

QByteArray setCookie(const QByteArray& name, const QString& value) {
    const QString stored = value.isEmpty() ? QString(kEmptyMark) : value;
    // The marker is percent-encoded as well, so an empty field goes out as "%7F".
    return name + '=' + stored.toUtf8().toPercentEncoding() + "; Path=/";
}

QString cookieValue(const QByteArray& cookieHeader, const QByteArray& name) {
    for (const QByteArray& pair : cookieHeader.split(';')) {
        const qsizetype equals = pair.indexOf('=');
        // Names are compared exactly, with letter case, after trimming surrounding spaces, and the
        // first match wins. Example: "a=1; From=x%20y" gives "x y" for From.
        if (equals < 0 || pair.left(equals).trimmed() != name)
            continue;
        const QString value =
            QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(equals + 1).trimmed()));
        return value == QString(kEmptyMark) ? QString() : value;
    }
    return QString();
}

} // namespace velmaru::board
