#pragma once

#include <QByteArray>
#include <QString>

namespace velmaru::board {

// Text of a design or template file: a byte-order mark picks its encoding; without one, text that
// is valid multi-byte UTF-8 is read as UTF-8 and anything else as CP932, so designs made for the
// Shift-JIS era and ones saved by today's editors both load.
QString decodeTemplateText(const QByteArray& bytes);

} // namespace velmaru::board
