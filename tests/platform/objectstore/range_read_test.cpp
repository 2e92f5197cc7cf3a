#include "tests/platform/objectstore/object_store_fixture.h"

#include "platform/objectstore/object_store_error.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace objectstoretest {
namespace {

using namespace platform;

// A large table is read in key ranges on several threads; these tests hold that reading to exactly what
// one read of the whole table gives: the same objects, values and links, in the same order, and the same
// error with nothing left behind.
class RangeReadTest : public ObjectStoreTest {
protected:
    // What a context that read the store shows: its graph, its tasks in the order it holds them and the
    // first task's subtasks in the order they were linked.
    struct Reading {
        std::string graph;
        QList<qint64> taskOrder;
        QList<qint64> subtaskOrder;
        QString error;
        qsizetype registered = 0;
    };

    // Saves `count` tasks: a tree under the first, in two lists, every fifth tagged, with non-ASCII titles.
    void saveTasks(int count) {
        ManagedObject* lists[] = {newObject(QStringLiteral("List"), QStringLiteral("one")),
                                  newObject(QStringLiteral("List"), QStringLiteral("two"))};
        ManagedObject* tag = newObject(QStringLiteral("Tag"), QStringLiteral("@ränge"));
        std::vector<TestTask*> tasks;
        for (int i = 0; i < count; ++i) {
            TestTask* task = newTask(QStringLiteral("tâsk %1").arg(i));
            task->setValue(QStringLiteral("priority"), i % 10);
            task->setObject(QStringLiteral("parentList"), lists[i % 2]);
            if (i > 0) task->setObject(QStringLiteral("parentTask"), tasks[static_cast<size_t>(i / 3)]);
            if (i % 5 == 0) task->addObject(QStringLiteral("tags"), tag);
            tasks.push_back(task);
        }
        const Status status = context->save();
        ASSERT_TRUE(status.ok()) << status.error().description.toStdString();
        context.reset();
        coordinator.reset();
    }

    static PersistentStoreCoordinator::Options rangeOptions(int threads, qint64 minimumKeys) {
        PersistentStoreCoordinator::Options options;
        options.readThreads = threads;
        options.rangeReadMinimumKeys = minimumKeys;
        return options;
    }

    static Reading readAll(ManagedObjectContext& reader) {
        Reading reading;
        if (Status status = reader.loadAllObjects(); !status) reading.error = status.error().description;
        reading.registered = reader.registeredObjectCount();
        if (!reading.error.isEmpty()) return reading;
        reading.graph = graphSnapshot(reader);
        auto tasks = reader.execute(FetchRequest(QStringLiteral("Task")));
        EXPECT_TRUE(tasks.ok());
        for (ManagedObject* task : *tasks) reading.taskOrder.append(task->objectID().primaryKey());
        if (!tasks->isEmpty())
            for (ManagedObject* subtask : tasks->first()->objectList(QStringLiteral("subtasks")))
                reading.subtaskOrder.append(subtask->objectID().primaryKey());
        return reading;
    }

    Reading readStore(const PersistentStoreCoordinator::Options& options) {
        PersistentStoreCoordinator reader(testModel());
        const Status opened = reader.openStore(storePath(), options);
        EXPECT_TRUE(opened.ok());
        ManagedObjectContext readerContext(&reader);
        return readAll(readerContext);
    }

    // Reading with one thread: the whole table in one go.
    Reading readWhole() { return readStore(rangeOptions(1, 1)); }

