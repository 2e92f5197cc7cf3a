#pragma once

#include "foundation/application_delegate.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TDAlertCloser;
class TDAlertPrompter;
class TDBackupRestorer;
class TDBadgeSink;
class TDErrorPresenter;
class TDLibrary;
class TDLibraryLauncher;
class TDLibraryLifecycle;
class TDLibraryLocationChooser;
class TDLibraryManager;
class TDLibraryUpdateProgress;
class TDMainWindowHost;
class TDSyncControl;
class TDSyncNews;
class TDTask;
class TDTimerController;

// How launching was asked for.
struct TDLaunchOptions {
    // "--choose-library": ask for the library as if Alt were held.
    bool chooseLibrary = false;
    // A library package handed to the program at start: opened first, in place of the stored library,
    // without asking; a failure to open it is presented and ends the program with status 1.
    std::optional<QString> libraryToOpen;
    // The modifier keys held, asked anew at each attempt to open a library; none: nothing held. Either
    // Alt key alone asks for the library; Alt with Shift, Ctrl or Meta does not.
    std::function<Qt::KeyboardModifiers()> heldModifiers;
    // Set when the last run ended without quitting (it left its crash marker): the log that run wrote,
    // empty when it wrote none. The person is told once the main window is up.
    std::optional<QString> crashedRunLog;
    // Where a quit that could not save, with no one there to ask, leaves its note (none: nowhere). The
    // note is read, and the person told, once the library is open.
    QString unsavedQuitNotePath;
    // Whether a quit signal came, asked at each step of the launch, when the event loop that would
    // deliver the quit is not running: a library still being opened is let go without writing anything
    // and the launch ends.
    std::function<bool()> quitSignalled;
};

// The answer to a request to quit.
enum class TDTerminateReply { Cancel, Now, Later };

// Whom the delegate asks; none is owned and all outlive it.
struct TDAppDelegateServices {
    TDAlertPrompter& prompter;
    TDLibraryLocationChooser& locationChooser;
    TDMainWindowHost& mainWindow;
    TDBackupRestorer& backupRestorer;
    TDSyncControl& syncControl;
    // The open library's beginning and end, called as the library manager tells of them.
    TDLibraryLifecycle& lifecycle;
    // The sync alert panel, where important sync errors are shown; none: the prompter shows them.
    TDAlertPrompter* syncAlerts = nullptr;
};

// The application delegate: it has the library found, chosen, created, migrated and opened at launch
// (TDLibraryLauncher), has every error that must reach the user presented (TDErrorPresenter), carries
// out recovery options, quits without losing an edit, and answers the desktop's events. Lives on the
// main thread.
class AppDelegate final : public QObject, public TDApplicationDelegate {
    Q_OBJECT
public:
    // Calls made after a delay (sync scheduling, the checks after waking): tests run them at once.
    using DelayedCallScheduler = std::function<void(double seconds, std::function<void()> call)>;

