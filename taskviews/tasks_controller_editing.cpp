// The commands that change tasks: adding, deleting and editing, completion, cancellation and
// priorities, dates, estimates, links and timing.
#include "taskviews/tasks_controller.h"

#include "foundation/localized_string.h"
#include "language/date_additions.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/smart_folder.h"
#include "model/sync_set.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/card_deck.h"
#include "taskviews/task_completed_sound.h"
#include "taskviews/task_feedback.h"
#include "taskviews/task_link_opener.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_window_context.h"
#include "taskviews/timer_controller.h"

#include <QSet>

#include <algorithm>

namespace {

// A null group gives false.
bool isTodayOrUpcoming(const TDGroup* group) {
    return group && (group->isTodayGroup() || group->isUpcomingGroup());
}

}  // namespace

// Mirrors p_validateForAddingTask without the beep or message. The order matters: Today and
// Upcoming are accepted before any other check, while other groups are refused when archived.
bool TDTasksController::canAddTask() const {
    if (!m_group) return false;
    if (isTodayOrUpcoming(m_group)) return true;
    // A folder needs a selected row before a task can be added.
    if (m_group->isFolder() && (!presentation() || presentation()->selectedItems().isEmpty())) return false;
    if (m_group->isSmartFolder()) return false;
    return !m_group->isArchived();
}

bool TDTasksController::p_validateForAddingTask() {
    if (!m_group) return false;
    if (isTodayOrUpcoming(m_group)) return true;
    // Same folder rule as canAddTask, but the refusal beeps.
    if (m_group->isFolder() && (!presentation() || presentation()->selectedItems().isEmpty())) {
        beep();
        return false;
    }
    if (m_group->isSmartFolder()) {
        beep();
        if (m_feedback) m_feedback->showMessageSheet(tr("You cannot add tasks here"));
        return false;
    }
    // Unlike canAddTask, archived groups pass here. The callers that add tasks refuse those groups
    // themselves: insertNewline and p_addNewTaskNextTo do, and addTask is only reached from there
    // or from a double click outside the archive.
    return true;
}

// An empty task is not sent for sync until the user gives it a title. Its insertion schedules no save
// while the bracket is open; closing it does, so the store holds the new task as soon as the outline
// shows it, and a quit never writes a task the store lacked.
void TDTasksController::p_openNewTaskBracket() {
    // Every open is paired with p_closeNewTaskBracket on each path out of the callers, including
    // the early returns when placement fails.
    if (m_context) m_context->setDontTriggerSaveOnChange(true);
    if (TDLibrary* lib = library())
        if (TDSyncSet* journal = lib->corvaneSyncSet(false)) journal->setAddingDisabled(true);
}

void TDTasksController::p_closeNewTaskBracket() {
    if (m_context) {
        // Pending changes are processed while saves are still held back, and only then is the flag
        // cleared.
        m_context->processPendingChanges();
        m_context->setDontTriggerSaveOnChange(false);
        // A temporary library (quick entry) is never saved.
        if (m_context == m_manager.managedObjectContext()) m_manager.scheduleSave();
    }
    if (TDLibrary* lib = library())
        if (TDSyncSet* journal = lib->corvaneSyncSet(false)) journal->setAddingDisabled(false);
}

void TDTasksController::p_clearTitleFilterForNewTask() {
    if (m_window && m_window->isTitleFilterFieldFirstResponder()) m_window->focusInitialFirstResponder();
    // A filter typed but not yet applied would hide the new task once it is.
    if (isFilteringByTitle() || m_typedTitleFilterPending) {
        // Both the field text and the predicate are cleared, so nothing of the typed filter
        // remains.
        m_filter->setTitleString(QString());
        setTitleFilterPredicate({});
    }
}

TDTask* TDTasksController::p_createNewTask() {
    // Needs library(). addTask, addChildTask, insertNewline and p_addNewTaskNextTo check it before
    // getting here.
    TDTask* task = library()->createOrphanTask();
    task->setTitle(QString());
    // The new task starts with the tags the filter currently uses.
    task->addTags(QList<TDTag*>(filterTags().begin(), filterTags().end()));
    return task;
}

