/*
 * Tests TKThdComp, which runs an OnExecute handler on its own QThread. Start launches the worker,
 * and a second Start while it runs throws EKThdCompRunning. Terminate raises the Terminated flag
 * that the handler polls. OnTerminate, AsyncEvent and Synchronize handlers are delivered on the
 * main thread through queued calls, which is why a QCoreApplication must exist. Destroying the
 * component stops and joins the worker and drops its undelivered notifications.
 */
#include "core/KThdComp.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;
using velmaru::EKThdCompRunning;
using velmaru::TKThdComp;

using velmaru::test::kWaitTimeout;
using velmaru::test::waitUntil;
using velmaru::test::WhileWaiting;

// Polls every millisecond, so a Terminate is seen within about 1 ms.
void loopUntilTerminated(TKThdComp& comp) {
    while (!comp.Terminated())
        QThread::msleep(1);
}

class KThdComp : public testing::Test {
protected:
    // Runs once before the suite's tests; the static application then lives until the program
    // ends.
    static void SetUpTestSuite() {
        // Queued calls into the main thread need an application object; the binary may own one.
        if (QCoreApplication::instance())
            return;
        // Static because QCoreApplication keeps a reference to argc and to argv, which must
        // outlive it.
        static int argc = 1;
        static char name[] = "core_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    // Taken when the fixture is built on the test's thread, which the handlers are expected to run
    // on.
    QThread* const mainThread = QThread::currentThread();
};

TEST_F(KThdComp, StartWhileRunningRaisesAndLeavesTheWorkerAlone) {
    TKThdComp comp;
    std::atomic<int> executions = 0;
    std::atomic<int> iterations = 0;
    comp.setOnExecute([&](TKThdComp& c) {
        ++executions;
        while (!c.Terminated()) {
            ++iterations;
            QThread::msleep(1);
        }
    });
    comp.Start();
    // Ensures that the worker is really looping before the second Start is tried.
    ASSERT_TRUE(waitUntil([&] { return iterations > 0; }));

    try {
        comp.Start();
        FAIL() << "a second Start was accepted";
    } catch (const EKThdCompRunning& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"スレッドを\uFF12重に起動できません"_s);
    }

    // The refused Start must neither stop the worker nor raise Terminated.
    EXPECT_TRUE(comp.Running());
    EXPECT_FALSE(comp.Terminated());
    const int before = iterations;
    // Iterations still rising proves the worker kept running.
    EXPECT_TRUE(waitUntil([&] { return iterations > before; }));
    comp.Terminate();
    ASSERT_TRUE(waitUntil([&] { return !comp.Running(); }));
    // Only the first Start ran the handler.
    EXPECT_EQ(executions, 1);
}

TEST_F(KThdComp, ExecuteRunsOnItsOwnNamedThreadWithThePriority) {
    TKThdComp comp(u"capture"_s);
    // Name and priority set before Start must reach the worker thread.
    comp.setPriority(QThread::LowPriority);
    QThread* worker = nullptr;
    QString name;
    QThread::Priority priority = QThread::InheritPriority;
    comp.setOnExecute([&](TKThdComp&) {
        worker = QThread::currentThread();
        name = worker->objectName();
        priority = worker->priority();
    });

    comp.Start();
    ASSERT_TRUE(waitUntil([&] { return !comp.Running(); }));
    EXPECT_NE(worker, mainThread);
    EXPECT_EQ(name, u"capture"_s);
    EXPECT_EQ(priority, QThread::LowPriority);
}

TEST_F(KThdComp, EachRunEndsWithATerminateNotificationOnTheMainThread) {
    TKThdComp comp;
    std::atomic<int> executions = 0;
    int terminations = 0;
    std::vector<bool> executeHadReturned;
    std::vector<bool> runningSeen;
    std::vector<QThread*> terminateThreads;
    comp.setOnExecute([&](TKThdComp&) { ++executions; });
    comp.setOnTerminate([&](TKThdComp& c) {
        ++terminations;
        // Equal counts at this point mean this run's OnExecute had already returned before
        // OnTerminate ran.
        executeHadReturned.push_back(executions == terminations);
        // Inside OnTerminate the component already reports that it is not running.
        runningSeen.push_back(c.Running());
        terminateThreads.push_back(QThread::currentThread());
    });

    // Two runs in a row show that the component can be started again once a run has ended.
    for (int run = 1; run <= 2; ++run) {
        comp.Start();
        ASSERT_TRUE(waitUntil([&] { return terminations == run; }));
    }
    EXPECT_EQ(executions, 2);
    EXPECT_EQ(executeHadReturned, std::vector<bool>({true, true}));
    EXPECT_EQ(runningSeen, std::vector<bool>({false, false}));
    EXPECT_EQ(terminateThreads, std::vector<QThread*>({mainThread, mainThread}));
}

