#include "tests/platform/objectstore/object_store_fixture.h"

#include "platform/objectstore/object_store_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace objectstoretest {
namespace {

using namespace platform;

// An object read from the store takes room for the values it holds only; these tests give such objects
// values they did not hold, in every way values are written, and check that none is lost or mixed up.
class StoredValuesTest : public ObjectStoreTest {
protected:
    // Saves a task holding its uid, title and defaults only, and reads the store back in a new context.
    TestTask* savedBareTask() {
        newTask(QStringLiteral("bare"));
        EXPECT_TRUE(context->save().ok());
        readBack();
        const auto tasks = context->execute(FetchRequest(QStringLiteral("Task")));
        return tasks.ok() && tasks->size() == 1 ? dynamic_cast<TestTask*>(tasks->first()) : nullptr;
    }

    void readBack() {
        context.reset();
        coordinator.reset();
        coordinator = openCoordinator();
        context = std::make_unique<ManagedObjectContext>(coordinator.get());
        EXPECT_TRUE(context->loadAllObjects().ok());
    }

    void expectTheSameGraphReadBack() {
        const std::string saved = graphSnapshot(*context);
        readBack();
        EXPECT_EQ(graphSnapshot(*context), saved);
    }

    static QVariantMap values(const ManagedObject* object) {
        QVariantMap map;
        for (const AttributeDescription* attribute : object->entity()->attributes())
            map.insert(attribute->name(), object->primitiveValue(attribute));
        return map;
    }

    // A value for each stored attribute the bare task lacks (it holds those with defaults).
    static const QList<QPair<QString, QVariant>>& newValues() {
        static const QList<QPair<QString, QVariant>> list{
            {QStringLiteral("status"), QStringLiteral("C")},
            {QStringLiteral("dueDate"), QDateTime(QDate(2027, 2, 3), QTime(4, 5), Qt::UTC)},
            {QStringLiteral("attachmentData"), QByteArray("\0\1", 2)},
            {QStringLiteral("localInfoDictionary"), QVariantMap{{QStringLiteral("open"), true}}},
        };
        return list;
    }
};

TEST_F(StoredValuesTest, ValuesGivenOneByOneKeepEveryEarlierValueAndSaveAndRollBack) {
    TestTask* task = savedBareTask();
    ASSERT_TRUE(task);
    const QVariantMap read = values(task);
    EXPECT_EQ(read.value(QStringLiteral("title")), QVariant(QStringLiteral("bare")));
    EXPECT_EQ(read.value(QStringLiteral("actionCount")), QVariant(qint64(1)));  // written as it woke

    // Each value is new to the object: the room it had runs out on the way.
    QVariantMap expected = read;
    for (const auto& [key, value] : newValues()) {
        task->setValue(key, value);
        expected.insert(key, value);
        ASSERT_EQ(values(task), expected) << "after " << key.toStdString();
    }
    task->setValue(QStringLiteral("title"), QStringLiteral("renamed"));
    task->setPrimitiveValue(QStringLiteral("actionCount"), qint64(5));
    expected.insert(QStringLiteral("title"), QStringLiteral("renamed"));
    expected.insert(QStringLiteral("actionCount"), qint64(5));
    EXPECT_EQ(values(task), expected);

    // Rolled back, the object holds what it was read with again.
    context->rollback();
    QVariantMap afterRollback = read;
    afterRollback.insert(QStringLiteral("actionCount"), qint64(5));  // derived values are not changes
    EXPECT_EQ(values(task), afterRollback);

    for (const auto& [key, value] : newValues()) task->setValue(key, value);
    ASSERT_TRUE(context->save().ok());
    expectTheSameGraphReadBack();
}

TEST_F(StoredValuesTest, ClearingAValueTheObjectNeverHeldIsNoChange) {
    TestTask* task = savedBareTask();
    ASSERT_TRUE(task);
    task->setValue(QStringLiteral("dueDate"), QVariant());
    task->setPrimitiveValue(QStringLiteral("attachmentData"), QVariant());
    EXPECT_FALSE(task->hasChanges());

    // A value given and cleared again reads as none, and is saved as none.
    task->setValue(QStringLiteral("status"), QStringLiteral("C"));
    task->setValue(QStringLiteral("status"), QVariant());
    EXPECT_FALSE(task->value(QStringLiteral("status")).isValid());
    ASSERT_TRUE(context->save().ok());
    expectTheSameGraphReadBack();
}

// Texts read from the store are decoded when first read: however a text is first reached (read, set
// over, compared, saved, or read after the store is closed), it is the text that was saved.
TEST_F(StoredValuesTest, StoredTextsReadAsSavedHoweverTheyAreFirstReached) {
    const QStringList titles{QStringLiteral("plain"),
                             QString(),
                             QStringLiteral("Bücher für Zoë"),
                             QStringLiteral("日本語のタスク"),
                             QStringLiteral("🎉 party 🎂"),
                             QStringLiteral("tab\tand\nline"),
                             QStringLiteral("")};
    for (const QString& title : titles) newTask(title);
    ASSERT_TRUE(context->save().ok());
    const std::string saved = graphSnapshot(*context);

    const auto readTasks = [this] {
        readBack();
        const auto tasks = context->execute(FetchRequest(QStringLiteral("Task")));
        EXPECT_TRUE(tasks.ok());
        QList<ManagedObject*> list = tasks.ok() ? *tasks : QList<ManagedObject*>();
        std::sort(list.begin(), list.end(),
                  [](ManagedObject* a, ManagedObject* b) { return a->primaryKey() < b->primaryKey(); });
        return list;
    };
    const auto title = [](const ManagedObject* task) { return task->value(QStringLiteral("title")); };

    // Read as they came, then as a whole graph.
    QList<ManagedObject*> tasks = readTasks();
    ASSERT_EQ(tasks.size(), titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        EXPECT_EQ(title(tasks[i]).toString(), titles[i]) << i;
        EXPECT_EQ(title(tasks[i]).typeId(), QMetaType::QString) << i;
    }
    EXPECT_EQ(graphSnapshot(*context), saved);

    // Set over before ever read: the old text is the committed one, and a rollback brings it back.
    tasks = readTasks();
    for (ManagedObject* task : tasks) task->setValue(QStringLiteral("title"), QStringLiteral("new"));
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QVariant committed =
            tasks[i]->committedValues({QStringLiteral("title")}).value(QStringLiteral("title"));
        EXPECT_EQ(committed.toString(), titles[i]) << i;
        EXPECT_EQ(committed.typeId(), QMetaType::QString) << i;
    }
    context->rollback();
    for (qsizetype i = 0; i < titles.size(); ++i) EXPECT_EQ(title(tasks[i]).toString(), titles[i]) << i;

