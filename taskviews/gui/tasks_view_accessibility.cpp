// What the outline tells screen readers beyond what its tree of cells tells by itself: the title cell takes
// the focus, a task's checkbox turns, a row's sub-tasks fold open or shut.
#include "controls/gui/accessibility_events.h"
#include "controls/gui/outline_accessible.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"

#include <QAccessible>

int TDTasksView::focusedColumn() const {
    // The title names the row; the list column may be hidden, and is blank on most rows.
    return isColumnHidden(TDTaskTreeModel::TaskColumn) ? TDExtendedOutlineView::focusedColumn()
                                                       : int(TDTaskTreeModel::TaskColumn);
}

void TDTasksView::p_followAccessibleStates() {
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { p_announceStateChange(index, false, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { p_announceStateChange(index, false, true); });
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                const bool titles = topLeft.column() <= TDTaskTreeModel::TaskColumn &&
                                    bottomRight.column() >= TDTaskTreeModel::TaskColumn;
                if (!TDAccessibilityEventsHeard() || !titles ||
                    !(roles.isEmpty() || roles.contains(Qt::CheckStateRole)))
                    return;
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    p_announceCheckChange(topLeft.siblingAtRow(row));
            });
    // A task met again after these may be another at the same address.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { m_spokenCheckStates.clear(); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, [this] { m_spokenCheckStates.clear(); });
}

void TDTasksView::p_announceCheckChange(const QModelIndex& index) {
    const TDTask* task = p_task(index);
    if (!task) return;
    const int state = index.siblingAtColumn(TDTaskTreeModel::TaskColumn).data(Qt::CheckStateRole).toInt();
    const auto spoken = m_spokenCheckStates.constFind(task);
    if (spoken != m_spokenCheckStates.cend() && *spoken == state) return;
    m_spokenCheckStates.insert(task, state);
    p_announceStateChange(index, true, false);
}

void TDTasksView::p_announceStateChange(const QModelIndex& index, bool checked, bool expanded) {
    if (!TDAccessibilityEventsHeard() || !index.isValid()) return;
    // The checkbox is the title cell's; the folding, the cell's that names the row.
    const int child = TDOutlineAccessibleChild(
        *this, index.siblingAtColumn(checked ? int(TDTaskTreeModel::TaskColumn) : focusedColumn()));
    if (child < 0) return;
    QAccessible::State changed;
    changed.checked = checked;
    changed.expanded = expanded;
    QAccessibleStateChangeEvent event(this, changed);
    event.setChild(child);
    TDSendAccessibilityEvent(event);
}
