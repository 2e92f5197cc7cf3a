#include "store/library_backup_from_store.h"

#include "model/library_object.h"
#include "model/rule.h"
#include "model/rule_archiving.h"
#include "model/uid.h"
#include "platform/base/log.h"
#include "platform/objectstore/entity_description.h"
#include "platform/objectstore/object_model.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/plist/xml_property_list_writer.h"
#include "platform/transformers/value_transformer.h"
#include "store/library_backup.h"
#include "store/library_version.h"

#include <QHash>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using platform::AttributeDescription;
using platform::AttributeType;
using platform::EntityDescription;
using platform::PropertyDescription;
using platform::RelationshipDescription;
using BackupRow = platform::PersistentStoreCoordinator::StoredRow;

// plist > root > TDEntities > entity > the object's dictionary.
constexpr int kBackupObjectDepth = 4;

bool isExcludedFromBackup(const EntityDescription* entity) {
    return entity->userInfoValue(TDExcludeFromPlistKey) == QLatin1String("YES");
}

// As the objects' property-list forms choose their properties.
bool takesPartInBackup(const PropertyDescription* property) {
    if (property->userInfo().isEmpty()) return !property->isTransient();
    const QString marker = property->userInfoValue(TDExcludeFromPlistKey);
    if (marker == QLatin1String("YES")) return false;
    return !property->isTransient() || marker == QLatin1String("NO");
}

// How an attribute with a default value is told from its default without a QVariant made for it:
// compared as the type the stored value and the default share, or as values when they share none.
struct BackupDefault {
    enum Kind { None, Integer, Real, Boolean, Text, Value } kind = None;
    qint64 integer = 0;
    double real = 0;
    QByteArray text;
};

BackupDefault backupDefaultOf(const AttributeDescription* attribute) {
    const QVariant& fallback = attribute->defaultValue();
    BackupDefault unless;
    if (attribute->type() != AttributeType::Binary && !fallback.isValid()) return unless;
    unless.kind = BackupDefault::Value;
    const int type = fallback.metaType().id();
    switch (attribute->type()) {
        case AttributeType::Integer64:
            if (type == QMetaType::Int || type == QMetaType::LongLong) {
                unless.kind = BackupDefault::Integer;
                unless.integer = fallback.toLongLong();
            }
            break;
        case AttributeType::Double:
            if (type == QMetaType::Double) {
                unless.kind = BackupDefault::Real;
                unless.real = fallback.toDouble();
            }
            break;
        case AttributeType::Boolean:
            if (type == QMetaType::Bool) {
                unless.kind = BackupDefault::Boolean;
                unless.integer = fallback.toBool();
            }
            break;
        case AttributeType::String:
            // Stored bytes that are not UTF-8 read as U+FFFD, so only a default without it is told
            // apart by its bytes.
            if (type == QMetaType::QString && !fallback.toString().contains(QChar::ReplacementCharacter)) {
                unless.kind = BackupDefault::Text;
                unless.text = fallback.toString().toUtf8();
            }
            break;
        default:
            break;
    }
    return unless;
}

// One key of an entity's form and where its value comes from. Tasks carry their recurrence's whole
// form and no notes UID; smart folders carry their rule's archive instead of the rule object.
struct BackupField {
    enum Kind { Attribute, ToOne, ToMany, EmbeddedRecurrence, ArchivedRule } kind;
    QString name;
    const PropertyDescription* property;
    QByteArray key = name.toUtf8();
    BackupDefault fallback = kind == Attribute ? backupDefaultOf(property->asAttribute()) : BackupDefault();
};

