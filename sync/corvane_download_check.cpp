#include "sync/corvane_download_check.h"

#include "foundation/data_additions.h"
#include "model/group.h"
#include "model/library.h"
#include "model/library_object.h"
#include "model/record_keys.h"
#include "model/task.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/objectstore/object_model.h"
#include "sync/corvane_change_set.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

using platform::AttributeDescription;
using platform::AttributeType;
using platform::EntityDescription;

namespace {

using TDRecordKeys::kCompletedTime;
using TDRecordKeys::kContents;
using TDRecordKeys::kDeletedTime;
using TDRecordKeys::kParentGroup;
using TDRecordKeys::kParentTask;
using TDRecordKeys::kTags;
using TDRecordKeys::kUID;

bool isFiniteNumber(const QJsonValue& value) {
    return value.isDouble() && std::isfinite(value.toDouble());
}

bool isBase64(const QJsonValue& value) {
    return value.isString() && dataWithBase64EncodedStringStrict(value.toString()).ok();
}

bool isStringArray(const QJsonValue& value) {
    if (!value.isArray()) return false;
    for (const QJsonValue& element : value.toArray())
        if (!element.isString()) return false;
    return true;
}

QString where(const QString& entity, const QString& uid, const QString& key) {
    return QStringLiteral("\"%1\" of the %2 record \"%3\"").arg(key, entity, uid);
}

bool attributeValueFits(const AttributeDescription* attribute, const QJsonValue& value) {
    if (value.isNull()) return true;
    switch (attribute->type()) {
        case AttributeType::String:
            return value.isString();
        case AttributeType::Integer64:
            return isFiniteNumber(value) && std::trunc(value.toDouble()) == value.toDouble() &&
                   std::fabs(value.toDouble()) < 9.0e15;
        case AttributeType::Double:
        case AttributeType::Date:
            return isFiniteNumber(value);
        case AttributeType::Boolean:
            return value.isBool() || isFiniteNumber(value);
        case AttributeType::Binary:
        case AttributeType::Transformable:
            return isBase64(value);
    }
    return false;
}

// A field of a record's contents, with its property (none for the UID and beside the properties).
Status checkField(const EntityDescription* entity, const platform::PropertyDescription* property,
                  const QString& uid, const QString& key, const QJsonValue& value) {
    const QString& name = entity->name();
    if (key == kUID) {
        if (value.toString() != uid)
            return TDCorvaneMalformedAnswerError(where(name, uid, key) + QStringLiteral(" is not its UID"));
        return {};
    }
    if (!property) {
        // The archived rule of a smart folder travels beside the properties.
        if (key == QLatin1String("rule") && !value.isNull() && !isBase64(value))
            return TDCorvaneMalformedAnswerError(where(name, uid, key) +
                                                 QStringLiteral(" is not base64 text"));
        return {};
    }
    if (property->userInfoFlag(TDExcludeFromSyncKey)) return {};
    if (const AttributeDescription* attribute = property->asAttribute()) {
        if (!attributeValueFits(attribute, value))
            return TDCorvaneMalformedAnswerError(where(name, uid, key) +
                                                 QStringLiteral(" has the wrong type"));
        return {};
    }
    const platform::RelationshipDescription* relationship = property->asRelationship();
    bool fits = value.isNull() || (relationship->isToMany() ? isStringArray(value) : value.isString());
    // A task carries its recurrence whole.
    if (key == QLatin1String("recurrence")) fits = value.isNull() || value.isString() || value.isObject();
    if (!fits)
        return TDCorvaneMalformedAnswerError(where(name, uid, key) + QStringLiteral(" has the wrong type"));
    return {};
}

// The keys of a record's contents that the object does not read: the member lists of parents, which
// would take local children away from their parents (each child's own record places it). A task's tags
// are its own; its notes' own record links them to it.
QStringList keysLeftOutOfRecords(const EntityDescription* entity) {
    QStringList left;
    for (const platform::RelationshipDescription* relationship : entity->relationships())
        if (relationship->isToMany() && relationship->name() != kTags) left.append(relationship->name());
    if (entity->name() == QLatin1String("Task")) left.append(QStringLiteral("notes"));
    return left;
}

// Fields as the object reads them, in order, moved whole into a map at the end: the shared map's own
// insertion copies key and value and checks for sharing each time.
using Fields = std::map<QString, QVariant>;

// Each field is checked and converted in one walk: reading a key of a JSON object allocates it, and a
// download has hundreds of thousands. The prepared fields are keyed by the model's own names (and the
// UID is the record's), shared by every record, so that a key read is freed at once and its memory
// serves the next.
Status checkAndConvertContents(const EntityDescription* entity, const QStringList& leftOut,
                               const QString& uid, const QJsonObject& fields, Fields& converted) {
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        QString key = field.key();
        const QJsonValue value = field.value();
        const bool isUID = key == kUID;
        const platform::PropertyDescription* property = isUID ? nullptr : entity->property(key);
        if (const Status fits = checkField(entity, property, uid, key, value); !fits) return fits;
        // Compared whole only where the lengths agree, which the list's own search does not do.
        if (std::any_of(leftOut.cbegin(), leftOut.cend(), [&](const QString& out) { return out == key; }))
            continue;
        if (isUID)
            converted.emplace_hint(converted.cend(), kUID, uid);
        else if (property)
            converted.emplace_hint(converted.cend(), property->name(), value.toVariant());
        else
            converted.emplace_hint(converted.cend(), std::move(key), value.toVariant());
    }
    return {};
}

