/*
 * Reads an object model from JSON into entity, attribute and relationship descriptions, then links
 * them and lays them out for storage. fromJson fixes the order: p_read builds entities in file
 * order, so a parent must be declared before its children, which start from copies of the parent's
 * property lists and name table. Relationships are queued in m_pending because their destinations
 * may be declared later; p_resolve then links each to its destination and inverse, chooses its
 * storage and numbers the columns of each table. p_computeHash runs last and digests the stored
 * shape. Attribute descriptions also convert values to their declared type and check them against
 * it.
 */
#include "platform/objectstore/object_model.h"

#include "platform/base/variant_types.h"
#include "platform/objectstore/object_store_error.h"
#include "platform/predicates/predicate_parser.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// Bounds both a model file and raw JSON at 4 MiB. fromFile checks the file size before reading, so
// an oversized file is never read into memory.
constexpr qint64 kMaximumModelSize = 4 * 1024 * 1024;

// Wraps a detail text in the ObjectStoreErrorModelInvalid code under a common prefix. p_read and
// p_resolve report their model failures through it.
TDError modelError(const QString& text) {
    return makeObjectStoreError(ObjectStoreErrorModelInvalid,
                                QStringLiteral("The object model is invalid: %1").arg(text));
}

// An unknown name gives nullopt, which p_read turns into an error. The table is built once, on the
// first call. typeName below maps in the other direction, so the two lists must stay in step.
std::optional<AttributeType> attributeTypeFromName(const QString& name) {
    static const QHash<QString, AttributeType> types = {
        {QStringLiteral("string"), AttributeType::String},
        {QStringLiteral("int64"), AttributeType::Integer64},
        {QStringLiteral("double"), AttributeType::Double},
        {QStringLiteral("bool"), AttributeType::Boolean},
        {QStringLiteral("date"), AttributeType::Date},
        {QStringLiteral("binary"), AttributeType::Binary},
        {QStringLiteral("transformable"), AttributeType::Transformable},
    };
    const auto it = types.constFind(name);
    if (it == types.constEnd()) return std::nullopt;
    return *it;
}

// A JSON default in the attribute's own type; dates are ISO 8601 texts, binary values base64 texts.
QVariant defaultFromJson(AttributeType type, const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) return {};
    switch (type) {
        case AttributeType::String:
            return value.toString();
        case AttributeType::Integer64:
            return qint64(value.toDouble());
        case AttributeType::Double:
            return value.toDouble();
        case AttributeType::Boolean:
            return value.toBool();
        case AttributeType::Date:
            return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        case AttributeType::Binary:
            return QByteArray::fromBase64(value.toString().toLatin1());
        case AttributeType::Transformable:
            return value.toVariant();
    }
    return {};
}

// Every value is stored in its toString form. For a number or bool QJsonValue::toString gives an
// empty string. A missing or non-object userInfo gives an empty map.
QVariantMap userInfoFromJson(const QJsonValue& value) {
    QVariantMap info;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) info.insert(it.key(), it.value().toString());
    return info;
}

}  // namespace

// Walks the superEntity chain starting with this entity itself, so an entity is a kind of itself
// and of each of its ancestors. A null other never matches, so the result is false.
bool EntityDescription::isKindOfEntity(const EntityDescription* other) const {
    for (const EntityDescription* e = this; e; e = e->m_superEntity)
        if (e == other) return true;
    return false;
}

namespace {

// The length and three characters tell apart nearly every two names of an entity; a probe settles the rest.
size_t propertyNameHash(QStringView name) {
    // Only the length and the first, middle and last UTF-16 units are mixed, so hashing costs the
    // same for any length. For "id", n=2, and the three units are 'i', 'd', 'd'. The final shift
    // folds high bits into the low bits that the table mask keeps. An empty name hashes to 0.
    const size_t n = size_t(name.size());
    if (n == 0) return 0;
    const char16_t* c = name.utf16();
    const size_t h = ((n * 31 + c[0]) * 31 + c[n / 2]) * 31 + c[n - 1];
    return h ^ (h >> 5);
}

}  // namespace

