/*
 * Serves a design's static files. staticContentType decides from the extension whether a request
 * path names a file, and confinedRelativePath turns the raw path into a relative one.
 * readStaticFile then checks that the file lies in the design folder before reading it, and
 * readOpenedFile caps the bytes read.
 */
#include "board/pages/StaticFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>
#include <utility>

namespace velmaru::board {

std::optional<QByteArray> staticContentType(const QString& path) {
    static const std::array<std::pair<const char*, const char*>, 9> kTypes{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".gif", "image/gif"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".ico", "image/x-icon"},
    }};
    for (const auto& [extension, type] : kTypes) {
        if (path.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return QByteArray(type);
    }
    return std::nullopt;
}

QString confinedRelativePath(const QByteArray& rawPath) {
    QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList kept;
    // Example: "%2e%2e/a\..\b" decodes to "../a\..\b", becomes "../a/../b" and keeps "a/b". A ".."
    // segment is dropped, never resolved against the segment before it.
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment != QLatin1String(".") && segment != QLatin1String(".."))
            kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

std::optional<QByteArray> readStaticFile(const QString& designBase, const QString& relativePath) {
    if (designBase.isEmpty() || relativePath.isEmpty() || relativePath.contains(QChar(0)))
        return std::nullopt;
    // Both paths are made canonical, so a symbolic link in either is followed before they are
    // compared. canonicalFilePath is empty for a path that does not exist, and the next check
    // rejects that.
    const QString folder = QFileInfo(designBase).canonicalFilePath();
    // Joined without a separator, so designBase must end in one, as TemplateCache::base does.
    const QFileInfo file(designBase + relativePath);
    const QString real = file.canonicalFilePath();
    // The added "/" stops a sibling folder such as "designX" beside "design" from passing, and
    // also rejects the folder itself.
    if (folder.isEmpty() || real.isEmpty() || !real.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    const QFileInfo target(real);
    if (!target.isFile() || target.size() > kMaxStaticFileSize)
        return std::nullopt;
    QFile reader(real);
    if (!reader.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readOpenedFile(reader);
}

QByteArray readOpenedFile(QFile& file) {
    return file.read(std::min(file.size(), kMaxStaticFileSize));
}

} // namespace velmaru::board
