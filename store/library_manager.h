#pragma once

#include "foundation/error_sink.h"
#include "model/library_options.h"
#include "platform/base/error.h"
#include "platform/files/atomic_save.h"
#include "platform/notifications/notification.h"
#include "store/editor_registry.h"
#include "store/library_operation.h"
#include "store/library_save_outcome.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDInfoDictionaryWriter;
class TDStoreReleaseWaiter;
class TDLibraryPackageWatcher;
class QTimer;
class TDLibrary;
class TDLibraryObject;
class TDManagedObjectContext;
class TDManagedObjectContextDidChangeNotificationSplitter;
class TDTaskClassifier;
class QSMnemonics;

namespace platform {
class FileLock;
class ObjectID;
class ObjectModel;
class OperationQueue;
class PersistentStoreCoordinator;
class UndoManager;
}  // namespace platform

// Posted with the manager as sender once the library has signed out of the sync service.
inline const QString TDSyncDidSignOut = QStringLiteral("TDSyncDidSignOut");

// The file of a library package that holds its options.
inline const QString TDLibraryOptionsFileName = QStringLiteral("options.plist");

// The one open library: its package on disk ("library.sqlite3", "Info.plist", "options.plist"), the
// store stack with the main-thread context, the per-library options, saving and autosave, and the
// queues of background operations. Lives on the main thread.
class TDLibraryMigrationDelegate;

// Whether a sync may go out now: the network answers, or the service lives on this machine or the local
// network, which answer without the Internet.
bool TDSyncMaySendTo(const QString& serviceURL, bool networkReachable);

class TDLibraryManager final : public QObject, public TDLibraryOperationDelegate, public TDLibraryOptions {
    Q_OBJECT
    Q_MOC_INCLUDE("model/library.h")
public:
    // Opens nothing. An empty path stands for the default location.
    explicit TDLibraryManager(const QString& packagePath = {}, QObject* parent = nullptr);
    ~TDLibraryManager() override;

    // "Ordello Library.odllibrary" in the application-support folder (the test folder in test runs).
    static QString defaultLibraryPath();
    // Where the library is: the package it opened, where that was moved to while open when that can be
    // told, or the kept copy its store went on in once another file replaced it.
    QString libraryPath() const;
    void setLibraryPath(const QString& packagePath);
    QString storePath() const;
    // In the package of the open store (openStorePackagePath()).
    QString infoDictionaryPath() const;
    QString optionsDictionaryPath() const;
    // "library.lock": held by the process that has the library open.
    QString lockFilePath() const;

    // "library.sqlite3" exists.
    bool libraryExists() const;
    // The folder holds nothing but what a first start killed before its store moved in leaves behind:
    // the lock file and unfinished build folders. Creating there loses nothing.
    static bool holdsOnlyAnInterruptedCreation(const QString& packagePath);
    // It exists and is readable and writable.
    bool libraryIsAccessible() const;
    // No Info.plist, or one whose version is not newer than this program's.
    bool libraryIsCompatible();
    // Info.plist names an older version (a missing version counts as 0).
    bool libraryNeedsMigration();
    // Info.plist, read on first use; empty when missing or unreadable.
    QVariantMap infoDictionary();
    void setInfoDictionary(const QVariantMap& info);
    double openedLibraryVersion() const { return m_openedLibraryVersion; }

    // The stack, built by loadLibrary or createLibrary; null before and after.
    platform::PersistentStoreCoordinator* persistentStoreCoordinator() const { return m_coordinator.get(); }
    TDManagedObjectContext* managedObjectContext() const { return m_context.get(); }
    // The sync journal's context, on the same coordinator.
    TDManagedObjectContext* syncSetManagedObjectContext() const { return m_syncSetContext.get(); }
    platform::UndoManager* undoManager() const { return m_undoManager.get(); }
    TDLibrary* library() const { return m_library; }