// Uses linear probing from the hashed cell until it meets the name or an empty cell. p_indexByName
// keeps at least twice as many cells as properties, so an empty cell always exists and the loop
// ends. The size is a power of two, so "& mask" wraps the index. An entity with no table gives
// nullptr.
const PropertyDescription* EntityDescription::property(QStringView name) const {
    if (m_byName.empty()) return nullptr;
    const size_t mask = m_byName.size() - 1;
    for (size_t i = propertyNameHash(name) & mask;; i = (i + 1) & mask) {
        const PropertyDescription* candidate = m_byName[i];
        if (!candidate || candidate->name() == name) return candidate;
    }
}

// The whole table is rebuilt on each added property. Its size is the smallest power of two, at
// least 8, that is no less than twice the property count: 5 properties need 10 cells and get 16. A
// sub-entity starts from a copy of its parent's table and grows it through here.
void EntityDescription::p_indexByName() {
    size_t slots = 8;
    while (slots < 2 * size_t(m_properties.size())) slots *= 2;
    m_byName.assign(slots, nullptr);
    for (const PropertyDescription* property : std::as_const(m_properties)) {
        size_t i = propertyNameHash(property->name()) & (slots - 1);
        while (m_byName[i]) i = (i + 1) & (slots - 1);
        m_byName[i] = property;
    }
}

// Gives nullptr both for an unknown name and for a name that belongs to a relationship.
const AttributeDescription* EntityDescription::attribute(const QString& name) const {
    const PropertyDescription* p = property(name);
    return p ? p->asAttribute() : nullptr;
}

const RelationshipDescription* EntityDescription::relationship(const QString& name) const {
    const PropertyDescription* p = property(name);
    return p ? p->asRelationship() : nullptr;
}

const AttributeDescription* PropertyDescription::asAttribute() const {
    return isAttribute() ? static_cast<const AttributeDescription*>(this) : nullptr;
}

// Any property that is not an attribute is cast to a relationship, so these two casts depend on
// those being the only property kinds.
const RelationshipDescription* PropertyDescription::asRelationship() const {
    return isAttribute() ? nullptr : static_cast<const RelationshipDescription*>(this);
}

// The counter is atomic, so models created on several threads still get distinct, increasing
// serials; the first model gets 1.
ObjectModel::ObjectModel() {
    static std::atomic<quint64> lastSerial{0};
    m_serial = ++lastSerial;
}

ObjectModel::~ObjectModel() = default;

// Fails if the file cannot be opened or is over the size limit; parsing is left to fromJson.
Result<std::shared_ptr<const ObjectModel>> ObjectModel::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeObjectStoreError(ObjectStoreErrorModelInvalid,
                                    QStringLiteral("Could not read the object model at \"%1\".").arg(path));
    if (file.size() > kMaximumModelSize) return modelError(QStringLiteral("the file is too large"));
    return fromJson(file.readAll());
}

// The size is checked again here for callers that pass JSON directly. p_resolve needs every entity
// read, and p_computeHash needs destinations and inverses linked. The model is only handed out as
// const once complete; on failure the partly built model is freed with its shared_ptr.
Result<std::shared_ptr<const ObjectModel>> ObjectModel::fromJson(const QByteArray& json) {
    if (json.size() > kMaximumModelSize) return modelError(QStringLiteral("the file is too large"));
    std::shared_ptr<ObjectModel> model(new ObjectModel);
    if (Status s = model->p_read(json); !s) return s.error();
    if (Status s = model->p_resolve(); !s) return s.error();
    model->p_computeHash();
    return std::shared_ptr<const ObjectModel>(std::move(model));
}

// A model has a dozen entities: comparing their names costs less than hashing the one asked for, and
// an entity is looked up by name for every object a merge or an import makes.
const EntityDescription* ObjectModel::entity(const QString& name) const {
    for (const EntityDescription* candidate : m_entityList)
        if (candidate->name() == name) return candidate;
    return nullptr;
}

