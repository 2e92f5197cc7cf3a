#include "app/error_presenter.h"
#include "foundation/localized_string.h"

#include "foundation/alert.h"
#include "platform/base/log.h"
#include "sync/corvane_errors.h"
#include "sync/sync_control.h"

#include <QThread>
#include <QTimer>

#include <cstdio>
#include <utility>

TDErrorPresenter::TDErrorPresenter(TDAlertPrompter& prompter, TDAlertPrompter* syncAlerts,
                                   TDSyncControl& syncControl, std::function<bool()> launchEnded,
                                   std::function<bool(const TDError&)> answerable, QObject* parent)
    : QObject(parent),
      m_prompter(prompter),
      m_syncAlerts(syncAlerts),
      m_syncControl(syncControl),
      m_launchEnded(std::move(launchEnded)),
      m_answerable(std::move(answerable)) {
}

TDErrorPresentation TDErrorPresenter::presentError(const TDError& error, const QString& message) {
    if (QThread::currentThread() != thread()) {
        // The main thread never blocks on a worker (it waits in event loops), so it gets to this.
        TDErrorPresentation answer;
        QMetaObject::invokeMethod(
            this, [this, &answer, &error, &message] { answer = presentError(error, message); },
            Qt::BlockingQueuedConnection);
        return answer;
    }
    // The presented error itself is logged below; a missing message adds no line of its own.
    if (!message.isEmpty()) logWithLevel(TDLogError, "ERROR", "%@", message);
    if (m_launchEnded()) return {};
    m_lastError = error;
    if (m_unattended) {
        logWithLevel(TDLogError, "ERROR", "Not shown, as no one may be there to answer: %@",
                     error.detailedDescription());
        return {};
    }
    applicationWillPresentError(error);
    TDErrorPresentation answer;
    TDAlert alert = alertWithOrdelloError(error);
    alert.raisedOnItsOwn = true;
    answer.optionIndex = m_prompter.runModal(alert);
    if (m_launchEnded()) return answer;
    if (error.recoveryAttempter && answer.optionIndex >= 0 &&
        answer.optionIndex < error.recoveryOptions.size())
        answer.recovered = error.recoveryAttempter->attemptRecovery(error, answer.optionIndex);
    return answer;
}

void TDErrorPresenter::applicationWillPresentError(const TDError& error) {
    // Written whatever the log level: the log of a report must show what the user saw.
    const QByteArray rule(93, '-');
    std::fprintf(stderr, "%s\nApplication presenting error:\n%s\n%s\n%s\n", rule.constData(),
                 rule.constData(), error.detailedDescription().toUtf8().constData(), rule.constData());
    std::fflush(stderr);
}

void TDErrorPresenter::syncDidFinish(const std::optional<TDError>& syncError,
                                     const QStringList& skippedObjectIDs) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, syncError, skippedObjectIDs] { syncDidFinish(syncError, skippedObjectIDs); },
            Qt::QueuedConnection);
        return;
    }
    // Until the sync windows exist the skipped objects are only listed in the log.
    if (!skippedObjectIDs.isEmpty())
        logWithLevel(TDLogWarning, "WARNING", "Sync skipped %ld objects: %@",
                     static_cast<long>(skippedObjectIDs.size()), skippedObjectIDs.join(QStringLiteral(", ")));
    if (!skippedObjectIDs.isEmpty())
        QTimer::singleShot(0, this,
                           [this, skippedObjectIDs] { m_syncControl.showSkippedObjects(skippedObjectIDs); });
    if (!syncError) {
        m_shownSyncErrorCode.reset();
        return;
    }
    // A full-sync window tells of its own failure; nothing is taken as shown.
    if (!isImportantSyncError(*syncError) || m_syncControl.isFullSyncing()) return;
    // The periodic sync fails the same way every few minutes: the user hears of it once.
    if (m_showingSyncError || m_shownSyncErrorCode == syncError->code) {
        logWithLevel(TDLogInfo, "INFO", "Sync failed again with error %ld, already shown",
                     static_cast<long>(syncError->code));
        return;
    }
    m_shownSyncErrorCode = syncError->code;
    m_showingSyncError = true;
    showSyncError(*syncError);
    m_showingSyncError = false;
}

void TDErrorPresenter::showSyncError(const TDError& error) {
    if (m_syncControl.isFullSyncing() || m_unattended) return;
    TDAlert alert = alertWithOrdelloError(error);
    TDAlertPrompter& panel = m_syncAlerts ? *m_syncAlerts : m_prompter;
    if (error.recoveryAttempter) {
        const int chosen = panel.runModal(alert);
        if (m_answerable(error)) error.recoveryAttempter->attemptRecovery(error, chosen);
        return;
    }
    if (error.recoveryOptions.isEmpty())
        alert.buttons = {TDLocalizedString("Try Again"), TDLocalizedString("Cancel")};
    const int chosen = panel.runModal(alert);
    if (!m_answerable(error) || chosen != 0) return;
    // Asked for: a failure of this sync is shown again.
    m_shownSyncErrorCode.reset();
    m_syncControl.sync();
}
