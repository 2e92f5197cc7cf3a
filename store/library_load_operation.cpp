/*
 * Loads the library of a library manager as an operation step. main runs the load directly when it
 * is already on the manager's thread or the manager is gone, and otherwise blocks its own thread
 * while the manager's thread runs it. The load locks the package, loads the library and reads in
 * the sync set's items; each failure is logged and ends the step.
 */
#include "store/library_load_operation.h"

#include "model/library.h"
#include "model/sync_set.h"
#include "platform/base/log.h"
#include "store/library_manager.h"

#include <QMetaObject>
#include <QThread>

TDLibraryLoadOperation::TDLibraryLoadOperation(TDLibraryManager& libraryManager)
    : m_libraryManager(&libraryManager) {
}

void TDLibraryLoadOperation::main() {
    logWithLevel(TDLogInfo, "INFO", "Loading libary in the background");
    TDLibraryManager* manager = m_libraryManager;
    // Checked first because a blocking queued call to an object on the current thread would
    // deadlock; a missing manager also goes straight to the load, which logs it.
    if (!manager || QThread::currentThread() == manager->thread()) {
        p_loadOnTheManagersThread();
        return;
    }
    QMetaObject::invokeMethod(
        manager, [this] { p_loadOnTheManagersThread(); }, Qt::BlockingQueuedConnection);
}

void TDLibraryLoadOperation::p_loadOnTheManagersThread() {
    if (!m_libraryManager) {
        logWithLevel(TDLogError, "ERROR", "Problem loading library in background: %@",
                     QStringLiteral("the library manager is gone"));
        return;
    }
    TDLibraryManager& manager = *m_libraryManager;
    if (const Status locked = manager.lockPackage(); !locked.ok()) {
        logWithLevel(TDLogError, "ERROR", "Problem loading library in background: %@",
                     locked.error().detailedDescription());
        return;
    }
    const Result<TDLibrary*> loaded = manager.loadLibrary();
    // A failed load and a load that returns no library are both logged and end the step.
    if (!loaded.ok() || !*loaded) {
        logWithLevel(TDLogError, "ERROR", "Problem loading library in background: %@",
                     loaded.ok() ? QStringLiteral("no library") : loaded.error().detailedDescription());
        return;
    }
    // The sync journal's items are read in now, so the first sync finds them at hand.
    if (TDSyncSet* syncSet = (*loaded)->corvaneSyncSet(false)) (void)syncSet->items();
}