// Stops at the first error: a missing version, a bad predicate, no entities, or any malformed
// entity or property.
Status ObjectModel::p_read(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) return modelError(parseError.errorString());
    const QJsonObject root = document.object();
    m_name = root.value(QLatin1String("name")).toString();
    m_versionIdentifier = root.value(QLatin1String("version")).toString();
    if (m_versionIdentifier.isEmpty()) return modelError(QStringLiteral("no version"));

    // Template predicates are parsed here, so a bad format fails the whole model load. The
    // template's entity name is not checked against the entities, because it may name one that is
    // declared later.
    for (const QJsonValue& requestValue : root.value(QLatin1String("fetchRequests")).toArray()) {
        const QJsonObject r = requestValue.toObject();
        FetchRequest request;
        request.entityName = r.value(QLatin1String("entity")).toString();
        const QString name = r.value(QLatin1String("name")).toString();
        if (name.isEmpty() || request.entityName.isEmpty())
            return modelError(QStringLiteral("a fetch request without name or entity"));
        const QString format = r.value(QLatin1String("predicate")).toString();
        if (!format.isEmpty()) {
            Result<PredicatePtr> predicate = predicateWithFormat(format);
            if (!predicate)
                return modelError(
                    QStringLiteral("fetch request %1: %2").arg(name, predicate.error().description));
            request.predicate = *predicate;
        }
        m_fetchTemplates.insert(name, request);
    }

    const QJsonArray entities = root.value(QLatin1String("entities")).toArray();
    if (entities.isEmpty()) return modelError(QStringLiteral("no entities"));
    for (const QJsonValue& entityValue : entities) {
        const QJsonObject e = entityValue.toObject();
        auto entity = std::make_unique<EntityDescription>();
        entity->m_name = e.value(QLatin1String("name")).toString();
        // entity() only sees entities appended so far, which is also why a parent must come before
        // its children.
        if (entity->m_name.isEmpty() || this->entity(entity->m_name))
            return modelError(QStringLiteral("missing or repeated entity name \"%1\"").arg(entity->m_name));
        entity->m_className = e.value(QLatin1String("class")).toString();
        entity->m_model = this;
        entity->m_userInfo = userInfoFromJson(e.value(QLatin1String("userInfo")));
        // The position in m_entities. The context sizes its per-entity vectors, such as the
        // indexed slots, by entity count and indexes them with this number.
        entity->m_index = static_cast<int>(m_entities.size());
        const QString parentName = e.value(QLatin1String("parent")).toString();
        // A sub-entity shares its parent's root and starts with copies of its parent's property
        // lists, name table and slot counts. Its own attributes and relationships therefore get
        // slots after the inherited ones: under a parent with 3 attributes, the child's first
        // attribute takes slot 3.
        if (!parentName.isEmpty()) {
            auto* parent = const_cast<EntityDescription*>(this->entity(parentName));
            if (!parent)
                return modelError(
                    QStringLiteral("entity \"%1\" names the parent \"%2\" before it is declared")
                        .arg(entity->m_name, parentName));
            entity->m_superEntity = parent;
            entity->m_root = parent->m_root;
            parent->m_subEntities.append(entity.get());
            entity->m_properties = parent->m_properties;
            entity->m_attributes = parent->m_attributes;
            entity->m_relationships = parent->m_relationships;
            entity->m_byName = parent->m_byName;
            entity->m_toOneCount = parent->m_toOneCount;
            entity->m_toManyCount = parent->m_toManyCount;
            entity->m_transientAttributeCount = parent->m_transientAttributeCount;
        } else {
            entity->m_root = entity.get();
            // Only a root entity opens a table; tables are numbered in declaration order.
            entity->m_tableIndex = static_cast<int>(m_tables.size());
            m_tables.append(entity.get());
        }

        // Rejects names that are empty, contain '.', start with '@', or already exist, inherited
        // ones included, so a child cannot redeclare a parent's property. User-info values equal
        // to "YES" become flags named by their keys. The name table is rebuilt before the next
        // property is checked, and ownership moves to m_ownProperties last.
        auto addProperty = [&](std::unique_ptr<PropertyDescription> property,
                               const QJsonObject& p) -> Status {
            property->m_name = p.value(QLatin1String("name")).toString();
            if (property->m_name.isEmpty() || property->m_name.contains(QLatin1Char('.')) ||
                property->m_name.startsWith(QLatin1Char('@')) || entity->property(property->m_name))
                return modelError(
                    QStringLiteral("missing, malformed or repeated property name \"%1\" in \"%2\"")
                        .arg(property->m_name, entity->m_name));
            property->m_entity = entity.get();
            // A property without an "optional" key is optional.
            property->m_optional = p.value(QLatin1String("optional")).toBool(true);
            property->m_userInfo = userInfoFromJson(p.value(QLatin1String("userInfo")));
            for (auto info = property->m_userInfo.cbegin(); info != property->m_userInfo.cend(); ++info)
                if (info->toString() == QLatin1String("YES")) property->m_flags.append(info.key());
            entity->m_properties.append(property.get());
            entity->p_indexByName();
            entity->m_ownProperties.push_back(std::move(property));
            return {};
        };

        for (const QJsonValue& attributeValue : e.value(QLatin1String("attributes")).toArray()) {
            const QJsonObject a = attributeValue.toObject();
            auto attribute = std::make_unique<AttributeDescription>();
            const auto type = attributeTypeFromName(a.value(QLatin1String("type")).toString());
            if (!type)
                return modelError(QStringLiteral("attribute \"%1\" of \"%2\" has an unknown type")
                                      .arg(a.value(QLatin1String("name")).toString(), entity->m_name));
            attribute->m_type = *type;
            attribute->m_transient = a.value(QLatin1String("transient")).toBool(false);
            attribute->m_valueTransformerName = a.value(QLatin1String("transformer")).toString();
            if (*type == AttributeType::Transformable && attribute->m_valueTransformerName.isEmpty())
                return modelError(
                    QStringLiteral("transformable attribute \"%1\" of \"%2\" names no transformer")
                        .arg(a.value(QLatin1String("name")).toString(), entity->m_name));
            attribute->m_defaultValue = defaultFromJson(*type, a.value(QLatin1String("default")));
            // Slots count inherited attributes and start at 0, so the check fails on the attribute
            // that would take the total past MaximumAttributeCount.
            attribute->m_slot = static_cast<int>(entity->m_attributes.size());
            if (attribute->m_slot >= EntityDescription::MaximumAttributeCount)
                return modelError(QStringLiteral("entity \"%1\" has more than %2 attributes")
                                      .arg(entity->m_name)
                                      .arg(EntityDescription::MaximumAttributeCount));
            if (attribute->m_transient) ++entity->m_transientAttributeCount;
            // The raw pointer is taken before the move, and it is added to m_attributes only after
            // addProperty has accepted the name.
            AttributeDescription* raw = attribute.get();
            if (Status s = addProperty(std::move(attribute), a); !s) return s;
            entity->m_attributes.append(raw);
        }
        for (const QJsonValue& relationshipValue : e.value(QLatin1String("relationships")).toArray()) {
            const QJsonObject r = relationshipValue.toObject();
            auto relationship = std::make_unique<RelationshipDescription>();
            relationship->m_toMany = r.value(QLatin1String("toMany")).toBool(false);
            // Missing deleteRule means nullify; any text other than the three names fails the
            // load.
            const QString rule = r.value(QLatin1String("deleteRule")).toString(QStringLiteral("nullify"));
            if (rule == QLatin1String("nullify"))
                relationship->m_deleteRule = DeleteRule::Nullify;
            else if (rule == QLatin1String("cascade"))
                relationship->m_deleteRule = DeleteRule::Cascade;
            else if (rule == QLatin1String("deny"))
                relationship->m_deleteRule = DeleteRule::Deny;
            else
                return modelError(QStringLiteral("unknown delete rule \"%1\"").arg(rule));
            // To-one and to-many relationships are numbered separately, each count continuing from
            // the parent's.
            relationship->m_slot = relationship->m_toMany ? entity->m_toManyCount++ : entity->m_toOneCount++;
            // containsGiven records whether the JSON gave a bool at all; if it did not, p_resolve
            // picks a default.
            const QJsonValue contains = r.value(QLatin1String("containsDestination"));
            relationship->m_containsDestination = contains.toBool(false);
            m_pending.push_back({relationship.get(), r.value(QLatin1String("destination")).toString(),
                                 r.value(QLatin1String("inverse")).toString(), contains.isBool()});
            RelationshipDescription* raw = relationship.get();
            if (Status s = addProperty(std::move(relationship), r); !s) return s;
            entity->m_relationships.append(raw);
        }
        // A name-sorted copy of all properties, inherited ones included. It is taken after every
        // own property has been added.
        entity->m_propertiesByName = entity->m_properties;
        std::sort(
            entity->m_propertiesByName.begin(), entity->m_propertiesByName.end(),
            [](const PropertyDescription* a, const PropertyDescription* b) { return a->name() < b->name(); });
        m_entityList.append(entity.get());
        m_entities.push_back(std::move(entity));
    }
    return {};
}

