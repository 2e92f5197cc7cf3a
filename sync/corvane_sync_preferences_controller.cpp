/*
 * Drives the sync pane of the preferences. It reads the sign-in state from the library manager's
 * options and the account from TDCorvaneSyncSettings, then checks credentials by running
 * TDCorvaneGetUserDetailsOperation on a private queue; on success it stores them and enables sync.
 * Each check carries a number, and p_dropCheck raises m_checkNumber and cancels the running
 * operation, so a result arriving after a drop, a sign-out or a newer check is discarded on the
 * controller's thread. A verified check may lead to the full-sync question: accepting starts a
 * full sync through the host once the sheet is gone, and declining a required one signs out.
 * Turning the enabled option off anywhere resets the pane to signed out.
 */
#include "sync/corvane_sync_preferences_controller.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/workspace.h"
#include "platform/operations/operation_queue.h"
#include "store/library_manager.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_full_sync_alert.h"
#include "sync/corvane_get_user_details_operation.h"
#include "sync/corvane_sync_settings.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <mutex>

namespace {
// The first two are library manager options; the service and website addresses are read from user
// defaults.
const QString kSyncEnabledOption = QStringLiteral("corvaneSyncEnabled");
const QString kAccountEmailOption = QStringLiteral("corvaneAccountEmail");
const QString kServiceURLKey = QStringLiteral("corvaneSyncServiceURL");
const QString kWebsiteURLKey = QStringLiteral("corvaneWebsiteURL");

// Nothing in the library is the user's yet: its groups are the starter ones (fixed UIDs) and its tasks
// the starter task and the quick guide's. Taking the server's library then loses nothing.
bool holdsOnlyStarterContent(TDLibrary* library) {
    // A missing library is treated as holding user content.
    if (!library) return false;
    static const QSet<QString> starterGroups = {
        TDLibrary::RootGroupUID,      TDLibrary::InboxFolderUID,    TDLibrary::OrdellosFolderUID,
        TDLibrary::FoldersGroupUID,   TDLibrary::ArchiveGroupUID,   TDLibrary::TagsGroupUID,
        TDLibrary::InboxListUID,      TDLibrary::TodayGroupUID,     TDLibrary::UpcomingGroupUID,
        TDLibrary::ProjectsFolderUID, TDLibrary::QuickGuideListUID, TDLibrary::OnHoldFolderUID,
        TDLibrary::SomedayListUID};
    // Special groups pass whatever their UID; every other group must carry one of the starter
    // UIDs.
    for (TDGroup* group : library->allGroups())
        if (!group->isSpecial() && !starterGroups.contains(group->uid())) return false;
    // The starter task may sit anywhere; any other task must be in the quick guide list, and a
    // task with no list fails.
    for (TDTask* task : library->allTasks()) {
        if (task->uid() == TDLibrary::StarterTaskUID) continue;
        const TDList* list = task->list();
        if (!list || list->uid() != TDLibrary::QuickGuideListUID) return false;
    }
    return true;
}
}  // namespace

// Shared by the controller and the queued block, so cancel and the block's clearing of operation
// meet under one mutex; cancel acts only while operation is set.
struct TDCorvaneSyncPreferencesController::RunningCheck {
    std::mutex mutex;
    // Cleared on the queue's thread before the operation goes.
    TDCorvaneGetUserDetailsOperation* operation = nullptr;

    void cancel() {
        std::lock_guard lock(mutex);
        if (operation) operation->cancel();
    }
};

TDCorvaneSyncPreferencesController::TDCorvaneSyncPreferencesController(TDLibraryManager& manager,
                                                                       TDCorvaneSyncPaneHost& host,
                                                                       platform::UserDefaults& defaults,
                                                                       QObject* parent)
    : QObject(parent),
      m_manager(manager),
      m_host(host),
      m_defaults(defaults),
      m_queue(new platform::OperationQueue(QStringLiteral("Sync account check"), this)) {
    // Only a change to off counts: a sign-out made elsewhere then drops any check and resets the
    // pane.
    connect(&m_manager, &TDLibraryManager::optionDidChange, this, [this](const QString& key) {
        if (key == kSyncEnabledOption && !m_manager.optionForKey(kSyncEnabledOption).toBool())
            p_signedOutElsewhere();
    });
}

