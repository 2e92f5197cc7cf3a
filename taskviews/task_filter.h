#pragma once

#include "platform/predicates/predicate.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class TDMutableComparisonPredicate;
class TDMutableCompoundPredicate;
class TDOrderedCollection;
class TDTag;
class TDTask;

// What a list's tasks are filtered by: completed tasks older than a cutoff, tags (a task whose tree
// carries them all) and words in the titles of a task's tree. The three are one predicate, each part
// switched in and out inside it, which the collections of the rows share. Main thread.
class TDTaskFilter {
public:
    TDTaskFilter();
    ~TDTaskFilter();
    TDTaskFilter(const TDTaskFilter&) = delete;
    TDTaskFilter& operator=(const TDTaskFilter&) = delete;

    // All three parts; the same object whatever they are set to.
    platform::PredicatePtr predicate() const;

    bool hidesOldCompletedTasks() const { return m_hidesOldCompletedTasks; }
    void setHidesOldCompletedTasks(bool hide);
    // Tasks completed before it are hidden; with the user's "automaticallyHideTasks", those completed
    // before the "completedDaysToShow" last days too. An invalid date: only the automatic cutoff.
    QDateTime cutoffDate() const { return m_cutoffDate; }
    void setCutoffDate(const QDateTime& date);

    // The tags stay while their part is switched off (a new group switches it off until its options
    // are read).
    const QSet<TDTag*>& tags() const { return m_tags; }
    // Whether these are the tags it filters by now (none: no tag filter).
    bool filtersBy(const QSet<TDTag*>& tags) const;
    // The tags, their part switched on when there are any.
    void setTags(const QSet<TDTag*>& tags);
    // Keeps only the tags among `shown`; while the part is on, it follows. True when some went.
    bool keepTagsAmong(const QSet<TDTag*>& shown);
    void setTagFilterEnabled(bool enabled);
    // No tags, the part off (the library goes).
    void clearTags();
    bool isFilteringByTags() const;

    // The words typed in the filter field; the predicate follows setTitlePredicate.
    QString titleString() const { return m_titleString; }
    void setTitleString(const QString& text) { m_titleString = text; }
    platform::PredicatePtr titlePredicate() const;
    // A null predicate switches the part off.
    void setTitlePredicate(const platform::PredicatePtr& predicate);
    void setTitleFilterEnabled(bool enabled);
    bool isFilteringByTitle() const;
    // The title part for the words; null for none.
    static platform::PredicatePtr titlePredicateFor(const QString& text);

    // Gives the predicate to the subtask collections below the collection's members that have one
    // already; true when one changed, and the collection is then marked to filter again.
    static bool handDown(const platform::PredicatePtr& predicate, TDOrderedCollection* collection);
    static bool handDown(const platform::PredicatePtr& predicate, TDTask* task);
    // Marks the collection (with `refilter`) and every subtask collection below it to filter again,
    // giving this filter to those that have none; `visit` sees each collection reached.
    void refilter(TDOrderedCollection* collection, bool refilter,
                  const std::function<void(TDOrderedCollection*)>& visit) const;

private:
    void p_refilter(TDTask* task, const std::function<void(TDOrderedCollection*)>& visit) const;

    std::shared_ptr<TDMutableCompoundPredicate> m_predicate;
    std::shared_ptr<TDMutableComparisonPredicate> m_hideOldCompletedPredicate;
    std::shared_ptr<TDMutableComparisonPredicate> m_tagPredicate;
    std::shared_ptr<TDMutableComparisonPredicate> m_titlePredicate;
    QDateTime m_cutoffDate;
    bool m_hidesOldCompletedTasks = false;
    QSet<TDTag*> m_tags;
    QString m_titleString;
};