    // Opens the library in the package and holds its lock until it is closed. Errors: 102 when the
    // store is missing, unreadable, corrupt or holds no single library; 100 when a newer Ordello saved
    // it; 103 while another process has it open; 104 when its store lost saves; 105 and 106 when its
    // folder is read-only or its disk full; 150 when it needs an upgrade this version cannot make. A
    // refused library is left as it was; a store that failed or lost saves is first copied aside,
    // and the error names the copies and the newest backup. A store left without any object by a
    // first start that was cut short is made anew.
    Result<TDLibrary*> loadLibrary();
    // Asked at each step of loadLibrary: before the store's rows are read, while they are read and their
    // objects woken, after them, and before the windows are told of the library. When it answers true
    // there, the opening stops, lets go of what it took without writing anything, and fails with
    // TDErrorLibraryOpeningInterrupted. Asked once more when the windows have taken the library up: then
    // the library is handed out without its day's upkeep, for the caller to end with
    // closeWithoutWriting(). None: openings run to their end.
    void setLoadInterruption(std::function<bool()> interrupted) {
        m_loadInterruption = std::move(interrupted);
    }
    // Takes the package's lock ahead of loading, so that a process refused by it has changed nothing;
    // a failed load lets it go again.
    Status lockPackage();
    // Creates the package and a new library with its starter groups, and saves it. The store is built
    // in a temporary folder and takes its place only once it holds the whole new library.
    Result<TDLibrary*> createLibrary();
    // Finishes pending operations, saves and tears the stack down. When the save fails the error is
    // reported and returned and the library stays open, so nothing is lost unseen.
    Status close();
    // Tears the stack down; unsaved changes are lost.
    void closeDiscardingChanges();
    // Ends the open library the one way (announceActiveLibraryWillChange, then the teardown) writing
    // nothing into its package: its changes, its options and what the abbreviation memory learnt are
    // given up. For a quit that came while the library opened.
    void closeWithoutWriting();

    // Serial queues, made on first use.
    platform::OperationQueue* exportOperationQueue();
    platform::OperationQueue* syncOperationQueue();
    bool hasPendingOperations() const;
    // Waits until Info.plist of the last save is written, then until the export queue and then the sync
    // queue are empty. On the main thread the wait happens on a helper thread while the event loop runs,
    // so operations calling back to the main thread finish instead of deadlocking; what a person types
    // or clicks meanwhile is dropped (every wait is for a library's end).
    void finishPendingOperations();
    // Waits on a background thread and then runs `then` on the main thread; returns at once.
    void finishPendingOperationsInBackground(std::function<void()> then);
    // The operations of the export and sync queues, "queue: operation", for a log that tells what a
    // wait waits for.
    QStringList pendingOperationNames() const;

    // Once per calendar day: recurring copies and smart-folder membership that depend on today.
    // `InBackground` hands the smart folders whose matches follow the day to a reload operation on the
    // sync queue, merged into the main context without an undo step; with unsaved changes in the main
    // context the reload stays synchronous, because the operation judges tasks by what the store holds.
    enum class SmartFolderReload { Synchronous, InBackground };
    void changeObjectsAfterDateChangeIfNecessary(SmartFolderReload reload = SmartFolderReload::InBackground);

    // Per-library options, kept in "options.plist". The open library is handed these options and gives
    // them to its objects.
    QVariantMap optionsDictionary();
    QVariant optionForKey(const QString& key) override;
    // An invalid value removes the key. Written at the next saveOptionsDictionary. A change is
    // announced with optionDidChange.
    void setOption(const QVariant& value, const QString& key) override;
    // Replaces the whole content; nullopt drops it so the next use reads the file again.
    void setOptionsDictionary(const std::optional<QVariantMap>& options);
    // Empties the options, announcing each one that had a value, so what follows them (the panes, the
    // periodic sync) sees them gone.
    void clearOptions();
    // Copies the window and view state in, then writes the file atomically when its content changed.
    void saveOptionsDictionary() override;
    // After this the user defaults hold exactly the library's window and view state.
    void copyOptionsToUserDefaults();
    void copyOptionsFromUserDefaults();
    // True for the window and view state keys that travel with the library.
    static bool shouldCopyOptionToAndFromUserDefaults(const QString& key);
    // Drops the view options of groups that no longer exist.
    void cleanUpGroupViewOptions();

    // With the store, its save counter and identity go in too, so that an opening can tell a store
    // that lost saves.
    // After an ordinary save the record may lag behind the store after a crash (a lagging count is
    // never taken for lost saves), so it is written off the save's path without the folder flush.
    static Status writeInfoDictionary(const QString& packagePath, const TDLibrary* library,
                                      const platform::PersistentStoreCoordinator* store = nullptr,
                                      platform::WriteDurability durability = platform::WriteDurability::Full);
    Status saveInfoDictionary(platform::WriteDurability durability = platform::WriteDurability::Full);

