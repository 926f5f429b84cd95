#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace velmaru::board {

// A design's own files (pictures, style sheets, pages) served to listeners as they are.

// Larger files are not served: a design's pictures are small, and a reply is held in memory whole.
inline constexpr qint64 kMaxStaticFileSize = 4 * 1024 * 1024;

// The content type of a request path whose extension names a static file (compared without letter
// case), or nothing: such a path gets the board page instead.
std::optional<QByteArray> staticContentType(const QString& path);

// The request path percent-decoded as UTF-8, "\" read as "/", and every empty, "." and ".." segment
// dropped, so that it names a file inside the folder it is looked up in.
QString confinedRelativePath(const QByteArray& rawPath);

// The file's bytes when it exists inside the design folder: the file's real place (after symbolic
// links) must lie under the folder's real place, and the file must be an ordinary one no larger than
// kMaxStaticFileSize. Nothing otherwise, and nothing without a design.
std::optional<QByteArray> readStaticFile(const QString& designBase, const QString& relativePath);

// An open file's bytes as far as its size when opened, at most kMaxStaticFileSize: a file that grows
// meanwhile is cut, and no more memory is taken than the file needs.
QByteArray readOpenedFile(QFile& file);

} // namespace velmaru::board
