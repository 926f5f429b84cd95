#pragma once

#include <QByteArray>
#include <QString>

namespace velmaru::board {

// The name and mail of a listener's last post ride in the cookies "From" and "Mail", so that the
// board's form comes back filled in. A field left empty is kept as U+007F.

// A whole Set-Cookie value: the text percent-encoded as UTF-8, so that no ";", "," or line break can
// end it or add attributes; valid for the whole board.
QByteArray setCookie(const QByteArray& name, const QString& value);

// The value of the named cookie in a raw Cookie header, percent-decoded; empty when absent or U+007F.
QString cookieValue(const QByteArray& cookieHeader, const QByteArray& name);

} // namespace velmaru::board
