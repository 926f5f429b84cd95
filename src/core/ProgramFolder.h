#pragma once

#include <QString>

namespace velmaru {

// The folder of the executable, with a trailing "/": every data file is found relative to it.
class ProgramFolder {
public:
    static QString path();
    static void setPath(const QString& folder);

    // Whether the last write test passed; settings are only saved when it did.
    static bool writable();
    // Copies "Empty.ini" to "Empty2.ini" and removes the copy again; the folder counts as writable
    // only when the copy succeeded.
    static bool runWriteTest();

    static QString file(const QString& name) { return path() + name; }
};

} // namespace velmaru
