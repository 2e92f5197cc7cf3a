/*
 * Backs up the library on demand in two steps. TDBackupLibraryNow first has the manager save once
 * the store is free, and only a successful save with a library still open queues an export of the
 * store file to `path`. Each outcome reaches `finished` on the main thread, and only while the
 * receiver still exists; each failure is logged with the path.
 */
#include "app/library_backup_now.h"

#include "platform/base/log.h"
#include "platform/operations/operation_queue.h"
#include "store/library_backup.h"
#include "store/library_manager.h"
#include "store/property_list_export_operation.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

namespace {

void queueBackupNowExport(TDLibraryManager& manager, const QString& path, const QPointer<QObject>& target,
                          const std::function<void(bool written)>& finished) {
    auto exporter = std::make_shared<TDPropertyListExportOperation>(
        manager.openStorePackagePath(), path, TDBackupCompression::None, manager.openStoreFile());
    // Runs on the queue's thread, where the exporter has just finished.
    exporter->setCompletion([exporter = std::weak_ptr(exporter), target, finished, path] {
        // The completion holds the exporter only weakly, so it does not keep itself alive; an
        // exporter already gone counts as not written.
        const auto done = exporter.lock();
        // A cancelled export counts as not written even if it reports a file.
        const bool written = done && done->didExport() && !done->isCancelled();
        if (!written) logWithLevel(TDLogError, "ERROR", "Could not back up the library to '%@'", path);
        // The receiver is looked at on the main thread, where it lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, finished, written] {
                // `target` is null once the receiver is destroyed, and then the result is dropped.
                if (target && finished) finished(written);
            },
            Qt::QueuedConnection);
    });
    manager.exportOperationQueue()->addOperation(exporter);
}

}  // namespace

QString TDBackupNowFileName(const QDate& day) {
    // Zero-padded fields keep the names sorting by date.
    return QStringLiteral("Ordello %1-%2-%3.%4")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(TDBackupExtension);
}

void TDBackupLibraryNow(TDLibraryManager& manager, const QString& path, QObject* receiver,
                        std::function<void(bool written)> finished) {
    // The guard notices a manager destroyed before the save answers.
    const QPointer<TDLibraryManager> managed(&manager);
    const QPointer<QObject> target(receiver);
    // The backup reads the store, so what is only in memory goes there first, once the store is free.
    manager.saveLibraryWhenStoreIsFree(receiver, [managed, target, path, finished](bool saved) {
        // A library closed while waiting fails like a failed save.
        if (!saved || !managed || !managed->library()) {
            logWithLevel(TDLogError, "ERROR", "Could not back up the library to '%@': it could not be saved",
                         path);
            if (target && finished) finished(false);
            return;
        }
        queueBackupNowExport(*managed, path, target, finished);
    });
}
