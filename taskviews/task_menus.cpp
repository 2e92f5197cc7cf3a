/*
 * Builds the menu templates the main window offers, from item() values whose titles are localized
 * while actions and shortcuts stay as given. The templates are plain values. The menu-commands
 * code retitles, checks, hides and enables their items before each opening, matching them by
 * action, tag and sometimes localized title. The Sort By items are built in one place and appear
 * in both the Sort By menu and the Columns menu.
 */
#include "taskviews/task_menus.h"

#include "foundation/localized_string.h"

namespace {

// Only the title is localized. The action must equal the command names compared in validation and
// dispatch, and the shortcut stays in portable key-sequence text.
TDTaskMenuItem item(const char* title, const char* action, qint64 tag = 0, const char* shortcut = "") {
    TDTaskMenuItem made;
    made.title = TDLocalizedString(title);
    made.action = QLatin1String(action);
    made.tag = tag;
    made.shortcut = QLatin1String(shortcut);
    return made;
}

// Takes the item by value and returns it with checkable set, so it can wrap item() calls directly.
TDTaskMenuItem checkable(TDTaskMenuItem made) {
    made.checkable = true;
    return made;
}

// Only Manual Order carries a tag. The others keep tag 0 and are told apart by title, which
// perform passes to sortBy and setupSortByMenu maps to an attribute name.
QList<TDTaskMenuItem> sortByItems() {
    QList<TDTaskMenuItem> items{checkable(item("Manual Order", "sortBy", TDSortByManualOrderTag))};
    for (const char* title : {"List", "Due", "Start", "Priority", "Estimated Time", "Actual Time",
                              "Completed", "Modified", "Added"})
        items.append(checkable(item(title, "sortBy")));
    return items;
}

}  // namespace

// Returns the first item with the tag, and with the action as well unless action is empty. The
// pointer points into items, so changing the list may leave it dangling.
TDTaskMenuItem* TDTaskMenu::itemWithTag(qint64 tag, const QString& action) {
    for (TDTaskMenuItem& entry : items)
        if (entry.tag == tag && (action.isEmpty() || entry.action == action)) return &entry;
    return nullptr;
}

TDTaskMenuItem* TDTaskMenu::itemWithAction(const QString& action) {
    for (TDTaskMenuItem& entry : items)
        if (entry.action == action) return &entry;
    return nullptr;
}

