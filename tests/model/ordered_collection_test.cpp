/*
 * Exercises an ordered, filterable view over a to-many relationship of library objects, and the
 * plain filtering array beneath it. Each fixture test starts with a fresh list. It changes
 * membership through the collection, directly through the relationship, or through undo and
 * deletion, then checks the shown titles and the "displayOrder" doubles. Orders are spaced so that
 * an insert can land between its neighbours, and a collision renumbers everything. Filters, limits
 * and sort descriptors change what is shown but not membership. A refused insert returns a failed
 * Status and also writes an "ERROR:" log line.
 */
#include "tests/model/task_tree_fixture.h"

#include "platform/predicates/predicate_parser.h"

#include <functional>

namespace {

using modeltest::TaskTreeTest;
using Object = platform::ManagedObject;

// A missing "displayOrder" reads as 0, because an invalid QVariant converts to 0.0.
double order(Object* object) {
    return object->value(QStringLiteral("displayOrder")).toDouble();
}

// Every test here gets its own list under the folders group, so the list's ordered tasks start
// empty.
class OrderedCollectionTest : public TaskTreeTest {
protected:
    void SetUp() override {
        TaskTreeTest::SetUp();
        list = library->createList(QStringLiteral("list"), library->foldersGroup());
    }
    TDTask* orphan(const QString& title) { return task(title); }
    // Reads objects(), the filtered and limited view, so titles past a limit or hidden by a filter
    // are not listed.
    QStringList titles(TDOrderedCollection* collection) {
        QStringList result;
        for (Object* object : collection->objects())
            result << object->value(QStringLiteral("title")).toString();
        return result;
    }
    TDList* list = nullptr;
};

TEST_F(OrderedCollectionTest, InsertionsGetOrdersWhereTheyWereInserted) {
    TDOrderedCollection* tasks = list->orderedTasks();
    TDTask* first = orphan(QStringLiteral("first"));
    // Inserting into an empty collection still assigns an order, somewhere in 0..1000.
    ASSERT_TRUE(tasks->insertObject(first, 0).ok());
    EXPECT_GE(order(first), 0);
    EXPECT_LE(order(first), 1000);
    TDTask* top = orphan(QStringLiteral("top"));
    ASSERT_TRUE(tasks->insertObject(top, 0).ok());
    EXPECT_LT(order(top), order(first));
    // Inserting before the first member puts the new order below it, but by no more than 1000.
    EXPECT_GE(order(top), order(first) - 1000);

    tasks->resetDisplayOrders();  // top 0, first 1000
    TDTask* last = orphan(QStringLiteral("last"));
    ASSERT_TRUE(tasks->addObject(last).ok());
    // The orders are set by hand so the bounds below are exact: a and b must share the gap between
    // first (1000) and last (2000). One way to do it is a in 1000..1500 and b in 1500..2000.
    first->setValue(QStringLiteral("displayOrder"), 1000.0);
    last->setValue(QStringLiteral("displayOrder"), 2000.0);
    TDTask* a = orphan(QStringLiteral("a"));
    TDTask* b = orphan(QStringLiteral("b"));
    ASSERT_TRUE(tasks->insertObjects({a, b}, 2).ok());
    EXPECT_EQ(titles(tasks), (QStringList{QStringLiteral("top"), QStringLiteral("first"), QStringLiteral("a"),
                                          QStringLiteral("b"), QStringLiteral("last")}));
    EXPECT_GE(order(a), 1000);
    EXPECT_LE(order(a), 1500);
    EXPECT_GE(order(b), 1500);
    EXPECT_LE(order(b), 2000);
    EXPECT_TRUE(tasks->checkDisplayOrders());
    EXPECT_EQ(list->tasks().size(), 5);
}

TEST_F(OrderedCollectionTest, ObjectsInsertedAtIndexesTakeThemLowestFirst) {
    TDOrderedCollection* tasks = list->orderedTasks();
    ASSERT_TRUE(tasks->addObject(orphan(QStringLiteral("x"))).ok());
    ASSERT_TRUE(tasks->addObject(orphan(QStringLiteral("y"))).ok());
    // The first object goes to the lowest index, each index counted in the collection as it grows.
    ASSERT_TRUE(
        tasks->insertObjectsAtIndexes({orphan(QStringLiteral("a")), orphan(QStringLiteral("b"))}, {2, 0})
            .ok());
    const QStringList inserted{QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("b"),
                               QStringLiteral("y")};
    EXPECT_EQ(titles(tasks), inserted);
    // An index for every object, or nothing is inserted.
    EXPECT_FALSE(tasks->insertObjectsAtIndexes({orphan(QStringLiteral("c"))}, {0, 1}).ok());
    EXPECT_EQ(titles(tasks), inserted);
}

TEST_F(OrderedCollectionTest, ACollisionRenumbersTheWholeCollection) {
    TDOrderedCollection* tasks = list->orderedTasks();
    TDTask* low = orphan(QStringLiteral("low"));
    TDTask* high = orphan(QStringLiteral("high"));
    ASSERT_TRUE(tasks->addObject(low).ok());
    ASSERT_TRUE(tasks->addObject(high).ok());
    low->setValue(QStringLiteral("displayOrder"), 1000.0);
    // No double lies strictly between 1000 and its next representable value, so an insert between
    // low and high cannot get an order of its own.
    high->setValue(QStringLiteral("displayOrder"), std::nextafter(1000.0, 2000.0));
    // The orders were written directly, so the collection is re-sorted before index 1 is used as
    // "between low and high".
    tasks->resortIfNeeded();
    ASSERT_TRUE(tasks->insertObject(orphan(QStringLiteral("between")), 1).ok());
    EXPECT_EQ(titles(tasks),
              (QStringList{QStringLiteral("low"), QStringLiteral("between"), QStringLiteral("high")}));
    QList<double> orders;
    for (Object* object : tasks->objects()) orders << order(object);
    // Renumbering restarts at 0 in steps of 1000 across every member, not only the two that
    // collided.
    EXPECT_EQ(orders, (QList<double>{0, 1000, 2000}));
}

TEST_F(OrderedCollectionTest, ChangesMadeByAnyoneKeepTheOrder) {
    TDOrderedCollection* tasks = list->orderedTasks();
    TDTask* one = orphan(QStringLiteral("one"));
    TDTask* three = orphan(QStringLiteral("three"));
    ASSERT_TRUE(tasks->addObject(one).ok());
    ASSERT_TRUE(tasks->addObject(three).ok());
    // After the reset, one has order 0 and three has 1000, so 500 falls between them.
    tasks->resetDisplayOrders();
    // Directly on the relationship: placed by its order, then given a fresh one between its neighbours.
    TDTask* two = orphan(QStringLiteral("two"));
    two->setValue(QStringLiteral("displayOrder"), 500.0);
    two->setValue(QStringLiteral("parentList"), platform::objectVariant(list));
    EXPECT_EQ(titles(tasks),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_GT(order(two), 0);
    EXPECT_LT(order(two), 1000);
    // Moved away by someone else, and brought back by undo.
    testsupport::drainEvents();
    undoManager->setGroupsByEvent(false);
    undoManager->beginUndoGrouping();
    ASSERT_TRUE(inbox()->orderedTasks()->addObject(one).ok());
    undoManager->endUndoGrouping();
    // Moving a task into the inbox's collection takes it out of this list's collection.
    EXPECT_EQ(titles(tasks), (QStringList{QStringLiteral("two"), QStringLiteral("three")}));
    // Undo restores one both to the list and to its place before two.
    undoManager->undo();
    EXPECT_EQ(titles(tasks),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    three->deleteObject();
    EXPECT_EQ(titles(tasks), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    tasks->repositionObjectsBefore({two}, one);
    EXPECT_EQ(titles(tasks), (QStringList{QStringLiteral("two"), QStringLiteral("one")}));
    tasks->repositionObjectsAfter({two}, one);
    EXPECT_EQ(titles(tasks), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // Removing through the collection removes the task from the list's relationship too. Index 5
    // fails because only one member is left.
    ASSERT_TRUE(tasks->removeObjectAtIndex(0).ok());
    EXPECT_FALSE(list->tasks().contains(one));
    EXPECT_FALSE(tasks->removeObjectAtIndex(5).ok());
}

TEST_F(OrderedCollectionTest, AnObservingCollectionFollowsTheRelationship) {
    // A collection built on an object and a key follows that relationship without any insert
    // through the collection itself.
    TDOrderedCollection watcher(list, QStringLiteral("tasks"));
    TDTask* one = task(QStringLiteral("one"), list);
    EXPECT_EQ(watcher.count(), 1);
    TDTask* two = orphan(QStringLiteral("two"));
    // An order 10 below one's order places two first once it joins the relationship.
    two->setValue(QStringLiteral("displayOrder"), order(one) - 10);
    list->addTasks({two});
    EXPECT_EQ(watcher.objects(), (QList<Object*>{two, one}));
    one->deleteObject();
    EXPECT_EQ(watcher.objects(), (QList<Object*>{two}));
    watcher.setTitle(QStringLiteral("section"));
    watcher.userInfo().insert(QStringLiteral("isSortingSection"), true);
    watcher.setLimit(1);
    // The copy carries title, userInfo, limit and members. Its objects are compared after the
    // limit of 1 is applied.
    const std::unique_ptr<TDOrderedCollection> copied = watcher.copy();
    EXPECT_EQ(copied->title(), QStringLiteral("section"));
    EXPECT_TRUE(copied->userInfo().value(QStringLiteral("isSortingSection")).toBool());
    EXPECT_EQ(copied->limit(), 1u);
    EXPECT_EQ(copied->objects(), (QList<Object*>{two}));
}

TEST_F(OrderedCollectionTest, FiltersAndLimits) {
    TDOrderedCollection* tasks = list->orderedTasks();
    for (int i = 0; i < 5; ++i) task(QStringLiteral("t%1").arg(i), list);
    // A predicate that no title matches hides all five tasks, so count() is 0 while they remain
    // members.
    tasks->setFilterPredicate(*platform::predicateWithFormat(QStringLiteral("title == 'nothing'")));
    EXPECT_EQ(tasks->count(), 0);
    TDTask* hidden = orphan(QStringLiteral("hidden"));
    ASSERT_TRUE(tasks->insertObject(hidden, 0).ok());
    // A hidden object can still be inserted. It shows up only in the unfiltered array.
    EXPECT_EQ(tasks->array().unfilteredObjectArray().first(), hidden);
    // Present but hidden: inserting again moves it rather than adding it twice.
    ASSERT_TRUE(tasks->insertObject(hidden, 0).ok());
    EXPECT_EQ(tasks->array().unfilteredObjectArray().count(hidden), 1);

    tasks->setFilterPredicate({});
    // With the filter cleared, hidden counts as a visible member, so a second insert is refused as
    // a duplicate.
    EXPECT_FALSE(tasks->insertObject(hidden, 0).ok());  // visible now: a duplicate
    tasks->setLimit(3);
    EXPECT_EQ(tasks->count(), 3);
    EXPECT_EQ(tasks->objects().size(), 3);
    // unlimitedCount is the five tasks plus hidden, with the limit of 3 ignored.
    EXPECT_EQ(tasks->unlimitedCount(), 6);
    // The limit cuts what is shown, not what is reached by index; removing and replacing stop at it.
    TDTask* fifth = TDTask::from(tasks->objectAtIndex(4));
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth, tasks->array().filteredObjects().at(4));
    // With six members the valid indexes are 0..5, so 6 yields null.
    EXPECT_EQ(tasks->objectAtIndex(6), nullptr);
    // Index 4 is at or past the limit of 3, so both calls are refused and fifth stays in the list.
    EXPECT_FALSE(tasks->removeObjectAtIndex(4).ok());
    EXPECT_FALSE(tasks->replaceObjectAtIndex(4, orphan(QStringLiteral("new"))).ok());
    EXPECT_EQ(fifth->list(), list);
    EXPECT_EQ(tasks->unlimitedCount(), 6);
    // Past the limit it is still a member: inserting it again is a duplicate, though it is not shown.
    EXPECT_TRUE(tasks->containsObject(fifth));
    EXPECT_FALSE(tasks->showsObject(fifth));
    EXPECT_FALSE(tasks->insertObject(fifth, 0).ok());
    EXPECT_EQ(tasks->array().unfilteredObjectArray().count(fifth), 1);
    // A limit of 0 means no limit, so all six members are counted again.
    tasks->setLimit(0);
    EXPECT_EQ(tasks->count(), 6);
    // Replacing with an object that is already a member reports success and changes nothing.
    EXPECT_TRUE(tasks->replaceObjectAtIndex(0, list->tasks().last()).ok());  // already a member: nothing
    EXPECT_EQ(tasks->count(), 6);
}

TEST_F(OrderedCollectionTest, SortDescriptorsAndDisplayOrderChecks) {
    TDOrderedCollection* tasks = list->orderedTasks();
    TDTask* a = task(QStringLiteral("a"), list);
    TDTask* b = task(QStringLiteral("b"), list);
    // Two members with the same order make the display-order check fail.
    b->setValue(QStringLiteral("displayOrder"), order(a));
    EXPECT_FALSE(tasks->checkDisplayOrders());
    tasks->setSortDescriptors({platform::SortDescriptor(QStringLiteral("title"), false)});
    // Once a sort descriptor is set, the check passes even though the two orders are still equal.
    EXPECT_TRUE(tasks->checkDisplayOrders());
    // The descriptor sorts by title in descending order.
    EXPECT_EQ(titles(tasks), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    tasks->setSortingChangeEnabled(false);
    // With sorting changes disabled, clearing the descriptors is ignored and the title descriptor
    // remains.
    tasks->setSortDescriptors({});
    EXPECT_EQ(tasks->sortDescriptors().size(), 1);
}

TEST_F(OrderedCollectionTest, RestoringKeepsTheOrdersMembersCarry) {
    TDTask* carried = orphan(QStringLiteral("carried"));
    carried->setValue(QStringLiteral("displayOrder"), 4242.0);
    // While the restoring flag is set, an added object keeps the order it brings instead of being
    // given a fresh one.
    context->setRestoringLibrary(true);
    ASSERT_TRUE(list->orderedTasks()->addObject(carried).ok());
    context->setRestoringLibrary(false);
    EXPECT_EQ(order(carried), 4242.0);
}

TEST_F(OrderedCollectionTest, FetchedMembersAndMovesOfMembersOnly) {
    for (int i = 0; i < 3; ++i) task(QStringLiteral("fetched %1").arg(i), list);
    TDOrderedCollection fetched(list, QStringLiteral("tasks"));
    // The fetch request supplies members by predicate rather than from the relationship.
    fetched.setFetchRequest(
        platform::FetchRequest(QStringLiteral("Task"),
                               *platform::predicateWithFormat(QStringLiteral("title BEGINSWITH 'fetched'"))));
    EXPECT_EQ(fetched.count(), 3);  // counted by the store before anything is read
    EXPECT_EQ(fetched.objects().size(), 3);

    TDOrderedCollection* tasks = list->orderedTasks();
    const QList<Object*> before = tasks->objects();
    TDTask* stranger = orphan(QStringLiteral("stranger"));
    // Repositioning an object that is not a member is a no-op: it neither joins the list nor moves
    // anything.
    tasks->repositionObjectsBefore({stranger}, before.first());
    EXPECT_EQ(tasks->objects(), before);
    EXPECT_FALSE(list->tasks().contains(stranger));
    // Moving the first member after the last one must leave orders that still pass the check.
    tasks->repositionObjectsAfter({before.first()}, before.last());
    EXPECT_EQ(tasks->objects().last(), before.first());
    EXPECT_TRUE(tasks->checkDisplayOrders());
}

// Callers that place an object and go on never see a refusal: the log line is the trace the orphan leaves.
TEST_F(OrderedCollectionTest, ARefusedInsertIsLoggedAsAnErrorNamingTheObject) {
    TDTask* top = task(QStringLiteral("top"), list);
    TDTask* bottom = task(QStringLiteral("bottom"), top);
    TDTask* stray = orphan(QStringLiteral("stray"));
    // Builds the exact expected log text: object uid and title, relationship key, owner entity,
    // uid and title, then the reason.
    const auto line = [](TDTask* object, const char* key, TDLibraryObject* owner, const char* why) {
        return QStringLiteral("ERROR: Could not insert Task %1 '%2' into \"%3\" of %4 %5 '%6': %7")
            .arg(object->uid(), object->title(), QLatin1String(key), owner->entity()->name(), owner->uid(),
                 owner->value(QStringLiteral("title")).toString(), QLatin1String(why));
    };
    const struct {
        const char* what;
        std::function<Status()> insert;
        QStringList lines;
    } cases[] = {
        {"under its own descendant",
         [&] { return bottom->orderedTasks()->addObject(top); },
         {line(top, "subtasks", bottom,
               "The object refused to join the relationship of the TDOrderedCollection")}},
        {"twice",
         [&] { return list->orderedTasks()->insertObject(top, 0); },
         {line(top, "tasks", list, "Inserting duplicate object into TDOrderedCollection")}},
        {"out of bounds",
         [&] { return list->orderedTasks()->insertObject(stray, 7); },
         {line(stray, "tasks", list, "index out of bounds when inserting to a TDOrderedCollection object")}},
        {"a run with one refused member",
         [&] {
             // A run is not all or nothing: stray joins bottom, top is refused, and the Status
             // still fails with a single log line.
             return bottom->orderedTasks()->insertObjects({stray, top}, 0);
         },
         {line(top, "subtasks", bottom,
               "The object refused to join the relationship of the TDOrderedCollection")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // stderr is captured around each insert so that only that insert's log lines are compared.
        testing::internal::CaptureStderr();
        const Status inserted = c.insert();
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_FALSE(inserted.ok());
        EXPECT_TRUE(inserted.error().isInDomain(TDErrorOrderedCollectionMisuse));
        QStringList errors;
        for (const QString& text : log.split(QLatin1Char('\n')))
            if (const qsizetype at = text.indexOf(QLatin1String("ERROR: ")); at >= 0) errors << text.mid(at);
        EXPECT_EQ(errors, c.lines) << log.toStdString();
    }
    // top was refused every time it was placed under bottom, so it still has no parent.
    EXPECT_EQ(top->parentTask(), nullptr);
    EXPECT_EQ(stray->parentTask(), bottom);  // the run's other member joined
}

TEST(FilteringMutableArrayTest, ViewsLimitsAndMoves) {
    QList<Object*> objects;
    for (int i = 0; i < 6; ++i) objects << reinterpret_cast<Object*>(quintptr(0x1000 + 16 * i));
    TDFilteringMutableArray array(objects);
    // The array behaves like the collection: the limit shortens count() but not index access.
    array.setLimit(3);
    EXPECT_EQ(array.count(), 3);
    EXPECT_EQ(array.objectAtIndex(4), objects.at(4));
    EXPECT_EQ(array.objectAtIndex(6), nullptr);
    // Past the limit a member is still contained, though not shown.
    EXPECT_TRUE(array.containsObject(objects.at(4)));
    EXPECT_FALSE(array.showsObject(objects.at(4)));
    EXPECT_TRUE(array.showsObject(objects.at(2)));
    // Removing and replacing stay within the limit.
    Object* stranger = reinterpret_cast<Object*>(quintptr(0x2000));
    EXPECT_FALSE(array.removeObjectAtIndex(4));
    // Index 3 equals the limit, so the replace is refused and the array is unchanged.
    EXPECT_FALSE(array.replaceObjectAtIndex(3, stranger));
    EXPECT_EQ(array.unfilteredObjectArray(), objects);
    array.setLimit(0);
    EXPECT_EQ(array.count(), 6);
    // Existing members are moved, not duplicated. Taking 1 and 2 out of [0..5] leaves [0, 3, 4,
    // 5]. Index 5 drops by the two removed before it to 3, giving [0, 3, 4, 1, 2, 5].
    array.insertObjectsAtUnfilteredIndex({objects.at(1), objects.at(2)}, 5);
    EXPECT_EQ(array.unfilteredObjectArray().indexOf(objects.at(1)), 3);
    EXPECT_EQ(array.unfilteredObjectArray().indexOf(objects.at(2)), 4);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(array.removeLastObject());
    // Once all six are gone, removing from the empty array reports failure instead of doing
    // anything.
    EXPECT_FALSE(array.removeLastObject());
    EXPECT_EQ(array.count(), 0);
    EXPECT_FALSE(array.removeObjectAtIndex(0));
}

}  // namespace
