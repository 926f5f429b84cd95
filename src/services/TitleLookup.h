#pragma once

#include "core/CancelToken.h"
#include "core/KThdComp.h"

#include <QObject>
#include <QString>

#include <functional>

namespace velmaru {

// One title lookup at a time on a worker ("title lookup"): however slow the custom file or the X
// server is, reading it or walking the desktop's windows never holds the main thread's ticks.
class TitleLookup : public QObject {
    Q_OBJECT

public:
    // Runs on the worker; looks at the token between steps that may take long.
    using Job = std::function<QString(const CancelToken& cancel)>;

    explicit TitleLookup(QObject* parent = nullptr);

    bool running() const { return FWorker.Running(); }
    // Does nothing while a lookup is under way.
    void start(Job job);

Q_SIGNALS:
    // On the main thread once the lookup has ended.
    void ended(const QString& title);

private:
    // Destroying it cancels a lookup under way and waits for its worker.
    TKThdComp FWorker{QStringLiteral("title lookup")};
};

} // namespace velmaru
