#pragma once

#include "platform/predicates/predicate.h"
#include "platform/predicates/sort_descriptor.h"
#include "taskviews/task_row_item.h"

#include <QList>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class TDGroup;
class TDOrderedCollection;
class TDTask;

// How a group's tasks are arranged: the sections of a grouping attribute (with their footers when a
// limit shortens them) and the sort order, handed down to the subtask collections. Main thread.
class TDTaskArrangement {
public:
    TDTaskArrangement();
    ~TDTaskArrangement();
    TDTaskArrangement(const TDTaskArrangement&) = delete;
    TDTaskArrangement& operator=(const TDTaskArrangement&) = delete;

    bool isGrouping() const { return m_grouping; }
    const QList<TDOrderedCollection*>& sections() const { return m_sectionPointers; }
    // The sections that hold tasks, as the rows show them.
    QList<TDOrderedCollection*> visibleSections() const;
    // The footer row of a limited section, made on the first ask and kept with the sections.
    TDGroupingFooter* footerForSection(TDOrderedCollection* section);
    QString groupingAttribute() const { return m_groupingAttribute; }
    bool isGroupingByList() const;
    // How many tasks each section of a folder shows (0: all).
    quint64 groupingLimit() const { return m_groupingLimit; }
    void setGroupingLimit(quint64 limit) { m_groupingLimit = limit; }

    // Sections of the group by the attribute, filtered by `filter` (children by the section's own
    // predicate for them, where it has one); a null attribute or group: none, and the top tasks take
    // the filter.
    void group(TDGroup* group, TDOrderedCollection* topTasks, const QString& attribute, bool reverse,
               const platform::PredicatePtr& filter);
    // No sections (the group or the library goes).
    void clear();

    QString sortingAttribute() const { return m_sortingAttribute; }
    bool reverseSort() const { return m_reverseSort; }
    const QList<platform::SortDescriptor>& sortDescriptors() const { return m_sortDescriptors; }
    // The order by the attribute ("dueOrStartDate" and "list" stand for manual order); false when it
    // is the order already. handDownSorting then reaches the collections shown.
    bool setSorting(const QString& attribute, bool reverse);
    // The sort descriptors to the sections (or the top tasks) and every subtask collection below.
    void handDownSorting(TDOrderedCollection* topTasks) const;
    // Gives the collection the descriptors unless it has them (setting them resorts).
    void giveSortDescriptors(TDOrderedCollection* collection) const;

    // The one-time Sort: each parent's tasks among them sorted by the display name's attribute
    // (descending when `descending`), or into reverse order when the name is null; each block keeps
    // the place of its first task.
    static void sortAmongSiblings(const QList<TDTask*>& tasks, const QString& displayString, bool descending);
    // Whether each parent's tasks among them stand next to each other (the one-time Sort needs it).
    static bool areContiguousAmongSiblings(const QList<TDTask*>& tasks);

private:
    void p_handDownSorting(TDOrderedCollection* collection) const;

    bool m_grouping = false;
    std::vector<std::unique_ptr<TDOrderedCollection>> m_sections;
    QList<TDOrderedCollection*> m_sectionPointers;
    std::unordered_map<TDOrderedCollection*, std::unique_ptr<TDGroupingFooter>> m_footers;
    QString m_groupingAttribute;
    quint64 m_groupingLimit = 0;
    QString m_sortingAttribute;
    QList<platform::SortDescriptor> m_sortDescriptors;
    bool m_reverseSort = false;
};
