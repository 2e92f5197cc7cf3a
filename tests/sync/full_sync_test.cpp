/*
 * Tests the full sync operation, which either rebuilds a side's library package from the server or
 * merges it with the server's copy. It runs over a loopback server with two sides, A and B, each
 * with its own package, and an in-memory keychain serves as the standard one. fullSync saves the
 * side, runs the operation on the calling thread and opens the package again if the manager was
 * left without a library. The tests check the tasks that result, which sync options remain, that
 * no stray package files are left beside the library, and that a failure or a kill at any moment
 * still leaves a package that opens.
 */
#include "tests/sync/sync_operation_fixture.h"

#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/keychain/memory_keychain.h"
#include "platform/plist/property_list.h"
#include "store/library_manager.h"
#include "store/library_package_swap.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_full_sync_operation.h"
#include "tests/support/fault_random.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace synctest {
namespace {

using Fault = LoopbackSyncServer::Fault;

// Fixture with two sync sides, A and B, and a member keychain installed as the standard one for
// the test's duration.
class FullSyncTest : public SyncOperationTest {
protected:
    void SetUp() override {
        SyncOperationTest::SetUp();
        platform::Keychain::setStandard(&keychain);
        a = &addSide(QStringLiteral("A"));
        b = &addSide(QStringLiteral("B"));
    }

    void TearDown() override {
        SyncOperationTest::TearDown();
        // The standard keychain is reset after the base teardown, because the keychain is a member
        // and is destroyed with the fixture.
        platform::Keychain::setStandard(nullptr);
    }

    // The task is created with no list; titles() finds such tasks in the inbox group.
    TDTask* addTask(SyncSide& side, const QString& title) {
        TDTask* task = side.library->createTask();
        task->setTitle(title);
        return task;
    }

    std::shared_ptr<TDCorvaneFullSyncOperation> makeFullSync(
        SyncSide& side, TDCorvaneSyncType type, const QString& password = QStringLiteral("se:cret wörd")) {
        auto operation = std::make_shared<TDCorvaneFullSyncOperation>(side.manager->libraryPath(), type);
        operation->setLibraryManager(side.manager.get());
        operation->setUsername(QStringLiteral("carol"));
        operation->setPassword(password);
        operation->setConnectionOptions(connectionOptions());
        operation->setNodeID(QStringLiteral("node-%1").arg(side.node));
        return operation;
    }

    // Runs the full sync on this thread, then opens the side's package again as the application does.
    Status fullSync(SyncSide& side, TDCorvaneSyncType type) {
        // Saving first means the package on disk holds the side's latest tasks when the operation
        // starts from it.
        side.manager->saveLibrary();
        const auto operation = makeFullSync(side, type);
        operation->start();
        // If the operation left the manager with no library, the package is loaded again so the
        // test can go on, whether the sync succeeded or failed.
        if (!side.manager->library()) {
            const Result<TDLibrary*> loaded = side.manager->loadLibrary();
            EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? ""
                                                     : loaded.error().detailedDescription().toStdString());
            side.library = loaded.ok() ? *loaded : nullptr;
        }
        if (operation->error()) return *operation->error();
        return {};
    }

    // Sorted, so two libraries can be compared regardless of task order.
    static QStringList titles(TDLibrary* library) {
        QStringList result;
        for (TDTask* task : library->inboxGroup()->tasks()) result.append(task->title());
        result.sort();
        return result;
    }

