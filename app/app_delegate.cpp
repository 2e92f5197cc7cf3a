#include "app/app_delegate.h"
#include "foundation/localized_string.h"

#include "app/backup_restorer.h"
#include "app/badge_sink.h"
#include "app/error_presenter.h"
#include "app/help_pages.h"
#include "app/library_launcher.h"
#include "app/library_lifecycle.h"
#include "app/main_window_host.h"
#include "app/sync_news.h"
#include "app/unsaved_quit_note.h"
#include "app/user_defaults_upgrade.h"
#include "foundation/alert.h"
#include "foundation/date_change_notifier.h"
#include "foundation/log_files.h"
#include "foundation/slow_step_log.h"
#include "foundation/timing.h"
#include "foundation/version.h"
#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/sync_set.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/workspace.h"
#include "platform/notifications/notification_center.h"
#include "platform/reachability/network_reachability.h"
#include "store/import_progress.h"
#include "store/library_manager.h"
#include "store/library_opening_errors.h"
#include "store/library_opening_hold.h"
#include "store/library_update_progress.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_sync_operation.h"
#include "sync/sync_control.h"
#include "taskviews/timer_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <utility>

using platform::NotificationCenter;
using platform::UserDefaults;

namespace {

// Sync errors the delegate recovers from.
constexpr int kSyncErrorWrongCredentials = 602;
constexpr int kSyncErrorFullSyncRequired = 605;

// After waking, the network is looked for at doubling intervals while they stay below this.
constexpr double kWakeRetryLimitSeconds = 300.0;
// How long a quit with no one to ask waits for another process to let go of the store, as long as a
// save once waited on it: twice its busy time-out.
constexpr std::chrono::milliseconds kQuitWaitForAnotherProcess{10000};

// Errors of opening a library, whose "Quit" ends the program.
bool isLibraryOpeningError(const TDError& error) {
    switch (error.code) {
        case TDErrorLibraryCannotOpen:
        case TDErrorLibraryInUse:
        case TDErrorLibraryLostSaves:
        case TDErrorLibraryFolderReadOnly:
        case TDErrorLibraryDiskFull:
        case TDErrorMigrationFailed:
            return true;
        default:
            return false;
    }
}

QString samePathKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

AppDelegate::AppDelegate(TDLibraryManager& manager, const TDAppDelegateServices& services, QObject* parent)
    : QObject(parent),
      m_manager(manager),
      m_services(services),
      m_launcher(std::make_unique<TDLibraryLauncher>(manager, services, *this, [this] { showMainWindow(); })),
      m_errors(new TDErrorPresenter(
          services.prompter, services.syncAlerts, services.syncControl,
          [this] { return m_launcher->hasEnded(); },
          [this](const TDError& error) { return m_syncNews->isOpenLibrarysError(error); }, this)),
      m_syncNews(new TDSyncNews(manager, this)) {
    connect(m_syncNews, &TDSyncNews::syncDidFinish, this, &AppDelegate::syncDidFinish);
}

AppDelegate::~AppDelegate() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---------------------------------------------------------------------------------------------------
// Launch

void AppDelegate::applicationWillFinishLaunching() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The library's beginning and end, in the one order the composition root writes; a library loaded on
    // another thread is taken up on the main thread.
    connect(&m_manager, &TDLibraryManager::libraryDidLoad, this, &AppDelegate::p_libraryDidLoad,
            Qt::UniqueConnection);
    connect(&m_manager, &TDLibraryManager::activeLibraryWillChange, this,
            &AppDelegate::p_activeLibraryWillChange, Qt::UniqueConnection);
    connect(&m_manager, &TDLibraryManager::activeLibraryDidChange, this,
            &AppDelegate::p_activeLibraryDidChange, Qt::UniqueConnection);
    connect(&m_manager, &TDLibraryManager::fullSyncNeeded, this, &AppDelegate::fullSync,
            Qt::UniqueConnection);
    center.addObserver(this, TDDateChangedNotification, nullptr,
                       [this](const platform::Notification&) { dateChanged(); });
    center.addObserver(
        this, TDNetworkReachabilityChangedNotification, nullptr,
        [this](const platform::Notification& report) { networkReachabilityChanged(report.name); });
    center.addObserver(this, TDSyncDidSignOut, nullptr, [this](const platform::Notification&) {
        // A later sign-in starts afresh: its errors and its full sync are told again.
        m_errors->forgetShownSyncErrors();
        m_fullSyncNoticeGiven = false;
    });
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QStringLiteral("dockBadgeMode") && m_manager.library())
            m_manager.library()->recalculateTransientProperties();
    });
    TDUpgradeLibraryLocationIfNecessary(UserDefaults::standard(), TDLibraryManager::defaultLibraryPath());
}

