// Adding tasks: New Task, New Child Task and Return in the outline.
#include "taskviews/tasks_controller.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/smart_folder.h"
#include "model/sync_set.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/task_feedback.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_window_context.h"

namespace {

bool isTodayOrUpcoming(const TDGroup* group) {
    return group && (group->isTodayGroup() || group->isUpcomingGroup());
}

}  // namespace

// Unlike p_validateForAddingTask, this check has no side effects and also refuses archived groups.
// Today and Upcoming are allowed before the smart-folder test, so they pass even though addTask
// treats them as smart folders. A folder allows adding only when something is selected in the
// presentation, because a new task needs a spot beside an existing row.
bool TDTasksController::canAddTask() const {
    if (!m_group) return false;
    if (isTodayOrUpcoming(m_group)) return true;
    if (m_group->isFolder() && (!presentation() || presentation()->selectedItems().isEmpty())) return false;
    if (m_group->isSmartFolder()) return false;
    return !m_group->isArchived();
}

// Applies the same rules as canAddTask but gives feedback. A folder with no selection only beeps,
// while a smart folder beeps and also shows a message sheet when feedback is available. Archived
// groups are not checked here; the callers check them through refuseInArchivedGroup where they
// need to.
bool TDTasksController::p_validateForAddingTask() {
    if (!m_group) return false;
    if (isTodayOrUpcoming(m_group)) return true;
    if (m_group->isFolder() && (!presentation() || presentation()->selectedItems().isEmpty())) {
        beep();
        return false;
    }
    if (m_group->isSmartFolder()) {
        beep();
        if (m_feedback) m_feedback->showMessageSheet(tr("You cannot add tasks here"));
        return false;
    }
    return true;
}

// An empty task is neither saved nor sent for sync until the user gives it a title: the insertion is
// processed inside the bracket, so it schedules no autosave.
void TDTasksController::p_openNewTaskBracket() {
    // Every call must be paired with p_closeNewTaskBracket, including on early returns. Otherwise
    // autosave and sync adding stay switched off.
    if (m_context) m_context->setDontTriggerSaveOnChange(true);
    if (TDLibrary* lib = library())
        if (TDSyncSet* journal = lib->corvaneSyncSet(false)) journal->setAddingDisabled(true);
}

void TDTasksController::p_closeNewTaskBracket() {
    if (m_context) {
        // Pending changes are processed while autosave is still suppressed, so the new task's
        // insertion does not trigger a save.
        m_context->processPendingChanges();
        m_context->setDontTriggerSaveOnChange(false);
    }
    if (TDLibrary* lib = library())
        if (TDSyncSet* journal = lib->corvaneSyncSet(false)) journal->setAddingDisabled(false);
}

// Focus leaves the filter field before the filter is cleared, so that the new row can be edited,
// and the empty-titled task is not hidden by a title filter.
void TDTasksController::p_clearTitleFilterForNewTask() {
    if (m_window && m_window->isTitleFilterFieldFirstResponder()) m_window->focusInitialFirstResponder();
    if (isFilteringByTitle()) {
        m_filter->setTitleString(QString());
        setTitleFilterPredicate({});
    }
}

// The task starts with no parent, an empty title and the tags the view is currently filtered by. A
// caller must place it and then check the result through p_placedNewTask.
TDTask* TDTasksController::p_createNewTask() {
    TDTask* task = library()->createOrphanTask();
    task->setTitle(QString());
    task->addTags(QList<TDTag*>(filterTags().begin(), filterTags().end()));
    return task;
}

// sibling must be non-null. When the view is sorted by priority, the new task gets the sibling's
// priority so it sorts next to it.
TDTask* TDTasksController::p_insertNewTaskAfter(TDTask* sibling) {
    TDTask* task = p_createNewTask();
    // Only the priority is carried over: a date copied from the row above would surprise.
    if (sortingAttribute() == QLatin1String("priority")) task->setPriority(sibling->priority());
    sibling->insertSibling(task, true);
    // In a tag view the task is also added to the tag's own ordering, but only if the sibling
    // insertion gave it a parent.
    if (m_group && m_group->isTag() && task->parentObject()) (void)m_group->orderedTasks()->addObject(task);
    return p_placedNewTask(task);
}

