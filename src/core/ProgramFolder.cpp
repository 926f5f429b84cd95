#include "core/ProgramFolder.h"

#include <QFile>
#include <atomic>

namespace velmaru {
namespace {

// Written once at start-up on the main thread, before any worker starts.
QString programFolderPath;
std::atomic<bool> programFolderWritable{false};

} // namespace

QString ProgramFolder::path() {
    return programFolderPath;
}

void ProgramFolder::setPath(const QString& folder) {
    programFolderPath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool ProgramFolder::writable() {
    return programFolderWritable.load();
}

bool ProgramFolder::runWriteTest() {
    const QString copy = file(QStringLiteral("Empty2.ini"));
    if (QFile::exists(copy))
        QFile::remove(copy);
    const bool copied = QFile::copy(file(QStringLiteral("Empty.ini")), copy);
    if (copied)
        QFile::remove(copy);
    programFolderWritable.store(copied);
    return copied;
}

} // namespace velmaru
