#include "core/MovingProcess.h"

#include "core/ListFiles.h"

#include <QDir>
#include <QFile>

namespace velmaru {

void runMovingProcess(const QString& programFolder) {
    const QDir folder(programFolder);
    const QString listPath = folder.filePath(QStringLiteral("moving.tmp"));
    const QDir moving(folder.filePath(QStringLiteral("moving")));
    if (!QFile::exists(listPath) || !moving.exists())
        return;

    for (const QString& name : readListFile(listPath)) {
        // Names come from a file on disk: only plain names inside the program folder are moved.
        if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1String("..")))
            continue;
        const QString target = folder.filePath(name);
        const QString source = moving.filePath(name);
        if (!QFile::exists(source))
            continue; // never delete a live file that has no replacement
        QFile::remove(target);
        QFile::copy(source, target);
        QFile::remove(source);
    }
    QFile::remove(listPath);
    folder.rmdir(QStringLiteral("moving")); // fails harmlessly when something is left in it
}

} // namespace velmaru
