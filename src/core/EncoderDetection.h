#pragma once

#include "core/CurrentMode.h"

#include <QString>

namespace velmaru {

// Which command-line encoders of the "encoder/" folder are present. The in-process encoder is not
// a file and is added by its own check.
TEncodeSet detectEncoderFiles(const QString& programFolder);

// The executable that stands for an engine inside "encoder/", relative to the program folder.
QString encoderExecutable(TCurrentMode mode);

} // namespace velmaru