std::optional<int> AppDelegate::applicationDidFinishLaunching(const TDLaunchOptions& options) {
    const QScopedValueRollback launching(m_launching, true);
    pushTimestamp();
    const TDLibraryLauncher::Outcome launched = m_launcher->launch(options);
    if (!launched.exitStatus) {
        showMainWindow();
        m_services.mainWindow.buildMenus();
        if (launched.creationAttempted) m_services.mainWindow.expandSourceList();
        TDHoldLibraryOpeningAt("end-of-launch", options.quitSignalled);
    }
    // Told by the event loop, a quit signal would save the library now open: a quit that came before the
    // launch's end ends the library, which the windows may have taken up, as a stop at the opening's
    // earlier steps does, writing nothing.
    if (launched.exitStatus || (options.quitSignalled && options.quitSignalled())) {
        if (m_manager.library()) {
            logWithLevel(TDLogInfo, "INFO", "Stopped opening the library at '%@'", m_manager.libraryPath());
            m_manager.closeWithoutWriting();
        }
        return launched.exitStatus.value_or(0);
    }
    // Said now rather than when Help is chosen: an install that left the pages out shows in the log.
    const QString executables = QCoreApplication::applicationDirPath();
    if (!TDHelpURL(executables, {}).isValid())
        logWithLevel(TDLogWarning, "WARNING", "The help pages are not installed in '%@'",
                     TDHelpFolder(executables));
    logWithLevel(TDLogInfo, "INFO", "Launching the app took %lf seconds", popElapsedSeconds());
    return std::nullopt;
}

bool AppDelegate::isLaunching() const {
    return m_launching || m_launcher->isLaunching();
}

void AppDelegate::quitWhileLaunching() {
    m_launcher->quit(0);
}

TDLibraryUpdateProgress& AppDelegate::updateProgress() {
    return m_launcher->updateProgress();
}

void AppDelegate::p_requestQuit(int status) {
    if (m_launcher->isLaunching()) {
        m_launcher->quit(status);
        return;
    }
    terminate();
}

void AppDelegate::showMainWindow() {
    if (m_upgradingAfterLibraryLoadError || m_services.syncControl.isFullSyncing()) return;
    m_services.mainWindow.showMainWindow();
}

void AppDelegate::reopen() {
    if (m_upgradingAfterLibraryLoadError || m_services.syncControl.isFullSyncing()) return;
    m_services.mainWindow.bringMainWindowForward();
}

// ---------------------------------------------------------------------------------------------------
// Quit

void AppDelegate::terminate() {
    if (m_terminating || m_exitRequested) return;
    m_terminating = true;
    switch (applicationShouldTerminate()) {
        case TDTerminateReply::Cancel:
            replyToApplicationShouldTerminate(false);
            break;
        case TDTerminateReply::Now:
            replyToApplicationShouldTerminate(true);
            break;
        case TDTerminateReply::Later:
            break;
    }
}