    // Whether a save ends the editing in the editor registry first. The saves the program makes on its
    // own (the autosave, a sync's, the wake's) leave a person typing alone: what is being typed reaches
    // the model when the editing ends, and that change is saved then. The saves a person asks for, a
    // quit and a library's end take the typing with them. A save nobody at the keyboard asked for (a
    // script's Save, the save before sleep) writes what is typed so far and leaves the editors open.
    enum class EditingOnSave { End, Write, Leave };

    // Ends editing (unless told to leave it), then saves the store, the sync journal, Info.plist and
    // the options. Saved also when there was nothing to save; Rescheduled, at once, while an operation
    // holds the store or another connection (another process) locks its file; Failed once the error has gone
    // to the error handler (or an editor would not end editing).
    TDLibrarySaveOutcome saveLibraryOrReschedule(EditingOnSave editing = EditingOnSave::End);
    // The open package was moved away or deleted while open (noticed from the file system's news, at
    // the latest at the next save). The person has been told once, with its new place when it can be
    // told; nothing is written at the old place from then on, while the store's own saves go on into
    // the file it has open.
    bool hasLostItsPackage() const;
    // The package of the store the library is saved into: its own, or the one its store was set
    // aside into.
    QString openStorePackagePath() const;
    // The store file the library has open; none without a store.
    std::optional<platform::StoreFileIdentity> openStoreFile() const;
    // True once saved (or with nothing to save). False when the save failed, and also when it was only
    // rescheduled because an operation holds the store: nothing was written then, and a caller that
    // needs the edits on disk waits for the store or says why it cannot.
    bool saveLibrary(EditingOnSave editing = EditingOnSave::End);
    // For a command that reads the saved store (Back Up Now, Sync Now, the anonymized copy): saves now or,
    // while another thread holds the store, as soon as it lets go (no polling), then calls `done` on the
    // main thread, while `receiver` lives, with whether the edits are on disk. A store file locked by
    // another process, whose release nothing here hears of, is asked again after the save delay. A failed
    // save has been reported. A library that ends first, or none open, answers false: its end saves it, and
    // nothing runs on it after.
    void saveLibraryWhenStoreIsFree(QObject* receiver, std::function<void(bool saved)> done);
    bool saveLibraryWithoutSyncing(EditingOnSave editing = EditingOnSave::End);
    // (Re)starts the one-shot autosave timer, unless the context says changes trigger no save.
    void scheduleSave();
    bool isSaveScheduled() const;
    // Whether the last save was put off because another connection (another process) locked the store
    // file, which nothing here hears it let go of.
    bool isStoreLockedElsewhere() const { return m_storeHeldBy == StoreHeldBy::AnotherConnection; }
    TDEditorRegistry& editorRegistry() { return m_editors; }

    bool disableSyncOnSave() const { return m_disableSyncOnSave; }
    void setDisableSyncOnSave(bool disable) { m_disableSyncOnSave = disable; }
    bool dontTriggerSaveOnChange() const;
    void setDontTriggerSaveOnChange(bool dontTrigger);

    // Queues a rolling backup of the saved library on the export queue: export into the package's
    // "Backup" folder, gzip, pruning. A save made while an earlier backup is still being written gets
    // none of its own.
    void savePropertyListBackup();

