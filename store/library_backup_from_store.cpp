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
#include <iterator>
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
    // A to-one relationship whose key the object's own row keeps: read with the row.
    bool inRow = kind != Attribute && kind != ToMany &&
                 property->asRelationship()->storage() == RelationshipDescription::Storage::ForeignKey;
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
    QByteArray uid;                    // any other UID, as stored
    std::optional<quint64> uidNumber;  // a UID of the usual form, whose numeric order is its order

    void setUID(QByteArrayView utf8) {
        if (!isCanonicalUID(utf8)) {
            uid = utf8.toByteArray();
            return;
        }
        quint64 number = 0;
        for (const char c : utf8) number = number << 4 | quint64(c <= '9' ? c - '0' : c - 'A' + 10);
        uidNumber = number;
    }
    bool hasUID() const { return uidNumber || !uid.isEmpty(); }
    QString uidText() const {
        if (!uidNumber) return QString::fromUtf8(uid);
        char digits[16];
        return QString::fromLatin1(hexUID(*uidNumber, digits));
    }
};

// Orders objects by UID as TDUIDLess does, comparing numbers where both UIDs have the usual form.
bool backupUIDLess(const BackupObject& a, const BackupObject& b) {
    if (a.uidNumber && b.uidNumber) return *a.uidNumber < *b.uidNumber;
    return TDUIDLess(a.uidText(), b.uidText());
}

// The objects of one table, appended in the order of their keys and then found by key: through a
// dense index when the keys are about as many as the rows, as they are in a store that hands them
// out one after another; else by a binary search.
class BackupObjectTable {
public:
    void append(qint64 key, BackupObject object) {
        m_keys.push_back(key);
        m_objects.push_back(std::move(object));
    }
    void appendAll(BackupObjectTable&& other) {
        m_keys.insert(m_keys.end(), other.m_keys.begin(), other.m_keys.end());
        std::move(other.m_objects.begin(), other.m_objects.end(), std::back_inserter(m_objects));
    }
    void index() {
        m_slots.clear();
        if (m_keys.empty() || m_keys.front() < 0) return;
        const qint64 largest = m_keys.back();
        if (largest > 2 * qint64(m_keys.size()) + 4096) return;
        m_slots.assign(size_t(largest) + 1, -1);
        for (size_t i = 0; i < m_keys.size(); ++i) m_slots[size_t(m_keys[i])] = qint32(i);
    }
    const BackupObject* find(qint64 key) const {
        if (!m_slots.empty()) {
            if (key < 0 || key >= qint64(m_slots.size()) || m_slots[size_t(key)] < 0) return nullptr;
            return &m_objects[size_t(m_slots[size_t(key)])];
        }
        const auto found = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        if (found == m_keys.end() || *found != key) return nullptr;
        return &m_objects[size_t(found - m_keys.begin())];
    }
    const std::vector<BackupObject>& objects() const { return m_objects; }
    qint64 keyAt(size_t i) const { return m_keys[i]; }

private:
    std::vector<qint64> m_keys;  // increasing
    std::vector<BackupObject> m_objects;
    std::vector<qint32> m_slots;  // by key, the object's place; empty when searched
};

// What the first pass reads of one range of a table's keys: its objects and the keys of the
// relationships to follow, in the order of the keys.
struct BackupObjectsRead {
    BackupObjectTable objects;
    std::vector<qsizetype> rowCounts;  // by entity index
    std::map<const RelationshipDescription*, std::vector<std::pair<qint64, qint64>>> pending;
    std::optional<double> libraryVersion;  // of the first library row
    Status status;
};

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

// A table with fewer keys than this is read whole by the first pass: opening connections would cost
// more than reading it in parts saves.
constexpr qint64 kFewestKeysReadInParts = 8192;

// Forms are a few hundred bytes each: a batch of this many rows makes about a piece of text.
constexpr qsizetype kGuessedFormSize = 512;

TDError changedWhileBackedUp() {
    return TDError::make(TDErrorBackupChangedWhileRead,
                         QStringLiteral("The library changed while it was backed up."));
}

// One run of an entity's rows in the order of their keys, read on a connection of its own, and the
// text of their forms, each row's form found by where it starts.
struct BackupPart {
    std::unique_ptr<platform::PersistentStoreCoordinator::SameStateReader> reader;
    std::vector<qint64> keys;  // of its rows, as the first pass found them
    platform::ByteBuffer text;
    std::vector<qsizetype> starts;  // one per row, then the text's end
    Status status;
    bool done = false;  // under the backup's lock of finished batches
};