void AppDelegate::terminateUnattended(const QString& unsavedQuitNotePath) {
    m_unattendedNotePath = unsavedQuitNotePath;
    m_errors->setUnattended();
    terminate();
}

TDTerminateReply AppDelegate::applicationShouldTerminate() {
    {
        const TDSlowStepLog step(QStringLiteral("Quitting: closing the windows"));
        if (!m_services.mainWindow.closeAllWindows(isRestoringLibrary())) return TDTerminateReply::Cancel;
    }
    NotificationCenter::defaultCenter().post(TDApplicationWillSaveBeforeTerminating);
    if (m_manager.library()) {
        const TDSlowStepLog step(QStringLiteral("Quitting: saving the library"));
        switch (m_manager.saveLibraryOrReschedule()) {
            case TDLibrarySaveOutcome::Failed:
                return p_quitAnyway() ? TDTerminateReply::Now : TDTerminateReply::Cancel;
            case TDLibrarySaveOutcome::Rescheduled:
                logWithLevel(TDLogInfo, "INFO", "The library is busy; saving again before quitting");
                break;
            case TDLibrarySaveOutcome::Saved:
                break;
        }
    }
    p_finishPendingOperationsBeforeTermination();
    return TDTerminateReply::Later;
}

void AppDelegate::p_finishPendingOperationsBeforeTermination() {
    // The wait runs on a helper thread, so operations that need the main thread (an error to show, a
    // save to merge) still finish.
    m_manager.finishPendingOperationsInBackground([this] {
        if (m_manager.library()) {
            // Changes whose save an operation held up are saved now that the store is free.
            switch (m_manager.saveLibraryOrReschedule()) {
                case TDLibrarySaveOutcome::Failed:
                    replyToApplicationShouldTerminate(p_quitAnyway());
                    return;
                case TDLibrarySaveOutcome::Rescheduled:
                    p_saveWhenTheStoreIsFreeThenQuit();
                    return;
                case TDLibrarySaveOutcome::Saved:
                    break;
            }
        }
        replyToApplicationShouldTerminate(true);
    });
}

void AppDelegate::p_saveWhenTheStoreIsFreeThenQuit() {
    const int wait = ++m_quitStoreWait;
    m_manager.saveLibraryWhenStoreIsFree(this, [this, wait](bool saved) {
        // A quit that went another way meanwhile (cancelled, or ended without the save) takes no answer.
        if (wait != m_quitStoreWait) return;
        ++m_quitStoreWait;
        if (m_quitStoreQuestion) {
            // The question says the program waits: it goes, and its caller goes on with this answer.
            m_quitSavedWhileAsking = saved;
            m_quitStoreQuestion->close();
            return;
        }
        p_quitAfterWaitingForTheStore(saved);
    });
    // Answered at once, or held by an operation here, whose end its lock tells soon.
    if (wait != m_quitStoreWait || !m_manager.isStoreLockedElsewhere()) return;
    if (m_unattendedNotePath) {
        // No one to ask: the quit waits as long as such a save once waited, then ends without it.
        QTimer::singleShot(kQuitWaitForAnotherProcess, this, [this, wait] {
            if (wait != m_quitStoreWait) return;
            ++m_quitStoreWait;
            replyToApplicationShouldTerminate(p_quitAnyway());
        });
        return;
    }
    p_askWhileAnotherProgramHoldsTheStore();
}

