#include "tests/store/library_manager_fixture.h"

#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/sync_set.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "tests/support/store_file_write_lock.h"

#include <QCoreApplication>
#include <QObject>
#include <QScopeGuard>

#include <algorithm>
#include <optional>
#include <vector>

namespace storetest {
namespace {

// The store file locked by another connection, as by another process with a transaction open on it:
// nothing in this process hears when it lets go.
using LibraryStoreLockedElsewhereTest = LibraryManagerTest;

const QString kLockedSaveLine = QStringLiteral(
    "Could not lock persistent store coordinator to save MOC. Retrying save after save delay.");
const QString kLockedRepairLine =
    QStringLiteral("Could not save. Fixing library before trying to save again...");

void addListBeforeLock(TDLibraryManager& manager, const QString& title) {
    manager.managedObjectContext()
        ->insertObject(QStringLiteral("List"))
        ->setValue(QStringLiteral("title"), title);
    manager.managedObjectContext()->processPendingChanges();
}

bool holdsListAfterLock(TDLibrary& library, const QString& title) {
    const QList<TDGroup*> lists = library.allLists();
    return std::any_of(lists.cbegin(), lists.cend(),
                       [&title](const TDGroup* list) { return list->title() == title; });
}

QString storeFileToLock(TDLibraryManager& manager) {
    return manager.persistentStoreCoordinator()->storePath();
}

// Every save of the library's that meets the store locked elsewhere answers at once as one that meets
// an operation holding the store: rescheduled, no repair, nothing shown, the changes kept; and the
// autosave writes them once the other connection lets go.
TEST_F(LibraryStoreLockedElsewhereTest, ASaveMeetingTheStoreLockedElsewhereIsRescheduledNotRepaired) {
    struct Caller {
        const char* name;
        TDLibraryManager::EditingOnSave editing;
    };
    const std::vector<Caller> callers{
        {"the autosave", TDLibraryManager::EditingOnSave::Leave},
        {"the bus's Save", TDLibraryManager::EditingOnSave::Write},
        {"the Save command", TDLibraryManager::EditingOnSave::End},
    };
    createLibrary();
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), kShortAutosaveDelay);
    startCountingSaves();
    QStringList titles;
    for (const Caller& caller : callers) {
        SCOPED_TRACE(caller.name);
        const QString title = QStringLiteral("Typed before ") + QLatin1String(caller.name);
        titles << title;
        addListBeforeLock(*manager, title);
        saves = 0;
        testsupport::StoreFileWriteLock lock(storeFileToLock(*manager));
        ASSERT_TRUE(lock.isHeld());

        testing::internal::CaptureStderr();
        const TDLibrarySaveOutcome outcome = manager->saveLibraryOrReschedule(caller.editing);
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(outcome, TDLibrarySaveOutcome::Rescheduled);
        EXPECT_EQ(log.count(kLockedSaveLine), 1) << log.toStdString();
        EXPECT_FALSE(log.contains(kLockedRepairLine)) << log.toStdString();
        EXPECT_TRUE(delegate.errors.isEmpty());
        EXPECT_TRUE(manager->isSaveScheduled());
        EXPECT_TRUE(manager->managedObjectContext()->hasChanges());
        EXPECT_EQ(saves, 0);
        // The coordinator was let go: operations go on meanwhile.
        EXPECT_TRUE(manager->persistentStoreCoordinator()->tryLock());
        manager->persistentStoreCoordinator()->unlock();

        lock.release();
        ASSERT_TRUE(testsupport::spinUntil([this] { return saves == 1; }));
        EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
        EXPECT_TRUE(delegate.errors.isEmpty());
    }
    ASSERT_TRUE(manager->close().ok());
    auto reopened = newManager().loadLibrary();
    ASSERT_TRUE(reopened.ok());
    for (const QString& title : titles)
        EXPECT_TRUE(holdsListAfterLock(**reopened, title)) << title.toStdString();
}

