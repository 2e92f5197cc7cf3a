/*
 * Runs a full sync without touching the library package until the last step. It works in a
 * replacement package: a copy of the library for merge or put, or a freshly built library for a
 * full get. It runs an inner TDCorvaneSyncOperation there and then swaps the result into place.
 * main verifies the account before anything is closed, wraps the work in will-change and
 * did-change notifications on the main thread, and removes the temporary package afterwards.
 * Cancellation is checked between steps; cancel reaches the running inner operation through
 * m_inner, guarded by m_innerMutex.
 */
#include "sync/corvane_full_sync_operation.h"

#include "model/library.h"
#include "model/managed_object_context.h"
#include "platform/base/log.h"
#include "platform/plist/property_list.h"
#include "store/library_manager.h"
#include "store/library_package_swap.h"
#include "store/store_file_copy.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_get_user_details_operation.h"
#include "sync/corvane_sync_operation.h"
#include "sync/corvane_sync_settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kLockFileName = QStringLiteral("library.lock");
const QString kStoreFileName = QStringLiteral("library.sqlite3");

// The store through SQLite (a closing connection may still checkpoint its log), the rest file by file
// but for the lock, which belongs to the process holding the original.
Status copyPackage(const QString& from, const QString& to) {
    const QDir source(from);
    if (!source.exists())
        return TDError::make(TDErrorLibraryCannotOpen, QStringLiteral("The library does not exist."));
    if (!QDir().mkpath(to))
        return TDError::make(TDErrorLibraryCannotOpen, QStringLiteral("Could not create \"%1\".").arg(to));
    QDirIterator entries(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    // The store is copied before the walk; the loop then skips it.
    if (Status store = TDCopyStoreFile(source.filePath(kStoreFileName), QDir(to).filePath(kStoreFileName));
        !store)
        return store;
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        const QString relative = source.relativeFilePath(entry.filePath());
        // Skips the lock and every top-level name that begins with the store's name, such as
        // library.sqlite3-wal, so raw log files are not copied next to the SQLite copy.
        if (relative == kLockFileName || relative.startsWith(kStoreFileName)) continue;
        const QString target = QDir(to).filePath(relative);
        // Symbolic links are recreated with the same target rather than followed.
        const bool copied = entry.isSymLink() ? QFile::link(entry.symLinkTarget(), target)
                            : entry.isDir()   ? QDir().mkpath(target)
                                              : QFile::copy(entry.filePath(), target);
        if (!copied)
            return TDError::make(
                TDErrorLibraryCannotOpen,
                QStringLiteral("Could not copy \"%1\" to \"%2\".").arg(entry.filePath(), target));
    }
    return {};
}

// The options of the sync service survive a full get; the others start from their defaults.
QVariantMap syncServiceOptions(const QString& packagePath) {
    // A missing or unreadable options file gives an empty map, so a full get then keeps no
    // options.
    const auto options = platform::readPropertyListFile(QDir(packagePath).filePath(TDLibraryOptionsFileName));
    QVariantMap kept;
    if (!options.ok()) return kept;
    const QVariantMap all = options->toMap();
    for (auto option = all.begin(); option != all.end(); ++option)
        if (option.key().startsWith(QStringLiteral("corvane"))) kept.insert(option.key(), option.value());
    return kept;
}

}  // namespace

TDCorvaneFullSyncOperation::TDCorvaneFullSyncOperation(const QString& libraryPath, TDCorvaneSyncType syncType)
    : m_libraryPath(libraryPath), m_syncType(syncType) {
}

TDCorvaneFullSyncOperation::~TDCorvaneFullSyncOperation() = default;

// The base cancel runs first so isCancelled is already true when the lock is taken. p_runInnerSync
// checks isCancelled under this same lock before publishing m_inner, so a cancel is either seen by
// that check or finds m_inner set.
void TDCorvaneFullSyncOperation::cancel() {
    TDCorvaneOperation::cancel();
    QMutexLocker locker(&m_innerMutex);
    if (m_inner) m_inner->cancel();
}

