#pragma once

#include <QStringList>

namespace velmaru::board {

// Every "*.dsn" file under the folder and its subfolders, as full paths, in the order found.
QStringList findDesigns(const QString& templateFolder);

} // namespace velmaru::board