void AppDelegate::p_askWhileAnotherProgramHoldsTheStore() {
    logWithLevel(TDLogInfo, "INFO",
                 "Quitting: waiting for another program to let go of the library at '%@' to save it",
                 m_manager.libraryPath());
    TDAlertCloser closer;
    TDAlert alert;
    alert.messageText = TDLocalizedString("Waiting for another program to let go of the library");
    alert.informativeText =
        TDLocalizedString(
            "Another program is using the library \"%1\", so your changes cannot be saved yet. "
            "Ordello saves them and quits as soon as it lets go.")
            .arg(m_manager.libraryPath());
    // The default keeps the changes: the program stays, and saves them once the store is let go.
    alert.buttons = {TDLocalizedString("Cancel"), TDLocalizedString("Quit Without Saving")};
    alert.closer = &closer;
    m_quitStoreQuestion = &closer;
    m_quitSavedWhileAsking.reset();
    const int answer = m_services.prompter.runModal(alert);
    m_quitStoreQuestion = nullptr;
    if (const std::optional<bool> saved = std::exchange(m_quitSavedWhileAsking, std::nullopt)) {
        p_quitAfterWaitingForTheStore(*saved);
        return;
    }
    // The save still waiting is no longer the quit's: it saves the changes once the store is let go.
    ++m_quitStoreWait;
    // A quit signal that came while the question was up has dismissed it, and answers for the person.
    if (m_unattendedNotePath) {
        replyToApplicationShouldTerminate(p_quitAnyway());
        return;
    }
    if (answer == 1) {
        logWithLevel(TDLogWarning, "WARNING", "Quitting without saving the changes to '%@', as asked",
                     m_manager.libraryPath());
        replyToApplicationShouldTerminate(true);
        return;
    }
    logWithLevel(TDLogInfo, "INFO",
                 "The quit was cancelled; the changes are saved once the library is let go");
    replyToApplicationShouldTerminate(false);
}

void AppDelegate::p_quitAfterWaitingForTheStore(bool saved) {
    // A save that failed was reported; a library that ended meanwhile was saved by its end.
    if (saved || !m_manager.library()) {
        replyToApplicationShouldTerminate(true);
        return;
    }
    replyToApplicationShouldTerminate(p_quitAnyway());
}

void AppDelegate::replyToApplicationShouldTerminate(bool shouldTerminate) {
    if (shouldTerminate) {
        p_endProgram(m_quitStatus);
        return;
    }
    m_terminating = false;
    Q_EMIT quitCancelled();
}

bool AppDelegate::p_quitAnyway() {
    if (!m_unattendedNotePath) {
        TDAlert alert;
        alert.messageText = TDLocalizedString("Could not save changes");
        alert.informativeText = TDLocalizedString("Could not save changes while quitting. Quit anyway?");
        alert.buttons = {TDLocalizedString("Quit Anyway"), TDLocalizedString("Cancel")};
        const int answer = m_services.prompter.runModal(alert);
        // A quit signal that came while the question was up has dismissed it, and answers for the person.
        if (answer != 0 && !m_unattendedNotePath) return false;
    }
    if (m_unattendedNotePath) p_noteUnsavedQuit();
    // The library stays open until the program's end has stored what outlives it; its changes go then.
    return true;
}

void AppDelegate::p_noteUnsavedQuit() {
    const std::optional<TDError>& failure = m_errors->lastError();
    const QString reason = failure ? failure->description : QString();
    logWithLevel(TDLogError, "ERROR",
                 "Quitting without saving the changes to '%@', as no one may be there to answer: %@",
                 m_manager.libraryPath(), reason);
    m_quitStatus = 1;
    if (!m_unattendedNotePath->isEmpty())
        (void)TDUnsavedQuitNote(*m_unattendedNotePath)
            .write({m_manager.libraryPath(), reason, logFilePath()});
}

void AppDelegate::p_endProgram(int status) {
    if (m_exitRequested) return;
    m_exitRequested = true;
    // While the library is open: its uid and options are stored from it.
    {
        const TDSlowStepLog step(QStringLiteral("Quitting: storing the settings"));
        applicationWillTerminate();
    }
    // Then it ends as it does when it is replaced: whatever holds its objects lets go of them before
    // the teardown frees them. Its changes were saved by the quit, or given up.
    if (m_manager.library()) {
        {
            const TDSlowStepLog step(QStringLiteral("Quitting: ending the library's scope"));
            m_manager.announceActiveLibraryWillChange();
        }
        const TDSlowStepLog step(QStringLiteral("Quitting: closing the library"));
        m_manager.closeDiscardingChanges();
    }
    Q_EMIT exitRequested(status);
}

