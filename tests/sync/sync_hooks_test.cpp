#include "tests/sync/sync_operation_fixture.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/sync_set.h"
#include "model/task.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

#include <optional>

namespace synctest {
namespace {

class SyncHooksTest : public SyncOperationTest {
protected:
    void SetUp() override {
        SyncOperationTest::SetUp();
        side = &addSide(QStringLiteral("A"));
        TDLibraryManager::setSyncOperationMaker(
            [this](TDLibraryManager*, TDLibrary*) { return makeOperation(*side); });
    }
    void TearDown() override {
        TDLibraryManager::setSyncOperationMaker({});
        SyncOperationTest::TearDown();
    }

    void addTask(const QString& title) {
        TDTask* task = side->library->createTask();
        task->setTitle(title);  // at the top of the Inbox
    }
    void turnSyncOn() { side->manager->setOption(QVariant(true), QStringLiteral("corvaneSyncEnabled")); }
    qsizetype putCount() const {
        qsizetype count = 0;
        for (const LoopbackSyncServer::RecordedRequest& request : server->requests())
            count += request.method == "PUT";
        return count;
    }

    SyncSide* side = nullptr;
};

TEST_F(SyncHooksTest, WithSyncOffNothingIsQueuedOrScheduled) {
    ASSERT_TRUE(syncOverNetwork(*side).ok());
    server->clearRequests();
    side->manager->sync();
    side->manager->scheduleSyncAfterDelay(0);
    addTask(QStringLiteral("Quiet"));
    ASSERT_TRUE(side->manager->saveLibrary());
    EXPECT_FALSE(side->manager->isSyncing());
    EXPECT_FALSE(side->manager->isPeriodicSyncActive());
    side->manager->finishPendingOperations();
    EXPECT_TRUE(server->requests().isEmpty());
}

// While sync is on a save sends its changes, and a timer syncs every ten minutes until sign-out.
TEST_F(SyncHooksTest, ASaveWhileSyncIsOnSendsItsChangesAndThePeriodicSyncRunsUntilSignOut) {
    ASSERT_TRUE(syncOverNetwork(*side).ok());
    turnSyncOn();
    server->clearRequests();
    addTask(QStringLiteral("Sent on save"));
    ASSERT_TRUE(side->manager->saveLibrary());
    side->manager->finishPendingOperations();
    EXPECT_EQ(putCount(), 1);
    EXPECT_TRUE(journalledUIDs(*side).isEmpty());
    EXPECT_TRUE(side->manager->isPeriodicSyncActive());

    side->manager->syncSignOut();
    EXPECT_FALSE(side->manager->isPeriodicSyncActive());
}

// Both sides join two tags of one title alike, so the merge that joins them starts no sync of its own:
// its journal items go up with the next one.
TEST_F(SyncHooksTest, AMergeThatJoinsTagsOfOneTitleStartsNoSyncOfItsOwn) {
    SyncSide& second = addSide(QStringLiteral("B"));
    expectConvergedOverNetwork();
    second.library->createTagWithTitle(QStringLiteral("home"));
    ASSERT_TRUE(second.manager->saveLibrary());
    ASSERT_TRUE(syncOverNetwork(second).ok());

    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 0.0);
    turnSyncOn();
    server->clearRequests();
    side->library->createTagWithTitle(QStringLiteral("home"));
    ASSERT_TRUE(side->manager->saveLibrary());
    side->manager->finishPendingOperations();
    ASSERT_EQ(putCount(), 1);
    ASSERT_EQ(side->library->allTags().size(), 1) << "the merge did not join the tags";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    side->manager->finishPendingOperations();
    EXPECT_EQ(putCount(), 1) << "a sync followed the merge";
    EXPECT_FALSE(journalledUIDs(*side).isEmpty());
}

// The last save of a library being closed starts no sync: it would run on the library after the close
// has freed it. The changes stay in the journal for the next sync.
TEST_F(SyncHooksTest, ClosingSavesWithoutQueueingASyncOfTheLibraryItFrees) {
    ASSERT_TRUE(syncOverNetwork(*side).ok());
    turnSyncOn();
    server->clearRequests();
    addTask(QStringLiteral("Saved at the close"));
    ASSERT_TRUE(side->manager->close().ok());
    EXPECT_FALSE(side->manager->isSyncing());
    QEventLoop().processEvents();
    EXPECT_EQ(putCount(), 0);
}

// Reset Preferences clears the options: sync goes off with them, the timers too.
TEST_F(SyncHooksTest, ClearedOptionsAreAnnouncedAndStopThePeriodicAndTheScheduledSync) {
    ASSERT_TRUE(syncOverNetwork(*side).ok());
    turnSyncOn();
    EXPECT_TRUE(side->manager->isPeriodicSyncActive()) << "from the moment sync goes on";
    side->manager->setDisableSyncOnSave(true);
    addTask(QStringLiteral("Never sent"));
    ASSERT_TRUE(side->manager->saveLibrary());
    server->clearRequests();
    side->manager->scheduleSyncAfterDelay(0);
    QSignalSpy announced(side->manager.get(), &TDLibraryManager::optionDidChange);

    side->manager->clearOptions();
    EXPECT_FALSE(side->manager->isPeriodicSyncActive());
    QStringList keys;
    for (const QList<QVariant>& arguments : announced) keys << arguments.first().toString();
    EXPECT_TRUE(keys.contains(QStringLiteral("corvaneSyncEnabled"))) << keys.join(u' ').toStdString();
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    side->manager->finishPendingOperations();
    EXPECT_EQ(putCount(), 0);
}

TEST_F(SyncHooksTest, AScheduledSyncRunsOnceAfterItsDelayAndACancelledOneNever) {
    ASSERT_TRUE(syncOverNetwork(*side).ok());
    turnSyncOn();
    side->manager->setDisableSyncOnSave(true);
    addTask(QStringLiteral("Later"));
    ASSERT_TRUE(side->manager->saveLibrary());
    server->clearRequests();

    side->manager->scheduleSyncAfterDelay(3600);
    side->manager->cancelScheduledSync();
    side->manager->scheduleSyncAfterDelay(0);
    side->manager->scheduleSyncAfterDelay(0);  // replaces the pending one
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    side->manager->finishPendingOperations();
    EXPECT_EQ(putCount(), 1);
    EXPECT_TRUE(journalledUIDs(*side).isEmpty());
}

// A library that never synced is not sent as it is: the application is asked for a full sync.
TEST_F(SyncHooksTest, ALibraryThatNeverSyncedQueuesNothing) {
    turnSyncOn();
    side->manager->sync();
    EXPECT_FALSE(side->manager->isSyncing());
    side->manager->finishPendingOperations();
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(SyncHooksTest, CancelSyncStopsAStalledSyncWithoutMergingAnything) {
    ASSERT_TRUE(syncOverNetwork(*side).ok());
    turnSyncOn();
    side->manager->setDisableSyncOnSave(true);
    addTask(QStringLiteral("Stays journalled"));
    ASSERT_TRUE(side->manager->saveLibrary());
    const Snapshot before = snapshot(*side);
    server->injectFault(QStringLiteral("/sync/library/"),
                        LoopbackSyncServer::Fault::of(LoopbackSyncServer::Fault::Kind::Stall), 5);
    side->manager->sync();
    EXPECT_TRUE(side->manager->isSyncing());
    QTimer::singleShot(100, side->manager.get(), [this] { side->manager->cancelSync(); });
    side->manager->finishPendingOperations();
    EXPECT_FALSE(side->manager->isSyncing());
    EXPECT_TRUE(snapshot(*side) == before);
    server->clearFaults();
}

// What a second computer deleted of a list holding Parent > Child (with notes) > Grandchild: what it
// knew of the list when it last synced, each deletion taking what lies under it there.
enum class SecondComputerDeleted { WholeTree, OnlyTheParent, OnlyTheList };

class KeptTaskSyncTest : public SyncHooksTest, public ::testing::WithParamInterface<SecondComputerDeleted> {
protected:
    std::optional<QJsonObject> onTheService(const QString& entity, const QString& uid) const {
        return serverStore().record(entity, uid);
    }
    bool deletedOnTheService(const QString& entity, const QString& uid) const {
        const std::optional<QJsonObject> record = onTheService(entity, uid);
        return record && record->contains(QStringLiteral("deleted_time"));
    }
};

// Child's title is changed here while the second computer deletes its parent, its list or the whole
// tree. The save sends the title, and the merge of the answer keeps Child here in the Inbox; the service
// then holds it under the deleted parent. A sync follows on its own and sends Child's new place, whatever
// the second computer deleted. The clock stands still from the change to the merge, so the merge's
// journal item for Child reads the time of the one uploaded.
TEST_P(KeptTaskSyncTest, ATaskKeptFromADeletionThereGoesUpInTheInboxWithTheSyncThatFollows) {
    const SecondComputerDeleted deleted = GetParam();
    SyncSide& second = addSide(QStringLiteral("B"));
    TDLibrary* library = side->library;
    TDList* list = library->createList(QStringLiteral("Moving"), library->foldersGroup());
    ASSERT_TRUE(side->manager->saveLibrary());
    if (deleted == SecondComputerDeleted::OnlyTheList) expectConvergedOverNetwork();
    TDTask* parent = library->createTask();
    parent->setTitle(QStringLiteral("Parent"));
    ASSERT_TRUE(list->orderedTasks()->addObject(parent).ok());
    ASSERT_TRUE(side->manager->saveLibrary());
    if (deleted == SecondComputerDeleted::OnlyTheParent) expectConvergedOverNetwork();
    TDTask* child = library->createTask();
    child->setTitle(QStringLiteral("Child"));
    ASSERT_TRUE(parent->orderedTasks()->addObject(child).ok());
    child->setNotesString(QStringLiteral("Ask for boxes"));
    TDTask* grandchild = library->createTask();
    grandchild->setTitle(QStringLiteral("Grandchild"));
    ASSERT_TRUE(child->orderedTasks()->addObject(grandchild).ok());
    ASSERT_TRUE(side->manager->saveLibrary());
    if (deleted == SecondComputerDeleted::WholeTree)
        expectConvergedOverNetwork();
    else
        ASSERT_TRUE(syncOverNetwork(*side).ok());
    const QString listUID = list->uid(), parentUID = parent->uid(), childUID = child->uid();

    TDLibraryObject* gone = deleted == SecondComputerDeleted::OnlyTheList
                                ? static_cast<TDLibraryObject*>(second.library->groupWithUID(listUID))
                                : second.library->taskWithUID(parentUID);
    ASSERT_NE(gone, nullptr);
    gone->deleteObject();
    ASSERT_TRUE(second.manager->saveLibrary());
    ASSERT_TRUE(syncOverNetwork(second).ok());
    ASSERT_EQ(deletedOnTheService(QStringLiteral("Task"), childUID),
              deleted == SecondComputerDeleted::WholeTree);

    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 0.0);
    turnSyncOn();
    server->clearRequests();
    child->setTitle(QStringLiteral("Child renamed here"));
    ASSERT_TRUE(side->manager->saveLibrary());
    side->manager->finishPendingOperations();
    ASSERT_EQ(library->taskWithUID(childUID), child) << "the merge did not keep the task";
    EXPECT_EQ(child->parentList(), library->inboxGroup());

    ASSERT_TRUE(testsupport::spinUntil([&] { return putCount() > 1 && !side->manager->isSyncing(); }, 20000))
        << "no sync followed the merge that kept the task";
    side->manager->finishPendingOperations();
    const std::optional<QJsonObject> record = onTheService(QStringLiteral("Task"), childUID);
    ASSERT_TRUE(record && !record->contains(QStringLiteral("deleted_time")));
    const QJsonObject contents = record->value(QStringLiteral("contents")).toObject();
    EXPECT_EQ(contents.value(QStringLiteral("parentList")).toString(), library->inboxGroup()->uid());
    EXPECT_FALSE(contents.value(QStringLiteral("parentTask")).isString()) << "left under the deleted parent";
    EXPECT_EQ(contents.value(QStringLiteral("title")).toString(), QStringLiteral("Child renamed here"));
    EXPECT_TRUE(journalledUIDs(*side).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Doors, KeptTaskSyncTest,
                         ::testing::Values(SecondComputerDeleted::WholeTree,
                                           SecondComputerDeleted::OnlyTheParent,
                                           SecondComputerDeleted::OnlyTheList),
                         [](const ::testing::TestParamInfo<SecondComputerDeleted>& info) {
                             switch (info.param) {
                                 case SecondComputerDeleted::WholeTree:
                                     return "WholeTree";
                                 case SecondComputerDeleted::OnlyTheParent:
                                     return "OnlyTheParent";
                                 case SecondComputerDeleted::OnlyTheList:
                                     return "OnlyTheList";
                             }
                             return "";
                         });

}  // namespace
}  // namespace synctest

namespace {

TEST(SyncReachabilityTest, WithoutANetworkOnlyAServiceOnThisMachineOrTheLocalNetworkIsTried) {
    const struct {
        const char* url;
        bool reachable;
        bool sent;
    } cases[] = {
        {"https://sync.example.com/", true, true},
        {"https://sync.example.com/", false, false},
        {"https://localhost:8443/", false, true},
        {"https://127.0.0.1:4430/", false, true},
        {"https://192.168.1.20/", false, true},
        {"https://10.0.0.2/", false, false},
        {"", false, false},
        {"not a url", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDSyncMaySendTo(QString::fromLatin1(c.url), c.reachable), c.sent)
            << c.url << " " << c.reachable;
}

}  // namespace