// What the first pass reads of each table and entity.
struct FirstPassColumns {
    std::vector<std::vector<const PropertyDescription*>> columns;          // by table
    std::vector<const AttributeDescription*> uids;                         // by entity index
    std::vector<std::vector<const RelationshipDescription*>> foreignKeys;  // by entity index
    const EntityDescription* libraryEntity = nullptr;
    const AttributeDescription* version = nullptr;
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
    std::vector<BackupObjectsRead> p_readObjects(const EntityDescription* root, const FirstPassColumns& pass);
    void p_readObject(BackupObjectsRead& read, const BackupRow& row, const FirstPassColumns& pass) const;
    std::vector<std::unique_ptr<platform::PersistentStoreCoordinator::SameStateReader>> p_takeReaders(
        size_t count);
    qint64 p_toOne(qint64 primaryKey, const RelationshipDescription* relationship) const;
    qint64 p_toOneKey(const BackupBatch::Row& row, const BackupCell& cell, const BackupField& field) const;
    std::vector<const BackupObject*> p_membersInUIDOrder(const EntityDescription* entity,
                                                         const QList<qint64>& keys) const;
    void p_copyRow(BackupBatch& batch, const BackupRow& row, QByteArrayView identifier) const;
    void p_writeBatch(BackupBatch& batch);
    void p_formatBatch(BackupBatch& batch) const;
    void p_formatRows(BackupBatch& batch, platform::XmlPropertyListText& text,
                      std::vector<qsizetype>* starts) const;
    void p_writePart(BackupPart& part, const EntityDescription* entity);
    std::vector<std::unique_ptr<BackupPart>> p_parts(const EntityDescription* entity);
    void p_startParts(const EntityDescription* entity);
    Status p_joinParts(platform::XmlPropertyListText& text, const EntityDescription* entity,
                       const std::vector<std::unique_ptr<BackupPart>>& parts);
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
    std::vector<std::vector<BackupField>> m_fields;  // by entity index, in key order
    std::vector<BackupObjectTable> m_objects;        // by table
    std::map<const RelationshipDescription*, QHash<qint64, qint64>> m_toOne;
    std::map<const RelationshipDescription*, QHash<qint64, QList<qint64>>> m_toMany;
    QHash<qint64, QByteArray> m_recurrenceForms;  // each at the depth of a task's key's value
    QHash<qint64, QByteArray> m_ruleArchives;     // smart-folder rules archived, by their rule object's key
    std::vector<qsizetype> m_rowCounts;           // by entity index
    // Connections that read the same state as the coordinator's, made once and lent to each part.
    std::vector<std::unique_ptr<platform::PersistentStoreCoordinator::SameStateReader>> m_readers;
    bool m_readersFailed = false;
    double m_libraryVersion = TDCurrentLibraryVersion;
    std::mutex m_finishing;
    std::condition_variable m_batchFinished;
    // The forms are a few hundred bytes each: a batch of this many rows makes about a piece of text.
    const qsizetype m_rowsPerBatch = std::clamp<qsizetype>(m_pieceSize / kGuessedFormSize, 1, 4096);
    // The parts of large entities, begun before the first entity is written.
    std::map<const EntityDescription*, std::vector<std::unique_ptr<BackupPart>>> m_parts;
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
    return m_objects[size_t(entity->tableIndex())].find(key);
}