TDTask* TDTasksController::p_insertNewTaskAfter(TDTask* sibling) {
    TDTask* task = p_createNewTask();
    // Only the priority is carried over: a date copied from the row above would surprise.
    if (sortingAttribute() == QLatin1String("priority")) task->setPriority(sibling->priority());
    sibling->insertSibling(task, true);
    // In a tag's view, a placed sibling is also added to the tag's ordered tasks and tagged. An
    // unplaced one is left for p_placedNewTask to discard.
    if (auto* tag = dynamic_cast<TDTag*>(m_group); tag && task->parentObject()) {
        (void)tag->orderedTasks()->addObject(task);
        task->addTagsObject(tag);
    }
    return p_placedNewTask(task);
}

TDTask* TDTasksController::p_insertNewChildTask(TDTask* parent) {
    TDTask* task = p_createNewTask();
    (void)parent->orderedTasks()->insertObject(task, 0);  // the collection logs a refusal
    return p_placedNewTask(task);
}

TDTask* TDTasksController::p_placedNewTask(TDTask* task) {
    // Without a parent no collection took the task. It is deleted and null is returned, so the
    // caller closes the bracket and stops.
    if (!task->parentObject()) {
        task->deleteObject();
        beep();
        return nullptr;
    }
    task->inheritTags();
    return task;
}

TDTask* TDTasksController::addTaskBelow(TDTask* task) {
    return p_addNewTaskNextTo(task, [this](TDTask* next) { return p_insertNewTaskAfter(next); });
}

TDTask* TDTasksController::addChildTask(TDTask* task) {
    return p_addNewTaskNextTo(task, [this](TDTask* parent) { return p_insertNewChildTask(parent); });
}

TDTask* TDTasksController::p_addNewTaskNextTo(TDTask* task, const std::function<TDTask*(TDTask*)>& insert) {
    // These checks come before the bracket opens, so returning here needs no close.
    if (!library() || !task || refuseInArchivedGroup()) return nullptr;
    p_openNewTaskBracket();
    TDTask* added = insert(task);
    // A refused placement returns null. The undo name and selection are skipped, but the bracket
    // is still closed below.
    if (added) {
        if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("New Task"));
        if (m_context) m_context->processPendingChanges();
        // The new task is selected after pending changes are processed, so its row exists.
        setSelection({added});
    }
    p_closeNewTaskBracket();
    return added;
}

void TDTasksController::addTask() {
    // p_validateForAddingTask gives its own beep or message on refusal.
    if (!library() || !p_validateForAddingTask()) return;
    // A folder holds no tasks of its own: New Task, which its menu never offers there, makes none
    // (a double click below the rows of a folder with a row selected asks for it).
    if (m_group->isFolder()) return beep();
    // Editing ends and the title filter is cleared before the bracket opens, so the new task is
    // not hidden by a filter.
    finishEditing();
    p_clearTitleFilterForNewTask();
    m_changeGroupToRestoreSelection = true;
    p_openNewTaskBracket();
    TDTask* task = p_createNewTask();
    (void)m_group->orderedTasks()->insertObject(task, 0);  // the collection logs a refusal
    // Joining a tag's tasks writes no token, and the title typed next would drop the tag: the token
    // is written now, as the filter's tags are.
    if (auto* tag = dynamic_cast<TDTag*>(m_group)) task->addTagsObject(tag);
    task->inheritTags();
    // Today and Upcoming date the new task so that it shows there (and file it in the Inbox).
    if (auto* dated = dynamic_cast<TDSmartFolder*>(m_group); dated && isTodayOrUpcoming(m_group))
        dated->dropTasks({task});
    // A tag or smart folder gives no list: the task waits in the Inbox.
    if (!task->list())
        if (TDGroup* inbox = library()->inboxGroup()) (void)inbox->orderedTasks()->insertObject(task, 0);
    // Nowhere took it: no task at all rather than one the lists, the bus and the store disagree on.
    if (!task->parentObject()) {
        // The bracket is closed on this exit too, so saves and sync adding resume.
        task->deleteObject();
        beep();
        return p_closeNewTaskBracket();
    }
    if (m_context) m_context->processPendingChanges();
    // The new task is selected and its title opened for typing.
    if (TDTaskPresentation* shown = presentation()) shown->selectItems({TDTaskRowItem::task(task)}, true);
    editSelectedTask();
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("New Task"));
    p_closeNewTaskBracket();
}

