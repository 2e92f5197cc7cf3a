/*
 * Checks how a TDTaskFilter's parts decide which tasks pass, and how its one predicate reaches the
 * ordered collections below a shown one. Each test builds tasks through the TaskLibraryTest
 * fixture and calls settle() before judging them. It then switches filter parts on or off and
 * evaluates filter.predicate() on the tasks. Every setter changes what the predicate answers but
 * keeps the same predicate object. handDown and refilter walk the subtask collections, and
 * refilter's callback shows the order in which they are reached.
 */
#include "taskviews/task_filter.h"

#include "model/ordered_collection.h"
#include "model/tag.h"
#include "tests/taskviews/task_library_fixture.h"

#include <gtest/gtest.h>

#include <QPair>

#include <functional>
#include <string>

namespace treemodeltest {
namespace {

class TaskFilterTest : public TaskLibraryTest {
protected:
    // The names of the tasks that pass, joined by "|" (a tag shows in a task's title too).
    static std::string passing(const TDTaskFilter& filter, const QList<QPair<const char*, TDTask*>>& tasks) {
        // Names are gathered in the list's order, so an expected string names its passing tasks in
        // the order of `all`; if none pass it is empty.
        QStringList names;
        for (const auto& [name, task] : tasks)
            if (filter.predicate()->evaluate(task)) names << QLatin1String(name);
        return names.join(QLatin1Char('|')).toStdString();
    }
};

TEST_F(TaskFilterTest, EachPartFiltersWhileItIsOnAndTheCollectionsKeepOnePredicate) {
    // Given open, recently and long completed tasks, tagged and not, and a parent whose subtask is tagged;
    // completed tasks show for three days unless a cutoff of the filter's own says otherwise
    defaults().setValue(QStringLiteral("automaticallyHideTasks"), true);
    // Three days: old, completed seven days before now, goes when old completed tasks are hidden,
    // while recent, completed an hour before now, stays.
    defaults().setValue(QStringLiteral("completedDaysToShow"), 3);
    TDTag* phone = library->createTagWithTitle(QStringLiteral("phone"));
    TDTask* anna = task(QStringLiteral("ring Anna"), inbox());
    anna->addTags({phone});
    TDTask* plants = task(QStringLiteral("water plants"), inbox());
    // The clock is set before each task is made or completed. That puts old's completion on 2
    // December and recent's at nine on 9 December, an hour before now.
    clock->setNow(QDateTime(QDate(2026, 12, 2), QTime(9, 0)));
    TDTask* old = task(QStringLiteral("old report"), inbox());
    old->setCompleted(true);
    clock->setNow(QDateTime(QDate(2026, 12, 9), QTime(9, 0)));
    TDTask* recent = task(QStringLiteral("recent report"), inbox());
    recent->setCompleted(true);
    clock->setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    TDTask* party = task(QStringLiteral("plan party"), inbox());
    // The caterer task is not in `all`: its tag and its "Ring" reach the results only through plan
    // party, which passes for them.
    task(QStringLiteral("Ring the caterer"), party)->addTags({phone});
    settle();
    const QList<QPair<const char*, TDTask*>> all{{"ring Anna", anna},
                                                 {"water plants", plants},
                                                 {"old report", old},
                                                 {"recent report", recent},
                                                 {"plan party", party}};

    // Each case switches parts on a fresh filter and names the tasks expected to pass.
    const struct {
        const char* name;
        std::function<void(TDTaskFilter&)> set;
        const char* expected;
    } cases[] = {
        {"nothing on", [](TDTaskFilter&) {}, "ring Anna|water plants|old report|recent report|plan party"},
        {"old completed hidden", [](TDTaskFilter& f) { f.setHidesOldCompletedTasks(true); },
         "ring Anna|water plants|recent report|plan party"},
        {"completed before now hidden",
         [this](TDTaskFilter& f) {
             // A cutoff of now, ten o'clock, hides recent, completed at nine, though that is well
             // within the three days.
             f.setCutoffDate(clock->now());
             f.setHidesOldCompletedTasks(true);
         },
         "ring Anna|water plants|plan party"},
        {"completed at the cutoff itself hidden",
         [](TDTaskFilter& f) {
             // The cutoff equals recent's completion time and recent is still hidden, so
             // completion at the cutoff counts as before it.
             f.setCutoffDate(QDateTime(QDate(2026, 12, 9), QTime(9, 0)));
             f.setHidesOldCompletedTasks(true);
         },
         "ring Anna|water plants|plan party"},
        {"a tag, on a task or in its tree", [phone](TDTaskFilter& f) { f.setTags({phone}); },
         "ring Anna|plan party"},
        {"words of the tree's titles, in any case",
         [](TDTaskFilter& f) {
             f.setTitlePredicate(TDTaskFilter::titlePredicateFor(QStringLiteral("RING")));
         },
         "ring Anna|plan party"},
        {"tag and words together",
         [phone](TDTaskFilter& f) {
             // Both parts must pass: plan party has the tag in its tree but no "anna", so only
             // ring Anna is left.
             f.setTags({phone});
             f.setTitlePredicate(TDTaskFilter::titlePredicateFor(QStringLiteral("anna")));
         },
         "ring Anna"},
    };
    for (const auto& c : cases) {
        TDTaskFilter filter;
        // Taken before the setters run; the check after them shows the predicate object is never
        // replaced, only changed.
        const platform::Predicate* shared = filter.predicate().get();
        c.set(filter);
        EXPECT_EQ(passing(filter, all), c.expected) << c.name;
        EXPECT_EQ(filter.predicate().get(), shared) << c.name;
    }
}

TEST_F(TaskFilterTest, TagsOutliveTheirPartSwitchedOffAndTheShownOnesAreKept) {
    TDTag* phone = library->createTagWithTitle(QStringLiteral("phone"));
    TDTag* urgent = library->createTagWithTitle(QStringLiteral("urgent"));
    TDTask* call = task(QStringLiteral("call"), inbox());
    call->addTags({phone});
    TDTask* plain = task(QStringLiteral("plain"), inbox());
    settle();

    // Switched off, the tags stay but filter nothing; keeping some changes only the set
    TDTaskFilter filter;
    filter.setTags({phone, urgent});
    EXPECT_TRUE(filter.filtersBy({phone, urgent}));
    // call carries phone but not urgent and fails, so with several tags a task must carry each of
    // them.
    EXPECT_FALSE(filter.predicate()->evaluate(call));
    filter.setTagFilterEnabled(false);
    EXPECT_FALSE(filter.isFilteringByTags());
    EXPECT_FALSE(filter.filtersBy({phone, urgent}));
    // true tells that the set changed: urgent is dropped while the part stays off.
    EXPECT_TRUE(filter.keepTagsAmong({phone}));
    EXPECT_EQ(filter.tags(), QSet<TDTag*>({phone}));
    EXPECT_FALSE(filter.isFilteringByTags());
    EXPECT_TRUE(filter.predicate()->evaluate(plain));

    // Switched on, the predicate follows the tags kept; none kept switches the part off
    filter.setTags({phone, urgent});
    // false: every tag is among those given, so nothing is dropped.
    EXPECT_FALSE(filter.keepTagsAmong({phone, urgent}));
    EXPECT_TRUE(filter.keepTagsAmong({phone}));
    EXPECT_TRUE(filter.predicate()->evaluate(call));
    EXPECT_FALSE(filter.predicate()->evaluate(plain));
    // Keeping none empties the set, reports a change and switches the part off, so plain passes
    // again.
    EXPECT_TRUE(filter.keepTagsAmong({}));
    EXPECT_FALSE(filter.isFilteringByTags());
    EXPECT_TRUE(filter.filtersBy({}));
    EXPECT_TRUE(filter.predicate()->evaluate(plain));
}

TEST_F(TaskFilterTest, TheFilterReachesEverySubtaskCollectionBelowTheShownOne) {
    // Given a tree three deep beside a task without subtasks
    TDTask* parent = task(QStringLiteral("parent"), inbox());
    TDTask* child = task(QStringLiteral("child"), parent);
    task(QStringLiteral("grandchild"), child);
    TDTask* leaf = task(QStringLiteral("leaf"), inbox());
    settle();
    TDOrderedCollection* top = inbox()->orderedTasks();
    TDTaskFilter filter;

    // Handing down sets the predicate below each member once
    EXPECT_TRUE(TDTaskFilter::handDown(filter.predicate(), top));
    // The collections of parent and child hold the filter's own predicate, compared by pointer.
    EXPECT_EQ(parent->orderedTasks()->filterPredicate(), filter.predicate());
    EXPECT_EQ(child->orderedTasks()->filterPredicate(), filter.predicate());
    // No collection is made for a task without subtasks.
    EXPECT_EQ(leaf->existingOrderedTasks(), nullptr);
    // Nothing is left to set, so a second hand-down reports false.
    EXPECT_FALSE(TDTaskFilter::handDown(filter.predicate(), top));

    // Refiltering gives the filter to a collection that lost it and sees each collection after those below
    child->orderedTasks()->setFilterPredicate({});
    QList<TDOrderedCollection*> visited;
    filter.refilter(top, true, [&visited](TDOrderedCollection* reached) { visited << reached; });
    EXPECT_EQ(child->orderedTasks()->filterPredicate(), filter.predicate());
    // Collections are reached deepest first: child's before parent's, the top one last.
    EXPECT_EQ(visited, (QList<TDOrderedCollection*>{child->orderedTasks(), parent->orderedTasks(), top}));
}

}  // namespace
}  // namespace treemodeltest
