#pragma once

#include <QByteArray>
#include <QString>

// Shift-JIS (code page 932): the encoding of the program's own files and of the directory service.
namespace velmaru::cp932 {

// Bytes that are not valid CP932 decode to U+FFFD; decoding never fails.
QString decode(const QByteArray& bytes);
// Characters that CP932 cannot hold become "?".
QByteArray encode(const QString& text);

// True when the bytes are valid UTF-8 holding at least one multi-byte sequence: a file an editor
// saved as UTF-8 without a byte-order mark. Japanese CP932 text is practically never valid UTF-8,
// and plain ASCII reads the same either way.
bool isMultiByteUtf8(const QByteArray& bytes);

} // namespace velmaru::cp932