void TDTasksController::addTaskBelow() {
    // Validation here covers the beep. insertNewline repeats it before adding a sibling.
    if (!p_validateForAddingTask()) return;
    finishEditing();
    insertNewline(false);
}

void TDTasksController::addChildTask() {
    // Only the first selected task becomes the parent. Any others are ignored.
    const QList<TDTask*> selected = selection();
    if (!library() || selected.isEmpty()) return;
    TDTask* parent = selected.first();
    finishEditing();
    p_clearTitleFilterForNewTask();
    p_openNewTaskBracket();
    TDTask* task = p_insertNewChildTask(parent);
    // Placement refused: the bracket closes and nothing else happens.
    if (!task) return p_closeNewTaskBracket();
    if (m_context) m_context->processPendingChanges();
    if (TDTaskPresentation* shown = presentation()) {
        // A collapsed parent is expanded so the new child's row can be selected.
        if (!shown->isRowItemExpanded(TDTaskRowItem::task(parent)))
            shown->expandRowItem(TDTaskRowItem::task(parent));
        shown->selectItems({TDTaskRowItem::task(task)}, true);
    }
    editSelectedTask();
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("New Child Task"));
    p_closeNewTaskBracket();
}

void TDTasksController::insertNewline(bool shift) {
    // The archive check comes before validation. Shift (a child) skips validation, and
    // addChildTask does not validate either.
    if (refuseInArchivedGroup()) return;
    if (!shift && !p_validateForAddingTask()) return;
    if (!library()) return;
    m_changeGroupToRestoreSelection = true;
    const QList<TDTask*> selected = selection();
    // With no selection, addTask places a new task at the top of the group instead.
    if (selected.isEmpty()) {
        addTask();
        return;
    }
    if (shift) {
        addChildTask();
        return;
    }
    TDTask* sibling = selected.first();
    TDTaskPresentation* shown = presentation();
    // An expanded row with subtasks takes the new task as its first child, not as a sibling below.
    const bool expanded =
        shown && shown->isRowItemExpanded(TDTaskRowItem::task(sibling)) && sibling->hasSubtasks();
    // In Today or Upcoming, a top-level row gets its new task through addTask, which dates it so
    // that it shows there.
    if (!expanded && !sibling->parentTask() && isTodayOrUpcoming(m_group)) {
        addTask();
        return;
    }
    // A filter typed but not yet applied would hide the new task once it is.
    if (isFilteringByTitle() || m_typedTitleFilterPending) {
        m_filter->setTitleString(QString());
        setTitleFilterPredicate({});
    }
    p_openNewTaskBracket();
    // Child or sibling insertion follows the expanded test above. Both return null when the task
    // found no place.
    TDTask* task = expanded ? p_insertNewChildTask(sibling) : p_insertNewTaskAfter(sibling);
    if (!task) return p_closeNewTaskBracket();
    if (m_context) m_context->processPendingChanges();
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("New Task"));
    if (shown) {
        shown->selectItems({TDTaskRowItem::task(task)}, false);
        // In a folder the new task may have landed in a list the folder does not show as a section.
        if (m_displayMode == FolderMode && shown->selectedItems().isEmpty() && m_window) {
            m_window->selectGroup(task->list());
            shown->selectItems({TDTaskRowItem::task(task)}, true);
        }
    }
    editSelectedTask();
    p_closeNewTaskBracket();
}

// ---------------------------------------------------------------------------------------------------
// Deleting tasks, starting in-place editing and typing tag markers.

namespace {

// The column that edit and editSelectedTask open.
constexpr int kTaskColumn = 2;

// Earliest selected index in rows, or -1 when no row is selected.
qsizetype firstSelectedRow(const QList<TDTaskRowItem>& rows, const QList<TDTaskRowItem>& selected) {
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (selected.contains(rows.at(row))) return row;
    return -1;
}

}  // namespace

