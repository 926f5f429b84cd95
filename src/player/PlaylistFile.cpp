/*
 * Reads a playlist file of at most one megabyte and decodes its text. It then picks out locations
 * by format: M3U lines, or PLS FileN values in numeric order. Each location is resolved to an
 * absolute local path, and only paths of existing files are kept.
 */
#include "player/PlaylistFile.h"

#include "core/FilePrefix.h"
#include "core/ListFiles.h"
#include "core/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringConverter>
#include <QUrl>

#include <algorithm>
#include <map>
#include <optional>

namespace velmaru {
namespace {

// Far beyond any playlist a person keeps (tens of thousands of lines).
constexpr qsizetype kMaxPlaylistBytes = 1024 * 1024;

QString playlistSuffix(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

QString decodePlaylistText(const QByteArray& bytes, bool utf8ByName) {
    // A byte-order mark decides first. Without one, the .m3u8 name or passing
    // cp932::isMultiByteUtf8 means UTF-8, and anything else goes to cp932::decode.
    if (QStringConverter::encodingForData(bytes))
        return decodeMarkedText(bytes);
    if (utf8ByName || cp932::isMultiByteUtf8(bytes))
        return QString::fromUtf8(bytes);
    return cp932::decode(bytes);
}

// A listed location as a local path, or nothing for a URL of another kind.
std::optional<QString> localPath(const QString& entry, const QString& folder) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // Checked before the general scheme test, which would also match "file:".
    if (entry.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        return QUrl(entry).toLocalFile();
    if (scheme.match(entry).hasMatch())
        return std::nullopt;
    // Relative entries are taken against the list's folder and cleaned, so "../a.mp3" listed in
    // /m/list becomes /m/a.mp3.
    return QDir::cleanPath(QDir(folder).absoluteFilePath(entry));
}

QStringList plsLocations(const QStringList& lines) {
    static const QRegularExpression fileKey(QStringLiteral("^\\s*File(\\d+)\\s*=(.*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Keys are numbers, so File10 sorts after File2, as it would not as text. Equal numbers keep
    // both entries in file order. A number too large for toULongLong becomes 0 and sorts first.
    std::multimap<qulonglong, QString> byNumber;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = fileKey.match(line);
        if (match.hasMatch())
            byNumber.emplace(match.captured(1).toULongLong(), match.captured(2).trimmed());
    }
    QStringList locations;
    for (const auto& [number, location] : byNumber)
        locations.append(location);
    return locations;
}

QStringList m3uLocations(const QStringList& lines) {
    QStringList locations;
    for (const QString& line : lines) {
        const QString location = line.trimmed();
        // Lines starting with "#", extended-M3U info lines among them, are skipped.
        if (!location.isEmpty() && !location.startsWith(QLatin1Char('#')))
            locations.append(location);
    }
    return locations;
}

} // namespace

bool isPlaylistFile(const QString& path) {
    const QString suffix = playlistSuffix(path);
    return suffix == QStringLiteral("m3u") || suffix == QStringLiteral("m3u8") ||
           suffix == QStringLiteral("pls");
}

QStringList playlistEntries(const QString& text, bool pls, const QString& folder) {
    const QStringList lines = splitListLines(text);
    QStringList paths;
    for (const QString& location : pls ? plsLocations(lines) : m3uLocations(lines)) {
        // A PLS key with nothing after "=" gives an empty location, which is skipped here.
        if (location.isEmpty())
            continue;
        // A "file:" URL without a path turns into an empty path, which is not kept.
        if (const std::optional<QString> path = localPath(location, folder); path && !path->isEmpty())
            paths.append(*path);
    }
    return paths;
}

QStringList readPlaylistFile(const QString& path) {
    const std::optional<FilePrefix> prefix = readRegularFilePrefix(path, kMaxPlaylistBytes);
    if (!prefix)
        return {};
    const QString suffix = playlistSuffix(path);
    QString text = decodePlaylistText(prefix->bytes, suffix == QStringLiteral("m3u8"));
    // The cut ends the last line somewhere inside it.
    if (prefix->truncated)
        text.truncate(std::max(text.lastIndexOf(QLatin1Char('\n')), text.lastIndexOf(QLatin1Char('\r'))) + 1);
    QStringList files;
    for (const QString& entry :
         playlistEntries(text, suffix == QStringLiteral("pls"), QFileInfo(path).absolutePath())) {
        // Missing files and folders are dropped here, after path resolution.
        if (QFileInfo(entry).isFile())
            files.append(entry);
    }
    return files;
}

} // namespace velmaru
