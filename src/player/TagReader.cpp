#include "player/TagReader.h"

#include "audio/relay/SanitizerHandOff.h"
#include "player/SongList.h"

#include <QMetaObject>

#include <memory>

#include <pthread.h>

namespace velmaru {

TagReader::TagReader(QObject* parent) : QObject(parent) {}

TagReader::~TagReader() {
    stop();
}

void TagReader::stop() {
    {
        const std::lock_guard lock(FMutex);
        FStop = true;
        FWaiting.clear();
    }
    // The file being read is the last: at most one file's open and probe.
    if (FWorker.joinable())
        FWorker.join();
    // Records already on their way are dropped too.
    FStopped = true;
    FUndelivered = 0;
}

void TagReader::read(const QStringList& paths) {
    const std::lock_guard lock(FMutex);
    if (paths.isEmpty() || FStop)
        return;
    FUndelivered += static_cast<int>(paths.size());
    FWaiting.insert(FWaiting.end(), paths.begin(), paths.end());
    if (FWorking)
        return;
    // A worker that found the queue empty has ended, or is about to: join it, then start afresh.
    if (FWorker.joinable())
        FWorker.join();
    FWorking = true;
    FWorker = std::thread([this] { run(); });
}

void TagReader::run() {
    pthread_setname_np(pthread_self(), "tag reader");
    for (;;) {
        QString path;
        {
            const std::lock_guard lock(FMutex);
            if (FStop || FWaiting.empty()) {
                FWorking = false;
                return;
            }
            path = std::move(FWaiting.front());
            FWaiting.pop_front();
        }
        auto read = std::make_shared<SongEntry>(SongEntry{path, ReadTagRecord(path)});
        markHandedOff(read.get());
        // Queued calls run in the order posted; none runs once this object is gone.
        QMetaObject::invokeMethod(
            this,
            [this, read] {
                takeHandedOff(read.get());
                if (FStopped)
                    return;
                --FUndelivered;
                Q_EMIT recordRead(read->path, read->tags);
            },
            Qt::QueuedConnection);
    }
}

} // namespace velmaru