void TDTasksController::p_deleteTasks(const QList<TDTask*>& tasks) {
    // One reload follows all the deletions, after observing resumes and pending changes are
    // processed.
    unregisterForMOCObserving();
    for (TDTask* task : tasks)
        if (!task->isDeleted()) task->deleteObject();
    registerForMOCObserving();
    if (m_context) m_context->processPendingChanges();
    reload();
}

// The row itself or the nearest selectable one above it; with none, the first one below.
void TDTasksController::p_selectRowUpward(qsizetype row) {
    TDTaskPresentation* shown = presentation();
    if (!shown) return;
    const QList<TDTaskRowItem> rows = shown->rowItems();
    // A row past the end starts at the last row. A negative row skips the upward search.
    for (qsizetype r = std::min(row, rows.size() - 1); r >= 0; --r)
        if (shouldSelectItem(rows.at(r))) {
            shown->selectItems({rows.at(r)}, true);
            return;
        }
    // The fallback search below starts at 0 for a negative row.
    for (qsizetype r = std::max<qsizetype>(row + 1, 0); r < rows.size(); ++r)
        if (shouldSelectItem(rows.at(r))) {
            shown->selectItems({rows.at(r)}, true);
            return;
        }
    shown->deselectAll();
}

void TDTasksController::remove() {
    // The card drops first, then its task goes.
    if (m_mode == TDTasksMode::Cards && m_cardDeck) return m_cardDeck->deleteCard();
    TDTaskPresentation* shown = presentation();
    const QList<TDTask*> tasks = selection();
    if (!shown || tasks.isEmpty()) return;
    // Measured before the rows change. Minus one below makes the search begin just above the
    // deleted block.
    const qsizetype row = firstSelectedRow(shown->rowItems(), shown->selectedItems());
    finishEditing();
    shown->deselectAll();
    p_deleteTasks(tasks);
    // If the first deleted row was 0, the search starts at -1 and so takes the first selectable
    // row from the top.
    p_selectRowUpward(row - 1);
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Delete"));
}

// Backspace in the outline or in an empty title: Delete, but not in the archive.
void TDTasksController::deleteBackward() {
    if (refuseInArchivedGroup()) return;
    remove();
}

// Deletes the given tasks without touching the selection or checking for cards or the archive.
void TDTasksController::deleteTasks(const QList<TDTask*>& tasks) {
    if (tasks.isEmpty()) return;
    finishEditing();
    p_deleteTasks(tasks);
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Delete"));
}

void TDTasksController::deleteForward() {
    TDTaskPresentation* shown = presentation();
    const QList<TDTask*> tasks = selection();
    if (!shown || tasks.isEmpty()) return;
    finishEditing();
    const QList<TDTaskRowItem> rows = shown->rowItems();
    const QList<TDTaskRowItem> selected = shown->selectedItems();
    qsizetype last = -1;
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (selected.contains(rows.at(row))) last = row;
    // The next row below that stays: it is found before the deletion changes the rows.
    TDTaskRowItem next;
    // Searches downward from just past the lowest selected row for a selectable, unselected row.
    for (qsizetype row = last + 1; row < rows.size(); ++row)
        if (shouldSelectItem(rows.at(row)) && !selected.contains(rows.at(row))) {
            TDTask* below = rows.at(row).task();
            bool doomed = false;
            // Rows under a deleted task are skipped.
            for (TDTask* task : tasks) doomed = doomed || below->isDescendantOf(task);
            if (doomed) continue;
            next = rows.at(row);
            break;
        }
    shown->deselectAll();
    p_deleteTasks(tasks);
    // A surviving row below wins. Otherwise the selection goes upward as in remove.
    if (next.task())
        shown->selectItems({next}, true);
    else
        p_selectRowUpward(firstSelectedRow(rows, selected) - 1);
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Delete"));
}

void TDTasksController::edit() {
    TDTaskPresentation* shown = presentation();
    if (!shown || shown->selectedItems().isEmpty()) return;
    shown->editItem(shown->selectedItems().first(), kTaskColumn, true);
}

void TDTasksController::editSelectedTask() {
    TDTaskPresentation* shown = presentation();
    if (!shown || shown->selectedItems().isEmpty()) return;
    shown->editItem(shown->selectedItems().first(), kTaskColumn, false);
}

