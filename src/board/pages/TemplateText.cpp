/*
 * Decodes a design or template file's bytes. Without a byte-order mark, valid multi-byte UTF-8 is
 * read directly as UTF-8; everything else goes to decodeMarkedText.
 */
#include "board/pages/TemplateText.h"

#include "core/ListFiles.h"
#include "core/TextCodec.h"

namespace velmaru::board {

QString decodeTemplateText(const QByteArray& bytes) {
    if (!QStringConverter::encodingForData(bytes) && cp932::isMultiByteUtf8(bytes))
        return QString::fromUtf8(bytes);
    return decodeMarkedText(bytes);
}

} // namespace velmaru::board