TDCorvaneSyncPreferencesController::~TDCorvaneSyncPreferencesController() {
    // The queue waits for its running operation as it goes: the check ends now, not at its time-out.
    if (m_check) m_check->cancel();
    // Deleting the queue waits for a running check, and the cancelled block returns at its cancel
    // check without touching this object.
    delete m_queue;
}

QString TDCorvaneSyncPreferencesController::serviceAddress() const {
    // Trimmed, so an address of only spaces counts as unset and p_verify does nothing.
    return m_defaults.string(kServiceURLKey).trimmed();
}

void TDCorvaneSyncPreferencesController::setupPreferencePane() {
    // Credentials are loaded only when signed in, from the library's settings.
    m_signedIn = m_manager.optionForKey(kSyncEnabledOption).toBool();
    m_email = m_manager.optionForKey(kAccountEmailOption).toString();
    if (m_signedIn) {
        // Errors are left to the check below, which shows them.
        if (auto settings = TDCorvaneSyncSettings::make(m_manager.library()); settings) {
            m_username = (*settings)->username();
            m_password = (*settings)->password();
        }
    }
    Q_EMIT stateChanged();
    Q_EMIT viewChanged(false);
    // A signed-in pane checks its stored credentials again when it opens.
    if (m_signedIn) p_verify(false);
}

void TDCorvaneSyncPreferencesController::signIn() {
    // Ignored while a check runs.
    if (m_verifying) return;
    p_verify(false);
}

void TDCorvaneSyncPreferencesController::p_verify(bool fullSyncAfterwards) {
    // Without a service address no check runs and no signal is emitted.
    if (serviceAddress().isEmpty()) return;
    // Settings are made here only to show their error before any check.
    if (auto settings = TDCorvaneSyncSettings::make(m_manager.library()); !settings) {
        m_host.runSheet(alertWithOrdelloError(settings.error()));
        return;
    }
    // The username is trimmed both for this test and for the request; the password is used as
    // typed.
    if (m_username.trimmed().isEmpty() || m_password.isEmpty()) {
        // The check would fall back on the library's stored account.
        p_invalidUser(std::nullopt);
        Q_EMIT verifyFinished();
        return;
    }
    p_setVerifying(true);
    p_runCheck(m_username.trimmed(), m_password,
               [this, fullSyncAfterwards](const Check& check) { p_didVerify(check, fullSyncAfterwards); });
}

void TDCorvaneSyncPreferencesController::p_runCheck(const QString& username, const QString& password,
                                                    std::function<void(const Check&)> then) {
    // The queued block owns the operation; running holds a raw pointer to it only until the block
    // clears it.
    auto operation = std::make_shared<TDCorvaneGetUserDetailsOperation>();
    operation->setUsername(username);
    operation->setPassword(password);
    if (m_options) operation->setConnectionOptions(*m_options);
    auto running = std::make_shared<RunningCheck>();
    running->operation = operation.get();
    m_check = running;
    // A result is delivered only if no later check or drop has raised m_checkNumber: check 3
    // answering after signOut raised the count to 4 is dropped.
    const quint64 number = ++m_checkNumber;
    QPointer<TDCorvaneSyncPreferencesController> self(this);
    // Runs on the queue's thread; the result returns by a queued call to the controller, where the
    // number is compared.
    m_queue->addOperation([operation, running, self, number, then = std::move(then)] {
        operation->performOperation();
        {
            std::lock_guard lock(running->mutex);
            running->operation = nullptr;
        }
        // Cancelled by a drop or by this object's end, which waits for this block.
        if (operation->isCancelled()) return;
        // Copied into a plain Check, so the queued call needs nothing from the operation.
        Check check{operation->verified(), operation->isEmpty(), operation->email(), operation->error()};
        // Once the controller is gone the QPointer is null and nothing is queued.
        if (self)
            QMetaObject::invokeMethod(
                self.data(),
                [self, number, then, check] {
                    if (number != self->m_checkNumber) return;
                    // Cleared before then runs, so then may start a new check.
                    self->m_check.reset();
                    then(check);
                },
                Qt::QueuedConnection);
    });
}

