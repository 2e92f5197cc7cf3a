// Tags and smart folders count each task of their trees once and follow every change by recounting
// only the trees it touched: their kept counts must always equal a count from scratch.
#include "tests/model/task_tree_fixture.h"

#include "model/smart_folder.h"
#include "platform/undo/undo_manager.h"

#include <functional>
#include <ostream>
#include <random>

namespace {

using modeltest::TaskTreeTest;

class DistinctTaskTallyTest : public TaskTreeTest {
protected:
    // Compares the kept task and action counts with calculatedAggregates, and the whole kept
    // aggregates with a recomputed group; when labels the failure.
    void expectCountsMatchScratch(TDGroup* group, const char* when) {
        const TDAggregates scratch = group->calculatedAggregates();
        EXPECT_EQ(group->taskCount(), scratch.taskCount) << when;
        EXPECT_EQ(group->actionCount(), scratch.actionCount) << when;
        EXPECT_EQ(describe(group->aggregates()), describe(recomputedGroup(group))) << when;
    }
};

// A tag holding a parent and its subtask (which has a subtask of its own), a second tag holding only
// the grandchild, and one edit each.
struct NestedEdit {
    const char* name;
    // Gets the parent, child and grandchild, the first tag, and a second list as a move target.
    std::function<void(TDTask* parent, TDTask* child, TDTask* grandchild, TDTag* tag, TDList* other)> edit;
    // Expected counts of the first tag once the edit has settled.
    qint64 taskCount;
    qint64 actionCount;
};

// Lets gtest print the parameter by its name.
void PrintTo(const NestedEdit& edit, std::ostream* out) {
    *out << edit.name;
}

class NestedMembersTest : public DistinctTaskTallyTest, public ::testing::WithParamInterface<NestedEdit> {};

// The tag holds parent and child, yet each task is counted once: parent, child, grandchild and
// sibling make 4.
TEST_P(NestedMembersTest, CountEachTaskOnceAfterTheEditAndItsUndo) {
    TDTag* tag = library->createTagWithTitle(QStringLiteral("home"));
    TDTag* inner = library->createTagWithTitle(QStringLiteral("inner"));
    TDList* other = library->createList(QStringLiteral("Other"), library->foldersGroup());
    TDTask* parent = task(QStringLiteral("parent"), inbox());
    TDTask* child = task(QStringLiteral("child"), parent);
    TDTask* grandchild = task(QStringLiteral("grandchild"), child);
    task(QStringLiteral("sibling"), parent);
    parent->addObject(QStringLiteral("tags"), tag);
    child->addObject(QStringLiteral("tags"), tag);
    grandchild->addObject(QStringLiteral("tags"), inner);
    settle();
    ASSERT_EQ(tag->taskCount(), 4);
    ASSERT_EQ(tag->actionCount(), 2);
    // Clears setup from the undo stack so that a single undo reverts exactly the grouped edit.
    undoManager->removeAllActions();

    undoManager->beginUndoGrouping();
    GetParam().edit(parent, child, grandchild, tag, other);
    undoManager->endUndoGrouping();
    settle();
    EXPECT_EQ(tag->taskCount(), GetParam().taskCount);
    EXPECT_EQ(tag->actionCount(), GetParam().actionCount);
    expectCountsMatchScratch(tag, "after the edit");
    expectCountsMatchScratch(inner, "after the edit");
    // Undo must restore the counts from before the edit; redo is checked only against a fresh
    // count.
    undoManager->undo();
    settle();
    EXPECT_EQ(tag->taskCount(), 4);
    EXPECT_EQ(tag->actionCount(), 2);
    expectCountsMatchScratch(tag, "after undo");
    expectCountsMatchScratch(inner, "after undo");
    undoManager->redo();
    settle();
    expectCountsMatchScratch(tag, "after redo");
    expectCountsMatchScratch(inner, "after redo");
}

// Worked counts: deleting the child drops the child and the grandchild, leaving parent and sibling
// (2). Untagging the child keeps 4, since the tagged parent still covers it. Removing the
// grandchild leaves parent, child and sibling (3).
const NestedEdit kNestedEdits[] = {
    {"CompleteTheGrandchild", [](TDTask*, TDTask*, TDTask* g, TDTag*, TDList*) { g->setCompleted(true); }, 4,
     1},
    {"CompleteTheParent", [](TDTask* p, TDTask*, TDTask*, TDTag*, TDList*) { p->setCompleted(true); }, 4, 0},
    {"AddASubtaskUnderTheChild",
     [](TDTask*, TDTask* c, TDTask*, TDTag*, TDList*) {
         TDTask* added = TDTask::from(c->managedObjectContext()->insertObject(QStringLiteral("Task")));
         c->addSubtasks({added});
     },
     5, 3},
    {"RemoveTheGrandchild", [](TDTask*, TDTask* c, TDTask* g, TDTag*, TDList*) { c->removeSubtasks({g}); }, 3,
     2},
    {"DeleteTheChild", [](TDTask*, TDTask* c, TDTask*, TDTag*, TDList*) { c->deleteObject(); }, 2, 1},
    {"UntagTheParent",
     [](TDTask* p, TDTask*, TDTask*, TDTag* t, TDList*) { p->removeObject(QStringLiteral("tags"), t); }, 2,
     1},
    {"UntagTheChild",
     [](TDTask*, TDTask* c, TDTask*, TDTag* t, TDList*) { c->removeObject(QStringLiteral("tags"), t); }, 4,
     2},
    // Several members in one change, the deepest first: the ancestor given later still counts its
    // other subtasks.
    {"TagTheGrandchildAndThenTheParentAtOnce",
     [](TDTask* p, TDTask* c, TDTask* g, TDTag* t, TDList*) {
         // The parent is added back after its grandchild, so it again covers its whole tree: 4
         // tasks.
         t->removeTasks({p, c});
         t->addTasks({g, p});
     },
     4, 2},
    {"UntagTheChildAndThenTheParentAtOnce",
     [](TDTask* p, TDTask* c, TDTask*, TDTag* t, TDList*) {
         // With both members gone the tag holds nothing.
         t->removeTasks({c, p});
     },
     0, 0},
    {"MoveTheChildToAnotherList",
     [](TDTask*, TDTask* c, TDTask*, TDTag*, TDList* o) { (void)o->orderedTasks()->addObject(c); }, 4, 2},
    {"HangTheParentUnderTheDetachedGrandchild",
     [](TDTask* p, TDTask* c, TDTask* g, TDTag* t, TDList*) {
         // Afterwards the tag holds only the parent, which now sits under the untagged grandchild.
         // Parent, child and sibling make 3.
         c->removeObject(QStringLiteral("tags"), t);
         c->removeSubtasks({g});
         g->addSubtasks({p});
     },
     3, 2},
    {"MoveAChildAndItsOwnSubtaskInOneStep",
     [](TDTask*, TDTask* c, TDTask* g, TDTag*, TDList* o) {
         TDTask* top = TDTask::from(c->managedObjectContext()->insertObject(QStringLiteral("Task")));
         (void)o->orderedTasks()->addObject(top);
         // The child and its own subtask land side by side under the new task. The tag keeps
         // parent, sibling and child: 3.
         top->addSubtasks({c, g});
     },
     3, 2},
};

INSTANTIATE_TEST_SUITE_P(Edits, NestedMembersTest, ::testing::ValuesIn(kNestedEdits),
                         [](const ::testing::TestParamInfo<NestedEdit>& info) {
                             return std::string(info.param.name);
                         });

// Random edits on trees that several tags and a smart folder hold at several depths, moves of a task
// and its own descendant in one step among them, each step undone and redone against a full count.
class TallyRandomEditsTest : public DistinctTaskTallyTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TallyRandomEditsTest, KeptCountsEqualAFullCountThroughUndoAndRedo) {
    // Turns off automatic grouping, so that only the explicit groupings below form undo steps.
    undoManager->setGroupsByEvent(false);
    // The seed comes from the parameter, so each run of a seed repeats the same edits.
    std::mt19937 random(GetParam());
    // Takes a value modulo n; n must be positive.
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    undoManager->beginUndoGrouping();
    QList<TDGroup*> groups;
    for (const char* title : {"a", "b", "c"})
        groups << library->createTagWithTitle(QString::fromLatin1(title));
    TDGroup* smart = library->createSmartFolder();
    groups << smart;
    QList<TDTask*> tasks;
    for (int i = 0; i < 12; ++i)
        tasks << task(QStringLiteral("t%1").arg(i),
                      i < 3 ? static_cast<TDLibraryObject*>(inbox()) : tasks.at(pick(int(tasks.size()))));
    undoManager->endUndoGrouping();
    settle();
    // Drops the setup group so that the undo loop below stops at the built trees.
    undoManager->removeAllActions();

