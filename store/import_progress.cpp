/*
 * Runs a library restore from a backup file on a queue of its own and keeps what the import window
 * draws: header, status with a time estimate, maximum, value and whether it is shown. Starting a
 * restore resets that state, shows the window and queues the operation, whose progress handler
 * hands counts to this object's thread. The operation reports back through the delegate methods,
 * which close the window and then alert, log or hand the error on. endRestore cancels and runs a
 * nested event loop until restoreEnded, emitted once a finished operation leaves the queue empty.
 */
#include "store/import_progress.h"

#include "foundation/alert.h"
#include "foundation/localized_string.h"
#include "foundation/string_additions.h"
#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/base/log.h"
#include "platform/operations/operation_queue.h"
#include "store/library_manager.h"
#include "store/property_list_library_restore_operation.h"

#include <QEventLoop>
#include <QFileInfo>

namespace {
// Early updates say too little about the pace to estimate what remains.
constexpr qint64 kUpdatesBeforeEstimate = 10;
}  // namespace

TDImportProgress::TDImportProgress(TDLibraryManager& manager, TDAlertPrompter& prompter, QObject* parent)
    : QObject(parent),
      m_manager(manager),
      m_prompter(prompter),
      m_queue(new platform::OperationQueue(QStringLiteral("import"), this)) {
    connect(
        m_queue, &platform::OperationQueue::operationFinished, this,
        [this] {
            // Queued, so the count is read on this thread after the operation has left; when
            // several finish only the one that empties the queue ends a wait.
            if (!isRestoring()) Q_EMIT restoreEnded();
        },
        Qt::QueuedConnection);
}

TDImportProgress::~TDImportProgress() {
    // The queue's thread is joined when the queue goes, and the restore may be waiting for this thread.
    endRestore();
}

bool TDImportProgress::restoreLibraryFromBackupAtPath(const QString& path, TDRestoreFailureTelling telling) {
    // Only the last suffix counts, case folded: "Lib.ODLBACKUP.gz" gives "gz".
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList accepted{QStringLiteral("odlbackup"), QStringLiteral("plist"),
                                      QStringLiteral("xml"), QStringLiteral("gz")};
    if (!accepted.contains(suffix)) {
        logWithLevel(TDLogError, "ERROR", "Unknown format to restore library with: %@", path);
        return false;
    }
    m_headerText = TDLocalizedString("Restoring from backup...");
    m_statusText.clear();
    m_maximum = 0;
    m_value = 0;
    m_countOfProgressAdvances = 0;
    // The estimate's elapsed time counts from here.
    m_startTime = TDClock::currentDateTime().toMSecsSinceEpoch();
    m_backupPath = path;
    m_cancelled = false;
    m_failureTelling = telling;
    m_restoreError.reset();
    m_shown = true;
    Q_EMIT changed();
    Q_EMIT shownChanged(true);
    auto restore = std::make_shared<TDPropertyListLibraryRestoreOperation>(path, m_manager.libraryPath());
    restore->setLibraryManager(&m_manager);
    restore->setDelegate(this);
    restore->setProgressHandler([this](qint64 done, qint64 total) {
        // The counts are applied on this object's thread; the maximum is set only when it changes,
        // which saves a changed signal per update.
        QMetaObject::invokeMethod(this, [this, done, total] {
            if (m_maximum != total) importerDidSetMaxProgress(total);
            importerDidSetCurrentProgress(done);
        });
    });
    logWithLevel(TDLogInfo, "INFO", "Restoring the library from '%@'", path);
    m_queue->addOperation(restore);
    return true;
}

void TDImportProgress::cancelRestore() {
    m_cancelled = true;
    m_queue->cancelAllOperations();
    p_close();
}

bool TDImportProgress::isRestoring() const {
    return m_queue->operationCount() > 0;
}

void TDImportProgress::waitUntilRestoreHasEnded() {
    if (!isRestoring()) return;
    QEventLoop loop;
    connect(this, &TDImportProgress::restoreEnded, &loop, &QEventLoop::quit);
    // The nested loop keeps serving events, including what the restore waits for on this thread,
    // so it can reach its end.
    loop.exec();
}

void TDImportProgress::endRestore() {
    if (!isRestoring()) return;
    // Cancelling first lets the wait end as soon as the operation notices.
    cancelRestore();
    waitUntilRestoreHasEnded();
}

void TDImportProgress::importerDidSetMaxProgress(qint64 maximum) {
    m_maximum = maximum;
    Q_EMIT changed();
}

void TDImportProgress::importerDidSetCurrentProgress(qint64 value) {
    m_value = value;
    // remaining = elapsed × (maximum − value) / value: 30 s at 250 of 1000 gives 30 × 750 / 250 =
    // 90 s. A known maximum and a nonzero value avoid a division by zero; until then the previous
    // status text stays.
    if (++m_countOfProgressAdvances >= kUpdatesBeforeEstimate && m_maximum > 0 && value > 0) {
        const double elapsed = (TDClock::currentDateTime().toMSecsSinceEpoch() - m_startTime) / 1000.0;
        const double remaining = elapsed * double(m_maximum - value) / double(value);
        m_statusText =
            formatString("About %@ remaining.", stringWithHumanDescriptionOfTimeInterval(remaining));
    }
    Q_EMIT changed();
}

void TDImportProgress::libraryOperationDidFinish(TDLibraryOperation* operation) {
    Q_UNUSED(operation);
    // Zero makes the window's bar indeterminate.
    m_maximum = 0;
    p_close();
    logWithLevel(TDLogInfo, "INFO", "Restored the library from '%@'", m_backupPath);
    // Cancelled too late to stop it: whoever cancelled (a quit, say) wants no alert.
    if (m_cancelled) return;
    TDAlert alert;
    alert.messageText = TDLocalizedString("Finished restoring library");
    alert.informativeText = TDLocalizedString("Your old library was moved to the Trash.");
    alert.buttons = {TDLocalizedString("OK")};
    m_prompter.runModal(alert);
}

void TDImportProgress::libraryOperationDidFailWithError(TDLibraryOperation* operation, const TDError& error) {
    Q_UNUSED(operation);
    // The state change and the report run on the main thread while the caller blocks until they
    // are done.
    TDPerformOnMainThreadAndWait([this, error] {
        m_maximum = 0;
        m_restoreError = error;
        p_close();
        // A cancel, or a caller that tells the failure itself, gets only a log line; the error is
        // kept in restoreError either way.
        if (m_cancelled || m_failureTelling == TDRestoreFailureTelling::LeftToCaller) {
            logWithLevel(TDLogError, "ERROR", "Could not restore from backup: %@",
                         error.detailedDescription());
            return;
        }
        m_manager.errorSink().handleError(error, TDLocalizedString("Could not restore from backup"));
    });
}

void TDImportProgress::p_close() {
    // Closing twice emits nothing the second time.
    if (!m_shown) return;
    m_shown = false;
    Q_EMIT changed();
    Q_EMIT shownChanged(false);
}
