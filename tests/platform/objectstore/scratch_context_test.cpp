#include "tests/platform/objectstore/object_store_fixture.h"

#include "platform/objectstore/fetch_request.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace objectstoretest {
namespace {

using namespace platform;

const QString kListOfTask = QStringLiteral("parentList");
const QString kParentOfTask = QStringLiteral("parentTask");
const QString kSubtasksOfTask = QStringLiteral("subtasks");
const QString kTasksOfList = QStringLiteral("tasks");
const QString kTitleOfObject = QStringLiteral("title");

using ScratchContextTest = ObjectStoreTest;

bool anythingWoke() {
    return std::any_of(events().cbegin(), events().cend(),
                       [](const QString& event) { return event.startsWith(QLatin1String("awake")); });
}

// A scratch context is never saved: what is made in it is all in memory, and working with that reads
// nothing of the store; a stored object it meets reads its tables in, both sides, as in any context.
TEST_F(ScratchContextTest, NewObjectsReadNothingOfTheStoreAndStoredOnesReadTheirTables) {
    // Given a stored list of two tasks, and a scratch context on the same store
    ManagedObject* stored = newObject(QStringLiteral("List"), QStringLiteral("Stored"));
    newTask(QStringLiteral("a"))->setObject(kListOfTask, stored);
    newTask(QStringLiteral("b"))->setObject(kListOfTask, stored);
    ASSERT_TRUE(context->save().ok());
    ManagedObjectContext scratch(coordinator.get());
    scratch.setScratch(true);
    events().clear();

    // When new objects are made, tied, read, untied and deleted there
    ManagedObject* temp = scratch.insertObject(QStringLiteral("List"));
    temp->setValue(kTitleOfObject, QStringLiteral("Temp"));
    ManagedObject* typed = scratch.insertObject(QStringLiteral("Task"));
    ManagedObject* sub = scratch.insertObject(QStringLiteral("Task"));
    typed->setObject(kListOfTask, temp);
    sub->setObject(kParentOfTask, typed);
    EXPECT_EQ(temp->objects(kTasksOfList).size(), 1);
    EXPECT_EQ(typed->objects(kSubtasksOfTask).size(), 1);
    EXPECT_EQ(sub->object(kParentOfTask), typed);
    EXPECT_EQ(temp->object(QStringLiteral("parentGroup")), nullptr);
    sub->setObject(kParentOfTask, nullptr);
    EXPECT_TRUE(typed->objects(kSubtasksOfTask).isEmpty());
    scratch.deleteObject(typed);
    scratch.processPendingChanges();

    // Then nothing of the store woke, and the new objects hold what was done to them
    EXPECT_FALSE(anythingWoke()) << events().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(temp->objects(kTasksOfList).isEmpty());

    // When a new task is tied to the stored list
    const auto found = scratch.execute(FetchRequest(QStringLiteral("List"), [](const ManagedObject* list) {
        return list->value(kTitleOfObject).toString() == QLatin1String("Stored");
    }));
    ASSERT_TRUE(found.ok() && found->size() == 1);
    ManagedObject* list = found->first();
    ManagedObject* another = scratch.insertObject(QStringLiteral("Task"));
    another->setObject(kListOfTask, list);

    // Then the stored list holds its stored tasks and the new one, and loses the new one again
    EXPECT_EQ(list->objects(kTasksOfList).size(), 3);
    EXPECT_TRUE(events().contains(QStringLiteral("awake a")));
    scratch.deleteObject(another);
    scratch.processPendingChanges();
    EXPECT_EQ(list->objects(kTasksOfList).size(), 2);
}

}  // namespace
}  // namespace objectstoretest
