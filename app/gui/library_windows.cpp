/*
 * Clears out the windows tied to a library that is about to be replaced, in three passes over the
 * top-level windows. Full-sync windows parented elsewhere move to the main window. The shared
 * preferences controller, if it exists, is hidden and scheduled for deletion. The smart-folder
 * sheet, skipped-objects and support windows are then closed.
 */
#include "app/gui/library_windows.h"

#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/preferences_window.h"
#include "auxiliary/gui/smart_folder_edit_sheet.h"
#include "auxiliary/gui/support_window.h"
#include "sync/gui/full_sync_window.h"
#include "sync/gui/sync_skipped_window.h"

#include <QApplication>

void TDCloseLibraryWindows(QWidget& mainWindow) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* fullSync = qobject_cast<TDFullSyncWindow*>(window);
        QWidget* over = fullSync ? fullSync->parentWidget() : nullptr;
        // Skips windows that are not full-sync windows, those without a parent widget, and those
        // already inside the main window.
        if (!over || over->window() == &mainWindow) continue;
        const bool active = fullSync->isActiveWindow();
        // Passing the current flags keeps it a separate window; reparenting hides a widget, so it
        // is shown again and regains activation if it had it.
        fullSync->setParent(&mainWindow, fullSync->windowFlags());
        fullSync->show();
        if (active) fullSync->activateWindow();
    }
    if (TDPreferencesController::hasSharedController()) {
        // Hidden now, deleted once control is back in the event loop: the notice may come from inside
        // a question one of its panes is asking.
        TDPreferencesController& preferences = TDPreferencesController::sharedController();
        if (TDPreferencesWindow* window = preferences.window()) window->hide();
        preferences.deleteLater();
    }
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<TDSmartFolderEditSheet*>(window) || qobject_cast<TDSyncSkippedWindow*>(window) ||
            qobject_cast<TDSupportWindow*>(window))
            window->close();
}