void TDCorvaneFullSyncOperation::main() {
    // Fails before the open library is closed. A cancelled verification reports nothing.
    if (const Status verified = p_verifyAccount(); !verified) {
        if (isCancelled()) return;
        setError(verified.error());
        informDelegateDidFailWithError(verified.error());
        return;
    }
    TDPerformOnMainThreadAndWait([this] { postActiveLibraryWillChangeNotification(); });
    Status result;
    if (!isCancelled()) {
        const QString temporaryPath = TDReplacementPackagePath(m_libraryPath);
        result = m_syncType == TDCorvaneSyncType::FullGet ? p_performFullGet(temporaryPath)
                                                          : p_performFullSync(temporaryPath);
        // Runs whether the step failed or not, so a partial package is removed in both cases.
        closePersistentStoreCoordinator();
        QDir(temporaryPath).removeRecursively();
    }
    // Posted even after a cancel, so every will-change is paired with a did-change.
    TDPerformOnMainThreadAndWait([this] { postActiveLibraryDidChangeNotification(); });
    if (isCancelled()) return;
    // Checked before the result, so a failed full put also cancels the scheduled sync.
    if (m_syncType == TDCorvaneSyncType::FullPut)
        TDPerformOnMainThreadAndWait([this] {
            if (TDLibraryManager* manager = libraryManager()) manager->cancelScheduledSync();
        });
    if (!result) {
        setError(result.error());
        informDelegateDidFailWithError(result.error());
        return;
    }
    informDelegateDidFinish();
}

// Credentials missing on the operation are read from the open library's settings on the main
// thread. A separate get-user-details run with the same defaults and connection options then
// checks them against the server.
Status TDCorvaneFullSyncOperation::p_verifyAccount() {
    // Without credentials of its own the operation uses the open library's account.
    if ((username().isEmpty() || password().isEmpty()) && libraryManager()) {
        Status read;
        TDPerformOnMainThreadAndWait([&] {
            auto settings = TDCorvaneSyncSettings::make(libraryManager()->library());
            if (!settings) {
                read = settings.error();
                return;
            }
            setUsername((*settings)->username());
            setPassword((*settings)->password());
        });
        if (!read) return read;
    }
    if (username().isEmpty() || password().isEmpty()) return corvaneAuthenticationError();
    TDCorvaneGetUserDetailsOperation details;
    details.setDefaults(&defaults());
    details.setConnectionOptions(connection().options());
    details.setUsername(username());
    details.setPassword(password());
    details.performOperation();
    if (details.error()) return *details.error();
    // An answer that does not verify the account must not cost the user the open library.
    if (!details.verified()) return corvaneAuthenticationError();
    return {};
}

// With no manager or no open library there is nothing to close, and this counts as success.
Status TDCorvaneFullSyncOperation::p_closeOpenLibrary() {
    TDLibraryManager* manager = libraryManager();
    if (!manager) return {};
    Status closed;
    TDPerformOnMainThreadAndWait([&] {
        if (manager->library()) closed = manager->close();
    });
    return closed;
}

// Order: close the library, copy it, open the copy, run the inner sync of m_syncType, write the
// info dictionary, then swap. A cancel after the copy returns success, and main then reports
// nothing.
Status TDCorvaneFullSyncOperation::p_performFullSync(const QString& temporaryPath) {
    if (Status closed = p_closeOpenLibrary(); !closed) return closed;
    if (Status copied = copyPackage(m_libraryPath, temporaryPath); !copied) {
        logWithLevel(TDLogError, "ERROR",
                     "Could not copy library from '%@' to '%@' before performing full sync: %@",
                     m_libraryPath, temporaryPath, copied.error().detailedDescription());
        return copied;
    }
    if (isCancelled()) return {};
    if (Status opened = setupPersistentStoreCoordinatorWithLibraryPath(temporaryPath); !opened) return opened;
    if (Status synced = p_runInnerSync(m_syncType); !synced) {
        logWithLevel(TDLogError, "ERROR", "Full sync failed: %@", synced.error().detailedDescription());
        return synced;
    }
    if (isCancelled()) return {};
    if (Status info = TDLibraryManager::writeInfoDictionary(temporaryPath, threadedLibrary(),
                                                            persistentStoreCoordinator());
        !info)
        return info;
    return p_swapIntoPlace(temporaryPath);
}

