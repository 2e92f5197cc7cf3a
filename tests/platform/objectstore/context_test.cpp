/*
 * Tests of the managed object context on a store the fixture opens in SetUp. The tests cover
 * delete rules, the objects-did-change notification, changed and committed values, rollback,
 * validation on save, object ID URIs and undo. Most tests build objects with newTask and
 * newObject, save, change the graph, and then check the result against graphSnapshot text or the
 * fixture's events() log. The undo tests attach an UndoManager in SetUp and call endEvent, which
 * drains the event loop, to close each undo group before undoing.
 */
#include "tests/platform/objectstore/object_store_fixture.h"

#include "platform/notifications/notification_center.h"
#include "platform/objectstore/object_store_error.h"
#include "platform/undo/undo_manager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace objectstoretest {
namespace {

using namespace platform;

// Property names of the test model shared by the tests below; the checks treat subtasks as the
// other side of parentTask and tasks as the other side of tags.
const QString kParentTask = QStringLiteral("parentTask");
const QString kSubtasks = QStringLiteral("subtasks");
const QString kTags = QStringLiteral("tags");
const QString kTasks = QStringLiteral("tasks");
const QString kNotes = QStringLiteral("notes");
const QString kTitle = QStringLiteral("title");

using ContextTest = ObjectStoreTest;

// Records the objects-did-change notifications of one context.
struct ChangeRecorder {
    QObject owner;
    QList<QVariantMap> notifications;
    // Observation starts at construction, so a recorder made after a save and a drain hears only
    // later passes; each userInfo is appended in arrival order.
    explicit ChangeRecorder(ManagedObjectContext* context) {
        NotificationCenter::defaultCenter().addObserver(
            &owner, ManagedObjectContextObjectsDidChangeNotification, context,
            [this](const Notification& n) { notifications.append(n.userInfo); });
    }
    // Turns one userInfo key into a set, so the checks ignore the order in which the context lists
    // the objects.
    static QSet<ManagedObject*> set(const QVariantMap& info, const QString& key) {
        const QList<ManagedObject*> list = managedObjectsFromVariantList(info.value(key));
        return QSet<ManagedObject*>(list.begin(), list.end());
    }
};

// Deleting child cascades to grandchild through subtasks and to the notes object through notes,
// but tag, reached through tags, and root survive. With four tasks made and two deleted, the count
// after the save is 2.
TEST_F(ContextTest, CascadeReachesGrandchildrenAndNullifyDetaches) {
    TestTask* root = newTask(QStringLiteral("root"));
    TestTask* child = newTask(QStringLiteral("child"));
    TestTask* grandchild = newTask(QStringLiteral("grandchild"));
    ManagedObject* notes = newObject(QStringLiteral("TaskNotes"));
    ManagedObject* tag = newObject(QStringLiteral("Tag"), QStringLiteral("tag"));
    TestTask* keeper = newTask(QStringLiteral("keeper"));
    child->setObject(kParentTask, root);
    grandchild->setObject(kParentTask, child);
    grandchild->setObject(kNotes, notes);
    grandchild->addObject(kTags, tag);
    keeper->addObject(kTags, tag);
    keeper->setObject(kParentTask, root);
    // keeper was attached to root and then detached, so it stays outside the deleted subtree and
    // keeps its place in the tag's tasks.
    keeper->setObject(kParentTask, nullptr);
    // Clears the log so the willDelete checks only see what the deletion itself logged.
    events().clear();

    context->deleteObject(child);
    EXPECT_TRUE(child->isDeleted());
    EXPECT_TRUE(grandchild->isDeleted());
    EXPECT_TRUE(notes->isDeleted());
    EXPECT_FALSE(root->isDeleted());
    EXPECT_FALSE(tag->isDeleted());
    // Nullify: the survivors no longer hold the deleted objects.
    EXPECT_TRUE(root->objects(kSubtasks).isEmpty());
    EXPECT_EQ(tag->objectList(kTasks), QList<ManagedObject*>{keeper});
    EXPECT_TRUE(events().contains(QStringLiteral("willDelete child")));
    EXPECT_TRUE(events().contains(QStringLiteral("willDelete grandchild")));
    EXPECT_TRUE(context->save().ok());
    EXPECT_EQ(context->count(FetchRequest(QStringLiteral("Task"))).value(), 2);
}

// The set-to-items relationship uses a deny rule. deleteObject marks the set, but save fails with
// ObjectStoreErrorDeleteDenied naming the key items for as long as a live item still points at it.
TEST_F(ContextTest, DenyRefusesTheSaveUntilTheObjectsAreGone) {
    ManagedObject* set = newObject(QStringLiteral("SyncSet"));
    ManagedObject* item = newObject(QStringLiteral("SyncSetItem"));
    item->setObject(QStringLiteral("syncSet"), set);
    ASSERT_TRUE(context->save().ok());

    context->deleteObject(set);
    EXPECT_EQ(item->object(QStringLiteral("syncSet")), set);  // a deny rule touches nothing
    Status status = context->save();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().domain, ObjectStoreErrorDomain);
    EXPECT_EQ(status.error().code, ObjectStoreErrorDeleteDenied);
    EXPECT_EQ(status.error().userInfo.value(QStringLiteral("key")).toString(), QStringLiteral("items"));