TEST_F(KThdComp, TerminateEndsALoopingHandler) {
    TKThdComp comp;
    // Before any Start, Terminated() is true, and Terminate on an idle component is harmless.
    EXPECT_TRUE(comp.Terminated()) << "an idle component counts as terminated";
    comp.Terminate();

    std::atomic<bool> looping = false;
    comp.setOnExecute([&](TKThdComp& c) {
        looping = true;
        loopUntilTerminated(c);
    });
    comp.Start();
    ASSERT_TRUE(waitUntil([&] { return looping.load(); }));
    EXPECT_FALSE(comp.Terminated());

    comp.Terminate();
    // Terminated turns true at once, before the worker has left its loop.
    EXPECT_TRUE(comp.Terminated());
    EXPECT_TRUE(waitUntil([&] { return !comp.Running(); }));
    EXPECT_TRUE(comp.Terminated());
}

TEST_F(KThdComp, StartWithoutExecuteHandlerDoesNothing) {
    TKThdComp comp;
    int terminations = 0;
    comp.setOnTerminate([&](TKThdComp&) { ++terminations; });

    // With no OnExecute handler, Start starts nothing, and no OnTerminate follows even after
    // events are processed.
    comp.Start();
    EXPECT_FALSE(comp.Running());
    QCoreApplication::processEvents();
    EXPECT_EQ(terminations, 0);
}

TEST_F(KThdComp, AsyncEventsArriveInOrderOnTheMainThread) {
    constexpr int kEvents = 100;
    TKThdComp comp;
    std::vector<std::pair<quintptr, qintptr>> received;
    bool allOnMainThread = true;
    // Each event records its arguments and whether it arrived on the main thread.
    comp.setOnAsyncEvent([&](TKThdComp&, quintptr wParam, qintptr lParam) {
        received.emplace_back(wParam, lParam);
        allOnMainThread = allOnMainThread && QThread::currentThread() == mainThread;
    });
    comp.setOnExecute([](TKThdComp& c) {
        for (int i = 0; i < kEvents; ++i)
            c.AsyncEvent(static_cast<quintptr>(i), -i);
    });

    comp.Start();
    // Waits for every event and for the run's end, so no late event can change the result.
    ASSERT_TRUE(waitUntil([&] { return received.size() == kEvents && !comp.Running(); }));
    std::vector<std::pair<quintptr, qintptr>> expected;
    for (int i = 0; i < kEvents; ++i)
        expected.emplace_back(static_cast<quintptr>(i), -i);
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(allOnMainThread);
}

struct SynchronizeCase {
    const char* name;
    bool withHandler;
    qintptr expected;
};

class KThdCompSynchronize : public KThdComp, public testing::WithParamInterface<SynchronizeCase> {};

TEST_P(KThdCompSynchronize, ReturnsTheMainThreadsAnswer) {
    const SynchronizeCase& c = GetParam();
    TKThdComp comp;
    std::vector<qintptr> presets;
    std::vector<QThread*> handlerThreads;
    if (c.withHandler) {
        comp.setOnSynchronize([&](TKThdComp&, quintptr wParam, qintptr lParam, qintptr& result) {
            presets.push_back(result);
            handlerThreads.push_back(QThread::currentThread());
            // With wParam 4 and lParam 2 this returns 4 * 10 + 2 = 42.
            result = static_cast<qintptr>(wParam) * 10 + lParam;
        });
    }
    std::atomic<qintptr> workerAnswer = -1;
    comp.setOnExecute([&](TKThdComp& self) { workerAnswer = self.Synchronize(4, 2); });

    comp.Start();
    ASSERT_TRUE(waitUntil([&] { return !comp.Running(); }));
    // Without a handler, the caller gets the preset result 0.
    EXPECT_EQ(workerAnswer, c.expected);
    EXPECT_EQ(comp.Synchronize(4, 2), c.expected) << "a call from the main thread runs directly";

    const std::size_t handlerCalls = c.withHandler ? 2 : 0;
    // The handler runs once for the worker's call and once for the main thread's call, and each
    // time sees its result preset to 0.
    EXPECT_EQ(presets, std::vector<qintptr>(handlerCalls, 0));
    EXPECT_EQ(handlerThreads, std::vector<QThread*>(handlerCalls, mainThread));
}