// Runs in passes because each one needs the previous pass done for every relationship. The first
// links destinations and inverses, the second checks pairing and chooses storage, and the third
// copies join-table numbers.
Status ObjectModel::p_resolve() {
    for (const PendingRelationship& pending : m_pending) {
        RelationshipDescription* r = pending.relationship;
        const EntityDescription* destination = entity(pending.destination);
        if (!destination)
            return modelError(
                QStringLiteral("relationship \"%1\" of \"%2\" has the unknown destination \"%3\"")
                    .arg(r->name(), r->entity()->name(), pending.destination));
        // A relationship naming no inverse finds none and fails the load. The inverse may be
        // inherited by the destination.
        const RelationshipDescription* inverse = destination->relationship(pending.inverse);
        if (!inverse)
            return modelError(QStringLiteral("relationship \"%1\" of \"%2\" has no inverse \"%3\" in \"%4\"")
                                  .arg(r->name(), r->entity()->name(), pending.inverse, destination->name()));
        r->m_destination = destination;
        r->m_inverse = inverse;
    }
    for (const PendingRelationship& pending : m_pending) {
        RelationshipDescription* r = pending.relationship;
        const RelationshipDescription* inverse = r->m_inverse;
        // The inverse must point back to r, and its destination must be r's own entity exactly,
        // not a sub-entity or super-entity of it.
        if (inverse->m_inverse != r || r->entity() != inverse->m_destination)
            return modelError(QStringLiteral("relationships \"%1\" and \"%2\" are not each other's inverse")
                                  .arg(r->name(), inverse->name()));
        // The side whose (entity, name) sorts first keeps the column or owns the join table.
        const bool first =
            std::pair(r->entity()->name(), r->name()) < std::pair(inverse->entity()->name(), inverse->name());
        // For a one-to-many pair, the to-one side holds the foreign key. For one-to-one, the
        // first-sorting side holds it. For many-to-many, a join table is used. For example,
        // ("Author","books") sorts before ("Book","author") because "Author" < "Book".
        if (!r->m_toMany && inverse->m_toMany)
            r->m_storage = RelationshipDescription::Storage::ForeignKey;
        else if (r->m_toMany && !inverse->m_toMany)
            r->m_storage = RelationshipDescription::Storage::InverseForeignKey;
        else if (!r->m_toMany)
            r->m_storage = first ? RelationshipDescription::Storage::ForeignKey
                                 : RelationshipDescription::Storage::InverseForeignKey;
        else {
            r->m_storage = RelationshipDescription::Storage::JoinTable;
            r->m_joinOwner = first;
            if (first) {
                // Join tables are numbered in the order their owners are met in m_pending.
                r->m_joinTable = static_cast<int>(m_joinTables.size());
                m_joinTables.append(r);
            }
        }
        // With no explicit value, only the to-many side of a one-to-many pair contains its
        // destination.
        if (!pending.containsGiven) r->m_containsDestination = r->m_toMany && !inverse->m_toMany;
    }
    for (const PendingRelationship& pending : m_pending) {
        RelationshipDescription* r = pending.relationship;
        // Non-owners copy the number in a separate pass because the owner may come later in
        // m_pending than its inverse.
        if (r->m_storage == RelationshipDescription::Storage::JoinTable && !r->m_joinOwner)
            r->m_joinTable = r->m_inverse->m_joinTable;
    }
    m_pending.clear();

    // Columns: every stored attribute and foreign key of a table's entities, in model order.
    std::vector<int> columnCount(m_tables.size(), 0);
    // Columns are numbered per table over own properties only, so an inherited property is not
    // counted twice. Stored means non-transient attributes and relationships holding a foreign
    // key. A parent with attributes (name, age) and a child with (title) gives columns 0, 1 and 2.
    for (const auto& entity : m_entities) {
        for (const auto& property : entity->m_ownProperties) {
            const bool stored = property->isAttribute() ? !property->m_transient
                                                        : property->asRelationship()->storage() ==
                                                              RelationshipDescription::Storage::ForeignKey;
            if (stored) property->m_column = columnCount[entity->tableIndex()]++;
        }
    }
    return {};
}

