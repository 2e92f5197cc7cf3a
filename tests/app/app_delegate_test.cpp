/*
 * Drives the application delegate through quitting, error presentation, sync outcomes, waking,
 * network reports, library switching, restore, file import and the badge, and checks what it does
 * through what the fixture's prompter, windows and syncControl record. OpenLibraryTest launches a
 * delegate on a freshly created library and notes, as the library closes, whether its context
 * still held changes, so a saved quit can be told from a lost one. Quits are started with
 * terminate or terminateUnattended, and their end is observed through the exitRequested and
 * quitCancelled signals. prompter.answers supplies button indices to alerts in the order they
 * appear, and whileShown runs code while an alert is up. Timed work is collected through
 * setDelayedCallScheduler and run by hand, and cross-thread cases post from a QThread and spin the
 * event loop until the main thread has handled them.
 */
#include "app/unsaved_quit_note.h"
#include "foundation/date_change_notifier.h"
#include "foundation/version.h"
#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/sync_set.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/operations/operation_queue.h"
#include "platform/reachability/network_reachability.h"
#include "store/library_files_aside.h"
#include "store/library_manager.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_sync_operation.h"
#include "tests/app/app_delegate_fixture.h"
#include "tests/store/migration_fixture.h"
#include "tests/support/core/counting_editor.h"
#include "tests/support/core/store_holder.h"
#include "tests/support/store_file_write_lock.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

namespace apptest {
namespace {

// Informative text of the alert that follows a failed save at quit; tests find that alert by it,
// and one test fires the quit signal only while it is up.
const QString kQuitAnyway = QStringLiteral("Could not save changes while quitting. Quit anyway?");

// A launched delegate with a library open.
class OpenLibraryTest : public AppDelegateTest {
protected:
    // The library is created and its location stored before launch, so launch opens that package
    // rather than finding none.
    void SetUp() override {
        AppDelegateTest::SetUp();
        path = packagePath(QStringLiteral("Open"));
        createLibraryAt(path);
        storeLocation(path);
        // launch returns an optional error, and nullopt means the library opened.
        ASSERT_EQ(launch(), std::nullopt);
        ASSERT_TRUE(manager->library());
        // Also from the manager's own end, when the fixture lets it go.
        TDLibraryManager* closing = manager.get();
        // The slot captures the raw manager and uses it as the connection's context, so it still
        // fires when the fixture no longer holds it; it reads hasChanges at libraryWillClose,
        // while the context still exists.
        QObject::connect(closing, &TDLibraryManager::libraryWillClose, closing, [this, closing](TDLibrary*) {
            unsavedWhenClosed = closing->managedObjectContext()->hasChanges();
        });
    }
    // Whether the library held changes not saved when it was closed; none before it was.
    std::optional<bool> unsavedWhenClosed;
    // A change the store refuses to save.
    void makeUnsavable() { manager->library()->setValue(QStringLiteral("version"), QVariant()); }
    // Package opened at launch; alert texts and the unsaved-quit note are compared against it.
    QString path;
};

// A quit with one unsaved insert must save it, post the will-save notification exactly once, ask
// nothing, end with status 0, and leave the library uid and the build number in the defaults.
TEST_F(OpenLibraryTest, QuitSavesFinishesTheOperationsAndEnds) {
    QSignalSpy exits(delegate.get(), &AppDelegate::exitRequested);
    QStringList posted;
    QObject owner;
    // The observer appends to posted, so the check below also catches a notification posted twice.
    platform::NotificationCenter::defaultCenter().addObserver(
        &owner, TDApplicationWillSaveBeforeTerminating, nullptr,
        [&](const platform::Notification&) { posted << QStringLiteral("willSave"); });
    manager->managedObjectContext()
        ->insertObject(QStringLiteral("List"))
        ->setValue(QStringLiteral("title"), QStringLiteral("Kept at quit"));

    // What the end of the program finds stored as it closes the library.
    QString storedUID;
    // Reading the defaults when the library is about to close proves the uid was written before
    // the close, not after it.
    QObject::connect(manager.get(), &TDLibraryManager::libraryWillClose, &owner,
                     [&](TDLibrary*) { storedUID = defaults().string(QStringLiteral("library")); });
    const QString uid = manager->library()->uid();

    // The quit may finish on a later turn of the event loop, so the test spins until exitRequested
    // has been emitted.
    delegate->terminate();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !exits.isEmpty(); }));
    // The first argument of the first emission is the exit status.
    EXPECT_EQ(exits.first().first().toInt(), 0);
    EXPECT_EQ(posted, QStringList{QStringLiteral("willSave")});
    EXPECT_EQ(unsavedWhenClosed, false);
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_EQ(storedUID, uid) << "stored while the library was still open";
    EXPECT_EQ(manager->library(), nullptr) << "the program's end closes the library";
    EXPECT_EQ(defaults().string(QStringLiteral("version")), QStringLiteral(ORDELLO_BUILD_NUMBER));
}

