// The rows of the outline and their reloading: the dummy header, the sections (or the group's
// tasks), subtasks and footers; the recount after changes; changes of the filter and of the
// arrangement with the rows reloaded around them.
#include "taskviews/tasks_controller.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "model/task.h"
#include "model/whole_list_filter.h"
#include "platform/defaults/user_defaults.h"
#include "platform/objectstore/entity_description.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "sync/corvane_task_get_operation.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_sections.h"
#include "taskviews/task_window_context.h"
#include "taskviews/today_section_predicate.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QTimer>

#include <functional>
#include <utility>

void TDTasksController::setPrinting(bool printing) {
    if (printing == m_printing) return;
    p_beginReloadingRows();
    m_printing = printing;
    if (!printing) m_printedHeader.reset();
    p_endReloadingRows();
}

TDOrderedCollection* TDTasksController::headerCollection() {
    if (!hasDummyHeader()) return nullptr;
    if (m_topTasks || !m_printing || !m_group) return m_topTasks;
    if (!m_printedHeader || m_printedHeader->object() != m_group)
        m_printedHeader = std::make_unique<TDOrderedCollection>(m_group, QStringLiteral("tasks"));
    return m_printedHeader.get();
}

TDTaskRowItem TDTasksController::child(const TDTaskRowItem& parent, qsizetype index) {
    if (index < 0) return TDTaskRowItem::root();
    TDOrderedCollection* collection = nullptr;
    switch (parent.kind) {
        case TDTaskRowItem::Kind::Root:
            if (!library()) return TDTaskRowItem::root();
            if (TDOrderedCollection* header = headerCollection()) {
                if (index == 0) return TDTaskRowItem::header(header);
                --index;
            }
            if (isGrouping()) {
                const QList<TDOrderedCollection*> visible = m_arrangement->visibleSections();
                return index < visible.size() ? TDTaskRowItem::section(visible.at(index))
                                              : TDTaskRowItem::root();
            }
            collection = m_topTasks;
            break;
        case TDTaskRowItem::Kind::Task:
            collection = parent.task()->orderedTasks();
            if (!collection->filterPredicate()) collection->setFilterPredicate(filterPredicate());
            break;
        case TDTaskRowItem::Kind::Section:
            collection = parent.collection();
            if (collection->limit() != 0 && index == collection->count())
                return TDTaskRowItem::footer(m_arrangement->footerForSection(collection));
            break;
        default:
            qDebug("Tried to get child from unknown item");
            return TDTaskRowItem::root();
    }
    if (!collection) return TDTaskRowItem::root();
    m_arrangement->giveSortDescriptors(collection);
    if (index >= collection->count()) return TDTaskRowItem::root();
    // Rows are mostly asked for in order, each then asked for its subtasks.
    TDPrefetchSubtasksAhead(collection->array().filteredObjects(), index);
    TDTask* task = TDTask::from(collection->objectAtIndex(index));
    return task ? TDTaskRowItem::task(task) : TDTaskRowItem::root();
}

qsizetype TDTasksController::numberOfChildren(const TDTaskRowItem& parent) {
    switch (parent.kind) {
        case TDTaskRowItem::Kind::Root: {
            if (!library()) return 0;
            const qsizetype header = headerCollection() ? 1 : 0;
            if (isGrouping()) return m_arrangement->visibleSections().size() + header;
            if (!m_topTasks) return header;
            m_arrangement->giveSortDescriptors(m_topTasks);
            return m_topTasks->count() + header;
        }
        case TDTaskRowItem::Kind::Task: {
            TDTask* task = parent.task();
            if (!task->hasSubtasks()) return 0;
            TDOrderedCollection* subtasks = task->orderedTasks();
            if (!subtasks->filterPredicate()) subtasks->setFilterPredicate(filterPredicate());
            m_arrangement->giveSortDescriptors(subtasks);
            return subtasks->count();
        }
        case TDTaskRowItem::Kind::Section: {
            TDOrderedCollection* section = parent.collection();
            m_arrangement->giveSortDescriptors(section);
            const qsizetype count = section->count();
            const bool footer = m_displayMode == FolderMode && groupingLimit() >= 1 &&
                                TDSectionListActionCount(section) != TDSectionShownActionCount(section);
            return count + (footer ? 1 : 0);
        }
        default:
            return 0;
    }
}

