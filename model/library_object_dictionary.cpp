// The dictionary forms of library objects: property lists, copies and sync records.

#include "model/library_object.h"

#include "foundation/data_additions.h"
#include "model/json_friendly.h"
#include "model/managed_object_context.h"
#include "model/record_keys.h"
#include "model/uid.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/objectstore/object_model.h"
#include "platform/transformers/value_transformer.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using platform::AttributeDescription;
using platform::AttributeType;
using platform::ManagedObject;
using platform::PropertyDescription;
using platform::RelationshipDescription;

namespace {

using TDRecordKeys::kContents;
using TDRecordKeys::kUID;

// A property with no user info takes part unless it is transient. Otherwise the ExcludeFromPlist
// flag always keeps it out, and a transient property takes part only when that marker's value is
// exactly "NO". Example: a transient attribute whose user info lacks the marker is left out.
bool takesPartInPropertyList(const PropertyDescription* property) {
    if (property->userInfo().isEmpty()) return !property->isTransient();
    if (property->userInfoFlag(TDExcludeFromPlistKey)) return false;
    return !property->isTransient() || property->userInfoValue(TDExcludeFromPlistKey) == QLatin1String("NO");
}

bool isPropertyExcludedFromSync(const PropertyDescription* property) {
    return property->userInfoFlag(TDExcludeFromSyncKey);
}

// Gives each property one flat index: attributes at their slots from 0, then to-one relationships,
// then to-many ones. Example: with 5 attribute slots and 2 to-one slots, to-one slot 1 is index 6
// and to-many slot 0 is index 7.
int entryIndex(const platform::EntityDescription* entity, const PropertyDescription* property) {
    if (property->isAttribute()) return property->slot();
    const int afterAttributes = entity->attributeSlotCount();
    return property->asRelationship()->isToMany()
               ? afterAttributes + entity->toOneSlotCount() + property->slot()
               : afterAttributes + property->slot();
}

// Transformable attributes hold archived bytes; any key ending in "Data" is treated as data too,
// even one that names no attribute.
bool holdsDataByName(const AttributeDescription* attribute, const QString& key) {
    return (attribute && attribute->type() == AttributeType::Transformable) ||
           key.endsWith(QLatin1String("Data"));
}

// Judged by name alone: any key ending in "Date".
bool holdsDateByName(const QString& key) {
    return key.endsWith(QLatin1String("Date"));
}

// What the user info says of each property of an entity (by entryIndex), read once per entity rather
// than searched for every property of every record.
struct PropertyListRoles {
    // Indexed by entryIndex, like excludedFromSync.
    std::vector<bool> takesPart;
    std::vector<bool> excludedFromSync;
    // Those of a form that a record never carries.
    std::vector<const PropertyDescription*> keptOutOfSync;
    // By attribute slot: whether a record's value is base64 text of data, or seconds of a date.
    std::vector<bool> holdsData;
    std::vector<bool> holdsDate;
    // By attribute slot: the creation and modified dates, which a form without them leaves as they are.
    std::vector<bool> keptWhenAbsent;