void AppDelegate::applicationWillTerminate() {
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.boolean(QStringLiteral("firstLaunch")))
        defaults.setValue(QStringLiteral("firstLaunch"), false);
    defaults.setValue(QStringLiteral("version"), QStringLiteral(ORDELLO_BUILD_NUMBER));
    if (TDLibrary* library = m_manager.library()) {
        defaults.setValue(QStringLiteral("library"), library->uid());
        m_manager.saveOptionsDictionary();
    }
    defaults.synchronize();
}

// ---------------------------------------------------------------------------------------------------
// Errors: the presenter shows them; the recovery options are carried out here.

void AppDelegate::handleError(const std::optional<TDError>& error, const QString& message) {
    if (!error) return;
    presentError(*error, message);
}

TDErrorPresentation AppDelegate::presentError(const TDError& error, const QString& message) {
    return m_errors->presentError(error, message);
}

bool AppDelegate::attemptRecoveryFromError(const TDError& error, int optionIndex) {
    if (error.domain != TDErrorDomain) return false;
    const QString option = error.recoveryOptions.value(optionIndex);
    if (error.code == TDErrorLibraryNewerVersion) {
        if (optionIndex == 0) {
            // No updater: a newer Ordello is built and installed from its sources. Say so, then quit.
            m_upgradingAfterLibraryLoadError = true;
            TDAlert alert;
            alert.messageText = TDLocalizedString("A newer Ordello is needed");
            alert.informativeText = TDLocalizedString(
                "This library was saved by a newer version of Ordello. Build and install the newest "
                "Ordello (scripts/install.sh in its source folder), then open the library again.");
            alert.buttons = {TDLocalizedString("Quit")};
            m_services.prompter.runModal(alert);
        }
        p_requestQuit(0);
        return optionIndex == 0;
    }
    if (isLibraryOpeningError(error)) {
        if (option == TDLibraryLauncher::restoreBackupOption()) {
            const QString backup = error.userInfo.value(TDNewestBackupKey).toString();
            return m_launcher->isLaunching() ? m_launcher->restoreAtLaunch(backup)
                                             : restoreFromBackupAtPath(backup);
        }
        if (option == TDOpenAsItIsOption()) {
            // The caller opens the library again, which then takes the store as it is.
            m_manager.openLostSavesAsTheyAre();
            return true;
        }
        p_requestQuit(0);
        return false;
    }
    const bool syncRecovery =
        error.code == kSyncErrorWrongCredentials || error.code == kSyncErrorFullSyncRequired;
    if (syncRecovery && !m_syncNews->isOpenLibrarysError(error)) {
        // An answer to the alert of a library that has ended since: signing out or showing the
        // preferences would act on the library open now. The error stays that library's.
        logWithLevel(TDLogWarning, "WARNING", "Not recovering from a sync error of another library: %@",
                     error.detailedDescription());
        return false;
    }
    if (error.code == kSyncErrorWrongCredentials) {
        m_services.syncControl.signOut();
        if (optionIndex == 0) m_services.syncControl.showSyncPreferences();
        return true;
    }
    if (error.code == kSyncErrorFullSyncRequired) {
        if (optionIndex == 0)
            m_services.syncControl.showSyncPreferences();
        else
            m_services.syncControl.signOut();
        return true;
    }
    logWithLevel(TDLogError, "ERROR", "Attempting recovery from unrecoverable error: %@",
                 error.detailedDescription());
    return false;
}

bool AppDelegate::isRestoringLibrary() const {
    return m_restoringLibrary || m_launcher->isRestoring() || m_services.syncControl.isFullSyncing();
}

