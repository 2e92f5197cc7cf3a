/*
 * Tests that the figures kept on tasks, lists, folders, tags and the root group follow every kind
 * of change: task and action counts, estimate totals and their comprehensive flag, and earliest
 * start and due dates. Each test builds trees with the fixture's task() helper, usually calls
 * settle() before reading, and checks the kept figures against the fixture's full recompute
 * through expectAggregatesMatchRecompute. Further tests repeat that check after undo and redo,
 * after reading the store back into a fresh context and after merging another context's save. A
 * seeded random-edit test runs each operation as its own undo group so that every intermediate
 * state is checked.
 */
#include "tests/model/task_tree_fixture.h"

#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/managed_object_context.h"

#include <functional>
#include <random>

namespace {

using modeltest::TaskTreeTest;

class TaskAggregatesTest : public TaskTreeTest {
protected:
    // Gives midnight n days after a fixed base day, so tests order dates by index alone: day(1)
    // falls before day(10), and day(0) before both.
    QDateTime day(int n) const { return QDateTime(QDate(2026, 12, 1).addDays(n), QTime(0, 0)); }
};

// One estimated leaf two task levels down: every ancestor counts all three tasks, only the leaf as
// an action, and carries the leaf's 3600 up through the inbox.
TEST_F(TaskAggregatesTest, NewLeavesRaiseEveryAncestor) {
    TDTask* top = task(QStringLiteral("top"), inbox());
    TDTask* middle = task(QStringLiteral("middle"), top);
    TDTask* leaf = task(QStringLiteral("leaf"), middle, 3600);
    settle();
    EXPECT_EQ(leaf->actionCount(), 1);
    EXPECT_EQ(top->taskCount(), 3);
    EXPECT_EQ(top->actionCount(), 1);
    EXPECT_EQ(top->totalEstimatedTime(), 3600);
    EXPECT_EQ(inbox()->totalEstimatedTime(), 3600);
    // The root group sees the same three tasks, because it counts every task below it.
    EXPECT_EQ(library->rootGroup()->taskCount(), 3);
    // A new subtask with no estimate clears top's comprehensive flag, and the display text then
    // ends in "+".
    task(QStringLiteral("unestimated"), middle);
    settle();
    EXPECT_FALSE(top->totalEstimatedTimeComprehensive());
    EXPECT_EQ(top->totalEstimatedTimeDisplayString().right(1), QStringLiteral("+"));
    expectAggregatesMatchRecompute("after adding");
}

// The earliest start is the minimum of a task's own date and its subtasks' dates, read here
// without settle(): 1 and 10 give day(1), 5 and 10 give day(5), and a cleared own date leaves the
// child's day(10).
TEST_F(TaskAggregatesTest, EarliestDatesFollowOwnAndSubtaskDates) {
    TDTask* parent = task(QStringLiteral("parent"), inbox());
    TDTask* child = task(QStringLiteral("child"), parent);
    parent->setStartDate(day(1));
    child->setStartDate(day(10));
    EXPECT_EQ(parent->earliestStartDate(), day(1));
    parent->setStartDate(day(5));
    EXPECT_EQ(parent->earliestStartDate(), day(5));
    parent->setStartDate(QDateTime());
    EXPECT_EQ(parent->earliestStartDate(), day(10));
    EXPECT_EQ(inbox()->earliestStartDate(), day(10));

    TDTask* soon = task(QStringLiteral("soon"), parent);
    soon->setDueDate(day(2));
    child->setDueDate(day(3));
    EXPECT_EQ(parent->earliestDueDate(), day(2));
    // Deleting the subtask that held day(2) moves the parent's earliest due date on to the child's
    // day(3).
    soon->deleteObject();
    EXPECT_EQ(parent->earliestDueDate(), day(3));
    // Completing the last dated task leaves no open due date anywhere, so the inbox's earliest due
    // date becomes invalid.
    child->setCompleted(true);
    EXPECT_FALSE(inbox()->earliestDueDate().isValid());
    settle();
    expectAggregatesMatchRecompute("after date changes");
}

// A completed leaf adds 0 to the totals yet still shows its 3600 as its display number; the inbox
// counts it as a task but not as an action.
TEST_F(TaskAggregatesTest, ClosedLeavesShowTheirEstimateButCountNothing) {
    TDTask* leaf = task(QStringLiteral("leaf"), inbox(), 3600);
    leaf->setCompleted(true);
    EXPECT_EQ(leaf->totalEstimatedTime(), 0);
    EXPECT_EQ(leaf->totalEstimatedTimeDisplayNumber(), 3600);
    EXPECT_EQ(inbox()->actionCount(), 0);
    EXPECT_EQ(inbox()->taskCount(), 1);
}

// Observers registered on derived keys fire when the source they depend on changes: setting the
// leaf's estimate reaches both the task's display text and the inbox's summary.
TEST_F(TaskAggregatesTest, ObserversOfDisplayValuesHearTheirSources) {
    TDTask* leaf = task(QStringLiteral("leaf"), inbox(), 3600);
    QObject owner;
    QStringList heard;
    leaf->addObserver(QStringLiteral("totalEstimatedTimeDisplayString"), &owner,
                      [&heard](const platform::KeyChange& change) { heard << change.newValue.toString(); });
    inbox()->addObserver(
        QStringLiteral("totalEstimatedTimeSummary"), &owner,
        [&heard](const platform::KeyChange& change) { heard << change.newValue.toString(); });
    leaf->setEstimatedTime(7200);
    EXPECT_GE(heard.size(), 2);  // the task's text, and the list's summary as its total follows
    EXPECT_TRUE(heard.contains(leaf->totalEstimatedTimeDisplayString()));
    EXPECT_TRUE(heard.contains(inbox()->totalEstimatedTimeSummary()));
}

// Text that does not parse completely, such as "abc" or "1h foo", leaves the estimate unchanged,
// while "2h" sets it to 7200 and "0" sets it to 0.
TEST_F(TaskAggregatesTest, EstimateTextThatDoesNotReadLeavesTheEstimate) {
    TDTask* leaf = task(QStringLiteral("leaf"), inbox(), 3600);
    leaf->setTotalEstimatedTimeDisplayString(QStringLiteral("abc"));
    EXPECT_EQ(leaf->estimatedTime(), 3600);
    leaf->setTotalEstimatedTimeDisplayString(QStringLiteral("1h foo"));
    EXPECT_EQ(leaf->estimatedTime(), 3600);
    leaf->setTotalEstimatedTimeDisplayString(QStringLiteral("2h"));
    EXPECT_EQ(leaf->estimatedTime(), 7200);
    leaf->setTotalEstimatedTimeDisplayString(QStringLiteral("0"));
    EXPECT_EQ(leaf->estimatedTime(), 0);
    // Blank text behaves unlike unreadable text: the estimate of 60 is cleared to 0.
    leaf->setEstimatedTime(60);
    leaf->setTotalEstimatedTimeDisplayString(QStringLiteral("  "));
    EXPECT_EQ(leaf->estimatedTime(), 0);
}

// A tag holding both a parent and its child counts each task once, and counts only the child as an
// action because the child is the only leaf.
TEST_F(TaskAggregatesTest, TagTotalsFollowTheirTasks) {
    TDTag* tag = library->createTagWithTitle(QStringLiteral("home"));
    TDTask* parent = task(QStringLiteral("parent"), inbox());
    TDTask* child = task(QStringLiteral("child"), parent, 600);
    parent->addObject(QStringLiteral("tags"), tag);
    child->addObject(QStringLiteral("tags"), tag);
    settle();
    EXPECT_EQ(tag->taskCount(), 2);  // each task of the trees once
    EXPECT_EQ(tag->actionCount(), 1);
    child->setEstimatedTime(1800);
    settle();
    // The tag's total is compared with a fresh count of that tag alone, not with a fixed number.
    EXPECT_EQ(tag->totalEstimatedTime(), recomputedGroup(tag).totalEstimatedTime);
    expectAggregatesMatchRecompute("after tagging");
}

// Random edits, moves and deletes, each its own undo step; every state, undone and redone, against a
// full recompute, and a reload from the store against the kept figures.
// A group's earliest date held by several members stays while any of them holds it and moves on when
// the last lets it go; an unestimated member clears the flag until it is estimated. The group follows
// each change without counting its members again, and must still agree with a full count.
TEST_F(TaskAggregatesTest, GroupDatesHeldBySeveralMembersFollowEachOne) {
    // Three open tasks share due day(2), so the inbox's earliest due date must stay on day(2)
    // until the last of them lets it go; "later" holds day(5) behind them.
    QList<TDTask*> tied;
    for (int i = 0; i < 3; ++i) {
        TDTask* t = task(QStringLiteral("tied %1").arg(i), inbox(), 600);
        t->setStartDate(day(1));
        t->setDueDate(day(2));
        tied << t;
    }
    TDTask* later = task(QStringLiteral("later"), inbox(), 600);
    later->setStartDate(day(3));
    later->setDueDate(day(5));
    settle();
    ASSERT_EQ(inbox()->earliestDueDate(), day(2));
    TDTask* unestimated = nullptr;
    // Each step holds a change and the inbox's expected earliest due date and comprehensive flag
    // after it, so the list reads as a trace of those two figures.
    struct Step {
        const char* what;
        std::function<void()> change;
        QDateTime due;
        bool comprehensive;
    };
    const QList<Step> steps{
        {"first tied completed", [&] { tied[0]->setCompleted(true); }, day(2), true},
        {"second tied moved later", [&] { tied[1]->setDueDate(day(7)); }, day(2), true},
        {"an unestimated task joins",
         [&] {
             // Captured by reference, so the last step can estimate this task; the steps therefore
             // only work in the order listed.
             unestimated = task(QStringLiteral("unestimated"), inbox());
             unestimated->setDueDate(day(9));
         },
         day(2), false},
        {"last tied completed", [&] { tied[2]->setCompleted(true); }, day(5), false},
        {"first tied reopened", [&] { tied[0]->setCompleted(false); }, day(2), false},
        {"an earlier date", [&] { later->setDueDate(day(0)); }, day(0), false},
        {"the unestimated one estimated", [&] { unestimated->setEstimatedTime(60); }, day(0), true},
    };
    // Trace: after the third tied task is completed, the open due dates are day(7), day(5) and
    // day(9), so the expected date is day(5); reopening the first brings day(2) back.
    for (const Step& step : steps) {
        step.change();
        settle();
        EXPECT_EQ(inbox()->earliestDueDate(), step.due) << step.what;
        EXPECT_EQ(inbox()->totalEstimatedTimeComprehensive(), step.comprehensive) << step.what;
        expectAggregatesMatchRecompute(step.what);
    }
}

// The fixture is parameterized by a random seed, so each seed gives a repeatable sequence of
// edits.
class RandomEditsTest : public TaskAggregatesTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomEditsTest, MatchAFullRecomputeThroughUndoAndRedo) {
    // Pending events are drained first, and grouping by event is switched off, so only the
    // explicit begin and end calls below form undo groups.
    testsupport::drainEvents();
    undoManager->setGroupsByEvent(false);
    std::mt19937 random(GetParam());
    // Returns a value in 0..n-1; callers pass a list size only when that list is non-empty.
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    // The lists and the tag are created in one group, then saved, and the undo stack is cleared,
    // so undoing everything stops at this saved state.
    undoManager->beginUndoGrouping();
    QList<TDList*> lists{inbox(), library->createList(QStringLiteral("Work"), library->foldersGroup())};
    TDTag* tag = library->createTagWithTitle(QStringLiteral("tag"));
    undoManager->endUndoGrouping();
    QList<TDTask*> tasks;
    saveAll();
    undoManager->removeAllActions();
    // Snapshot of every object's figures by UID, compared later with the state after undoing all
    // the steps.
    const QMap<QString, QString> initial = aggregatesByUID(context.get());

