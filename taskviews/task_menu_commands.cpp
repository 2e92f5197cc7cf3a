/*
 * Prepares the task area's menus before they open and sends their items to the tasks controller.
 * Each setup method rewrites the titles, checks and visibility of a template's items, then sets
 * each item's enabled flag from validateAgainst. validateAgainst answers per action string from
 * the controller's group, mode, timer and presentation and a SelectionFacts snapshot.
 * setupTaskMenu reads that snapshot once for the whole menu, while validate and
 * validateSortMenuItem read a fresh one on each call. perform validates again at send time.
 */
#include "taskviews/task_menu_commands.h"
#include "foundation/localized_string.h"

#include "model/group.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/task_arrangement.h"
#include "taskviews/task_menus.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_window_context.h"
#include "taskviews/tasks_controller.h"
#include "taskviews/tasks_view_task_enumerator.h"
#include "taskviews/timer_controller.h"

#include <QSet>

#include <algorithm>

namespace {

// Exactly one distinct value among the tasks, and it is true.
template <typename Test>
bool allTasks(const QList<TDTask*>& tasks, Test test) {
    // The empty check matters: std::all_of is true on an empty range, so without it an empty
    // selection would count as all completed and retitle the first item to Mark as Incomplete.
    return !tasks.isEmpty() && std::all_of(tasks.begin(), tasks.end(), test);
}

// What the items are validated against, read once for a whole menu: a list of thousands selected makes
// each reading cost as much as the rest of the validation.
struct SelectionFacts {
    QList<TDTask*> tasks;
    // Selected rows in the presentation, 0 when nothing is shown. Most items test this count, not
    // the task list, to decide whether anything is selected.
    qsizetype rows = 0;

