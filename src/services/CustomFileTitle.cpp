/*
 * Builds a title from the lines readMarkedTextLines returns, appending CR LF to each, so no lines
 * give an empty string.
 */
#include "services/CustomFileTitle.h"

#include "core/ListFiles.h"

namespace velmaru {

QString customFileTitle(const QString& path) {
    QString title;
    for (const QString& line : readMarkedTextLines(path))
        title += line + QStringLiteral("\r\n");
    return title;
}

} // namespace velmaru
