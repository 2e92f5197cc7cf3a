#include "tests/platform/objectstore/object_store_fixture.h"
#include "tests/support/store_file_write_lock.h"

#include "platform/objectstore/fetch_request.h"

#include <QThread>

#include <thread>

#include <gtest/gtest.h>

namespace objectstoretest {
namespace {

using namespace platform;

// The store file locked by another connection, as another process holds it.
using BusyStoreTest = ObjectStoreTest;

qsizetype tasksInStoreFile(const QString& path) {
    PersistentStoreCoordinator reader(testModel());
    if (!reader.openStore(path).ok()) return -1;
    ManagedObjectContext context(&reader);
    const auto tasks = context.execute(FetchRequest(QStringLiteral("Task")));
    return tasks.ok() ? tasks->size() : -1;
}

TEST_F(BusyStoreTest, AWriteThatMustNotWaitFailsAtOnceAsBusyAndKeepsItsChanges) {
    newTask(QStringLiteral("saved before"));
    ASSERT_TRUE(context->save().ok());
    testsupport::StoreFileWriteLock lock(storePath());
    ASSERT_TRUE(lock.isHeld());

    newTask(QStringLiteral("typed while locked"));
    const Status saved = context->save(BusyStoreWrite::DontWait);
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(isStoreBusyError(saved.error())) << saved.error().description.toStdString();
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(coordinator->saveCount(), 1);

    lock.release();
    ASSERT_TRUE(context->save(BusyStoreWrite::DontWait).ok());
    EXPECT_FALSE(context->hasChanges());
    context.reset();
    coordinator.reset();
    EXPECT_EQ(tasksInStoreFile(storePath()), 2);
}

TEST_F(BusyStoreTest, AStoreThatRefusesASaveIsNotBusy) {
    newTask(QStringLiteral("out of range"))->setValue(QStringLiteral("priority"), 12);
    const Status saved = context->save(BusyStoreWrite::DontWait);
    ASSERT_FALSE(saved.ok());
    EXPECT_FALSE(isStoreBusyError(saved.error()));
}

// Lifting the wait for one write leaves the others that write through the same coordinator (the
// operations) waiting for the other connection to let go, as before.
TEST_F(BusyStoreTest, OtherWritesStillWaitForTheOtherConnection) {
    auto lock = std::make_unique<testsupport::StoreFileWriteLock>(storePath());
    ASSERT_TRUE(lock->isHeld());
    newTask(QStringLiteral("typed while locked"));
    ASSERT_FALSE(context->save(BusyStoreWrite::DontWait).ok());

    // Let go while the write below waits, well within the store's busy time-out.
    std::thread letGo([&lock] {
        QThread::msleep(100);
        lock->release();
    });
    const Status saved = context->save();
    letGo.join();
    EXPECT_TRUE(saved.ok()) << (saved.ok() ? std::string() : saved.error().description.toStdString());
    EXPECT_EQ(coordinator->saveCount(), 1);
}

}  // namespace
}  // namespace objectstoretest
