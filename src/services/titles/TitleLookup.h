#pragma once

#include "core/CancelToken.h"
#include "core/KThdComp.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velmaru {

// One title lookup at a time on a worker: however slow the web server, the custom file or the X
// server is, fetching the page, reading the file or walking the desktop's windows never holds the
// main thread's ticks.
class TitleLookup : public QObject {
    Q_OBJECT

public:
    // Runs on the worker; looks at the token between steps that may take long. Nothing when the
    // lookup failed.
    using Job = std::function<std::optional<QString>(const CancelToken& cancel)>;

    // `workerName` names the worker thread.
    explicit TitleLookup(const QString& workerName, QObject* parent = nullptr);

    bool running() const { return FWorker.Running(); }
    // Does nothing while a lookup is under way.
    void start(Job job);

Q_SIGNALS:
    // On the main thread once the lookup has ended.
    void ended(const std::optional<QString>& title);

private:
    // Destroying it cancels a lookup under way and waits for its worker.
    TKThdComp FWorker;
};

} // namespace velmaru