// Answers are used in order: index 0 dismisses the save error, index 1 on "Quit anyway?" is
// Cancel, which keeps the program and the library open.
TEST_F(OpenLibraryTest, AFailedSaveAtQuitIsShownAndTheUserMayStayOrQuitAnyway) {
    QSignalSpy exits(delegate.get(), &AppDelegate::exitRequested);
    QSignalSpy cancels(delegate.get(), &AppDelegate::quitCancelled);
    makeUnsavable();
    prompter.answers = {0, 1};  // OK to the save error, Cancel
    delegate->terminate();
    // Both alerts come back before terminate returns, so no spinning is needed here.
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[0].buttons, QStringList{QStringLiteral("OK")}) << "the save error itself";
    EXPECT_EQ(prompter.shown[1].informativeText, kQuitAnyway);
    EXPECT_EQ(prompter.shown[1].buttons,
              (QStringList{QStringLiteral("Quit Anyway"), QStringLiteral("Cancel")}));
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_FALSE(delegate->isTerminating());
    EXPECT_NE(manager->library(), nullptr) << "Cancel keeps the library open";

    // The same unsavable change is still in place; this time index 0 on the second alert is Quit
    // Anyway, so the program ends with status 0 and the changes are lost.
    prompter.shown.clear();
    prompter.answers = {0, 0};  // OK, Quit Anyway
    const QString uid = manager->library()->uid();
    delegate->terminate();
    ASSERT_EQ(prompter.shown.size(), 2);
    EXPECT_EQ(prompter.shown[1].informativeText, kQuitAnyway);
    ASSERT_EQ(exits.size(), 1);
    EXPECT_EQ(exits.first().first().toInt(), 0);
    EXPECT_EQ(manager->library(), nullptr);
    // The uid is stored even though the save failed, since the close happens after it is written.
    EXPECT_EQ(defaults().string(QStringLiteral("library")), uid) << "stored before the library went";
}

// Another process holds the store file through the quit: the person is told at once that the quit waits
// for it. The default answer stays with the changes, which are saved once the store is let go; the
// store let go while the question is up saves them and ends the program without an answer.
TEST_F(OpenLibraryTest, AQuitWhoseStoreAnotherProcessHoldsSaysItWaitsAndKeepsTheChanges) {
    // letGoWhileAsking chooses whether the lock is released while the waiting alert is up.
    struct Case {
        const char* name;
        bool letGoWhileAsking;
    };
    // Nothing tells of another process letting go: the waiting save asks again after the save delay.
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 0.05);
    // The first case takes the default, Cancel at index 0; the second releases the store while the
    // alert shows, so the retried save succeeds and the program ends without using the queued
    // answer.
    for (const Case& c : {Case{"answered with its default", false}, Case{"store let go meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        QSignalSpy exits(delegate.get(), &AppDelegate::exitRequested);
        QSignalSpy cancels(delegate.get(), &AppDelegate::quitCancelled);
        prompter.shown.clear();
        manager->managedObjectContext()
            ->insertObject(QStringLiteral("List"))
            ->setValue(QStringLiteral("title"), QLatin1String(c.name));
        // Held in an optional so reset can release it from inside the whileShown lambda or later
        // in the loop; the lock is taken on the coordinator's own store path.
        std::optional<testsupport::StoreFileWriteLock> lock(
            manager->persistentStoreCoordinator()->storePath());
        ASSERT_TRUE(lock->isHeld());
        if (c.letGoWhileAsking)
            prompter.whileShown = [&](const TDAlert&) {
                lock.reset();
                ASSERT_TRUE(
                    testsupport::spinUntil([&] { return !manager->managedObjectContext()->hasChanges(); }));
            };
        prompter.answers = {0};  // the default, Return
        delegate->terminate();
        // The waiting alert appears only after a save attempt has met the lock, which may be on a
        // later turn, hence the spin.
        ASSERT_TRUE(testsupport::spinUntil([&] { return !prompter.shown.isEmpty(); }));
        // Cleared so that no later alert runs a lambda capturing this iteration's lock.
        prompter.whileShown = nullptr;
        // Only the waiting alert is shown; a locked store does not produce the save-error alert.
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown.first().messageText,
                  QStringLiteral("Waiting for another program to let go of the library"));
        EXPECT_TRUE(prompter.shown.first().informativeText.contains(path))
            << prompter.shown.first().informativeText.toStdString();
        EXPECT_EQ(prompter.shown.first().buttons,
                  (QStringList{QStringLiteral("Cancel"), QStringLiteral("Quit Without Saving")}));
        // When the store was let go, the quit ends with status 0 after the save, and Cancel,
        // though queued, never cancels it.
        if (c.letGoWhileAsking) {
            ASSERT_EQ(exits.size(), 1);
            EXPECT_EQ(exits.first().first().toInt(), 0);
            EXPECT_EQ(unsavedWhenClosed, false) << "saved, then ended";
            EXPECT_TRUE(cancels.isEmpty());
            continue;
        }
        // Cancel as the default ends the quit but keeps the unsaved change in memory.
        EXPECT_EQ(cancels.size(), 1);
        EXPECT_TRUE(exits.isEmpty());
        EXPECT_FALSE(delegate->isTerminating());
        ASSERT_NE(manager->library(), nullptr) << "the default keeps the library open";
        EXPECT_TRUE(manager->managedObjectContext()->hasChanges());
        // Let go, the changes are saved without another quit.
        lock.reset();
        // The retry runs after the 0.05 second autosave delay set above, which keeps this spin
        // short.
        ASSERT_TRUE(testsupport::spinUntil([&] { return !manager->managedObjectContext()->hasChanges(); }));
        // Saving after the lock goes does not restart the quit that was cancelled.
        EXPECT_TRUE(exits.isEmpty()) << "the cancelled quit stays cancelled";
    }
}

// "Quit Without Saving" ends the program without the changes, as asked.
TEST_F(OpenLibraryTest, AQuitWhoseStoreAnotherProcessHoldsMayEndWithoutTheChanges) {
    // A single locked-store quit where index 1, Quit Without Saving, is chosen on the waiting
    // alert.
    QSignalSpy exits(delegate.get(), &AppDelegate::exitRequested);
    manager->managedObjectContext()
        ->insertObject(QStringLiteral("List"))
        ->setValue(QStringLiteral("title"), QStringLiteral("Given up"));
    testsupport::StoreFileWriteLock lock(manager->persistentStoreCoordinator()->storePath());
    ASSERT_TRUE(lock.isHeld());
    prompter.answers = {1};
    delegate->terminate();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !exits.isEmpty(); }));
    EXPECT_EQ(exits.first().first().toInt(), 0);
    EXPECT_EQ(prompter.shown.size(), 1);
    // true shows the library closed with its change still unsaved, as chosen.
    EXPECT_EQ(unsavedWhenClosed, true);
}

