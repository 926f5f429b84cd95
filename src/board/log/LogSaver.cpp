#include "board/log/LogSaver.h"

#include <QDir>
#include <QFileInfo>

namespace velmaru::board {

LogSaver::LogSaver() : worker_([this] { run(); }) {}

LogSaver::~LogSaver() {
    {
        const std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void LogSaver::save(const QString& path, const QStringList& lines, LogEncoding encoding) {
    {
        const std::lock_guard guard(mutex_);
        ++asked_;
        bool folded = false;
        for (Request& request : pending_) {
            if (request.path == path) {
                request.lines = lines;
                request.encoding = encoding;
                folded = true;
            }
        }
        if (!folded)
            pending_.push_back({path, lines, encoding});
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
        changed_.wait(guard, [&] { return stopping_ || !pending_.empty(); });
        if (pending_.empty())
            return; // stopping, with nothing left to write
        const std::vector<Request> batch = std::exchange(pending_, {});
        const std::uint64_t covered = asked_;
        guard.unlock();
        for (const Request& request : batch) {
            QDir().mkpath(QFileInfo(request.path).absolutePath());
            // A failed save keeps the previous file; the next change tries again.
            (void)saveLogFile(request.path, request.lines, request.encoding);
        }
        guard.lock();
        written_ = covered;
        changed_.notify_all();
    }
}

} // namespace velmaru::board
