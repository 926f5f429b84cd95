#pragma once

#include "board/log/LogFile.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace velmaru::board {

// Writes the board's log to its automatic file on a thread of its own, so that no listener's request
// and no click of the DJ waits for the disk while the log grows. A change only asks for a save; the
// thread then takes the log as it is at that moment, so changes made while a write runs fold into the
// next write, and the log is taken once per write rather than once per change.
class LogSaver {
public:
    // The log as text of its own (logText), sharing no data with the log that goes on changing.
    struct Snapshot {
        QString path;
        QString text;
        LogEncoding encoding = LogEncoding::Cp932;
    };
    // Runs on the saver's thread: what to write now, or nothing.
    using Take = std::function<std::optional<Snapshot>()>;

    explicit LogSaver(Take take);
    // Writes once more when asked to, then stops: nothing asked for is lost by closing the board.
    ~LogSaver();
    LogSaver(const LogSaver&) = delete;
    LogSaver& operator=(const LogSaver&) = delete;

    // Does not wait.
    void requestSave();
    // Returns once the log as it was at every save asked for so far has been written (or failed).
    void waitUntilSaved();

private:
    void run();

    const Take take_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t asked_ = 0;
    std::uint64_t written_ = 0;
    bool stopping_ = false;
    std::thread worker_; // last: started once everything above is there
};

} // namespace velmaru::board
