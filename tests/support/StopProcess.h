#pragma once

#include <QProcess>

namespace velmaru::test {

// Ends a child the test started: asked first, killed when it does not go within 3 s; at most 6 s.
inline void stopProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace velmaru::test