    explicit PropertyListRoles(const platform::EntityDescription* entity) {
        // Sized to cover every flat index, so both flag vectors can be read for any property of
        // the entity.
        const auto count = static_cast<size_t>(entity->attributeSlotCount() + entity->toOneSlotCount() +
                                               entity->toManySlotCount());
        takesPart.assign(count, false);
        excludedFromSync.assign(count, false);
        for (const PropertyDescription* property : entity->properties()) {
            const auto index = static_cast<size_t>(entryIndex(entity, property));
            takesPart[index] = takesPartInPropertyList(property);
            excludedFromSync[index] = isPropertyExcludedFromSync(property);
            // A property that takes part in a form but is excluded from sync is listed here;
            // updateFromSyncDictionaryRepresentation puts this side's values back for these.
            if (takesPart[index] && excludedFromSync[index]) keptOutOfSync.push_back(property);
        }
        // Filled in the order of attributes(); the readers index these vectors by attribute slot.
        for (const AttributeDescription* attribute : entity->attributes()) {
            holdsData.push_back(holdsDataByName(attribute, attribute->name()));
            holdsDate.push_back(holdsDateByName(attribute->name()));
            // Only createdDate and modifiedDate are kept when absent.
            keptWhenAbsent.push_back(attribute->name() == QLatin1String("createdDate") ||
                                     attribute->name() == QLatin1String("modifiedDate"));
        }
    }
    bool takesPartOf(const platform::EntityDescription* entity, const PropertyDescription* property) const {
        return takesPart[static_cast<size_t>(entryIndex(entity, property))];
    }
    bool isExcludedFromSync(const platform::EntityDescription* entity,
                            const PropertyDescription* property) const {
        return excludedFromSync[static_cast<size_t>(entryIndex(entity, property))];
    }
};

// Kept per model and entity for the thread: records of several entities come interleaved. Shared, so
// that a caller keeps its entity's roles while a form read inside its own reading asks for others.
std::shared_ptr<const PropertyListRoles> rolesOf(const platform::EntityDescription* entity) {
    using Roles = std::vector<std::shared_ptr<const PropertyListRoles>>;
    // Each thread keeps its own cache, keyed first by the model's serial and then by entity index.
    thread_local QHash<quint64, Roles> byModel;
    const quint64 serial = entity->model()->serial();
    // Models of libraries closed long ago are let go.
    if (!byModel.contains(serial) && byModel.size() >= 4) byModel.clear();
    Roles& roles = byModel[serial];
    const auto index = static_cast<size_t>(entity->index());
    // Grows the model's vector so the entity's index fits; entities not yet asked for stay null.
    if (roles.size() <= index) roles.resize(index + 1);
    // Built on first request. The returned shared_ptr keeps the roles alive even if a later call
    // clears the cache.
    if (!roles[index]) roles[index] = std::make_shared<const PropertyListRoles>(entity);
    return roles[index];
}

bool isOfType(const QVariant& value, int type) {
    // Compares exact type ids without conversion: an int is not of type double.
    return value.metaType().id() == type;
}

bool isInteger(const QVariant& value) {
    // Only the integer types listed count; bool, char and floating types do not.
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

// Booleans are not numbers here: a flag where a number belongs is a wrong type.
bool isNumber(const QVariant& value) {
    return isInteger(value) || isOfType(value, QMetaType::Double) || isOfType(value, QMetaType::Float);
}

// A sync record's explicit "no value" (JSON null).
bool isExplicitlyEmpty(const QVariant& value) {
    // Both a missing entry (an invalid QVariant) and a QVariant holding nullptr count as empty.
    return !value.isValid() || isOfType(value, QMetaType::Nullptr);
}

bool isList(const QVariant& value) {
    // A string list is accepted as well as a variant list.
    return isOfType(value, QMetaType::QVariantList) || isOfType(value, QMetaType::QStringList);
}

QString identifierOf(const ManagedObject* object) {
    // A null object gives a null string.
    return object ? object->primitiveValue(kUID).toString() : QString();
}

// Builds a malformed-dictionary error that names the key, the entity and what was expected; the
// key and entity are also put in userInfo.
TDError malformed(const platform::EntityDescription* entity, const QString& key, const QString& expected) {
    TDError error = TDError::make(TDDictionaryRepresentationErrorMalformed,
                                  QStringLiteral("The value of \"%1\" in the dictionary of a %2 is not %3.")
                                      .arg(key, entity->name(), expected));
    error.domain = TDDictionaryRepresentationErrorDomain;
    error.userInfo.insert(QStringLiteral("key"), key);
    error.userInfo.insert(QStringLiteral("entity"), entity->name());
    return error;
}

// Returns the value as a qint64, or nothing. Unsigned values above qint64's maximum are rejected,
// and floating values must be finite, whole and in range. Examples: 3.0 gives 3, 3.5 gives
// nothing, and true gives nothing because booleans are not numbers.
std::optional<qint64> wholeNumber(const QVariant& value) {
    if (isOfType(value, QMetaType::ULongLong) || isOfType(value, QMetaType::ULong)) {
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return value.toLongLong();
    }
    if (isInteger(value)) return value.toLongLong();
    if (!isNumber(value)) return std::nullopt;
    const double number = value.toDouble();
    // 2^63 itself is out of range; every double below it converts exactly.
    constexpr double kLimit = 9223372036854775808.0;
    // -kLimit is qint64's minimum and is let through; kLimit itself is not.
    if (!std::isfinite(number) || std::trunc(number) != number || number >= kLimit || number < -kLimit)
        return std::nullopt;
    return qint64(number);
}

// The value of a form in the attribute's own type: nil stays nil, anything of another type is an error.
Result<QVariant> checkedAttributeValue(const platform::EntityDescription* entity,
                                       const AttributeDescription* attribute, const QVariant& value) {
    // A missing entry or a JSON null becomes an invalid QVariant, which the caller replaces with
    // the default or skips.
    if (isExplicitlyEmpty(value)) return QVariant();
    const QString& key = attribute->name();
    switch (attribute->type()) {
        case AttributeType::String:
            if (isOfType(value, QMetaType::QString)) return value;
            return malformed(entity, key, QStringLiteral("a string"));
        case AttributeType::Integer64:
            // Example: 42.0 from a JSON reader becomes the integer 42.
            if (const std::optional<qint64> number = wholeNumber(value)) return QVariant(*number);
            return malformed(entity, key, QStringLiteral("a whole number"));
        case AttributeType::Double:
            // Any integer or floating value is turned into a double; NaN and infinities are
            // rejected.
            if (isNumber(value) && std::isfinite(value.toDouble())) return QVariant(value.toDouble());
            return malformed(entity, key, QStringLiteral("a finite number"));
        case AttributeType::Boolean:
            if (isOfType(value, QMetaType::Bool)) return value;
            // Integers are accepted as flags: 0 gives false, any other value gives true. Doubles
            // are rejected.
            if (isInteger(value)) return QVariant(value.toLongLong() != 0);
            return malformed(entity, key, QStringLiteral("a boolean"));
        case AttributeType::Date:
            // Only an actual valid QDateTime passes; seconds must already have been turned into
            // dates, as p_plistFriendlyValue does for sync records.
            if (isOfType(value, QMetaType::QDateTime) && value.toDateTime().isValid()) return value;
            return malformed(entity, key, QStringLiteral("a date"));
        case AttributeType::Binary:
            if (isOfType(value, QMetaType::QByteArray)) return value;
            return malformed(entity, key, QStringLiteral("data"));
        case AttributeType::Transformable: {
            if (!isOfType(value, QMetaType::QByteArray))
                return malformed(entity, key, QStringLiteral("archived data"));
            const QByteArray data = value.toByteArray();
            // Empty data means no value rather than a decoding error.
            if (data.isEmpty()) return QVariant();
            // Only the attribute's own transformer decodes it: no other reader ever sees these bytes.
            const auto transformer = platform::valueTransformerForName(attribute->valueTransformerName());
            // A missing transformer, or one that cannot reverse, is reported under the
            // transformer's name.
            if (!transformer || !transformer->allowsReverseTransformation())
                return malformed(entity, key,
                                 QStringLiteral("readable: there is no value transformer named \"%1\"")
                                     .arg(attribute->valueTransformerName()));
            QVariant decoded = transformer->reverseTransformedValue(data);
            if (!decoded.isValid())
                return malformed(
                    entity, key,
                    QStringLiteral("data that \"%1\" decodes").arg(attribute->valueTransformerName()));
            return decoded;
        }
    }
    // Reached only for a type the switch does not handle.
    return malformed(entity, key, QStringLiteral("of a known type"));
}

// Each property's entry in a form, found in one walk of both, as both are in the order of their
// names: a merge reads thousands of forms. Attributes by slot, then to-one and to-many relationships
// by slot (entryIndex).
QVarLengthArray<const QVariant*, 64> entriesOfProperties(const platform::EntityDescription* entity,
                                                         const QVariantMap& form) {
    // One slot per flat index, null where the form has no entry for the property.
    QVarLengthArray<const QVariant*, 64> entries(
        entity->attributeSlotCount() + entity->toOneSlotCount() + entity->toManySlotCount(), nullptr);
    const QList<const PropertyDescription*>& properties = entity->propertiesByName();
    auto property = properties.cbegin();
    // Merges two name-ordered sequences. Example: form keys {"a","c"} and properties {"b","c"}:
    // "a" < "b" moves past the entry, "c" > "b" moves past the property, and "c" == "c" records
    // the entry. Keys that name no property are skipped.
    for (auto entry = form.cbegin(); entry != form.cend() && property != properties.cend();) {
        const int order = QString::compare(entry.key(), (*property)->name());
        if (order < 0) {
            ++entry;
        } else if (order > 0) {
            ++property;
        } else {
            entries[entryIndex(entity, *property)] = &entry.value();
            ++entry;
            ++property;
        }
    }
    return entries;
}

}  // namespace

QVariant TDLibraryObject::valueForAttributeDescription(const AttributeDescription* attribute) const {
    // The result is the form written out: an invalid value stays invalid, booleans become bool,
    // and transformable values are archived to bytes.
    const QVariant& stored = primitiveValue(attribute);
    if (!stored.isValid()) return stored;
    switch (attribute->type()) {
        case AttributeType::Boolean:
            // Normalised with toBool, so the form always holds a bool here.
            return stored.toBool();
        case AttributeType::Transformable: {
            const auto transformer = platform::valueTransformerForName(attribute->valueTransformerName());
            const QVariant data = transformer ? transformer->transformedValue(stored) : QVariant();
            // A missing transformer or output that is not bytes leaves the attribute out rather
            // than writing something that cannot be read back.
            if (!isOfType(data, QMetaType::QByteArray)) {
                logWithLevel(TDLogError, "ERROR",
                             "Could not archive the value of \"%@\" with \"%@\"; it is left out.",
                             attribute->name(), attribute->valueTransformerName());
                return {};
            }
            return data;
        }
        default:
            return stored;
    }
}

// Properties are visited by name, so every key goes in at the end of the map without a search; this
// runs for every object of every backup.
QVariantMap TDLibraryObject::propertyListRepresentation(bool includeRelationships) const {
    QVariantMap plist;
    const std::shared_ptr<const PropertyListRoles> roles = rolesOf(entity());
    for (const PropertyDescription* property : entity()->propertiesByName()) {
        // Properties that do not take part are never written.
        if (!roles->takesPartOf(entity(), property)) continue;
        if (const AttributeDescription* attribute = property->asAttribute()) {
            const QVariant& stored = primitiveValue(attribute);
            // Unset values and values equal to the default are left out; reading a form restores
            // missing attributes to their default, so the round trip keeps them.
            if (!stored.isValid() || stored == attribute->defaultValue()) continue;
            QVariant written = valueForAttributeDescription(attribute);
            // Inserting at the end is valid because properties arrive in name order. A value that
            // failed to archive is left out.
            if (written.isValid()) plist.insert(plist.cend(), attribute->name(), std::move(written));
            continue;
        }
        if (!includeRelationships) continue;
        const RelationshipDescription* relationship = property->asRelationship();
        if (!relationship->isToMany()) {
            // A to-one is written as its target's UID; no target, or an empty UID, writes nothing.
            QString identifier = identifierOf(object(relationship));
            if (!identifier.isEmpty())
                plist.insert(plist.cend(), relationship->name(), std::move(identifier));
            continue;
        }
        const platform::ObjectSet& members = objects(relationship);
        QStringList identifiers;
        identifiers.reserve(members.size());
        for (const ManagedObject* member : members) {
            QString identifier = identifierOf(member);
            // Members without a UID are dropped; if none remain, the key is left out.
            if (!identifier.isEmpty()) identifiers.append(std::move(identifier));
        }
        if (identifiers.isEmpty()) continue;
        // Sorted, so that two writes of the same object compare equal.
        TDStableSortByUID(identifiers,
                          [](const QString& identifier) -> const QString& { return identifier; });
        plist.insert(plist.cend(), relationship->name(),
                     QVariantList(identifiers.cbegin(), identifiers.cend()));
    }
    return plist;
}

QVariantMap TDLibraryObject::propertyListRepresentation() const {
    return propertyListRepresentation(true);
}

QVariantMap TDLibraryObject::propertyListRepresentationForCopying() const {
    // With these keys removed, applying the copy to an object keeps that object's own UID and its
    // dates when it already has them.
    QVariantMap plist = propertyListRepresentation(false);
    for (const QString& key : {kUID, QStringLiteral("createdDate"), QStringLiteral("modifiedDate")})
        plist.remove(key);
    return plist;
}

Result<TDPropertyListUpdate> TDLibraryObject::p_propertyListUpdate(const QVariantMap& dictionary,
                                                                   const QString& ownKey) const {
    // Builds a plan without changing anything, so any error leaves the object untouched.
    TDPropertyListUpdate update;
    if (const auto uidEntry = dictionary.constFind(kUID); uidEntry != dictionary.cend()) {
        // The uid entry is optional, but when present it must be a non-empty string.
        if (!isOfType(*uidEntry, QMetaType::QString) || uidEntry->toString().isEmpty())
            return malformed(entity(), kUID, QStringLiteral("a non-empty string"));
        update.uid = uidEntry->toString();
    }

    const QVarLengthArray<const QVariant*, 64> entries = entriesOfProperties(entity(), dictionary);
    // Told apart by description, not by name: a merge reads thousands of records.
    const PropertyDescription* uidProperty = entity()->property(kUID);
    // ownKey names a property this method leaves alone for the entity to read itself.
    const PropertyDescription* ownProperty = ownKey.isEmpty() ? nullptr : entity()->property(ownKey);
    // Sized once: its values would be copied, not moved, each time it grew.
    update.attributes.reserve(entity()->attributes().size());
    const std::shared_ptr<const PropertyListRoles> roles = rolesOf(entity());
    for (const AttributeDescription* attribute : entity()->attributes()) {
        // An attribute's entry is at its slot.
        const auto index = static_cast<size_t>(attribute->slot());
        // The UID is handled above, the entity's own key is left to the entity, and properties
        // that do not take part are skipped.
        if (attribute == uidProperty || attribute == ownProperty || !roles->takesPart[index]) continue;
        const QVariant* entry = entries[static_cast<qsizetype>(index)];
        // A form without the dates (a copy, a record of an earlier build) leaves the object's own, those of
        // its insertion; an object of a record has none yet and takes the present.
        if (roles->keptWhenAbsent[index] && (!entry || isExplicitlyEmpty(*entry))) {
            // Example: a copy without dates applied to an existing object leaves its dates as they
            // are. An object just made from a record has none, so it gets the present.
            if (primitiveValue(attribute).isValid()) continue;
            update.attributes.emplaceBack(
                TDPropertyListUpdate::AttributeValue{attribute, TDClock::currentDateTime()});
            continue;
        }
        // A missing entry is checked as an invalid QVariant and comes back invalid.
        Result<QVariant> checked = checkedAttributeValue(entity(), attribute, entry ? *entry : QVariant());
        if (!checked) return checked.error();
        QVariant target = std::move(*checked);
        // Example: a missing Integer64 with default 0 is planned as 0. With no default and not
        // optional it is skipped, so the current value stays. With no default and optional it is
        // planned as invalid, which clears it.
        if (!target.isValid()) {
            if (attribute->defaultValue().isValid())
                target = attribute->defaultValue();
            else if (!attribute->isOptional())
                continue;
        }
        update.attributes.emplaceBack(TDPropertyListUpdate::AttributeValue{attribute, std::move(target)});
    }

    for (const RelationshipDescription* relationship : entity()->relationships()) {
        const QString& key = relationship->name();
        if (relationship == ownProperty) continue;
        const int index = entryIndex(entity(), relationship);
        const QVariant* entry = entries[index];
        // A relationship with no entry is left unchanged; only present entries, null ones
        // included, produce a change.
        if (!roles->takesPart[static_cast<size_t>(index)] || !entry) continue;
        const QString destination = relationship->destinationEntity()->name();
        if (relationship->isToMany()) {
            QStringList identifiers;
            // A null entry leaves the list empty, which clears the to-many.
            if (!isExplicitlyEmpty(*entry)) {
                if (!isList(*entry))
                    return malformed(entity(), key, QStringLiteral("an array of identifiers"));
                // Nested dictionaries are skipped here; any element that is neither a string nor a
                // dictionary is an error.
                for (const QVariant& element : entry->toList()) {
                    if (isOfType(element, QMetaType::QString))
                        identifiers.append(element.toString());
                    else if (!isOfType(element, QMetaType::QVariantMap))  // nested forms are the entity's own
                        return malformed(entity(), key, QStringLiteral("an array of identifiers"));
                }
            }
            TDPropertyListUpdate::RelationshipValue change{key, true, {}, {}};
            // Identifiers that name no object give nothing, so the planned set holds only the
            // members found.
            for (TDLibraryObject* found : p_objectsForEntityName(destination, identifiers))
                change.objects.append(found);
            update.relationships.append(change);
            continue;
        }
        // A null entry clears the to-one.
        if (isExplicitlyEmpty(*entry)) {
            update.relationships.append({key, false, {}, {}});
            continue;
        }
        if (isOfType(*entry, QMetaType::QVariantMap)) continue;  // a nested form, the entity's own
        if (!isOfType(*entry, QMetaType::QString))
            return malformed(entity(), key, QStringLiteral("an identifier"));
        const QString identifier = entry->toString();
        // An empty identifier, or the current target's own, plans no change.
        if (identifier.isEmpty() || identifier == identifierOf(object(key))) continue;
        TDPropertyListUpdate::RelationshipValue change{key, false, identifier, {}};
        // The identifier is kept even when no object is found; applying such a plan then sets the
        // relationship to null.
        if (TDLibraryObject* found = p_objectForEntityName(destination, identifier))
            change.objects.append(found);
        update.relationships.append(change);
    }
    return update;
}

void TDLibraryObject::p_applyPropertyListUpdate(const TDPropertyListUpdate& update) {
    // Only values that differ from the current ones are written.
    if (update.uid && uid() != *update.uid) setValue(kUID, *update.uid);
    for (const TDPropertyListUpdate::AttributeValue& attribute : update.attributes)
        if (primitiveValue(attribute.attribute) != attribute.value)
            setValue(attribute.attribute->name(), attribute.value);

    for (const TDPropertyListUpdate::RelationshipValue& relationship : update.relationships) {
        if (!relationship.toMany) {
            ManagedObject* current = object(relationship.key);
            ManagedObject* target = relationship.objects.value(0, nullptr);
            // An empty identifier means the plan clears the relationship.
            if (relationship.identifier.isEmpty()) {
                if (current) setObject(relationship.key, nullptr);
            } else if (current != target && identifierOf(current) != relationship.identifier) {
                setObject(relationship.key, target);
            }
            continue;
        }
        // Through the to-many mutators, so that entities keep their own upkeep.
        const QList<ManagedObject*> current = objectList(relationship.key);
        const QSet<ManagedObject*> wanted(relationship.objects.cbegin(), relationship.objects.cend());
        const QSet<ManagedObject*> present(current.cbegin(), current.cend());
        // Current members not wanted are removed, and wanted members not present are added once
        // each. Added members keep the plan's order, so an identifier listed twice adds its object
        // only once.
        QList<ManagedObject*> removed;
        for (ManagedObject* member : current)
            if (!wanted.contains(member)) removed.append(member);
        QList<ManagedObject*> added;
        QSet<ManagedObject*> seen = present;  // a set: a restored list may hold a hundred thousand tasks
        for (ManagedObject* member : relationship.objects)
            if (!seen.contains(member)) {
                seen.insert(member);
                added.append(member);
            }
        // Removals go before additions.
        if (!removed.isEmpty()) removeObjects(relationship.key, removed);
        if (!added.isEmpty()) addObjects(relationship.key, added);
    }
}

Status TDLibraryObject::updateFromPropertyListRepresentation(const QVariantMap& dictionary) {
    Result<TDPropertyListUpdate> update = p_propertyListUpdate(dictionary);
    if (!update) return update.error();
    p_applyPropertyListUpdate(*update);
    return {};
}

QVariantMap TDLibraryObject::syncDictionaryRepresentation() const {
    // Starts from the full form with relationships, then drops every property excluded from sync.
    QVariantMap contents = propertyListRepresentation();
    const std::shared_ptr<const PropertyListRoles> roles = rolesOf(entity());
    for (const PropertyDescription* property : entity()->properties())
        if (roles->isExcludedFromSync(entity(), property)) contents.remove(property->name());
    // An emptied relationship is said explicitly: left out, the other side would keep what it had.
    for (const RelationshipDescription* relationship : entity()->relationships()) {
        // Properties that do not take part or are excluded from sync are never added back.
        // Example: an empty to-many goes out as [] and a missing to-one as null.
        if (!roles->takesPartOf(entity(), relationship) ||
            roles->isExcludedFromSync(entity(), relationship) || contents.contains(relationship->name()))
            continue;
        contents.insert(relationship->name(),
                        relationship->isToMany() ? QVariant(QVariantList()) : QVariant::fromValue(nullptr));
    }
    // The form is wrapped under kContents and converted by TDMakeJSONFriendly.
    return TDMakeJSONFriendly(QVariantMap{{kContents, contents}}).toMap();
}

Status TDLibraryObject::updateFromSyncDictionaryRepresentation(QVariantMap record) {
    // Contents that are not a dictionary are rejected before anything is taken out of the record.
    if (const auto contents = record.constFind(kContents);
        contents != record.cend() && !isOfType(*contents, QMetaType::QVariantMap))
        return malformed(entity(), kContents, QStringLiteral("a dictionary"));
    // The contents become the form, in place, with the record's own keys where the contents lack
    // them: a merge reads thousands of records. Worked on as a plain map, which the shared one would
    // check for sharing at every step.
    std::map<QString, QVariant> form = takeRecordContents(record).toStdMap();
    // try_emplace keeps the contents' value when both have a key. Example: {contents: {title:
    // "A"}, title: "B", x: 1} gives {title: "A", x: 1}, since the contents entry itself was
    // already removed.
    for (auto it = record.cbegin(); it != record.cend(); ++it) form.try_emplace(it.key(), *it);
    const std::shared_ptr<const PropertyListRoles> roles = rolesOf(entity());
    for (auto& [key, value] : form) {
        // Attributes take their data and date flags from the roles by slot; other keys fall back
        // to the naming rules.
        const AttributeDescription* attribute = entity()->attribute(key);
        const auto slot = attribute ? static_cast<size_t>(attribute->slot()) : 0;
        // Base64 text becomes bytes and numbers of seconds become dates, so the checks of the
        // property-list update accept them.
        value = p_plistFriendlyValue(key, value,
                                     attribute ? roles->holdsData[slot] : holdsDataByName(nullptr, key),
                                     attribute ? roles->holdsDate[slot] : holdsDateByName(key));
    }
    // A record never carries what is kept out of sync: this side keeps its own values of those.
    for (const PropertyDescription* property : roles->keptOutOfSync) {
        // The record's value is discarded. An attribute gets its current value put back when it
        // has one, so the update leaves it equal; a relationship is simply absent, so the update
        // leaves it alone.
        form.erase(property->name());
        if (const AttributeDescription* attribute = property->asAttribute()) {
            QVariant kept = valueForAttributeDescription(attribute);
            if (kept.isValid()) form.insert_or_assign(attribute->name(), std::move(kept));
        }
    }
    // Any error comes from the property-list update and leaves the object unchanged.
    return updateFromPropertyListRepresentation(QVariantMap(std::move(form)));
}

QVariantMap TDLibraryObject::takeRecordContents(QVariantMap& record) {
    const auto contents = record.find(kContents);
    if (contents == record.end()) return {};
    // The entry is emptied before it is erased, so the contents are moved out rather than copied
    // while still referenced. Contents that are not a map come out as an empty map.
    QVariantMap taken = std::exchange(*contents, QVariant()).toMap();
    record.erase(contents);
    return taken;
}

QVariant TDLibraryObject::makePlistFriendly(const QVariant& container) const {
    // Lists are converted element by element and maps key by key; any other value is returned as
    // it is.
    if (isOfType(container, QMetaType::QVariantList)) {
        QVariantList list = container.toList();
        for (qsizetype i = list.size() - 1; i >= 0; --i) list[i] = makePlistFriendly(list[i]);
        return list;
    }
    if (!isOfType(container, QMetaType::QVariantMap)) return container;
    QVariantMap map = container.toMap();
    // Each value is converted by its own key; nested lists and maps are reached again through
    // makePlistFriendly.
    for (auto it = map.begin(); it != map.end(); ++it) *it = p_plistFriendlyValue(it.key(), *it);
    return map;
}

QVariant TDLibraryObject::p_plistFriendlyValue(const QString& key, const QVariant& value) const {
    // Looks up the attribute by key; keys that name no attribute are judged by their names only.
    return p_plistFriendlyValue(key, value, holdsDataByName(entity()->attribute(key), key),
                                holdsDateByName(key));
}

QVariant TDLibraryObject::p_plistFriendlyValue(const QString& key, const QVariant& value, bool holdsData,
                                               bool holdsDate) const {
    // Only strings are decoded. Bytes already present under a data key fall through unchanged.
    // Text that is not strict base64 stays a string, which the attribute checks then reject.
    if (holdsData && isOfType(value, QMetaType::QString)) {
        Result<QByteArray> data = dataWithBase64EncodedStringStrict(value.toString());
        if (data) return *data;
        logWithLevel(TDLogWarning, "WARNING", "Skipping the value of \"%@\": it is not base64 text.", key);
        return value;
    }
    // Null and missing values stay as they are. Numbers are read as seconds since the reference
    // date; anything else is logged and left alone.
    if (holdsDate) {
        if (isExplicitlyEmpty(value)) return value;
        const std::optional<QDateTime> date =
            isNumber(value) ? TDDateWithTimeIntervalSinceReferenceDate(value.toDouble()) : std::nullopt;
        if (date) return *date;
        logWithLevel(TDLogWarning, "WARNING",
                     "Skipping the value of \"%@\": a date is read only from a number of seconds.", key);
        return value;
    }
    // Values that are neither data nor dates are only recursed into when they are lists or maps.
    return makePlistFriendly(value);
}

QList<TDLibraryObject*> TDLibraryObject::p_objectsForEntityName(const QString& entityName,
                                                                const QStringList& identifiers) const {
    QList<TDLibraryObject*> found;
    platform::ManagedObjectContext* context = managedObjectContext();
    // No context or no identifiers gives an empty list.
    if (!context || identifiers.isEmpty()) return found;
    TDManagedObjectContext* cache = libraryContext();
    const bool caching = cache && cache->isCachingObjects();
    // When the name is not in the model, this is null; no cached object then matches, and every
    // identifier is fetched.
    const platform::EntityDescription* wanted = entity()->model()->entity(entityName);

    QStringList toFetch = identifiers;
    if (caching) {
        // Walked backwards so that removeAt does not shift indices still to visit. Cache hits are
        // therefore appended in reverse order, and deleted objects or objects of another entity
        // are left to be fetched.
        for (qsizetype i = toFetch.size() - 1; i >= 0; --i) {
            auto* cached = dynamic_cast<TDLibraryObject*>(cache->cachedObjectForUID(toFetch[i]));
            if (!cached || cached->isDeleted() || !wanted || !cached->entity()->isKindOfEntity(wanted))
                continue;
            found.append(cached);
            toFetch.removeAt(i);
        }
    }
    // With a complete cache, a miss means no such object exists, so nothing is fetched.
    if (toFetch.isEmpty() || (caching && cache->isObjectLookupCacheComplete())) return found;

    // By the UID index: a UID named twice gives its objects once, all in the order of the table.
    QList<TDLibraryObject*> fetched;
    QSet<QString> looked;
    for (const QString& identifier : std::as_const(toFetch)) {
        // Duplicate identifiers are fetched only once.
        if (looked.contains(identifier)) continue;
        looked.insert(identifier);
        const Result<QList<ManagedObject*>> objects =
            context->objectsWithIndexedValue(entityName, identifier);
        // A failed fetch is reported, and only the cache hits found so far are returned.
        if (!objects) {
            handleError(objects.error());
            return found;
        }
        // Results that are not library objects are dropped.
        for (ManagedObject* object : *objects)
            if (auto* libraryObject = dynamic_cast<TDLibraryObject*>(object)) fetched.append(libraryObject);
    }
    std::sort(fetched.begin(), fetched.end(), [](const TDLibraryObject* a, const TDLibraryObject* b) {
        return a->primaryKey() < b->primaryKey();
    });
    // Fetched objects are cached under their own UIDs and follow the cache hits in the result.
    for (TDLibraryObject* libraryObject : std::as_const(fetched)) {
        if (caching) cache->cacheObject(libraryObject, libraryObject->uid());
        found.append(libraryObject);
    }
    return found;
}

TDLibraryObject* TDLibraryObject::p_objectForEntityName(const QString& entityName,
                                                        const QString& identifier) const {
    const QList<TDLibraryObject*> found = p_objectsForEntityName(entityName, {identifier});
    // Of several matches, the last is returned: a cache hit when one was found, otherwise the
    // fetched object with the highest primary key.
    return found.isEmpty() ? nullptr : found.last();
}
