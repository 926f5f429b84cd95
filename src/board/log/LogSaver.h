#pragma once

#include "board/log/LogFile.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace velmaru::board {

// Writes the board's log to its automatic file on a thread of its own, so that no listener's request
// and no click of the DJ waits for the disk while the log grows. Saves asked for while a write runs
// fold into one write of the newest log for that file; every file asked for gets its last state.
class LogSaver {
public:
    LogSaver();
    // Writes what is still asked for, then stops: nothing asked for is lost by closing the board.
    ~LogSaver();
    LogSaver(const LogSaver&) = delete;
    LogSaver& operator=(const LogSaver&) = delete;

    // Does not wait. `lines` is shared, not copied, until the log changes again.
    void save(const QString& path, const QStringList& lines, LogEncoding encoding);
    // Returns once every save asked for so far has been written (or has failed).
    void waitUntilSaved();

private:
    struct Request {
        QString path;
        QStringList lines;
        LogEncoding encoding;
    };

    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Request> pending_;
    std::uint64_t asked_ = 0;
    std::uint64_t written_ = 0;
    bool stopping_ = false;
    std::thread worker_; // last: started once everything above is there
};

} // namespace velmaru::board
