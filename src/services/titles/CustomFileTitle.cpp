/*
 * Reads a bounded prefix of a file, decodes it and rejoins its lines with CR LF, dropping a last
 * line that the cut may have split.
 */
#include "services/titles/CustomFileTitle.h"

#include "core/FilePrefix.h"
#include "core/ListFiles.h"

#include <QStringList>

namespace velmaru {
namespace {

constexpr qsizetype kMaxTitleFileBytes = 64 * 1024;

bool endsWithLineBreak(const QString& text) {
    return text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
}

} // namespace

QString customFileTitle(const QString& path) {
    const std::optional<FilePrefix> prefix = readRegularFilePrefix(path, kMaxTitleFileBytes);
    if (!prefix)
        return {};
    const QString text = decodeMarkedText(prefix->bytes);
    QStringList lines = splitListLines(text);
    // The cut ends the last line read somewhere inside it, maybe inside a character.
    if (prefix->truncated && !endsWithLineBreak(text) && !lines.isEmpty())
        lines.removeLast();
    QString title;
    for (const QString& line : lines)
        title += line + QStringLiteral("\r\n");
    return title;
}

} // namespace velmaru