void TDCorvaneSyncPreferencesController::p_dropCheck() {
    // Raising the number invalidates any result already queued, even one that passed its cancel
    // check.
    ++m_checkNumber;
    if (m_check) {
        m_check->cancel();
        m_check.reset();
    }
    // Cleared only when set, which spares a needless stateChanged.
    if (m_verifying) p_setVerifying(false);
}

void TDCorvaneSyncPreferencesController::p_didVerify(const Check& check, bool fullSyncAfterwards) {
    p_setVerifying(false);
    // A failed check changes no stored state.
    if (!check.verified) {
        p_invalidUser(check.error);
        Q_EMIT verifyFinished();
        return;
    }
    auto settings = TDCorvaneSyncSettings::make(m_manager.library());
    if (settings) {
        (*settings)->setUsername(m_username);
        (*settings)->setPassword(m_password);
        // A failed commit turns settings into its error, so the branch below alerts for both
        // failures.
        if (const Status committed = (*settings)->commitChanges(); !committed) settings = committed.error();
    }
    if (!settings) {
        m_host.runSheet(alertWithOrdelloError(settings.error()));
        Q_EMIT verifyFinished();
        return;
    }
    // Read from the settings just committed, before the options change.
    const bool needsFullSync = (*settings)->needsFullSync();
    const bool wasSignedIn = m_signedIn;
    m_signedIn = true;
    m_email = check.email;
    // Enabling raises optionDidChange, but the handler reacts only to the option going off.
    m_manager.setOption(m_email, kAccountEmailOption);
    m_manager.setOption(true, kSyncEnabledOption);
    m_manager.saveOptionsDictionary();
    Q_EMIT stateChanged();
    // viewChanged fires only on the change from signed out to signed in.
    if (!wasSignedIn) Q_EMIT viewChanged(true);
    Q_EMIT verifyFinished();
    // A full sync is offered when the settings call for one or the caller asked for it.
    if (needsFullSync || fullSyncAfterwards) p_askFullSync(check);
}

void TDCorvaneSyncPreferencesController::p_invalidUser(const std::optional<TDError>& error) {
    // A result of 1 opens the password reset page only for a credentials failure or when no error
    // was given.
    if (m_host.runSheet(accountVerifyFailedAlert(error)) == 1 &&
        (!error || error->code == TDCorvaneErrorAuthentication))
        lostPassword();
}

TDAlert TDCorvaneSyncPreferencesController::accountVerifyFailedAlert(const std::optional<TDError>& error) {
    // An error other than authentication is logged and shown as itself, with the underlying
    // error's description when there is one; an authentication failure or no error gets the fixed
    // credentials alert.
    if (error && error->code != TDCorvaneErrorAuthentication) {
        logWithLevel(TDLogError, "ERROR", "Got error while validating Corvane user info");
        logWithLevel(TDLogError, "ERROR", "%@", error->detailedDescription());
        TDAlert alert = alertWithOrdelloError(*error);
        if (const std::optional<TDError> underlying = underlyingError(*error))
            alert.informativeText = underlying->description;
        return alert;
    }
    return {tr("Invalid username or password"),
            tr("Please make sure that you typed in the username and password correctly and try again."),
            {tr("OK"), tr("Lost Password...")},
            nullptr};
}

