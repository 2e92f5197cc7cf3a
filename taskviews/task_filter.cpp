/*
 * Builds the tasks area's filter as one AND of three parts that can each be switched on or off:
 * old completed tasks hidden, tags, and title. Each part is a mutable comparison predicate whose
 * real predicate and enabled flag are set separately, so the compound object stays the same while
 * its parts change. The static handDown overloads push a predicate into the subtask collections of
 * tasks. refilter marks collections for filtering and records which parts each one was last
 * filtered with, so filteredAsNow can tell whether that filtering is still current.
 */
#include "taskviews/task_filter.h"

#include "language/date_additions.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/mutable_comparison_predicate.h"
#include "taskviews/mutable_compound_predicate.h"
#include "taskviews/task_filter_predicates.h"

TDTaskFilter::TDTaskFilter()
    : m_hideOldCompletedPredicate(std::make_shared<TDMutableComparisonPredicate>()),
      m_tagPredicate(std::make_shared<TDMutableComparisonPredicate>()),
      m_titlePredicate(std::make_shared<TDMutableComparisonPredicate>()) {
    // Every part starts off, as hidesOldCompletedTasks() says.
    m_hideOldCompletedPredicate->setEnabled(false);
    m_tagPredicate->setEnabled(false);
    m_titlePredicate->setEnabled(false);
    m_predicate = TDMutableCompoundPredicate::andPredicateWithSubpredicates(
        {m_hideOldCompletedPredicate, m_tagPredicate, m_titlePredicate});
    // Works out the cutoff once here, so the old-completed part has a real predicate before any
    // date is set.
    setCutoffDate(QDateTime());
}

TDTaskFilter::~TDTaskFilter() = default;

platform::PredicatePtr TDTaskFilter::predicate() const {
    return m_predicate;
}

void TDTaskFilter::setHidesOldCompletedTasks(bool hide) {
    m_hidesOldCompletedTasks = hide;
    m_hideOldCompletedPredicate->setEnabled(hide);
}

void TDTaskFilter::setCutoffDate(const QDateTime& date) {
    m_cutoffDate = date;
    QDateTime cutoff = date;
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    if (defaults.boolean(QStringLiteral("automaticallyHideTasks"))) {
        // Example: with completedDaysToShow 3, the automatic cutoff is the start of today moved
        // back two days, so tasks completed from that day on stay shown.
        const qint64 days = defaults.value(QStringLiteral("completedDaysToShow")).toLongLong();
        const QDateTime automatic =
            dates::dateByAddingDays(dates::dateAtStartOfDay(TDClock::currentDateTime()), 1 - days);
        // The later of the set date and the automatic one wins; with an invalid set date only the
        // automatic one applies.
        if (!cutoff.isValid() || automatic > cutoff) cutoff = automatic;
    }
    // Kept for p_parts, which compares cutoffs when deciding whether a collection is filtered as
    // now.
    m_effectiveCutoff = cutoff;
    m_hideOldCompletedPredicate->setRealPredicate(TDMakeCompletedAfterPredicate(cutoff));
}

bool TDTaskFilter::filtersBy(const QSet<TDTag*>& tags) const {
    // True only when the same tags are kept and the part's switch matches them: on for a non-empty
    // set, off for an empty one.
    return tags == m_tags && m_tagPredicate->isEnabled() == !tags.isEmpty();
}

void TDTaskFilter::setTags(const QSet<TDTag*>& tags) {
    m_tags = tags;
    m_tagPredicate->setEnabled(!tags.isEmpty());
    // An empty set turns the part off and leaves it with no real predicate.
    m_tagPredicate->setRealPredicate(tags.isEmpty() ? platform::PredicatePtr()
                                                    : TDMakeTagFilterPredicate(tags));
}

bool TDTaskFilter::keepTagsAmong(const QSet<TDTag*>& shown) {
    QSet<TDTag*> kept = m_tags;
    kept.intersect(shown);
    // The sizes match only when every kept tag is among the shown ones, so nothing changes.
    if (kept.size() == m_tags.size()) return false;
    // An enabled part gets a predicate for the smaller set and turns off if the set is now empty,
    // while a disabled part only has its tag set trimmed.
    if (m_tagPredicate->isEnabled())
        setTags(kept);
    else
        m_tags = kept;
    // True tells the caller the tag set shrank.
    return true;
}

void TDTaskFilter::setTagFilterEnabled(bool enabled) {
    // Only the switch changes; the tags and their predicate stay as they are.
    m_tagPredicate->setEnabled(enabled);
}

void TDTaskFilter::clearTags() {
    m_tags.clear();
    m_tagPredicate->setRealPredicate({});
    m_tagPredicate->setEnabled(false);
}

bool TDTaskFilter::isFilteringByTags() const {
    return !m_tags.isEmpty() && m_tagPredicate->isEnabled();
}

platform::PredicatePtr TDTaskFilter::titlePredicate() const {
    return m_titlePredicate->realPredicate();
}

void TDTaskFilter::setTitlePredicate(const platform::PredicatePtr& predicate) {
    m_titlePredicate->setRealPredicate(predicate);
    // A null predicate turns the part off; any other predicate turns it on.
    m_titlePredicate->setEnabled(bool(predicate));
}