    // With sync on: a sync after "libraryAutosaveDelay" seconds (or the given delay), each call
    // replacing the pending one.
    void scheduleSync();
    void scheduleSyncAfterDelay(double seconds);
    void cancelScheduledSync();
    // With sync on, queues one sync of the library on the sync queue; a library that never synced
    // tells fullSyncNeeded instead.
    void sync();
    // Cancels the queued and running operations of the sync queue.
    void cancelSync();
    // Cancels the syncs that have not started, so that closing waits for the running one alone (at most
    // its time-out); the journal keeps what they would have sent. A close does it itself.
    void cancelWaitingSyncs();
    bool isSyncing() const;
    // While sync is on the library syncs every ten minutes, the service having no way to wake us.
    static constexpr int kPeriodicSyncMilliseconds = 10 * 60 * 1000;
    bool isPeriodicSyncActive() const;
    // Makes the operation of one sync. The sync layer builds on this one and installs its own; without
    // one nothing is sent.
    using SyncOperationMaker =
        std::function<std::shared_ptr<TDLibraryOperation>(TDLibraryManager*, TDLibrary*)>;
    static void setSyncOperationMaker(SyncOperationMaker maker);
    // Makes the fetch of the completed tasks of a list or task, installed by the sync layer likewise.
    using TaskGetOperationMaker = std::function<std::shared_ptr<TDLibraryOperation>(
        TDLibraryManager*, TDLibrary*, const platform::ObjectID&)>;
    static void setTaskGetOperationMaker(TaskGetOperationMaker maker);
    // With sync on, queues on the sync queue a fetch of the completed tasks of the list or task.
    void fetchTasksForParentObject(const TDLibraryObject* object);
    // Switches sync off and forgets when the library last synced, so that the next sign-in begins
    // with a full sync.
    void syncSignOut();

    // Brings an operation's save into the main context (main thread), without undo and without
    // triggering a save.
    void mergeChangesFromOperationSave(const platform::Notification& didSave);

    void libraryOperationDidFailWithError(TDLibraryOperation* operation, const TDError& error) override;

    // Asked before an older library is migrated, and told the progress (not owned; none: migrate
    // without asking).
    void setMigrationDelegate(TDLibraryMigrationDelegate* delegate) { m_migrationDelegate = delegate; }
    // Where the manager, its operations and the objects of the library it opens tell of errors and hand
    // on the recovery chosen (not owned; none: errors are logged). What they keep is the manager's
    // own forwarder, which reaches the sink set at the time they report.
    void setErrorSink(TDErrorSink* sink) { m_errors.setTarget(sink); }
    TDErrorSink& errorSink() const { return m_errors; }

    // The next load opens a store that lost saves as it is, its save count set to what it holds, so
    // that later opens find nothing missing. Its files were already copied aside when the loss was found.
    void openLostSavesAsTheyAre() { m_openLostSavesAsTheyAre = true; }
    // Backups whose restore failed: a failed open offers the newest of the others that reads back.
    void setBackupsNotToOffer(const QStringList& paths) { m_backupsNotToOffer = paths; }

    // Around replacing the open library (a switch to another package, a restore, a full sync), on the
    // main thread: the signals below. The did-change follows also when the replacement failed and the
    // old library stays open.
    void announceActiveLibraryWillChange();
    void announceActiveLibraryDidChange();

Q_SIGNALS:
    // An option was set to a value other than the one it had (sync switched off from anywhere, say).
    void optionDidChange(const QString& key);
    // The library's life, for the one follower of it: the application delegate, which runs the open
    // library's beginning and end, each written once in the composition root (TDLibraryLifecycle).
    // Nothing else connects to these: a part that holds a library's objects or state takes the library
    // up and lets it go in those two, in their order.
    //
    // The open library is about to end, replaced by another or closed at the program's end; it is
    // closed before the next signal (none follows at the program's end).
    void activeLibraryWillChange();
    // The replacement is over; `library` is the one open now (none while the program reopens it, which
    // libraryDidLoad then tells).
    void activeLibraryDidChange(TDLibrary* library);
    // A library was opened or created and is usable, on the thread that opened it.
    void libraryDidLoad(TDLibrary* library);
    // The open library is about to be closed and its objects freed (a close, a switch, the quit).
    void libraryWillClose(TDLibrary* library);
    // A sync was asked for, but the library has not synced with its account yet: only a full sync,
    // which the person starts, can bring the two together.
    void fullSyncNeeded();

private:
    Status p_buildStack(const QString& storeFile);
    Result<TDLibrary*> p_loadLibrary();
    Result<TDLibrary*> p_createLibrary();
    Status p_lockPackage();
    bool p_holdsNoLibrary();
    Status p_setEmptyStoreAside();
    Status p_checkForLostSaves();
    TDError p_failedToOpen(const TDError& underlying);
    void p_removeUnfinishedBuilds();
    Status p_moveNewStoreIntoPlace(const QString& folder);
    void p_attachSyncJournal(TDLibrary* library);
    void p_installObservers();
    void p_teardown();
    void p_finishLoading();
    bool p_loadInterrupted() const;
    // Whether a quit stops the opening at the named step; a test may hold it there (library_opening_hold.h).
    bool p_loadStopsAt(const char* step) const;
    Result<TDLibrarySaveOutcome> p_save(EditingOnSave editing = EditingOnSave::End);
    // Who kept the last save from the store: a thread of this process holding the coordinator, whose
    // release the coordinator reports, or another connection to the store file, whose release nothing
    // reports.
    enum class StoreHeldBy { Nobody, ThisProcess, AnotherConnection };
    // Logs it, schedules the autosave and answers Rescheduled.
    TDLibrarySaveOutcome p_rescheduleSave(StoreHeldBy holder);
    void p_saveTimerFired();
    void p_contextDidChange(const platform::Notification& notification);
    void p_libraryContextDidChange(const platform::Notification& notification);
    void p_afterSave(bool syncWorthy);
    bool p_isSyncEnabled();
    void p_updatePeriodicSync();
    void p_optionDidChange(const QString& key);
    void p_waitForQueues();
    // A wait that lasts over a second logs what it still waits for, while `context` lives.
    void p_logWhatAWaitAwaits(QObject* context) const;
    // Info.plist with the count of the save just made, on the writer's thread.
    void p_saveInfoDictionaryAfterSave();
    bool p_writesIntoPackage() const;
    // Whether Info.plist, the options and the backups go into the package of the open store.
    bool p_writesIntoOpenStorePackage() const;
    void p_saveForThoseWaiting();
    // Ends the waits of saveLibraryWhenStoreIsFree with `saved`.
    void p_answerSavesWaitingForStore(bool saved);
    // The library ends: those waiting hear that it was not saved (its end saves it).
    void p_dropSavesWaitingForStore();