// A record's top level read in one walk: the values the check reads, and the others as the object
// reads them.
struct TopLevel {
    Fields prepared;
    QJsonValue contents;
    QJsonValue completed;
    std::optional<QJsonValue> deleted;
};

TopLevel readTopLevel(const QJsonObject& record) {
    TopLevel top;
    for (auto it = record.begin(); it != record.end(); ++it) {
        QString key = it.key();
        if (key == kContents) {
            top.contents = it.value();
            continue;
        }
        const QJsonValue value = it.value();
        if (key == kDeletedTime)
            top.deleted = value;
        else if (key == kCompletedTime)
            top.completed = value;
        top.prepared.emplace_hint(top.prepared.cend(), std::move(key), value.toVariant());
    }
    return top;
}

QVariantMap preparedRecord(const QString& uid, Fields top, Fields contents) {
    top.insert_or_assign(kUID, uid);
    top.insert_or_assign(kContents, QVariantMap(std::move(contents)));
    return QVariantMap(std::move(top));
}

// Parents by UID as the download would leave them; an empty string for none.
using ParentMap = QHash<QString, QString>;

// Also prepares each record, and notes the parent task each task record names (an empty string for
// none), read while at hand.
Status checkShapes(const ODLCorvaneChangeSet& changes, const platform::ObjectModel& model,
                   TDCorvanePreparedDownload& prepared, ParentMap& taskParents) {
    for (const QString& entityName : TDCorvaneSyncedEntityNames()) {
        const EntityDescription* entity = model.entity(entityName);
        const QStringList leftOut = keysLeftOutOfRecords(entity);
        const QMap<QString, QJsonObject>& records = changes.changes(entityName);
        std::vector<TDCorvanePreparedRecord>& entityPrepared = prepared[entityName];
        entityPrepared.reserve(size_t(records.size()));
        const bool tasks = entityName == QLatin1String("Task");
        if (tasks) taskParents.reserve(records.size());
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            const QString& uid = it.key();
            TopLevel top = readTopLevel(it.value());
            if (top.deleted) {
                if (!isFiniteNumber(*top.deleted) || top.deleted->toDouble() < 0)
                    return TDCorvaneMalformedAnswerError(where(entityName, uid, kDeletedTime) +
                                                         QStringLiteral(" is not a time"));
                if (tasks) taskParents.insert(uid, QString());
                entityPrepared.push_back({uid, preparedRecord(uid, std::move(top.prepared), {})});
                continue;
            }
            if (!top.contents.isObject())
                return TDCorvaneMalformedAnswerError(where(entityName, uid, kContents) +
                                                     QStringLiteral(" is not an object"));
            if (!top.completed.isUndefined() && !top.completed.isNull() && !isFiniteNumber(top.completed))
                return TDCorvaneMalformedAnswerError(where(entityName, uid, kCompletedTime) +
                                                     QStringLiteral(" is not a time"));
            Fields converted;
            if (const Status fits =
                    checkAndConvertContents(entity, leftOut, uid, top.contents.toObject(), converted);
                !fits)
                return fits;
            if (tasks)
                if (const auto parent = converted.find(kParentTask); parent != converted.cend()) {
                    if (parent->second.metaType().id() == QMetaType::QString)
                        taskParents.insert(uid, parent->second.toString());
                    else if (parent->second.isNull())
                        taskParents.insert(uid, QString());
                }
            entityPrepared.push_back(
                {uid, preparedRecord(uid, std::move(top.prepared), std::move(converted))});
        }
    }
    return {};
}

void applyRecordsToParents(ParentMap& parents, const QMap<QString, QJsonObject>& records,
                           const QString& key) {
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (it->contains(kDeletedTime)) {
            parents.remove(it.key());
            continue;
        }
        const QJsonValue parent = it->value(kContents).toObject().value(key);
        if (parent.isString())
            parents.insert(it.key(), parent.toString());
        else if (parent.isNull())
            parents.insert(it.key(), QString());
        else if (!parents.contains(it.key()))
            parents.insert(it.key(), QString());
    }
}