    // Lists every entry beside the package whose name contains .odllibrary, hidden ones included,
    // except the two side packages; anything left over is a stray from a full sync.
    QStringList leftoversBeside(const SyncSide& side) const {
        const QFileInfo package(side.manager->libraryPath());
        QStringList names = package.absoluteDir().entryList(
            {QStringLiteral("*.odllibrary*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("A.odllibrary"));
        names.removeAll(QStringLiteral("B.odllibrary"));
        return names;
    }

    platform::MemoryKeychain keychain;
    SyncSide* a = nullptr;
    SyncSide* b = nullptr;
};

TEST_F(FullSyncTest, AFullGetRebuildsTheLibraryFromTheServerKeepingTheSyncOptions) {
    addTask(*a, QStringLiteral("From A"));
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    addTask(*b, QStringLiteral("Only on B"));
    // setOption takes the value first and the key second: the corvane-prefixed key must survive
    // the full get, while the other key is dropped.
    b->manager->setOption(QStringLiteral("kept"), QStringLiteral("corvaneSomething"));
    b->manager->setOption(QStringLiteral("dropped"), QStringLiteral("otherOption"));

    const Status synced = fullSync(*b, TDCorvaneSyncType::FullGet);
    ASSERT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();

    ASSERT_NE(b->library, nullptr);
    EXPECT_TRUE(titles(b->library).contains(QStringLiteral("From A")));
    EXPECT_FALSE(titles(b->library).contains(QStringLiteral("Only on B")));
    EXPECT_EQ(b->manager->optionForKey(QStringLiteral("corvaneSomething")).toString(),
              QStringLiteral("kept"));
    EXPECT_FALSE(b->manager->optionForKey(QStringLiteral("otherOption")).isValid());
    EXPECT_TRUE(leftoversBeside(*b).isEmpty()) << leftoversBeside(*b).join(QLatin1Char(',')).toStdString();
    // The library syncs on from there: what B adds now reaches A.
    addTask(*b, QStringLiteral("After the full get"));
    ASSERT_TRUE(syncOverNetwork(*b).ok());
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    EXPECT_TRUE(titles(a->library).contains(QStringLiteral("After the full get")));
}

// Tasks and notes of every kind, by UID.
QStringList taskAndNotesUIDs(TDLibrary* library) {
    // Fetches every Task and TaskNotes object straight from the context rather than through
    // groups, so tasks outside the inbox and notes count too.
    QStringList uids;
    for (const QString& entityName : {QStringLiteral("Task"), QStringLiteral("TaskNotes")}) {
        const auto fetched = TDManagedObjectContext::of(library)->execute(platform::FetchRequest(entityName));
        EXPECT_TRUE(fetched.ok());
        if (fetched.ok())
            for (const platform::ManagedObject* object : *fetched)
                uids.append(object->primitiveValue(QStringLiteral("uid")).toString());
    }
    uids.sort();
    return uids;
}

TEST_F(FullSyncTest, AFullGetLeavesNoStarterTaskOrNotesThatLiveOnOneMachineOnly) {
    // A has let go of the starter tasks a new library comes with; the server never had them since.
    for (TDTask* task : a->library->inboxGroup()->tasks()) task->deleteObject();
    ASSERT_TRUE(a->manager->saveLibrary());
    addTask(*a, QStringLiteral("From A"));
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    // Confirms that A no longer has the starter task before B rebuilds from the server.
    ASSERT_EQ(a->library->taskWithUID(TDLibrary::StarterTaskUID), nullptr);

    const Status synced = fullSync(*b, TDCorvaneSyncType::FullGet);
    ASSERT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();
    EXPECT_EQ(b->library->taskWithUID(TDLibrary::StarterTaskUID), nullptr);
    // B ends with exactly A's task and notes UIDs, so none of B's own starter content survives the
    // full get.
    EXPECT_EQ(taskAndNotesUIDs(b->library), taskAndNotesUIDs(a->library));
}

TEST_F(FullSyncTest, AFullMergeKeepsBothSidesTasks) {
    addTask(*a, QStringLiteral("From A"));
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    addTask(*b, QStringLiteral("Only on B"));

    const Status synced = fullSync(*b, TDCorvaneSyncType::FullMerge);
    ASSERT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();

    EXPECT_TRUE(titles(b->library).contains(QStringLiteral("From A")));
    EXPECT_TRUE(titles(b->library).contains(QStringLiteral("Only on B")));
    EXPECT_TRUE(leftoversBeside(*b).isEmpty());
    // A task that came down, as the new library saved it, has its completed tasks fetched apart.
    const QVariantMap downloadTasks{{QStringLiteral("downloadTasks"), true}};
    for (TDTask* task : b->library->inboxGroup()->tasks())
        if (task->title() == QStringLiteral("From A"))
            EXPECT_EQ(task->value(QStringLiteral("localInfoDictionary")).toMap(), downloadTasks);
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    EXPECT_TRUE(titles(a->library).contains(QStringLiteral("Only on B")));
}

TEST_F(FullSyncTest, AWrongPasswordFailsWithTheAuthenticationErrorBeforeTheLibraryCloses) {
    addTask(*b, QStringLiteral("Unsaved on B"));
    TDLibrary* open = b->library;
    const auto operation = makeFullSync(*b, TDCorvaneSyncType::FullGet, QStringLiteral("wrong"));
    operation->start();
    ASSERT_TRUE(operation->error().has_value());
    EXPECT_EQ(operation->error()->code, corvaneAuthenticationError().code);
    // The password check fails before anything is replaced, so the same library object stays open
    // with its unsaved task.
    EXPECT_EQ(b->manager->library(), open);
    EXPECT_TRUE(titles(open).contains(QStringLiteral("Unsaved on B")));
}

TEST_F(FullSyncTest, AFailedInnerSyncLeavesTheOldPackageInPlaceAndNothingBeside) {
    addTask(*b, QStringLiteral("Kept on B"));
    for (const TDCorvaneSyncType type : {TDCorvaneSyncType::FullGet, TDCorvaneSyncType::FullMerge}) {
        // The server answers 503 on the library sync path, so the inner sync fails; the faults are
        // cleared before the next sync type.
        server->injectFault(QStringLiteral("/sync/library/"), Fault::answer(503), 100);
        const Status synced = fullSync(*b, type);
        EXPECT_FALSE(synced.ok());
        ASSERT_NE(b->library, nullptr);
        EXPECT_TRUE(titles(b->library).contains(QStringLiteral("Kept on B"))) << int(type);
        EXPECT_TRUE(leftoversBeside(*b).isEmpty())
            << leftoversBeside(*b).join(QLatin1Char(',')).toStdString();
        server->clearFaults();
    }
}

TEST_F(FullSyncTest, AFullSyncKilledAtAnyPointLeavesTheOldOrTheNewLibrary) {
    if (testsupport::sharesProcessWithOtherTests())
        GTEST_SKIP() << "forks a child that goes on working: ctest runs it in a process of its own";

    addTask(*a, QStringLiteral("From A"));
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    addTask(*b, QStringLiteral("Only on B"));
    const QString package = b->manager->libraryPath();
    // B is closed, so only the forked child has the package open while it syncs.
    ASSERT_TRUE(b->manager->close().ok());

    testsupport::FaultRandom random;
    for (int run = 0; run < 10; ++run) {
        // Runs alternate between types: even runs, starting with run 0, merge, and odd runs get.
        const TDCorvaneSyncType type = run % 2 ? TDCorvaneSyncType::FullGet : TDCorvaneSyncType::FullMerge;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(30);  // a child stuck on a lock another thread held at the fork ends anyway
            TDLibraryManager manager(package);
            // The parent never reads the child's exit code; only the state of the package after
            // the kill matters.
            if (!manager.loadLibrary().ok()) _exit(2);
            auto operation = std::make_shared<TDCorvaneFullSyncOperation>(package, type);
            operation->setLibraryManager(&manager);
            operation->setUsername(QStringLiteral("carol"));
            operation->setPassword(QStringLiteral("se:cret wörd"));
            operation->setConnectionOptions(connectionOptions());
            operation->setNodeID(QStringLiteral("node-%1").arg(b->node));
            operation->start();
            // _exit skips atexit handlers and static destructors, so the child does not tear down
            // the test state it copied at the fork.
            _exit(operation->error() ? 3 : 0);
        }
        // The kill comes at a random moment between 1000 and 300000 microseconds, that is from 1
        // ms to 0.3 s into the child's work.
        usleep(static_cast<useconds_t>(random.bounded(1000, 300000)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        // Recovery from an interrupted swap runs before the package is opened, as an open after a
        // crash needs.
        TDRecoverFromInterruptedRestore(package);
        TDLibraryManager manager(package);
        const Result<TDLibrary*> opened = manager.loadLibrary();
        ASSERT_TRUE(opened.ok()) << "run " << run << ": "
                                 << opened.error().detailedDescription().toStdString();
        const QStringList held = titles(*opened);
        // Either the old package, with B's own task, or the new one, with A's task from the
        // server, passes; a package holding neither fails.
        EXPECT_TRUE(held.contains(QStringLiteral("From A")) || held.contains(QStringLiteral("Only on B")))
            << "run " << run << ": " << held.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(leftoversBeside(*b).isEmpty())
            << "run " << run << ": " << leftoversBeside(*b).join(QLatin1Char(',')).toStdString();
        // Changes are discarded, so this check leaves the package as the kill left it for the next
        // run.
        manager.closeDiscardingChanges();
    }
}

}  // namespace
}  // namespace synctest
