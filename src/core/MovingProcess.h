#pragma once

#include <QString>

namespace velmaru {

// Finishes a settings migration after this run saved its own settings: every file named in
// "moving.tmp" is replaced by its converted copy from the folder "moving/". Without that folder
// nothing changes and "moving.tmp" stays for a later run.
void runMovingProcess(const QString& programFolder);

} // namespace velmaru