void TDTasksController::editNote() {
    TDTaskPresentation* shown = presentation();
    if (!shown || shown->selectedItems().isEmpty()) return;
    shown->editNote(shown->selectedItems().first());
}

// Reveals a hidden column before opening its editor.
void TDTasksController::editColumn(int column) {
    TDTaskPresentation* shown = presentation();
    if (!shown || shown->selectedItems().isEmpty()) return;
    if (shown->isTaskColumnHidden(column)) shown->setTaskColumnHidden(column, false);
    shown->editItem(shown->selectedItems().first(), column, true);
}

void TDTasksController::doubleClickAction(const TDTaskRowItem& item, int column) {
    TDTaskPresentation* shown = presentation();
    if (!shown) return;
    if (item.isRoot()) {
        if (m_group && !m_group->isArchived()) addTask();
        return;
    }
    // The list column files the task into another list.
    if (column == 0) {
        shown->selectItems({item}, false);
        showFileToGroupWindow();
        return;
    }
    // Column 1 stays read-only for archived tasks. Negative columns are ignored.
    if (item.task() && column >= 0 && (column != 1 || !item.task()->isArchived()))
        shown->editItem(item, column, true);
}

void TDTasksController::tag() {
    if (refuseInArchivedGroup()) return;
    edit();
    // Opens the title editor and appends " /" after the existing text.
    if (TDTaskPresentation* shown = presentation()) shown->insertTextAtEndOfEditedText(QStringLiteral(" /"));
}

void TDTasksController::tagContext() {
    if (refuseInArchivedGroup()) return;
    edit();
    // Opens the title editor and appends " @" after the existing text.
    if (TDTaskPresentation* shown = presentation()) shown->insertTextAtEndOfEditedText(QStringLiteral(" @"));
}

// ---------------------------------------------------------------------------------------------------
// The commands the rows send: completion, cancellation and priorities.

// Nothing changes in the archive; the window shakes to say so.
bool TDTasksController::refuseInArchivedGroup() {
    // Returns true only for an existing archived group, after shaking the window.
    if (!m_group || !m_group->isArchived()) return false;
    if (m_feedback) m_feedback->shakeWindow();
    return true;
}

void TDTasksController::beep() {
    if (m_feedback)
        m_feedback->beep();
    else
        playBeep();
}

void TDTasksController::toggleCompletionOfTasks(const QList<TDTask*>& tasks) {
    finishEditing();
    if (refuseInArchivedGroup()) return;
    platform::UndoManager* undo = undoManager();
    const bool allCompleted =
        std::all_of(tasks.begin(), tasks.end(), [](TDTask* t) { return t->isCompleted(); });
    if (allCompleted) {
        for (TDTask* task : tasks) task->setCompleted(false);
        if (undo) undo->setActionName(tr("Mark as Incomplete"));
        return;
    }
    qsizetype completed = 0;
    for (TDTask* task : tasks)
        if (!task->isCompleted()) {
            task->setCompleted(true);
            ++completed;
        }
    if (undo) undo->setActionName(tr("Mark as Completed"));
    // The sound plays only if this call completed at least one task.
    if (completed > 0) playTaskCompletedSoundForTasks(tasks);
}

void TDTasksController::toggleCancellationOfTasks(const QList<TDTask*>& tasks) {
    finishEditing();
    if (refuseInArchivedGroup()) return;
    platform::UndoManager* undo = undoManager();
    // Observing stays off from before the first change until just before the reload.
    unregisterForMOCObserving();
    const bool allCanceled =
        std::all_of(tasks.begin(), tasks.end(), [](TDTask* t) { return t->isCanceled(); });
    for (TDTask* task : tasks)
        if (allCanceled || !task->isCanceled()) task->setCanceled(!allCanceled);
    if (undo) undo->setActionName(allCanceled ? tr("Un-Cancel") : tr("Cancel"));
    // The changes reach the collections before the one reload.
    if (TDManagedObjectContext* context = managedObjectContext()) context->processPendingChanges();
    registerForMOCObserving();
    reload();
}