// A quit signal has no one to answer: a failed save is logged and noted for the next start, never
// asked about, and the program ends with status 1; one that comes while "Quit anyway?" is up answers it.
TEST_F(OpenLibraryTest, AnUnattendedQuitWhoseSaveFailsAsksNothingNotesTheLossAndEndsWithStatusOne) {
    // signalWhileAsking chooses between a bare unattended quit and one that arrives while an
    // attended quit is asking.
    struct Case {
        const char* name;
        bool signalWhileAsking;  // an attended quit is asking "Quit anyway?" when the signal comes
    };
    // The first case closes the library, so the second relaunches before it runs.
    const Case cases[] = {{"signal", false}, {"signal while asking", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!manager->library()) ASSERT_EQ(launch(), std::nullopt);
        // The note file is written by terminateUnattended only when the save fails.
        const QString note = QDir(tempPath()).filePath(QStringLiteral("unsaved changes"));
        QSignalSpy exits(delegate.get(), &AppDelegate::exitRequested);
        makeUnsavable();
        prompter.shown.clear();
        if (c.signalWhileAsking) {
            prompter.answers = {0, -1};  // OK to the save error; the question is dismissed by the signal
            prompter.whileShown = [&](const TDAlert& alert) {
                // The signal fires only on the "Quit anyway?" alert, not on the save error that
                // precedes it.
                if (alert.informativeText == kQuitAnyway) delegate->terminateUnattended(note);
            };
            delegate->terminate();
        } else {
            delegate->terminateUnattended(note);
        }
        prompter.whileShown = nullptr;
        // With the signal during the question both alerts were shown; an unattended quit on its
        // own shows none.
        EXPECT_EQ(prompter.shown.size(), c.signalWhileAsking ? 2 : 0);
        ASSERT_EQ(exits.size(), 1);
        // Status 1 marks a quit whose changes were lost, unlike the 0 of an attended Quit Anyway.
        EXPECT_EQ(exits.first().first().toInt(), 1);
        EXPECT_EQ(manager->library(), nullptr) << "the changes are given up";

        // take reads the note and removes its file, which the check on the file below confirms.
        const std::optional<TDUnsavedQuit> noted = TDUnsavedQuitNote(note).take();
        ASSERT_TRUE(noted);
        EXPECT_EQ(noted->libraryPath, path);
        EXPECT_FALSE(noted->reason.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(note)) << "told once";
        // TDUnsavedQuitAlert builds the next-start notice from the note; it must name the library
        // and the recorded reason.
        const TDAlert notice = TDUnsavedQuitAlert(*noted);
        EXPECT_TRUE(notice.informativeText.contains(path)) << notice.informativeText.toStdString();
        EXPECT_TRUE(notice.informativeText.contains(noted->reason)) << notice.informativeText.toStdString();
    }
}

// An unattended quit that saves ends with status 0, writes no note and asks nothing.
TEST_F(OpenLibraryTest, AnUnattendedQuitThatSavesEndsWithStatusZeroAndLeavesNoNote) {
    QSignalSpy exits(delegate.get(), &AppDelegate::exitRequested);
    const QString note = QDir(tempPath()).filePath(QStringLiteral("unsaved changes"));
    manager->managedObjectContext()
        ->insertObject(QStringLiteral("List"))
        ->setValue(QStringLiteral("title"), QStringLiteral("Kept at quit"));
    delegate->terminateUnattended(note);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !exits.isEmpty(); }));
    EXPECT_EQ(exits.first().first().toInt(), 0);
    EXPECT_EQ(unsavedWhenClosed, false);
    EXPECT_FALSE(QFileInfo::exists(note));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// windowStaysOpen makes the window step refuse, and that cancels the quit before any save is
// tried.
TEST_F(OpenLibraryTest, AWindowThatStaysOpenCancelsTheQuitWithoutSaving) {
    QSignalSpy cancels(delegate.get(), &AppDelegate::quitCancelled);
    windows.windowStaysOpen = true;
    // The unsavable change shows that no save ran: a failed save would have shown an alert.
    makeUnsavable();
    delegate->terminate();
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(OpenLibraryTest, QuittingWhileAnOperationHoldsTheStoreSavesOnceItLetsGo) {
    QSignalSpy exits(delegate.get(), &AppDelegate::exitRequested);
    // The journal's sync set is read once; reading it under the holder would wait for it.
    manager->library()->corvaneSyncSet(false);
    // The holder keeps the coordinator occupied from the sync operation queue until release is
    // called.
    testsupport::StoreHolder holder(*manager->syncOperationQueue(), *manager->persistentStoreCoordinator());
    manager->managedObjectContext()
        ->insertObject(QStringLiteral("List"))
        ->setValue(QStringLiteral("title"), QStringLiteral("Kept at quit"));
    // terminate returns with the quit still pending: no exit and the change unsaved while the
    // holder keeps the store.
    delegate->terminate();
    EXPECT_TRUE(exits.isEmpty());
    EXPECT_TRUE(manager->managedObjectContext()->hasChanges());
    // After release the pending save runs and the quit ends without any alert.
    holder.release();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !exits.isEmpty(); }));
    EXPECT_EQ(unsavedWhenClosed, false);
    EXPECT_TRUE(prompter.shown.isEmpty());
}

