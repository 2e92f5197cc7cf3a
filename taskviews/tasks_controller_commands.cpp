// The commands the rows send: completion, cancellation and priorities.
#include "taskviews/tasks_controller.h"

#include "model/group.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/task_feedback.h"
#include "taskviews/task_presentation.h"

#include <algorithm>

// Nothing changes in the archive; the window shakes to say so.
bool TDTasksController::refuseInArchivedGroup() {
    // An absent group counts as not archived, so the caller carries on. Only an archived group
    // returns true, and it shakes the window first when a feedback object is set.
    if (!m_group || !m_group->isArchived()) return false;
    if (m_feedback) m_feedback->shakeWindow();
    return true;
}

// With no feedback object attached, the sound comes from playBeep instead.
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
    // This test decides the direction. If every task is complete, all are reopened. Otherwise only
    // the open ones are completed. An empty list passes std::all_of, so it only names the undo
    // action "Mark as Incomplete".
    const bool allCompleted =
        std::all_of(tasks.begin(), tasks.end(), [](TDTask* t) { return t->isCompleted(); });
    if (allCompleted) {
        for (TDTask* task : tasks) task->setCompleted(false);
        if (undo) undo->setActionName(tr("Mark as Incomplete"));
        return;
    }
    // Counts only the tasks this call completes. For two selected tasks, one done and one open,
    // completed ends at 1, so the sound plays. If none changed, it stays silent.
    qsizetype completed = 0;
    for (TDTask* task : tasks)
        if (!task->isCompleted()) {
            task->setCompleted(true);
            ++completed;
        }
    if (undo) undo->setActionName(tr("Mark as Completed"));
    if (completed > 0) TDTask::playTaskCompletedSoundForTasks(tasks);
}

void TDTasksController::toggleCancellationOfTasks(const QList<TDTask*>& tasks) {
    finishEditing();
    if (refuseInArchivedGroup()) return;
    platform::UndoManager* undo = undoManager();
    // Observing stays off while the flags change and comes back on just before the single reload.
    unregisterForMOCObserving();
    const bool allCanceled =
        std::all_of(tasks.begin(), tasks.end(), [](TDTask* t) { return t->isCanceled(); });
    // This follows the completion rule. If all are canceled, each is un-canceled. Otherwise only
    // the uncanceled ones are set. For three tasks with one canceled, the other two get
    // setCanceled(true).
    for (TDTask* task : tasks)
        if (allCanceled || !task->isCanceled()) task->setCanceled(!allCanceled);
    if (undo) undo->setActionName(allCanceled ? tr("Un-Cancel") : tr("Cancel"));
    // The changes reach the collections before the one reload.
    if (TDManagedObjectContext* context = managedObjectContext()) context->processPendingChanges();
    registerForMOCObserving();
    reload();
}

namespace {

// The current value is ignored. A negative request becomes 0, and any other value passes through
// unclamped.
qint64 assignedPriority(qint64 current, qint64 priority) {
    Q_UNUSED(current);
    return priority < 0 ? 0 : priority;
}

qint64 adjustedPriority(qint64 current, qint64 step) {
    // Priority 0 stays 0, so adjusting moves only tasks that already have one. Otherwise the step
    // is subtracted and the result is clamped to 1..9. For example, 3 with step 1 gives 2, 1 with
    // step 1 gives 0 and so 1, and 8 with step -3 gives 11 and so 9.
    if (current == 0) return 0;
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
    // An open editor is suspended here and resumed at the end, after the priorities are written.
    if (shown && shown->editedRow() >= 0) interrupted = shown->interruptEditing();
    // Under these two sortings, the change can reorder the rows, so the selection is saved first.
    // Pending changes are processed before it is restored.
    const bool keepsSelection = sortingAttribute() == QLatin1String("priority") ||
                                sortingAttribute() == QLatin1String("modifiedDate");
    if (keepsSelection && shown) shown->saveSelection();

    bool changed = false;
    for (TDTask* task : selection()) {
        const qint64 priority = newPriority(task->priority());
        // Tasks whose value would not change are skipped. For a selection of priority-0 tasks
        // under adjustPriority, changed stays false and no undo name is set.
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