    context->deleteObject(item);
    EXPECT_TRUE(context->save().ok());
}

// Changes made in one pass are coalesced. fresh counts only as inserted despite its rename, and
// kept counts as updated once for two edits. The transient object, inserted and deleted before the
// pass ends, appears in no set.
TEST_F(ContextTest, ObjectsDidChangeCarriesTheSetsOfOnePass) {
    TestTask* kept = newTask(QStringLiteral("kept"));
    TestTask* doomed = newTask(QStringLiteral("doomed"));
    ASSERT_TRUE(context->save().ok());
    // Empties the event queue before recording starts, so the single notification checked below
    // holds only the changes that follow.
    testsupport::drainEvents();
    ChangeRecorder recorder(context.get());

    TestTask* fresh = newTask(QStringLiteral("fresh"));
    fresh->setTitle(QStringLiteral("fresher"));  // still only inserted
    kept->setTitle(QStringLiteral("changed"));
    kept->setValue(QStringLiteral("priority"), 3);
    context->deleteObject(doomed);
    TestTask* transient = newTask(QStringLiteral("gone again"));
    context->deleteObject(transient);  // inserted and deleted in one pass: neither
    // Making changes posts nothing synchronously.
    EXPECT_TRUE(recorder.notifications.isEmpty());

    testsupport::drainEvents();  // the end of the pass posts once
    ASSERT_EQ(recorder.notifications.size(), 1);
    const QVariantMap& info = recorder.notifications.first();
    EXPECT_EQ(ChangeRecorder::set(info, InsertedObjectsKey), QSet<ManagedObject*>{fresh});
    EXPECT_EQ(ChangeRecorder::set(info, UpdatedObjectsKey), QSet<ManagedObject*>{kept});
    EXPECT_EQ(ChangeRecorder::set(info, DeletedObjectsKey), QSet<ManagedObject*>{doomed});
    // The other three keys must still be present, each holding an empty list.
    for (const QString& key : {RefreshedObjectsKey, InvalidatedObjectsKey, InvalidatedAllObjectsKey})
        EXPECT_TRUE(info.contains(key) && info.value(key).toList().isEmpty());

    kept->setTitle(QStringLiteral("again"));
    // processPendingChanges posts at once, so the drain that follows has nothing left to post and
    // the count stays at 2.
    context->processPendingChanges();  // and whenever called
    ASSERT_EQ(recorder.notifications.size(), 2);
    EXPECT_EQ(ChangeRecorder::set(recorder.notifications[1], UpdatedObjectsKey), QSet<ManagedObject*>{kept});
    testsupport::drainEvents();
    EXPECT_EQ(recorder.notifications.size(), 2);
}