// A failed save outside a quit shows only the error itself, with one OK button.
TEST_F(OpenLibraryTest, AFailedSaveWhileRunningIsPresented) {
    makeUnsavable();
    EXPECT_FALSE(manager->saveLibrary());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().buttons, QStringList{QStringLiteral("OK")});
}

// Records the option it is given, on the thread it runs on.
class RecordingAttempter : public TDErrorRecoveryAttempter {
public:
    // Returns true so the presentation reports the error as recovered; the flags are atomic
    // because they are written by whichever thread runs the attempter.
    bool attemptRecovery(const TDError&, int optionIndex) override {
        option = optionIndex;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return true;
    }
    std::atomic<int> option{-1};
    std::atomic<bool> onMainThread{false};
};

// presentError is called on a worker thread; the alert and the recovery must run on the main
// thread, and the worker gets back the chosen index.
TEST_F(AppDelegateTest, AnErrorFromAWorkerIsPresentedOnTheMainThreadAndTheWorkerGetsTheAnswer) {
    makeDelegate();
    auto attempter = std::make_shared<RecordingAttempter>();
    TDError error = TDError::make(900, QStringLiteral("Worker trouble"), QStringLiteral("Pick one"));
    error.recoveryOptions = {QStringLiteral("First"), QStringLiteral("Second")};
    error.recoveryAttempter = attempter;
    prompter.answers = {1};
    std::atomic<bool> done{false};
    TDErrorPresentation answer;
    // The worker blocks in presentError until the main thread has shown the alert and run the
    // attempter.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        answer = TDAppDelegate().presentError(error, QStringLiteral("from a worker"));
        done = true;
    }));
    worker->start();
    // The main thread spins rather than calling wait, which would block the event loop the alert
    // needs.
    ASSERT_TRUE(testsupport::spinUntil([&] { return done.load(); }));
    worker->wait();
    // Index 1 is "Second"; the attempter saw the same index and ran on the main thread.
    EXPECT_EQ(answer.optionIndex, 1);
    EXPECT_TRUE(answer.recovered);
    EXPECT_EQ(attempter->option, 1);
    EXPECT_TRUE(attempter->onMainThread);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Worker trouble"));
}

TEST_F(AppDelegateTest, NoErrorShowsNothing) {
    // handleError with no error shows no alert at all.
    makeDelegate().handleError(std::nullopt, QStringLiteral("nothing"));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(AppDelegateTest, RecoveryBySyncErrorCode) {
    makeDelegate();
    // Each case gives a sync error code, the option chosen, the sign-outs and preference panes it
    // should cause, and whether recovery is reported.
    struct Case {
        int code;
        int option;
        int signOuts;
        int panes;
        bool recovered;
    };
    const Case cases[] = {{602, 0, 1, 1, true},
                          {602, 1, 1, 0, true},
                          {605, 0, 0, 1, true},
                          {605, 1, 1, 0, true},
                          {611, 0, 0, 0, false}};
    for (const Case& c : cases) {
        // The trace label joins code and option, so code 602 with option 1 is shown as 6021.
        SCOPED_TRACE(c.code * 10 + c.option);
        // Counters are reset so each case counts only its own effects.
        syncControl.signOuts = syncControl.preferencePanes = 0;
        const bool recovered =
            delegate->attemptRecoveryFromError(TDError::make(c.code, QStringLiteral("sync")), c.option);
        EXPECT_EQ(recovered, c.recovered);
        EXPECT_EQ(syncControl.signOuts, c.signOuts);
        EXPECT_EQ(syncControl.preferencePanes, c.panes);
    }
    // The same code in another domain is not recovered, so recovery depends on the domain as well
    // as the code.
    TDError foreign = TDError::make(602, QStringLiteral("elsewhere"));
    foreign.domain = QStringLiteral("OtherDomain");
    EXPECT_FALSE(delegate->attemptRecoveryFromError(foreign, 0));
}

TEST_F(AppDelegateTest, OnlyImportantSyncErrorsAreShownAndTryAgainSyncs) {
    makeDelegate();
    // Without the TDSyncImportantError flag a failed sync shows nothing.
    TDError plain = TDError::make(603, QStringLiteral("Server unhappy"));
    delegate->syncDidFinish(plain, {});
    EXPECT_TRUE(prompter.shown.isEmpty());

    TDError important = plain;
    important.userInfo.insert(QStringLiteral("TDSyncImportantError"), true);
    // While a full sync is in progress even an important error stays quiet.
    syncControl.fullSyncing = true;
    delegate->syncDidFinish(important, {});
    EXPECT_TRUE(prompter.shown.isEmpty()) << "a full-sync window is open";

    syncControl.fullSyncing = false;
    prompter.answers = {0};
    // Index 0 is Try Again, which starts one sync; the skipped-object list passed here does not
    // change the alert.
    delegate->syncDidFinish(important, {QStringLiteral("x-ordello://1/Task/p3")});
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().buttons,
              (QStringList{QStringLiteral("Try Again"), QStringLiteral("Cancel")}));
    EXPECT_EQ(syncControl.syncs, 1);
    // Index 1 is Cancel, so the sync count stays at one.
    prompter.answers = {1};
    delegate->syncDidFinish(important, {});
    EXPECT_EQ(syncControl.syncs, 1) << "Cancel syncs nothing";
}

