#pragma once

#include <QByteArray>
#include <QString>

// Shift-JIS (code page 932): the encoding of the program's own files and of the directory service.
namespace velmaru::cp932 {

// Bytes that are not valid CP932 decode to U+FFFD; decoding never fails.
QString decode(const QByteArray& bytes);
// Characters that CP932 cannot hold become "?".
QByteArray encode(const QString& text);

} // namespace velmaru::cp932
