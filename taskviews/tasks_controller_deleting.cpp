// Deleting tasks, starting in-place editing and typing tag markers.
#include "taskviews/tasks_controller.h"

#include "model/group.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/card_deck.h"
#include "taskviews/task_presentation.h"

#include <QSet>

namespace {

// The column that edit and editSelectedTask open on the first selected item.
constexpr int kTaskColumn = 2;

// Gives the earliest index in rows whose item is selected, or -1 when none is. With rows A, B, C
// and B and C selected, it returns 1.
qsizetype firstSelectedRow(const QList<TDTaskRowItem>& rows, const QList<TDTaskRowItem>& selected) {
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (selected.contains(rows.at(row))) return row;
    return -1;
}

}  // namespace

void TDTasksController::p_deleteTasks(const QList<TDTask*>& tasks) {
    // Observing is paused around the deletions. Pending changes are processed before the one
    // reload.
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
    // The start is clamped to the last row, so row 10 among 4 rows starts at 3. A negative row
    // skips this loop entirely.
    for (qsizetype r = std::min(row, rows.size() - 1); r >= 0; --r)
        if (shouldSelectItem(rows.at(r))) {
            shown->selectItems({rows.at(r)}, true);
            return;
        }
    // The downward search starts just below the row, or at 0 when the row is negative. For
    // example, row -1 starts at 0.
    for (qsizetype r = std::max<qsizetype>(row + 1, 0); r < rows.size(); ++r)
        if (shouldSelectItem(rows.at(r))) {
            shown->selectItems({rows.at(r)}, true);
            return;
        }
    // No selectable row remains, so the selection is cleared.
    shown->deselectAll();
}

void TDTasksController::remove() {
    // The card drops first, then its task goes.
    if (m_mode == TDTasksMode::Cards && m_cardDeck) return m_cardDeck->deleteCard();
    TDTaskPresentation* shown = presentation();
    const QList<TDTask*> tasks = selection();
    if (!shown || tasks.isEmpty()) return;
    // The row is found before deselecting and deleting, since both change what rowItems and
    // selectedItems report.
    const qsizetype row = firstSelectedRow(shown->rowItems(), shown->selectedItems());
    finishEditing();
    shown->deselectAll();
    p_deleteTasks(tasks);
    // The search starts one above the first deleted row. Deleting rows 3 and 4 tries row 2 and
    // upward, then the reloaded rows from 3 down. When row 0 was deleted, -1 goes straight to the
    // downward search from 0.
    p_selectRowUpward(row - 1);
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Delete"));
}

// Backspace in the outline or in an empty title: Delete, but not in the archive.
void TDTasksController::deleteBackward() {
    if (refuseInArchivedGroup()) return;
    remove();
}

// Unlike remove, this has no card or archive check and does not reselect anything afterwards.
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
    // Ends as the index of the lowest selected row, or -1 when none of the selected items is among
    // the rows.
    qsizetype last = -1;
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (selected.contains(rows.at(row))) last = row;
    // The next row below that stays: it is found before the deletion changes the rows.
    TDTaskRowItem next;
    for (qsizetype row = last + 1; row < rows.size(); ++row)
        if (shouldSelectItem(rows.at(row)) && !selected.contains(rows.at(row))) {
            TDTask* below = rows.at(row).task();
            bool doomed = false;
            // A row whose task descends from any task being deleted is passed over.
            for (TDTask* task : tasks) doomed = doomed || below->isDescendantOf(task);
            if (doomed) continue;
            next = rows.at(row);
            break;
        }
    shown->deselectAll();
    p_deleteTasks(tasks);
    // With no surviving row below, this falls back to remove's rule: search from the row above the
    // first selected one.
    if (next.task())
        shown->selectItems({next}, true);
    else
        p_selectRowUpward(firstSelectedRow(rows, selected) - 1);
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Delete"));
}

void TDTasksController::edit() {
    TDTaskPresentation* shown = presentation();
    if (!shown || shown->selectedItems().isEmpty()) return;
    // edit and editSelectedTask open the same column on the same item. They differ only in
    // editItem's last argument.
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

void TDTasksController::editColumn(int column) {
    TDTaskPresentation* shown = presentation();
    if (!shown || shown->selectedItems().isEmpty()) return;
    // A hidden column is shown first, so the editor has a visible cell to open in.
    if (shown->isTaskColumnHidden(column)) shown->setTaskColumnHidden(column, false);
    shown->editItem(shown->selectedItems().first(), column, true);
}

void TDTasksController::doubleClickAction(const TDTaskRowItem& item, int column) {
    TDTaskPresentation* shown = presentation();
    if (!shown) return;
    // A double click on the root row adds a task, unless there is no group or it is archived.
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
    // Negative columns are ignored. Column 1 is not edited for archived tasks.
    if (item.task() && column >= 0 && (column != 1 || !item.task()->isArchived()))
        shown->editItem(item, column, true);
}

void TDTasksController::tag() {
    if (refuseInArchivedGroup()) return;
    edit();
    // Appends a space and the marker to the edited text, so what is typed next follows it.
    if (TDTaskPresentation* shown = presentation()) shown->insertTextAtEndOfEditedText(QStringLiteral(" /"));
}

void TDTasksController::tagContext() {
    if (refuseInArchivedGroup()) return;
    edit();
    // Same as tag, with "@" as the marker.
    if (TDTaskPresentation* shown = presentation()) shown->insertTextAtEndOfEditedText(QStringLiteral(" @"));
}