    // The tasks list keeps deleted tasks, so operations pick only among those still alive.
    auto live = [&tasks] {
        QList<TDTask*> alive;
        for (TDTask* t : tasks)
            if (!t->isDeleted()) alive.append(t);
        return alive;
    };
    const int steps = 160;
    for (int step = 0; step < steps; ++step) {
        undoManager->beginUndoGrouping();
        const QList<TDTask*> alive = live();
        // With fewer than five live tasks the step always creates one; this also covers the empty
        // case, where some is null and case 0 does not use it.
        const int op = alive.size() < 5 ? 0 : pick(9);
        TDTask* some = alive.isEmpty() ? nullptr : alive.at(pick(int(alive.size())));
        switch (op) {
            case 0: {
                // A list is chosen when nothing is alive or on a one-in-three pick; otherwise a
                // live task is chosen, so the trees nest.
                TDLibraryObject* parent = (alive.isEmpty() || pick(3) == 0)
                                              ? static_cast<TDLibraryObject*>(lists.at(pick(2)))
                                              : alive.at(pick(int(alive.size())));
                // Estimates are 0, 900 or 1800, so some leaves are unestimated and clear the
                // comprehensive flag.
                tasks.append(task(QStringLiteral("t%1").arg(step), parent, 900.0 * pick(3)));
                break;
            }
            case 1:
                // Picks one of three status values at random; the empty string is one of them.
                some->setStatus(
                    QList<QString>{QString(), QStringLiteral("C"), QStringLiteral("X")}.at(pick(3)));
                break;
            case 2:
                // Estimate is one of 0, 600, 1200 or 1800.
                some->setEstimatedTime(600.0 * pick(4));
                break;
            case 3:
                // Two times in three a start date among the first twenty days is set; otherwise
                // the date is cleared.
                some->setStartDate(pick(3) ? day(pick(20)) : QDateTime());
                break;
            case 4:
                some->setDueDate(pick(3) ? day(pick(20)) : QDateTime());
                break;
            case 5: {
                // target may be some itself or lie inside some's subtree; the move under target is
                // skipped when target descends from some.
                TDTask* target = alive.at(pick(int(alive.size())));
                // Either move is refused when the task is there already, which is a case too.
                if (pick(3) == 0)
                    (void)lists.at(pick(2))->orderedTasks()->insertObject(some, 0);
                else if (!target->isDescendantOf(some))
                    (void)target->orderedTasks()->addObject(some);
                break;
            }
            case 6:
                some->deleteObject();
                break;
            case 7:
                // Toggles the single tag on and off.
                if (some->objects(QStringLiteral("tags")).isEmpty())
                    some->addObject(QStringLiteral("tags"), tag);
                else
                    some->removeObject(QStringLiteral("tags"), tag);
                break;
            case 8:
                // Archives or unarchives the task's whole subtree, based on its current state.
                some->setTasksInTreeToArchived(!some->isArchived());
                break;
        }
        undoManager->endUndoGrouping();
        settle();
        // Checked after every step; the loop stops at the first failure so that later steps do not
        // repeat the same error.
        expectAggregatesMatchRecompute(
            QStringLiteral("step %1 (operation %2)").arg(step).arg(op).toUtf8().constData());
        if (HasFailure()) return;
    }
    // The store must give back the same figures when read into a fresh context, so the figures
    // kept by edits must agree with a load.
    saveAll();
    {
        TDManagedObjectContext reloaded(coordinator.get());
        ASSERT_TRUE(reloaded.loadAllObjects().ok());
        EXPECT_EQ(aggregatesByUID(&reloaded), aggregatesByUID(context.get()));
    }
    int undone = 0;
    // Each undo is checked against a recompute and against the collections' agreement with the
    // relationships.
    while (undoManager->canUndo()) {
        undoManager->undo();
        settle();
        expectAggregatesMatchRecompute(QStringLiteral("undo %1").arg(++undone).toUtf8().constData());
        expectCollectionsMatchRelationships(QStringLiteral("undo %1").arg(undone).toUtf8().constData());
        if (HasFailure()) return;
    }
    QMap<QString, QString> after = aggregatesByUID(context.get());
    for (const QString& uid : after.keys())
        if (!initial.contains(uid)) after.remove(uid);  // undone insertions stay as deleted objects
    // Once later UIDs are dropped, the figures must equal the snapshot taken before the first
    // step, object for object.
    EXPECT_EQ(after.size(), initial.size());
    for (auto it = initial.begin(); it != initial.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    int redone = 0;
    // Redoing replays every step and checks each state in the same way.
    while (undoManager->canRedo()) {
        undoManager->redo();
        settle();
        expectAggregatesMatchRecompute(QStringLiteral("redo %1").arg(++redone).toUtf8().constData());
        expectCollectionsMatchRelationships(QStringLiteral("redo %1").arg(redone).toUtf8().constData());
        if (HasFailure()) return;
    }
}

// Four seeds, each run as its own test instance.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditsTest, ::testing::Values(20261209u, 7u, 4242u, 99991u));

// A list taking or giving up many tasks in one change ends with the figures the same tasks give one by
// one, and so do the folders above it.
TEST_F(TaskAggregatesTest, ManyTasksJoiningOrLeavingAListAtOnceCountAsOneByOne) {
    // Two sibling lists in one folder receive identical sets of tasks, one list in a single call
    // and the other task by task.
    TDFolder* folder = library->createFolder(QStringLiteral("Area"), library->foldersGroup());
    TDList* atOnce = library->createList(QStringLiteral("At once"), folder);
    TDList* oneByOne = library->createList(QStringLiteral("One by one"), folder);
    const auto orphans = [&](const QString& prefix) {
        QList<TDTask*> made;
        for (int i = 0; i < 8; ++i) {
            // Tasks are made with no parent; i = 0, 3 and 6 have estimate 0 and the rest 600, odd
            // i are due on day(8 - i), i = 1 and 5 start on day(i), and task 5 is completed.
            TDTask* t = task(QStringLiteral("%1 %2").arg(prefix).arg(i), nullptr, i % 3 ? 600 : 0);
            if (i % 2) t->setDueDate(day(8 - i));
            if (i % 4 == 1) t->setStartDate(day(i));
            if (i == 5) t->setCompleted(true);
            made << t;
        }
        return made;
    };
    const QList<TDTask*> bulk = orphans(QStringLiteral("bulk"));
    const QList<TDTask*> single = orphans(QStringLiteral("single"));
    const auto expectListsAlike = [&](const char* when) {
        settle();
        // The two lists' whole aggregate records are compared as text, and both are also checked
        // against the recompute.
        EXPECT_EQ(describe(TDAggregates::of(atOnce)), describe(TDAggregates::of(oneByOne))) << when;
        expectAggregatesMatchRecompute(when);
    };

    atOnce->addTasks(bulk);
    for (TDTask* t : single) oneByOne->addTasks({t});
    expectListsAlike("after joining");
    // 16 is the eight tasks in each of the two lists.
    EXPECT_EQ(folder->taskCount(), 16);

    // The earliest dates leave with these, so the figures cannot simply follow.
    atOnce->removeTasks(bulk.mid(1, 5));
    for (TDTask* t : single.mid(1, 5)) oneByOne->removeTasks({t});
    expectListsAlike("after leaving");
    // The six remaining tasks are the three left in each list.
    EXPECT_EQ(folder->taskCount(), 6);
}

TEST_F(TaskAggregatesTest, DateTests) {
    // Midnight of a fixed day, with the fixture's clock moved around it.
    const QDateTime today(QDate(2026, 12, 9), QTime(0, 0));
    TDTask* due = task(QStringLiteral("due today"), inbox());
    due->setDueDate(today);
    // Due at midnight: 86398 seconds later the task is not yet past due, and at 86399, one second
    // before the next midnight, it is.
    clock->setNow(today.addSecs(86398));
    EXPECT_FALSE(due->isPastDue());
    clock->setNow(today.addSecs(86399));
    EXPECT_TRUE(due->isPastDue());
    EXPECT_EQ(due->dueState(), TDDueState::PastDue);
    // The due state can also be read through the generic key "dueState" as its integer value.
    EXPECT_EQ(due->value(QStringLiteral("dueState")).toInt(), int(TDDueState::PastDue));

    clock->setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    // With a near future of two days, a due date 47 hours ahead counts as due soon.
    defaults().setValue(QStringLiteral("nearFutureNumberOfDays"), 2);
    TDTask* soon = task(QStringLiteral("soon"), inbox());
    soon->setDueDate(clock->now().addSecs(47 * 3600));
    EXPECT_TRUE(soon->isDueSoon());
    EXPECT_EQ(soon->dueState(), TDDueState::DueSoon);
    // Setting the start to now makes the same task not due soon, with state NotDue, and it counts
    // as past its start.
    soon->setStartDate(clock->now());
    EXPECT_FALSE(soon->isDueSoon());
    EXPECT_EQ(soon->dueState(), TDDueState::NotDue);
    EXPECT_TRUE(soon->isPastStart());

    TDTask* next = task(QStringLiteral("next"), inbox());
    next->setStartDate(today.addDays(-1));
    next->setDueDate(today.addDays(1));
    // Started yesterday and due tomorrow, the next action date is the due date; once the task is
    // completed there is none.
    EXPECT_EQ(next->nextActionDate(), today.addDays(1));
    next->setCompleted(true);
    EXPECT_FALSE(next->nextActionDate().isValid());
}

// A restore places tasks without naming their list; reading the library back names it again.
TEST_F(TaskAggregatesTest, ListsNameThemselvesTopListOnLoad) {
    TDList* list = library->createList(QStringLiteral("restored"), library->foldersGroup());
    // While restoring, the new tasks get no topList, as the check after this block confirms.
    context->setRestoringLibrary(true);
    TDTask* top = task(QStringLiteral("top"), list);
    TDTask* child = task(QStringLiteral("child"), top);
    context->setRestoringLibrary(false);
    EXPECT_EQ(child->object(QStringLiteral("topList")), nullptr);
    saveAll();
    // A fresh context reads the saved store; loading fills topList in again, and the list finds
    // both tasks in its tree.
    TDManagedObjectContext reloaded(coordinator.get());
    ASSERT_TRUE(reloaded.loadAllObjects().ok());
    auto* again = TDTask::from(reloaded.objectWithID(child->objectID()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->object(QStringLiteral("topList"))->objectID(), list->objectID());
    auto* listAgain = static_cast<TDList*>(reloaded.objectWithID(list->objectID()));
    EXPECT_EQ(listAgain->allTasksInTree().size(), 2);
    EXPECT_TRUE(reloaded.save().ok());
}

// Reading a library back gives every task and group the figures its edits kept, one change at a
// time: nested trees, closed tasks under open ones, estimates, dates, lists in folders and a tag
// holding a task with its subtask; whether the library is read whole or a table at a time.
TEST_F(TaskAggregatesTest, ReadingBackGivesTheFiguresEditsKept) {
    // Covers nested trees, closed tasks under open ones, a list inside a folder, a list at top
    // level and a tag on a task and its subtask.
    TDFolder* areas = library->createFolder(QStringLiteral("Areas"), library->foldersGroup());
    TDList* work = library->createList(QStringLiteral("Work"), library->foldersGroup());
    TDList* home = library->createList(QStringLiteral("Home"), areas);
    TDTag* tag = library->createTagWithTitle(QStringLiteral("@home"));

    TDTask* plan = task(QStringLiteral("plan"), work, 3600);
    plan->setStartDate(day(3));
    TDTask* draft = task(QStringLiteral("draft"), plan, 1800);
    draft->setDueDate(day(5));
    draft->setCompleted(true);
    task(QStringLiteral("review"), plan)->setCanceled(true);
    TDTask* ship = task(QStringLiteral("ship"), plan, 600);
    ship->setStartDate(day(1));
    ship->setDueDate(day(9));
    TDTask* notes = task(QStringLiteral("ship notes"), ship, 900);
    notes->setDueDate(day(2));
    TDTask* done = task(QStringLiteral("done project"), work);
    task(QStringLiteral("part"), done, 600)->setStartDate(day(0));
    done->setCompleted(true);
    TDTask* errand = task(QStringLiteral("errand"), home, 1200);
    errand->setDueDate(day(4));
    TDTask* dropped = task(QStringLiteral("dropped"), home, 300);
    dropped->setStartDate(day(6));
    dropped->setCanceled(true);
    task(QStringLiteral("loose"), inbox())->setStartDate(day(7));
    for (TDTask* tagged : {plan, notes, errand}) tagged->addObject(QStringLiteral("tags"), tag);
    settle();
    expectAggregatesMatchRecompute("before saving");
    // Work's 7 tasks are plan, draft, review, ship, ship notes, done project and part, counted
    // whether closed or open.
    ASSERT_EQ(work->taskCount(), 7);
    saveAll();
    // The figures the edits kept, which each way of reading back must reproduce exactly.
    const QMap<QString, QString> kept = aggregatesByUID(context.get());

    struct ReadBack {
        const char* how;
        std::function<void(TDManagedObjectContext&)> read;
    };
    // Reads the whole library, then tasks before groups, then groups before tasks, so the figures
    // must not depend on load order.
    const ReadBack ways[] = {
        {"the whole library at once",
         [](TDManagedObjectContext& c) { ASSERT_TRUE(c.loadAllObjects().ok()); }},
        {"tasks first, then the groups",
         [](TDManagedObjectContext& c) {
             ASSERT_TRUE(c.execute(platform::FetchRequest(QStringLiteral("Task"))).ok());
             ASSERT_TRUE(c.execute(platform::FetchRequest(QStringLiteral("Group"))).ok());
         }},
        {"groups first, then the tasks",
         [](TDManagedObjectContext& c) {
             ASSERT_TRUE(c.execute(platform::FetchRequest(QStringLiteral("Group"))).ok());
             ASSERT_TRUE(c.execute(platform::FetchRequest(QStringLiteral("Task"))).ok());
         }},
    };
    for (const ReadBack& way : ways) {
        SCOPED_TRACE(way.how);
        TDManagedObjectContext reloaded(coordinator.get());
        way.read(reloaded);
        EXPECT_EQ(aggregatesByUID(&reloaded), kept);
        auto* homeAgain = static_cast<TDList*>(reloaded.objectWithID(home->objectID()));
        // Home holds errand and dropped; the canceled task still belongs to the tree.
        EXPECT_EQ(homeAgain->allTasksInTree().size(), 2);
    }
}

}  // namespace

namespace {

using modeltest::TaskTreeTest;

// What another context saved (a sync, an operation) reaches the library's context as a merge; the
// aggregates follow merged changes, insertions and deletions as they follow edits.
TEST_F(TaskTreeTest, AggregatesFollowChangesMergedFromAnotherContext) {
    // The parent has estimate 0, so its total comes only from its open subtasks: 600 + 60 before
    // the merge.
    TDTask* parent = task(QStringLiteral("parent"), inbox(), 0);
    TDTask* child = task(QStringLiteral("child"), parent, 600);
    TDTask* doomed = task(QStringLiteral("doomed"), parent, 60);
    TDTag* tag = library->createTagWithTitle(QStringLiteral("tag"));
    parent->addObject(QStringLiteral("tags"), tag);
    saveAll();
    settle();

    TDManagedObjectContext other(coordinator.get());
    ASSERT_TRUE(other.loadAllObjects().ok());
    // The second context gets its own library object, found by the same object ID.
    other.setLibrary(dynamic_cast<TDLibrary*>(other.objectWithID(library->objectID())));
    QList<platform::Notification> saves;
    QObject owner;
    // Observes only the other context's saves; exactly one is expected below.
    platform::NotificationCenter::defaultCenter().addObserver(
        &owner, platform::ManagedObjectContextDidSaveNotification, &other,
        [&saves](const platform::Notification& n) { saves.append(n); });
    auto* otherChild = TDTask::from(other.objectWithID(child->objectID()));
    auto* otherParent = TDTask::from(other.objectWithID(parent->objectID()));
    auto* otherDoomed = TDTask::from(other.objectWithID(doomed->objectID()));
    // The other context completes child (removing 600), adds a subtask estimated at 1200 with a
    // due date and deletes doomed (removing 60).
    otherChild->setCompleted(true);
    auto* added = other.insertObject<TDTask>(QStringLiteral("Task"));
    added->setEstimatedTime(1200);
    added->setDueDate(QDateTime(QDate(2026, 12, 24), QTime(0, 0)));
    otherParent->addSubtasks({added});
    other.deleteObject(otherDoomed);
    ASSERT_TRUE(other.save().ok());
    ASSERT_EQ(saves.size(), 1);

    // After the merge the parent's total is 1200 and its earliest due date is the new task's date;
    // the inbox counts parent, child and the added task.
    context->mergeChangesFromContextDidSave(saves.first());
    settle();
    EXPECT_TRUE(child->isCompleted());
    EXPECT_TRUE(doomed->isDeleted());
    EXPECT_EQ(parent->totalEstimatedTime(), 1200);
    EXPECT_EQ(parent->earliestDueDate(), QDateTime(QDate(2026, 12, 24), QTime(0, 0)));
    EXPECT_EQ(inbox()->taskCount(), 3);
    expectAggregatesMatchRecompute("after the merge");
}

}  // namespace

// The calculated forms count afresh: only open leaves count, and only open tasks' dates are
// considered.
TEST_F(TaskAggregatesTest, CalculatedFormsCountOpenLeavesAndTheEarliestOpenDates) {
    TDTask* parent = task(QStringLiteral("parent"), inbox());
    TDTask* open = task(QStringLiteral("open"), parent, 600);
    TDTask* dropped = task(QStringLiteral("dropped"), parent, 900);
    open->setDueDate(day(4));
    dropped->setDueDate(day(2));
    dropped->toggleCancelation();
    ASSERT_TRUE(dropped->isCanceled());
    parent->setStartDate(day(3));

    EXPECT_EQ(open->calculatedNumberOfLeafTasks(), 1);
    EXPECT_EQ(dropped->calculatedNumberOfLeafTasks(), 0);
    // One open leaf, because the canceled subtask counts as nothing, and the total is open's 600.
    EXPECT_EQ(parent->calculatedNumberOfLeafTasks(), 1);
    EXPECT_EQ(parent->calculatedTotalEstimatedTime(), 600);
    EXPECT_EQ(parent->calculatedEarliestDueDate(), day(4));  // the canceled subtask's date is left out
    EXPECT_EQ(parent->calculatedEarliestStartDate(), day(3));

    // Toggling again reopens the canceled subtask, which brings back its leaf and its earlier
    // day(2).
    dropped->toggleCancelation();
    EXPECT_FALSE(dropped->isCanceled());
    EXPECT_EQ(parent->calculatedNumberOfLeafTasks(), 2);
    EXPECT_EQ(parent->calculatedEarliestDueDate(), day(2));

    // Completing the parent closes its whole tree for these forms: no leaves and no dates,
    // including its own start date.
    parent->setCompleted(true);
    EXPECT_EQ(parent->calculatedNumberOfLeafTasks(), 0);
    EXPECT_FALSE(parent->calculatedEarliestDueDate().isValid());
    EXPECT_FALSE(parent->calculatedEarliestStartDate().isValid());
}

// A task's parents, as allParents gives them, are its parent task and its tags, never the task
// itself; a top-level task has its list, and tags on a subtask do not reach its parent.
TEST_F(TaskAggregatesTest, ATaskCarriesItsSumsToItsParentTaskListAndTags) {
    TDTask* parent = task(QStringLiteral("parent"), inbox());
    TDTask* child = task(QStringLiteral("child"), parent);
    TDTag* tag = library->createTagWithTitle(QStringLiteral("errand"));
    child->addTagsObject(tag);

    const QList<TDLibraryObject*> parents = child->allParents();
    EXPECT_TRUE(parents.contains(parent));
    EXPECT_TRUE(parents.contains(tag));
    for (TDLibraryObject* object : parents) EXPECT_NE(object, child);
    const QList<TDLibraryObject*> topParents = parent->allParents();
    EXPECT_TRUE(topParents.contains(inbox()));
    EXPECT_FALSE(topParents.contains(tag));
    // A task created without a parent has no parents at all.
    EXPECT_TRUE(task(QStringLiteral("orphan"))->allParents().isEmpty());
}