    AppDelegate(TDLibraryManager& manager, const TDAppDelegateServices& services, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Observes the library, date and settings changes.
    void applicationWillFinishLaunching();
    // Opens, creates or migrates the library and shows the main window. The exit status when the
    // program must end instead (the user quit, or the library could not be upgraded).
    std::optional<int> applicationDidFinishLaunching(const TDLaunchOptions& options);

    // Starts the quit sequence; the program ends through exitRequested, or stays (quitCancelled).
    void terminate();
    // The quit a signal or the session's end asks for, when no one may be there to answer: nothing is
    // asked and the program ends. A save that fails is logged and noted for the next start (at
    // `unsavedQuitNotePath`), its changes are given up and the status is 1. A quit already asking
    // "Quit anyway?" takes that answer once its question is dismissed.
    void terminateUnattended(const QString& unsavedQuitNotePath);
    TDTerminateReply applicationShouldTerminate();
    // Ends a quit answered Later: true goes on to the end, false stays.
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    // Records the settings a clean quit leaves and saves the library options.
    void applicationWillTerminate();
    bool isTerminating() const { return m_terminating; }

    void handleError(const std::optional<TDError>& error, const QString& message) override;
    TDErrorPresentation presentError(const TDError& error, const QString& message) override;
    bool attemptRecoveryFromError(const TDError& error, int optionIndex) override;

    // A sync of the open library has finished: skipped objects are logged, an important error is shown
    // once, not again at each periodic sync that fails the same way until a sync succeeds or the user
    // signs out or asks to try again.
    void syncDidFinish(const std::optional<TDError>& syncError, const QStringList& skippedObjectIDs);
    // Where every important sync error reaches the user, the status bar's included.
    void showSyncError(const TDError& error);
    // The one owner of every sync's news.
    TDSyncNews& syncNews() const { return *m_syncNews; }
    // The library has no last sync date: says once per library, in the log and the status bar, that a
    // full sync is needed.
    void fullSync() override;

    // For the desktop service: files and links handed over from outside.
    bool isLibraryOpen() const;
    // Saves and closes the open library, then opens the one at the path. False (nothing changed)
    // when it is the library already open; a library that fails to open is presented and ends the
    // program with status 1.
    bool switchToLibraryAtPath(const QString& path);
    // Asks "Restore from backup?" and restores the open library from the backup on "Restore".
    bool restoreFromBackupAtPath(const QString& path);
    // A task for each file (a mail message becomes a mail task), at the top of the Inbox when no list
    // takes it. The tasks made.
    QList<TDTask*> createTasksFromFiles(const QStringList& paths);

    // The desktop's events.
    void systemWillSleep();
    void systemDidWake();
    void syncPostWakeFromSleepAfterDelay(double delay);
    // A report of the desktop's network (TDNetworkReachabilityChangedNotification, described by
    // `report`): whenever the network is reachable after it, the library is saved and a sync follows a
    // second later.
    void networkReachabilityChanged(const QString& report);
    void dateChanged();
    void localeChanged();

    // Not owned; null: no badge.
    void setBadgeSink(TDBadgeSink* sink);
    // Not owned; takes up the task timed when the last run ended. Null: the task is only marked as timing.
    void setTimerController(TDTimerController* timer) { m_timer = timer; }
    void setDelayedCallScheduler(DelayedCallScheduler scheduler) { m_scheduleCall = std::move(scheduler); }
    // The delegate's part of a library's beginning: the timed task is taken up again, the badge
    // follows the library, its first sync is scheduled, the migration window closes.
    void libraryDidBegin(TDLibrary& library);
    // The delegate's part of a library's end, first of all: the badge and the shown sync errors let go,
    // and a running sync ends (the window says it waits and takes no input) while the library still shows.
    void libraryWillEnd();

    // Opens the help pages installed with the program in the desktop's browser.
    void showHelpForAnchor(const QString& anchor) override;

    // Does nothing after the user chose to upgrade Ordello or while a full-sync window is open.
    void showMainWindow();
    // Ordello was started again: the main window comes forward as for showMainWindow, without taking
    // the keyboard from a text field typed in elsewhere.
    void reopen();
    // A restore, or a full sync, which replaces the library as a restore does.
    bool isRestoringLibrary() const;
    bool isLaunching() const;
    // A quit asked for while the launch still asks: no question is asked or acted on after it, and the
    // launch ends with status 0 once the question up is dismissed.
    void quitWhileLaunching();
    bool isUpgradingAfterLibraryLoadError() const { return m_upgradingAfterLibraryLoadError; }
    // The migration progress window's state.
    TDLibraryUpdateProgress& updateProgress();

Q_SIGNALS:
    // The program should end with this status.
    void exitRequested(int status);
    // A quit was cancelled; the windows closed for it may show again.
    void quitCancelled();
    // A library has been opened and loaded: at launch, after a switch, or after a restore.
    void libraryDidOpen();

private:
    // The alert of help that no program opened, naming the page's file.
    void p_tellHelpNotOpened(const QString& page);
    // Ends the launch with the status, or starts the quit sequence after it.
    void p_requestQuit(int status);

    // Quit.
    void p_finishPendingOperationsBeforeTermination();
    bool p_quitAnyway();
    // The quit's save met the store held: it is saved as soon as the store is let go, and the program
    // ends. While another process holds it, the person sees the quit wait and may stay or go without
    // the save; with no one to ask, the wait is bounded.
    void p_saveWhenTheStoreIsFreeThenQuit();
    void p_askWhileAnotherProgramHoldsTheStore();
    void p_quitAfterWaitingForTheStore(bool saved);
    void p_noteUnsavedQuit();
    void p_endProgram(int status);

    // Library events.
    // The library's beginning and end, run in the composition root's one order.
    void p_libraryDidLoad(TDLibrary* library);
    void p_activeLibraryWillChange();
    void p_resumeTiming(TDTask* task);
    void p_activeLibraryDidChange();
    void p_updateBadge();
    void p_scheduleSync(double seconds);
    void p_cancelScheduledSync();
    void p_afterDelay(double seconds, std::function<void()> call);

    TDLibraryManager& m_manager;
    TDAppDelegateServices m_services;
    std::unique_ptr<TDLibraryLauncher> m_launcher;
    TDErrorPresenter* m_errors;
    TDSyncNews* m_syncNews;
    TDBadgeSink* m_badgeSink = nullptr;
    TDTimerController* m_timer = nullptr;
    DelayedCallScheduler m_scheduleCall;
    TDLibrary* m_observedLibrary = nullptr;
    bool m_fullSyncNoticeGiven = false;
    int m_badgeObservation = 0;
    int m_syncGeneration = 0;  // a scheduled sync runs only while no later scheduling replaced it
    bool m_restoringLibrary = false;
    bool m_upgradingAfterLibraryLoadError = false;
    bool m_terminating = false;
    bool m_exitRequested = false;
    // Numbers the quit's waits for the store: an answer of one that is over is for nobody.
    int m_quitStoreWait = 0;
    // While the question of a quit waiting for the store is up: what closes it, and the save's answer
    // that came meanwhile.
    TDAlertCloser* m_quitStoreQuestion = nullptr;
    std::optional<bool> m_quitSavedWhileAsking;
    // From the launch's start to its last step: a quit signal told meanwhile, by a loop a step runs,
    // leaves the launch to end the program without writing.
    bool m_launching = false;
    // Set by terminateUnattended: where a failed save is noted, none while someone may answer.
    std::optional<QString> m_unattendedNotePath;
    int m_quitStatus = 0;
};