TEST_F(AppDelegateTest, SkippedObjectsGoToTheirWindowOnTheNextTurnAndAFullSyncCountsAsARestore) {
    makeDelegate();
    // Skipped object URIs are passed on only on a later turn of the event loop, which drainEvents
    // provides.
    delegate->syncDidFinish(std::nullopt, {QStringLiteral("x-ordello://1/Task/p3")});
    EXPECT_TRUE(syncControl.skipped.isEmpty()) << "not while the sync's notice is handled";
    testsupport::drainEvents();
    EXPECT_EQ(syncControl.skipped, QList<QStringList>{{QStringLiteral("x-ordello://1/Task/p3")}});

    // isRestoringLibrary follows syncControl.fullSyncing, so a full sync blocks backup and restore
    // like a restore does.
    EXPECT_FALSE(delegate->isRestoringLibrary());
    syncControl.fullSyncing = true;
    EXPECT_TRUE(delegate->isRestoringLibrary()) << "backup and restore wait for the full sync";
}

// Posts the end of a sync from a thread of its own, as the sync queue does.
void postSyncDidFinishFromAnotherThread(const std::optional<TDError>& error) {
    // The error is stored under TDSyncError only when there is one; nullopt posts a successful
    // sync.
    QVariantMap userInfo;
    if (error) userInfo.insert(TDSyncError, QVariant::fromValue(*error));
    // userInfo is copied into the thread; wait returns once the post has been made, and callers
    // spin or drain for the main thread's handling.
    std::unique_ptr<QThread> poster(QThread::create([userInfo] {
        platform::NotificationCenter::defaultCenter().post(TDSyncDidFinish, nullptr, userInfo);
    }));
    poster->start();
    poster->wait();
}