INSTANTIATE_TEST_SUITE_P(KThdComp, KThdCompSynchronize,
                         testing::Values(SynchronizeCase{"WithHandler", true, 42},
                                         SynchronizeCase{"WithoutHandler", false, 0}),
                         [](const testing::TestParamInfo<SynchronizeCase>& testCase) {
                             // Names each instance after its case, so the test names read
                             // WithHandler and WithoutHandler.
                             return std::string(testCase.param.name);
                         });

struct DestructionCase {
    const char* name;
    // Runs in a loop until Terminated(), so each case keeps the worker busy in a different way.
    std::function<void(TKThdComp&)> step; // what the handler does until Terminated()
};

class KThdCompDestruction : public KThdComp, public testing::WithParamInterface<DestructionCase> {};

// The worker is stopped and joined; notifications still queued for the dead component are dropped.
TEST_P(KThdCompDestruction, StopsTheWorkerAndDropsItsNotifications) {
    auto comp = std::make_unique<TKThdComp>();
    std::atomic<bool> started = false;
    std::atomic<bool> ended = false;
    int notifications = 0;
    comp->setOnAsyncEvent([&](TKThdComp&, quintptr, qintptr) { ++notifications; });
    comp->setOnSynchronize([&](TKThdComp&, quintptr, qintptr, qintptr&) { ++notifications; });
    comp->setOnTerminate([&](TKThdComp&) { ++notifications; });
    comp->setOnExecute([&, step = GetParam().step](TKThdComp& c) {
        // Queues one notification that must never be delivered.
        c.AsyncEvent(1, 2);
        while (!c.Terminated()) {
            started = true;
            step(c);
        }
        ended = true;
    });

    comp->Start();
    // HoldEvents keeps the AsyncEvent(1, 2) queued while waiting, so it is still pending when the
    // component is destroyed.
    ASSERT_TRUE(waitUntil([&] { return started.load(); }, kWaitTimeout, WhileWaiting::HoldEvents));
    QThread::msleep(20); // let the worker get into its step
    // Destruction has to end the worker's current step, whichever wait it is in, and join it.
    comp.reset();
    // Set by the handler after its loop, so true means the handler returned before the destructor
    // finished.
    EXPECT_TRUE(ended);

    // Delivers whatever is still queued; none of it may reach the destroyed component's handlers.
    QCoreApplication::processEvents();
    EXPECT_EQ(notifications, 0);
}

INSTANTIATE_TEST_SUITE_P(
    KThdComp, KThdCompDestruction,
    testing::Values(DestructionCase{"Sleeping", [](TKThdComp&) { QThread::msleep(1); }},
                    // A wait outside the loop's checks (a network poll) is woken by the run's token.
                    DestructionCase{"WaitingOnItsToken",
                                    [](TKThdComp& c) {
                                        std::mutex mutex;
                                        std::condition_variable woken;
                                        bool cancelled = false;
                                        // The guard lives only during this step, so the
                                        // destructor's cancel wakes exactly this wait.
                                        const auto wake = c.cancelToken().onCancel([&] {
                                            // Setting the flag under the mutex keeps the notify
                                            // from slipping in between the predicate check and the
                                            // wait.
                                            const std::lock_guard lock(mutex);
                                            cancelled = true;
                                            woken.notify_all();
                                        });
                                        std::unique_lock lock(mutex);
                                        // The one-minute limit is far longer than the test, so an
                                        // early return here means the token woke it.
                                        woken.wait_for(lock, std::chrono::minutes(1),
                                                       [&] { return cancelled; });
                                    }},
                    // Nobody answers while the main thread destroys the component.
                    DestructionCase{"WaitingInSynchronize", [](TKThdComp& c) { c.Synchronize(0, 0); }}),
    [](const testing::TestParamInfo<DestructionCase>& testCase) { return std::string(testCase.param.name); });

} // namespace