bool TDTasksController::isItemExpandable(const TDTaskRowItem& item) {
    if (item.kind == TDTaskRowItem::Kind::Section) return true;
    if (TDTask* task = item.task()) return task->hasSubtasks();
    return false;
}

// Wholesale changes nest (a group switch regroups and filters); the model hears the outermost pair.
void TDTasksController::p_beginReloadingRows() {
    if (m_rowsReloadDepth++ == 0) Q_EMIT rowsAboutToBeReloaded();
}

void TDTasksController::p_endReloadingRows() {
    if (--m_rowsReloadDepth == 0) Q_EMIT rowsReloaded();
}

// ---------------------------------------------------------------------------------------------------
// Reloading after changes, the recount that follows, the day change, the go-to overlay and Alt.

namespace {

const QString kShowDatesAsIntervals = QStringLiteral("showDatesAsIntervals");

// The members a collection shows, with its limit or without.
QList<platform::ManagedObject*> shownMembers(TDOrderedCollection* collection, bool limited) {
    collection->resortIfNeeded();
    TDFilteringMutableArray& array = collection->array();
    const quint64 limit = collection->limit();
    if (limit == 0 || limited) return array.visibleObjects();
    array.setLimit(0);
    QList<platform::ManagedObject*> members = array.visibleObjects();
    array.setLimit(limit);
    return members;
}

// The members the collection's filter takes now, in no particular order. A section shown as a copy of
// another takes the source's members that have no ancestor among them.
QList<platform::ManagedObject*> reevaluatedMembers(TDOrderedCollection* collection) {
    auto matching = [](TDOrderedCollection* c) {
        const platform::PredicatePtr& filter = c->filterPredicate();
        const QList<platform::ManagedObject*>& members = c->array().unfilteredObjectArray();
        return filter ? TDFilterObjects(*filter, members) : members;
    };
    TDOrderedCollection* source = TDSectionSource(collection);
    if (!source) return matching(collection);
    const QList<platform::ManagedObject*> candidates = matching(source);
    const QSet<platform::ManagedObject*> set(candidates.begin(), candidates.end());
    QList<platform::ManagedObject*> members;
    for (platform::ManagedObject* object : candidates) {
        bool underAnother = false;
        if (TDTask* task = TDTask::from(object))
            for (TDTask* ancestor : task->ancestorTasks())
                if (set.contains(ancestor)) underAnother = true;
        if (!underAnother) members.append(object);
    }
    return members;
}

// Whether a task has subtasks, with the relationship looked up by name once rather than per task: the
// counts ask it of every shown task after each change.
class SubtaskTest {
public:
    bool operator()(const TDTask* task) {
        if (!m_subtasks) m_subtasks = task->entity()->relationship(QStringLiteral("subtasks"));
        return !task->objects(m_subtasks).isEmpty();
    }

private:
    const platform::RelationshipDescription* m_subtasks = nullptr;
};

}  // namespace

void TDTasksController::reload() {
    p_reload(false);
}

// `rowsWereReset`: the rows were reset just before, and every row is read anew anyway; only the Today
// sections, whose children are routed again here, still have rows to update.
void TDTasksController::p_reload(bool rowsWereReset) {
    const bool today = m_group && m_group->isTodayGroup();
    if (today) {
        const TDTodayRoutingPass routing;
        for (TDOrderedCollection* section : sections())
            if (platform::PredicatePtr children = TDSectionPredicateForChildren(section))
                TDTaskFilter::handDown(children, section);
    }
    TDTaskPresentation* shown = presentation();
    if (shown) shown->saveSelection();
    if (!rowsWereReset || today) Q_EMIT rowsNeedUpdate();
    if (shown) shown->restoreSelection();
    // Quick entry shows every note whole: the text another program handed over, a context's link.
    if (m_outline && isInQuickEntry()) m_outline->setExpandAllNotes(true);
    updateUI();
}

