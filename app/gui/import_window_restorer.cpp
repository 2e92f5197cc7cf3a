/*
 * Hands the restore to the window controller the stored getter yields, and returns that window's
 * progress only while it is shown, otherwise null.
 */
#include "app/gui/import_window_restorer.h"

#include "store/gui/import_window_controller.h"
#include "store/import_progress.h"

TDImportProgress* TDImportWindowRestorer::restoreLibraryFromBackupAtPath(const QString& path,
                                                                         TDRestoreFailureTelling telling) {
    TDImportWindowController& window = m_window();
    window.restoreLibraryFromBackupAtPath(path, telling);
    return window.progress().isShown() ? &window.progress() : nullptr;
}
