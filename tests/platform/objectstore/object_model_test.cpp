/*
 * Tests ObjectModel: reading entities, inheritance, attributes, user-info flags and relationship
 * storage from the test model; refusing malformed JSON with ObjectStoreErrorModelInvalid; a
 * version hash that ignores the version string and user info but follows attribute types; and
 * property lookup among names that look alike. Models come either from the fixture's testModel or
 * from ObjectModel::fromJson on inline JSON.
 */
#include "platform/objectstore/object_model.h"
#include "platform/objectstore/object_store_error.h"
#include "tests/platform/objectstore/object_store_fixture.h"

#include <gtest/gtest.h>

namespace objectstoretest {
namespace {

using namespace platform;

TEST(ObjectModel, ReadsEntitiesPropertiesAndStorage) {
    auto model = testModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->versionIdentifier(), QStringLiteral("Test 1.000"));
    const EntityDescription* group = model->entity(QStringLiteral("Group"));
    const EntityDescription* tag = model->entity(QStringLiteral("Tag"));
    const EntityDescription* task = model->entity(QStringLiteral("Task"));
    ASSERT_TRUE(group && tag && task);
    EXPECT_EQ(tag->superEntity(), group);
    EXPECT_EQ(tag->rootEntity(), group);
    // A subentity shares its root's table index, so Tag's rows live in Group's table.
    EXPECT_EQ(tag->tableIndex(), group->tableIndex());
    EXPECT_EQ(tag->className(), QStringLiteral("TestTag"));
    EXPECT_EQ(group->subEntities().size(), 3);
    // Inherited properties keep their slots.
    EXPECT_EQ(tag->property(QStringLiteral("title")), group->property(QStringLiteral("title")));
    EXPECT_EQ(group->userInfoValue(QStringLiteral("com.vantorel.Ordello.ExcludeFromSync")),
              QStringLiteral("NO"));
    EXPECT_EQ(task->attribute(QStringLiteral("uid"))
                  ->userInfoValue(QStringLiteral("com.vantorel.Ordello.ExcludeFromPlist")),
              QStringLiteral("YES"));
    // The YES value of the plist-exclusion key reads as a set flag, while the lookups that follow
    // read as unset.
    EXPECT_TRUE(task->attribute(QStringLiteral("uid"))
                    ->userInfoFlag(QStringLiteral("com.vantorel.Ordello.ExcludeFromPlist")));
    EXPECT_FALSE(task->attribute(QStringLiteral("uid"))
                     ->userInfoFlag(QStringLiteral("com.vantorel.Ordello.ExcludeFromSync")));
    EXPECT_FALSE(task->attribute(QStringLiteral("title"))
                     ->userInfoFlag(QStringLiteral("com.vantorel.Ordello.ExcludeFromPlist")));
    EXPECT_FALSE(task->attribute(QStringLiteral("uid"))->isOptional());
    EXPECT_TRUE(task->attribute(QStringLiteral("actionCount"))->isTransient());
    EXPECT_EQ(task->attribute(QStringLiteral("title"))->defaultValue(), QVariant(QString()));
    EXPECT_EQ(task->attribute(QStringLiteral("localInfoDictionary"))->valueTransformerName(),
              QStringLiteral("TestJSONTransformer"));

    using Storage = RelationshipDescription::Storage;
    const RelationshipDescription* tags = task->relationship(QStringLiteral("tags"));
    EXPECT_EQ(tags->storage(), Storage::JoinTable);
    EXPECT_EQ(tags->inverseRelationship(), tag->relationship(QStringLiteral("tasks")));
    EXPECT_EQ(task->relationship(QStringLiteral("parentTask"))->storage(), Storage::ForeignKey);
    EXPECT_EQ(task->relationship(QStringLiteral("subtasks"))->storage(), Storage::InverseForeignKey);
    EXPECT_EQ(task->relationship(QStringLiteral("subtasks"))->deleteRule(), DeleteRule::Cascade);
    EXPECT_TRUE(task->relationship(QStringLiteral("subtasks"))->containsDestination());
    EXPECT_FALSE(tags->containsDestination());
    EXPECT_TRUE(tag->relationship(QStringLiteral("tasks"))->containsDestination());
    // The two checks only require notes and task to be stored on opposite sides, without fixing
    // which side holds the column.
    const bool notesOnTask = task->relationship(QStringLiteral("notes"))->storage() == Storage::ForeignKey;
    const bool taskOnNotes =
        model->entity(QStringLiteral("TaskNotes"))->relationship(QStringLiteral("task"))->storage() ==
        Storage::ForeignKey;
    EXPECT_NE(notesOnTask, taskOnNotes);  // a one-to-one has its column on exactly one side
}

// Each JSON is wrong in exactly one way, and every case must fail with the same code. The
// parent-after-child case shows that an entity has to be declared before any entity inheriting
// from it.
TEST(ObjectModel, RefusesMalformedModels) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"not JSON", "{"},
        {"no version", R"({"entities": [{"name": "A"}]})"},
        {"unknown type",
         R"({"version": "1", "entities": [{"name": "A", "attributes": [{"name": "x", "type": "float"}]}]})"},
        {"repeated property",
         R"({"version": "1", "entities": [{"name": "A", "attributes": [{"name": "x", "type": "string"}, {"name": "x", "type": "bool"}]}]})"},
        {"parent after child",
         R"({"version": "1", "entities": [{"name": "B", "parent": "A"}, {"name": "A"}]})"},
        {"missing inverse",
         R"({"version": "1", "entities": [{"name": "A", "relationships": [{"name": "b", "destination": "A", "inverse": "nope"}]}]})"},
        {"transformer missing",
         R"({"version": "1", "entities": [{"name": "A", "attributes": [{"name": "x", "type": "transformable"}]}]})"},
        {"bad delete rule",
         R"({"version": "1", "entities": [{"name": "A", "relationships": [{"name": "a", "destination": "A", "inverse": "a", "deleteRule": "explode"}]}]})"},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        auto model = ObjectModel::fromJson(QByteArray(json));
        ASSERT_FALSE(model.ok());
        EXPECT_EQ(model.error().code, ObjectStoreErrorModelInvalid);
    }
}