// Every task of the rows, depth first. `AsShown` keeps the sections' limits, `LimitsLifted` walks past
// them, `Reevaluated` also judges each member by its collection's filter as it stands now, without
// touching what the collections keep (the counts look past the tag and title filters without making the
// rows change twice).
void TDTasksController::p_walkShownTasks(TaskWalk how, const std::function<void(TDTask*)>& visit) {
    SubtaskTest hasSubtasks;
    std::function<void(TDOrderedCollection*)> walk = [&](TDOrderedCollection* collection) {
        const QList<platform::ManagedObject*> members =
            how == TaskWalk::Reevaluated ? reevaluatedMembers(collection)
                                         : shownMembers(collection, how == TaskWalk::AsShown);
        for (qsizetype i = 0; i < members.size(); ++i) {
            TDPrefetchSubtasksAhead(members, i);
            TDTask* task = TDTask::from(members.at(i));
            if (!task) continue;
            visit(task);
            if (!hasSubtasks(task)) continue;
            TDOrderedCollection* subtasks = task->orderedTasks();
            if (!subtasks->filterPredicate()) subtasks->setFilterPredicate(filterPredicate());
            walk(subtasks);
        }
    };
    if (isGrouping()) {
        for (TDOrderedCollection* section : sections()) walk(section);
    } else if (m_topTasks) {
        walk(m_topTasks);
    }
}

void TDTasksController::updateUI() {
    if (m_dontUpdateUI) return;
    // The counts walk the sections one after another, with nothing changing meanwhile.
    const TDTodayRoutingPass routing;
    m_canShowAllCompletedTasks = m_group && !m_group->isArchived() && !m_group->isUpcomingGroup();
    // The cards count open tasks only.
    const bool cards = m_mode == TDTasksMode::Cards;
    SubtaskTest hasSubtasks;
    auto counted = [cards, &hasSubtasks](TDTask* task) {
        return !hasSubtasks(task) && (!cards || task->isIncomplete());
    };

    const bool byTags = isFilteringByTags();
    const bool byTitle = isFilteringByTitle();
    const bool filtering = byTags || byTitle;
    if (byTags) m_filter->setTagFilterEnabled(false);
    if (byTitle) m_filter->setTitleFilterEnabled(false);
    qint64 actions = 0;
    if (filtering) p_walkShownTasks(TaskWalk::Reevaluated, [&](TDTask* task) { actions += counted(task); });

    // The tag information covers the tasks the title filter leaves, whatever their tags. Counted by
    // tag first: the dictionary entries are made once per tag, not once per tagged task. Without tags
    // the rows hold just those tasks, and nothing is judged again.
    if (byTitle) m_filter->setTitleFilterEnabled(true);
    QHash<TDGroup*, qint64> tagCounts;
    const platform::RelationshipDescription* tagsRelationship = nullptr;
    qint64 visibleWithoutTags = 0;
    p_walkShownTasks(byTags ? TaskWalk::Reevaluated : TaskWalk::LimitsLifted, [&](TDTask* task) {
        visibleWithoutTags += counted(task);
        if (cards && !task->isIncomplete()) return;
        if (!tagsRelationship) tagsRelationship = task->entity()->relationship(QStringLiteral("tags"));
        for (platform::ManagedObject* tag : task->objects(tagsRelationship))
            if (tag != m_group) ++tagCounts[static_cast<TDGroup*>(tag)];
    });
    m_filterTagInfo.clear();
    for (auto it = tagCounts.cbegin(); it != tagCounts.cend(); ++it)
        m_filterTagInfo.insert(it.key()->uid(),
                               QVariantMap{{QStringLiteral("tag"), platform::objectVariant(it.key())},
                                           {QStringLiteral("count"), it.value()}});
    if (!filtering) actions = visibleWithoutTags;
    p_setNumberOfActions(actions);

    // Tags that no shown task carries any more stop filtering.
    if (byTags) m_filter->setTagFilterEnabled(true);
    QSet<TDTag*> shownTags;
    for (TDTag* tag : filterTags())
        if (m_filterTagInfo.contains(tag->uid())) shownTags.insert(tag);
    const bool dropped = m_filter->keepTagsAmong(shownTags);
    if (byTags) {
        if (dropped) {
            p_beginReloadingRows();
            filterPredicateDidChange();
            p_endReloadingRows();
        }
        p_tellWindowWhetherFiltering();
    }
    Q_EMIT filterTagInfoChanged();

    // What a section's limit hides behind its footer is not shown.
    qint64 visible = visibleWithoutTags;
    if (byTags || groupingLimit() != 0) {
        visible = 0;
        p_walkShownTasks(TaskWalk::AsShown, [&](TDTask* task) { visible += counted(task); });
    }
    p_setNumberOfVisibleActions(visible);
}

// The day changes whenever it does, often while a person types: the editing outlives the reload.
void TDTasksController::reloadAfterDateChange() {
    m_reloadAfterDateChangeScheduled = false;
    p_beginReloadingRows();
    setHideOldCompletedTasksCutoffDate(hideOldCompletedTasksCutoffDate());
    filterPredicateDidChange();
    p_groupByAttribute(groupingAttribute(), reverseSort(), true);
    p_endReloadingRows();
    reload();
}