    // Without a presentation the row count is 0, so items that need a selection are disabled even
    // if the controller still reports selected tasks.
    static SelectionFacts of(const TDTasksController& controller) {
        const TDTaskPresentation* shown = controller.presentation();
        return {controller.selection(), shown ? shown->selectedItems().size() : 0};
    }
};

// Sorting the selection in place needs a shown list with no row being edited, manual order (no
// sorting attribute), and at least two selected tasks forming one contiguous run among their
// siblings. A single task gives false.
bool sortable(const TDTasksController& controller, const SelectionFacts& selection) {
    TDTaskPresentation* shown = controller.presentation();
    if (!shown || shown->editedRow() >= 0 || !controller.sortingAttribute().isEmpty()) return false;
    return selection.tasks.size() >= 2 && TDTaskArrangement::areContiguousAmongSiblings(selection.tasks);
}

// Checks run in a fixed order and the first one whose action matches returns. An action that none
// of them names is logged at debug level and reported enabled.
bool validateAgainst(TDTasksController& controller, const QString& action, qint64 tag,
                     const SelectionFacts& selection) {
    TDGroup* const group = controller.group();
    TDTimerController* const timer = controller.timerController();
    TDTaskPresentation* shown = controller.presentation();
    const QList<TDTask*>& tasks = selection.tasks;
    const bool selected = selection.rows > 0;
    const bool archived = group && group->isArchived();
    // Any mode other than cards counts as outline, so the moves and column toggles below are off
    // only in cards.
    const bool outline = controller.mode() != TDTasksMode::Cards;
    // In lists, tags, Today and Upcoming a new task can always be added. A folder only takes a
    // task below a selected row.
    const bool addable =
        group && (group->isList() || group->isTag() || group->isTodayGroup() || group->isUpcomingGroup());
    // These need only a selected row, so they stay enabled in an archived group too.
    static const QSet<QString> needSelection{
        QStringLiteral("edit"),        QStringLiteral("editEstimate"),   QStringLiteral("editStartDate"),
        QStringLiteral("editDueDate"), QStringLiteral("editNote"),       QStringLiteral("delete"),
        QStringLiteral("remove"),      QStringLiteral("deleteBackward"), QStringLiteral("deleteForward"),
        QStringLiteral("cut"),         QStringLiteral("copy"),           QStringLiteral("copyWithNotes"),
        QStringLiteral("copyAsLink"),  QStringLiteral("logItemInfo")};
    static const QSet<QString> needSelectionOutsideArchive{QStringLiteral("addChildTask"),
                                                           QStringLiteral("assignPriority"),
                                                           QStringLiteral("adjustDueDate"),
                                                           QStringLiteral("adjustStartDate"),
                                                           QStringLiteral("tag"),
                                                           QStringLiteral("tagContext"),
                                                           QStringLiteral("toggleCompleted"),
                                                           QStringLiteral("toggleCanceled")};
    if (needSelection.contains(action)) return selected;
    if (needSelectionOutsideArchive.contains(action)) return !archived && selected;
    // The editor shows one task's rule.
    if (action == QLatin1String("editRecurrence"))
        return !archived && selection.rows == 1 && tasks.size() == 1;
    // Enabled while at least one selected task has its own estimate rather than a calculated one.
    // No tasks gives false.
    if (action == QLatin1String("adjustEstimatedTime"))
        return !archived && std::any_of(tasks.begin(), tasks.end(),
                                        [](TDTask* t) { return !t->estimatedTimeIsCalculated(); });
    // The tag's sign picks the direction, and tag 0 disables the item. Priority 1 is highest, 9
    // lowest and 0 none, and 0 never counts. With priorities 0 and 1 selected, Raise (tag 1) finds
    // no p > 1 and is off, while Lower (tag -1) finds 1 < 9 and is on.
    if (action == QLatin1String("adjustPriority"))
        return !archived && tag != 0 && std::any_of(tasks.begin(), tasks.end(), [tag](TDTask* t) {
            const qint64 p = t->priority();
            return p != 0 && (tag > 0 ? p > 1 : p < 9);
        });
    if (action == QLatin1String("moveTasksVertically")) return outline && selected;
    if (action == QLatin1String("moveTasksLeft") || action == QLatin1String("moveTasksRight"))
        return !archived && outline && selected;
    // Enabled when selectedLinks(1) returns any link. The title is chosen separately, by asking
    // with 2.
    if (action == QLatin1String("openLink") || action == QLatin1String("openLinkInBackground"))
        return !controller.selectedLinks(1).isEmpty();
    // Reveal needs a task with a list to show.
    if (action == QLatin1String("revealInList"))
        return !tasks.isEmpty() && tasks.first()->list() && group && !group->isList();
    if (action == QLatin1String("modifySelection")) return shown && shown->numberOfRealRows() > 0;
    // Timing starts on the first selected task only, and never in quick entry or in an archived
    // group.
    if (action == QLatin1String("beginTiming")) {
        if (archived || controller.isInQuickEntry() || tasks.isEmpty()) return false;
        TDTask* task = tasks.first();
        // Without a timer controller the already-timing test is skipped. The task must still be
        // neither completed nor canceled.
        return !(timer && timer->isTimingTask(task)) && !task->isCompleted() && !task->isCanceled();
    }
    if (action == QLatin1String("toggleStartToday") || action == QLatin1String("toggleDueToday"))
        return !archived && std::any_of(tasks.begin(), tasks.end(), [](TDTask* t) { return !t->isTiming(); });
    if (action == QLatin1String("stopTiming")) return timer && timer->task();
    if (action == QLatin1String("sort")) return sortable(controller, selection);
    // In Today and Upcoming every Sort By item is enabled. Elsewhere any other item is enabled,
    // but Manual Order only in a list or folder, so in a tag group Manual Order is off.
    if (action == QLatin1String("sortBy")) {
        if (group && (group->isTodayGroup() || group->isUpcomingGroup())) return true;
        return tag != TDSortByManualOrderTag || (group && (group->isList() || group->isFolder()));
    }
    if (action == QLatin1String("addTask")) return !archived && addable;
    if (action == QLatin1String("addTaskBelow"))
        return !archived && (addable || (group && group->isFolder() && selected));
    // Walks the shown tasks and stops at the first one that is not incomplete. An empty list, or
    // one with only incomplete tasks, disables the item.
    if (action == QLatin1String("hideCompletedTasks")) {
        if (archived) return false;
        TDTasksViewTaskEnumerator shownTasks(&controller);
        while (TDTask* task = shownTasks.nextObject())
            if (!task->isIncomplete()) return true;
        return false;
    }
    if (action == QLatin1String("showFileToGroupWindow")) return !controller.isInQuickEntry() && selected;
    if (action == QLatin1String("toggleColumn") || action == QLatin1String("toggleNotes")) return outline;
    if (action == QLatin1String("changeGroupingLimit") || action == QLatin1String("checkDisplayOrder") ||
        action == QLatin1String("fixDisplayOrder") ||
        action == QLatin1String("selectEarliestStartDateTask") ||
        action == QLatin1String("selectEarliestDueDateTask"))
        return true;
    if (action == QLatin1String("toggleCompletedTasks")) return !(group && group->isFolder());
    logWithLevel(TDLogDebug, "DEBUG", "Unknown action %@ sent to %@ for validation", action,
                 QStringLiteral("TDTasksController"));
    return true;
}

}  // namespace