void AppDelegate::syncDidFinish(const std::optional<TDError>& syncError,
                                const QStringList& skippedObjectIDs) {
    m_errors->syncDidFinish(syncError, skippedObjectIDs);
}

void AppDelegate::showSyncError(const TDError& error) {
    m_errors->showSyncError(error);
}

void AppDelegate::fullSync() {
    if (m_fullSyncNoticeGiven) return;
    m_fullSyncNoticeGiven = true;
    logWithLevel(TDLogWarning, "WARNING",
                 "The library has not synced with this account yet: it syncs again after a full sync");
    m_services.mainWindow.showStatusNotice(TDLocalizedString("Full sync needed"));
}

// ---------------------------------------------------------------------------------------------------
// Files and links from outside

bool AppDelegate::isLibraryOpen() const {
    return m_manager.library() != nullptr;
}

bool AppDelegate::switchToLibraryAtPath(const QString& path) {
    if (!m_manager.library()) return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (samePathKey(absolute) == samePathKey(m_manager.libraryPath())) return false;
    logWithLevel(TDLogInfo, "INFO", "Switching to library at '%@'", absolute);
    m_manager.announceActiveLibraryWillChange();
    if (const Status closed = m_manager.close(); !closed.ok()) {
        // The library stays open with its changes: nothing is lost.
        presentError(closed.error(), QStringLiteral("Could not save library"));
        m_manager.announceActiveLibraryDidChange();
        return false;
    }
    const Status opened = m_launcher->openLibraryAtPath(absolute);
    if (!opened.ok() && opened.error().isInDomain(TDErrorLibraryUpgradeDeclined)) {
        p_endProgram(0);
        return false;
    }
    if (!opened.ok()) {
        logWithLevel(TDLogError, "ERROR", "Could not open library (d52hVP)");
        presentError(opened.error(), QString());
        p_endProgram(1);
        return false;
    }
    m_manager.announceActiveLibraryDidChange();
    return true;
}

void AppDelegate::showHelpForAnchor(const QString& anchor) {
    const QString executables = QCoreApplication::applicationDirPath();
    const QUrl url = TDHelpURL(executables, anchor);
    if (!url.isValid()) {
        logWithLevel(TDLogError, "ERROR", "The help pages are not installed in '%@'",
                     TDHelpFolder(executables));
        return;
    }
    const QString page = url.toLocalFile();
    // A desktop without a browser opens nothing, which its opener may tell only after a while: the
    // person can still open the page by hand.
    const QPointer<AppDelegate> self(this);
    auto failed = [self, page] {
        if (self) self->p_tellHelpNotOpened(page);
    };
    platform::Workspace* workspace = platform::Workspace::shared();
    if (workspace && workspace->openURL(url, failed)) return;
    p_tellHelpNotOpened(page);
}

void AppDelegate::p_tellHelpNotOpened(const QString& page) {
    logWithLevel(TDLogError, "ERROR", "No program opened the help page '%@'", page);
    TDAlert alert;
    alert.messageText = TDLocalizedString("The help could not be opened");
    alert.informativeText =
        TDLocalizedString(
            "No program on this desktop opens web pages. The help is the file \"%1\"; open it with a web "
            "browser.")
            .arg(page);
    alert.buttons = {TDLocalizedString("OK")};
    m_services.prompter.runModal(alert);
}

bool AppDelegate::restoreFromBackupAtPath(const QString& path) {
    TDAlert alert;
    alert.messageText = TDLocalizedString("Restore from backup?");
    alert.informativeText =
        TDLocalizedString(
            "The backup \"%1\" will replace your current library and your current library "
            "will be moved to the Trash.")
            .arg(QFileInfo(path).fileName()) +
        QLatin1Char('\n') +
        TDLocalizedString("It goes to the Trash whole, and its backups are kept in the restored library.");
    alert.buttons = {TDLocalizedString("Restore"), TDLocalizedString("Cancel")};
    if (m_services.prompter.runModal(alert) != 0) return false;
    m_restoringLibrary = true;
    if (!m_services.backupRestorer.restoreLibraryFromBackupAtPath(path, TDRestoreFailureTelling::Presented)) {
        m_restoringLibrary = false;
        return false;
    }
    return true;
}