// 16 upper-case hexadecimal digits: written as they stand.
bool isCanonicalUID(QByteArrayView uid) {
    return uid.size() == 16 && std::all_of(uid.begin(), uid.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

// The 16 digits of a UID of the usual form.
QByteArrayView hexUID(quint64 number, char (&digits)[16]) {
    for (int i = 15; i >= 0; --i, number >>= 4) digits[i] = "0123456789ABCDEF"[number & 0xF];
    return QByteArrayView(digits, 16);
}

// A UID of the usual form is kept as its number only: nearly every object has one, and no text is
// made for it.
struct BackupObject {
    const EntityDescription* entity = nullptr;
    QString uid;                       // any other UID
    std::optional<quint64> uidNumber;  // a UID of the usual form, whose numeric order is its order

    void setUID(QByteArrayView utf8) {
        if (!isCanonicalUID(utf8)) {
            uid = QString::fromUtf8(utf8);
            return;
        }
        quint64 number = 0;
        for (const char c : utf8) number = number << 4 | quint64(c <= '9' ? c - '0' : c - 'A' + 10);
        uidNumber = number;
    }
    bool hasUID() const { return uidNumber || !uid.isEmpty(); }
    QString uidText() const {
        if (!uidNumber) return uid;
        char digits[16];
        return QString::fromLatin1(hexUID(*uidNumber, digits));
    }
};

// Orders objects by UID as TDUIDLess does, comparing numbers where both UIDs have the usual form.
bool backupUIDLess(const BackupObject& a, const BackupObject& b) {
    if (a.uidNumber && b.uidNumber) return *a.uidNumber < *b.uidNumber;
    return TDUIDLess(a.uidText(), b.uidText());
}

// One field of a form as its row stored it, copied out so that the form can be written on another
// thread while the store reads on.
struct BackupCell {
    bool null = true;
    qint64 integer = 0;  // integers, booleans and dates; for a field compared as a value, its index
    double real = 0;
    qsizetype offset = 0;  // text and archived data, in the batch's bytes
    qsizetype size = 0;
};

// Rows copied out of the store in the order they were read, then the text of their forms.
struct BackupBatch {
    struct Row {
        const EntityDescription* entity;
        qint64 primaryKey;
        size_t firstCell;  // one cell per field of the entity's form
        qsizetype identifierOffset;
        qsizetype identifierSize;
    };
    std::vector<Row> rows;
    std::vector<BackupCell> cells;
    QByteArray bytes;
    std::vector<QVariant> values;
    platform::ByteBuffer text;
    Status written;
    bool finished = false;  // under the backup's lock of finished batches

    QByteArrayView bytesOf(const BackupCell& cell) const {
        return QByteArrayView(bytes.constData() + cell.offset, cell.size);
    }
};

// Forms are a few hundred bytes each: a batch of this many rows makes about a piece of text.
constexpr qsizetype kGuessedFormSize = 512;

// One range of an entity's rows by their UIDs, read on a connection of its own, and its text in
// batches as they are written.
struct BackupPart {
    std::unique_ptr<platform::PersistentStoreCoordinator::SameStateReader> reader;
    platform::PersistentStoreCoordinator::TextRange range;
    std::deque<QByteArray> texts;  // under the backup's lock of finished batches, as `done`
    bool done = false;
    Status status;
};

class StoreBackup {
public:
    StoreBackup(platform::PersistentStoreCoordinator& coordinator, const std::function<bool()>& cancelled,
                const TDBackupTextWriter& write, qsizetype pieceSize)
        : m_coordinator(coordinator),
          m_model(coordinator.model()),
          m_cancelled(cancelled),
          m_write(write),
          m_pieceSize(pieceSize) {
        m_fields.resize(size_t(m_model.entities().size()));
        for (const EntityDescription* entity : m_model.entities())
            if (!isExcludedFromBackup(entity)) p_planFields(entity);
        m_objects.resize(size_t(m_model.tables().size()));
        m_rowCounts.resize(size_t(m_model.entities().size()));
        // One core is left to the thread that reads the rows.
        m_writers.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
    }
    ~StoreBackup() { m_writers.waitForDone(); }

    double libraryVersion() const { return m_libraryVersion; }

    Status readObjectsAndRelationships();
    Status readEmbeddedForms();
    Status writeText(const QVariantMap& header);

private:
    void p_planFields(const EntityDescription* entity);
    TDError p_cancelledError() const {
        return TDError::make(TDErrorBackupCancelled, QStringLiteral("The backup was cancelled."));
    }
    bool p_isCancelled() const { return m_cancelled && m_cancelled(); }
    const BackupObject* p_object(const EntityDescription* entity, qint64 key) const;
    qint64 p_toOne(qint64 primaryKey, const RelationshipDescription* relationship) const;
    void p_copyRow(BackupBatch& batch, const BackupRow& row, QByteArrayView identifier) const;
    void p_writeBatch(BackupBatch& batch);
    void p_formatBatch(BackupBatch& batch) const;
    void p_writePart(BackupPart& part, const EntityDescription* entity, qsizetype rowsPerBatch);
    std::vector<std::unique_ptr<BackupPart>> p_parts(const EntityDescription* entity, qsizetype rowsPerBatch);
    Status p_writeEntityInParts(platform::XmlPropertyListText& text, const EntityDescription* entity,
                                std::vector<std::unique_ptr<BackupPart>> parts, qsizetype rowsPerBatch);
    Status p_writeForm(platform::XmlPropertyListText& text, const BackupBatch& batch,
                       const BackupBatch::Row& row, int depth) const;
    Status p_writeEntity(platform::XmlPropertyListText& text, const EntityDescription* entity);
    Status p_writeAttribute(platform::XmlPropertyListText& text, const BackupBatch& batch,
                            const BackupCell& cell, const BackupField& field, int depth) const;
    static Status p_writeUID(platform::XmlPropertyListText& text, int depth, const BackupObject& object);

    platform::PersistentStoreCoordinator& m_coordinator;
    const platform::ObjectModel& m_model;
    std::function<bool()> m_cancelled;
    const TDBackupTextWriter& m_write;
    const qsizetype m_pieceSize;
    std::vector<std::vector<BackupField>> m_fields;      // by entity index, in key order
    std::vector<QHash<qint64, BackupObject>> m_objects;  // by table, by primary key
    std::map<const RelationshipDescription*, QHash<qint64, qint64>> m_toOne;
    std::map<const RelationshipDescription*, QHash<qint64, QList<qint64>>> m_toMany;
    QHash<qint64, QByteArray> m_recurrenceForms;  // each at the depth of a task's key's value
    QHash<qint64, QByteArray> m_ruleArchives;     // smart-folder rules archived, by their rule object's key
    std::vector<qsizetype> m_rowCounts;           // by entity index
    double m_libraryVersion = TDCurrentLibraryVersion;
    std::mutex m_finishing;
    std::condition_variable m_batchFinished;
    QThreadPool m_writers;  // write the forms of copied rows
};

void StoreBackup::p_planFields(const EntityDescription* entity) {
    const bool isTask = entity->isKindOfEntity(m_model.entity(QStringLiteral("Task")));
    const bool isSmartFolder = entity->isKindOfEntity(m_model.entity(QStringLiteral("SmartFolder")));
    std::vector<BackupField>& fields = m_fields[size_t(entity->index())];
    for (const PropertyDescription* property : entity->propertiesByName()) {
        if (!takesPartInBackup(property)) continue;
        const QString& name = property->name();
        if (property->asAttribute()) {
            if (!(isTask && name == QLatin1String("notesUID")))
                fields.push_back({BackupField::Attribute, name, property});
            continue;
        }
        const RelationshipDescription* relationship = property->asRelationship();
        if (isSmartFolder && name == QLatin1String("smartFolderRule")) {
            fields.push_back({BackupField::ArchivedRule, QStringLiteral("rule"), property});
            continue;
        }
        BackupField::Kind kind = relationship->isToMany() ? BackupField::ToMany : BackupField::ToOne;
        if (isTask && name == QLatin1String("recurrence")) kind = BackupField::EmbeddedRecurrence;
        fields.push_back({kind, name, property});
    }
    std::stable_sort(fields.begin(), fields.end(),
                     [](const BackupField& a, const BackupField& b) { return a.name < b.name; });
}

const BackupObject* StoreBackup::p_object(const EntityDescription* entity, qint64 key) const {
    const auto& objects = m_objects[size_t(entity->tableIndex())];
    const auto found = objects.constFind(key);
    return found == objects.cend() ? nullptr : &*found;
}

Status StoreBackup::readObjectsAndRelationships() {
    // Which relationships some written form needs, by the table of the objects that hold them.
    QSet<const RelationshipDescription*> needed;
    for (const EntityDescription* entity : m_model.entities())
        for (const BackupField& field : m_fields[size_t(entity->index())])
            if (field.kind != BackupField::Attribute) needed.insert(field.property->asRelationship());
    const auto isNeeded = [&](const RelationshipDescription* r) { return needed.contains(r); };
    // The foreign keys to follow, by entity: those kept in its rows whose either side is written.
    std::vector<std::vector<const RelationshipDescription*>> foreignKeys(size_t(m_model.entities().size()));
    for (const EntityDescription* entity : m_model.entities())
        for (const RelationshipDescription* r : entity->relationships())
            if (r->storage() == RelationshipDescription::Storage::ForeignKey &&
                (isNeeded(r) || isNeeded(r->inverseRelationship())))
                foreignKeys[size_t(entity->index())].push_back(r);
    std::map<const RelationshipDescription*, std::vector<std::pair<qint64, qint64>>> pending;
    const EntityDescription* libraryEntity = m_model.entity(QStringLiteral("Library"));
    bool libraryRead = false;
    std::vector<const AttributeDescription*> uids(size_t(m_model.entities().size()));
    for (const EntityDescription* entity : m_model.entities())
        uids[size_t(entity->index())] = entity->attribute(QStringLiteral("uid"));
    const AttributeDescription* version =
        libraryEntity ? libraryEntity->attribute(QStringLiteral("version")) : nullptr;
    // The columns this pass reads, by table: the UIDs, the foreign keys to follow, the data version.
    std::vector<std::vector<const PropertyDescription*>> columns(size_t(m_model.tables().size()));
    for (const EntityDescription* entity : m_model.entities()) {
        auto& read = columns[size_t(entity->tableIndex())];
        if (const AttributeDescription* uid = uids[size_t(entity->index())]) read.push_back(uid);
        for (const RelationshipDescription* r : foreignKeys[size_t(entity->index())]) read.push_back(r);
        if (entity == libraryEntity && version) read.push_back(version);
    }

    for (const EntityDescription* root : m_model.tables()) {
        if (p_isCancelled()) return p_cancelledError();
        auto& objects = m_objects[size_t(root->tableIndex())];
        const Status read = m_coordinator.readRows(
            root,
            [&](const BackupRow& row) {
                const EntityDescription* entity = row.entity();
                BackupObject& object = objects[row.primaryKey()];
                ++m_rowCounts[size_t(entity->index())];
                object.entity = entity;
                if (const AttributeDescription* uid = uids[size_t(entity->index())];
                    uid && !row.isNull(uid)) {
                    object.setUID(row.text(uid));
                }
                for (const RelationshipDescription* r : foreignKeys[size_t(entity->index())])
                    if (const qint64 key = row.foreignKey(r)) pending[r].emplace_back(row.primaryKey(), key);
                if (entity == libraryEntity && !libraryRead) {
                    libraryRead = true;
                    const QVariant stored = version ? row.value(version) : QVariant();
                    const QVariant value = stored.isValid() ? stored
                                           : version        ? version->defaultValue()
                                                            : QVariant();
                    if (value.isValid()) m_libraryVersion = value.toDouble();
                }
            },
            nullptr, &columns[size_t(root->tableIndex())]);
        if (!read.ok()) return read;
    }

    // As a context wires what it loads: a key to a missing object or one of another entity is ignored.
    for (const auto& [relationship, pairs] : pending) {
        const RelationshipDescription* inverse = relationship->inverseRelationship();
        const RelationshipDescription* forward = relationship;
        const RelationshipDescription* backward = inverse;
        const bool keepForward = needed.contains(forward);
        const bool keepBackward = needed.contains(backward);
        for (const auto& [source, target] : pairs) {
            const BackupObject* destination = p_object(relationship->destinationEntity(), target);
            if (!destination || !destination->entity->isKindOfEntity(relationship->destinationEntity()))
                continue;
            if (keepForward) m_toOne[forward].insert(source, target);
            if (!keepBackward) continue;
            if (inverse->isToMany())
                m_toMany[backward][target].append(source);
            else
                m_toOne[backward].insert(target, source);
        }
    }
    for (const RelationshipDescription* r : m_model.joinTables()) {
        const RelationshipDescription* inverse = r->inverseRelationship();
        const RelationshipDescription* owner = r;
        const RelationshipDescription* other = inverse;
        if (!needed.contains(owner) && !needed.contains(other)) continue;
        const Status read = m_coordinator.readJoinRows(r, [&](qint64 a, qint64 b) {
            const BackupObject* from = p_object(r->entity(), a);
            const BackupObject* to = p_object(r->destinationEntity(), b);
            if (!from || !to || !from->entity->isKindOfEntity(r->entity()) ||
                !to->entity->isKindOfEntity(r->destinationEntity()))
                return;
            m_toMany[owner][a].append(b);
            m_toMany[other][b].append(a);
        });
        if (!read.ok()) return read;
    }
    return {};
}

qint64 StoreBackup::p_toOne(qint64 primaryKey, const RelationshipDescription* relationship) const {
    const auto found = m_toOne.find(relationship);
    return found == m_toOne.end() ? 0 : found->second.value(primaryKey, 0);
}

Status StoreBackup::readEmbeddedForms() {
    const EntityDescription* recurrence = m_model.entity(QStringLiteral("Recurrence"));
    const EntityDescription* ruleEntity = m_model.entity(QStringLiteral("SmartFolderRule"));
    if (recurrence) {
        Status failed;
        const Status read = m_coordinator.readRows(recurrence->rootEntity(), [&](const BackupRow& row) {
            if (!failed.ok() || !row.entity()->isKindOfEntity(recurrence)) return;
            BackupBatch batch;
            p_copyRow(batch, row, {});
            platform::ByteBuffer form;
            platform::XmlPropertyListText text(form);
            failed = p_writeForm(text, batch, batch.rows.front(), kBackupObjectDepth + 1);
            m_recurrenceForms.insert(row.primaryKey(), form.take());
        });
        if (!read.ok()) return read;
        if (!failed.ok()) return failed;
    }
    if (ruleEntity) {
        const AttributeDescription* rule = ruleEntity->attribute(QStringLiteral("rule"));
        const Status read = m_coordinator.readRows(ruleEntity->rootEntity(), [&](const BackupRow& row) {
            if (!rule || !row.entity()->isKindOfEntity(ruleEntity)) return;
            const TRRulePtr decoded = row.value(rule).value<TRRulePtr>();
            if (!decoded) return;
            if (const Result<QByteArray> data = TRArchivedRuleData(*decoded); data.ok())
                m_ruleArchives.insert(row.primaryKey(), *data);
        });
        if (!read.ok()) return read;
    }
    return {};
}

// What the form needs of the row, read here, where the row is: the stored values of its attributes,
// as they are compared with their defaults and written. Transformable values are archived here too.
void StoreBackup::p_copyRow(BackupBatch& batch, const BackupRow& row, QByteArrayView identifier) const {
    const std::vector<BackupField>& fields = m_fields[size_t(row.entity()->index())];
    const BackupBatch::Row& copied = batch.rows.emplace_back(BackupBatch::Row{
        row.entity(), row.primaryKey(), batch.cells.size(), batch.bytes.size(), identifier.size()});
    batch.bytes.append(identifier);
    batch.cells.resize(batch.cells.size() + fields.size());
    BackupCell* cell = batch.cells.data() + copied.firstCell;
    for (const BackupField& field : fields) {
        BackupCell& into = *cell++;
        if (field.kind != BackupField::Attribute) continue;
        const AttributeDescription* attribute = field.property->asAttribute();
        if (row.isNull(attribute)) continue;
        into.null = false;
        const auto copyBytes = [&](QByteArrayView bytes) {
            into.offset = batch.bytes.size();
            into.size = bytes.size();
            batch.bytes.append(bytes);
        };
        if (attribute->type() == AttributeType::Transformable) {
            const QVariant stored = row.value(attribute);
            into.null = !stored.isValid() || stored == attribute->defaultValue();
            if (into.null) continue;
            const auto transformer = platform::valueTransformerForName(attribute->valueTransformerName());
            const QVariant data = transformer ? transformer->transformedValue(stored) : QVariant();
            if (data.metaType().id() != QMetaType::QByteArray) {
                logWithLevel(TDLogError, "ERROR",
                             "Could not archive the value of \"%@\" with \"%@\"; it is left out.",
                             attribute->name(), attribute->valueTransformerName());
                into.null = true;
                continue;
            }
            copyBytes(data.toByteArray());
            continue;
        }
        if (field.fallback.kind == BackupDefault::Value) {
            into.integer = qint64(batch.values.size());
            batch.values.push_back(row.value(attribute));
            continue;
        }
        switch (attribute->type()) {
            case AttributeType::String:
                copyBytes(row.text(attribute));
                break;
            case AttributeType::Double:
                into.real = row.real(attribute);
                break;
            default:
                into.integer = row.integer(attribute);
                break;
        }
    }
}

Status StoreBackup::p_writeAttribute(platform::XmlPropertyListText& text, const BackupBatch& batch,
                                     const BackupCell& cell, const BackupField& field, int depth) const {
    const AttributeDescription* attribute = field.property->asAttribute();
    if (attribute->type() == AttributeType::Transformable) {
        text.plainKey(depth, field.key);
        text.data(depth, batch.bytesOf(cell).toByteArray());
        return {};
    }
    const BackupDefault& unless = field.fallback;
    switch (unless.kind) {
        case BackupDefault::None:
            break;
        case BackupDefault::Integer:
            if (cell.integer == unless.integer) return {};
            break;
        case BackupDefault::Real:
            if (cell.real == unless.real) return {};
            break;
        case BackupDefault::Boolean:
            if ((cell.integer != 0) == (unless.integer != 0)) return {};
            break;
        case BackupDefault::Text:
            if (batch.bytesOf(cell) == unless.text) return {};
            break;
        case BackupDefault::Value: {
            const QVariant& stored = batch.values[size_t(cell.integer)];
            if (stored == attribute->defaultValue()) return {};
            text.plainKey(depth, field.key);
            return text.value(depth, stored);
        }
    }
    text.plainKey(depth, field.key);
    switch (attribute->type()) {
        case AttributeType::String:
            return text.string(depth, batch.bytesOf(cell));
        case AttributeType::Integer64:
            text.integer(depth, cell.integer);
            return {};
        case AttributeType::Double:
            text.real(depth, cell.real);
            return {};
        case AttributeType::Boolean:
            text.boolean(depth, cell.integer != 0);
            return {};
        case AttributeType::Date:
            return text.date(depth, cell.integer);
        case AttributeType::Binary:
        case AttributeType::Transformable:
            break;
    }
    return {};
}

Status StoreBackup::p_writeUID(platform::XmlPropertyListText& text, int depth, const BackupObject& object) {
    if (!object.uidNumber) return text.string(depth, QStringView(object.uid));
    char digits[16];
    return text.string(depth, hexUID(*object.uidNumber, digits));
}

Status StoreBackup::p_writeForm(platform::XmlPropertyListText& text, const BackupBatch& batch,
                                const BackupBatch::Row& row, int depth) const {
    text.beginDictionary(depth);
    const int inner = depth + 1;
    const BackupCell* cell = batch.cells.data() + row.firstCell;
    for (const BackupField& field : m_fields[size_t(row.entity->index())]) {
        const BackupCell& stored = *cell++;
        const QByteArray& key = field.key;
        switch (field.kind) {
            case BackupField::Attribute: {
                if (stored.null) break;
                if (Status s = p_writeAttribute(text, batch, stored, field, inner); !s.ok()) return s;
                break;
            }
            case BackupField::ToOne: {
                const RelationshipDescription* r = field.property->asRelationship();
                const BackupObject* target = p_object(r->destinationEntity(), p_toOne(row.primaryKey, r));
                if (!target || !target->hasUID()) break;
                text.plainKey(inner, key);
                if (Status s = p_writeUID(text, inner, *target); !s.ok()) return s;
                break;
            }
            case BackupField::ToMany: {
                const RelationshipDescription* r = field.property->asRelationship();
                const auto members = m_toMany.find(r);
                if (members == m_toMany.end()) break;
                const auto found = members->second.constFind(row.primaryKey);
                if (found == members->second.cend()) break;
                std::vector<qint64> keys(found->cbegin(), found->cend());
                std::sort(keys.begin(), keys.end());
                keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
                std::vector<const BackupObject*> identified;
                for (const qint64 member : keys)
                    if (const BackupObject* object = p_object(r->destinationEntity(), member);
                        object && object->hasUID())
                        identified.push_back(object);
                if (identified.empty()) break;
                std::stable_sort(
                    identified.begin(), identified.end(),
                    [](const BackupObject* a, const BackupObject* b) { return backupUIDLess(*a, *b); });
                text.plainKey(inner, key);
                text.beginArray(inner);
                for (const BackupObject* object : identified)
                    if (Status s = p_writeUID(text, inner + 1, *object); !s.ok()) return s;
                text.endArray(inner);
                break;
            }
            case BackupField::EmbeddedRecurrence: {
                const auto form =
                    m_recurrenceForms.constFind(p_toOne(row.primaryKey, field.property->asRelationship()));
                if (form == m_recurrenceForms.cend()) break;
                text.plainKey(inner, key);
                text.buffer().append(QByteArrayView(*form));
                break;
            }
            case BackupField::ArchivedRule: {
                const auto archive =
                    m_ruleArchives.constFind(p_toOne(row.primaryKey, field.property->asRelationship()));
                if (archive == m_ruleArchives.cend()) break;
                text.plainKey(inner, key);
                text.data(inner, *archive);
                break;
            }
        }
    }
    text.endDictionary(depth);
    return {};
}

// On a worker thread: the batch's objects keyed by their UIDs, each followed by its form.
void StoreBackup::p_writeBatch(BackupBatch& batch) {
    p_formatBatch(batch);
    const std::lock_guard lock(m_finishing);
    batch.finished = true;
    m_batchFinished.notify_all();
}

void StoreBackup::p_formatBatch(BackupBatch& batch) const {
    platform::XmlPropertyListText text(batch.text);
    for (const BackupBatch::Row& row : batch.rows) {
        const QByteArrayView identifier(batch.bytes.constData() + row.identifierOffset, row.identifierSize);
        if (isCanonicalUID(identifier)) {
            text.plainKey(kBackupObjectDepth, identifier);
        } else if (batch.written = text.key(kBackupObjectDepth, QString::fromUtf8(identifier));
                   !batch.written.ok()) {
            break;
        }
        if (batch.written = p_writeForm(text, batch, row, kBackupObjectDepth); !batch.written.ok()) break;
    }
}

// On a worker thread: the rows of one part, copied and written batch by batch, each batch's text
// handed to the thread that joins the parts.
void StoreBackup::p_writePart(BackupPart& part, const EntityDescription* entity, qsizetype rowsPerBatch) {
    const AttributeDescription* uid = entity->attribute(QStringLiteral("uid"));
    auto batch = std::make_unique<BackupBatch>();
    Status failed;
    const auto handOn = [&] {
        p_formatBatch(*batch);
        if (failed.ok()) failed = batch->written;
        QByteArray text = batch->text.take();
        batch = std::make_unique<BackupBatch>();
        const std::lock_guard lock(m_finishing);
        part.texts.push_back(std::move(text));
        m_batchFinished.notify_all();
    };
    const Status read = part.reader->readRows(
        entity->rootEntity(),
        [&](const BackupRow& row) {
            if (!failed.ok() || row.entity() != entity) return;
            p_copyRow(*batch, row, uid && !row.isNull(uid) ? row.text(uid) : QByteArrayView());
            if (qsizetype(batch->rows.size()) >= rowsPerBatch) handOn();
        },
        uid, part.range);
    if (!batch->rows.empty()) handOn();
    const std::lock_guard lock(m_finishing);
    part.status = read.ok() ? failed : read;
    part.done = true;
    m_batchFinished.notify_all();
}

// A large entity is read in parts, ranges of UIDs, each on a connection of its own that sees the
// state this backup reads: the parts are read, copied and written at once, and join in order (the
// text of a later part waits in memory until the parts before it have joined). None when the rows
// are too few to pay, or when no such connection can be had.
std::vector<std::unique_ptr<BackupPart>> StoreBackup::p_parts(const EntityDescription* entity,
                                                              qsizetype rowsPerBatch) {
    const int count = m_writers.maxThreadCount();
    if (count < 2 || m_rowCounts[size_t(entity->index())] < 2 * count * rowsPerBatch) return {};
    // The UIDs of the usual form cut the rows into parts of about equal size; any other UIDs fall
    // into one of them by their order.
    std::vector<quint64> numbers;
    for (const BackupObject& object : m_objects[size_t(entity->tableIndex())])
        if (object.entity == entity && object.uidNumber) numbers.push_back(*object.uidNumber);
    std::sort(numbers.begin(), numbers.end());
    std::vector<QByteArray> bounds;
    for (int i = 1; i < count && !numbers.empty(); ++i) {
        char digits[16];
        const QByteArray bound =
            hexUID(numbers[numbers.size() * size_t(i) / size_t(count)], digits).toByteArray();
        if (bounds.empty() || bounds.back() < bound) bounds.push_back(bound);
    }
    if (bounds.empty()) return {};
    std::vector<std::unique_ptr<BackupPart>> parts;
    for (size_t i = 0; i <= bounds.size(); ++i) {
        auto part = std::make_unique<BackupPart>();
        part->reader = m_coordinator.sameStateReader();
        if (!part->reader) return {};
        if (i > 0) part->range.from = bounds[i - 1];
        if (i < bounds.size()) part->range.before = bounds[i];
        parts.push_back(std::move(part));
    }
    return parts;
}

Status StoreBackup::p_writeEntityInParts(platform::XmlPropertyListText& text, const EntityDescription* entity,
                                         std::vector<std::unique_ptr<BackupPart>> parts,
                                         qsizetype rowsPerBatch) {
    for (const auto& part : parts)
        m_writers.start(
            [this, part = part.get(), entity, rowsPerBatch] { p_writePart(*part, entity, rowsPerBatch); });
    Status failed;
    for (const auto& part : parts) {
        for (;;) {
            std::unique_lock lock(m_finishing);
            m_batchFinished.wait(lock, [&] { return !part->texts.empty() || part->done; });
            if (part->texts.empty()) break;
            const QByteArray written = std::move(part->texts.front());
            part->texts.pop_front();
            lock.unlock();
            text.buffer().append(QByteArrayView(written));
            // The text leaves as it is made: the next steps start on it at once.
            if (text.buffer().size() >= m_pieceSize) text.handOver(m_write);
        }
        if (failed.ok()) failed = part->status;
    }
    m_writers.waitForDone();
    return failed;
}

// The entity's objects keyed by UID in the order of their UIDs, read so from the store: a stable
// order, so that of two objects claiming one UID the later one is kept, as in a dictionary. The rows
// are copied here in batches; other threads write their forms, and the texts join in order.
Status StoreBackup::p_writeEntity(platform::XmlPropertyListText& text, const EntityDescription* entity) {
    const AttributeDescription* uid = entity->attribute(QStringLiteral("uid"));
    const qsizetype rowsPerBatch = std::clamp<qsizetype>(m_pieceSize / kGuessedFormSize, 1, 4096);
    if (auto parts = p_parts(entity, rowsPerBatch); !parts.empty())
        return p_writeEntityInParts(text, entity, std::move(parts), rowsPerBatch);
    const size_t mostInFlight = size_t(2 * m_writers.maxThreadCount());
    std::deque<std::unique_ptr<BackupBatch>> inFlight;
    Status failed;
    // Joins the oldest batch's text to the rest once it is written; waits for it when `wait` is set.
    const auto joinOldest = [&](bool wait) {
        BackupBatch& oldest = *inFlight.front();
        {
            std::unique_lock lock(m_finishing);
            if (wait)
                m_batchFinished.wait(lock, [&] { return oldest.finished; });
            else if (!oldest.finished)
                return false;
        }
        if (failed.ok()) failed = oldest.written;
        text.buffer().append(oldest.text.view());
        inFlight.pop_front();
        // The text leaves as it is made: the next steps start on it at once, and no block of a
        // hundred megabytes is held, grown or copied.
        if (text.buffer().size() >= m_pieceSize) text.handOver(m_write);
        return true;
    };
    auto filling = std::make_unique<BackupBatch>();
    const auto startFilled = [&] {
        BackupBatch* batch = filling.get();
        inFlight.push_back(std::exchange(filling, std::make_unique<BackupBatch>()));
        m_writers.start([this, batch] { p_writeBatch(*batch); });
        while (!inFlight.empty() && joinOldest(inFlight.size() > mostInFlight)) {
        }
    };
    const Status read = m_coordinator.readRows(
        entity->rootEntity(),
        [&](const BackupRow& row) {
            if (!failed.ok() || row.entity() != entity) return;
            const QByteArrayView identifier = uid && !row.isNull(uid) ? row.text(uid) : QByteArrayView();
            p_copyRow(*filling, row, identifier);
            if (qsizetype(filling->rows.size()) >= rowsPerBatch) startFilled();
        },
        uid);
    if (!filling->rows.empty()) startFilled();
    while (!inFlight.empty()) joinOldest(true);
    return read.ok() ? failed : read;
}

Status StoreBackup::writeText(const QVariantMap& header) {
    std::map<QString, const EntityDescription*> entities;  // in the order of their names
    for (const EntityDescription* entity : m_model.entities())
        if (m_rowCounts[size_t(entity->index())] > 0 && !isExcludedFromBackup(entity))
            entities.emplace(entity->name(), entity);
    platform::ByteBuffer document;
    platform::XmlPropertyListText text(document);
    const auto writeEntities = [&]() -> Status {
        if (Status s = text.key(2, TDBackupEntitiesKey); !s.ok()) return s;
        text.beginDictionary(2);
        for (const auto& [name, entity] : entities) {
            if (p_isCancelled()) return p_cancelledError();
            if (Status s = text.key(3, name); !s.ok()) return s;
            text.beginDictionary(3);
            if (Status s = p_writeEntity(text, entity); !s.ok()) return s;
            text.endDictionary(3);
        }
        text.endDictionary(2);
        return {};
    };
    text.beginDocument();
    text.beginDictionary(1);
    bool entitiesWritten = false;
    for (auto it = header.cbegin(); it != header.cend(); ++it) {
        if (!entitiesWritten && TDBackupEntitiesKey < it.key()) {
            if (Status s = writeEntities(); !s.ok()) return s;
            entitiesWritten = true;
        }
        if (Status s = text.key(2, it.key()); !s.ok()) return s;
        if (Status s = text.value(2, it.value()); !s.ok()) return s;
    }
    if (!entitiesWritten)
        if (Status s = writeEntities(); !s.ok()) return s;
    text.endDictionary(1);
    text.endDocument();
    text.handOver(m_write);
    return {};
}

}  // namespace

Status TDWriteLibraryBackupTextFromStore(platform::PersistentStoreCoordinator& coordinator,
                                         const std::function<QVariantMap(double)>& header,
                                         const std::function<bool()>& cancelled,
                                         const TDBackupTextWriter& write, qsizetype pieceSize) {
    if (Status begun = coordinator.beginReading(); !begun.ok()) return begun;
    StoreBackup backup(coordinator, cancelled, write, pieceSize);
    Status written = backup.readObjectsAndRelationships();
    if (written.ok()) written = backup.readEmbeddedForms();
    if (written.ok()) written = backup.writeText(header(backup.libraryVersion()));
    coordinator.endReading();
    return written;
}
