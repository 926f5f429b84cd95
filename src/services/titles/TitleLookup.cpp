#include "services/titles/TitleLookup.h"

#include <memory>
#include <utility>

namespace velmaru {

TitleLookup::TitleLookup(const QString& workerName, QObject* parent) : QObject(parent), FWorker(workerName) {}

void TitleLookup::start(Job job) {
    if (FWorker.Running())
        return;
    // Written by the worker, read on this thread once it has ended.
    const auto title = std::make_shared<std::optional<QString>>();
    FWorker.setOnExecute(
        [title, job = std::move(job)](TKThdComp& worker) { *title = job(worker.cancelToken()); });
    FWorker.setOnTerminate([this, title](TKThdComp&) { Q_EMIT ended(*title); });
    FWorker.Start();
}

} // namespace velmaru