void TDCorvaneSyncPreferencesController::signOut() {
    p_dropCheck();
    m_manager.syncSignOut();
    // The option's change has already shown the sign-in view; a library without the option set yet
    // still needs it.
    if (m_signedIn) p_signedOutElsewhere();
}

void TDCorvaneSyncPreferencesController::p_signedOutElsewhere() {
    // A check under way would sign the account in again.
    p_dropCheck();
    const bool wasSignedIn = m_signedIn;
    m_signedIn = false;
    // Only the credentials held in memory are cleared here.
    m_username.clear();
    m_password.clear();
    Q_EMIT stateChanged();
    if (wasSignedIn) Q_EMIT viewChanged(true);
}

void TDCorvaneSyncPreferencesController::fullSync() {
    // Checks the stored credentials, not the ones the pane holds, before asking.
    if (m_verifying) return;
    auto settings = TDCorvaneSyncSettings::make(m_manager.library());
    if (!settings) {
        m_host.runSheet(alertWithOrdelloError(settings.error()));
        return;
    }
    const QString username = (*settings)->username();
    const QString password = (*settings)->password();
    if (username.isEmpty() || password.isEmpty()) {
        p_invalidUser(std::nullopt);
        return;
    }
    p_setVerifying(true);
    // Unlike p_didVerify, a verified check here stores nothing and always leads to the question.
    p_runCheck(username, password, [this](const Check& check) {
        p_setVerifying(false);
        Q_EMIT verifyFinished();
        if (!check.verified) {
            p_invalidUser(check.error);
            return;
        }
        p_askFullSync(check);
    });
}

void TDCorvaneSyncPreferencesController::p_askFullSync(const Check& check) {
    auto settings = TDCorvaneSyncSettings::make(m_manager.library());
    // When the settings cannot be made, no full sync is treated as needed.
    const bool needsFullSync = settings && (*settings)->needsFullSync();
    // Uses the pane's username unless it is empty, then the stored one; an empty server account
    // counts as needing a full sync.
    TDCorvaneFullSyncAlert question = TDCorvaneFullSyncAlert::make(
        m_username.isEmpty() && settings ? (*settings)->username() : m_username, needsFullSync || check.empty,
        check.empty, holdsOnlyStarterContent(m_manager.library()));
    if (m_host.runFullSyncAlert(question) == TDCorvaneFullSyncAlert::kFullSyncButton) {
        const TDCorvaneSyncType type = question.syncType;
        // After the sheet has gone.
        QTimer::singleShot(0, this, [this, type] { m_host.performFullSync(type); });
        return;
    }
    // Declining a required full sync signs out; declining an optional one changes nothing.
    if (needsFullSync) signOut();
}

void TDCorvaneSyncPreferencesController::p_openServicePage(const QString& page) {
    // The page is appended to the website address as plain text; an unset address gives a URL
    // without a scheme, which is only logged.
    const QUrl url(m_defaults.string(kWebsiteURLKey) + page);
    if (!url.isValid() || url.scheme().isEmpty()) {
        logWithLevel(TDLogError, "ERROR", "The sync service's web site is not set");
        return;
    }
    // Without a shared workspace nothing opens.
    if (platform::Workspace* workspace = platform::Workspace::shared()) workspace->openURL(url);
}

void TDCorvaneSyncPreferencesController::makeNewAccount() {
    p_openServicePage(QStringLiteral("signup"));
}

void TDCorvaneSyncPreferencesController::lostPassword() {
    p_openServicePage(QStringLiteral("reset_password"));
}

void TDCorvaneSyncPreferencesController::manageAccount() {
    // An empty page opens the website address itself.
    p_openServicePage(QString());
}

// Every call emits stateChanged, even when the value stays the same.
void TDCorvaneSyncPreferencesController::p_setVerifying(bool verifying) {
    m_verifying = verifying;
    Q_EMIT stateChanged();
}