Status StoreBackup::readObjectsAndRelationships() {
    // Which relationships some written form needs, by the table of the objects that hold them.
    QSet<const RelationshipDescription*> needed;
    QSet<const RelationshipDescription*> lookedUp;  // to-one keys not read with the form's own row
    for (const EntityDescription* entity : m_model.entities())
        for (const BackupField& field : m_fields[size_t(entity->index())])
            if (field.kind != BackupField::Attribute) {
                needed.insert(field.property->asRelationship());
                if (!field.inRow) lookedUp.insert(field.property->asRelationship());
            }
    const auto isNeeded = [&](const RelationshipDescription* r) { return needed.contains(r); };
    // The foreign keys to follow, by entity: those kept in its rows whose either side is written.
    std::vector<std::vector<const RelationshipDescription*>> foreignKeys(size_t(m_model.entities().size()));
    for (const EntityDescription* entity : m_model.entities())
        for (const RelationshipDescription* r : entity->relationships())
            if (r->storage() == RelationshipDescription::Storage::ForeignKey &&
                (isNeeded(r) || isNeeded(r->inverseRelationship())))
                foreignKeys[size_t(entity->index())].push_back(r);
    FirstPassColumns pass;
    pass.libraryEntity = m_model.entity(QStringLiteral("Library"));
    pass.uids.resize(size_t(m_model.entities().size()));
    for (const EntityDescription* entity : m_model.entities())
        pass.uids[size_t(entity->index())] = entity->attribute(QStringLiteral("uid"));
    pass.version = pass.libraryEntity ? pass.libraryEntity->attribute(QStringLiteral("version")) : nullptr;
    pass.foreignKeys = std::move(foreignKeys);
    // The columns this pass reads, by table: the UIDs, the foreign keys to follow, the data version.
    pass.columns.resize(size_t(m_model.tables().size()));
    for (const EntityDescription* entity : m_model.entities()) {
        auto& read = pass.columns[size_t(entity->tableIndex())];
        if (const AttributeDescription* uid = pass.uids[size_t(entity->index())]) read.push_back(uid);
        for (const RelationshipDescription* r : pass.foreignKeys[size_t(entity->index())]) read.push_back(r);
        if (entity == pass.libraryEntity && pass.version) read.push_back(pass.version);
    }

    std::map<const RelationshipDescription*, std::vector<std::pair<qint64, qint64>>> pending;
    bool libraryRead = false;
    for (const EntityDescription* root : m_model.tables()) {
        if (p_isCancelled()) return p_cancelledError();
        std::vector<BackupObjectsRead> parts = p_readObjects(root, pass);
        BackupObjectTable& objects = m_objects[size_t(root->tableIndex())];
        for (BackupObjectsRead& part : parts) {
            if (!part.status.ok()) return part.status;
            objects.appendAll(std::move(part.objects));
            for (size_t e = 0; e < part.rowCounts.size(); ++e) m_rowCounts[e] += part.rowCounts[e];
            for (auto& [r, pairs] : part.pending) {
                auto& all = pending[r];
                all.insert(all.end(), pairs.begin(), pairs.end());
            }
            if (part.libraryVersion && !libraryRead) {
                libraryRead = true;
                m_libraryVersion = *part.libraryVersion;
            }
        }
        objects.index();
    }

    // As a context wires what it loads: a key to a missing object or one of another entity is ignored.
    for (const auto& [relationship, pairs] : pending) {
        const RelationshipDescription* inverse = relationship->inverseRelationship();
        const RelationshipDescription* forward = relationship;
        const RelationshipDescription* backward = inverse;
        const bool keepForward = lookedUp.contains(forward);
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

void StoreBackup::p_readObject(BackupObjectsRead& read, const BackupRow& row,
                               const FirstPassColumns& pass) const {
    const EntityDescription* entity = row.entity();
    BackupObject object;
    ++read.rowCounts[size_t(entity->index())];
    object.entity = entity;
    if (const AttributeDescription* uid = pass.uids[size_t(entity->index())]; uid && !row.isNull(uid))
        object.setUID(row.text(uid));
    read.objects.append(row.primaryKey(), std::move(object));
    for (const RelationshipDescription* r : pass.foreignKeys[size_t(entity->index())])
        if (const qint64 key = row.foreignKey(r)) read.pending[r].emplace_back(row.primaryKey(), key);
    if (entity == pass.libraryEntity && !read.libraryVersion) {
        const QVariant stored = pass.version ? row.value(pass.version) : QVariant();
        const QVariant value = stored.isValid() ? stored
                               : pass.version   ? pass.version->defaultValue()
                                                : QVariant();
        read.libraryVersion = value.isValid() ? value.toDouble() : m_libraryVersion;
    }
}

std::vector<std::unique_ptr<platform::PersistentStoreCoordinator::SameStateReader>>
StoreBackup::p_takeReaders(size_t count) {
    while (!m_readersFailed && m_readers.size() < count) {
        auto reader = m_coordinator.sameStateReader();
        if (!reader) {
            m_readersFailed = true;
            break;
        }
        m_readers.push_back(std::move(reader));
    }
    if (m_readers.size() < count) return {};
    std::vector<std::unique_ptr<platform::PersistentStoreCoordinator::SameStateReader>> taken;
    for (size_t i = 0; i < count; ++i) {
        taken.push_back(std::move(m_readers.back()));
        m_readers.pop_back();
    }
    return taken;
}

// The table's objects in parts that together hold them in the order of their keys. A large table is
// read in ranges of keys at once, each on a connection that sees this backup's state; else, or when
// no such connection can be had, whole on the coordinator's.
std::vector<BackupObjectsRead> StoreBackup::p_readObjects(const EntityDescription* root,
                                                          const FirstPassColumns& pass) {
    const auto newRead = [&] {
        BackupObjectsRead read;
        read.rowCounts.assign(m_rowCounts.size(), 0);
        return read;
    };
    const std::vector<const PropertyDescription*>& columns = pass.columns[size_t(root->tableIndex())];
    const int count = m_writers.maxThreadCount();
    const Result<qint64> largest = m_coordinator.largestKey(root);
    std::vector<std::unique_ptr<platform::PersistentStoreCoordinator::SameStateReader>> readers;
    if (count >= 2 && largest.ok() && *largest >= kFewestKeysReadInParts)
        readers = p_takeReaders(size_t(count));
    if (readers.empty()) {
        std::vector<BackupObjectsRead> whole(1);
        whole.front() = newRead();
        BackupObjectsRead& read = whole.front();
        read.status = m_coordinator.readRows(
            root, [&](const BackupRow& row) { p_readObject(read, row, pass); }, nullptr, &columns);
        return whole;
    }
    const auto ranges = platform::PersistentStoreCoordinator::keyRanges(*largest, int(readers.size()));
    std::vector<BackupObjectsRead> parts(readers.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        parts[i] = newRead();
        const platform::PersistentStoreCoordinator::KeyRange keys = ranges[i];
        m_writers.start([this, &pass, &columns, root, keys, read = &parts[i], reader = readers[i].get()] {
            read->status = reader->readRows(
                root, [&](const BackupRow& row) { p_readObject(*read, row, pass); }, &columns, keys);
        });
    }
    m_writers.waitForDone();
    std::move(readers.begin(), readers.end(), std::back_inserter(m_readers));
    return parts;
}

qint64 StoreBackup::p_toOne(qint64 primaryKey, const RelationshipDescription* relationship) const {
    const auto found = m_toOne.find(relationship);
    return found == m_toOne.end() ? 0 : found->second.value(primaryKey, 0);
}

qint64 StoreBackup::p_toOneKey(const BackupBatch::Row& row, const BackupCell& cell,
                               const BackupField& field) const {
    return field.inRow ? cell.integer : p_toOne(row.primaryKey, field.property->asRelationship());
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
        if (field.inRow) {
            into.integer = row.foreignKey(field.property->asRelationship());
            into.null = into.integer == 0;
            continue;
        }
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
    if (!object.uidNumber) return text.string(depth, QByteArrayView(object.uid));
    char digits[16];
    text.plainString(depth, hexUID(*object.uidNumber, digits));
    return {};
}

// The members with UIDs, each once, in the order of their UIDs and, for one UID, of their keys. A list
// can hold a whole library's tasks: members whose UIDs all have the usual form are sorted as numbers
// side by side, not through pointers.
std::vector<const BackupObject*> StoreBackup::p_membersInUIDOrder(const EntityDescription* entity,
                                                                  const QList<qint64>& keys) const {
    struct Member {
        quint64 number;
        qint64 key;
        const BackupObject* object;
    };
    std::vector<Member> members;
    members.reserve(size_t(keys.size()));
    bool allNumbered = true;
    for (const qint64 key : keys)
        if (const BackupObject* object = p_object(entity, key); object && object->hasUID()) {
            members.push_back({object->uidNumber.value_or(0), key, object});
            allNumbered = allNumbered && object->uidNumber;
        }
    if (allNumbered) {
        std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            return a.number != b.number ? a.number < b.number : a.key < b.key;
        });
    } else {
        std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            if (backupUIDLess(*a.object, *b.object)) return true;
            return !backupUIDLess(*b.object, *a.object) && a.key < b.key;
        });
    }
    members.erase(std::unique(members.begin(), members.end(),
                              [](const Member& a, const Member& b) { return a.key == b.key; }),
                  members.end());
    std::vector<const BackupObject*> ordered;
    ordered.reserve(members.size());
    for (const Member& member : members) ordered.push_back(member.object);
    return ordered;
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
                const EntityDescription* destination = field.property->asRelationship()->destinationEntity();
                const BackupObject* target = p_object(destination, p_toOneKey(row, stored, field));
                // As a context wires what it loads, a key to an object of another entity is ignored.
                if (!target || !target->hasUID() || !target->entity->isKindOfEntity(destination)) break;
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
                const std::vector<const BackupObject*> identified =
                    p_membersInUIDOrder(r->destinationEntity(), *found);
                if (identified.empty()) break;
                text.plainKey(inner, key);
                text.beginArray(inner);
                for (const BackupObject* object : identified)
                    if (Status s = p_writeUID(text, inner + 1, *object); !s.ok()) return s;
                text.endArray(inner);
                break;
            }
            case BackupField::EmbeddedRecurrence: {
                const auto form = m_recurrenceForms.constFind(p_toOneKey(row, stored, field));
                if (form == m_recurrenceForms.cend()) break;
                text.plainKey(inner, key);
                text.buffer().append(QByteArrayView(*form));
                break;
            }
            case BackupField::ArchivedRule: {
                const auto archive = m_ruleArchives.constFind(p_toOneKey(row, stored, field));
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
    p_formatRows(batch, text, nullptr);
}