    void setKind(qint64 primaryKey, int kind) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
        const QByteArray sql = QStringLiteral("UPDATE \"t_Task\" SET kind = %1 WHERE pk = %2")
                                   .arg(kind)
                                   .arg(primaryKey)
                                   .toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
};

void expectSameReading(const auto& actual, const auto& expected) {
    EXPECT_EQ(actual.error, expected.error);
    EXPECT_EQ(actual.registered, expected.registered);
    EXPECT_EQ(actual.graph, expected.graph);
    EXPECT_EQ(actual.taskOrder, expected.taskOrder);
    EXPECT_EQ(actual.subtaskOrder, expected.subtaskOrder);
}

TEST_F(RangeReadTest, RangesGiveWhatOneReadGivesAroundTheThreshold) {
    struct Case {
        const char* name;
        int tasks;
        int threads;
        qint64 minimumKeys;
    };
    const Case cases[] = {
        {"one key below the threshold", 59, 3, 60}, {"at the threshold", 60, 3, 60},
        {"one key above, two threads", 61, 2, 60},  {"keys not divisible by four threads", 103, 4, 10},
        {"barely more keys than threads", 5, 4, 1}, {"fewer keys than threads", 3, 4, 1},
    };
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A store of the case's own size, so the ranges fall differently from case to case.
        if (c.tasks != saved) {
            context.reset();
            coordinator.reset();
            QFile::remove(storePath());
            coordinator = openCoordinator();
            ASSERT_TRUE(coordinator);
            context = std::make_unique<ManagedObjectContext>(coordinator.get());
            saveTasks(c.tasks);
            saved = c.tasks;
        }
        const Reading whole = readWhole();
        ASSERT_TRUE(whole.error.isEmpty()) << whole.error.toStdString();
        ASSERT_EQ(whole.taskOrder.size(), c.tasks);
        expectSameReading(readStore(rangeOptions(c.threads, c.minimumKeys)), whole);
    }
}

TEST_F(RangeReadTest, AnErrorInALaterRangeIsTheErrorOfOneReadAndLeavesNoTaskBehind) {
    saveTasks(90);
    // Three ranges of thirty keys: the bad row is in the second, read on a worker thread.
    setKind(45, 999);
    const Reading whole = readWhole();
    ASSERT_TRUE(whole.error.contains(QStringLiteral("unknown kind 999"))) << whole.error.toStdString();
    const Reading ranges = readStore(rangeOptions(3, 10));
    expectSameReading(ranges, whole);
    // The lists and tags were read, no task was.
    EXPECT_EQ(ranges.registered, 3);
}

TEST_F(RangeReadTest, LazyContextsReadRowsSavedAndKeysHandedOutSinceTheStoreOpened) {
    saveTasks(40);
    PersistentStoreCoordinator shared(testModel());
    ASSERT_TRUE(shared.openStore(storePath(), rangeOptions(3, 10)).ok());
    ManagedObjectContext writer(&shared);
    ASSERT_TRUE(writer.loadAllObjects().ok());
    auto tasks = writer.execute(FetchRequest(QStringLiteral("Task")));
    ASSERT_TRUE(tasks.ok());
    ASSERT_EQ(tasks->size(), 40);
    // Saved tasks that move the last key, some under old tasks, then keys handed out and not saved.
    for (int i = 0; i < 30; ++i) {
        ManagedObject* task = writer.insertObject(QStringLiteral("Task"));
        task->setValue(QStringLiteral("title"), QStringLiteral("later %1").arg(i));
        task->setObject(QStringLiteral("parentTask"), (*tasks)[i % 3]);
    }
    ASSERT_TRUE(writer.save().ok());
    for (int i = 0; i < 50; ++i) writer.insertObject(QStringLiteral("Task"));

    const Reading whole = readWhole();
    ASSERT_EQ(whole.taskOrder.size(), 70);
    ManagedObjectContext lazy(&shared);
    expectSameReading(readAll(lazy), whole);
    // With a read transaction open the table is read in one go, on the coordinator's connection.
    ManagedObjectContext reading(&shared);
    ASSERT_TRUE(shared.beginReading().ok());
    const Reading inTransaction = readAll(reading);
    shared.endReading();
    expectSameReading(inTransaction, whole);
}

}  // namespace
}  // namespace objectstoretest