    // Set to the same text before ever read: no change. Another value saved: the texts saved untouched.
    tasks = readTasks();
    tasks[2]->setValue(QStringLiteral("title"), titles[2]);
    EXPECT_FALSE(tasks[2]->hasChanges());
    tasks[3]->setValue(QStringLiteral("status"), QStringLiteral("C"));
    ASSERT_TRUE(context->save().ok());
    tasks = readTasks();
    for (qsizetype i = 0; i < titles.size(); ++i) EXPECT_EQ(title(tasks[i]).toString(), titles[i]) << i;

    // Read only after the store is closed.
    tasks = readTasks();
    coordinator->closeStore();
    for (qsizetype i = 0; i < titles.size(); ++i) EXPECT_EQ(title(tasks[i]).toString(), titles[i]) << i;
}

TEST(StoredValuesModelTest, AnEntityHoldsAtMost32AttributesInheritedOnesIncluded) {
    const auto model = [](int parentAttributes, int childAttributes) {
        const auto attributes = [](const QString& prefix, int count) {
            QJsonArray list;
            for (int i = 0; i < count; ++i)
                list.append(QJsonObject{{QStringLiteral("name"), prefix + QString::number(i)},
                                        {QStringLiteral("type"), QStringLiteral("int64")}});
            return list;
        };
        const QJsonArray entities{
            QJsonObject{{QStringLiteral("name"), QStringLiteral("A")},
                        {QStringLiteral("attributes"), attributes(QStringLiteral("a"), parentAttributes)}},
            QJsonObject{{QStringLiteral("name"), QStringLiteral("B")},
                        {QStringLiteral("parent"), QStringLiteral("A")},
                        {QStringLiteral("attributes"), attributes(QStringLiteral("b"), childAttributes)}}};
        return ObjectModel::fromJson(
            QJsonDocument(QJsonObject{{QStringLiteral("version"), QStringLiteral("1")},
                                      {QStringLiteral("entities"), entities}})
                .toJson());
    };
    EXPECT_TRUE(model(20, 12).ok());
    for (const auto& [parent, child] : {std::pair{33, 0}, std::pair{20, 13}}) {
        const auto refused = model(parent, child);
        ASSERT_FALSE(refused.ok()) << parent << "+" << child;
        EXPECT_EQ(refused.error().code, ObjectStoreErrorModelInvalid);
        EXPECT_TRUE(refused.error().description.contains(QStringLiteral("more than 32 attributes")))
            << refused.error().description.toStdString();
    }
}

}  // namespace
}  // namespace objectstoretest