Status TDCorvaneFullSyncOperation::p_performFullGet(const QString& temporaryPath) {
    if (isCancelled()) return {};
    if (Status closed = p_closeOpenLibrary(); !closed) return closed;
    // Read once the close has written the options.
    const QVariantMap keptOptions = syncServiceOptions(m_libraryPath);
    if (Status opened = setupPersistentStoreCoordinatorWithLibraryPath(temporaryPath); !opened) return opened;
    TDManagedObjectContext* context = managedObjectContext();
    if (!context)
        return TDError::make(TDErrorLibraryCannotOpen, QStringLiteral("The new library has no store."));
    context->setRestoringLibrary(true);
    context->setSyncingLibrary(true);
    context->setCreatingLibrary(true);
    auto* library = context->insertObject<TDLibrary>(QStringLiteral("Library"));
    if (!library)
        return TDError::make(TDErrorLibraryCannotOpen, QStringLiteral("The new library could not be made."));
    context->setLibrary(library);
    library->setCorvaneSyncSetManagedObjectContext(context);
    library->createObjectsForNewLibrary();
    // The rebuilt library holds the server's tasks only: starter tasks of its own would never sync.
    for (const QString& entityName : {QStringLiteral("Task"), QStringLiteral("TaskNotes")}) {
        // A failed fetch aborts the whole full get before anything is saved.
        const auto starters = context->execute(platform::FetchRequest(entityName));
        if (!starters) return starters.error();
        for (platform::ManagedObject* starter : *starters)
            if (!starter->isDeleted()) context->deleteObject(starter);
    }
    // The account is committed and saved before the inner sync, because p_runInnerSync skips
    // committing it for FullGet.
    if (Status committed = p_commitAccount(library); !committed) return committed;
    if (Status saved = saveContext(); !saved) return saved;

    if (Status synced = p_runInnerSync(TDCorvaneSyncType::FullGet); !synced) {
        logWithLevel(TDLogError, "ERROR", "Sync failed while trying to restore library from corvane: %@",
                     synced.error().detailedDescription());
        return synced;
    }
    if (isCancelled()) return {};
    if (Status info =
            TDLibraryManager::writeInfoDictionary(temporaryPath, library, persistentStoreCoordinator());
        !info)
        return info;
    // The kept options become the new package's whole options file.
    if (Status options = platform::writePropertyListFile(
            QDir(temporaryPath).filePath(TDLibraryOptionsFileName), keptOptions);
        !options)
        return options;
    return p_swapIntoPlace(temporaryPath);
}

// The inner operation shares this operation's coordinator and credentials; the node ID is
// forwarded only when one is set.
Status TDCorvaneFullSyncOperation::p_runInnerSync(TDCorvaneSyncType syncType) {
    TDCorvaneSyncOperation inner(persistentStoreCoordinator());
    inner.setSyncType(syncType);
    inner.setDefaults(&defaults());
    inner.setConnectionOptions(connection().options());
    inner.setUsername(username());
    inner.setPassword(password());
    if (!m_nodeID.isEmpty()) inner.setNodeID(m_nodeID);
    // Merge and put commit the account into the copied library here; a full get has already done
    // so on its new library.
    if (m_syncType != TDCorvaneSyncType::FullGet)
        if (Status committed = p_commitAccount(inner.threadedLibrary()); !committed) return committed;
    {
        QMutexLocker locker(&m_innerMutex);
        if (isCancelled()) return {};
        m_inner = &inner;
    }
    // Runs synchronously on this thread. m_inner points at a local object, so it is cleared under
    // the lock before returning, and cancel never reaches it after it is destroyed.
    inner.performOperation();
    {
        QMutexLocker locker(&m_innerMutex);
        m_inner = nullptr;
    }
    if (inner.error()) return *inner.error();
    return {};
}

// A library without a sync-set context uses its own context, so the settings can be made and
// committed.
Status TDCorvaneFullSyncOperation::p_commitAccount(TDLibrary* library) {
    if (!library)
        return TDError::make(TDErrorLibraryCannotOpen, QStringLiteral("The library to sync has no store."));
    if (!library->corvaneSyncSetManagedObjectContext())
        library->setCorvaneSyncSetManagedObjectContext(library->managedObjectContext());
    auto settings = TDCorvaneSyncSettings::make(library);
    if (!settings) return settings.error();
    (*settings)->setUsername(username());
    (*settings)->setPassword(password());
    return (*settings)->commitChanges();
}

Status TDCorvaneFullSyncOperation::p_swapIntoPlace(const QString& temporaryPath) {
    // The coordinator is closed so the package is not in use while it is swapped; main closes it
    // again afterwards.
    closePersistentStoreCoordinator();
    const Status swapped = TDSwapPackageIntoPlace(temporaryPath, m_libraryPath);
    if (!swapped)
        logWithLevel(TDLogError, "ERROR",
                     "Could not atomically move temp library '%@' to '%@' after full sync: %@", temporaryPath,
                     m_libraryPath, swapped.error().detailedDescription());
    return swapped;
}