    QString m_packagePath;
    std::unique_ptr<platform::FileLock> m_packageLock;
    bool m_infoDictionaryDamaged = false;  // found unreadable: written again once the library is open
    bool m_openLostSavesAsTheyAre = false;
    QStringList m_backupsNotToOffer;
    std::optional<QVariantMap> m_infoDictionary;
    std::optional<QVariantMap> m_optionsDictionary;
    QByteArray m_writtenOptions;  // the bytes last written to or read from options.plist
    double m_openedLibraryVersion = 0.0;
    std::unique_ptr<platform::PersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<platform::UndoManager> m_undoManager;
    std::unique_ptr<TDManagedObjectContext> m_context;
    std::unique_ptr<TDManagedObjectContext> m_syncSetContext;
    std::unique_ptr<TDManagedObjectContextDidChangeNotificationSplitter> m_splitter;
    TDLibrary* m_library = nullptr;
    std::unique_ptr<TDTaskClassifier> m_taskClassifier;
    // The open library's memory of abbreviation choices, kept in its package.
    std::unique_ptr<QSMnemonics> m_mnemonics;
    TDLibraryMigrationDelegate* m_migrationDelegate = nullptr;
    mutable TDErrorSinkForwarder m_errors;
    QTimer* m_saveTimer = nullptr;
    QTimer* m_syncTimer = nullptr;
    QTimer* m_periodicSyncTimer = nullptr;
    platform::OperationQueue* m_exportQueue = nullptr;
    platform::OperationQueue* m_syncQueue = nullptr;
    TDEditorRegistry m_editors;
    bool m_disableSyncOnSave = false;
    // Info.plist after each save, written off the save's path.
    std::unique_ptr<TDInfoDictionaryWriter> m_infoWriter;
    // Whether the open library's package is still its own; made as a library opens.
    std::unique_ptr<TDLibraryPackageWatcher> m_packageWatcher;
    std::function<bool()> m_loadInterruption;
    // While closeWithoutWriting ends the library: no save and no options reach the package.
    bool m_writesNothing = false;
    struct SaveWaitingForStore {
        QPointer<QObject> receiver;
        std::function<void(bool saved)> done;
    };
    std::vector<SaveWaitingForStore> m_savesWaitingForStore;
    // Made on first use.
    std::unique_ptr<TDStoreReleaseWaiter> m_storeReleaseWaiter;
    StoreHeldBy m_storeHeldBy = StoreHeldBy::Nobody;
    // The saves waiting for the store were told that another connection holds it.
    bool m_toldOfWaitForOtherConnection = false;
};