TEST_F(AppDelegateTest, AWrongPasswordOfPeriodicSyncsIsShownOnceAndItsRecoveryOpensTheSyncPreferences) {
    makeDelegate();
    prompter.answers = {0};
    // As the sync operation makes them: their recovery goes to the delegate.
    const auto recoverable = [&](const TDError& error) { return TDWithRecoveryBy(error, *delegate); };
    // The same authentication failure arrives three times; after each one the loop spins until the
    // first alert exists and then processes events so that later posts are handled.
    for (int periodic = 0; periodic < 3; ++periodic) {
        postSyncDidFinishFromAnotherThread(recoverable(corvaneAuthenticationError()));
        ASSERT_TRUE(testsupport::spinUntil([&] { return !prompter.shown.isEmpty(); }));
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(prompter.shown.size(), 1) << "the same failure ten minutes later is not shown again";
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Username or password is wrong"));
    // Answer 0 on the authentication alert both signs out and opens the sync preferences, once
    // each.
    EXPECT_EQ(syncControl.signOuts, 1);
    EXPECT_EQ(syncControl.preferencePanes, 1);

    // After a sync that worked, a new failure is news again.
    postSyncDidFinishFromAnotherThread(std::nullopt);
    // The success posted just before resets the repeat check, so this different failure is shown.
    postSyncDidFinishFromAnotherThread(recoverable(corvaneFullSyncRequiredError()));
    // The answer is set before spinning, because the alert shows only when the main thread handles
    // the post.
    prompter.answers = {1};
    ASSERT_TRUE(testsupport::spinUntil([&] { return prompter.shown.size() == 2; }));
    EXPECT_EQ(prompter.shown.last().messageText, QStringLiteral("Full sync required"));
    // Index 1 declines the full sync, which signs out again without opening the preferences.
    EXPECT_EQ(syncControl.signOuts, 2) << "declining the full sync signs out";
    EXPECT_EQ(syncControl.preferencePanes, 1);
}

TEST_F(OpenLibraryTest, SigningOutClearsTheLastSyncAndTheNextSignInAsksForAFullSyncOnce) {
    TDManagedObjectContext* journal = manager->syncSetManagedObjectContext();
    // A sync set with a username and a last sync date is saved in the journal context and attached
    // to the library before signing out.
    auto* syncSet = journal->insertObject<TDSyncSet>(QStringLiteral("SyncSet"));
    syncSet->setSyncType(QStringLiteral("corvane"));
    syncSet->setUsername(QStringLiteral("someone"));
    syncSet->setLastSyncDate(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(journal->save().ok());
    manager->library()->setCorvaneSyncSet(syncSet);
    const QString enabled = QStringLiteral("corvaneSyncEnabled");
    manager->setOption(QVariant(true), enabled);
    // The sync control is built on the fixture's manager, so its options and sync state are what
    // the checks read.
    TDLibrarySyncControl control(*manager);

    control.signOut();
    EXPECT_FALSE(manager->optionForKey(enabled).toBool());
    EXPECT_FALSE(syncSet->lastSyncDate().isValid());
    EXPECT_FALSE(journal->hasChanges()) << "the cleared date is saved";
    EXPECT_FALSE(manager->isPeriodicSyncActive());

    windows.calls.clear();
    manager->setOption(QVariant(true), enabled);  // signed in again
    // Two syncs after signing in again yield one notice and no sync, since the last sync date was
    // cleared.
    control.sync();
    control.sync();
    EXPECT_EQ(windows.calls, (QStringList{QStringLiteral("notice: Full sync needed")}))
        << "a library without a last sync date syncs only through a full sync, and says so once";
    EXPECT_FALSE(manager->isSyncing());
}

TEST_F(AppDelegateTest, AfterWakingTheNetworkIsLookedForElevenTimesThenNoMore) {
    makeDelegate();
    QList<double> delays;
    QList<std::function<void()>> due;
    // Each scheduled call is recorded with its delay and run later by hand, so no real time
    // passes.
    delegate->setDelayedCallScheduler([&](double seconds, std::function<void()> call) {
        delays << seconds;
        due << std::move(call);
    });
    syncControl.reachable = false;
    delegate->systemDidWake();
    while (!due.isEmpty()) due.takeFirst()();
    EXPECT_EQ(delays, (QList<double>{0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512}));
    // No sync starts when the network never comes back.
    EXPECT_EQ(syncControl.syncs, 0);
}

TEST_F(OpenLibraryTest, WakingWithTheNetworkUpSyncsASecondLaterAndAReachableNetworkReplacesIt) {
    QList<double> delays;
    QList<std::function<void()>> due;
    delegate->setDelayedCallScheduler([&](double seconds, std::function<void()> call) {
        delays << seconds;
        due << std::move(call);
    });
    // The wake schedules a check after 0.5 seconds; running it with the network up schedules a
    // sync one second later.
    delegate->systemDidWake();
    due.takeFirst()();
    EXPECT_EQ(delays, (QList<double>{0.5, 1.0}));
    // The reachability report cancels the wake's pending sync and schedules its own, again at 1.0,
    // so running everything syncs only once.
    platform::NotificationCenter::defaultCenter().post(
        TDNetworkReachabilityChangedNotification);  // cancels the sync scheduled on waking
    EXPECT_EQ(delays.last(), 1.0);
    while (!due.isEmpty()) due.takeFirst()();
    EXPECT_EQ(syncControl.syncs, 1);
}

// Every report of the desktop's network after which it is reachable saves and syncs a second later,
// also one from a reachable network to another (a new link, a VPN); a report while it is not does
// nothing. Each report is logged with the status it leaves.
TEST_F(OpenLibraryTest, EveryReportOfAReachableNetworkSavesAndSyncsASecondLater) {
    // Each list gives reachability after each successive report.
    const struct {
        const char* name;
        QList<bool> reports;  // reachable after each report
    } cases[] = {
        {"offline, then back", {false, true}},
        {"reports while offline, then two while online", {false, false, true, true}},
        {"from one reachable network to another", {true, true}},
        {"lost and back twice", {false, true, false, true}},
    };
    // The DEBUG lines are printed only at debug level; the scope guard puts the old level back
    // even when an assertion ends the test early.
    const int level = logLevel();
    setLogLevel(TDLogDebug);
    const auto restoreLevel = qScopeGuard([level] { setLogLevel(level); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        syncControl.syncs = 0;
        QList<double> delays;
        QList<std::function<void()>> due;
        // Replaced per case so delays and due belong to that case only.
        delegate->setDelayedCallScheduler([&](double seconds, std::function<void()> call) {
            delays << seconds;
            due << std::move(call);
        });
        int expectedSyncs = 0;
        // Each report follows a fresh change, so hasChanges shows whether that report saved.
        for (const bool reachable : c.reports) {
            TDTask* task = manager->library()->createOrphanTask();
            ASSERT_TRUE(manager->library()->inboxGroup()->orderedTasks()->insertObject(task, 0).ok());
            manager->managedObjectContext()->processPendingChanges();
            syncControl.reachable = reachable;
            // stderr is captured around the post only, so the log checked belongs to this report.
            testing::internal::CaptureStderr();
            platform::NotificationCenter::defaultCenter().post(TDNetworkReachabilityChangedNotification);
            const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
            EXPECT_TRUE(log.contains(QStringLiteral(
                "DEBUG: Network reachability changed: TDNetworkReachabilityChangedNotification")))
                << log.toStdString();
            // The status after the report is logged as 1 when reachable and 0 when not.
            EXPECT_TRUE(
                log.contains(QStringLiteral("DEBUG:   currentReachabilityStatus: %1").arg(reachable ? 1 : 0)))
                << log.toStdString();
            EXPECT_EQ(log.contains(QStringLiteral("Schedule sync because network is now reachable")),
                      reachable);
            // A report with the network reachable saves at once; one without leaves the change
            // unsaved.
            EXPECT_EQ(manager->managedObjectContext()->hasChanges(), !reachable) << "saved when reachable";
            if (reachable) {
                ++expectedSyncs;
                ASSERT_FALSE(delays.isEmpty());
                EXPECT_EQ(delays.last(), 1.0);
            }
            while (!due.isEmpty()) due.takeFirst()();
            EXPECT_EQ(syncControl.syncs, expectedSyncs);
        }
    }
}

// The network comes back and the computer wakes whenever they do, often while a person types: their
// saves leave the editing alone. The save before sleep writes what is typed so far and leaves the
// editing open too: nobody at the keyboard asked for it.
TEST_F(OpenLibraryTest, TheWakeAndNetworkSavesLeaveTheEditingAndTheSleepSaveWritesWhatIsTyped) {
    // The editor counts writes of its text and commits that end the editing; the registration
    // keeps it registered for the whole test.
    testsupport::CountingEditor editor;
    const TDEditorRegistration registration = manager->editorRegistry().registerEditor(&editor);
    QList<std::function<void()>> due;
    // Delays are ignored here; only the calls matter.
    delegate->setDelayedCallScheduler([&](double, std::function<void()> call) { due << std::move(call); });
    const auto change = [this] {
        TDTask* task = manager->library()->createOrphanTask();
        ASSERT_TRUE(manager->library()->inboxGroup()->orderedTasks()->insertObject(task, 0).ok());
        manager->managedObjectContext()->processPendingChanges();
    };

    change();
    // The network report saves during the post itself.
    platform::NotificationCenter::defaultCenter().post(TDNetworkReachabilityChangedNotification);
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges()) << "the network's save saved";
    change();
    // Leftover calls from the network report are dropped so the first call after waking is the
    // wake's own.
    due.clear();
    delegate->systemDidWake();
    // Running the wake's first scheduled call is enough for its save.
    due.takeFirst()();
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges()) << "the wake's save saved";
    // Neither save committed or wrote the editor, so typing in progress is untouched.
    EXPECT_EQ(editor.commits, 0);

    EXPECT_EQ(editor.writes, 0);

    // The sleep save writes the editor's text once and still does not commit.
    delegate->systemWillSleep();
    EXPECT_EQ(editor.writes, 1);
    EXPECT_EQ(editor.commits, 0);
}

// With dockBadgeMode 2 the badge shows at least the new task; switching the mode to 0 sets the
// badge to 0 at once, without another change.
TEST_F(OpenLibraryTest, TheBadgeFollowsTheCountAndTheMode) {
    RecordingBadgeSink sink;
    delegate->setBadgeSink(&sink);
    defaults().setValue(QStringLiteral("dockBadgeMode"), 2);
    TDTask* task = manager->library()->createOrphanTask();
    ASSERT_TRUE(manager->library()->inboxGroup()->orderedTasks()->insertObject(task, 0).ok());
    task->setValue(QStringLiteral("title"), QStringLiteral("Counted"));
    manager->managedObjectContext()->processPendingChanges();
    ASSERT_FALSE(sink.counts.isEmpty());
    EXPECT_GE(sink.counts.last(), 1);
    defaults().setValue(QStringLiteral("dockBadgeMode"), 0);
    EXPECT_EQ(sink.counts.last(), 0);
    // The sink is detached before it goes out of scope.
    delegate->setBadgeSink(nullptr);
}

TEST_F(OpenLibraryTest, SwitchingLibraryLoadsTheOtherOnceAndTheOpenOneIsRefused) {
    const QString other = packagePath(QStringLiteral("Second"));
    {
        // The second library is created and closed in its own scope, so the switch finds it free.
        TDLibraryManager builder(other);
        ASSERT_TRUE(builder.createLibrary().ok());
        ASSERT_TRUE(builder.close().ok());
    }
    int loads = 0;
    QStringList changes;
    QObject owner;
    QObject::connect(manager.get(), &TDLibraryManager::libraryDidLoad, &owner, [&] { ++loads; });
    QObject::connect(manager.get(), &TDLibraryManager::activeLibraryWillChange, &owner,
                     [&] { changes << QStringLiteral("will"); });
    QObject::connect(manager.get(), &TDLibraryManager::activeLibraryDidChange, &owner,
                     [&] { changes << QStringLiteral("did"); });

    // Switching to the library already open is refused and emits neither change signal.
    EXPECT_FALSE(delegate->switchToLibraryAtPath(path));
    EXPECT_TRUE(changes.isEmpty());
    // The switch loads the other library once, emitting will and then did.
    EXPECT_TRUE(delegate->switchToLibraryAtPath(other));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(changes, (QStringList{QStringLiteral("will"), QStringLiteral("did")}));
    EXPECT_EQ(manager->libraryPath(), other);
    EXPECT_TRUE(manager->library());
    // The last window call after the switch expands the folders group.
    EXPECT_EQ(windows.calls.last(), QStringLiteral("expand")) << "the folders group opens in the new library";
}

// "Quit" in the upgrade question of a library switched to ends the program with status 0, as at launch,
// with one log line and no report of a failed open; the older library is left untouched.
TEST_F(OpenLibraryTest, QuitInTheUpgradeQuestionOfASwitchEndsTheProgramWithStatusZero) {
    storetest::ensureArchiveTransformers();
    const QString old = packagePath(QStringLiteral("Old"));
    // Writes a package in an older format that needs the upgrade question on opening.
    storetest::writeOldPackage(old, QStringLiteral("Library 0.907"), 0.907);
    // Contents are recorded so the check can show the refused upgrade changed nothing.
    const auto before = storetest::folderContents(old);
    QSignalSpy exits(delegate.get(), &AppDelegate::exitRequested);
    prompter.shown.clear();
    prompter.answers = {1, 0};  // Quit; OK, were anything more shown
    testing::internal::CaptureStderr();
    // The switch fails, yet the program is asked to end with status 0, as Quit at launch does.
    EXPECT_FALSE(delegate->switchToLibraryAtPath(old));
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(exits.size(), 1);
    EXPECT_EQ(exits.first().first().toInt(), 0);
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("Upgrade library?")});
    EXPECT_EQ(log.count(QStringLiteral("User cancelled library upgrade.")), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Could not open library"))) << log.toStdString();
    auto after = storetest::folderContents(old);
    // The lock file is left out of the comparison.
    after.remove(QStringLiteral("library.lock"));
    EXPECT_EQ(after, before);
}

