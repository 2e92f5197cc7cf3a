/*
 * Tests TDTaskArrangement on tasks built in the fixture's inbox: a sort order handed down to the
 * subtask collections, grouping the top tasks into sections by an attribute, and the one-time sort
 * of a block of siblings. Each test calls settle() after building or reordering tasks and before
 * reading a collection, then compares the titles, joined by '|', with one expected string.
 */
#include "taskviews/task_arrangement.h"

#include "model/ordered_collection.h"
#include "taskviews/task_filter.h"
#include "tests/taskviews/task_library_fixture.h"

#include <gtest/gtest.h>

namespace treemodeltest {
namespace {

// Reads the order a collection shows through count() and objectAtIndex(), so its sorting and
// filtering both apply.
QString titlesShown(TDOrderedCollection* collection) {
    QStringList titles;
    for (qsizetype i = 0; i < collection->count(); ++i)
        titles << TDTask::from(collection->objectAtIndex(i))->title();
    return titles.join(QLatin1Char('|'));
}

// Reads the stored order from the unfiltered array, which is the order sortAmongSiblings rewrites,
// whatever sort the collection shows.
QString titlesInOrder(TDOrderedCollection* collection) {
    QStringList titles;
    for (platform::ManagedObject* object : collection->array().unfilteredObjectArray())
        titles << TDTask::from(object)->title();
    return titles.join(QLatin1Char('|'));
}

using TaskArrangementTest = TaskLibraryTest;

TEST_F(TaskArrangementTest, ASortOrderReachesTheSubtasksShownAndManualOrderHasTwoOtherNames) {
    TDTask* bravo = task(QStringLiteral("bravo"), inbox());
    task(QStringLiteral("alpha"), inbox());
    task(QStringLiteral("zulu"), bravo);
    task(QStringLiteral("yankee"), bravo);
    TDTask* leaf = task(QStringLiteral("charlie"), inbox());
    settle();
    TDTaskArrangement arrangement;

    // The test's name takes these as two more names for manual order, so on a fresh arrangement
    // neither counts as a change. The repeated title call below shows that setSorting returns true
    // only when the sorting changes.
    EXPECT_FALSE(arrangement.setSorting(QStringLiteral("list"), false));
    EXPECT_FALSE(arrangement.setSorting(QStringLiteral("dueOrStartDate"), false));
    ASSERT_TRUE(arrangement.setSorting(QStringLiteral("title"), true));
    EXPECT_FALSE(arrangement.setSorting(QStringLiteral("title"), true));
    EXPECT_EQ(arrangement.sortingAttribute(), QStringLiteral("title"));
    EXPECT_TRUE(arrangement.reverseSort());

    // Reversed by title, the inbox reads charlie, bravo, alpha. Handing the order down also turns
    // bravo's yankee and zulu into zulu, yankee.
    arrangement.handDownSorting(inbox()->orderedTasks());
    EXPECT_EQ(titlesShown(inbox()->orderedTasks()), QStringLiteral("charlie|bravo|alpha"));
    EXPECT_EQ(titlesShown(bravo->orderedTasks()), QStringLiteral("zulu|yankee"));
    // A task that never showed subtasks gets no collection for it.
    EXPECT_EQ(leaf->existingOrderedTasks(), nullptr);
}

TEST_F(TaskArrangementTest, SectionsComeAndGoWithTheGroupingAttribute) {
    TDTask* first = task(QStringLiteral("first"), inbox());
    first->setPriority(1);
    TDTask* parent = task(QStringLiteral("parent"), inbox());
    task(QStringLiteral("child"), parent);
    task(QStringLiteral("none"), inbox());
    settle();
    TDTaskFilter filter;
    TDTaskArrangement arrangement;

    // Grouped by priority: the sections that hold tasks show, each with one footer
    arrangement.group(inbox(), inbox()->orderedTasks(), QStringLiteral("priority"), false,
                      filter.predicate());
    EXPECT_TRUE(arrangement.isGrouping());
    EXPECT_EQ(arrangement.groupingAttribute(), QStringLiteral("priority"));
    const QList<TDOrderedCollection*> visible = arrangement.visibleSections();
    ASSERT_FALSE(visible.isEmpty());
    qsizetype shown = 0;
    for (TDOrderedCollection* section : visible) {
        EXPECT_TRUE(arrangement.sections().contains(section));
        EXPECT_GT(section->count(), 0);
        shown += section->count();
    }
    // The sum is 3, the three top tasks of the inbox; child stays under parent and adds nothing to
    // any section's count.
    EXPECT_EQ(shown, 3);
    // Two calls for the same section give the same footer, so a section keeps one footer.
    EXPECT_EQ(arrangement.footerForSection(visible.first()), arrangement.footerForSection(visible.first()));

    // Without an attribute: no sections, and the subtasks of the top tasks take the filter
    arrangement.group(inbox(), inbox()->orderedTasks(), QString(), false, filter.predicate());
    EXPECT_FALSE(arrangement.isGrouping());
    EXPECT_TRUE(arrangement.sections().isEmpty());
    // With grouping off, the filter predicate is passed down to the subtask collections of the top
    // tasks, here parent's.
    EXPECT_EQ(parent->orderedTasks()->filterPredicate(), filter.predicate());
}

TEST_F(TaskArrangementTest, TheOneTimeSortKeepsEachBlockInPlaceAmongItsSiblings) {
    TDTask* milk = task(QStringLiteral("milk"), inbox());
    TDTask* eggs = task(QStringLiteral("eggs"), inbox());
    TDTask* apples = task(QStringLiteral("apples"), inbox());
    TDTask* cheese = task(QStringLiteral("cheese"), inbox());
    TDTask* crackers = task(QStringLiteral("crackers"), cheese);
    TDTask* grapes = task(QStringLiteral("grapes"), cheese);
    apples->setPriority(1);
    cheese->setPriority(2);
    eggs->setPriority(3);
    settle();

    const struct {
        const char* name;
        QList<TDTask*> tasks;
        bool contiguous;
    } cases[] = {
        {"neighbours", {eggs, apples, cheese}, true},
        {"listed in any order", {cheese, apples}, true},
        {"a gap", {milk, apples}, false},
        {"neighbours under two parents", {apples, cheese, grapes, crackers}, true},
    };
    // The inbox holds milk, eggs, apples, cheese in that order, so eggs splits milk from apples.
    // Tasks under two parents are checked per parent: apples and cheese in the inbox, crackers and
    // grapes under cheese.
    for (const auto& c : cases)
        EXPECT_EQ(TDTaskArrangement::areContiguousAmongSiblings(c.tasks), c.contiguous) << c.name;

    // Sorted by priority, ascending, the block eggs 3, apples 1, cheese 2 becomes apples, cheese,
    // eggs, filling the same three places after milk.
    TDTaskArrangement::sortAmongSiblings({eggs, apples, cheese}, QStringLiteral("Priority"), false);
    settle();
    EXPECT_EQ(titlesInOrder(inbox()->orderedTasks()), QStringLiteral("milk|apples|cheese|eggs"));
    // No attribute: the block turns round.
    TDTaskArrangement::sortAmongSiblings({cheese, eggs, apples}, QString(), false);
    settle();
    EXPECT_EQ(titlesInOrder(inbox()->orderedTasks()), QStringLiteral("milk|eggs|cheese|apples"));
}

}  // namespace
}  // namespace treemodeltest
