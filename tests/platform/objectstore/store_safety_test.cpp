#include "tests/platform/objectstore/object_store_fixture.h"

#include "platform/objectstore/object_store_error.h"

#include <QFile>

#include <cstdio>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace objectstoretest {
namespace {

using namespace platform;

using StoreSafetyTest = ObjectStoreTest;

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST_F(StoreSafetyTest, EverySaveIsCountedInItsOwnTransaction) {
    EXPECT_EQ(coordinator->saveCount(), 0);
    newTask(QStringLiteral("one"));
    ASSERT_TRUE(context->save().ok());
    newTask(QStringLiteral("two"));
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(coordinator->saveCount(), 2);

    // A refused save writes nothing and counts nothing.
    newTask(QStringLiteral("three"))->setValue(QStringLiteral("priority"), 12);
    ASSERT_FALSE(context->save().ok());
    context->rollback();
    EXPECT_EQ(coordinator->saveCount(), 2);

    // Another coordinator on the same store goes on from the store's count, not from its own.
    auto other = openCoordinator();
    ManagedObjectContext otherContext(other.get());
    otherContext.insertObject(QStringLiteral("Task"))
        ->setValue(QStringLiteral("title"), QStringLiteral("four"));
    ASSERT_TRUE(otherContext.save().ok());
    EXPECT_EQ(other->saveCount(), 3);
    newTask(QStringLiteral("five"));
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(coordinator->saveCount(), 4);

    auto metadata = PersistentStoreCoordinator::metadataForStore(storePath());
    ASSERT_TRUE(metadata.ok());
    EXPECT_EQ(metadata->saveCount, 4);
}

TEST_F(StoreSafetyTest, AStoreOfAnOlderBuildHasNoCountUntilItsFirstSave) {
    context.reset();
    coordinator.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM metadata WHERE key = 'saveCount'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    EXPECT_FALSE(PersistentStoreCoordinator::metadataForStore(storePath())->saveCount.has_value());

    coordinator = openCoordinator();
    context = std::make_unique<ManagedObjectContext>(coordinator.get());
    EXPECT_FALSE(coordinator->saveCount().has_value());
    newTask(QStringLiteral("first"));
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(coordinator->saveCount(), 1);
}

TEST_F(StoreSafetyTest, AStoreThatFailsToOpenKeepsItsJournalAndBytes) {
    newTask(QStringLiteral("in the journal"));
    ASSERT_TRUE(context->save().ok());
    // The store as a killed process leaves it: its last save only in the journal.
    const QByteArray storeBytes = fileBytes(storePath());
    const QByteArray journalBytes = fileBytes(storePath() + QStringLiteral("-wal"));
    ASSERT_FALSE(journalBytes.isEmpty());
    context.reset();
    coordinator.reset();
    writeFile(storePath(), storeBytes);
    writeFile(storePath() + QStringLiteral("-wal"), journalBytes);

    // A model of another version refuses the store; neither file may change.
    QFile modelFile(QStringLiteral(ORDELLO_TEST_DATA_DIR "/objectstore/test_model.json"));
    ASSERT_TRUE(modelFile.open(QIODevice::ReadOnly));
    QByteArray json = modelFile.readAll();
    json.replace("\"Test 1.000\"", "\"Test 2.000\"");
    json.replace("{ \"name\": \"text\", \"type\": \"string\" }",
                 "{ \"name\": \"text\", \"type\": \"binary\" }");
    auto other = ObjectModel::fromJson(json);
    ASSERT_TRUE(other.ok());
    PersistentStoreCoordinator refuser(*other);
    const Status opened = refuser.openStore(storePath());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, ObjectStoreErrorIncompatibleModel);
    EXPECT_EQ(fileBytes(storePath()), storeBytes);
    EXPECT_EQ(fileBytes(storePath() + QStringLiteral("-wal")), journalBytes);

    // The right model still finds the save the journal holds.
    coordinator = openCoordinator();
    context = std::make_unique<ManagedObjectContext>(coordinator.get());
    const auto tasks = context->execute(FetchRequest(QStringLiteral("Task")));
    ASSERT_TRUE(tasks.ok());
    EXPECT_EQ(tasks->size(), 1);
}

TEST_F(StoreSafetyTest, TellsAStoreWithoutObjectsFromOneWithThem) {
    EXPECT_TRUE(*PersistentStoreCoordinator::storeHoldsNoObjects(storePath()));
    newTask(QStringLiteral("something"));
    ASSERT_TRUE(context->save().ok());
    EXPECT_FALSE(*PersistentStoreCoordinator::storeHoldsNoObjects(storePath()));

    const QString empty = tempPath() + QStringLiteral("/empty.sqlite3");
    writeFile(empty, {});
    EXPECT_TRUE(*PersistentStoreCoordinator::storeHoldsNoObjects(empty));
    const QString garbage = tempPath() + QStringLiteral("/garbage.sqlite3");
    writeFile(garbage, QByteArray(4096, 'x'));
    EXPECT_FALSE(PersistentStoreCoordinator::storeHoldsNoObjects(garbage).ok());
}

