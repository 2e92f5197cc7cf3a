#include "app/library_launcher.h"
#include "foundation/localized_string.h"

#include "app/backup_restorer.h"
#include "app/library_location_chooser.h"
#include "app/main_window_host.h"
#include "app/user_defaults_upgrade.h"
#include "foundation/alert.h"
#include "foundation/application_delegate.h"
#include "foundation/error_sink.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "store/import_progress.h"
#include "store/library_manager.h"
#include "store/library_opening_errors.h"
#include "store/library_update_progress.h"
#include "store/property_list_library_restore_operation.h"
#include "store/standard_library_migration_delegate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <utility>

using platform::UserDefaults;

namespace {

QString storeFilePath(const QString& packagePath) {
    return QDir(packagePath).filePath(QStringLiteral("library.sqlite3"));
}

// Why the library at the path cannot be used as it stands, for the person and the log; nothing when
// it can.
std::optional<QString> whyStoreIsUnusable(const QString& packagePath) {
    if (!QFileInfo::exists(packagePath)) return TDLocalizedString("it is missing");
    const QFileInfo store(storeFilePath(packagePath));
    if (!store.exists()) return TDLocalizedString("it holds no library");
    if (store.isDir()) return TDLocalizedString("its store \"%1\" is a folder").arg(store.filePath());
    const QByteArray file = QFile::encodeName(store.filePath());
    if (::access(file.constData(), R_OK) != 0)
        return TDLocalizedString("Ordello may not read its store \"%1\"").arg(store.filePath());
    if (::access(file.constData(), W_OK) != 0)
        return errno == EROFS
                   ? TDLocalizedString("it is on a disk that can only be read")
                   : TDLocalizedString("Ordello may not write to its store \"%1\"").arg(store.filePath());
    return std::nullopt;
}

void storeLibraryLocation(const QString& packagePath) {
    UserDefaults::standard().setValue(QStringLiteral("libraryURL"),
                                      QUrl::fromLocalFile(packagePath).toString());
    // Written at once: a later process started while this one runs must find the same library.
    UserDefaults::standard().synchronize();
}

// A reason as a sentence of its own, whatever stop it came with.
QString asSentence(const QString& reason) {
    const QString trimmed = reason.trimmed();
    return trimmed.endsWith(QLatin1Char('.')) ? trimmed : trimmed + QLatin1Char('.');
}

}  // namespace

TDLibraryLauncher::TDLibraryLauncher(TDLibraryManager& manager, const TDAppDelegateServices& services,
                                     TDErrorHandler& errors, std::function<void()> showMainWindow)
    : m_manager(manager),
      m_services(services),
      m_errors(errors),
      m_showMainWindow(std::move(showMainWindow)),
      m_updateProgress(std::make_unique<TDLibraryUpdateProgress>()),
      m_migration(
          std::make_unique<TDStandardLibraryMigrationDelegate>(services.prompter, *m_updateProgress)) {
}

TDLibraryLauncher::~TDLibraryLauncher() = default;

QString TDLibraryLauncher::restoreBackupOption() {
    return TDLocalizedString("Restore Backup");
}