namespace {

qint64 assignedPriority(qint64 current, qint64 priority) {
    Q_UNUSED(current);
    // Any negative priority becomes 0. Larger values are not clamped here.
    return priority < 0 ? 0 : priority;
}

qint64 adjustedPriority(qint64 current, qint64 step) {
    if (current == 0) return 0;
    // For example, current 5 with step -2 gives 7, and current 0 stays 0.
    return std::clamp<qint64>(current - step, 1, 9);
}

}  // namespace

void TDTasksController::assignPriority(qint64 priority) {
    p_changePriorities([priority](qint64 current) { return assignedPriority(current, priority); });
}

void TDTasksController::adjustPriority(qint64 step) {
    p_changePriorities([step](qint64 current) { return adjustedPriority(current, step); });
}

void TDTasksController::p_changePriorities(const std::function<qint64(qint64)>& newPriority) {
    if (refuseInArchivedGroup()) return;
    m_changeGroupToRestoreSelection = true;
    TDTaskPresentation* shown = presentation();
    QVariant interrupted;
    // Keeps the interrupted editor's state to resume after the changes.
    if (shown && shown->editedRow() >= 0) interrupted = shown->interruptEditing();
    const bool keepsSelection = sortingAttribute() == QLatin1String("priority") ||
                                sortingAttribute() == QLatin1String("modifiedDate");
    if (keepsSelection && shown) shown->saveSelection();

    bool changed = false;
    for (TDTask* task : selection()) {
        const qint64 priority = newPriority(task->priority());
        // Unchanged values are not written, and changed decides the undo name.
        if (priority == task->priority()) continue;
        task->setPriority(priority);
        changed = true;
    }
    if (keepsSelection && shown) {
        if (TDManagedObjectContext* context = managedObjectContext()) context->processPendingChanges();
        shown->restoreAndShowSelection();
    }
    if (shown) shown->clearTrackingRowAndColumn();
    if (changed)
        if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Change Priority"));
    if (interrupted.isValid() && shown) shown->resumeEditing(interrupted);
}

// ---------------------------------------------------------------------------------------------------
// Completing and cancelling the selection, estimates and dates, the today toggles, links and timing.

// In Today grouped by date a closed task leaves its section: the selection goes on to the next task row,
// as Down would take it past section headers, or back to the task before when that one is closed already.
void TDTasksController::p_shuffleSelectionBeforeClosing() {
    TDTaskPresentation* shown = presentation();
    if (!shown) return;
    const QList<TDTaskRowItem> rows = shown->rowItems();
    const QList<TDTaskRowItem> selected = shown->selectedItems();
    if (selected.isEmpty()) return;
    // Only the first selected row moves. If it is not among the rows, nothing happens.
    const qsizetype row = rows.indexOf(selected.first());
    if (row < 0) return;
    const auto selectable = [&](qsizetype r) { return shouldSelectItem(rows.at(r)); };
    // Skips headers and other unselectable rows. With rows [task, header, task] and the first
    // selected, next becomes 2.
    qsizetype next = row + 1;
    while (next < rows.size() && !selectable(next)) ++next;
    // With no selectable row below, the selection stays put. The upward search is reached only
    // when the next task is already completed.
    if (next >= rows.size()) return;
    if (!rows.at(next).task()->isCompleted()) return shown->selectItems({rows.at(next)}, false);
    qsizetype previous = row - 1;
    while (previous >= 0 && !selectable(previous)) --previous;
    // If there is no selectable row above either, the selection is left as it was.
    if (previous >= 0) shown->selectItems({rows.at(previous)}, false);
}

void TDTasksController::toggleCompleted() {
    if (m_mode == TDTasksMode::Cards && m_cardDeck) return m_cardDeck->toggleCompleted();
    const QList<TDTask*> tasks = selection();
    if (tasks.isEmpty()) return;
    if (refuseInArchivedGroup()) return;
    // The shuffle runs only in Today grouped by due or start date, and only when the first task is
    // about to be completed. It runs before the toggle changes the rows.
    if (m_group && m_group->isTodayGroup() && tasks.first()->isIncomplete() &&
        groupingAttribute() == QLatin1String("dueOrStartDate"))
        p_shuffleSelectionBeforeClosing();
    toggleCompletionOfTasks(tasks);
}

