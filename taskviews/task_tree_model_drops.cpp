// The outline's drags and drops: the model hands rows to the tasks controller, which writes, judges
// and reads the data.
#include "taskviews/task_tree_model.h"

#include "taskviews/task_pasteboard.h"
#include "taskviews/tasks_controller.h"

#include <QMimeData>

#include <algorithm>
#include <vector>

// Drags and drops use the pasteboard's drag types, the same ones writeItems produces and
// validateDrop checks.
QStringList TDTaskTreeModel::mimeTypes() const {
    return TDTaskPasteboard::dragTypes();
}

// Rows leave a drag as a move or a copy; a link is offered only as a drop action.
Qt::DropActions TDTaskTreeModel::supportedDragActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

// A Link drop is let in here, and the controller's verdict decides it; only a Move reaches the
// controller as a move.
Qt::DropActions TDTaskTreeModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
}

QList<TDTaskRowItem> TDTaskTreeModel::itemsInRowOrder(const QModelIndexList& indexes) const {
    // No row can be read during a reset, so the list is empty and mimeData hands the controller no
    // items.
    if (p_refusesReadDuringReset()) return {};
    // Each row by its path of row numbers from the top: sorted paths are the order of the rows.
    std::vector<std::pair<std::vector<int>, TDTaskRowItem>> rows;
    for (const QModelIndex& index : indexes) {
        // Indexes of another model and invalid ones are skipped.
        if (!index.isValid() || index.model() != this) continue;
        std::vector<int> path;
        // The path is built from the row upwards, so a subtask in row 1 under task row 3 of
        // section row 0 gives {0, 3, 1}, which sorts after its parent's {0, 3}.
        for (QModelIndex at = index; at.isValid(); at = at.parent()) path.insert(path.begin(), at.row());
        rows.emplace_back(std::move(path), itemForIndex(index));
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A selection has one index per column of a row, so a row's indexes share a path and lie next
    // to each other after sorting; unique keeps one item per row.
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               rows.end());
    QList<TDTaskRowItem> items;
    for (const auto& row : rows) items.append(row.second);
    return items;
}

QMimeData* TDTaskTreeModel::mimeData(const QModelIndexList& indexes) const {
    const QList<TDTaskRowItem> items = itemsInRowOrder(indexes);
    // Returning nullptr starts no drag when the controller refuses these items.
    if (!m_controller->canDragItems(items)) return nullptr;
    QList<TDTask*> tasks;
    for (const TDTaskRowItem& item : items) tasks.append(item.task());
    // The drag takes ownership of the returned QMimeData, so the unique_ptr lets it go.
    return m_controller->writeItems(tasks, false).release();
}

TDTaskDropVerdict TDTaskTreeModel::p_validateDrop(const QMimeData* data, Qt::DropAction action, int row,
                                                  const QModelIndex& parent) const {
    if (!data || (parent.isValid() && parent.model() != this)) return {};
    const TDTaskRowItem item = itemForIndex(parent);
    // A row of -1 is a drop onto the parent itself; otherwise the index is the row the drop lands
    // before, which is invalid past the last row.
    const QModelIndex below = row >= 0 ? index(row, 0, parent) : QModelIndex();
    // The item under the pointer is that row, or the parent when the drop is onto it or after its
    // last row.
    const TDTaskRowItem pointerItem = below.isValid() ? itemForIndex(below) : item;
    return m_controller->validateDrop(data, {item, row}, pointerItem, action == Qt::MoveAction);
}

bool TDTaskTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                      const QModelIndex& parent) const {
    // Hovering and landing are judged by the same p_validateDrop, so a drop accepted while
    // hovering is judged alike when it lands; the column plays no part.
    return p_validateDrop(data, action, row, parent).operation != Qt::IgnoreAction;
}

bool TDTaskTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                   const QModelIndex& parent) {
    const TDTaskDropVerdict verdict = p_validateDrop(data, action, row, parent);
    if (verdict.operation == Qt::IgnoreAction) return false;
    // The controller drops into the verdict's target, not into the raw row and parent.
    return m_controller->acceptDrop(data, verdict.target, action == Qt::MoveAction);
}