TDLibraryLauncher::Outcome TDLibraryLauncher::launch(const TDLaunchOptions& options) {
    m_launching = true;
    m_quitSignalled = options.quitSignalled;
    m_exitStatus.reset();
    m_failedRestores.clear();
    m_lastFailedRestore.reset();
    m_manager.setBackupsNotToOffer({});
    Outcome outcome;
    // The library handed over at start takes the place of the stored one and of every question.
    if (options.libraryToOpen) p_openLibraryHandedOver(*options.libraryToOpen);
    bool mustAsk = false;
    std::optional<QString> retryPath;
    while (!m_manager.library() && !m_exitStatus) {
        QString path;
        if (retryPath) {
            path = *retryPath;
            retryPath.reset();
        } else {
            const Qt::KeyboardModifiers held =
                options.heldModifiers ? options.heldModifiers() : Qt::NoModifier;
            const bool altHeld =
                options.chooseLibrary || (held & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                                  Qt::MetaModifier)) == Qt::AltModifier;
            const std::optional<QString> stored = p_libraryURL();
            // A stored library that cannot be used is named with the reason.
            const QString why = stored ? QString() : m_unusableLibrary;
            const std::optional<QString> location =
                (altHeld || mustAsk || !stored) ? p_createOrLocateLibrary(why) : stored;
            if (!location) break;
            path = *location;
            mustAsk = false;
        }
        // Before asking whether a library is there: a restore cut short may have moved it aside.
        TDRecoverFromInterruptedRestore(path);
        if (QFileInfo::exists(storeFilePath(path))) {
            const Status opened = openLibraryAtPath(path);
            if (opened.ok()) break;
            // A restored package is opened again without asking where it is.
            if (p_afterFailedOpen(opened.error(), false) == AfterFailedOpen::OpenAgain) retryPath = path;
        } else if (TDLibraryManager::holdsOnlyAnInterruptedCreation(path)) {
            // The creation clears the unfinished build under the lock and takes the lock file over.
            logWithLevel(TDLogWarning, "WARNING",
                         "'%@' holds only what an interrupted first start left; the library is made there",
                         path);
            outcome.creationAttempted = true;
            if (!p_createLibraryAtURL(path)) mustAsk = true;
        } else if (QFileInfo::exists(path)) {
            // Whatever stands there without a store is not ours to build over.
            logWithLevel(TDLogWarning, "WARNING", "'%@' exists but holds no library; it is left as it is",
                         path);
            mustAsk = true;
        } else {
            outcome.creationAttempted = true;
            if (!p_createLibraryAtURL(path)) mustAsk = true;
        }
    }
    m_launching = false;
    // Later opens offer every backup again.
    m_manager.setBackupsNotToOffer({});
    outcome.exitStatus = m_exitStatus;
    return outcome;
}

std::optional<QString> TDLibraryLauncher::p_libraryURL() {
    m_unusableLibrary.clear();
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.boolean(QStringLiteral("firstLaunch"))) return TDLibraryManager::defaultLibraryPath();
    QString path;
    const QUrl stored(defaults.string(QStringLiteral("libraryURL")));
    if (stored.isLocalFile()) path = stored.toLocalFile();
    if (path.isEmpty()) path = TDLibraryManager::defaultLibraryPath();
    // A first start killed before its store moved in is finished by the loop.
    if (TDLibraryManager::holdsOnlyAnInterruptedCreation(path)) return path;
    if (const std::optional<QString> unusable = whyStoreIsUnusable(path)) {
        logWithLevel(TDLogWarning, "WARNING", "The library at '%@' cannot be opened: %@", path, *unusable);
        m_unusableLibrary = TDLocalizedString("The library \"%1\" cannot be used: %2.").arg(path, *unusable);
        return std::nullopt;
    }
    return path;
}

std::optional<QString> TDLibraryLauncher::p_createOrLocateLibrary(const QString& why) {
    TDAlert alert;
    alert.messageText = TDLocalizedString("Choose Ordello Library");
    alert.informativeText = TDLocalizedString(
        "Ordello needs a library to continue. You may choose an existing library or create a new one");
    if (!why.isEmpty()) {
        alert.informativeText += QStringLiteral("\n\n") + why;
        logWithLevel(TDLogInfo, "INFO", "Asking for a library: %@", why);
    }
    alert.buttons = {TDLocalizedString("Choose Library..."), TDLocalizedString("Create Library..."),
                     TDLocalizedString("Quit")};
    while (!m_exitStatus) {
        std::optional<QString> chosen;
        const int answer = m_services.prompter.runModal(alert);
        if (m_exitStatus) break;
        switch (answer) {
            case 0:
                chosen = m_services.locationChooser.chooseExistingLibrary();
                break;
            case 1:
                chosen = m_services.locationChooser.chooseNewLibraryLocation();
                break;
            case 2:
                // At once: there is nothing to save yet.
                m_exitStatus = 0;
                return std::nullopt;
            default:
                break;
        }
        if (chosen && !chosen->isEmpty()) {
            const QString path = QFileInfo(*chosen).absoluteFilePath();
            storeLibraryLocation(path);
            return path;
        }
    }
    return std::nullopt;
}