void TDTasksController::toggleCanceled() {
    if (m_mode == TDTasksMode::Cards && m_cardDeck) return m_cardDeck->toggleCanceled();
    const QList<TDTask*> tasks = selection();
    if (tasks.isEmpty()) return;
    // No shuffle in an archived group. The archive refusal itself comes from
    // toggleCancellationOfTasks.
    if (m_group && !m_group->isArchived() && m_group->isTodayGroup() && tasks.first()->isIncomplete())
        p_shuffleSelectionBeforeClosing();
    toggleCancellationOfTasks(tasks);
}

void TDTasksController::adjustEstimatedTime(qint64 seconds) {
    finishEditing();
    if (refuseInArchivedGroup()) return;
    m_changeGroupToRestoreSelection = true;
    TDTaskPresentation* shown = presentation();
    const bool keepsSelection = sortingAttribute() == QLatin1String("estimatedTime") && shown;
    if (keepsSelection) shown->saveSelection();
    for (TDTask* task : selection()) {
        // Calculated estimates are left as they are.
        if (task->estimatedTimeIsCalculated()) continue;
        // The estimate is clamped at 0. For example, 600 seconds with -900 gives 0, and an
        // unchanged value is not written.
        const double estimate = std::max(0.0, task->estimatedTime() + double(seconds));
        if (estimate != task->estimatedTime()) task->setEstimatedTime(estimate);
    }
    if (keepsSelection) {
        if (m_context) m_context->processPendingChanges();
        shown->restoreAndShowSelection();
    }
    if (platform::UndoManager* undo = undoManager())
        undo->setActionName(TDLocalizedString("Change Estimated Time"));
}

void TDTasksController::p_changeDates(const QString& key, const QString& undoName,
                                      const std::function<QDateTime(const QDateTime&)>& newDate) {
    finishEditing();
    if (refuseInArchivedGroup()) return;
    m_changeGroupToRestoreSelection = true;
    TDTaskPresentation* shown = presentation();
    // The selection is kept only when the list is sorted by the date being changed.
    const bool keepsSelection = sortingAttribute() == key && shown;
    if (keepsSelection) shown->saveSelection();
    // Any key other than "dueDate" changes the start date.
    const bool due = key == QLatin1String("dueDate");
    for (TDTask* task : selection()) {
        // Every selected task is written, even when the new date equals the old one.
        const QDateTime date = newDate(due ? task->dueDate() : task->startDate());
        if (due)
            task->setDueDate(date);
        else
            task->setStartDate(date);
    }
    if (keepsSelection) {
        if (m_context) m_context->processPendingChanges();
        shown->restoreAndShowSelection();
    }
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(undoName);
}

void TDTasksController::adjustDueDate(qint64 days) {
    p_changeDates(QStringLiteral("dueDate"), TDLocalizedString("Change Due Date"),
                  [days](const QDateTime& date) {
                      // An undated task counts from the start of today, so adjusting by 1 moves it
                      // to tomorrow.
                      const QDateTime from =
                          date.isValid() ? date : dates::dateAtStartOfDay(TDClock::currentDateTime());
                      return dates::dateByAddingDays(from, days);
                  });
}

void TDTasksController::adjustStartDate(qint64 days) {
    p_changeDates(QStringLiteral("startDate"), TDLocalizedString("Change Start Date"),
                  [days](const QDateTime& date) {
                      const QDateTime from =
                          date.isValid() ? date : dates::dateAtStartOfDay(TDClock::currentDateTime());
                      return dates::dateByAddingDays(from, days);
                  });
}

