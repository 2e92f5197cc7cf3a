/*
 * Tests that ordered collections report their changes as row signals an item model can follow. The
 * first part checks TDCollectionDifference alone on letter-coded pointers. Its steps must come as
 * removals, then moves, then insertions, and replaying them must give the target list. A change
 * too large for the budget passed as the third argument must give no value. The second part
 * watches collections with CollectionListModel under QAbstractItemModelTester. Edits and their
 * undo, filter, sort and limit changes, member edits, an owning task's deletion and a long random
 * run must all arrive as inserts, removals, moves or data changes, never as resets. The one
 * exception is a new fetch request taking effect.
 */
#include "model/collection_difference.h"
#include "tests/model/collection_list_model.h"
#include "tests/model/task_tree_fixture.h"

#include "foundation/shared_predicates.h"
#include "platform/predicates/predicate_parser.h"

#include <QAbstractItemModelTester>

#include <memory>
#include <random>
#include <utility>

namespace {

using modeltest::CollectionListModel;
using modeltest::TaskTreeTest;
using Object = platform::ManagedObject;

const QString kTitle = QStringLiteral("title");
const QString kDisplayOrder = QStringLiteral("displayOrder");

// ---------------------------------------------------------------------------------------------------
// The difference on its own

QList<Object*> fakeObjects(const QString& letters) {
    // Each letter becomes a distinct pointer value, its character code times 16, so equal letters
    // give equal pointers. No objects exist behind these pointers.
    QList<Object*> objects;
    for (QChar c : letters) objects << reinterpret_cast<Object*>(quintptr(c.unicode()) * 16);
    return objects;
}

struct DifferenceCase {
    const char* from;
    const char* to;
    // This is the exact step count each case expects.
    int steps;  // the fewest a view should have to follow
};

class CollectionDifferenceTest : public ::testing::TestWithParam<DifferenceCase> {};

// The steps are replayed in order on a copy of from. The stage counter checks that step kinds
// never go back. Each range must have first ≤ last. A move must never target a spot inside or just
// after its own range, since moving there would leave the list unchanged.
TEST_P(CollectionDifferenceTest, StepsTurnOneListIntoTheOther) {
    const QList<Object*> from = fakeObjects(QString::fromLatin1(GetParam().from));
    const QList<Object*> to = fakeObjects(QString::fromLatin1(GetParam().to));
    const auto steps = TDCollectionDifference(from, to, 1 << 20);
    ASSERT_TRUE(steps.has_value());
    EXPECT_EQ(steps->size(), GetParam().steps);
    QList<Object*> list = from;
    int stage = TDCollectionStep::Remove;
    for (const TDCollectionStep& step : *steps) {
        EXPECT_GE(int(step.kind), stage) << "removals, then moves, then insertions";
        stage = step.kind;
        ASSERT_LE(step.first, step.last);
        if (step.kind == TDCollectionStep::Move) {
            EXPECT_FALSE(step.destination >= step.first && step.destination <= step.last + 1);
        }
        TDApplyCollectionStep(list, step, to);
    }
    EXPECT_EQ(list, to);
}

// Some traces: abcdef to abef is one removal of c..d, and abcdef to bdf is three separate
// removals. abc to xaybcz needs three insertions, because x, y and z are apart. bcdefa, fabcde and
// adebcf each take one move, and fedcba takes five steps.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectionDifferenceTest,
    ::testing::Values(DifferenceCase{"abcdef", "abcdef", 0}, DifferenceCase{"", "abc", 1},
                      DifferenceCase{"abc", "", 1}, DifferenceCase{"abcdef", "abef", 1},
                      DifferenceCase{"abcdef", "bdf", 3}, DifferenceCase{"abc", "xaybcz", 3},
                      DifferenceCase{"abcdef", "bcdefa", 1}, DifferenceCase{"abcdef", "fabcde", 1},
                      DifferenceCase{"abcdef", "adebcf", 1}, DifferenceCase{"abcdef", "fedcba", 5},
                      DifferenceCase{"abcdef", "xfbdy", 6}));

