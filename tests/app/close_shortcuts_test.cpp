/*
 * Checks which keys close the window and which single key closes a tab, for each setting of the
 * Ctrl+W-closes-a-tab preference and for one or several open tabs.
 */
#include "app/close_shortcuts.h"

#include <gtest/gtest.h>

namespace {

TEST(CloseShortcuts, CtrlWClosesTheTabOnlyWhileThereAreSeveral) {
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    const QKeySequence ctrlShiftW(Qt::CTRL | Qt::SHIFT | Qt::Key_W);
    const struct {
        bool commandWClosesTab;
        int tabs;
        // Compared as a whole; each row gives the window-closing shortcuts, the tab-closing
        // shortcut (empty when no tab key applies) and a final flag, all taken as they stand.
        TDCloseShortcuts expected;
    } cases[] = {
        // With one tab the window closes whether Shift is held or not.
        {true, 1, {{ctrlW, ctrlShiftW}, {}, false}},
        {true, 2, {{ctrlShiftW}, ctrlW, true}},
        {true, 5, {{ctrlShiftW}, ctrlW, true}},
        {false, 1, {{ctrlW}, {}, true}},
        {false, 3, {{ctrlW}, {}, true}},
    };
    // The streamed preference and tab count name the failing row when a comparison fails.
    for (const auto& entry : cases) {
        const TDCloseShortcuts shortcuts = TDCloseShortcutsFor(entry.commandWClosesTab, entry.tabs);
        EXPECT_EQ(shortcuts, entry.expected) << entry.commandWClosesTab << " " << entry.tabs;
    }
}

}  // namespace
