/*
 * Splits a group's tasks into sections by a grouping attribute and carries one sort order down to
 * the collections shown. group drops the old sections and their footers through clear, then
 * builds, owns and filters the new ones. setSorting stores the attribute with its descriptors, and
 * handDownSorting then gives them to the sections (or the top tasks) and to every existing subtask
 * collection below, skipping collections that already have equal descriptors. The static one-time
 * Sort reorders each parent's selected tasks as one block. areContiguousAmongSiblings checks
 * whether each parent's tasks stand side by side.
 */
#include "taskviews/task_arrangement.h"

#include "model/group.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "model/task_sort_descriptor.h"
#include "taskviews/task_filter.h"
#include "taskviews/task_sections.h"
#include "taskviews/today_section_predicate.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Our descriptors carry comparators that cannot be compared; key, direction and kind tell them apart.
bool sameDescriptors(const QList<platform::SortDescriptor>& a, const QList<platform::SortDescriptor>& b) {
    if (a.size() != b.size()) return false;
    if (a.constData() == b.constData()) return true;  // one shared list: asked for every row
    // With equal sizes and separate storage, the descriptors are compared pairwise on key path,
    // direction, comparison and whether a comparator is present; two comparators that differ but
    // match on these four count as the same.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].keyPath() != b[i].keyPath() || a[i].ascending() != b[i].ascending() ||
            a[i].comparison() != b[i].comparison() || a[i].hasComparator() != b[i].hasComparator())
            return false;
    return true;
}

// Null for an object that is neither a task nor a group; both callers treat that as nothing to
// reorder.
TDOrderedCollection* childrenOf(TDLibraryObject* parent) {
    if (TDTask* parentTask = TDTask::from(parent)) return parentTask->orderedTasks();
    if (TDGroup* parentGroup = TDGroup::from(parent)) return parentGroup->orderedTasks();
    return nullptr;
}

// Ascending displayOrder puts tasks back into the order they stand in among their siblings.
bool byDisplayOrder(const TDTask* a, const TDTask* b) {
    return a->displayOrder() < b->displayOrder();
}

}  // namespace

TDTaskArrangement::TDTaskArrangement() = default;

TDTaskArrangement::~TDTaskArrangement() = default;

bool TDTaskArrangement::isGroupingByList() const {
    return m_groupingAttribute == QLatin1String("subgroup") || m_groupingAttribute == QLatin1String("list");
}

// The order of m_sectionPointers is kept; sections whose count is zero are dropped.
QList<TDOrderedCollection*> TDTaskArrangement::visibleSections() const {
    QList<TDOrderedCollection*> visible;
    for (TDOrderedCollection* section : std::as_const(m_sectionPointers))
        if (section->count() != 0) visible.append(section);
    return visible;
}

TDGroupingFooter* TDTaskArrangement::footerForSection(TDOrderedCollection* section) {
    // operator[] inserts an empty pointer on the first ask, so each section gets one footer,
    // reused until clear.
    std::unique_ptr<TDGroupingFooter>& footer = m_footers[section];
    if (!footer) footer = std::make_unique<TDGroupingFooter>(section);
    return footer.get();
}

void TDTaskArrangement::clear() {
    // Footers go before the sections they were made from, so none outlives its section;
    // m_sectionPointers holds the same objects as m_sections without owning them.
    m_footers.clear();
    m_sectionPointers.clear();
    m_sections.clear();
    m_grouping = false;
}

void TDTaskArrangement::group(TDGroup* group, TDOrderedCollection* topTasks, const QString& attribute,
                              bool reverse, const platform::PredicatePtr& filter) {
    // Stored before clear (which leaves it alone), so groupingAttribute reports a null attribute
    // after an ungrouped call.
    m_groupingAttribute = attribute;
    clear();
    // Runs on both paths, so the top tasks never keep a limit from an earlier grouping.
    if (topTasks) topTasks->setLimit(0);
    if (attribute.isNull() || !group) {
        // Subtasks may still hold a section's own filter for children.
        if (topTasks) TDTaskFilter::handDown(filter, topTasks);
        return;
    }
    m_grouping = true;
    // The new sections filter one after another: each task's Today section is worked out once for all.
    const TDTodayRoutingPass routing;
    TDSectionList sections =
        TDMakeSections(group, attribute, reverse, filter, m_groupingLimit, TDSectionSettings::current());
    // Ownership moves into m_sections while the raw pointers keep the same order, which sections()
    // and visibleSections() report.
    for (std::unique_ptr<TDOrderedCollection>& section : sections) {
        m_sectionPointers.append(section.get());
        m_sections.push_back(std::move(section));
    }
    for (TDOrderedCollection* section : std::as_const(m_sectionPointers)) {
        const platform::PredicatePtr children = TDSectionPredicateForChildren(section);
        TDTaskFilter::handDown(children ? children : filter, section);
    }
}

// Both manual-order names become null, so setSorting("list", false) after
// setSorting("dueOrStartDate", false) returns false and the descriptors are not rebuilt.
bool TDTaskArrangement::setSorting(const QString& requested, bool reverse) {
    QString attribute = requested;
    if (attribute == QLatin1String("dueOrStartDate") || attribute == QLatin1String("list"))
        attribute = QString();
    if (attribute == m_sortingAttribute && reverse == m_reverseSort) return false;
    m_sortingAttribute = attribute;
    m_reverseSort = reverse;
    m_sortDescriptors = TDSortDescriptorsForAttribute(attribute, reverse);
    return true;
}