TEST(ObjectModel, VersionHashFollowsTheStoredShapeOnly) {
    // %1 is the version, %2 the user-info value and %3 the type of x. The transient t appears in
    // every variant, so these checks cannot show whether transients affect the hash.
    const char* base =
        R"({"version": "%1", "entities": [{"name": "A", "userInfo": {"k": "%2"}, "attributes": [{"name": "x", "type": "%3"}, {"name": "t", "type": "int64", "transient": true}]}]})";
    auto make = [base](const char* version, const char* info, const char* type) {
        return ObjectModel::fromJson(
            QString::fromLatin1(base)
                .arg(QLatin1String(version), QLatin1String(info), QLatin1String(type))
                .toUtf8());
    };
    // a and b differ only in version and user info, so they hash alike; a and c differ in the type
    // of x, so they hash differently.
    auto a = make("1", "a", "string"), b = make("2", "b", "string"), c = make("1", "a", "int64");
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    EXPECT_EQ((*a)->versionHash(), (*b)->versionHash());
    EXPECT_NE((*a)->versionHash(), (*c)->versionHash());
}

// Names of one length whose first, middle and last characters agree look alike to the lookup; each is
// still found by its own name, inherited or not, and a name alike but absent finds nothing.
TEST(ObjectModel, FindsEveryPropertyByNameAmongNamesAlike) {
    QStringList parentNames, childNames;
    // Parent names run a0x0c to a9x0c, then a0x1c and a1x1c; child names are a2x1c to a9x1c. That
    // gives twenty five-character names sharing a, x and c at the first, middle and last places.
    for (int i = 0; i < 12; ++i) parentNames.append(QStringLiteral("a%1x%2c").arg(i % 10).arg(i / 10));
    for (int i = 12; i < 20; ++i) childNames.append(QStringLiteral("a%1x%2c").arg(i % 10).arg(i / 10));
    const auto attributes = [](const QStringList& names) {
        QStringList json;
        for (const QString& name : names)
            json.append(QStringLiteral(R"({"name": "%1", "type": "string"})").arg(name));
        return json.join(QLatin1Char(','));
    };
    const QString json = QStringLiteral(R"({"version": "1", "entities": [{"name": "A", "attributes": [%1]},
                          {"name": "B", "parent": "A", "attributes": [%2]}]})")
                             .arg(attributes(parentNames), attributes(childNames));
    auto model = ObjectModel::fromJson(json.toUtf8());
    ASSERT_TRUE(model.ok()) << model.error().description.toStdString();
    const EntityDescription* a = (*model)->entity(QStringLiteral("A"));
    const EntityDescription* b = (*model)->entity(QStringLiteral("B"));
    ASSERT_TRUE(a && b);
    for (const QString& name : parentNames + childNames) {
        SCOPED_TRACE(name.toStdString());
        const QString asked = QString(name.data(), name.size());  // another string of the same text
        ASSERT_TRUE(b->property(asked));
        EXPECT_EQ(b->property(asked)->name(), name);
        // Inherited names resolve to the same description through A and through B, while names
        // declared on B are absent from A.
        EXPECT_EQ(a->property(asked), parentNames.contains(name) ? b->property(asked) : nullptr);
    }
    // a9x9c matches the others in length and in those three characters but is not declared; the
    // remaining three names differ in length.
    for (const QString& absent :
         {QStringLiteral("a9x9c"), QStringLiteral("a0x1"), QString(), QStringLiteral("c")})
        EXPECT_EQ(b->property(absent), nullptr) << absent.toStdString();
}

}  // namespace
}  // namespace objectstoretest