// The titles of the tasks a store file holds, read as a new opening of it would read them.
QStringList taskTitlesIn(const QString& path) {
    PersistentStoreCoordinator reader(testModel());
    if (!reader.openStore(path).ok()) return {QStringLiteral("not opened")};
    ManagedObjectContext readerContext(&reader);
    QStringList titles;
    const auto tasks = readerContext.execute(FetchRequest(QStringLiteral("Task")));
    if (tasks.ok())
        for (ManagedObject* task : *tasks) titles << task->value(QStringLiteral("title")).toString();
    titles.sort();
    return titles;
}

QString integrityOf(const QString& path) {
    sqlite3* db = nullptr;
    QString answer;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                answer += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

// Another copy of the store renamed over its path while it is open, as file syncing does: the other
// file is never written, read under this store's journal or robbed of its own, and the saves of this
// one stay readable once it is set aside.
TEST_F(StoreSafetyTest, AStoreReplacedWhileOpenLeavesTheOtherFileWholeAndIsSetAsideWhole) {
    newTask(QStringLiteral("saved before"));
    ASSERT_TRUE(context->save().ok());
    const QString otherPath = tempPath() + QStringLiteral("/other.sqlite3");
    {
        PersistentStoreCoordinator other(testModel());
        ASSERT_TRUE(other.openStore(otherPath).ok());
        ManagedObjectContext otherContext(&other);
        otherContext.insertObject(QStringLiteral("Task"))
            ->setValue(QStringLiteral("title"), QStringLiteral("the other copy's"));
        ASSERT_TRUE(otherContext.save().ok());
    }
    const auto opened = coordinator->storeFileIdentity();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(coordinator->isStoreFileReplaced());
    ASSERT_EQ(::rename(QFile::encodeName(otherPath).constData(), QFile::encodeName(storePath()).constData()),
              0);
    const QByteArray otherBytes = fileBytes(storePath());
    EXPECT_TRUE(coordinator->isStoreFileReplaced());

    newTask(QStringLiteral("added after"));
    const Status refused = context->save();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ObjectStoreErrorStoreReplaced);
    // An opening that must find the file this store has open refuses the other one before reading it.
    PersistentStoreCoordinator follower(testModel());
    PersistentStoreCoordinator::Options sameFile;
    sameFile.sameFileAs = opened;
    const Status followed = follower.openStore(storePath(), sameFile);
    ASSERT_FALSE(followed.ok());
    EXPECT_EQ(followed.error().code, ObjectStoreErrorStoreReplaced);
    EXPECT_EQ(fileBytes(storePath()), otherBytes);

    const QString aside = tempPath() + QStringLiteral("/aside.sqlite3");
    ASSERT_TRUE(coordinator->moveStoreAside(aside).ok());
    EXPECT_EQ(coordinator->storePath(), aside);
    EXPECT_FALSE(coordinator->isStoreFileReplaced());
    ASSERT_TRUE(context->save().ok()) << "the saves go on in the copy";
    EXPECT_FALSE(QFile::exists(storePath() + QStringLiteral("-wal")))
        << "our journal left beside the other file";
    context.reset();
    coordinator.reset();

    EXPECT_EQ(fileBytes(storePath()), otherBytes);
    EXPECT_EQ(integrityOf(storePath()), QStringLiteral("ok"));
    EXPECT_EQ(taskTitlesIn(storePath()), QStringList{QStringLiteral("the other copy's")});
    EXPECT_EQ(taskTitlesIn(aside),
              (QStringList{QStringLiteral("added after"), QStringLiteral("saved before")}));
}

// The journal files at the path after a replacement may be the other file's own: a store that was
// replaced closes without the checkpoint that would remove them.
TEST_F(StoreSafetyTest, AReplacedStoreClosesWithoutTouchingTheOtherFilesJournal) {
    newTask(QStringLiteral("ours"));
    ASSERT_TRUE(context->save().ok());
    const QString otherPath = tempPath() + QStringLiteral("/other.sqlite3");
    PersistentStoreCoordinator other(testModel());
    ASSERT_TRUE(other.openStore(otherPath).ok());
    ManagedObjectContext otherContext(&other);
    ASSERT_EQ(::rename(QFile::encodeName(otherPath).constData(), QFile::encodeName(storePath()).constData()),
              0);
    // What the other copy's program does with its file from now on goes through the journal at the path.
    for (const char* suffix : {"-wal", "-shm"}) QFile::remove(storePath() + QLatin1String(suffix));
    ASSERT_EQ(::rename(QFile::encodeName(otherPath + QStringLiteral("-wal")).constData(),
                       QFile::encodeName(storePath() + QStringLiteral("-wal")).constData()),
              0);
    const QByteArray otherJournal = fileBytes(storePath() + QStringLiteral("-wal"));
    context.reset();
    coordinator.reset();
    EXPECT_TRUE(QFile::exists(storePath() + QStringLiteral("-wal")));
    EXPECT_EQ(fileBytes(storePath() + QStringLiteral("-wal")), otherJournal);
}

}  // namespace
}  // namespace objectstoretest
