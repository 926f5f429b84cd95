#include "core/KThdComp.h"

#include <QMetaObject>

namespace velmaru {

EKThdCompRunning::EKThdCompRunning() : std::runtime_error("スレッドを２重に起動できません") {}

struct TKThdComp::PendingSynchronize {
    bool done = false;
    qintptr result = 0;
};

TKThdComp::TKThdComp(QString threadName, QObject* parent)
    : QObject(parent), FThreadName(std::move(threadName)) {}

TKThdComp::~TKThdComp() {
    if (!FThread)
        return;
    FCancel.cancel();
    abandonPendingSynchronize();
    FThread->wait();
}

void TKThdComp::Start() {
    if (FRunning)
        throw EKThdCompRunning();
    if (!FOnExecute)
        return;
    // The worker keeps its own copy so the main thread may reassign the handler meanwhile.
    std::unique_ptr<QThread> worker(QThread::create([this, execute = FOnExecute] { execute(*this); }));
    worker->setObjectName(FThreadName);
    connect(worker.get(), &QThread::finished, this, &TKThdComp::onWorkerFinished, Qt::QueuedConnection);
    FThread = std::move(worker);
    FCancel = CancelToken();
    FRunning = true;
    FThread->start(FPriority);
}

void TKThdComp::Terminate() {
    if (FRunning)
        FCancel.cancel();
}

void TKThdComp::onWorkerFinished() {
    // finished is emitted just before the thread ends; join it before the next Start may run.
    FThread->wait();
    FThread.reset();
    FRunning = false;
    if (const TerminateHandler onTerminate = FOnTerminate)
        onTerminate(*this);
}

void TKThdComp::AsyncEvent(quintptr wParam, qintptr lParam) {
    QMetaObject::invokeMethod(
        this,
        [this, wParam, lParam] {
            if (FOnAsyncEvent)
                FOnAsyncEvent(*this, wParam, lParam);
        },
        Qt::QueuedConnection);
}

qintptr TKThdComp::Synchronize(quintptr wParam, qintptr lParam) {
    if (QThread::currentThread() == thread())
        return callSynchronizeHandler(wParam, lParam);

    auto pending = std::make_shared<PendingSynchronize>();
    QMetaObject::invokeMethod(
        this,
        [this, pending, wParam, lParam] {
            const qintptr result = callSynchronizeHandler(wParam, lParam);
            {
                const std::lock_guard lock(FSynchronizeMutex);
                pending->result = result;
                pending->done = true;
            }
            FSynchronizeDone.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(FSynchronizeMutex);
    FSynchronizeDone.wait(lock, [&] { return pending->done || FSynchronizeAbandoned; });
    return pending->result;
}

qintptr TKThdComp::callSynchronizeHandler(quintptr wParam, qintptr lParam) {
    qintptr result = 0;
    if (FOnSynchronize)
        FOnSynchronize(*this, wParam, lParam, result);
    return result;
}

void TKThdComp::abandonPendingSynchronize() {
    // The main thread is busy destroying the component and will never answer.
    {
        const std::lock_guard lock(FSynchronizeMutex);
        FSynchronizeAbandoned = true;
    }
    FSynchronizeDone.notify_all();
}

} // namespace velmaru