// An emptied list keeps its storage, one never filled has none: both are empty all the same, whichever
// way round, and the comparison never reads either.
TEST(CollectionDifferenceEmptyTest, AnEmptiedListAndANeverFilledOneAreNoDifference) {
    QList<Object*> emptied = fakeObjects(QStringLiteral("abc"));
    emptied.clear();
    const QList<Object*> neverFilled;
    // Both directions are checked, so neither argument position can treat the two kinds of empty
    // list differently.
    for (const auto& [from, to] : {std::pair{emptied, neverFilled}, std::pair{neverFilled, emptied}}) {
        const auto steps = TDCollectionDifference(from, to, 1 << 20);
        ASSERT_TRUE(steps.has_value());
        EXPECT_TRUE(steps->isEmpty());
    }
}

// 2000 distinct pointer values count from 16 upward in steps of 16. Under a budget of 1 << 16, the
// full reversal must give no value. Moving one item from index 10 to 1500 must still give a single
// step.
TEST(CollectionDifferenceLimitTest, AWholesaleChangeIsNoStepByStepDifference) {
    QList<Object*> from;
    for (int i = 0; i < 2000; ++i) from << reinterpret_cast<Object*>(quintptr(16 * (i + 1)));
    QList<Object*> reversed(from.rbegin(), from.rend());
    EXPECT_FALSE(TDCollectionDifference(from, reversed, 1 << 16).has_value());
    QList<Object*> oneMoved = from;
    oneMoved.move(10, 1500);
    const auto steps = TDCollectionDifference(from, oneMoved, 1 << 16);
    ASSERT_TRUE(steps.has_value());
    EXPECT_EQ(steps->size(), 1);
}

// ---------------------------------------------------------------------------------------------------
// A watched collection and the item model that follows it