void TDTaskArrangement::handDownSorting(TDOrderedCollection* topTasks) const {
    // While grouping, topTasks is ignored; when not grouping and it is null, nothing happens.
    if (m_grouping) {
        for (TDOrderedCollection* section : std::as_const(m_sectionPointers)) p_handDownSorting(section);
    } else if (topTasks) {
        p_handDownSorting(topTasks);
    }
}

// Collections of tasks that never showed their subtasks get the descriptors when they do (the rows give
// them).
void TDTaskArrangement::p_handDownSorting(TDOrderedCollection* collection) const {
    // The unfiltered array is walked, so subtasks of hidden tasks are sorted too;
    // existingOrderedTasks makes no new collection.
    giveSortDescriptors(collection);
    for (platform::ManagedObject* object : collection->array().unfilteredObjectArray())
        if (TDTask* task = TDTask::from(object))
            if (TDOrderedCollection* subtasks = task->existingOrderedTasks()) p_handDownSorting(subtasks);
}

// Setting descriptors resorts, so a collection that has them already is left alone.
void TDTaskArrangement::giveSortDescriptors(TDOrderedCollection* collection) const {
    // A collection that refuses sorting changes keeps whatever descriptors it has.
    if (!collection->sortingChangeEnabled() ||
        sameDescriptors(collection->sortDescriptors(), m_sortDescriptors))
        return;
    collection->setSortDescriptors(m_sortDescriptors);
}

// ---------------------------------------------------------------------------------------------------
// The one-time Sort

void TDTaskArrangement::sortAmongSiblings(const QList<TDTask*>& selected, const QString& displayString,
                                          bool descending) {
    // Siblings stay together: each parent's selected tasks are sorted among themselves.
    QList<QString> parentOrder;
    // QHash iteration order is arbitrary, so parentOrder keeps the parents in the order they first
    // appear; parentless tasks share the null key.
    QHash<QString, QList<TDTask*>> siblings;
    for (TDTask* task : selected) {
        TDLibraryObject* parent = task->parentObject();
        const QString key = parent ? parent->uid() : QString();
        if (!siblings.contains(key)) parentOrder.append(key);
        siblings[key].append(task);
    }
    const QString attribute = TDTask::attributeNameForDisplayString(displayString);

    for (const QString& key : std::as_const(parentOrder)) {
        QList<TDTask*> tasks = siblings.value(key);
        TDOrderedCollection* collection = childrenOf(tasks.first()->parentObject());
        if (!collection) continue;
        // Sorted into their current order first, so the null display string reverses that order:
        // A, B, C become C, B, A.
        std::sort(tasks.begin(), tasks.end(), byDisplayOrder);
        QList<TDTask*> sorted = tasks;
        if (displayString.isNull()) {
            std::reverse(sorted.begin(), sorted.end());
        } else {
            const TDTaskSortDescriptor descriptor =
                TDTaskSortDescriptor::sortDescriptorWithKey(attribute, !descending);
            platform::sortObjects(sorted, {descriptor});
        }
        // The block keeps the place of its first task.
        const QList<platform::ManagedObject*>& members = collection->array().unfilteredObjectArray();
        const QSet<platform::ManagedObject*> moving(tasks.begin(), tasks.end());
        // first is the smallest position of a moving task; with members X, A, Y, B and A, B
        // moving, first is 1 and the block goes after X.
        qsizetype first = members.size();
        for (TDTask* task : std::as_const(tasks)) first = std::min(first, members.indexOf(task));
        QList<platform::ManagedObject*> block(sorted.begin(), sorted.end());
        // At position 0 there is nothing before, so the block goes before the first member that is
        // not moving, or before null when all of them are moving.
        if (first > 0) {
            collection->repositionObjectsAfter(block, members.at(first - 1));
        } else {
            platform::ManagedObject* next = nullptr;
            for (platform::ManagedObject* member : members)
                if (!moving.contains(member)) {
                    next = member;
                    break;
                }
            collection->repositionObjectsBefore(block, next);
        }
    }
}

// Groups the tasks by parent pointer, sorts each group by displayOrder and requires the parent's
// objects from the first one on to be exactly those tasks; objects A, B, X, C with A, B, C chosen
// fails at X.
bool TDTaskArrangement::areContiguousAmongSiblings(const QList<TDTask*>& tasks) {
    QHash<const TDLibraryObject*, QList<TDTask*>> byParent;
    for (TDTask* task : tasks) byParent[task->parentObject()].append(task);
    for (auto it = byParent.begin(); it != byParent.end(); ++it) {
        QList<TDTask*> siblings = it.value();
        std::sort(siblings.begin(), siblings.end(), byDisplayOrder);
        TDOrderedCollection* collection = childrenOf(const_cast<TDLibraryObject*>(it.key()));
        // One parent without a collection makes the whole answer false.
        if (!collection) return false;
        const QList<platform::ManagedObject*> members = collection->objects();
        const qsizetype start = members.indexOf(siblings.first());
        // Guards the at() calls below: the first task is missing, or the run would pass the end of
        // the list.
        if (start < 0 || start + siblings.size() > members.size()) return false;
        for (qsizetype i = 0; i < siblings.size(); ++i)
            if (members.at(start + i) != siblings.at(i)) return false;
    }
    return true;
}