TDTask* TDTasksController::p_insertNewChildTask(TDTask* parent) {
    TDTask* task = p_createNewTask();
    (void)parent->orderedTasks()->insertObject(task, 0);  // the collection logs a refusal
    return p_placedNewTask(task);
}

// If the insertion was refused, the task still has no parent, so it is deleted and nullptr is
// returned with a beep. Callers treat nullptr as failure.
TDTask* TDTasksController::p_placedNewTask(TDTask* task) {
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
    // Returns nullptr without opening the bracket when there is no library, task is null, or the
    // group is archived.
    if (!library() || !task || refuseInArchivedGroup()) return nullptr;
    p_openNewTaskBracket();
    // The undo name and selection are applied only on success, but the bracket is closed either
    // way.
    TDTask* added = insert(task);
    if (added) {
        if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("New Task"));
        if (m_context) m_context->processPendingChanges();
        setSelection({added});
    }
    p_closeNewTaskBracket();
    return added;
}

void TDTasksController::addTask() {
    if (!library() || !p_validateForAddingTask()) return;
    finishEditing();
    p_clearTitleFilterForNewTask();
    // The new task is inserted at the top of the current group and inherits its tags from there.
    m_changeGroupToRestoreSelection = true;
    p_openNewTaskBracket();
    TDTask* task = p_createNewTask();
    (void)m_group->orderedTasks()->insertObject(task, 0);  // the collection logs a refusal
    task->inheritTags();
    // Today and Upcoming date the new task so that it shows there (and file it in the Inbox).
    if (auto* dated = dynamic_cast<TDSmartFolder*>(m_group); dated && isTodayOrUpcoming(m_group))
        dated->dropTasks({task});
    // A tag or smart folder gives no list: the task waits in the Inbox.
    if (!task->list())
        if (TDGroup* inbox = library()->inboxGroup()) (void)inbox->orderedTasks()->insertObject(task, 0);
    // Pending changes are processed first so the presentation has a row for the task before it is
    // selected and put into editing.
    if (m_context) m_context->processPendingChanges();
    if (TDTaskPresentation* shown = presentation()) shown->selectItems({TDTaskRowItem::task(task)}, true);
    editSelectedTask();
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("New Task"));
    p_closeNewTaskBracket();
}

void TDTasksController::addTaskBelow() {
    // This validates once here and again inside insertNewline(false).
    if (!p_validateForAddingTask()) return;
    finishEditing();
    insertNewline(false);
}

void TDTasksController::addChildTask() {
    const QList<TDTask*> selected = selection();
    if (!library() || selected.isEmpty()) return;
    // The first selected task becomes the parent.
    TDTask* parent = selected.first();
    finishEditing();
    p_clearTitleFilterForNewTask();
    p_openNewTaskBracket();
    TDTask* task = p_insertNewChildTask(parent);
    // On failure the bracket is closed before returning.
    if (!task) return p_closeNewTaskBracket();
    if (m_context) m_context->processPendingChanges();
    if (TDTaskPresentation* shown = presentation()) {
        // The parent is expanded so the new first child is visible and can be selected.
        if (!shown->isRowItemExpanded(TDTaskRowItem::task(parent)))
            shown->expandRowItem(TDTaskRowItem::task(parent));
        shown->selectItems({TDTaskRowItem::task(task)}, true);
    }
    editSelectedTask();
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("New Child Task"));
    p_closeNewTaskBracket();
}

void TDTasksController::insertNewline(bool shift) {
    if (refuseInArchivedGroup()) return;
    // With shift, the adding checks are skipped here because the shift path ends in addChildTask.
    if (!shift && !p_validateForAddingTask()) return;
    if (!library()) return;
    m_changeGroupToRestoreSelection = true;
    const QList<TDTask*> selected = selection();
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
    // The new task becomes the first child only when the sibling's row is expanded and actually
    // has subtasks. Otherwise it goes directly after the sibling.
    const bool expanded =
        shown && shown->isRowItemExpanded(TDTaskRowItem::task(sibling)) && sibling->hasSubtasks();
    // In Today or Upcoming, Return on a top-level row that is not expanded adds a fresh dated task
    // through addTask instead of a sibling.
    if (!expanded && !sibling->parentTask() && isTodayOrUpcoming(m_group)) {
        addTask();
        return;
    }
    if (isFilteringByTitle()) {
        m_filter->setTitleString(QString());
        setTitleFilterPredicate({});
    }
    p_openNewTaskBracket();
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
