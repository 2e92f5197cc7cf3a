#pragma once

#include "model/ordered_collection.h"
#include "platform/predicates/predicate.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TDMutableComparisonPredicate;
class TDMutableCompoundPredicate;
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
    // Whether the collection was last marked to filter again with the filter as it stands: since then
    // it followed its members' changes itself, and a group shown again needs no refiltering. A title
    // filter is made anew for every text, so under one it always needs it.
    bool filteredAsNow(const TDOrderedCollection* collection) const;

private:
    // What the filter lets through, as far as it can be compared.
    struct Parts {
        bool hidesOld = false;
        QDateTime cutoff;
        bool byTags = false;
        QSet<TDTag*> tags;
        bool operator==(const Parts&) const = default;
    };
    std::optional<Parts> p_parts() const;
    void p_refilter(TDTask* task, const std::function<void(TDOrderedCollection*)>& visit) const;
    void p_refilterCollection(TDOrderedCollection* collection, bool refilter,
                              const std::function<void(TDOrderedCollection*)>& visit) const;

    std::shared_ptr<TDMutableCompoundPredicate> m_predicate;
    std::shared_ptr<TDMutableComparisonPredicate> m_hideOldCompletedPredicate;
    std::shared_ptr<TDMutableComparisonPredicate> m_tagPredicate;
    std::shared_ptr<TDMutableComparisonPredicate> m_titlePredicate;
    QDateTime m_cutoffDate;
    // The cutoff in force, the automatic one included.
    QDateTime m_effectiveCutoff;
    // The collections marked to filter again, with the filter's parts at the time.
    mutable QHash<const TDOrderedCollection*, std::pair<QPointer<TDOrderedCollection>, Parts>> m_refiltered;
    bool m_hidesOldCompletedTasks = false;
    QSet<TDTag*> m_tags;
    QString m_titleString;
};
