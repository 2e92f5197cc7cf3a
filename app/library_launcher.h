#pragma once

#include "app/app_delegate.h"
#include "platform/base/error.h"
#include "store/library_migration_delegate.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TDErrorHandler;
class TDLibraryManager;
class TDLibraryUpdateProgress;
class TDStandardLibraryMigrationDelegate;

// Finds, chooses, creates, migrates and opens the library at launch. A library that fails to open is
// presented with the newest backup that reads back beside "Quit"; a library of an older model is
// migrated after the user agreed: declining fails its open like any other, failing ends the launch.
class TDLibraryLauncher final : private TDLibraryMigrationDelegate {
public:
    struct Outcome {
        // The program must end with this status instead of showing its window.
        std::optional<int> exitStatus;
        // A library was made (or its making tried): the source list opens.
        bool creationAttempted = false;
    };

    // Errors go to `errors`; `showMainWindow` shows the window when a library is about to be read.
    TDLibraryLauncher(TDLibraryManager& manager, const TDAppDelegateServices& services,
                      TDErrorHandler& errors, std::function<void()> showMainWindow);
    ~TDLibraryLauncher() override;

    // Runs until a library is open or the launch must end.
    Outcome launch(const TDLaunchOptions& options);
    bool isLaunching() const { return m_launching; }
    // Ends the launch with the status once the question up is dismissed; nothing more is asked.
    void quit(int status) { m_exitStatus = status; }
    // A quit has ended the launch.
    bool hasEnded() const { return m_launching && m_exitStatus; }

    // Opens the library at the path and stores its location; at launch and when switching libraries.
    Status openLibraryAtPath(const QString& path);
    // The restore offered for a library that failed to open. False when it failed: the next question
    // says why and offers the newest of the backups not tried yet.
    bool restoreAtLaunch(const QString& backupPath);
    bool isRestoring() const { return m_restoring; }
    // The recovery option that restores the backup offered.
    static QString restoreBackupOption();
    // The migration progress window's state.
    TDLibraryUpdateProgress& updateProgress() { return *m_updateProgress; }

private:
    std::optional<QString> p_libraryURL();
    // `why`: a line naming the stored library and why it cannot be used, added to the question.
    std::optional<QString> p_createOrLocateLibrary(const QString& why);
    bool p_createLibraryAtURL(const QString& path);
    TDError p_offeringBackupRestore(const TDError& error);
    // Opens the package handed over at start; a failure ends the launch.
    void p_openLibraryHandedOver(const QString& path);
    // "Cannot open library" for a package that holds no library, naming it and why.
    TDError p_noLibraryError(const QString& path);
    enum class AfterFailedOpen {
        Ended,      // the launch ends (its status is set)
        OpenAgain,  // a recovery mended the library (a restore, or its store taken as it is)
        Presented,  // the error was shown and nothing mended
    };
    // Presents the error with the restore it allows, unless it ends the launch on its own; `handedOver`:
    // the library was handed to the program at start.
    AfterFailedOpen p_afterFailedOpen(const TDError& error, bool handedOver);
    // Another process holds the library: says so and ends the launch, without a window.
    void p_refuseLibraryInUse(const TDError& error);

    bool shouldMigratePersistentStore(double fromVersion, double toVersion, int stepCount) override;
    void willRunMigration(const platform::MigrationManager& manager, const QString& fromModelName,
                          const QString& toModelName) override;
    void migrationProgressChanged(double progress) override;
    void didRunMigration(const platform::MigrationManager& manager, const QString& fromModelName,
                         const QString& toModelName) override;
    void didFinishMigratingPersistentStore() override;
    void failedMigratingPersistentStore() override;

    TDLibraryManager& m_manager;
    TDAppDelegateServices m_services;
    TDErrorHandler& m_errors;
    std::function<void()> m_showMainWindow;
    std::unique_ptr<TDLibraryUpdateProgress> m_updateProgress;
    std::unique_ptr<TDStandardLibraryMigrationDelegate> m_migration;
    bool m_launching = false;
    std::function<bool()> m_quitSignalled;
    std::optional<int> m_exitStatus;
    // Backups whose restore failed in this launch: not offered again.
    QStringList m_failedRestores;
    struct FailedRestore {
        QString backupPath;
        QString reason;
    };
    // Until the next question has said why.
    std::optional<FailedRestore> m_lastFailedRestore;
    bool m_migrationFailed = false;
    bool m_restoring = false;
    // Why the stored library could not be used, said by the next question.
    QString m_unusableLibrary;
};