Status TDLibraryLauncher::openLibraryAtPath(const QString& path) {
    m_migrationFailed = false;
    m_manager.setLibraryPath(path);
    m_manager.setMigrationDelegate(this);
    // A library open in another process: its settings and window are left as they are.
    if (const Status locked = m_manager.lockPackage();
        !locked.ok() && locked.error().isInDomain(TDErrorLibraryInUse))
        return locked.error();
    TDUpgradeUserDefaultsIfNecessary(UserDefaults::standard(), m_manager);
    m_manager.copyOptionsToUserDefaults();
    // The window stands while a library that needs nothing first is read.
    if (m_manager.libraryIsAccessible() && m_manager.libraryIsCompatible() &&
        !m_manager.libraryNeedsMigration())
        m_showMainWindow();
    logWithLevel(TDLogInfo, "INFO", "Opening library at '%@'", path);
    // At launch the event loop that delivers a quit does not run while the library opens; a quit that
    // comes once the windows have taken it up ends the launch (AppDelegate::applicationDidFinishLaunching).
    if (m_launching)
        m_manager.setLoadInterruption(
            [this] { return m_exitStatus.has_value() || (m_quitSignalled && m_quitSignalled()); });
    const Result<TDLibrary*> loaded = m_manager.loadLibrary();
    m_manager.setLoadInterruption({});
    if (!loaded.ok()) return loaded.error();
    logWithLevel(TDLogInfo, "INFO", "Opened library at '%@'", path);
    storeLibraryLocation(path);
    return {};
}

bool TDLibraryLauncher::p_createLibraryAtURL(const QString& path) {
    UserDefaults& defaults = UserDefaults::standard();
    // The tabs of another library mean nothing in a new one.
    for (const char* key :
         {"TDTabControl %@ objects", "TDTabControl %@ userInfo", "TDTabControl %@ selected index"})
        defaults.removeValue(formatString(key, QStringLiteral("tabs")));
    m_showMainWindow();
    m_services.mainWindow.clearOptions();
    logWithLevel(TDLogInfo, "INFO", "Creating new library at '%@'", path);
    m_manager.setLibraryPath(path);
    m_manager.setMigrationDelegate(this);
    m_manager.clearOptions();
    const Result<TDLibrary*> created = m_manager.createLibrary();
    if (!created.ok()) {
        m_errors.presentError(created.error(), QStringLiteral("Could not create library"));
        return false;
    }
    storeLibraryLocation(path);
    return true;
}

void TDLibraryLauncher::p_openLibraryHandedOver(const QString& path) {
    logWithLevel(TDLogInfo, "INFO", "Launching with library at URL: %@",
                 QUrl::fromLocalFile(path).toString());
    TDRecoverFromInterruptedRestore(path);
    while (!m_exitStatus) {
        // Nothing is written into a folder that holds no library, not even a lock file.
        const Status opened =
            QFileInfo::exists(storeFilePath(path)) ? openLibraryAtPath(path) : Status(p_noLibraryError(path));
        if (opened.ok()) return;
        switch (p_afterFailedOpen(opened.error(), true)) {
            case AfterFailedOpen::OpenAgain:
                break;
            case AfterFailedOpen::Presented:
                // The library asked for cannot be had: the program ends rather than open another.
                m_exitStatus = 1;
                return;
            case AfterFailedOpen::Ended:
                return;
        }
    }
}

TDError TDLibraryLauncher::p_noLibraryError(const QString& path) {
    TDError error = TDWithRecoveryBy(TDCorruptLibraryError(), m_manager.errorSink());
    const QString why = whyStoreIsUnusable(path).value_or(TDLocalizedString("it holds no library"));
    logWithLevel(TDLogWarning, "WARNING", "The library at '%@' cannot be opened: %@", path, why);
    error.recoverySuggestion = TDLocalizedString("The library \"%1\" cannot be used: %2.").arg(path, why) +
                               QLatin1Char(' ') + error.recoverySuggestion;
    return error;
}

TDLibraryLauncher::AfterFailedOpen TDLibraryLauncher::p_afterFailedOpen(const TDError& error,
                                                                        bool handedOver) {
    // A quit signal, or Quit in the upgrade question: the program ends as asked.
    if (error.isInDomain(TDErrorLibraryOpeningInterrupted) ||
        error.isInDomain(TDErrorLibraryUpgradeDeclined)) {
        m_exitStatus = 0;
        return AfterFailedOpen::Ended;
    }
    if (m_migrationFailed) {
        m_exitStatus = 1;
        return AfterFailedOpen::Ended;
    }
    if (error.isInDomain(TDErrorLibraryInUse)) {
        p_refuseLibraryInUse(error);
        m_exitStatus = 1;
        return AfterFailedOpen::Ended;
    }
    if (handedOver) logWithLevel(TDLogError, "ERROR", "Could not open library (Ye9gv9)");
    const TDErrorPresentation answer = m_errors.presentError(p_offeringBackupRestore(error), QString());
    return answer.recovered ? AfterFailedOpen::OpenAgain : AfterFailedOpen::Presented;
}

