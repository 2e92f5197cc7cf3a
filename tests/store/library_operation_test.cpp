/*
 * Runs a test operation derived from TDLibraryOperation against a library manager and checks where
 * its work and its reports end up. AddListOperation inserts one List into its own context and
 * saves, or fails when asked; listTitles reads back the titles a context sees, leaving out the
 * starter lists. Tests queue operations on the manager's sync or export queue, then call
 * finishPendingOperations so the main-thread merge and the delegate callbacks have run before
 * anything is checked. Other tests cover which coordinator an operation keeps, an operation on a
 * coordinator of its own, closing while queued work waits on the main thread, waiting in the
 * background, and the order of the library's lifecycle signals.
 */
#include "tests/store/library_manager_fixture.h"

#include "model/library.h"
#include "model/managed_object_context.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/operations/operation_queue.h"
#include "store/library_operation.h"
#include "tests/support/core/recording_operation_delegate.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace storetest {
namespace {

using testsupport::RecordingOperationDelegate;
using LibraryOperationTest = LibraryManagerTest;

// The test operation's own failures.
enum AddListFailure : int { AddListFailureAsked = 1, AddListFailureNoLibrary = 2 };

// Adds a list in its own context and saves; fails when told to.
class AddListOperation : public TDLibraryOperation {
public:
    using TDLibraryOperation::TDLibraryOperation;
    // Title given to the inserted list; tests change it to tell this operation's list apart from
    // others.
    QString title = QStringLiteral("From the background");
    bool fail = false;
    // Set by main() to the thread it runs on, so tests can compare it with the main thread and
    // with the thread a failure was told on.
    QThread* ranOn = nullptr;

protected:
    void main() override {
        // Recorded before either failure path returns, so ranOn is set even for a run that fails.
        ranOn = QThread::currentThread();
        if (fail) {
            // Fails before touching any context, so a run asked to fail inserts and saves nothing.
            informDelegateDidFailWithError(TDError::make(AddListFailureAsked, QStringLiteral("It broke")));
            return;
        }
        TDManagedObjectContext* context = managedObjectContext();
        // A missing context or threaded library is reported as AddListFailureNoLibrary instead of
        // inserting into nothing.
        if (!context || !threadedLibrary()) {
            informDelegateDidFailWithError(
                TDError::make(AddListFailureNoLibrary, QStringLiteral("No library")));
            return;
        }
        // The inserted list is the only change in this context, so the save carries exactly one
        // new List.
        context->insertObject(QStringLiteral("List"))->setValue(QStringLiteral("title"), title);
        // A save error goes to the delegate as it is; only a successful save is told as a finish.
        const Status saved = saveContext();
        if (!saved.ok())
            informDelegateDidFailWithError(saved.error());
        else
            informDelegateDidFinish();
    }
};

// The lists every new library starts with.
bool isStarterList(const platform::ManagedObject* list) {
    // Built once, on the first call; a library's starter lists must all be named here, or
    // listTitles counts them.
    static const QStringList starter{QStringLiteral("Inbox"), QStringLiteral("Learn Ordello"),
                                     QStringLiteral("Someday")};
    return starter.contains(list->value(QStringLiteral("title")).toString());
}

// Answers the titles of the Lists the context fetches, skipping any marked deleted and the starter
// ones, so a fresh library answers an empty list and one successful AddListOperation answers its
// one title.
QStringList listTitles(TDManagedObjectContext* context) {
    QStringList titles;
    const auto lists = context->execute(platform::FetchRequest(QStringLiteral("List")));
    for (platform::ManagedObject* list : *lists)
        if (!list->isDeleted() && !isStarterList(list))
            titles << list->value(QStringLiteral("title")).toString();
    return titles;
}

// The operation runs on a queue thread and saves in its own context; the manager merges that save
// into the main context and tells the delegate of the finish on the main thread.
TEST_F(LibraryOperationTest, AnOperationsSaveIsMergedIntoTheMainContextOnTheMainThread) {
    createLibrary();
    startCountingSaves();
    auto operation = std::make_shared<AddListOperation>();
    operation->setLibraryManager(manager.get());
    // With no coordinator of its own, the operation answers the manager's.
    EXPECT_EQ(operation->persistentStoreCoordinator(), manager->persistentStoreCoordinator());
    RecordingOperationDelegate operationDelegate;
    operation->setDelegate(&operationDelegate);
    manager->syncOperationQueue()->addOperation(operation);
    // Waiting on the main thread keeps the event loop running, so the merge and the callback can run.
    manager->finishPendingOperations();

    EXPECT_EQ(operationDelegate.finished.load(), 1);
    EXPECT_EQ(operationDelegate.finishedOn, QCoreApplication::instance()->thread());
    // main() ran on a queue thread, not the main thread.
    EXPECT_NE(operation->ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(listTitles(manager->managedObjectContext()),
              QStringList{QStringLiteral("From the background")});
    // The merge is neither an edit to undo nor a change to save.
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
    EXPECT_FALSE(manager->undoManager()->canUndo());
    EXPECT_FALSE(manager->isSaveScheduled());
    // Nothing is left queued once finishPendingOperations returns.
    EXPECT_FALSE(manager->hasPendingOperations());
}

// Given no coordinator, an operation takes the manager's when it first asks and stays with it, so its
// context and its saves never move to whatever store the manager has later.
TEST_F(LibraryOperationTest, AnOperationKeepsTheCoordinatorItWasGiven) {
    // A manager that has no library open yet.
    TDLibraryManager& opening = newManager();
    AddListOperation early;
    early.setLibraryManager(&opening);
    EXPECT_EQ(early.persistentStoreCoordinator(), nullptr);  // nothing to keep yet
    // Opening a library gives the manager a coordinator; main is read back through manager.
    ASSERT_TRUE(opening.createLibrary().ok());
    platform::PersistentStoreCoordinator* main = manager->persistentStoreCoordinator();
    ASSERT_NE(main, nullptr);
    // The first ask after the library opens takes that coordinator and keeps it.
    EXPECT_EQ(early.persistentStoreCoordinator(), main);

    AddListOperation late;
    late.setLibraryManager(&opening);
    EXPECT_EQ(late.persistentStoreCoordinator(), main);
    ASSERT_TRUE(manager->close().ok());
    // Closing leaves the manager with no coordinator, yet both operations still answer the one
    // they kept.
    ASSERT_EQ(manager->persistentStoreCoordinator(), nullptr);
    // Only compared: neither operation made a context on it.
    EXPECT_EQ(early.persistentStoreCoordinator(), main);
    EXPECT_EQ(late.persistentStoreCoordinator(), main);
}

// Two failures: one told to a recording delegate on the operation's own thread, one with the
// manager as delegate, which passes it on to the fixture's delegate under the title "Operation
// failed".
TEST_F(LibraryOperationTest, FailureIsReportedOnTheOperationsThreadAndByTheManagerAsOperationFailed) {
    createLibrary();
    auto operation = std::make_shared<AddListOperation>();
    operation->setLibraryManager(manager.get());
    operation->fail = true;
    RecordingOperationDelegate operationDelegate;
    operation->setDelegate(&operationDelegate);
    manager->exportOperationQueue()->addOperation(operation);
    manager->finishPendingOperations();
    ASSERT_EQ(operationDelegate.errors.size(), 1);
    EXPECT_EQ(operationDelegate.errors.first().description, QStringLiteral("It broke"));
    // A failure is told on the same thread main() ran on, unlike a finish, which comes on the main
    // thread.
    EXPECT_EQ(operationDelegate.failedOn, operation->ranOn);
    // A failed run does not also report a finish.
    EXPECT_EQ(operationDelegate.finished.load(), 0);

    auto reported = std::make_shared<AddListOperation>();

    reported->setLibraryManager(manager.get());
    reported->fail = true;
    // The manager itself is the delegate here, so its own handling of a failure is what gets
    // recorded.
    reported->setDelegate(manager.get());
    manager->exportOperationQueue()->addOperation(reported);
    manager->finishPendingOperations();
    ASSERT_EQ(delegate.errors.size(), 1);
    EXPECT_EQ(delegate.errors.first().second, QStringLiteral("Operation failed"));
}

// With no delegate there is no one to tell, yet the operation still finishes and its list is
// merged.
TEST_F(LibraryOperationTest, WithoutDelegateTheOperationStillCompletes) {
    createLibrary();
    auto operation = std::make_shared<AddListOperation>();
    operation->setLibraryManager(manager.get());
    manager->syncOperationQueue()->addOperation(operation);
    manager->finishPendingOperations();
    EXPECT_TRUE(operation->isFinished());
    // One list beside the starter ones: the operation's.
    EXPECT_EQ(listTitles(manager->managedObjectContext()).size(), 1);
}

// An operation on a coordinator it opened itself at the package path writes to the file but not
// through the manager's main context, so the new list shows only once the library is loaded again.
TEST_F(LibraryOperationTest, AnOperationOnItsOwnCoordinatorWritesWithFullSyncAndLeavesTheMainContextAlone) {
    createLibrary();
    auto operation = std::make_shared<AddListOperation>();
    operation->setLibraryManager(manager.get());
    // A separate coordinator opened on the same package; it must differ from the manager's.
    ASSERT_TRUE(operation->setupPersistentStoreCoordinatorWithLibraryPath(packagePath()).ok());
    EXPECT_NE(operation->persistentStoreCoordinator(), manager->persistentStoreCoordinator());
    operation->title = QStringLiteral("Own");
    manager->exportOperationQueue()->addOperation(operation);
    manager->finishPendingOperations();
    // A save on another coordinator is not merged into the main context.
    EXPECT_TRUE(listTitles(manager->managedObjectContext()).isEmpty());
    // Closed before a new manager loads the library, which must then find the list in the file.
    operation->closePersistentStoreCoordinator();
    ASSERT_TRUE(manager->close().ok());
    ASSERT_TRUE(newManager().loadLibrary().ok());
    EXPECT_EQ(listTitles(manager->managedObjectContext()), QStringList{QStringLiteral("Own")});
}

// Queued work that blocks waiting for the main thread must not leave close() waiting forever;
// close has to let main-thread work run while it waits.
TEST_F(LibraryOperationTest, AnOperationWaitingForTheMainThreadDoesNotDeadlockClosing) {
    createLibrary();
    std::atomic<bool> ranOnMain{false};
    manager->syncOperationQueue()->addOperation([&ranOnMain] {
        QThread::msleep(30);  // so the main thread is already waiting
        TDPerformOnMainThreadAndWait(
            [&ranOnMain] { ranOnMain = QThread::currentThread() == QCoreApplication::instance()->thread(); });
    });
    ASSERT_TRUE(manager->close().ok());
    // The main-thread block ran while close() was waiting, so close returned rather than
    // deadlocking.
    EXPECT_TRUE(ranOnMain);
}

// finishPendingOperationsInBackground returns at once and calls its callback later, once the
// queued work is done, while the event loop keeps running.
TEST_F(LibraryOperationTest, PendingOperationsFinishInTheBackgroundWhileTheEventLoopRuns) {
    createLibrary();
    std::atomic<bool> release{false};
    manager->exportOperationQueue()->addOperation([&release] {
        while (!release) QThread::msleep(1);
        TDPerformOnMainThreadAndWait([] {});
    });
    bool done = false;
    manager->finishPendingOperationsInBackground([&done] { done = true; });
    // The callback is not called at once, since the operation is still held.
    EXPECT_FALSE(done);
    EXPECT_TRUE(manager->hasPendingOperations());
    release = true;
    // spinUntil keeps events flowing, so the main-thread call and the callback can run; the assert
    // fails if spinUntil answers false.
    ASSERT_TRUE(testsupport::spinUntil([&done] { return done; }));
    EXPECT_FALSE(manager->hasPendingOperations());
}

// What follows the library through its manager hears each step of its life as a signal; a library closed
// and opened again is told each step, in order.
TEST_F(LibraryOperationTest, TheLibrarysLifeIsSignalledAheadOfItsNotifications) {
    createLibrary();
    QObject observer;
    QStringList heard;
    // Records each step and whether a library came with it, as in "did change none".
    auto heardSignal = [&heard](const char* step, TDLibrary* library) {
        heard << QStringLiteral("%1 %2").arg(QLatin1String(step),
                                             library ? QStringLiteral("library") : QStringLiteral("none"));
    };
    QObject::connect(manager.get(), &TDLibraryManager::libraryDidLoad, &observer,
                     [&](TDLibrary* library) { heardSignal("loaded", library); });
    QObject::connect(manager.get(), &TDLibraryManager::activeLibraryWillChange, &observer,
                     [&] { heardSignal("will change", manager->library()); });
    QObject::connect(manager.get(), &TDLibraryManager::activeLibraryDidChange, &observer,
                     [&](TDLibrary* library) { heardSignal("did change", library); });
    QObject::connect(manager.get(), &TDLibraryManager::libraryWillClose, &observer, [&](TDLibrary* library) {
        heardSignal("will close", library);
        EXPECT_NE(manager->managedObjectContext(), nullptr) << "its objects still stand";
    });

    AddListOperation operation;
    operation.setLibraryManager(manager.get());
    // Posted by the operation before the close, so it is heard ahead of the close's own signals.
    operation.postActiveLibraryWillChangeNotification();
    ASSERT_TRUE(manager->close().ok());
    operation.postActiveLibraryDidChangeNotification();
    ASSERT_TRUE(manager->loadLibrary().ok());

    // Expected order: will change, will close, did change with no library, then loaded for the
    // reload.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("will change library"), QStringLiteral("will close library"),
                                  QStringLiteral("did change none"), QStringLiteral("loaded library")}));
}

}  // namespace
}  // namespace storetest
