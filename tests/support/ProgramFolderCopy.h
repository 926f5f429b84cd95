#pragma once

// A program folder of a test's own, as the program finds its folder after a build: the shipped data
// files, and (when asked) a link to the built encoders.
#include <QDir>
#include <QFile>
#include <QString>

namespace velmaru::test {

inline bool fillProgramFolder(const QString& folder, bool withEncoders) {
    const QString data = QStringLiteral(VELMARU_SOURCE_DIR "/data/");
    for (const QString& name : QDir(data).entryList(QDir::Files)) {
        if (!QFile::copy(data + name, QDir(folder).filePath(name)))
            return false;
    }
    return !withEncoders || QFile::link(QStringLiteral(VELMARU_PROGRAM_DIR "/encoder"),
                                        QDir(folder).filePath(QStringLiteral("encoder")));
}

} // namespace velmaru::test