// The template is copied, so substitution never alters the stored one. A template without a
// predicate is returned unchanged, and a failed substitution is returned as the error.
Result<FetchRequest> ObjectModel::fetchRequestFromTemplate(const QString& name,
                                                           const QVariantMap& variables) const {
    const auto it = m_fetchTemplates.constFind(name);
    if (it == m_fetchTemplates.cend())
        return makeObjectStoreError(ObjectStoreErrorNoSuchObject,
                                    QStringLiteral("The model has no fetch request named \"%1\".").arg(name));
    FetchRequest request = *it;
    if (request.predicate) {
        Result<PredicatePtr> substituted = request.predicate->substituting(variables);
        if (!substituted) return substituted.error();
        request.predicate = *substituted;
    }
    return request;
}

// Each entity is listed with its parent, followed by its own non-transient attributes with their
// type names and its own relationships with destination, cardinality and inverse. The text is
// hashed with SHA-256 as hex. Transient attributes, class names, user info, defaults, delete
// rules, optionality and the model's name and version leave the hash unchanged; reordering
// entities or properties changes it.
void ObjectModel::p_computeHash() {
    QByteArray text;
    for (const EntityDescription* entity : m_entityList) {
        text += "E:" + entity->name().toUtf8() + ':' +
                (entity->superEntity() ? entity->superEntity()->name().toUtf8() : QByteArray()) + '\n';
        for (const PropertyDescription* property : entity->properties()) {
            // Inherited properties are skipped here because they are already listed under the
            // parent's entity line.
            if (property->entity() != entity) continue;
            if (const AttributeDescription* a = property->asAttribute()) {
                if (a->isTransient()) continue;
                text += "A:" + a->name().toUtf8() + ':' + AttributeDescription::typeName(a->type()).toUtf8() +
                        '\n';
            } else {
                const RelationshipDescription* r = property->asRelationship();
                text += "R:" + r->name().toUtf8() + ':' + r->destinationEntity()->name().toUtf8() + ':' +
                        (r->isToMany() ? "many" : "one") + ':' + r->inverseRelationship()->name().toUtf8() +
                        '\n';
            }
        }
    }
    m_versionHash = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

// These names go into the hash text, so renaming one changes the version hash of every model using
// that type.
QString AttributeDescription::typeName(AttributeType type) {
    switch (type) {
        case AttributeType::String:
            return QStringLiteral("string");
        case AttributeType::Integer64:
            return QStringLiteral("int64");
        case AttributeType::Double:
            return QStringLiteral("double");
        case AttributeType::Boolean:
            return QStringLiteral("bool");
        case AttributeType::Date:
            return QStringLiteral("date");
        case AttributeType::Binary:
            return QStringLiteral("binary");
        case AttributeType::Transformable:
            return QStringLiteral("transformable");
    }
    return {};
}

namespace {
// Numeric means integral per isIntegralType, double or float.
bool isNumeric(int id) {
    return isIntegralType(id) || id == QMetaType::Double || id == QMetaType::Float;
}
}  // namespace

// Converts numbers, and bools for the numeric types, into the attribute's own storage type.
// Invalid values, values already of that type, strings and all other kinds come back unchanged for
// acceptsValue to judge: "5" stays a string. For a Boolean attribute, any non-zero number becomes
// true, so 0.5 gives true.
QVariant AttributeDescription::coerced(const QVariant& value) const {
    if (!value.isValid()) return value;
    const int id = value.metaType().id();
    switch (m_type) {
        case AttributeType::Integer64:
            if (id != QMetaType::LongLong && (isNumeric(id) || id == QMetaType::Bool))
                return value.toLongLong();
            break;
        case AttributeType::Double:
            if (id != QMetaType::Double && (isNumeric(id) || id == QMetaType::Bool)) return value.toDouble();
            break;
        case AttributeType::Boolean:
            if (id != QMetaType::Bool && isNumeric(id)) return value.toDouble() != 0.0;
            break;
        default:
            break;
    }
    return value;
}

// Requires the exact storage type; an invalid value, meaning no value, is always accepted. An int
// passes an Integer64 attribute only after coerced has turned it into a qint64. A date must also
// be valid, and Transformable accepts anything.
bool AttributeDescription::acceptsValue(const QVariant& value) const {
    if (!value.isValid()) return true;
    const int id = value.metaType().id();
    switch (m_type) {
        case AttributeType::String:
            return id == QMetaType::QString;
        case AttributeType::Integer64:
            return id == QMetaType::LongLong;
        case AttributeType::Double:
            return id == QMetaType::Double;
        case AttributeType::Boolean:
            return id == QMetaType::Bool;
        case AttributeType::Date:
            return id == QMetaType::QDateTime && static_cast<const QDateTime*>(value.constData())->isValid();
        case AttributeType::Binary:
            return id == QMetaType::QByteArray;
        case AttributeType::Transformable:
            return true;
    }
    return false;
}

}  // namespace platform