// Walks up from each downloaded object; chains already seen to end are not walked again.
Status checkNoCycles(const std::function<QString(const QString&)>& parentOf, const QStringList& starts,
                     const QString& what) {
    // Every object is walked once: it is on the walk under way until that walk ends well.
    enum class Walked { OnThisWalk, EndsWell };
    QHash<QString, Walked> walked;
    walked.reserve(starts.size());
    QStringList path;
    for (const QString& start : starts) {
        path.clear();
        for (QString uid = start; !uid.isEmpty(); uid = parentOf(uid)) {
            const auto seen = walked.constFind(uid);
            if (seen != walked.cend()) {
                if (*seen == Walked::OnThisWalk)
                    return TDCorvaneMalformedAnswerError(
                        QStringLiteral("the %1 \"%2\" would be its own ancestor").arg(what, uid));
                break;
            }
            walked.insert(uid, Walked::OnThisWalk);
            path.append(uid);
        }
        for (const QString& passed : std::as_const(path)) walked.insert(passed, Walked::EndsWell);
    }
    return {};
}

QString storedUidOf(const platform::ManagedObject* object) {
    return object ? object->primitiveValue(QStringLiteral("uid")).toString() : QString();
}

Status checkGroups(const ODLCorvaneChangeSet& changes, TDLibrary* library) {
    platform::FetchRequest request(QStringLiteral("Group"));
    const Result<QList<platform::ManagedObject*>> groups = library->managedObjectContext()->execute(request);
    if (!groups) return groups.error();
    ParentMap parents;
    QHash<QString, QString> specialParents;
    for (platform::ManagedObject* object : *groups) {
        const auto* group = static_cast<const TDGroup*>(object);
        const QString parent = storedUidOf(group->parentGroup());
        parents.insert(group->uid(), parent);
        if (group->isSpecial()) specialParents.insert(group->uid(), parent);
    }
    // A special group missing here (being repaired) is still special by its fixed UID.
    for (const QString& uid :
         {TDLibrary::RootGroupUID, TDLibrary::InboxFolderUID, TDLibrary::OrdellosFolderUID,
          TDLibrary::FoldersGroupUID, TDLibrary::ArchiveGroupUID, TDLibrary::TagsGroupUID,
          TDLibrary::InboxListUID, TDLibrary::TodayGroupUID, TDLibrary::UpcomingGroupUID})
        if (!specialParents.contains(uid)) specialParents.insert(uid, parents.value(uid));

    QStringList starts;
    for (const QString& entityName : TDCorvaneGroupEntityNames()) {
        const QMap<QString, QJsonObject>& records = changes.changes(entityName);
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            const auto special = specialParents.constFind(it.key());
            if (special == specialParents.cend()) continue;
            if (it->contains(kDeletedTime))
                return TDCorvaneMalformedAnswerError(
                    QStringLiteral("the special group \"%1\" would be deleted").arg(it.key()));
            const QJsonValue parent = it->value(kContents).toObject().value(kParentGroup);
            if ((parent.isString() && parent.toString() != *special) ||
                (parent.isNull() && !special->isEmpty()))
                return TDCorvaneMalformedAnswerError(
                    QStringLiteral("the special group \"%1\" would be moved").arg(it.key()));
        }
        applyRecordsToParents(parents, records, kParentGroup);
        starts << records.keys();
    }
    return checkNoCycles([&parents](const QString& uid) { return parents.value(uid); }, starts,
                         QStringLiteral("group"));
}

// The walk reads the parents of the tasks it passes only: from their records, else from the library.
Status checkTasks(const ODLCorvaneChangeSet& changes, const ParentMap& downloaded, TDLibrary* library) {
    const QMap<QString, QJsonObject>& records = changes.changedTasks();
    if (records.isEmpty()) return {};
    platform::ManagedObjectContext* context = library->managedObjectContext();
    std::optional<TDError> failure;
    const auto parentOf = [&](const QString& uid) -> QString {
        if (const auto found = downloaded.constFind(uid); found != downloaded.cend()) return *found;
        const Result<QList<platform::ManagedObject*>> local =
            context->objectsWithIndexedValue(QStringLiteral("Task"), uid);
        if (!local) failure = local.error();
        return local && !local->isEmpty() ? storedUidOf(local->last()->object(kParentTask)) : QString();
    };
    const Status checked = checkNoCycles(parentOf, records.keys(), QStringLiteral("task"));
    if (failure) return *failure;
    return checked;
}

}  // namespace

const QStringList& TDCorvaneGroupEntityNames() {
    static const QStringList names{QStringLiteral("Folder"), QStringLiteral("List"),
                                   QStringLiteral("SmartFolder"), QStringLiteral("Tag")};
    return names;
}

Result<TDCorvanePreparedDownload> TDCheckCorvaneDownload(const ODLCorvaneChangeSet& changes,
                                                         TDLibrary* library) {
    TDCorvanePreparedDownload prepared;
    ParentMap taskParents;
    if (const Status shapes =
            checkShapes(changes, library->managedObjectContext()->model(), prepared, taskParents);
        !shapes)
        return shapes.error();
    if (const Status groups = checkGroups(changes, library); !groups) return groups.error();
    if (const Status tasks = checkTasks(changes, taskParents, library); !tasks) return tasks.error();
    return prepared;
}