void TDTasksController::p_toggleToday(const QString& key, const QString& setName, const QString& clearName) {
    finishEditing();
    if (refuseInArchivedGroup()) return;
    m_changeGroupToRestoreSelection = true;
    TDTaskPresentation* shown = presentation();
    const bool keepsSelection = sortingAttribute() == key && shown;
    if (keepsSelection) shown->saveSelection();
    const bool due = key == QLatin1String("dueDate");
    // Comparisons below are against midnight exactly. A task due today at 15:00 is not equal to
    // today, so it counts as unset and gets moved to midnight.
    const QDateTime today = dates::dateAtStartOfDay(TDClock::currentDateTime());
    QList<TDTask*> tasks;
    // A running timer's task is left alone.
    for (TDTask* task : selection())
        if (!task->isTiming()) tasks.append(task);
    const auto dateOf = [due](const TDTask* task) { return due ? task->dueDate() : task->startDate(); };
    const auto setDate = [due](TDTask* task, const QDateTime& date) {
        if (due)
            task->setDueDate(date);
        else
            task->setStartDate(date);
    };
    // Setting if any task lacks the date or has a different one. Only when every task is already
    // exactly today are the dates cleared.
    const bool setting = std::any_of(tasks.begin(), tasks.end(), [&](const TDTask* task) {
        return !dateOf(task).isValid() || dateOf(task) != today;
    });
    bool changed = false;
    for (TDTask* task : std::as_const(tasks)) {
        if (setting) {
            if (dateOf(task) == today) continue;
            // A completed task is reopened when set to today.
            if (task->isCompleted()) task->setCompleted(false);
            setDate(task, today);
            changed = true;
        } else if (dateOf(task).isValid() && dateOf(task) <= today) {
            setDate(task, QDateTime());
            changed = true;
        }
    }
    if (keepsSelection) {
        if (m_context) m_context->processPendingChanges();
        shown->restoreAndShowSelection();
    }
    // The undo name follows the direction. There is none when nothing changed, for example when
    // every selected task is being timed.
    if (changed)
        if (platform::UndoManager* undo = undoManager()) undo->setActionName(setting ? setName : clearName);
}

void TDTasksController::toggleStartToday() {
    p_toggleToday(QStringLiteral("startDate"), tr("Start Today"), tr("Don't Start Today"));
}

void TDTasksController::toggleDueToday() {
    p_toggleToday(QStringLiteral("dueDate"), tr("Mark Due Today"), tr("Mark Not Due Today"));
}

// A negative atMost means no limit. Links come in selection order, then in note order within each
// task.
QList<TDNoteLink> TDTasksController::selectedLinks(qsizetype atMost) const {
    QList<TDNoteLink> links;
    for (TDTask* task : selection()) {
        for (const TDNoteLink& link : TDLinksInNotes(task)) {
            links.append(link);
            if (atMost >= 0 && links.size() >= atMost) return links;
        }
    }
    return links;
}

void TDTasksController::openLinks(bool inBackground) {
    if (!m_linkOpener) return;
    for (const TDNoteLink& link : selectedLinks()) {
        // A declined confirmation skips only that link, and the rest still open.
        if (TDLinkNeedsConfirmation(link.url) && !m_linkOpener->confirmOpening(link.url)) continue;
        m_linkOpener->openLink(link, inBackground);
    }
}

void TDTasksController::openLink(const TDNoteLink& link) {
    if (!m_linkOpener) return;
    if (TDLinkNeedsConfirmation(link.url) && !m_linkOpener->confirmOpening(link.url)) return;
    // A single link always opens in the foreground.
    m_linkOpener->openLink(link, false);
}

void TDTasksController::beginTiming() {
    const QList<TDTask*> selected = selection();
    if (selected.isEmpty()) return;
    finishEditing();
    if (refuseInArchivedGroup()) return;
    // Only the first selected task is timed.
    TDTask* task = selected.first();
    // Without a timer controller the command only beeps.
    if (!m_timer) {
        beep();
        return;
    }
    // Beginning again on the task already being timed does nothing.
    if (!m_timer->isTimingTask(task)) m_timer->beginTiming(task);
}

void TDTasksController::showFileToGroupWindow() {
    const QList<TDTask*> selected = selection();
    // Filing needs a selection and a window that is not quick entry. Otherwise it beeps.
    if (selected.isEmpty() || !m_window || m_window->isQuickEntry()) {
        beep();
        return;
    }
    finishEditing();
    m_window->showFileToGroupWindow(selected, m_mode);
}

void TDTasksController::stopTiming() {
    // Does nothing without a timer controller.
    if (m_timer) m_timer->stopAndClose();
}
