// What the outline tells screen readers beyond what Qt's tree tells by itself: the title cell takes the
// focus, a task's checkbox turns, a row's sub-tasks fold open or shut.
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
                if (!QAccessible::isActive() || !titles ||
                    !(roles.isEmpty() || roles.contains(Qt::CheckStateRole)))
                    return;
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    p_announceStateChange(topLeft.siblingAtRow(row), true, false);
            });
}

void TDTasksView::p_announceStateChange(const QModelIndex& index, bool checked, bool expanded) {
    if (!QAccessible::isActive() || !index.isValid()) return;
    if (checked && !p_task(index)) return;
    const int row = rowForItem(index.siblingAtColumn(0));
    if (row < 0) return;
    QAccessible::State changed;
    changed.checked = checked;
    changed.expanded = expanded;
    QAccessibleStateChangeEvent event(this, changed);
    // Qt's tree numbers its cells row by row over every column, after the header's.
    event.setChild((row + 1) * m_model.columnCount() + TDTaskTreeModel::TaskColumn);
    QAccessible::updateAccessibility(&event);
}
