#pragma once

#include <QString>
#include <QStringList>

namespace velmaru {

// Splits an encoder command line into the program and its arguments the way the child receives
// them, without a shell: runs of whitespace separate arguments, double quotes group text with
// spaces into one argument (the quotes themselves are dropped, "" gives an empty argument).
QStringList splitCommandLine(const QString& commandLine);

} // namespace velmaru
