/*
 * Tests OperationQueue, which runs operations one at a time in the order they were added, on a
 * thread of its own. Operations can depend on operations in other queues, and a cancelled
 * operation still finishes without its block running. Waiting on a queue from a thread other than
 * the main thread leaves the main thread free to serve calls the operations make to it. A queue
 * left alive when the process exits must not keep the exit from finishing.
 */
#include "platform/operations/operation_queue.h"
#include "tests/support/test_environment.h"

#include <QThread>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using platform::OperationQueue;

TEST(OperationQueue, RunsOneAtATimeInOrderOnItsOwnThread) {
    OperationQueue queue(QStringLiteral("serial"));
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    QThread* mainThread = QThread::currentThread();
    std::atomic<bool> ranOnMain{false};
    // Each operation raises `running` on entry and lowers it on exit, so a count above one means
    // two ran at once. The 200 µs sleep widens the window in which an overlap would be seen.
    for (int i = 0; i < 20; ++i)
        queue.addOperation([&, i] {
            if (++running > 1) overlapped = true;
            if (QThread::currentThread() == mainThread) ranOnMain = true;
            QThread::usleep(200);
            {
                std::lock_guard lock(m);
                order.push_back(i);
            }
            --running;
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(ranOnMain);
    ASSERT_EQ(order.size(), 20u);
    // Ascending order means the operations ran in the order they were added, not just one at a
    // time.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(queue.operationCount(), 0);
}

TEST(OperationQueue, DependenciesAcrossQueuesAndCancellation) {
    OperationQueue first(QStringLiteral("first")), second(QStringLiteral("second"));
    // Suspending `first` keeps `export_` from starting, so `gzip`, though queued on the running
    // `second`, has nothing it may run after yet.
    first.setSuspended(true);
    std::vector<QString> log;
    std::mutex m;
    auto note = [&](const char* s) {
        std::lock_guard lock(m);
        log.push_back(QString::fromLatin1(s));
    };
    auto export_ = std::make_shared<platform::BlockOperation>([&] { note("export"); });
    auto gzip = std::make_shared<platform::BlockOperation>([&] { note("gzip"); });
    auto cancelled = std::make_shared<platform::BlockOperation>([&] { note("cancelled"); });
    gzip->addDependency(export_);
    second.addOperation(gzip);
    second.addOperation(cancelled);
    // Cancelled after it was queued, its block never runs, so "cancelled" never reaches the log,
    // yet it still reaches the finished state checked below.
    cancelled->cancel();
    first.addOperation(export_);
    // This gives `second` time to run `gzip` if the dependency were not honoured.
    QThread::msleep(20);
    {
        std::lock_guard lock(m);
        EXPECT_TRUE(log.empty());  // gzip waits for export, held by the suspended queue
    }
    first.setSuspended(false);
    gzip->waitUntilFinished();
    cancelled->waitUntilFinished();
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("export"), QStringLiteral("gzip")}));
    EXPECT_TRUE(cancelled->isFinished());
}

TEST(OperationQueue, WaitingOffTheMainThreadLetsOperationsCallTheMainThread) {
    auto queue = std::make_unique<OperationQueue>(QStringLiteral("calls-main"));
    QObject mainObject;
    bool calledOnMain = false;
    queue->addOperation([&] {
        // A BlockingQueuedConnection holds the operation's thread until the main thread runs the
        // lambda. A main thread blocked inside waitUntilAllOperationsAreFinished could never run
        // it, which is why `waiter` does the waiting.
        QMetaObject::invokeMethod(
            &mainObject, [&] { calledOnMain = QThread::currentThread() == mainObject.thread(); },
            Qt::BlockingQueuedConnection);
    });
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        queue->waitUntilAllOperationsAreFinished();
        done = true;
    });
    // The main thread must serve the queued call while it spins, or neither the operation nor
    // `waiter` could finish.
    EXPECT_TRUE(testsupport::spinUntil([&] { return done.load(); }));
    waiter.join();
    EXPECT_TRUE(calledOnMain);
}

// The exit of a process must not wait for a queue something left running: its thread waits on the
// condition every operation shares, which must outlive it.
TEST(OperationQueueDeathTest, AQueueLeftWaitingDoesNotHoldTheExit) {
    // The child forks while threads exist, so the threadsafe style re-runs the test binary instead
    // of forking this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Only ends an exit that hangs.
            std::thread([] {
                // If the exit still hangs after 60 s, this ends the child with code 2, which fails
                // the expected code 0.
                std::this_thread::sleep_for(std::chrono::seconds(60));
                std::_Exit(2);
            }).detach();
            // Never deleted, as an owner that outlives main never deletes it.
            [[maybe_unused]] auto* leftRunning = new OperationQueue(QStringLiteral("left running"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