// The other connection takes the store between the library's save and the sync journal's: the library's
// changes are on disk, and the journal's wait for the next save without an error shown.
TEST_F(LibraryStoreLockedElsewhereTest, AJournalSaveMeetingTheStoreLockedElsewhereWaitsForTheNextSave) {
    TDLibrary* library = createLibrary();
    ASSERT_TRUE(library);
    TDManagedObjectContext* journal = manager->syncSetManagedObjectContext();
    journal->insertObject<TDSyncSet>(QStringLiteral("SyncSet"))->setSyncType(QStringLiteral("corvane"));
    ASSERT_TRUE(journal->save().ok());
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), kShortAutosaveDelay);
    library->createTask()->setTitle(QStringLiteral("Journalled"));

    std::optional<testsupport::StoreFileWriteLock> lock;
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, platform::ManagedObjectContextDidSaveNotification,
        static_cast<platform::ManagedObjectContext*>(manager->managedObjectContext()),
        [&](const platform::Notification&) {
            if (!lock) lock.emplace(storeFileToLock(*manager));
        });
    testing::internal::CaptureStderr();
    const TDLibrarySaveOutcome outcome = manager->saveLibraryOrReschedule();
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(lock && lock->isHeld());
    EXPECT_EQ(outcome, TDLibrarySaveOutcome::Saved);
    EXPECT_TRUE(log.contains(QStringLiteral("Could not save sync information while another connection")))
        << log.toStdString();
    EXPECT_TRUE(delegate.errors.isEmpty());
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
    EXPECT_TRUE(journal->hasChanges());
    EXPECT_TRUE(manager->isSaveScheduled());

    lock->release();
    ASSERT_TRUE(testsupport::spinUntil([journal] { return !journal->hasChanges(); }));
    EXPECT_TRUE(delegate.errors.isEmpty());
}

// Back Up Now and Sync Now wait for a store locked elsewhere without spinning on it: no release of the
// coordinator will tell them, so they ask again after the save delay, and say what they wait for.
TEST_F(LibraryStoreLockedElsewhereTest, ASaveWaitingForTheStoreLockedElsewhereAsksOnlyAfterTheSaveDelay) {
    createLibrary();
    addListBeforeLock(*manager, QStringLiteral("Typed before Back Up Now"));
    testsupport::StoreFileWriteLock lock(storeFileToLock(*manager));
    ASSERT_TRUE(lock.isHeld());
    std::vector<bool> heard;
    QObject backUpNow;
    testing::internal::CaptureStderr();
    manager->saveLibraryWhenStoreIsFree(&backUpNow, [&heard](bool saved) { heard.push_back(saved); });
    // Many passes of the event loop: a wait that asked again without a delay would ask in each.
    for (int pass = 0; pass < 200; ++pass) QCoreApplication::processEvents();
    testsupport::drainEvents();
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(log.count(kLockedSaveLine), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("store file is locked by another connection or process")), 1)
        << log.toStdString();
    EXPECT_FALSE(log.contains(kLockedRepairLine));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(delegate.errors.isEmpty());

    // The library's end answers the wait, and saves.
    lock.release();
    ASSERT_TRUE(manager->close().ok());
    EXPECT_EQ(heard, std::vector<bool>{false});
    auto reopened = newManager().loadLibrary();
    ASSERT_TRUE(reopened.ok());
    EXPECT_TRUE(holdsListAfterLock(**reopened, QStringLiteral("Typed before Back Up Now")));
}

TEST_F(LibraryStoreLockedElsewhereTest, ASaveWaitingForTheStoreLockedElsewhereRunsOnceItIsLetGo) {
    createLibrary();
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), kShortAutosaveDelay);
    addListBeforeLock(*manager, QStringLiteral("Typed before Sync Now"));
    startCountingSaves();
    std::optional<testsupport::StoreFileWriteLock> lock(storeFileToLock(*manager));
    ASSERT_TRUE(lock->isHeld());
    std::vector<bool> backUpNowHeard;
    std::vector<bool> syncNowHeard;
    QObject backUpNow;
    QObject syncNow;
    testing::internal::CaptureStderr();
    manager->saveLibraryWhenStoreIsFree(&backUpNow, [&](bool saved) { backUpNowHeard.push_back(saved); });
    manager->saveLibraryWhenStoreIsFree(&syncNow, [&](bool saved) { syncNowHeard.push_back(saved); });
    // It asks again while the store stays locked, and answers nobody meanwhile; the wait is told once,
    // each try after it at the debug level.
    setLogLevel(TDLogDebug);
    const auto atInfoLevel = qScopeGuard([] { setLogLevel(TDLogInfo); });
    const QString waited = QStringLiteral("still locked; tried again in");
    QString log;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        log += QString::fromStdString(testing::internal::GetCapturedStderr());
        testing::internal::CaptureStderr();
        return log.count(waited) >= 3;
    }));
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.count(kLockedSaveLine), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("store file is locked by another connection or process")), 1)
        << log.toStdString();
    EXPECT_FALSE(log.contains(kLockedRepairLine));
    EXPECT_TRUE(backUpNowHeard.empty());
    EXPECT_TRUE(syncNowHeard.empty());
    EXPECT_EQ(saves, 0);

    lock.reset();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !backUpNowHeard.empty() && !syncNowHeard.empty(); }));
    testsupport::drainEvents();
    EXPECT_EQ(backUpNowHeard, std::vector<bool>{true});
    EXPECT_EQ(syncNowHeard, std::vector<bool>{true});
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
    EXPECT_TRUE(delegate.errors.isEmpty());
}

}  // namespace
}  // namespace storetest
