#pragma once

#include "core/KThdComp.h"
#include "services/maker/VersionCheck.h"

#include <QObject>

namespace velmaru {

// Asks the maker's web server whether a newer version exists, on a worker so a slow server never
// blocks the window; the answer comes back on the window's thread. Destroying the checker cancels a
// check under way and waits for its worker.
class VersionChecker : public QObject {
    Q_OBJECT

public:
    explicit VersionChecker(QObject* parent = nullptr);

    // `reportUpToDate`: asked for from the menu, so the absence of a newer version is told too.
    // A request while a check runs only widens what that check reports.
    void start(bool reportUpToDate);
    bool running() const { return FCheckWorker.Running(); }

Q_SIGNALS:
    void newVersionFound(const velmaru::NewVersion& newer);
    void upToDate();

private:
    bool VerSameShow = false;
    // Last: it stops the worker before anything its handlers use goes.
    TKThdComp FCheckWorker{QStringLiteral("version-check")};
};

} // namespace velmaru
