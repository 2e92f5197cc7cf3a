#pragma once

#include "store/library_operation.h"

#include <QObject>
#include <QString>

#include <optional>

class TDAlertPrompter;
class TDLibraryManager;

namespace platform {
class OperationQueue;
}

// Who tells the user that a restore failed: the progress, through the application delegate, or whoever
// started it, from restoreError() (a launch makes it part of its next question).
enum class TDRestoreFailureTelling { Presented, LeftToCaller };

// The state of the import window while a library is restored from a backup: it queues the restore on
// a queue of its own, follows its progress and tells the user how it ended. The window only draws it.
class TDImportProgress final : public QObject, public TDLibraryOperationDelegate {
    Q_OBJECT

public:
    // The restore replaces the manager's library; the prompter shows the alert after a finished restore.
    // Neither is owned.
    TDImportProgress(TDLibraryManager& manager, TDAlertPrompter& prompter, QObject* parent = nullptr);
    // Ends a restore still running as endRestore() does.
    ~TDImportProgress() override;

    // Backups ("odlbackup", also gzip-compressed) and property lists ("plist", "xml", "gz"), restored
    // over the manager's package. Another kind of file is logged and starts nothing (false).
    bool restoreLibraryFromBackupAtPath(const QString& path,
                                        TDRestoreFailureTelling telling = TDRestoreFailureTelling::Presented);
    // Cancels the restore and closes; nothing more is told of it. The package is left whole: the old
    // one when the cancel came in time, else the restored one.
    void cancelRestore();
    // From the start of a restore until its operation has ended, which is after the window closed.
    bool isRestoring() const;
    // Serves what the running restore asks of the main thread until it has ended.
    void waitUntilRestoreHasEnded();
    // Cancels a running restore and waits for it, so that nothing of it is left running.
    void endRestore();

    QString headerText() const { return m_headerText; }
    QString statusText() const { return m_statusText; }  // empty: hidden
    bool isIndeterminate() const { return m_maximum <= 0; }
    qint64 maximum() const { return m_maximum; }
    qint64 value() const { return m_value; }
    bool isShown() const { return m_shown; }
    // The error the last restore ended in.
    const std::optional<TDError>& restoreError() const { return m_restoreError; }
    platform::OperationQueue* importOperationQueue() const { return m_queue; }

    // Progress of the running restore, from any thread.
    void importerDidSetMaxProgress(qint64 maximum);
    void importerDidSetCurrentProgress(qint64 value);

    void libraryOperationDidFinish(TDLibraryOperation* operation) override;
    void libraryOperationDidFailWithError(TDLibraryOperation* operation, const TDError& error) override;

Q_SIGNALS:
    void changed();
    void shownChanged(bool shown);
    // The restore's operation has ended.
    void restoreEnded();

private:
    void p_close();

    TDLibraryManager& m_manager;
    TDAlertPrompter& m_prompter;
    platform::OperationQueue* m_queue;
    QString m_headerText;
    QString m_statusText;
    qint64 m_maximum = 0;
    qint64 m_value = 0;
    qint64 m_countOfProgressAdvances = 0;
    qint64 m_startTime = 0;  // milliseconds since the epoch
    QString m_backupPath;
    bool m_shown = false;
    bool m_cancelled = false;
    TDRestoreFailureTelling m_failureTelling = TDRestoreFailureTelling::Presented;
    std::optional<TDError> m_restoreError;
};
