/*
 * Keeps the set of expanded task uids in step with an outline that shows a task tree model. The
 * outline reports its own openings and closings through rowExpanded and rowCollapsed, which record
 * them in the set. The bulk operations open and close rows themselves under a Pause, so the
 * reports those changes set off are ignored and the set holds only what the operation meant. Model
 * rows are read for their task and kind, and the walks over them go breadth-first or depth-first
 * through the model.
 */
#include "taskviews/task_expansion_memory.h"

#include "model/task.h"
#include "taskviews/task_row_item.h"
#include "taskviews/task_tree_model.h"

#include <QAbstractItemModel>

#include <utility>

TDTaskExpansionMemory::TDTaskExpansionMemory(const QAbstractItemModel& model, Outline& outline)
    : m_model(model), m_outline(outline) {
}

// Rows that are not tasks give null here, and rowExpanded, rowCollapsed, expandItem and
// collapseItem then leave that row alone.
TDTask* TDTaskExpansionMemory::p_task(const QModelIndex& item) const {
    return item.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
}

bool TDTaskExpansionMemory::p_isSection(const QModelIndex& item) const {
    return item.data(TDTaskTreeModel::ItemKindRole).toInt() == int(TDTaskRowItem::Kind::Section);
}

// A null task is never remembered.
bool TDTaskExpansionMemory::isRemembered(const TDTask* task) const {
    return task && m_expanded.contains(task->uid());
}

QStringList TDTaskExpansionMemory::uids() const {
    // The sort makes the list come out the same for the same set, whatever the hash order.
    QStringList uids(m_expanded.cbegin(), m_expanded.cend());
    uids.sort();
    return uids;
}

void TDTaskExpansionMemory::rowExpanded(const QModelIndex& item) {
    TDTask* task = p_task(item);
    // While paused, a row the memory opens or closes itself must not change the set.
    if (!task || m_paused) return;
    m_expanded.insert(task->uid());
    // Subtasks that were expanded before their parent closed open again with it.
    Pause pause(*this);
    QList<QModelIndex> pending{item};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeFirst();
        for (int row = 0, rows = m_model.rowCount(parent); row < rows; ++row) {
            const QModelIndex child = m_model.index(row, 0, parent);
            const TDTask* subtask = p_task(child);
            // Leaf rows are passed over. A child with subtasks is walked further even when it
            // stays closed, so a remembered grandchild under a forgotten child is still opened in
            // the outline, ready for when that child opens.
            if (!subtask || !subtask->hasSubtasks()) continue;
            if (m_expanded.contains(subtask->uid())) m_outline.expand(child);
            pending.append(child);
        }
    }
}

void TDTaskExpansionMemory::rowCollapsed(const QModelIndex& item) {
    TDTask* task = p_task(item);
    if (!task || m_paused) return;
    // The subtasks keep their expansion for when the parent opens again.
    m_expanded.remove(task->uid());
}

void TDTaskExpansionMemory::expandItem(const QModelIndex& item, bool expandChildren) {
    TDTask* task = p_task(item);
    if (!task || !task->hasSubtasks()) return;
    // Every task with subtasks below is marked as remembered before the row opens, so the
    // rowExpanded that the opening brings walks them and opens them all.
    if (expandChildren) {
        QList<QModelIndex> pending{item};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0, rows = m_model.rowCount(parent); row < rows; ++row) {
                const QModelIndex child = m_model.index(row, 0, parent);
                const TDTask* subtask = p_task(child);
                if (!subtask || !subtask->hasSubtasks()) continue;
                m_expanded.insert(subtask->uid());
                pending.append(child);
            }
        }
    }
    // An open row is not opened again: its remembered subtasks open as if it were.
    if (m_outline.isExpanded(item))
        rowExpanded(item);
    else
        m_outline.expand(item);
}

void TDTaskExpansionMemory::collapseItem(const QModelIndex& item, bool collapseChildren) {
    TDTask* task = p_task(item);
    if (!task) return;
    // The uid is also removed directly here, so it goes whether or not the outline reports the
    // collapse.
    m_outline.collapse(item);
    m_expanded.remove(task->uid());
    if (!collapseChildren) return;
    // Forgotten through the task tree rather than the rows, so every subtask allSubtasks gives is
    // dropped, even one the model shows no row for.
    for (TDTask* subtask : task->allSubtasks()) m_expanded.remove(subtask->uid());
    // Each row below is closed under the pause, so their reports are not recorded; the walk goes
    // into every child, task or not.
    Pause pause(*this);
    QList<QModelIndex> pending{item};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeFirst();
        for (int row = 0, rows = m_model.rowCount(parent); row < rows; ++row) {
            const QModelIndex child = m_model.index(row, 0, parent);
            m_outline.collapse(child);
            pending.append(child);
        }
    }
}

void TDTaskExpansionMemory::collapseAll(const std::function<void()>& collapseRows) {
    {
        // Reports from the outline's collapse are ignored, and the set is then emptied in one step
        // rather than row by row.
        Pause pause(*this);
        collapseRows();
    }
    m_expanded.clear();
}

void TDTaskExpansionMemory::openAll(const QList<QModelIndex>& rows) {
    Pause pause(*this);
    // The set is replaced, not added to: afterwards it holds just the tasks of the given rows.
    m_expanded.clear();
    for (const QModelIndex& row : rows) {
        m_outline.expand(row);
        if (const TDTask* task = p_task(row)) m_expanded.insert(task->uid());
    }
}

void TDTaskExpansionMemory::restore(const QList<QPersistentModelIndex>& items, bool sectionsStayOpen,
                                    const std::function<void()>& beforeChanges) {
    // Gathered first, so the ancestor check below sees every item whatever order the items come
    // in.
    QSet<TDTask*> wanted;
    for (const QPersistentModelIndex& item : items)
        if (TDTask* task = p_task(item)) wanted.insert(task);
    // A task opens when it and all its ancestors are wanted; the others are only remembered.
    QSet<QModelIndex> shownExpanded;
    for (const QPersistentModelIndex& item : items) {
        TDTask* task = p_task(item);
        if (!task) continue;
        m_expanded.insert(task->uid());
        // Example: with items A, its child B, and D whose parent C is not an item, A and B open
        // while D is only remembered, because C is not wanted.
        bool ancestorsWanted = true;
        for (TDTask* ancestor = task->parentTask(); ancestor && ancestorsWanted;
             ancestor = ancestor->parentTask())
            ancestorsWanted = wanted.contains(ancestor);
        if (ancestorsWanted) shownExpanded.insert(item);
    }
    Pause pause(*this);
    bool changing = false;
    // Walks the whole model depth-first from the root by taking the last pending row; rows without
    // children cannot open and are skipped.
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int row = 0, rows = m_model.rowCount(parent); row < rows; ++row) {
            const QModelIndex child = m_model.index(row, 0, parent);
            if (!m_model.hasChildren(child)) continue;
            pending.append(child);
            // A section row is left as it stands, but its children are still walked.
            if (sectionsStayOpen && p_isSection(child)) continue;
            const bool open = shownExpanded.contains(child);
            // A row already as it should be costs no call, so beforeChanges does not run when
            // nothing changes.
            if (open == m_outline.isExpanded(child)) continue;
            // std::exchange sets the flag and yields its old value, so beforeChanges runs only
            // before the first change.
            if (!std::exchange(changing, true) && beforeChanges) beforeChanges();
            if (open)
                m_outline.expand(child);
            else
                m_outline.collapse(child);
        }
    }
}
