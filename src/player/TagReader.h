#pragma once

#include "player/TagRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace velmaru {

// Reads the tags of files on a worker, one after another in the order asked, so that a dropped
// folder of hundreds of files never holds the main thread; each record reaches the main thread as
// it is read, in that order. The worker runs while files wait and ends when none are left; the
// destructor stops it.
class TagReader : public QObject {
    Q_OBJECT

public:
    explicit TagReader(QObject* parent = nullptr);
    ~TagReader() override;
    TagReader(const TagReader&) = delete;
    TagReader& operator=(const TagReader&) = delete;

    // Queues `paths` behind the files already waiting.
    void read(const QStringList& paths);
    // Files asked for whose records have not been delivered yet.
    int pending() const { return FUndelivered; }
    // Drops what waits and joins the worker (after the file it reads); read() does nothing after.
    void stop();

Q_SIGNALS:
    // On the main thread.
    void recordRead(const QString& path, const velmaru::TTagRecord& record);

private:
    void run();

    std::mutex FMutex;
    std::deque<QString> FWaiting; // under FMutex
    bool FWorking = false;        // under FMutex: the worker has not yet decided to end
    bool FStop = false;           // under FMutex
    std::thread FWorker;
    // Main thread.
    int FUndelivered = 0;
    bool FStopped = false;
};

} // namespace velmaru