// Object state through a save: inserted until saved, and updated while any value differs from the
// committed one. Setting a value back to what was saved makes the object clean again.
// changedValues gives the new values and committedValues gives the saved ones for the keys asked.
TEST_F(ContextTest, ChangedAndCommittedValuesAndState) {
    TestTask* task = newTask(QStringLiteral("before"));
    EXPECT_TRUE(task->isInserted());
    EXPECT_TRUE(context->hasChanges());
    ASSERT_TRUE(context->save().ok());
    EXPECT_FALSE(task->isInserted());
    EXPECT_FALSE(context->hasChanges());

    task->setTitle(QStringLiteral("after"));
    EXPECT_TRUE(task->isUpdated());
    EXPECT_EQ(task->changedValues(), (QVariantMap{{kTitle, QStringLiteral("after")}}));
    EXPECT_EQ(task->committedValues({kTitle}), (QVariantMap{{kTitle, QStringLiteral("before")}}));
    task->setTitle(QStringLiteral("before"));  // back to the saved value: no change left
    EXPECT_FALSE(task->isUpdated());
    EXPECT_FALSE(context->hasChanges());

    task->setValue(QStringLiteral("actionCount"), 5);  // transient values are changes too, written nowhere
    EXPECT_TRUE(task->isUpdated());
    // The save clears the transient change even though that value is written nowhere.
    EXPECT_TRUE(context->save().ok());

    // A derived figure written without notice neither makes nor clears a change.
    task->setPrimitiveValue(QStringLiteral("actionCount"), 6);
    EXPECT_FALSE(task->isUpdated());
    EXPECT_FALSE(context->hasChanges());
    task->setTitle(QStringLiteral("edited"));
    // With a real change pending, a primitive write leaves the object counted as updated.
    task->setPrimitiveValue(QStringLiteral("actionCount"), 7);
    EXPECT_TRUE(task->isUpdated());
    EXPECT_TRUE(context->updatedObjects().contains(task));
}