// The end of a sync of the package, posted from a thread of its own as the sync queue does.
void postSyncOfLibraryFinished(const QString& package, const std::optional<TDError>& error) {
    // The package path travels under TDSyncLibraryPathKey so the delegate can tell whose sync
    // ended; events are drained afterwards so the main thread's handling is finished on return.
    QVariantMap userInfo{{TDSyncLibraryPathKey, package}};
    if (error) userInfo.insert(TDSyncError, QVariant::fromValue(*error));
    std::unique_ptr<QThread> poster(QThread::create([userInfo] {
        platform::NotificationCenter::defaultCenter().post(TDSyncDidFinish, nullptr, userInfo);
    }));
    poster->start();
    poster->wait();
    testsupport::drainEvents();
}

// A sync of the library switched away from fails after the other opened: nothing of it reaches the
// other library, not even when its alert is answered. It is kept for its own library, but not told as
// that library opens again, since it may no longer hold: the library's first sync tells. A sync that
// fails the same way is told and answered as the library's own; one that works drops what was kept.
TEST_F(OpenLibraryTest, ASyncErrorOfTheLibrarySwitchedAwayFromIsToldOnlyByItsNextSync) {
    const QString other = packagePath(QStringLiteral("Second"));
    {
        TDLibraryManager builder(other);
        ASSERT_TRUE(builder.createLibrary().ok());
        ASSERT_TRUE(builder.close().ok());
    }
    // An authentication failure tagged with the path of the library that will be switched away
    // from.
    TDError refused = corvaneAuthenticationError();
    refused.userInfo.insert(TDSyncLibraryPathKey, path);
    // As the sync operation makes it: its recovery goes to the delegate.
    refused = TDWithRecoveryBy(refused, *delegate);

    // Both rounds start the same way; they differ only in how the library's next sync after
    // reopening ends.
    for (const bool stillRefused : {true, false}) {
        SCOPED_TRACE(stillRefused ? "refused again" : "synced");
        prompter.shown.clear();
        syncControl.signOuts = 0;
        ASSERT_TRUE(delegate->switchToLibraryAtPath(other));
        postSyncOfLibraryFinished(path, refused);
        EXPECT_TRUE(prompter.shown.isEmpty()) << "offered as the open library's";
        // Attempting recovery while the error is held for another library is refused and causes no
        // sign-out or preferences pane.
        EXPECT_FALSE(refused.recoveryAttempter->attemptRecovery(refused, 0)) << "an alert of it still up";
        EXPECT_EQ(syncControl.signOuts, 0);
        EXPECT_EQ(syncControl.preferencePanes, 0);
        // The error is kept under the first library's path.
        EXPECT_TRUE(delegate->syncNews().hasKept(path));

        // Index 1 is queued in case an alert appears on reopening; none should.
        prompter.answers = {1};
        ASSERT_TRUE(delegate->switchToLibraryAtPath(path));
        testsupport::drainEvents();
        EXPECT_TRUE(prompter.shown.isEmpty()) << "told as the library opened, before a sync said it holds";
        EXPECT_EQ(syncControl.signOuts, 0);

        // The library's next sync decides: the same failure is shown and its Sign Out acts in this
        // library; a success drops the kept error without an alert.
        postSyncOfLibraryFinished(path, stillRefused ? std::optional(refused) : std::nullopt);
        EXPECT_FALSE(delegate->syncNews().hasKept(path));
        if (stillRefused) {
            ASSERT_EQ(prompter.shown.size(), 1);
            EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Username or password is wrong"));
            EXPECT_EQ(syncControl.signOuts, 1) << "Sign Out, in the library whose sync it was";
        } else {
            EXPECT_TRUE(prompter.shown.isEmpty());
            EXPECT_EQ(syncControl.signOuts, 0);
        }
    }
}