// One snapshot serves every item, so a large selection is read once rather than once per item.
void TDTaskMenuCommands::setupTaskMenu(TDTaskMenu& menu) {
    const SelectionFacts selection = SelectionFacts::of(m_tasks);
    const QList<TDTask*>& tasks = selection.tasks;
    // Items 0 and 1 are taken as the completion and cancellation items, and the size checks leave
    // a shorter menu untouched. A mixed selection gets Mark as Completed and Cancel.
    if (!menu.items.isEmpty())
        menu.items[0].title = allTasks(tasks, [](TDTask* t) { return t->isCompleted(); })
                                  ? TDLocalizedString("Mark as Incomplete")
                                  : TDLocalizedString("Mark as Completed");
    if (menu.items.size() > 1)
        menu.items[1].title = allTasks(tasks, [](TDTask* t) { return t->isCanceled(); })
                                  ? TDLocalizedString("Un-Cancel")
                                  : TDLocalizedString("Cancel");
    // Plural titles when selectedLinks(2) returns more than one link.
    const bool several = m_tasks.selectedLinks(2).size() > 1;
    if (TDTaskMenuItem* open = menu.itemWithAction(QStringLiteral("openLink")))
        open->title = several ? TDLocalizedString("Open Links") : TDLocalizedString("Open Link");
    if (TDTaskMenuItem* open = menu.itemWithAction(QStringLiteral("openLinkInBackground")))
        open->title = several ? TDLocalizedString("Open Links in Background")
                              : TDLocalizedString("Open Link in Background");
    for (TDTaskMenuItem& entry : menu.items)
        if (!entry.isSeparator())
            entry.enabled = validateAgainst(m_tasks, entry.action, entry.tag, selection);
}

// Only items whose action is sortBy are touched. That lets the Columns menu pass its whole list
// here.
void TDTaskMenuCommands::setupSortByMenu(TDTaskMenu& menu) {
    TDGroup* const group = m_tasks.group();
    for (TDTaskMenuItem& entry : menu.items) {
        if (entry.action != QLatin1String("sortBy")) continue;
        // The manual-order item takes its name from the group: Today or Upcoming in those groups,
        // Manual Order elsewhere.
        if (entry.tag == TDSortByManualOrderTag) {
            if (group && group->isTodayGroup())
                entry.title = TDLocalizedString("Today");
            else if (group && group->isUpcomingGroup())
                entry.title = TDLocalizedString("Upcoming");
            else
                entry.title = TDLocalizedString("Manual Order");
        }
        // With no grouping attribute only the manual-order item is checked. Otherwise the checked
        // item is the one whose title TDTask maps to the current grouping attribute.
        entry.checked = (m_tasks.groupingAttribute().isEmpty() && entry.tag == TDSortByManualOrderTag) ||
                        (!m_tasks.groupingAttribute().isEmpty() &&
                         m_tasks.groupingAttribute() == TDTask::attributeNameForDisplayString(entry.title));
        // The List item is found by its localized title and is hidden in folder and list groups.
        if (entry.title == TDLocalizedString("List"))
            entry.hidden = group && (group->isFolder() || group->isList());
        // Each item is validated separately, and each call reads the selection afresh.
        entry.enabled = validateMenuItem(entry);
    }
}