void TDTaskFilter::setTitleFilterEnabled(bool enabled) {
    m_titlePredicate->setEnabled(enabled);
}

bool TDTaskFilter::isFilteringByTitle() const {
    // A part that is enabled but has nothing to match does not count as filtering.
    return m_titlePredicate->isEnabled() && m_titlePredicate->realPredicate();
}

platform::PredicatePtr TDTaskFilter::titlePredicateFor(const QString& text) {
    // Empty text gives a null predicate, which setTitlePredicate takes as off.
    return text.isEmpty() ? platform::PredicatePtr() : TDMakeTitleFilterPredicate(text);
}

// ---------------------------------------------------------------------------------------------------
// Into the collections shown

bool TDTaskFilter::handDown(const platform::PredicatePtr& predicate, TDTask* task) {
    // Gives the task's subtask collection the predicate and recurses through all of its subtasks,
    // filtered out or not, so hidden branches carry it too; the result says whether any collection
    // got a new predicate.
    bool changed = false;
    // A leaf with no existing collection is left alone, so orderedTasks is not called for it.
    if (!task->hasSubtasks() && !task->existingOrderedTasks()) return false;
    TDOrderedCollection* subtasks = task->orderedTasks();
    // Predicates are compared as pointers: the same object is not set again, and an unchanged
    // branch reports no change.
    if (subtasks->filterPredicate() != predicate) {
        subtasks->setFilterPredicate(predicate);
        changed = true;
    }
    for (platform::ManagedObject* object : subtasks->array().unfilteredObjectArray())
        if (TDTask* subtask = TDTask::from(object)) changed |= handDown(predicate, subtask);
    return changed;
}

bool TDTaskFilter::handDown(const platform::PredicatePtr& predicate, TDOrderedCollection* collection) {
    // Walks only the members the collection now shows, and marks the collection for filtering when
    // anything below it changed.
    bool changed = false;
    const QList<platform::ManagedObject*>& members = collection->filteredMembers();
    for (qsizetype i = 0; i < members.size(); ++i) {
        TDPrefetchSubtasksAhead(members, i);
        if (TDTask* task = TDTask::from(members.at(i))) changed |= handDown(predicate, task);
    }
    if (changed) collection->setNeedsFiltering(true);
    return changed;
}

std::optional<TDTaskFilter::Parts> TDTaskFilter::p_parts() const {
    // A title filter is never recorded, so while one is on no collection counts as filtered as
    // now.
    if (isFilteringByTitle()) return std::nullopt;
    const bool hidesOld = m_hideOldCompletedPredicate->isEnabled();
    const bool byTags = m_tagPredicate->isEnabled();
    // A part that is off carries an empty cutoff or tag set, so records compare equal whatever
    // that part last held.
    return Parts{hidesOld, hidesOld ? m_effectiveCutoff : QDateTime(), byTags,
                 byTags ? m_tags : QSet<TDTag*>()};
}

bool TDTaskFilter::filteredAsNow(const TDOrderedCollection* collection) const {
    const auto found = m_refiltered.constFind(collection);
    const std::optional<Parts> parts = p_parts();
    // Current only when a record exists with a non-null stored pointer, no title filter is on, the
    // parts match and the collection still has this filter's compound predicate.
    return found != m_refiltered.constEnd() && found->first && parts && found->second == *parts &&
           collection->filterPredicate() == m_predicate;
}

void TDTaskFilter::refilter(TDOrderedCollection* collection, bool refilter,
                            const std::function<void(TDOrderedCollection*)>& visit) const {
    if (refilter) {
        // Records whose stored collection pointer has become null are dropped first.
        m_refiltered.removeIf([](const auto& entry) { return !entry.value().first; });
        // With a title filter on, the record is removed rather than kept out of date.
        if (const std::optional<Parts> parts = p_parts())
            m_refiltered.insert(collection, {collection, *parts});
        else
            m_refiltered.remove(collection);
    }
    p_refilterCollection(collection, refilter, visit);
}

void TDTaskFilter::p_refilterCollection(TDOrderedCollection* collection, bool refilter,
                                        const std::function<void(TDOrderedCollection*)>& visit) const {
    // Nested collections are marked as well, because p_refilter always passes true.
    if (refilter) collection->setNeedsFiltering(true);
    // Walks all members, hidden ones too, so the collections under filtered-out tasks are
    // refreshed as well.
    const QList<platform::ManagedObject*>& members = collection->array().unfilteredObjectArray();
    for (qsizetype i = 0; i < members.size(); ++i) {
        TDPrefetchSubtasksAhead(members, i);
        if (TDTask* task = TDTask::from(members.at(i))) p_refilter(task, visit);
    }
    // visit runs after the members, so the subtask collections below a collection are visited
    // before it.
    if (visit) visit(collection);
}

// Leaf tasks get their collection when they first show subtasks (the rows give it then).
void TDTaskFilter::p_refilter(TDTask* task, const std::function<void(TDOrderedCollection*)>& visit) const {
    if (!task->hasSubtasks()) return;
    TDOrderedCollection* subtasks = task->orderedTasks();
    // A collection without a predicate gets this filter's compound; one that already has any
    // predicate keeps it.
    if (!subtasks->filterPredicate()) subtasks->setFilterPredicate(predicate());
    p_refilterCollection(subtasks, true, visit);
}
