// Regrouping and resorting with the rows reloaded around it, the Sort By command and the one-time Sort.
#include "taskviews/tasks_controller.h"

#include "model/group.h"
#include "model/task.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/task_presentation.h"

// Asking a list to group by "list" or "subgroup" logs a warning and falls back to no grouping
// instead of refusing. Any other request that matches the current grouping attribute and direction
// returns false without touching the rows, unless `force` is set. The return value tells the
// caller whether a regroup happened.
bool TDTasksController::p_groupByAttribute(const QString& requested, bool requestedReverse, bool force) {
    QString attribute = requested;
    bool reverse = requestedReverse;
    if (m_group && m_group->isList() &&
        (attribute == QLatin1String("list") || attribute == QLatin1String("subgroup"))) {
        qWarning("Tried to sort by topList in list %s", qPrintable(m_group->title()));
        attribute = QString();
        reverse = false;
    } else if (!force && attribute == groupingAttribute() && reverse == reverseSort()) {
        return false;
    }
    p_beginReloadingRows();
    m_arrangement->group(m_group, m_topTasks, attribute, reverse, filterPredicate());
    p_endReloadingRows();
    return true;
}

bool TDTasksController::p_sortByAttribute(const QString& attribute, bool reverse) {
    if (!m_arrangement->setSorting(attribute, reverse)) return false;
    p_beginReloadingRows();
    m_arrangement->handDownSorting(m_topTasks);
    p_endReloadingRows();
    return true;
}

void TDTasksController::sortBy(const QString& displayString, bool reverse) {
    finishEditing();
    const QString attribute = TDTask::attributeNameForDisplayString(displayString);
    // "list" only groups rows, so it gives an empty sort attribute.
    const QString sortAttribute = attribute == QLatin1String("list") ? QString() : attribute;
    QString grouping = attribute;
    // On the Today and Upcoming groups, a null attribute goes back to the group's default grouping
    // instead of ending grouping.
    if (grouping.isNull() && m_group && (m_group->isTodayGroup() || m_group->isUpcomingGroup()))
        grouping = m_group->defaultGroupingAttribute();
    // This is worked out before the sort changes, so a changed sort attribute or direction
    // regroups even when the grouping itself matches.
    const bool force = !(sortAttribute == sortingAttribute() && reverse == reverseSort());

    p_beginReloadingRows();
    bool changed = p_sortByAttribute(sortAttribute, reverse);
    // Folders are resorted but never regrouped.
    if (m_group && !m_group->isFolder()) changed |= p_groupByAttribute(grouping, reverse, force);
    // The refilter hands the new sort descriptors to each section.
    if (changed) filterPredicateDidChange();
    p_endReloadingRows();
    if (!changed) return;
    reload();
    if (TDTaskPresentation* shown = presentation()) shown->centerSelectionIfNotVisible();
}

// Reorders the selected tasks among their siblings once, without setting a lasting sort. Observing
// is switched off while the tasks are rewritten and switched back on before a single reload.
void TDTasksController::sort(const QString& displayString, bool descending) {
    const QList<TDTask*> selected = selection();
    if (selected.isEmpty()) return;
    unregisterForMOCObserving();
    TDTaskArrangement::sortAmongSiblings(selected, displayString, descending);
    registerForMOCObserving();
    reload();
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Sort"));
}