class CollectionSignalsTest : public TaskTreeTest {
protected:
    void SetUp() override {
        TaskTreeTest::SetUp();
        // Each test works on a fresh list under the Folders group.
        list = library->createList(QStringLiteral("list"), library->foldersGroup());
    }
    // A model over the collection, checked by Qt's tester through everything that follows.
    CollectionListModel* watch(TDOrderedCollection* collection) {
        // Models and testers are kept until the fixture is torn down, so the tester checks every
        // signal for the rest of the test. Fatal reporting stops the test at the first broken
        // model rule.
        models.push_back(std::make_unique<CollectionListModel>(collection));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            models.back().get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        return models.back().get();
    }
    // One undoable edit.
    template <typename Edit>
    void edit(Edit&& change) {
        // Draining events closes any automatic undo group still open from before. Grouping by
        // event is then switched off, so the change forms one explicit group, and switched back on
        // afterwards.
        testsupport::drainEvents();  // ends the group of what came before
        undoManager->setGroupsByEvent(false);
        undoManager->beginUndoGrouping();
        change();
        undoManager->endUndoGrouping();
        undoManager->setGroupsByEvent(true);
        // Processing pending changes makes the collection's signals arrive before the caller
        // checks the model.
        context->processPendingChanges();
    }
    void undo() {
        // Draining first closes the last edit's group, so undo reverts exactly that edit.
        // Processing pending changes afterwards delivers the undo's signals at once.
        testsupport::drainEvents();
        undoManager->undo();
        context->processPendingChanges();
    }
    static QStringList titles(const QList<Object*>& objects) {
        QStringList result;
        for (Object* object : objects) result << object->value(kTitle).toString();
        return result;
    }
    static QStringList rowTitles(const CollectionListModel& model) {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row)
            result << model.data(model.index(row), Qt::DisplayRole).toString();
        return result;
    }
    // The model shows exactly what the collection holds now.
    void expectInStep(TDOrderedCollection* collection, const CollectionListModel& model, const char* when) {
        // Titles make failures readable, and the pointer comparison checks identity.
        EXPECT_EQ(rowTitles(model), titles(collection->objects())) << when;
        EXPECT_EQ(model.rows(), collection->objects()) << when;
    }

    // What the collection must show, worked out from scratch: the relationship filtered, in display
    // order, then sorted by the descriptors and cut to the limit.
    static QList<Object*> expectedMembers(TDOrderedCollection* collection) {
        QList<Object*> members;
        for (Object* object : collection->object()->objectList(collection->keyPath()))
            if (!collection->filterPredicate() || collection->filterPredicate()->evaluate(object))
                members << object;
        // Display order is applied first, and the descriptors then reorder the members. Where sort
        // keys are equal, the result relies on the second sort keeping the display order.
        platform::sortObjects(members, TDDisplayOrderSortDescriptors());
        platform::sortObjects(members, collection->sortDescriptors());
        // A limit of 0 means no limit.
        if (collection->limit()) members = members.mid(0, qsizetype(collection->limit()));
        return members;
    }

    TDList* list = nullptr;
    std::vector<std::unique_ptr<CollectionListModel>> models;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(CollectionSignalsTest, EditsAndTheirUndoArriveAsRowChanges) {
    TDOrderedCollection* tasks = list->orderedTasks();
    TDTask* a = task(QStringLiteral("a"), list);
    TDTask* b = task(QStringLiteral("b"), list);
    TDTask* c = task(QStringLiteral("c"), list);
    CollectionListModel& model = *watch(tasks);
    expectInStep(tasks, model, "start");

    struct Step {
        const char* name;
        std::function<void()> change;
        int inserts, removals, moves;
        QStringList after;
    };
    // Every step starts from a, b, c, because the previous step was undone. Setting a's order one
    // above c's moves a after c: one move. Moving b to the inbox counts as one removal from this
    // list.
    const QList<Step> steps{
        {"insert at the top",
         [&] { EXPECT_TRUE(tasks->insertObject(task(QStringLiteral("new")), 0).ok()); },
         1,
         0,
         0,
         {QStringLiteral("new"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"remove",
         [&] { EXPECT_TRUE(tasks->removeObjectAtIndex(0).ok()); },
         0,
         1,
         0,
         {QStringLiteral("b"), QStringLiteral("c")}},
        {"reposition",
         [&] { tasks->repositionObjectsAfter({a}, c); },
         0,
         0,
         1,
         {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}},
        {"move to another list",
         [&] { EXPECT_TRUE(inbox()->orderedTasks()->addObject(b).ok()); },
         0,
         1,
         0,
         {QStringLiteral("a"), QStringLiteral("c")}},
        {"delete", [&] { c->deleteObject(); }, 0, 1, 0, {QStringLiteral("a"), QStringLiteral("b")}},
        {"display order of a member",
         [&] { a->setValue(kDisplayOrder, c->value(kDisplayOrder).toDouble() + 1); },
         0,
         0,
         1,
         {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}},
    };
    const QStringList original{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Counters are cleared before the edit and again before the undo, so each set of checks
        // sees only its own signals.
        model.forget();
        edit(step.change);
        expectInStep(tasks, model, "after the edit");
        EXPECT_EQ(rowTitles(model), step.after);
        EXPECT_EQ(model.inserts, step.inserts);
        EXPECT_EQ(model.removals, step.removals);
        EXPECT_EQ(model.moves, step.moves);
        EXPECT_EQ(model.resets, 0);
        model.forget();
        undo();
        expectInStep(tasks, model, "after undo");
        EXPECT_EQ(rowTitles(model), original);
        EXPECT_EQ(model.resets, 0);
    }
}

TEST_F(CollectionSignalsTest, FilterSortAndLimitChangesArriveAsRowChanges) {
    TDOrderedCollection* tasks = list->orderedTasks();
    for (const char* title : {"pear", "apple", "plum", "fig", "peach"})
        task(QString::fromLatin1(title), list);
    CollectionListModel& model = *watch(tasks);

    // Filtering to titles starting with 'p' drops apple and fig, which arrive as two removals.
    tasks->setFilterPredicate(*platform::predicateWithFormat(QStringLiteral("title BEGINSWITH 'p'")));
    expectInStep(tasks, model, "filtered");
    EXPECT_EQ(rowTitles(model),
              (QStringList{QStringLiteral("pear"), QStringLiteral("plum"), QStringLiteral("peach")}));
    EXPECT_EQ(model.removals, 2);

    tasks->setSortDescriptors({platform::SortDescriptor(kTitle)});
    expectInStep(tasks, model, "sorted");
    EXPECT_EQ(rowTitles(model),
              (QStringList{QStringLiteral("peach"), QStringLiteral("pear"), QStringLiteral("plum")}));

    // A member edited out of the filter leaves; one edited into it joins at its sorted place.
    TDTask* fig = dynamic_cast<TDTask*>(tasks->array().unfilteredObjectArray().at(3));
    ASSERT_EQ(fig->title(), QStringLiteral("fig"));
    // The title "pfig" passes the filter and joins between pear and plum in title order. Renaming
    // it back takes it out, and undoing that rename brings it back.
    edit([&] { fig->setTitle(QStringLiteral("pfig")); });
    expectInStep(tasks, model, "joined");
    edit([&] { fig->setTitle(QStringLiteral("fig")); });
    expectInStep(tasks, model, "left");
    undo();
    expectInStep(tasks, model, "joined again by undo");
    EXPECT_EQ(rowTitles(model), (QStringList{QStringLiteral("peach"), QStringLiteral("pear"),
                                             QStringLiteral("pfig"), QStringLiteral("plum")}));

    // A limit of 2 cuts the rows to two. Clearing the limit, sort and filter brings back all five
    // without a reset.
    tasks->setLimit(2);
    expectInStep(tasks, model, "limited");
    EXPECT_EQ(model.rowCount(), 2);
    tasks->setLimit(0);
    tasks->setSortDescriptors({});
    tasks->setFilterPredicate({});
    expectInStep(tasks, model, "everything again");
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.resets, 0);
}

TEST_F(CollectionSignalsTest, ANewFetchRequestResets) {
    for (int i = 0; i < 3; ++i) task(QStringLiteral("fetched %1").arg(i), list);
    // This collection is built directly over the list's tasks relationship, apart from
    // list->orderedTasks().
    TDOrderedCollection fetched(list, QStringLiteral("tasks"));
    CollectionListModel& model = *watch(&fetched);
    // The fetch request matches titles ending in '1'. It only takes effect on reload, which resets
    // the model once. A second reload with the same request does not reset again.
    fetched.setFetchRequest(platform::FetchRequest(
        QStringLiteral("Task"), *platform::predicateWithFormat(QStringLiteral("title ENDSWITH '1'"))));
    EXPECT_EQ(model.resets, 0);  // not in effect before the members are built again
    fetched.reload();
    EXPECT_EQ(model.resets, 1);
    expectInStep(&fetched, model, "fetched");
    EXPECT_EQ(rowTitles(model), QStringList{QStringLiteral("fetched 1")});
    fetched.reload();
    EXPECT_EQ(model.resets, 1);
}

TEST_F(CollectionSignalsTest, AMemberEditSaysWhichKeysChanged) {
    TDOrderedCollection* tasks = list->orderedTasks();
    task(QStringLiteral("a"), list);
    TDTask* b = task(QStringLiteral("b"), list);
    CollectionListModel& model = *watch(tasks);
    // Renaming b must arrive as a single data change for row 1, its changed keys including title,
    // and as no structural signal.
    edit([&] { b->setTitle(QStringLiteral("bee")); });
    ASSERT_EQ(model.changedRows, QList<int>{1});
    EXPECT_TRUE(model.changedKeys.first().contains(kTitle));
    EXPECT_EQ(model.inserts + model.removals + model.moves + model.resets, 0);
}

// A collection only watched while a model is connected does nothing for anyone else.
TEST_F(CollectionSignalsTest, AnUnwatchedCollectionPublishesNothing) {
    TDOrderedCollection* tasks = list->orderedTasks();
    task(QStringLiteral("a"), list);
    {
        // The model exists only inside this block. After it is gone, the collection must still
        // agree with itself, and a new model must start with both rows.
        CollectionListModel model(tasks);
        EXPECT_EQ(model.rowCount(), 1);
    }
    task(QStringLiteral("b"), list);
    EXPECT_EQ(tasks->publishedObjects(), tasks->objects());
    CollectionListModel again(tasks);
    EXPECT_EQ(again.rowCount(), 2);
}

// A deleted task drops the collection of its subtasks. A model that follows it first hears every row go,
// while the collection still answers for them, instead of finding it gone with its rows still shown.
TEST_F(CollectionSignalsTest, ADeletedTaskTellsOfItsSubtasksRowsGoingBeforeItDropsThem) {
    TDTask* trip = task(QStringLiteral("trip"), list);
    task(QStringLiteral("pack"), trip);
    task(QStringLiteral("book"), trip);
    context->processPendingChanges();
    TDOrderedCollection* subtasks = trip->orderedTasks();
    CollectionListModel* model = watch(subtasks);
    ASSERT_EQ(model->rowCount(), 2);
    // The slot records the announced range and how many objects were still published at that
    // moment.
    QList<qsizetype> told;
    QObject::connect(subtasks, &TDOrderedCollection::objectsAboutToBeRemoved, model,
                     [&](qsizetype first, qsizetype last) {
                         told = {first, last, subtasks->publishedObjects().size()};
                     });

    edit([&] { trip->deleteObject(); });
    EXPECT_EQ(model->removals, 1);
    EXPECT_EQ(told, (QList<qsizetype>{0, 1, 2})) << "both rows, while both were still published";
    // After the deletion, the trip keeps no collection of its subtasks.
    EXPECT_EQ(trip->existingOrderedTasks(), nullptr);
}

// The test runs 300 seeded rounds of random edits, undos and setting changes. They act on the
// list's own collection and on a second collection over the same relationship, filtered to titles
// containing 'e'. After each round, both models must match their collections, and both collections
// must match members worked out from scratch.
TEST_F(CollectionSignalsTest, ARandomRunOfEditsKeepsModelsAndCollectionsInStep) {
    TDOrderedCollection* tasks = list->orderedTasks();
    TDOrderedCollection watcher(list, QStringLiteral("tasks"));
    watcher.setFilterPredicate(*platform::predicateWithFormat(QStringLiteral("title CONTAINS 'e'")));
    for (int i = 0; i < 12; ++i) task(QStringLiteral("task %1").arg(i), list);
    CollectionListModel& model = *watch(tasks);
    CollectionListModel& filtered = *watch(&watcher);
    const QList<platform::PredicatePtr> filters{
        {},
        *platform::predicateWithFormat(QStringLiteral("title CONTAINS '1'")),
        *platform::predicateWithFormat(QStringLiteral("title CONTAINS 'e'"))};
    const QList<QList<platform::SortDescriptor>> sorts{
        {}, {platform::SortDescriptor(kTitle)}, {platform::SortDescriptor(kTitle, false)}};

    // A fixed seed makes any failing run repeatable.
    std::mt19937 random(20240917);
    // pick(n) draws uniformly from 0 to n − 1. Each call site makes sure n is at least 1.
    auto pick = [&random](qsizetype n) {
        return qsizetype(std::uniform_int_distribution<qsizetype>(0, n - 1)(random));
    };
    const QStringList words{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("omega"),
                            QStringLiteral("zeta"), QStringLiteral("kiwi")};
    int made = 0;
    int ordersGiven = 0;
    // Draws run from -10000 to 9999, plus a growing thousandth. A round makes at most one call, so
    // the fractions stay between 0.001 and 0.300 and never repeat. For example, the third call on
    // a draw of 5000 gives 5000.003.
    auto uniqueOrder = [&] { return double(pick(20000) - 10000) + 1e-3 * ++ordersGiven; };
    for (int round = 0; round < 300; ++round) {
        // members comes from the relationship itself, so it includes tasks the filter or limit
        // hide. visible counts only what the collection shows.
        const QList<Object*> members = list->objectList(QStringLiteral("tasks"));
        const qsizetype visible = tasks->count();
        switch (pick(10)) {
            case 0:
                edit([&] {
                    EXPECT_TRUE(
                        tasks->insertObject(task(QStringLiteral("made %1").arg(++made)), pick(visible + 1))
                            .ok());
                });
                break;
            case 1:
                if (visible) edit([&] { EXPECT_TRUE(tasks->removeObjectAtIndex(pick(visible)).ok()); });
                break;
            case 2:
                if (visible > 1)
                    edit([&] {
                        // The two picks are independent, so a task may be placed relative to
                        // itself.
                        tasks->repositionObjectsBefore({tasks->objectAtIndex(pick(visible))},
                                                       tasks->objectAtIndex(pick(visible)));
                    });
                break;
            case 3:
                if (!members.isEmpty())
                    edit([&] {
                        static_cast<TDTask*>(members.at(pick(members.size())))
                            ->setTitle(words.at(pick(words.size())) + QString::number(pick(20)));
                    });
                break;
            case 4:
                if (!members.isEmpty())
                    edit([&] { members.at(pick(members.size()))->setValue(kDisplayOrder, uniqueOrder()); });
                break;
            case 5:
                // Cases 5 and 6 change settings directly rather than through edit().
                tasks->setFilterPredicate(filters.at(pick(filters.size())));
                watcher.setSortDescriptors(sorts.at(pick(sorts.size())));
                break;
            case 6:
                tasks->setSortDescriptors(sorts.at(pick(sorts.size())));
                // The limit becomes 0, 4 or 8, where 0 means none.
                tasks->setLimit(quint64(pick(3) * 4));
                break;
            case 7:
                if (undoManager->canUndo()) undo();
                break;
            case 8:
                if (!members.isEmpty())
                    edit([&] { static_cast<TDTask*>(members.at(pick(members.size())))->deleteObject(); });
                break;
            case 9:
                // A task made outside the list, with its own order, joins through addTasks and
                // must appear where that order puts it.
                edit([&] {
                    TDTask* outside = task(QStringLiteral("outside %1").arg(++made));
                    outside->setValue(kDisplayOrder, uniqueOrder());
                    list->addTasks({outside});
                });
                break;
        }
        const std::string when = "round " + std::to_string(round);
        expectInStep(tasks, model, when.c_str());
        expectInStep(&watcher, filtered, when.c_str());
        EXPECT_EQ(titles(tasks->objects()), titles(expectedMembers(tasks))) << when;
        EXPECT_EQ(titles(watcher.objects()), titles(expectedMembers(&watcher))) << when;
        // The loop stops at the first failing round, so one fault does not flood the output.
        if (HasFailure()) break;
    }
    // Across all rounds, neither model may have been reset.
    EXPECT_EQ(model.resets + filtered.resets, 0);
}

TEST_F(CollectionSignalsTest, EditingOneOfTenThousandMembersIsOneRowChange) {
    TDOrderedCollection* tasks = list->orderedTasks();
    QList<Object*> made;
    // Built as a restore builds it (orders carried, no journal), which keeps the set-up quick.
    undoManager->disableUndoRegistration();
    context->setRestoringLibrary(true);
    for (int i = 0; i < 10000; ++i) {
        TDTask* member = library->createOrphanTask();
        member->setTitle(QStringLiteral("task %1").arg(i));
        member->setValue(kDisplayOrder, 1000.0 * i);
        made << member;
    }
    ASSERT_TRUE(tasks->insertObjects(made, 0).ok());
    context->setRestoringLibrary(false);
    undoManager->enableUndoRegistration();
    context->processPendingChanges();
    CollectionListModel& model = *watch(tasks);
    ASSERT_EQ(model.rowCount(), 10000);

    // Renaming task 4321 must be one data change at row 4321 and no structural signal.
    edit([&] { static_cast<TDTask*>(made.at(4321))->setTitle(QStringLiteral("edited")); });
    EXPECT_EQ(model.changedRows, QList<int>{4321});
    EXPECT_EQ(model.inserts + model.removals + model.moves + model.resets, 0);

    model.forget();
    // The midpoint of 9000000 and 9001000 is 9000500, which lies between tasks 9000 and 9001.
    // Moving task 10 there must be a single row move.
    const double between =
        (made.at(9000)->value(kDisplayOrder).toDouble() + made.at(9001)->value(kDisplayOrder).toDouble()) / 2;
    edit([&] { made.at(10)->setValue(kDisplayOrder, between); });
    EXPECT_EQ(model.moves, 1);
    EXPECT_EQ(model.inserts + model.removals + model.resets, 0);
    expectInStep(tasks, model, "moved");
}

}  // namespace
