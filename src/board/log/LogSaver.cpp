#include "board/log/LogSaver.h"

#include <QDir>
#include <QFileInfo>

namespace velmaru::board {

LogSaver::LogSaver(Take take) : take_(std::move(take)), worker_([this] { run(); }) {}

LogSaver::~LogSaver() {
    {
        const std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void LogSaver::requestSave() {
    {
        const std::lock_guard guard(mutex_);
        ++asked_;
    }
    changed_.notify_all();
}

void LogSaver::waitUntilSaved() {
    std::unique_lock guard(mutex_);
    const std::uint64_t wanted = asked_;
    changed_.wait(guard, [&] { return written_ >= wanted; });
}

void LogSaver::run() {
    std::unique_lock guard(mutex_);
    for (;;) {
        changed_.wait(guard, [&] { return stopping_ || asked_ > written_; });
        if (asked_ == written_)
            return; // stopping, with nothing left to write
        const std::uint64_t covered = asked_;
        guard.unlock();
        // Taken after the request counted above, so it holds every change that asked for it.
        if (const std::optional<Snapshot> snapshot = take_()) {
            QDir().mkpath(QFileInfo(snapshot->path).absolutePath());
            // A failed save keeps the previous file; the next change tries again.
            (void)saveLogText(snapshot->path, snapshot->text, snapshot->encoding);
        }
        guard.lock();
        written_ = covered;
        changed_.notify_all();
    }
}

} // namespace velmaru::board
