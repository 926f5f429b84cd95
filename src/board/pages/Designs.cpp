/*
 * Collects the design files a board can use by walking the template folder and all its subfolders
 * for regular files matching *.dsn. Each full path is returned in the order QDirIterator yields
 * it, without sorting.
 */
#include "board/pages/Designs.h"

#include <QDirIterator>

namespace velmaru::board {

QStringList findDesigns(const QString& templateFolder) {
    QStringList designs;
    QDirIterator it(templateFolder, {QStringLiteral("*.dsn")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        designs.append(it.next());
    return designs;
}

} // namespace velmaru::board