    auto check = [&](const QString& when) {
        for (TDGroup* group : groups) expectCountsMatchScratch(group, when.toUtf8().constData());
    };
    const int steps = 120;
    // Stops at the first failure so that one broken step does not flood the output.
    for (int step = 0; step < steps && !HasFailure(); ++step) {
        QList<TDTask*> alive;
        for (TDTask* t : tasks)
            if (!t->isDeleted()) alive.append(t);
        if (alive.size() < 4) break;
        TDTask* some = alive.at(pick(int(alive.size())));
        TDTask* other = alive.at(pick(int(alive.size())));
        TDGroup* group = groups.at(pick(int(groups.size())));
        // Chooses one of the seven operations handled by the switch.
        const int op = pick(7);
        undoManager->beginUndoGrouping();
        switch (op) {
            case 0:
                tasks << task(QStringLiteral("n%1").arg(step), some);
                break;
            case 1:
                some->setStatus(
                    QList<QString>{QString(), QStringLiteral("C"), QStringLiteral("X")}.at(pick(3)));
                break;
            case 2:
                if (group->objects(QStringLiteral("tasks")).contains(some))
                    group->removeTasks({some});
                else
                    group->addTasks({some});
                break;
            case 3:
                // A task cannot be placed under one of its own descendants, so such moves are
                // skipped.
                if (!other->isDescendantOf(some)) (void)other->orderedTasks()->addObject(some);
                break;
            case 4: {
                // A task and one of its descendants under a third task at once.
                const QList<TDTask*> below = some->allSubtasks();
                TDTask* target = alive.at(pick(int(alive.size())));
                // Moves a task and one of its descendants in a single call; the target must be
                // neither that task nor below it.
                if (!below.isEmpty() && !target->isDescendantOf(some) && target != some)
                    target->addSubtasks({some, below.at(pick(int(below.size())))});
                break;
            }
            case 5:
                // Deletes in only one of three picks, so the task pool shrinks slowly.
                if (pick(3) == 0) some->deleteObject();
                break;
            case 6:
                (void)inbox()->orderedTasks()->addObject(some);
                break;
        }
        undoManager->endUndoGrouping();
        settle();
        check(QStringLiteral("step %1 (operation %2)").arg(step).arg(op));
    }
    // Undoes every step back to the built trees, checking all groups after each one, then redoes
    // them all.
    for (int undone = 1; undoManager->canUndo() && !HasFailure(); ++undone) {
        undoManager->undo();
        settle();
        check(QStringLiteral("undo %1").arg(undone));
    }
    for (int redone = 1; undoManager->canRedo() && !HasFailure(); ++redone) {
        undoManager->redo();
        settle();
        check(QStringLiteral("redo %1").arg(redone));
    }
}

// Each seed is its own fixed sequence of edits.
INSTANTIATE_TEST_SUITE_P(Seeds, TallyRandomEditsTest, ::testing::Values(1u, 2026u, 31337u, 777u));

}  // namespace