// Drops the information item left by a previous preparation, so repeated openings never stack
// several.
void TDTaskMenuCommands::setupSortMenu(TDTaskMenu& menu) {
    menu.items.removeIf([](const TDTaskMenuItem& entry) { return entry.tag == TDSortInformationTag; });
    QString explanation;
    TDTaskPresentation* shown = m_tasks.presentation();
    // The first failing condition names the reason: a sorting attribute is set; then no
    // presentation, fewer than two selected rows, or an edited row; then a non-contiguous
    // selection.
    if (!m_tasks.sortingAttribute().isEmpty())
        explanation = TDLocalizedString("Not sorting by manual order");
    else if (!shown || shown->selectedItems().size() < 2 || shown->editedRow() >= 0)
        explanation = TDLocalizedString("Too few tasks selected");
    else if (!validateSortMenuItem())
        explanation = TDLocalizedString("Selection is not contiguous");
    // With a reason, every sort item is hidden and disabled. Without one, all are shown and
    // enabled.
    for (TDTaskMenuItem& entry : menu.items) {
        entry.hidden = !explanation.isEmpty();
        entry.enabled = explanation.isEmpty();
    }
    if (explanation.isEmpty()) return;
    // The reason is shown as one disabled item tagged TDSortInformationTag, which the removal
    // above finds next time.
    TDTaskMenuItem information;
    information.title = explanation;
    information.tag = TDSortInformationTag;
    information.enabled = false;
    menu.items.append(information);
}

// The loop skips the Sort By items. setupSortByMenu at the end prepares and validates them.
void TDTaskMenuCommands::setupColumnsMenu(TDTaskMenu& menu) {
    for (TDTaskMenuItem& entry : menu.items) {
        if (entry.action == QLatin1String("toggleColumn"))
            entry.checked = m_tasks.isColumnShown(int(entry.tag));
        // The title names the opposite of the expandNotes default, so it reads Collapse Notes
        // while notes are expanded.
        if (entry.action == QLatin1String("toggleNotes"))
            entry.title = platform::UserDefaults::standard().boolean(QStringLiteral("expandNotes"))
                              ? TDLocalizedString("Collapse Notes")
                              : TDLocalizedString("Expand Notes");
        if (entry.action == QLatin1String("toggleCompletedTasks"))
            entry.checked = !m_tasks.hideOldCompletedTasks();
        if (entry.action != QLatin1String("sortBy") && !entry.isSeparator())
            entry.enabled = validateMenuItem(entry);
    }
    setupSortByMenu(menu);
}

bool TDTaskMenuCommands::validateSortMenuItem() {
    return sortable(m_tasks, SelectionFacts::of(m_tasks));
}

bool TDTaskMenuCommands::validate(const QString& action, qint64 tag) {
    return validateAgainst(m_tasks, action, tag, SelectionFacts::of(m_tasks));
}

