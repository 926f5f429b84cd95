#pragma once

#include "core/IniFile.h"

class QWidget;

namespace velmaru {

// Tells the user, once for the save that failed, that a file could not be written and that its old
// contents were kept. A save that was not attempted (read-only program folder) says nothing.
void reportFailedSave(QWidget* parent, const QString& path, const SaveResult& result);

} // namespace velmaru