QList<TDTask*> AppDelegate::createTasksFromFiles(const QStringList& paths) {
    QList<TDTask*> tasks;
    TDLibrary* library = m_manager.library();
    if (!library) return tasks;
    for (const QString& path : paths) {
        TDTask* task = library->createTaskFromFilepath(path);
        if (!task) {
            logWithLevel(TDLogWarning, "WARNING", "Could not make a task from '%@'", path);
            continue;
        }
        if (!task->parentList() && !task->parentTask()) {
            if (TDGroup* inbox = library->inboxGroup()) {
                const Status placed = inbox->orderedTasks()->insertObject(task, 0);
                if (!placed.ok())
                    handleError(placed.error(), QStringLiteral("Could not put the task in the Inbox"));
            }
        }
        tasks.append(task);
    }
    return tasks;
}

// ---------------------------------------------------------------------------------------------------
// Library events

void AppDelegate::p_libraryDidLoad(TDLibrary* library) {
    if (library && library == m_manager.library()) m_services.lifecycle.beginLibraryScope(*library);
}

void AppDelegate::p_activeLibraryWillChange() {
    m_services.lifecycle.endLibraryScope();
}

void AppDelegate::libraryDidBegin(TDLibrary& library) {
    // The time log survived the last run: the timer takes the task up again where it stood.
    if (TDTask* task = library.activeTask()) p_resumeTiming(task);
    if (m_observedLibrary != &library) {
        m_observedLibrary = &library;
        m_badgeObservation = library.addObserver(QStringLiteral("dockBadgeCount"), this,
                                                 [this](const auto&) { p_updateBadge(); });
    }
    p_updateBadge();
    // Also tells whether an error kept for this library is still true.
    p_scheduleSync(0.5);
    m_launcher->updateProgress().close();
    Q_EMIT libraryDidOpen();
}

void AppDelegate::p_resumeTiming(TDTask* task) {
    if (m_timer)
        m_timer->resumeTiming(task);
    else
        task->setTiming(true);
}

void AppDelegate::libraryWillEnd() {
    // Another library has its own account and sync state.
    m_errors->forgetShownSyncErrors();
    m_fullSyncNoticeGiven = false;
    if (m_observedLibrary && m_observedLibrary == m_manager.library())
        m_observedLibrary->removeObserver(m_badgeObservation);
    m_observedLibrary = nullptr;
    if (!m_manager.library()) return;
    // A running sync ends first, within its time-out; input meanwhile is dropped, as it would act on this
    // library, which the window goes on showing.
    if (m_manager.isSyncing()) m_services.mainWindow.setWaitingForSync(true);
    m_manager.cancelWaitingSyncs();
    m_manager.finishPendingOperations();
}

void AppDelegate::p_activeLibraryDidChange() {
    m_services.mainWindow.setWaitingForSync(false);
    if (m_launcher->isLaunching()) return;  // the launch opens the restored library itself
    // Also when no library loaded anew: an end that failed leaves the old one shown.
    const auto shown = qScopeGuard([this] { m_services.lifecycle.libraryDidShow(); });
    if (!m_manager.library()) {
        // A restore replaced the package: read the new one.
        m_manager.copyOptionsToUserDefaults();
        const Result<TDLibrary*> loaded = m_manager.loadLibrary();
        if (!loaded.ok()) {
            presentError(loaded.error(), QStringLiteral("Could not open the restored library"));
            p_endProgram(1);
            return;
        }
    }
    m_services.mainWindow.showMainWindow();
    m_services.mainWindow.expandSourceList();
    m_restoringLibrary = false;
}

