// Changes of the filter, the rows reloaded after each, and the filter handed to the collections shown.
#include "taskviews/tasks_controller.h"

#include "model/group.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "sync/corvane_task_get_operation.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_window_context.h"

#include <QPair>
#include <QSet>

namespace {

// TDCorvaneCompletedTaskDownloadStatus of a list whose completed tasks are all here.
constexpr int kAllCompletedTasksFetched = 2;

}  // namespace

void TDTasksController::setHideOldCompletedTasks(bool hide) {
    finishEditing();
    p_setHideOldCompletedTasks(hide, true);
    // The sync service keeps a list's completed tasks apart: asked for, they are fetched and merged
    // in, and the list shows them as they arrive.
    if (auto* list = dynamic_cast<TDList*>(m_group);
        !hide && list && TDCorvaneCompletedTaskDownloadStatus(list) != kAllCompletedTasksFetched)
        m_manager.fetchTasksForParentObject(list);
}

void TDTasksController::p_setHideOldCompletedTasks(bool hide, bool reload) {
    m_filter->setHidesOldCompletedTasks(hide);
    if (!reload) return;
    p_beginReloadingRows();
    filterPredicateDidChange();
    p_endReloadingRows();
    this->reload();
    if (TDTaskPresentation* shown = presentation()) {
        shown->centerSelectionIfNotVisible();
        // Hiding must not leave the user before an empty list because of a forgotten tag filter.
        if (hide && isFilteringByTags() && shown->numberOfRealRows() == 0) setFilterTags({});
    }
}

void TDTasksController::setFilterTags(const QSet<TDTag*>& tags, bool reload) {
    if (m_filter->filtersBy(tags)) return;
    finishEditing();
    m_filter->setTags(tags);
    if (reload) {
        p_beginReloadingRows();
        filterPredicateDidChange();
        p_endReloadingRows();
        this->reload();
    }
    if (TDTaskPresentation* shown = presentation()) shown->centerSelectionInVisibleArea();
    p_tellWindowWhetherFiltering();
}

void TDTasksController::toggleFilteringByTag(TDTag* tag) {
    finishEditing();
    QSet<TDTag*> tags = filterTags();
    if (tags.contains(tag))
        tags.remove(tag);
    else
        tags.insert(tag);
    setFilterTags(tags);
}

void TDTasksController::setTitleFilterString(const QString& text) {
    m_filter->setTitleString(text);
    setTitleFilterPredicate(TDTaskFilter::titlePredicateFor(text));
}

void TDTasksController::setTitleFilterPredicate(const platform::PredicatePtr& predicate, bool reload) {
    const bool wasFiltering = isFilteringByTitle();
    m_filter->setTitlePredicate(predicate);
    if (reload) {
        p_beginReloadingRows();
        filterPredicateDidChange();
        p_endReloadingRows();
        this->reload();
    }
    if (TDTaskPresentation* outline = m_outline) {
        if (!predicate) {
            if (wasFiltering && m_expandedStateBeforeFiltering.isValid())
                outline->setExpandedState(m_expandedStateBeforeFiltering);
            m_expandedStateBeforeFiltering = QVariant();
        } else {
            // The first filtering keeps what the user had expanded, to give it back at the end.
            if (!wasFiltering) m_expandedStateBeforeFiltering = outline->expandedState();
            outline->expandAll();
        }
        outline->centerSelectionInVisibleArea();
    }
    p_tellWindowWhetherFiltering();
}

void TDTasksController::p_tellWindowWhetherFiltering() {
    if (m_window)
        m_window->tasksControllerDidEnableTaskFilter(!filterTags().isEmpty() || isFilteringByTitle());
    Q_EMIT titleFilterChanged(isFilteringByTitle() ? titleFilterString() : QString());
}

// ---------------------------------------------------------------------------------------------------
// Into the collections shown

void TDTasksController::p_updateFilterForObject(TDOrderedCollection* collection, bool refilter) {
    m_filter->refilter(collection, refilter,
                       [this](TDOrderedCollection* reached) { m_arrangement->giveSortDescriptors(reached); });
}

void TDTasksController::filterPredicateDidChange() {
    p_filterPredicateDidChange(true);
}

void TDTasksController::p_filterPredicateDidChange(bool refilterSections) {
    if (isGrouping()) {
        // Sections over the same relationship have the same members (the Today sections all hold the
        // whole group): their subtasks are seen to once, not once per section.
        QSet<QPair<const TDLibraryObject*, QString>> walked;
        for (TDOrderedCollection* section : sections()) {
            const QPair<const TDLibraryObject*, QString> members{section->object(), section->keyPath()};
            if (section->fetchRequest() || !walked.contains(members)) {
                walked.insert(members);
                p_updateFilterForObject(section, refilterSections);
                continue;
            }
            if (refilterSections) section->setNeedsFiltering(true);
            m_arrangement->giveSortDescriptors(section);
        }
    } else if (m_topTasks) {
        p_updateFilterForObject(m_topTasks, true);
    }
}
