/*
 * Support shared by the object store tests. It provides a global event log, a JSON value
 * transformer, TestTask and TestGroup hooks that log events and derive counts, class registration,
 * the cached test model and a text snapshot of a context's stored graph. ObjectStoreTest::SetUp
 * registers the classes, clears the log and opens a coordinator and context on storePath; tests
 * then compare graphSnapshot strings or read events() to see the order in which hooks ran.
 */
#include "tests/platform/objectstore/object_store_fixture.h"

#include "platform/objectstore/managed_object_class.h"
#include "platform/objectstore/object_store_error.h"
#include "platform/transformers/value_transformer.h"

#include <QJsonDocument>

#include <algorithm>

namespace objectstoretest {

using namespace platform;

// A function-local static, so the log exists on first use; SetUp clears it, and tests clear it
// again just before the step they check.
QStringList& events() {
    static QStringList list;
    return list;
}

namespace {

class JsonTransformer : public ValueTransformer {
public:
    // Only maps are transformed, into compact JSON bytes; any other value yields an invalid
    // QVariant.
    QVariant transformedValue(const QVariant& value) const override {
        if (value.metaType().id() != QMetaType::QVariantMap) return {};
        return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
    }
    bool allowsReverseTransformation() const override { return true; }
    // Parses the stored bytes back into a variant.
    QVariant reverseTransformedValue(const QVariant& value) const override {
        return QJsonDocument::fromJson(value.toByteArray()).toVariant();
    }
};

// Shared by every test in the process and never reset, so uids keep growing across tests rather
// than restarting.
int nextUid = 1;

}  // namespace

// isCompleted is computed from status, true when status is C; registerTestClasses names status as
// its dependency.
QVariant TestTask::computedValue(const QString& key) const {
    if (key == QLatin1String("isCompleted"))
        return value(QStringLiteral("status")).toString() == QLatin1String("C");
    return ManagedObject::computedValue(key);
}

void TestTask::awakeFromInsert() {
    // Writes the uid without change notice, giving T1, T2 and so on in insertion order.
    setPrimitiveValue(QStringLiteral("uid"), QStringLiteral("T%1").arg(nextUid++));
}

void TestTask::awakeFromFetch() {
    // Bottom-up: the subtasks' counts are ready.
    qint64 count = 0;
    for (ManagedObject* subtask : objects(QStringLiteral("subtasks")))
        count += subtask->value(QStringLiteral("actionCount")).toLongLong();
    // A task without subtasks counts 1, and one with subtasks counts the sum of theirs; for
    // example, a parent of two leaf tasks counts 2.
    setPrimitiveValue(QStringLiteral("actionCount"),
                      objects(QStringLiteral("subtasks")).isEmpty() ? 1 : count);
    events() << QStringLiteral("awake ") + title();
}

void TestTask::willDelete() {
    events() << QStringLiteral("willDelete ") + title();
}

void TestTask::didChangeValue(const QString& key) {
    events() << QStringLiteral("didChange %1.%2").arg(title(), key);
}

void TestTask::didChangeSet(const QString& key, SetMutation mutation, const QList<ManagedObject*>& objects) {
    events() << QStringLiteral("didChange %1.%2 %3 %4")
                    .arg(title(), key,
                         mutation == SetMutation::Union ? QStringLiteral("union") : QStringLiteral("minus"))
                    .arg(objects.size());
}

const QSet<QString>* TestTask::validatedKeys() const {
    // A static set, so the returned pointer stays valid; priority is the only key it names.
    static const QSet<QString> keys{QStringLiteral("priority")};
    return &keys;
}

// Refuses values above 9, and rewrites negative values to 0 through the reference; for example, -4
// is saved as 0 while 12 fails.
Status TestTask::validateValue(const QString& key, QVariant& value) const {
    if (key == QLatin1String("priority")) {
        if (value.toLongLong() > 9)
            return makeObjectStoreError(ObjectStoreErrorValidation,
                                        QStringLiteral("A priority is at most 9."));
        if (value.toLongLong() < 0) value = qint64(0);
    }
    return {};
}

void TestGroup::awakeFromFetch() {
    // Tags count their tasks, which have awoken before them.
    qint64 count = 0;
    for (ManagedObject* task : objects(QStringLiteral("tasks")))
        count += task->value(QStringLiteral("actionCount")).toLongLong();
    // taskCount is the sum of the tasks' actionCount values; for example, a tag on two leaf tasks
    // counts 2.
    setPrimitiveValue(QStringLiteral("taskCount"), count);
    events() << QStringLiteral("awake group ") + value(QStringLiteral("title")).toString();
}

// Called from each SetUp, so the transformer and classes are registered again for every test.
void registerTestClasses() {
    setValueTransformer(QStringLiteral("TestJSONTransformer"), std::make_shared<JsonTransformer>());
    registerManagedObjectClass<TestTask>(QStringLiteral("TestTask"),
                                         {{QStringLiteral("isCompleted"), {QStringLiteral("status")}}});
    // All four group class names map to the same TestGroup class.
    for (const char* name : {"TestGroup", "TestFolder", "TestList", "TestTag"})
        registerManagedObjectClass<TestGroup>(QString::fromLatin1(name));
}

std::shared_ptr<const ObjectModel> testModel() {
    // Loaded once per process; a failed load records a failure in the first test that asks, and
    // later calls return null.
    static std::shared_ptr<const ObjectModel> model = [] {
        auto result =
            ObjectModel::fromFile(QStringLiteral(ORDELLO_TEST_DATA_DIR "/objectstore/test_model.json"));
        EXPECT_TRUE(result.ok()) << (result.ok() ? QString() : result.error().description).toStdString();
        return result.ok() ? *result : nullptr;
    }();
    return model;
}

// Fetches every object of each root table and writes one line per stored property in the form uri
// name=value (type). To-many members become sorted URIs, a to-one target becomes its URI or empty
// text, and bytes, dates and maps are turned into stable text. The lines are sorted, so the result
// does not depend on fetch order.
std::string graphSnapshot(ManagedObjectContext& context) {
    QStringList graph;
    for (const EntityDescription* root : context.model().tables()) {
        auto objects = context.execute(FetchRequest(root->name()));
        EXPECT_TRUE(objects.ok());
        if (!objects.ok()) continue;
        for (ManagedObject* object : *objects) {
            for (const PropertyDescription* property : object->entity()->properties()) {
                // Transient values such as the derived counts are skipped, so only what the store
                // keeps is compared.
                if (property->isTransient()) continue;
                QVariant value = object->value(property->name());
                if (const RelationshipDescription* r = property->asRelationship()) {
                    if (r->isToMany()) {
                        QStringList uris;
                        for (ManagedObject* member : managedObjectsFromVariantList(value))
                            uris << member->objectID().uriString();
                        std::sort(uris.begin(), uris.end());
                        value = uris;
                    } else {
                        ManagedObject* target = managedObjectFromVariant(value);
                        value = target ? target->objectID().uriString() : QString();
                    }
                }
                const QString text =
                    value.metaType().id() == QMetaType::QStringList
                        ? value.toStringList().join(QLatin1Char(','))
                    : value.metaType().id() == QMetaType::QByteArray
                        ? QString::fromLatin1(value.toByteArray().toHex())
                    : value.metaType().id() == QMetaType::QDateTime
                        ? value.toDateTime().toUTC().toString(Qt::ISODateWithMs)
                    : value.metaType().id() == QMetaType::QVariantMap
                        ? QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact))
                        : value.toString();
                // The type name is kept so that equal text of different types still gives
                // different lines.
                graph << QStringLiteral("%1 %2=%3 (%4)")
                             .arg(object->objectID().uriString(), property->name(), text,
                                  QString::fromLatin1(value.typeName()));
            }
        }
    }
    graph.sort();
    return graph.join(QLatin1Char('\n')).toStdString();
}