// Writing several values in one step leaves each object as the same writes one at a time would:
// a derived value converted to its attribute's type and unannounced, a stored one a change to save.
TEST_F(ContextTest, PrimitiveValuesWrittenTogetherMatchOneAtATime) {
    const AttributeDescription* actionCount =
        context->model().entity(QStringLiteral("Task"))->attribute(QStringLiteral("actionCount"));
    const AttributeDescription* priority =
        context->model().entity(QStringLiteral("Task"))->attribute(QStringLiteral("priority"));
    // Each case is applied once as a single setPrimitiveValues batch and once write by write. 5 is
    // a plain int, so that case checks both paths end with the same type. The null attribute in
    // the last case goes to both paths alike, and only their agreement is checked.
    const struct {
        const char* name;
        QList<std::pair<const AttributeDescription*, QVariant>> writes;
    } cases[] = {
        {"derived, own type", {{actionCount, qint64(4)}}},
        {"derived, converted", {{actionCount, 5}}},
        {"derived, unchanged", {{actionCount, qint64(0)}}},
        {"derived, cleared", {{actionCount, QVariant()}}},
        {"stored among derived", {{actionCount, qint64(2)}, {priority, 3}, {nullptr, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestTask* together = newTask(QStringLiteral("together"));
        TestTask* apart = newTask(QStringLiteral("apart"));
        // Both objects start saved, so isUpdated and changedValues reflect only the writes below.
        ASSERT_TRUE(context->save().ok());
        std::vector<ManagedObject::PrimitiveWrite> writes;
        for (const auto& [attribute, value] : c.writes) {
            writes.push_back({attribute, value});
            apart->setPrimitiveValue(attribute, value);
        }
        together->setPrimitiveValues(writes);
        // The type is compared as well as the value, because QVariant equality holds across
        // numeric types such as int and qint64.
        for (const AttributeDescription* attribute : {actionCount, priority}) {
            EXPECT_EQ(together->primitiveValue(attribute), apart->primitiveValue(attribute));
            EXPECT_EQ(together->primitiveValue(attribute).metaType(),
                      apart->primitiveValue(attribute).metaType());
        }
        EXPECT_EQ(together->isUpdated(), apart->isUpdated());
        EXPECT_EQ(together->changedValues(), apart->changedValues());
    }
}

// A single rollback reverts a rename, an unlink, a deletion and an insertion. The snapshot taken
// after the save matches again, and the object inserted since then ends up deleted.
TEST_F(ContextTest, RollbackRestoresTheSavedGraph) {
    TestTask* parent = newTask(QStringLiteral("parent"));
    TestTask* child = newTask(QStringLiteral("child"));
    child->setObject(kParentTask, parent);
    ASSERT_TRUE(context->save().ok());
    const auto saved = graphSnapshot(*context);

    child->setTitle(QStringLiteral("renamed"));
    child->setObject(kParentTask, nullptr);
    context->deleteObject(parent);
    TestTask* added = newTask(QStringLiteral("added"));
    context->rollback();

    EXPECT_EQ(graphSnapshot(*context), saved);
    EXPECT_TRUE(added->isDeleted());
    EXPECT_FALSE(context->hasChanges());
}

// Validation runs through TestTask::validateValue on save. A priority of -4 is coerced to 0 and
// saved, 12 fails with the object and key in userInfo, and a cleared title fails as a missing
// value whose description names the title.
TEST_F(ContextTest, ValidationCoercesAndRefusesWithTheObjectAndKey) {
    TestTask* task = newTask(QStringLiteral("task"));
    task->setValue(QStringLiteral("priority"), -4);
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(task->value(QStringLiteral("priority")).toLongLong(), 0);
    EXPECT_EQ(task->willSaveCount, 1);

    task->setValue(QStringLiteral("priority"), 12);
    const Status status = context->save();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, ObjectStoreErrorValidation);
    EXPECT_EQ(status.error().userInfo.value(QStringLiteral("key")).toString(), QStringLiteral("priority"));
    EXPECT_EQ(managedObjectFromVariant(status.error().userInfo.value(QStringLiteral("object"))), task);

    // The priority is put back in range first, so the only failure left is the missing title.
    task->setValue(QStringLiteral("priority"), 2);
    task->setValue(kTitle, QVariant());  // a non-optional attribute
    const Status missing = context->save();
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ObjectStoreErrorMissingValue);
    EXPECT_TRUE(missing.error().description.contains(QStringLiteral("\"title\"")));
}

// A new object's URI already has its lasting form before the first save and keeps it afterwards.
// It resolves back to the same object here, and through a second coordinator on the same store it
// yields an object carrying the saved title.
TEST_F(ContextTest, ObjectIDsArePermanentAndResolve) {
    TestTask* task = newTask(QStringLiteral("task"));
    const QString uri = task->objectID().uriString();
    EXPECT_TRUE(uri.startsWith(QStringLiteral("x-ordello://") + coordinator->storeUUID() +
                               QStringLiteral("/Task/p")));
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(task->objectID().uriString(), uri);

    auto id = context->objectIDForURIString(uri);
    ASSERT_TRUE(id.ok());
    EXPECT_EQ(context->objectWithID(*id), task);
    // A different store identifier, an unknown entity and a foreign scheme are each refused.
    EXPECT_FALSE(context->objectIDForURIString(QStringLiteral("x-ordello://OTHER/Task/p1")).ok());
    EXPECT_FALSE(context
                     ->objectIDForURIString(QStringLiteral("x-ordello://") + coordinator->storeUUID() +
                                            QStringLiteral("/Nope/p1"))
                     .ok());
    EXPECT_FALSE(context->objectIDForURIString(QStringLiteral("http://example.com")).ok());

    auto second = openCoordinator();
    ManagedObjectContext other(second.get());
    auto found = other.existingObject(*id);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ((*found)->value(kTitle).toString(), QStringLiteral("task"));
    context->deleteObject(task);
    ASSERT_TRUE(context->save().ok());
    // A context with nothing registered yet looks the ID up after the deletion has been saved, and
    // finds nothing.
    ManagedObjectContext third(second.get());
    EXPECT_FALSE(third.existingObject(*id).ok());
}

// ---------------------------------------------------------------------------------------------------
// Undo

class ContextUndoTest : public ObjectStoreTest {
protected:
    // The undo manager is attached after the base SetUp has created the context.
    void SetUp() override {
        ObjectStoreTest::SetUp();
        undo = std::make_unique<UndoManager>();
        context->setUndoManager(undo.get());
    }
    // The context is destroyed first so it no longer refers to the undo manager when that goes.
    void TearDown() override {
        context.reset();
        undo.reset();
        ObjectStoreTest::TearDown();
    }
    // Ends the current event's undo group, as the end of an event-loop pass does.
    void endEvent() { testsupport::drainEvents(); }
    std::unique_ptr<UndoManager> undo;
};

TEST_F(ContextUndoTest, EachStepUndoesAndRedoesToTheExactGraph) {
    // One event per step; after each, undo restores the graph before it and redo the graph after it.
    TestTask* parent = nullptr;
    TestTask* child = nullptr;
    ManagedObject* tag = nullptr;
    // Steps are closures that capture the pointers by reference, so later steps see the objects
    // the insert step made.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"insert",
         [&] {
             parent = newTask(QStringLiteral("parent"));
             child = newTask(QStringLiteral("child"));
             tag = newObject(QStringLiteral("Tag"), QStringLiteral("t"));
         }},
        {"change",
         [&] {
             parent->setTitle(QStringLiteral("renamed"));
             parent->setValue(QStringLiteral("dueDate"), QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
         }},
        {"relationship",
         [&] {
             child->setObject(kParentTask, parent);
             child->addObject(kTags, tag);
         }},
        {"move",
         [&] {
             parent->removeObject(kSubtasks, child);
             // Replacing the tag's whole tasks list with parent alone drops child from the tag
             // through the other side.
             tag->setValue(kTasks, QVariantList{objectVariant(parent)});
         }},
        {"relate again",
         [&] {
             parent->addObject(kSubtasks, child);
             // New notes for child, which the cascade delete below then reaches through parent's
             // subtasks.
             child->setObject(kNotes, newObject(QStringLiteral("TaskNotes")));
         }},
        {"cascade delete", [&] { context->deleteObject(parent); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        const auto before = graphSnapshot(*context);
        step();
        // The open group is named before endEvent closes it, so the menu titles carry the step
        // name.
        undo->setActionName(QString::fromLatin1(name));
        endEvent();
        const auto after = graphSnapshot(*context);
        // Every step must change the graph, otherwise the undo and redo checks below would pass
        // without proving anything.
        ASSERT_NE(before, after);
        EXPECT_EQ(undo->undoMenuItemTitle(), QStringLiteral("Undo ") + QString::fromLatin1(name));
        undo->undo();
        EXPECT_EQ(graphSnapshot(*context), before);
        EXPECT_EQ(undo->redoMenuItemTitle(), QStringLiteral("Redo ") + QString::fromLatin1(name));
        undo->redo();
        EXPECT_EQ(graphSnapshot(*context), after);
        // Closes the event of the redo too, so the next step starts a group of its own.
        endEvent();
    }
    // Back through every step to the empty graph, and forward again to the end.
    const auto end = graphSnapshot(*context);
    while (undo->canUndo()) undo->undo();
    EXPECT_TRUE(graphSnapshot(*context).empty());
    while (undo->canRedo()) undo->redo();
    EXPECT_EQ(graphSnapshot(*context), end);
}

// Undoing a saved cascade deletion revives the same parent and child pointers and reports both as
// inserted. Saving writes them back, so a second coordinator reads the graph as it was first
// saved.
TEST_F(ContextUndoTest, UndoneDeletionBringsBackTheSameObjectAndIsSavedAgain) {
    TestTask* parent = newTask(QStringLiteral("parent"));
    TestTask* child = newTask(QStringLiteral("child"));
    child->setObject(kParentTask, parent);
    ASSERT_TRUE(context->save().ok());
    endEvent();
    const auto saved = graphSnapshot(*context);

    context->deleteObject(parent);
    endEvent();
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(context->count(FetchRequest(QStringLiteral("Task"))).value(), 0);

    ChangeRecorder recorder(context.get());
    undo->undo();
    EXPECT_FALSE(parent->isDeleted());
    EXPECT_EQ(child->parentTask(), parent);
    context->processPendingChanges();
    ASSERT_EQ(recorder.notifications.size(), 1);
    EXPECT_EQ(ChangeRecorder::set(recorder.notifications[0], InsertedObjectsKey),
              (QSet<ManagedObject*>{parent, child}));
    ASSERT_TRUE(context->save().ok());

    auto second = openCoordinator();
    ManagedObjectContext reader(second.get());
    EXPECT_EQ(graphSnapshot(reader), saved);
}

// The links to tag and parent are made with registration off, so undoing the insertion has no
// recorded unlink for them. Undo must still detach made from both so the save passes, and redo
// must restore both links.
TEST_F(ContextUndoTest, AnUndoneInsertionLeavesNoLiveObjectHoldingItAndTheSaveGoesThrough) {
    ManagedObject* tag = newObject(QStringLiteral("Tag"), QStringLiteral("t"));
    TestTask* parent = newTask(QStringLiteral("parent"));
    ASSERT_TRUE(context->save().ok());
    endEvent();
    TestTask* made = newTask(QStringLiteral("made"));
    endEvent();
    // Related without a record of its own, as a change made with registration off is.
    undo->disableUndoRegistration();
    made->addObject(kTags, tag);
    made->setObject(kParentTask, parent);
    undo->enableUndoRegistration();
    endEvent();

    undo->undo();
    EXPECT_TRUE(made->isDeleted());
    EXPECT_FALSE(tag->objects(kTasks).contains(made));
    EXPECT_FALSE(parent->objects(kSubtasks).contains(made));
    EXPECT_TRUE(context->save().ok());
    undo->redo();
    EXPECT_FALSE(made->isDeleted());
    EXPECT_TRUE(tag->objects(kTasks).contains(made));
    EXPECT_EQ(made->parentTask(), parent);
    EXPECT_TRUE(context->save().ok());
}

// Undoing the title change goes through the observer, which hears the restored value. A change
// made with registration off leaves the redo stack as it was, and the next undo reaches the
// insertion.
TEST_F(ContextUndoTest, UndoGoesThroughObserversAndRegistrationCanBeOff) {
    TestTask* task = newTask(QStringLiteral("task"));
    endEvent();
    QObject owner;
    QStringList heard;
    task->addObserver(kTitle, &owner, [&heard](const KeyChange& c) { heard << c.newValue.toString(); });
    task->setTitle(QStringLiteral("one"));
    endEvent();
    undo->undo();
    EXPECT_EQ(heard, (QStringList{QStringLiteral("one"), QStringLiteral("task")}));

    undo->disableUndoRegistration();
    task->setTitle(QStringLiteral("unrecorded"));
    undo->enableUndoRegistration();
    endEvent();
    EXPECT_TRUE(undo->canRedo());  // nothing registered, so the redo stack stays
    undo->undo();                  // the insertion
    EXPECT_TRUE(task->isDeleted());
}

}  // namespace
}  // namespace objectstoretest