// An item that fails validation at send time beeps and sends nothing. Otherwise the action is
// compared in turn and the first match is sent.
void TDTaskMenuCommands::perform(const TDTaskMenuItem& item, bool alternate) {
    if (!validateMenuItem(item)) {
        m_tasks.beep();
        return;
    }
    const QString& action = item.action;
    // The tag is the command's amount, for example 900 for Add 15 Minutes to Estimate or -5 for
    // Move Up 5 Rows.
    const qint64 value = item.tag;
    // Column numbers match the Columns menu tags: Estimate 5, Start 3, Due 4. Both remove and
    // delete send remove. The manual-order item always sends Manual Order, even when titled Today
    // or Upcoming. Reverse Order sends an empty title, and every other sort item sends its own
    // title.
    if (action == QLatin1String("toggleCompleted"))
        m_tasks.toggleCompleted();
    else if (action == QLatin1String("toggleCanceled"))
        m_tasks.toggleCanceled();
    else if (action == QLatin1String("addTask"))
        m_tasks.addTask();
    else if (action == QLatin1String("addTaskBelow"))
        m_tasks.addTaskBelow();
    else if (action == QLatin1String("addChildTask"))
        m_tasks.addChildTask();
    else if (action == QLatin1String("edit"))
        m_tasks.edit();
    else if (action == QLatin1String("editNote"))
        m_tasks.editNote();
    else if (action == QLatin1String("editEstimate"))
        m_tasks.editColumn(5);
    else if (action == QLatin1String("editStartDate"))
        m_tasks.editColumn(3);
    else if (action == QLatin1String("editDueDate"))
        m_tasks.editColumn(4);
    else if (action == QLatin1String("editRecurrence"))
        m_tasks.editRecurrence();
    else if (action == QLatin1String("tag"))
        m_tasks.tag();
    else if (action == QLatin1String("tagContext"))
        m_tasks.tagContext();
    else if (action == QLatin1String("assignPriority"))
        m_tasks.assignPriority(value);
    else if (action == QLatin1String("adjustPriority"))
        m_tasks.adjustPriority(value);
    else if (action == QLatin1String("toggleStartToday"))
        m_tasks.toggleStartToday();
    else if (action == QLatin1String("toggleDueToday"))
        m_tasks.toggleDueToday();
    else if (action == QLatin1String("adjustStartDate"))
        m_tasks.adjustStartDate(value);
    else if (action == QLatin1String("adjustDueDate"))
        m_tasks.adjustDueDate(value);
    else if (action == QLatin1String("adjustEstimatedTime"))
        m_tasks.adjustEstimatedTime(value);
    else if (action == QLatin1String("moveTasksVertically"))
        m_tasks.moveTasksVerticallyByDistance(value);
    else if (action == QLatin1String("moveTasksLeft"))
        m_tasks.moveTasksLeft();
    else if (action == QLatin1String("moveTasksRight"))
        m_tasks.moveTasksRight();
    else if (action == QLatin1String("openLink"))
        m_tasks.openLinks(false);
    else if (action == QLatin1String("openLinkInBackground"))
        m_tasks.openLinks(true);
    else if (action == QLatin1String("revealInList"))
        m_tasks.revealInList();
    else if (action == QLatin1String("fixDisplayOrder"))
        m_tasks.fixDisplayOrder();
    else if (action == QLatin1String("checkDisplayOrder"))
        m_tasks.checkDisplayOrder();
    else if (action == QLatin1String("logItemInfo"))
        m_tasks.logItemInfo();
    else if (action == QLatin1String("modifySelection"))
        m_tasks.modifySelection(value);
    else if (action == QLatin1String("selectEarliestStartDateTask"))
        m_tasks.selectEarliestStartDateTask();
    else if (action == QLatin1String("selectEarliestDueDateTask"))
        m_tasks.selectEarliestDueDateTask();
    else if (action == QLatin1String("beginTiming"))
        m_tasks.beginTiming();
    else if (action == QLatin1String("showFileToGroupWindow"))
        m_tasks.showFileToGroupWindow();
    else if (action == QLatin1String("stopTiming"))
        m_tasks.stopTiming();
    else if (action == QLatin1String("remove") || action == QLatin1String("delete"))
        m_tasks.remove();
    else if (action == QLatin1String("deleteForward"))
        m_tasks.deleteForward();
    else if (action == QLatin1String("hideCompletedTasks"))
        m_tasks.hideCompletedTasks();
    else if (action == QLatin1String("sortBy"))
        m_tasks.sortBy(item.tag == TDSortByManualOrderTag ? TDLocalizedString("Manual Order") : item.title,
                       alternate);
    else if (action == QLatin1String("sort"))
        m_tasks.sort(item.title == TDLocalizedString("Reverse Order") ? QString() : item.title, alternate);
    else if (action == QLatin1String("toggleColumn"))
        m_tasks.toggleColumn(int(value));
    else if (action == QLatin1String("toggleNotes"))
        m_tasks.toggleNotes();
    else if (action == QLatin1String("toggleCompletedTasks"))
        m_tasks.toggleCompletedTasks();
    else if (action == QLatin1String("changeGroupingLimit"))
        m_tasks.changeGroupingLimit(value);
}

bool TDTaskMenuCommands::validateMenuItem(const TDTaskMenuItem& item) {
    return validate(item.action, item.tag);
}
