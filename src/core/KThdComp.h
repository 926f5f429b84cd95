#pragma once

#include "core/CancelToken.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace velmaru {

// Raised by TKThdComp::Start while its worker still runs.
class EKThdCompRunning : public std::runtime_error {
public:
    EKThdCompRunning();
};

// Runs one execute handler on a fresh worker thread per Start and lets that worker notify or call
// back into the thread owning the component (the main thread). Each run has a cancel token of its
// own: Terminate cancels it, and the handler hands it to whatever may wait (an HTTP request, a
// parser), so a run ends soon after it is told to. Owners declare the component after every field
// its handlers use, so it is destroyed, and its worker joined, first.
class TKThdComp : public QObject {
    Q_OBJECT

public:
    using ExecuteHandler = std::function<void(TKThdComp&)>;
    using TerminateHandler = std::function<void(TKThdComp&)>;
    using AsyncEventHandler = std::function<void(TKThdComp&, quintptr wParam, qintptr lParam)>;
    using SynchronizeHandler =
        std::function<void(TKThdComp&, quintptr wParam, qintptr lParam, qintptr& result)>;

    explicit TKThdComp(QString threadName = QStringLiteral("worker"), QObject* parent = nullptr);
    // Cancels a running worker and waits until it has ended: the handler's own checks of its token
    // bound the wait, and no worker ever outlives the component.
    ~TKThdComp() override;

    // Runs on the worker; loops until Terminated().
    void setOnExecute(ExecuteHandler handler) { FOnExecute = std::move(handler); }
    // Runs on the main thread once the worker has ended.
    void setOnTerminate(TerminateHandler handler) { FOnTerminate = std::move(handler); }
    void setOnAsyncEvent(AsyncEventHandler handler) { FOnAsyncEvent = std::move(handler); }
    void setOnSynchronize(SynchronizeHandler handler) { FOnSynchronize = std::move(handler); }

    QThread::Priority Priority() const { return FPriority; }
    void setPriority(QThread::Priority priority) { FPriority = priority; }

    // Throws EKThdCompRunning while running; does nothing without an execute handler.
    void Start();
    // Asks the worker to end (cancels the run's token); does not wait.
    void Terminate();
    // True once termination was asked for, and whenever no worker runs.
    bool Terminated() const { return !FRunning || FCancel.cancelled(); }
    // The current run's token, for the execute handler to hand on.
    const CancelToken& cancelToken() const { return FCancel; }
    bool Running() const { return FRunning; }

    // msg::KThdAsyncEvent. Queues a call of OnAsyncEvent on the main thread; calls arrive in the order
    // posted.
    void AsyncEvent(quintptr wParam, qintptr lParam);
    // msg::KThdSynchronize. Calls OnSynchronize on the main thread and waits for its result (0 without
    // a handler).
    qintptr Synchronize(quintptr wParam, qintptr lParam);

private:
    struct PendingSynchronize;

    void onWorkerFinished();
    qintptr callSynchronizeHandler(quintptr wParam, qintptr lParam);
    void abandonPendingSynchronize();

    const QString FThreadName;
    QThread::Priority FPriority = QThread::NormalPriority;
    ExecuteHandler FOnExecute;
    TerminateHandler FOnTerminate;
    AsyncEventHandler FOnAsyncEvent;
    SynchronizeHandler FOnSynchronize;

    std::unique_ptr<QThread> FThread;
    std::atomic<bool> FRunning = false;
    // Replaced only by Start, while no worker runs.
    CancelToken FCancel;

    // Workers waiting in Synchronize sleep here; the destructor wakes them when no answer will come.
    std::mutex FSynchronizeMutex;
    std::condition_variable FSynchronizeDone;
    bool FSynchronizeAbandoned = false;
};

} // namespace velmaru