void ObjectStoreTest::SetUp() {
    TempFoldersTest::SetUp();
    registerTestClasses();
    events().clear();
    coordinator = openCoordinator();
    // A failed open is a fatal failure in SetUp, so the test body does not run.
    ASSERT_TRUE(coordinator);
    context = std::make_unique<ManagedObjectContext>(coordinator.get());
}

void ObjectStoreTest::TearDown() {
    // The context is released before the coordinator it was created on.
    context.reset();
    coordinator.reset();
    TempFoldersTest::TearDown();
}

// Each call opens a new coordinator on the same storePath, which tests use as a second reader of
// what was saved. On failure it records a test failure and returns null.
std::unique_ptr<PersistentStoreCoordinator> ObjectStoreTest::openCoordinator() {
    auto result = std::make_unique<PersistentStoreCoordinator>(testModel());
    const Status status = result->openStore(storePath());
    EXPECT_TRUE(status.ok()) << (status.ok() ? QString() : status.error().description).toStdString();
    return status.ok() ? std::move(result) : nullptr;
}

TestTask* ObjectStoreTest::newTask(const QString& title) {
    auto* task = context->insertObject<TestTask>(QStringLiteral("Task"));
    task->setTitle(title);
    return task;
}

ManagedObject* ObjectStoreTest::newObject(const QString& entity, const QString& title) {
    ManagedObject* object = context->insertObject(entity);
    // An empty title leaves the attribute unset, which is how the tests create TaskNotes.
    if (!title.isEmpty()) object->setValue(QStringLiteral("title"), title);
    return object;
}

}  // namespace objectstoretest