void AppDelegate::setBadgeSink(TDBadgeSink* sink) {
    m_badgeSink = sink;
    p_updateBadge();
}

void AppDelegate::p_updateBadge() {
    if (!m_badgeSink) return;
    const TDLibrary* library = m_manager.library();
    m_badgeSink->setBadgeCount(library ? static_cast<int>(library->dockBadgeCount()) : 0);
}

void AppDelegate::dateChanged() {
    TDLibrary* library = m_manager.library();
    if (!library) return;
    m_manager.changeObjectsAfterDateChangeIfNecessary();
    m_services.mainWindow.reloadAfterDateChange();
    library->recalculateTransientProperties();
}

void AppDelegate::localeChanged() {
    m_services.mainWindow.redisplay();
}

// ---------------------------------------------------------------------------------------------------
// Sleep, wake and the network

void AppDelegate::systemWillSleep() {
    TDLibrary* library = m_manager.library();
    if (!library) return;
    // Nobody at the keyboard asked: what is typed so far is saved, the editing stays open.
    m_manager.saveLibrary(TDLibraryManager::EditingOnSave::Write);
    if (!m_manager.optionForKey(QStringLiteral("corvaneSyncEnabled")).toBool()) return;
    const TDSyncSet* syncSet = library->corvaneSyncSet(false);
    if (!syncSet || syncSet->items().isEmpty()) return;
    logWithLevel(TDLogInfo, "INFO", "Syncing before sleep");
    m_services.syncControl.sync();
}

void AppDelegate::systemDidWake() {
    syncPostWakeFromSleepAfterDelay(0.5);
}

void AppDelegate::syncPostWakeFromSleepAfterDelay(double delay) {
    logWithLevel(TDLogDebug, "DEBUG", "syncPostWakeFromSleepAfterDelay: %lf", delay);
    p_afterDelay(delay, [this, delay] {
        if (m_services.syncControl.isNetworkReachable()) {
            // A person may be typing by now: the save leaves the editing to them.
            if (m_manager.library()) m_manager.saveLibrary(TDLibraryManager::EditingOnSave::Leave);
            p_cancelScheduledSync();
            logWithLevel(TDLogDebug, "DEBUG", "  Network reachable. Scheduling sync after 1 second");
            p_scheduleSync(1.0);
        } else if (delay < kWakeRetryLimitSeconds) {
            logWithLevel(TDLogDebug, "DEBUG", "  Network NOT reachable.");
            syncPostWakeFromSleepAfterDelay(delay * 2);
        }
    });
}

void AppDelegate::networkReachabilityChanged(const QString& report) {
    const bool reachable = m_services.syncControl.isNetworkReachable();
    logWithLevel(TDLogDebug, "DEBUG", "Network reachability changed: %@", report);
    logWithLevel(TDLogDebug, "DEBUG", "  currentReachabilityStatus: %d", reachable ? 1 : 0);
    if (!reachable) return;
    // The network changes whenever it does, often while a person types: the editing stays theirs.
    if (m_manager.library()) m_manager.saveLibrary(TDLibraryManager::EditingOnSave::Leave);
    logWithLevel(TDLogDebug, "DEBUG", "  Schedule sync because network is now reachable");
    p_cancelScheduledSync();
    p_scheduleSync(1.0);
}

void AppDelegate::p_scheduleSync(double seconds) {
    const int generation = ++m_syncGeneration;
    p_afterDelay(seconds, [this, generation] {
        if (generation == m_syncGeneration && m_manager.library()) m_services.syncControl.sync();
    });
}

void AppDelegate::p_cancelScheduledSync() {
    ++m_syncGeneration;
}

void AppDelegate::p_afterDelay(double seconds, std::function<void()> call) {
    if (m_scheduleCall) {
        m_scheduleCall(seconds, std::move(call));
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(static_cast<qint64>(seconds * 1000)), this, std::move(call));
}
