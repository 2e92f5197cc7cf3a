#pragma once

class QWidget;

// The library is about to be replaced: closes the windows that work with its objects (the preferences,
// the smart-folder sheet, the skipped-objects and support windows). A full-sync window over the
// preferences moves over `mainWindow` first, since the full sync outlives them.
void TDCloseLibraryWindows(QWidget& mainWindow);