TDError TDLibraryLauncher::p_offeringBackupRestore(const TDError& error) {
    TDError offering = error;
    // First what just happened, then where that leaves the library.
    if (const std::optional<FailedRestore> failed = std::exchange(m_lastFailedRestore, std::nullopt))
        offering.recoverySuggestion =
            TDLocalizedString("Restoring from \"%1\" failed: %2")
                .arg(QFileInfo(failed->backupPath).fileName(), asSentence(failed->reason)) +
            QLatin1Char(' ') + offering.recoverySuggestion;
    if (!error.userInfo.contains(TDNewestBackupKey) || error.recoveryOptions.contains(restoreBackupOption()))
        return offering;
    offering.recoveryOptions.append(restoreBackupOption());
    const QDateTime made = error.userInfo.value(TDNewestBackupDateKey).toDateTime().toLocalTime();
    const QString offer = m_failedRestores.isEmpty() ? TDLocalizedString(
                                                           "You may restore the library as it was on %1 from "
                                                           "its newest backup that reads back, \"%2\".")
                                                     : TDLocalizedString(
                                                           "You may restore the library as it was on %1 from "
                                                           "the newest of its other backups that reads "
                                                           "back, \"%2\".");
    offering.recoverySuggestion +=
        QLatin1Char(' ') +
        offer.arg(QLocale().toString(made, QLocale::LongFormat),
                  QFileInfo(error.userInfo.value(TDNewestBackupKey).toString()).fileName());
    return offering;
}

bool TDLibraryLauncher::restoreAtLaunch(const QString& backupPath) {
    m_restoring = true;
    TDImportProgress* progress = m_services.backupRestorer.restoreLibraryFromBackupAtPath(
        backupPath, TDRestoreFailureTelling::LeftToCaller);
    // Before the event loop runs: the restore's calls to the main thread are served here. A quit
    // cancels the restore, and the launch ends once it has.
    if (progress) progress->waitUntilRestoreHasEnded();
    m_restoring = false;
    if (progress && !progress->restoreError()) return true;
    // The next question says why, and offers the newest of the backups not tried yet.
    m_failedRestores.append(backupPath);
    m_manager.setBackupsNotToOffer(m_failedRestores);
    QString reason = TDLocalizedString("Ordello cannot read a file of its kind.");
    if (progress) {
        const TDError& failure = *progress->restoreError();
        reason = failure.userInfo.value(TDRestoreFailureReasonKey, failure.description).toString();
    }
    m_lastFailedRestore = FailedRestore{backupPath, reason};
    return false;
}

void TDLibraryLauncher::p_refuseLibraryInUse(const TDError& error) {
    // Only a process that found no desktop service to hand over to gets here while another runs,
    // typically one started from a terminal: it says so there, not in a window over the running one's.
    const QString notice =
        TDLocalizedString("Ordello is already running with this library. %1").arg(error.recoverySuggestion);
    logWithLevel(TDLogError, "ERROR", "%@", notice);
    std::fprintf(stdout, "%s\n", notice.toUtf8().constData());
    std::fflush(stdout);
}

// The user is asked first. Declining fails the open, which is reported like any failed open; failing
// ends the launch.

bool TDLibraryLauncher::shouldMigratePersistentStore(double fromVersion, double toVersion, int stepCount) {
    return m_migration->shouldMigratePersistentStore(fromVersion, toVersion, stepCount);
}

void TDLibraryLauncher::willRunMigration(const platform::MigrationManager& manager,
                                         const QString& fromModelName, const QString& toModelName) {
    m_migration->willRunMigration(manager, fromModelName, toModelName);
}

void TDLibraryLauncher::migrationProgressChanged(double progress) {
    m_migration->migrationProgressChanged(progress);
}

void TDLibraryLauncher::didRunMigration(const platform::MigrationManager& manager,
                                        const QString& fromModelName, const QString& toModelName) {
    m_migration->didRunMigration(manager, fromModelName, toModelName);
}

void TDLibraryLauncher::didFinishMigratingPersistentStore() {
    m_migration->didFinishMigratingPersistentStore();
}

void TDLibraryLauncher::failedMigratingPersistentStore() {
    m_migrationFailed = true;
    m_migration->failedMigratingPersistentStore();
}