// Items 0 and 1 are the completion and cancellation items: the controller retitles them.
TDTaskMenu TDTaskMenuTemplate() {
    // Tags carry each command's amount: priorities run from 1 highest to 9 low with 0 for none;
    // days for the date moves; seconds for the estimate changes; rows for the vertical moves; the
    // TDMoveTo distances to cross the whole list.
    return {TDLocalizedString("Task"),
            {
                item("Mark as Completed", "toggleCompleted", 0, "Ctrl+K"),
                item("Cancel", "toggleCanceled", 0, "Ctrl+Shift+K"),
                TDTaskMenuItem::separator(),
                item("New Task", "addTask", 0, "Ctrl+N"),
                item("New Task Below", "addTaskBelow"),
                item("New Child Task", "addChildTask", 0, "Ctrl+Shift+N"),
                TDTaskMenuItem::separator(),
                item("Edit Task", "edit", 0, "Ctrl+E"),
                item("Edit Note", "editNote", 0, "Ctrl+'"),
                item("Edit Estimate", "editEstimate"),
                item("Edit Start Date", "editStartDate"),
                item("Edit Due Date", "editDueDate"),
                item("Edit Recurrence...", "editRecurrence", 0, "Ctrl+Shift+E"),
                item("Tag", "tag", 0, "Ctrl+/"),
                item("Context", "tagContext", 0, "Ctrl+Shift+2"),
                TDTaskMenuItem::separator(),
                item("Highest Priority", "assignPriority", 1, "Ctrl+1"),
                item("High Priority", "assignPriority", 3, "Ctrl+3"),
                item("Medium Priority", "assignPriority", 5, "Ctrl+5"),
                item("Low Priority", "assignPriority", 9, "Ctrl+9"),
                item("No Priority", "assignPriority", 0, "Ctrl+0"),
                item("Raise Priority", "adjustPriority", 1, "Ctrl+="),
                item("Lower Priority", "adjustPriority", -1, "Ctrl+-"),
                TDTaskMenuItem::separator(),
                item("Start Today", "toggleStartToday", 0, "Ctrl+Alt+T"),
                item("Due Today", "toggleDueToday", 0, "Ctrl+Alt+D"),
                item("Start a Day Later", "adjustStartDate", 1),
                item("Start a Day Earlier", "adjustStartDate", -1),
                item("Due a Day Later", "adjustDueDate", 1),
                item("Due a Day Earlier", "adjustDueDate", -1),
                item("Add 15 Minutes to Estimate", "adjustEstimatedTime", 15 * 60),
                item("Take 15 Minutes from Estimate", "adjustEstimatedTime", -15 * 60),
                TDTaskMenuItem::separator(),
                // Ctrl+Up and Ctrl+Down scroll the outline; desktops switch workspaces with Ctrl+Alt+arrows.
                item("Move Up", "moveTasksVertically", -1, "Alt+Shift+Up"),
                item("Move Down", "moveTasksVertically", 1, "Alt+Shift+Down"),
                item("Move Up 5 Rows", "moveTasksVertically", -5, "Ctrl+Shift+Up"),
                item("Move Down 5 Rows", "moveTasksVertically", 5, "Ctrl+Shift+Down"),
                item("Move to Top", "moveTasksVertically", TDMoveToTopDistance, "Alt+Shift+Home"),
                item("Move to Bottom", "moveTasksVertically", TDMoveToBottomDistance, "Alt+Shift+End"),
                item("Move Left", "moveTasksLeft", 0, "Ctrl+Left"),
                item("Move Right", "moveTasksRight", 0, "Ctrl+Right"),
                TDTaskMenuItem::separator(),
                item("Open Link", "openLink", 0, "Ctrl+Return"),
                item("Open Link in Background", "openLinkInBackground", 0, "Ctrl+Shift+Return"),
                item("Reveal in List", "revealInList", 0, "Ctrl+Shift+R"),
                item("Select Earliest Start", "selectEarliestStartDateTask"),
                item("Select Earliest Due", "selectEarliestDueDateTask"),
                item("File Task", "showFileToGroupWindow", 0, "Ctrl+Shift+M"),
                item("Begin Timing", "beginTiming"),
                item("Stop Timing", "stopTiming"),
                TDTaskMenuItem::separator(),
                item("Delete", "remove", 0, "Ctrl+Backspace"),
                item("Hide Completed Tasks", "hideCompletedTasks", 0, "Ctrl+Shift+H"),
            }};
}

TDTaskMenu TDSortByMenuTemplate() {
    return {TDLocalizedString("Sort By"), sortByItems()};
}

// Sort items keep tag 0 and are told apart by title.
TDTaskMenu TDSortMenuTemplate() {
    return {TDLocalizedString("Sort"),
            {item("By Due", "sort"), item("By Start", "sort"), item("By Priority", "sort"),
             item("By Estimated Time", "sort"), item("By Added", "sort"), item("Reverse Order", "sort")}};
}

// Each tag is the column number given to toggleColumn and isColumnShown. The edit commands use the
// same numbers.
TDTaskMenu TDHeaderMenuTemplate() {
    return {TDLocalizedString("Columns"),
            {checkable(item("List", "toggleColumn", 0)), checkable(item("Priority", "toggleColumn", 1)),
             checkable(item("Start", "toggleColumn", 3)), checkable(item("Due", "toggleColumn", 4)),
             checkable(item("Estimate", "toggleColumn", 5))}};
}

// The Expand Notes title is only a starting point. It is replaced from the expandNotes default
// each time the Columns menu is prepared.
TDTaskMenu TDColumnsMenuTemplate() {
    TDTaskMenu menu = TDHeaderMenuTemplate();
    menu.items.append({TDTaskMenuItem::separator(), item("Expand Notes", "toggleNotes"),
                       checkable(item("Show Completed Tasks", "toggleCompletedTasks")),
                       TDTaskMenuItem::separator()});
    menu.items.append(sortByItems());
    return menu;
}
