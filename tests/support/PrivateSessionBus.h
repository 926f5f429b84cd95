#pragma once

// A D-Bus session bus of the test's own, never the desktop's: a dbus-daemon started for it, with the
// connections the test opens to it closed before the daemon ends.
#include "support/StopProcess.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <chrono>

namespace velmaru::test {

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;

    // Starts the daemon (once) and says whether it answers.
    bool start() {
        if (ready() || !available())
            return ready();
        FDaemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
        if (!FDaemon.waitForStarted(5000) ||
            !waitUntil([this] { return FDaemon.canReadLine(); }, std::chrono::seconds(5)))
            return false;
        FAddress = QString::fromUtf8(FDaemon.readLine().trimmed());
        return ready();
    }

    ~PrivateSessionBus() {
        for (const QString& name : FConnections)
            QDBusConnection::disconnectFromBus(name);
        stopProcess(FDaemon);
    }

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    static bool available() {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
    }

    bool ready() const { return !FAddress.isEmpty(); }
    // For child processes: their DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return FAddress; }
    // The daemon's complaints, for failure messages.
    QString errors() { return QString::fromUtf8(FDaemon.readAllStandardError()); }

    // A connection of its own, as another program would have.
    QDBusConnection connect(const QString& name) {
        FConnections << name;
        return QDBusConnection::connectToBus(FAddress, name);
    }

private:
    QProcess FDaemon;
    QString FAddress;
    QStringList FConnections;
};

} // namespace velmaru::test