void TDTasksController::setDrawOverlayForGoto(bool drawsOverlay) {
    m_drawsOverlay = drawsOverlay;
    if (m_outline) m_outline->setDrawsOverlay(drawsOverlay);
    if (m_cards) m_cards->setDrawsOverlay(drawsOverlay);
}

bool TDTasksController::showsDatesAsIntervals() const {
    return m_optionKeyDown || m_userShowsDatesAsIntervals;
}

// Every date cell asks on every paint: the setting is read when it changes, not then.
void TDTasksController::p_readShowsDatesAsIntervals() {
    m_userShowsDatesAsIntervals = platform::UserDefaults::standard().boolean(kShowDatesAsIntervals);
}

// Holding Alt is a look, not a setting: the user's choice is never written.
void TDTasksController::optionKeyDown() {
    if (m_optionKeyDown) return;
    if (!m_window || !m_window->isWindowKey() || m_window->isEditingGroupTitle()) return;
    if (presentation() && presentation()->editedRow() >= 0) return;
    const bool before = showsDatesAsIntervals();
    m_optionKeyDown = true;
    if (before) return;
    Q_EMIT showsDatesAsIntervalsChanged(true);
    if (m_outline) m_outline->redisplay();
}

void TDTasksController::optionKeyUp() {
    if (!m_optionKeyDown) return;
    m_optionKeyDown = false;
    if (showsDatesAsIntervals()) return;
    Q_EMIT showsDatesAsIntervalsChanged(false);
    if (m_outline) m_outline->redisplay();
}

// ---------------------------------------------------------------------------------------------------
// Changes of the filter, the rows reloaded after each, and the filter handed to the collections shown.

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

// Keys come faster than a long list filters: each shows in the field at once, and the rows follow
// once for all the keys typed meanwhile, at the next turn of the event loop.
void TDTasksController::typeTitleFilterString(const QString& text) {
    m_filter->setTitleString(text);
    if (std::exchange(m_typedTitleFilterPending, true)) return;
    QTimer::singleShot(0, this, [this] {
        if (m_typedTitleFilterPending) setTitleFilterString(titleFilterString());
    });
}

void TDTasksController::setTitleFilterPredicate(const platform::PredicatePtr& predicate, bool reload) {
    // Whatever sets the filter now overrides what was typed before it.
    m_typedTitleFilterPending = false;
    const bool wasFiltering = isFilteringByTitle();
    m_filter->setTitlePredicate(predicate);
    if (reload) {
        p_beginReloadingRows();
        filterPredicateDidChange();
        p_endReloadingRows();
        p_reload(true);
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
        // Only a filter that came, went or changed moves rows; clearing none (as a group is left)
        // keeps the list where the person scrolled it, which its view options then save.
        if (predicate || wasFiltering) outline->centerSelectionInVisibleArea();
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
        // The group's own collection, shown again under the same filter, followed its members meanwhile.
        p_updateFilterForObject(m_topTasks, refilterSections || !m_filter->filteredAsNow(m_topTasks));
    }
}

// ---------------------------------------------------------------------------------------------------
// Regrouping and resorting with the rows reloaded around it, the Sort By command and the one-time Sort.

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
    const QString sortAttribute = attribute == QLatin1String("list") ? QString() : attribute;
    QString grouping = attribute;
    if (grouping.isNull() && m_group && (m_group->isTodayGroup() || m_group->isUpcomingGroup()))
        grouping = m_group->defaultGroupingAttribute();
    const bool force = !(sortAttribute == sortingAttribute() && reverse == reverseSort());

    p_beginReloadingRows();
    bool changed = p_sortByAttribute(sortAttribute, reverse);
    if (m_group && !m_group->isFolder()) changed |= p_groupByAttribute(grouping, reverse, force);
    if (changed) filterPredicateDidChange();
    p_endReloadingRows();
    if (!changed) return;
    reload();
    if (TDTaskPresentation* shown = presentation()) shown->centerSelectionIfNotVisible();
}

void TDTasksController::sort(const QString& displayString, bool descending) {
    const QList<TDTask*> selected = selection();
    if (selected.isEmpty()) return;
    unregisterForMOCObserving();
    TDTaskArrangement::sortAmongSiblings(selected, displayString, descending);
    registerForMOCObserving();
    reload();
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Sort"));
}
