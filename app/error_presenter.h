#pragma once

#include "foundation/application_delegate.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TDAlertPrompter;
class TDSyncControl;

// Presents the errors that must reach the user, from any thread, and runs the recovery the user
// chooses. An important sync error is shown once, not again at each periodic sync that fails the same
// way, until a sync succeeds or the shown errors are forgotten. Lives on the main thread.
class TDErrorPresenter final : public QObject {
    Q_OBJECT
public:
    // `launchEnded` answers whether a quit has ended the launch: nothing more is then asked or done.
    // `answerable` whether a sync error shown is still the open library's once its alert is answered
    // (its library may have ended meanwhile, which closes the alert): when not, nothing is done.
    // The sync alerts show the sync errors; none: the prompter shows them.
    TDErrorPresenter(TDAlertPrompter& prompter, TDAlertPrompter* syncAlerts, TDSyncControl& syncControl,
                     std::function<bool()> launchEnded, std::function<bool(const TDError&)> answerable,
                     QObject* parent = nullptr);

    TDErrorPresentation presentError(const TDError& error, const QString& message);
    // The five lines logged before each presentation.
    static void applicationWillPresentError(const TDError& error);

    // A sync has finished (any thread): skipped objects are logged and shown, an important error once.
    void syncDidFinish(const std::optional<TDError>& syncError, const QStringList& skippedObjectIDs);
    void showSyncError(const TDError& error);
    // A later sign-in, or another library, starts afresh: its errors are told again.
    void forgetShownSyncErrors() { m_shownSyncErrorCode.reset(); }

    // From a quit no one may be there to answer on: errors are logged, never shown.
    void setUnattended() { m_unattended = true; }
    // The last error presented, or logged in its place.
    const std::optional<TDError>& lastError() const { return m_lastError; }

private:
    TDAlertPrompter& m_prompter;
    TDAlertPrompter* m_syncAlerts;
    TDSyncControl& m_syncControl;
    std::function<bool()> m_launchEnded;
    std::function<bool(const TDError&)> m_answerable;
    // The code of the important sync error shown last, until a sync succeeds.
    std::optional<int> m_shownSyncErrorCode;
    bool m_showingSyncError = false;
    bool m_unattended = false;
    std::optional<TDError> m_lastError;
};
