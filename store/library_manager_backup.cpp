#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/operations/operation_queue.h"
#include "store/library_backup.h"
#include "store/library_backup_organize_operation.h"
#include "store/library_manager.h"
#include "store/property_list_export_operation.h"

#include <QDir>
#include <QFileInfo>

void TDLibraryManager::savePropertyListBackup() {
    platform::OperationQueue* queue = exportOperationQueue();
    // Into the package of the store the library is saved into: its own, or the copy its store was kept
    // in. A package gone from its place (moved while open) is not made anew there by its backup.
    const QString package = openStorePackagePath();
    const QString folder = QDir(package).filePath(TDBackupFolderName);
    if (!p_writesIntoOpenStorePackage() || !QFileInfo(package).isDir()) {
        logWithLevel(TDLogError, "ERROR", "No backup: the library is no longer at '%@'", package);
        return;
    }
    if (!QDir().mkpath(folder)) {
        logWithLevel(TDLogError, "ERROR", "Could not create backup directory: %@", folder);
        return;
    }
    // Nothing queued, or only the pruning of the previous backup.
    if (queue->operationCount() >= 2) return;
    const QString path =
        QDir(folder).filePath(TDBackupFileName(TDClock::currentDateTime()) + QStringLiteral(".gz"));
    auto exporter = std::make_shared<TDPropertyListExportOperation>(package, path, TDBackupCompression::Gzip,
                                                                    openStoreFile());
    auto organizer = std::make_shared<TDLibraryBackupOrganizeOperation>(package);
    organizer->addDependency(exporter);
    queue->addOperation(exporter);
    queue->addOperation(organizer);
}
