// The balloons of the outline's date and estimate cells: opened a moment after typing pauses, fed with what
// is typed, and their pick written to the cell they were opened for.
#include "controls/gui/balloon_panel.h"
#include "controls/gui/date_completion_view_controller.h"
#include "taskviews/gui/completion_balloons.h"
#include "taskviews/gui/recurrence_edit_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/task_cell_values.h"
#include "taskviews/task_tree_model.h"

#include <QTextCursor>
#include <QTimer>

// With no editor this answers true; otherwise the column and the editor's current text decide,
// through TDTaskCellReadsText.
bool TDTasksViewEditing::editedCellReadsText() const {
    const TDTasksViewTextView* editor = currentEditor();
    return !editor || TDTaskCellReadsText(TDTaskColumn(m_column), editor->editedText());
}

void TDTasksViewEditing::editorTextDidChange(TDTasksViewTextView* editor) {
    // Text changes from any editor other than the current one are ignored.
    if (editor != currentEditor()) return;
    // The editor is resized to its new text before anyone hears of the change.
    updateEditorGeometry();
    Q_EMIT editedTextChanged();
    TDBalloonPanel* panel = TDTaskTreeModel::isDateColumn(m_column)       ? m_datePanel.data()
                            : m_column == TDTaskTreeModel::EstimateColumn ? m_estimatePanel.data()
                                                                          : nullptr;
    // Only date and estimate cells have balloons; for a title cell `panel` is nullptr and nothing
    // more happens.
    if (!TDTaskTreeModel::isDateColumn(m_column) && m_column != TDTaskTreeModel::EstimateColumn) return;
    // An open balloon is fed the typed text directly, and the pop-up timer is not started again.
    if (panel && panel->isVisible() && panel->viewController()) {
        panel->viewController()->setStringValue(editor->editedText());
        return;
    }
    // Otherwise the timer starts, so the balloon opens only once typing pauses.
    TDStartBalloonPopUpTimer(*m_popUpTimer);
}

bool TDTasksViewEditing::isBalloonPending() const {
    return m_popUpTimer->isActive();
}

void TDTasksViewEditing::firePopUpTimer() {
    // With no balloon pending, nothing opens; the timer is stopped first so it cannot open a
    // second balloon later.
    if (!m_popUpTimer->isActive()) return;
    m_popUpTimer->stop();
    p_openBalloon();
}

void TDTasksViewEditing::p_openBalloon() {
    TDTasksViewTextView* editor = currentEditor();
    // The cell is found from the edited task's current row, so it follows the row after a reset;
    // with no editor or no row, no balloon opens.
    const QModelIndex cell = p_itemOfTask(m_task).siblingAtColumn(m_column);
    if (!editor || !cell.isValid()) return;
    const QRect cellRect = m_view.visualRect(cell);
    const QRect target(m_view.viewport()->mapToGlobal(cellRect.topLeft()), cellRect.size());
    // The balloon points just under the middle of the cell: a cell at global (500,300) of 80×20
    // gives target.center().x() 539 and bottom 319, so location (539, 320).
    const QPoint location(target.center().x(), target.bottom() + 1);
    // The target is recorded now, so a later pick still reaches this cell even if editing has
    // moved on.
    m_balloonTask = m_task;
    m_balloonColumn = m_column;
    // Any column that is not a date column gets the estimate balloon.
    if (!TDTaskTreeModel::isDateColumn(m_column)) {
        TDShowEstimateBalloon(m_estimatePanel, &m_view, location, target, this, editor->editedText());
        return;
    }
    // Each date balloon gets a fresh controller whose delegate is this object, so its picks arrive
    // in completionViewController.
    auto* controller = new TDDateCompletionViewController;
    controller->setDelegate(this);
    connect(controller, &TDDateCompletionViewController::recurrenceToggled, this, [this] {
        // The panel is checked because the QPointer is null once the panel has been destroyed.
        if (m_datePanel) TDRecurrenceEditView::showInBalloon(*m_datePanel, m_view.tasksController());
    });
    TDShowDateBalloon(m_datePanel, &m_view, location, target, controller, editor->editedText());
}

void TDTasksViewEditing::closeBalloons() {
    if (m_datePanel) m_datePanel->orderOut();
    if (m_estimatePanel) m_estimatePanel->orderOut();
}

void TDTasksViewEditing::completionViewController(TDCompletionViewController* controller,
                                                  const QVariant& value, bool finished) {
    TDTask* task = m_balloonTask;
    const int column = m_balloonColumn;
    // No recorded target (cleared after a finished pick) or a deleted task: the value is dropped.
    if (!task || task->isDeleted()) return;
    // The controller's class tells a date value from an estimate.
    const bool date = qobject_cast<TDDateCompletionViewController*>(controller) != nullptr;
    const QString text = TDBalloonValueText(date, value);
    const bool editingThatCell = m_task == task && m_column == column;
    // While the pick is only previewed, and only if its cell is still being edited, the editor
    // shows it with the caret at the end.
    if (editingThatCell && !finished) {
        currentEditor()->setEditedText(text);
        currentEditor()->moveCursor(QTextCursor::End);
    }
    if (!finished) return;
    // The picked value, not the typed text, is the edit; it goes to the cell the balloon was opened
    // for, whatever is being edited by now.
    if (editingThatCell) endEditing(false);
    // The value is written only after the editor has closed without writing, so the typed text
    // cannot land on top of it.
    TDSetTaskCellValue(task, TDTaskColumn(column), value);
    // Cleared so that a stray later call is dropped by the check above.
    m_balloonTask = nullptr;
    m_balloonColumn = -1;
}