// Each row's form keyed by its UID, noting in `starts` where each begins.
void StoreBackup::p_formatRows(BackupBatch& batch, platform::XmlPropertyListText& text,
                               std::vector<qsizetype>* starts) const {
    for (const BackupBatch::Row& row : batch.rows) {
        if (starts) starts->push_back(text.buffer().size());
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

// On a worker thread: the rows of one part, copied and written batch by batch into the part's text.
void StoreBackup::p_writePart(BackupPart& part, const EntityDescription* entity) {
    const AttributeDescription* uid = entity->attribute(QStringLiteral("uid"));
    platform::XmlPropertyListText text(part.text);
    BackupBatch batch;
    size_t next = 0;  // the place of the next row among the part's keys
    Status failed;
    const auto formatBatch = [&] {
        p_formatRows(batch, text, &part.starts);
        if (failed.ok()) failed = batch.written;
        batch = BackupBatch();
    };
    const platform::PersistentStoreCoordinator::KeyRange keys{part.keys.front(), part.keys.back()};
    const Status read = part.reader->readRows(
        entity->rootEntity(),
        [&](const BackupRow& row) {
            if (!failed.ok() || row.entity() != entity) return;
            // The same state as the first pass read holds the same rows.
            if (next == part.keys.size() || part.keys[next] != row.primaryKey()) {
                failed = changedWhileBackedUp();
                return;
            }
            ++next;
            p_copyRow(batch, row, uid && !row.isNull(uid) ? row.text(uid) : QByteArrayView());
            if (qsizetype(batch.rows.size()) >= m_rowsPerBatch) formatBatch();
        },
        nullptr, keys);
    if (!batch.rows.empty()) formatBatch();
    part.starts.push_back(part.text.size());
    if (failed.ok() && next != part.keys.size()) failed = changedWhileBackedUp();
    const std::lock_guard lock(m_finishing);
    part.status = read.ok() ? failed : read;
    part.done = true;
    m_batchFinished.notify_all();
}

// A large entity is read in parts, runs of its rows in the order of their keys, each on a connection
// of its own that sees the state this backup reads, and written at once on other threads. None when
// the rows are too few to pay, or when no such connection can be had.
std::vector<std::unique_ptr<BackupPart>> StoreBackup::p_parts(const EntityDescription* entity) {
    const int count = m_writers.maxThreadCount();
    if (count < 2 || m_rowCounts[size_t(entity->index())] < 2 * count * m_rowsPerBatch) return {};
    const BackupObjectTable& table = m_objects[size_t(entity->tableIndex())];
    std::vector<qint64> keys;  // the entity's, in order
    for (size_t i = 0; i < table.objects().size(); ++i)
        if (table.objects()[i].entity == entity) keys.push_back(table.keyAt(i));
    auto readers = p_takeReaders(size_t(count));
    if (readers.empty()) return {};
    std::vector<std::unique_ptr<BackupPart>> parts;
    for (size_t i = 0; i < size_t(count); ++i) {
        auto part = std::make_unique<BackupPart>();
        part->reader = std::move(readers[i]);
        part->keys.assign(keys.begin() + qsizetype(keys.size() * i / size_t(count)),
                          keys.begin() + qsizetype(keys.size() * (i + 1) / size_t(count)));
        part->text.reserve(qsizetype(part->keys.size()) * kGuessedFormSize);
        parts.push_back(std::move(part));
    }
    return parts;
}

// Begins writing the entity's parts on other threads, when it has enough rows to be read in parts.
void StoreBackup::p_startParts(const EntityDescription* entity) {
    std::vector<std::unique_ptr<BackupPart>> parts = p_parts(entity);
    if (parts.empty()) return;
    for (const auto& part : parts)
        m_writers.start([this, part = part.get(), entity] { p_writePart(*part, entity); });
    m_parts.emplace(entity, std::move(parts));
}

// The parts' forms in the order the store gives the rows by UID (none as empty text), then by key: of
// two objects claiming one UID the later one is kept, as in a dictionary. The order is worked out from
// the first pass while the parts are written, and each form leaves as it joins.
Status StoreBackup::p_joinParts(platform::XmlPropertyListText& text, const EntityDescription* entity,
                                const std::vector<std::unique_ptr<BackupPart>>& parts) {
    struct Placed {
        const BackupObject* object;
        qint64 key;
        quint32 part;
        quint32 row;
    };
    std::vector<Placed> order;
    order.reserve(size_t(m_rowCounts[size_t(entity->index())]));
    for (quint32 p = 0; p < quint32(parts.size()); ++p)
        for (quint32 r = 0; r < quint32(parts[p]->keys.size()); ++r) {
            const qint64 key = parts[p]->keys[r];
            order.push_back({p_object(entity, key), key, p, r});
        }
    std::sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) {
        const BackupObject& x = *a.object;
        const BackupObject& y = *b.object;
        if (x.uidNumber && y.uidNumber) {
            if (*x.uidNumber != *y.uidNumber) return *x.uidNumber < *y.uidNumber;
        } else {
            char xDigits[16];
            char yDigits[16];
            const QByteArrayView xText = x.uidNumber ? hexUID(*x.uidNumber, xDigits) : QByteArrayView(x.uid);
            const QByteArrayView yText = y.uidNumber ? hexUID(*y.uidNumber, yDigits) : QByteArrayView(y.uid);
            if (platform::storedTextLess(xText, yText)) return true;
            if (platform::storedTextLess(yText, xText)) return false;
        }
        return a.key < b.key;
    });
    {
        std::unique_lock lock(m_finishing);
        m_batchFinished.wait(lock, [&] {
            return std::all_of(parts.begin(), parts.end(), [](const auto& part) { return part->done; });
        });
    }
    for (const auto& part : parts)
        if (!part->status.ok()) return part->status;
    for (const Placed& placed : order) {
        const BackupPart& part = *parts[placed.part];
        const qsizetype start = part.starts[placed.row];
        text.buffer().append(part.text.view().sliced(start, part.starts[placed.row + 1] - start));
        // The text leaves as it is made: the next steps start on it at once.
        if (text.buffer().size() >= m_pieceSize) text.handOver(m_write);
    }
    return {};
}

// The entity's objects keyed by UID in the order of their UIDs, read so from the store: a stable
// order, so that of two objects claiming one UID the later one is kept, as in a dictionary. The rows
// are copied here in batches; other threads write their forms, and the texts join in order.
Status StoreBackup::p_writeEntity(platform::XmlPropertyListText& text, const EntityDescription* entity) {
    const AttributeDescription* uid = entity->attribute(QStringLiteral("uid"));
    if (const auto parts = m_parts.find(entity); parts != m_parts.end()) {
        const Status joined = p_joinParts(text, entity, parts->second);
        for (auto& part : parts->second) m_readers.push_back(std::move(part->reader));
        m_parts.erase(parts);
        return joined;
    }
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
        // While the parts of a large entity take every writer, the smaller ones are written here.
        if (!m_parts.empty())
            p_writeBatch(*batch);
        else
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
            if (qsizetype(filling->rows.size()) >= m_rowsPerBatch) startFilled();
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
    for (const auto& [name, entity] : entities) p_startParts(entity);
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