TEST_F(OpenLibraryTest, RestoreFromBackupAsksFirst) {
    // The backup is written and pending operations finished so TDNewestLibraryBackupPath finds it.
    manager->savePropertyListBackup();
    manager->finishPendingOperations();
    const QString backup = TDNewestLibraryBackupPath(path);
    ASSERT_FALSE(backup.isEmpty());
    const QString uid = manager->library()->uid();
    // Index 1 is Cancel, so nothing is restored and the call returns false.
    prompter.answers = {1};
    EXPECT_FALSE(delegate->restoreFromBackupAtPath(backup));
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Restore from backup?"));
    EXPECT_EQ(prompter.shown.first().buttons,
              (QStringList{QStringLiteral("Restore"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(prompter.shown.first().informativeText.contains(QFileInfo(backup).fileName()));

    // Restore is confirmed; the second answer dismisses the next alert, and three alerts have been
    // shown once the restore ends.
    prompter.answers = {0, 0};
    ASSERT_TRUE(delegate->restoreFromBackupAtPath(backup));
    EXPECT_TRUE(delegate->isRestoringLibrary());
    // Until "Finished restoring library" the restore still needs the main thread.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return !delegate->isRestoringLibrary() && prompter.shown.size() == 3; }));
    EXPECT_EQ(prompter.shown.last().messageText, QStringLiteral("Finished restoring library"));
    ASSERT_TRUE(manager->library());
    // The restored library has the same uid as before the backup.
    EXPECT_EQ(manager->library()->uid(), uid);
}

TEST_F(OpenLibraryTest, FilesBecomeTasksAtTheTopOfTheInbox) {
    // A small file in the temp folder is imported as one task placed at index 0 of the inbox.
    const QString file = QDir(tempPath()).filePath(QStringLiteral("Report.pdf"));
    QFile made(file);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("%PDF");
    made.close();
    const QList<TDTask*> tasks = delegate->createTasksFromFiles({file});
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(manager->library()->inboxGroup()->orderedTasks()->objectAtIndex(0), tasks.first());
}

TEST_F(OpenLibraryTest, TheTimedTaskOfTheTimeLogIsTimingAgainAfterLoading) {
    // A punched-in task must be the active, timing task again after closing and relaunching.
    TDTask* task = manager->library()->createOrphanTask();
    ASSERT_TRUE(manager->library()->inboxGroup()->orderedTasks()->insertObject(task, 0).ok());
    task->timeLogPunchIn();
    const QString uid = task->uid();
    ASSERT_TRUE(manager->close().ok());
    ASSERT_EQ(launch(), std::nullopt);
    TDTask* timed = manager->library()->activeTask();
    ASSERT_TRUE(timed);
    EXPECT_EQ(timed->uid(), uid);
    EXPECT_TRUE(timed->isTiming());
}

TEST_F(OpenLibraryTest, ADayChangeReloadsTheWindowAndALocaleChangeRedraws) {
    windows.calls.clear();
    // A date change reloads the window and a locale change redraws it, recorded in that order.
    platform::NotificationCenter::defaultCenter().post(TDDateChangedNotification);
    delegate->localeChanged();
    EXPECT_EQ(windows.calls, (QStringList{QStringLiteral("reload"), QStringLiteral("redisplay")}));
}

}  // namespace
}  // namespace apptest
