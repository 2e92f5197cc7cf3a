#pragma once

#include <QKeySequence>
#include <QList>

// Which keys close what in the File menu. With "commandWClosesTab" on, Ctrl+W closes the tab while there
// are several and the window once there is one (Close Tab then has no key and is disabled, since closing
// the last tab would close the window anyway, and Ctrl+Shift+W, the key that closes the window beside
// several tabs, closes it too); with it off, Ctrl+W always closes the window.
struct TDCloseShortcuts {
    // The first is the one the menu shows.
    QList<QKeySequence> close;
    QKeySequence closeTab;
    bool closeTabEnabled = true;

    bool operator==(const TDCloseShortcuts&) const = default;
};

TDCloseShortcuts TDCloseShortcutsFor(bool commandWClosesTab, int numberOfTabs);
