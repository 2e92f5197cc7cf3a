/*
 * Holds an object's relationship slots and its attribute values, and sends every change on to its
 * context. The constructor takes one block for the to-many sets and to-one pointers, from the
 * context's arena when it gives one, and otherwise from the heap with room for every attribute
 * after them. Attribute values are kept sparse. m_valueIndex maps a slot to its place in m_values,
 * and text read from the store is decoded on the first read through p_attribute. Values lie in one
 * of three places: the end of the slot block, an arena block taken by p_adoptStoredValues, or a
 * heap block of their own after p_growValues.
 */
#include "platform/objectstore/managed_object.h"

#include "platform/base/log.h"
#include "platform/objectstore/change_record.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/objectstore/persistent_store_coordinator.h"

#include <memory>

namespace platform {

namespace {

// The slot block's layout: to-many sets, then to-one targets, then (for an object made outside a load)
// room for every attribute's value.
static_assert(alignof(ObjectSet) >= alignof(ManagedObject*) && alignof(ManagedObject*) >= alignof(QVariant));
// Together with the assert above, this keeps the to-one pointers after the sets aligned, and the
// values after the pointers aligned too.
static_assert(sizeof(ObjectSet) % alignof(ManagedObject*) == 0);

// For example, 2 to-many and 3 to-one slots take 2 * sizeof(ObjectSet) + 3 *
// sizeof(ManagedObject*) bytes, with 8-byte pointers adding 24.
size_t relationshipBlockSize(const EntityDescription* entity) {
    return sizeof(ObjectSet) * static_cast<size_t>(entity->toManySlotCount()) +
           sizeof(ManagedObject*) * static_cast<size_t>(entity->toOneSlotCount());
}

// A block of values the object no longer uses: one of its own is freed; the room at the end of its own
// slot block goes with that block; one in its context's arena stays until the arena lets go of every block,
// so it is given back to the arena, which has a read of it reported.
void giveUpValueBlock(QVariant* values, int capacity, bool onHeap, ManagedObject* const* ownBlockEnd) {
    // Values that start at ownBlockEnd lie inside the object's own slot block and are freed with
    // it, so nothing is freed here. A null block is skipped.
    if (onHeap)
        ::operator delete(static_cast<void*>(values));
    else if (values && static_cast<void*>(values) != static_cast<const void*>(ownBlockEnd))
        SlotArena::giveBack(values, sizeof(QVariant) * static_cast<size_t>(capacity));
}

}  // namespace

// Default-constructed and so invalid. It is returned by reference for every absent value, so
// callers always get a reference that outlives the call.
const QVariant ManagedObject::s_noValue;

// The StoredText is copied out first because assigning to `value` destroys the variant that holds
// it. Null bytes mean the value was left in the store, and the coordinator reads it now.
void ManagedObject::p_decodeStoredText(QVariant& value, int slot) const {
    const auto text = *static_cast<const StoredText*>(value.constData());
    if (text.bytes)
        value = QString::fromUtf8(text.bytes, text.size);
    else
        value = m_context->coordinator()->p_readValueWhenAsked(this, m_entity->attributes()[slot]);
}

// This is true only while the slot still holds an undecoded StoredText without bytes. The first
// p_attribute read replaces it, and then this answers false.
bool ManagedObject::p_isLeftInStore(int slot) const {
    const quint8 at = m_valueIndex[static_cast<size_t>(slot)];
    if (!at || !m_holdsStoredText || !isStoredText(m_values[at - 1])) return false;
    return static_cast<const StoredText*>(m_values[at - 1].constData())->bytes == nullptr;
}

// The arena is asked only for relationship room. When it answers, the values come later from
// p_adoptStoredValues. Otherwise one heap block holds all of it. For example, 1 to-many, 2 to-one
// and 5 attributes give sizeof(ObjectSet) + 2 pointers + 5 QVariants, with m_values at the end.
ManagedObject::ManagedObject(const EntityDescription* entity, ManagedObjectContext* context)
    : m_entity(entity), m_context(context) {
    const size_t relationshipBytes = relationshipBlockSize(entity);
    void* block = m_context->p_slotArena(relationshipBytes);
    m_slotsInArena = block != nullptr;
    // An object made during a load gets its values with its row, in a block sized for them.
    const int capacity = m_slotsInArena ? 0 : entity->attributeSlotCount();
    if (!block) block = ::operator new(relationshipBytes + sizeof(QVariant) * static_cast<size_t>(capacity));
    m_toMany = static_cast<ObjectSet*>(block);
    // Value construction gives empty sets and null to-one pointers.
    std::uninitialized_value_construct_n(m_toMany, entity->toManySlotCount());
    m_toOne = reinterpret_cast<ManagedObject**>(m_toMany + entity->toManySlotCount());
    std::uninitialized_value_construct_n(m_toOne, entity->toOneSlotCount());
    // Only raw room is set aside here. No QVariant is built until a value is written, and
    // m_valueCount stays 0.
    if (capacity > 0) m_values = reinterpret_cast<QVariant*>(m_toOne + entity->toOneSlotCount());
    m_valueCapacity = static_cast<quint8>(capacity);
}

// The values go first because they may lie inside the slot block that is freed below. The to-one
// pointers are trivial and need no destruction.
ManagedObject::~ManagedObject() {
    p_releaseValues();
    std::destroy_n(m_toMany, m_entity->toManySlotCount());
    if (!m_slotsInArena)
        ::operator delete(static_cast<void*>(m_toMany));
    else
        SlotArena::giveBack(m_toMany, relationshipBlockSize(m_entity));
}

void ManagedObject::p_releaseValues() {
    std::destroy_n(m_values, m_valueCount);
    giveUpValueBlock(m_values, m_valueCapacity, m_valuesOnHeap, m_toOne + m_entity->toOneSlotCount());
    m_values = nullptr;
    m_valuesOnHeap = false;
    m_valueCount = 0;
    m_valueCapacity = 0;
    // With every index at 0, p_attribute answers s_noValue for every slot.
    m_valueIndex.fill(0);
}

// Each attribute holds at most one place, so m_valueCount never passes attributeSlotCount, and
// after this growth no second one is needed. For example, an object adopted with 3 values and 1
// spare has capacity 4, and its fifth distinct write moves all of them to a heap block. References
// to the old places dangle after the move.
void ManagedObject::p_growValues() {
    if (m_valueCount < m_valueCapacity) return;
    // Room for every attribute, so that this happens once at most.
    const int capacity = m_entity->attributeSlotCount();
    auto* values = static_cast<QVariant*>(::operator new(sizeof(QVariant) * static_cast<size_t>(capacity)));
    std::uninitialized_move_n(m_values, m_valueCount, values);
    std::destroy_n(m_values, m_valueCount);
    giveUpValueBlock(m_values, m_valueCapacity, m_valuesOnHeap, m_toOne + m_entity->toOneSlotCount());
    m_values = values;
    m_valuesOnHeap = true;
    m_valueCapacity = static_cast<quint8>(capacity);
}

// The index stores the new count, which is the place plus one. For example, with 2 values held,
// the new place is m_values[2] and the index becomes 3.
QVariant& ManagedObject::p_attributeSlot(int slot) {
    quint8& at = m_valueIndex[static_cast<size_t>(slot)];
    if (at) return m_values[at - 1];
    p_growValues();
    new (m_values + m_valueCount) QVariant();
    at = ++m_valueCount;
    return m_values[at - 1];
}

// On an existing place the old value is swapped into the parameter and destroyed when the call
// returns. An invalid value written there keeps its place, holding an invalid value.
void ManagedObject::p_setAttribute(int slot, QVariant value) {
    quint8& at = m_valueIndex[static_cast<size_t>(slot)];
    if (at) {
        m_values[at - 1].swap(value);
        return;
    }
    if (!value.isValid()) return;
    p_growValues();
    new (m_values + m_valueCount) QVariant(std::move(value));
    at = ++m_valueCount;
}

// Current values are dropped, but the block is kept when it is large enough. An object made
// outside a load already has room for every attribute, so it never reallocates. For example, 4
// stored values with 2 spare and 32 attributes need 6 places.
void ManagedObject::p_adoptStoredValues(std::span<std::pair<int, QVariant>> values, int spare) {
    std::destroy_n(m_values, m_valueCount);
    m_valueCount = 0;
    m_valueIndex.fill(0);
    // An object made outside a load has room for every value already; one made during a load gets a
    // block sized for its row and for the values it writes as it wakes.
    const size_t needed = std::min<size_t>(values.size() + static_cast<size_t>(spare),
                                           static_cast<size_t>(m_entity->attributeSlotCount()));
    // Old values were destroyed above, so only the memory is given up here before the new block is
    // taken.
    if (needed > m_valueCapacity) {
        giveUpValueBlock(m_values, m_valueCapacity, m_valuesOnHeap, m_toOne + m_entity->toOneSlotCount());
        const size_t bytes = sizeof(QVariant) * needed;
        void* memory = m_context->p_slotArena(bytes);
        m_valuesOnHeap = memory == nullptr;
        m_values = static_cast<QVariant*>(memory ? memory : ::operator new(bytes));
        m_valueCapacity = static_cast<quint8>(needed);
    }
    for (auto& [slot, value] : values) {
        // Once set, this flag stays set, and p_attribute checks for StoredText from then on.
        m_holdsStoredText = m_holdsStoredText || isStoredText(value);
        new (m_values + m_valueCount) QVariant(std::move(value));
        m_valueIndex[static_cast<size_t>(slot)] = ++m_valueCount;
    }
}

// The ID is built from the store's UUID, the entity and the primary key. An object not yet saved
// carries whatever m_primaryKey holds.
ObjectID ManagedObject::objectID() const {
    return ObjectID(m_context->coordinator()->storeUUID(), m_entity, m_primaryKey);
}

const PropertyDescription* ManagedObject::p_property(const QString& key) const {
    return m_entity->property(key);
}

// Attribute reads skip p_ensureReadable. Relationship reads call it before touching a slot. A
// to-many becomes a list in the set's iteration order.
QVariant ManagedObject::p_slotValue(const PropertyDescription* property) const {
    if (const AttributeDescription* attribute = property->asAttribute())
        return p_attribute(attribute->slot());
    const RelationshipDescription* relationship = property->asRelationship();
    m_context->p_ensureReadable(relationship, this);
    if (!relationship->isToMany()) return objectVariant(m_toOne[static_cast<size_t>(relationship->slot())]);
    QVariantList list;
    const ObjectSet& members = m_toMany[static_cast<size_t>(relationship->slot())];
    list.reserve(members.size());
    for (ManagedObject* member : members) list.append(objectVariant(member));
    return list;
}

// Model properties win, so a computed key that shares a property's name is never reached.
QVariant ManagedObject::value(const QString& key) const {
    if (const PropertyDescription* property = p_property(key)) return p_slotValue(property);
    return computedValue(key);
}

// Unknown keys and to-many relationships both get an empty KeySlot. Only attributes and to-ones
// have a slot.
KeySlot ManagedObject::keySlot(const QString& key) const {
    const PropertyDescription* property = p_property(key);
    if (!property) return {};
    if (const AttributeDescription* attribute = property->asAttribute())
        return {KeySlot::Kind::Attribute, attribute};
    const RelationshipDescription* relationship = property->asRelationship();
    if (relationship->isToMany()) return {};
    return {KeySlot::Kind::ToOne, relationship};
}

// The cast is right only for an Attribute slot from keySlot on an object of this entity.
const QVariant& ManagedObject::attributeSlotValue(const KeySlot& slot) const {
    return primitiveValue(static_cast<const AttributeDescription*>(slot.property));
}

KeyValueCoding* ManagedObject::toOneSlotValue(const KeySlot& slot) const {
    return object(static_cast<const RelationshipDescription*>(slot.property));
}

// A warning is logged only when no property matches and setComputedValue declines the key.
void ManagedObject::setValue(const QString& key, const QVariant& value) {
    if (const PropertyDescription* property = p_property(key)) {
        m_context->p_setValue(this, property, value);
        return;
    }
    if (!setComputedValue(key, value))
        logWithLevel(TDLogWarning, "WARNING", "Cannot set the unknown key \"%@\" of entity \"%@\".", key,
                     m_entity->name());
}

QVariant ManagedObject::valueForKeyPath(const QString& keyPath) const {
    return platform::valueForKeyPath(objectVariant(this), keyPath);
}

// This returns a copy. An unknown key gives an invalid value without logging, unlike the setter
// below.
QVariant ManagedObject::primitiveValue(const QString& key) const {
    const PropertyDescription* property = p_property(key);
    return property ? p_slotValue(property) : QVariant();
}

void ManagedObject::setPrimitiveValue(const QString& key, const QVariant& value) {
    if (const PropertyDescription* property = p_property(key))
        m_context->p_setPrimitive(this, property, value);
    else
        logWithLevel(TDLogWarning, "WARNING", "Cannot set the unknown key \"%@\" of entity \"%@\".", key,
                     m_entity->name());
}

ManagedObject* ManagedObject::object(const QString& key) const {
    return object(m_entity->relationship(key));
}

const ObjectSet& ManagedObject::objects(const QString& key) const {
    return objects(m_entity->relationship(key));
}

// A null attribute gives the shared s_noValue rather than failing.
const QVariant& ManagedObject::primitiveValue(const AttributeDescription* attribute) const {
    return attribute ? p_attribute(attribute->slot()) : s_noValue;
}

void ManagedObject::setPrimitiveValue(const AttributeDescription* attribute, const QVariant& value) {
    if (attribute) m_context->p_setPrimitive(this, attribute, value);
}

void ManagedObject::setPrimitiveValues(std::span<PrimitiveWrite> writes) {
    m_context->p_setPrimitives(this, writes);
}

// An attribute the object lacks prefetches s_noValue. The relationship slot is prefetched without
// p_ensureReadable.
void ManagedObject::prefetchSlots(const AttributeDescription* attribute, const AttributeDescription* other,
                                  const RelationshipDescription* relationship) const {
    for (const AttributeDescription* a : {attribute, other})
        if (a) __builtin_prefetch(&p_attribute(a->slot()));
    if (!relationship) return;
    const auto slot = static_cast<size_t>(relationship->slot());
    if (relationship->isToMany())
        __builtin_prefetch(&m_toMany[slot]);
    else
        __builtin_prefetch(&m_toOne[slot]);
}

// Null is returned for a missing relationship and for a to-many relationship.
ManagedObject* ManagedObject::object(const RelationshipDescription* relationship) const {
    if (!relationship || relationship->isToMany()) return nullptr;
    m_context->p_ensureReadable(relationship, this);
    return m_toOne[static_cast<size_t>(relationship->slot())];
}

const ObjectSet& ManagedObject::objects(const RelationshipDescription* relationship) const {
    // Returning a function-local static keeps the reference valid for callers that get no real
    // set.
    static const ObjectSet empty;
    if (!relationship || !relationship->isToMany()) return empty;
    m_context->p_ensureReadable(relationship, this);
    return m_toMany[static_cast<size_t>(relationship->slot())];
}

void ManagedObject::addObjects(const QString& key, const QList<ManagedObject*>& objects) {
    const RelationshipDescription* relationship = m_entity->relationship(key);
    // A missing or to-one key is logged and changes nothing. Only a to-many relationship reaches
    // the context.
    if (!relationship || !relationship->isToMany()) {
        logWithLevel(TDLogWarning, "WARNING", "\"%@\" is not a to-many relationship of \"%@\".", key,
                     m_entity->name());
        return;
    }
    m_context->p_addObjects(this, relationship, objects);
}

void ManagedObject::removeObjects(const QString& key, const QList<ManagedObject*>& objects) {
    const RelationshipDescription* relationship = m_entity->relationship(key);
    if (!relationship || !relationship->isToMany()) {
        logWithLevel(TDLogWarning, "WARNING", "\"%@\" is not a to-many relationship of \"%@\".", key,
                     m_entity->name());
        return;
    }
    m_context->p_removeObjects(this, relationship, objects);
}

// An object counts as inserted only while it is not deleted and not in the store.
bool ManagedObject::isInserted() const {
    return !m_deleted && !m_inStore;
}

bool ManagedObject::isUpdated() const {
    // Holding a change record is not enough to count as updated: it must have entries.
    return !m_deleted && m_inStore && m_changes && !m_changes->isEmpty();
}

// Attributes come from the change record's keys. Relationships come from a to-many delta or a
// committed to-one. Every entry holds the current value, not the committed one.
QVariantMap ManagedObject::changedValues() const {
    QVariantMap values;
    if (!m_changes) return values;
    for (const auto& [slot, committed] : m_changes->attributes) {
        const AttributeDescription* attribute = m_entity->attributes()[slot];
        values.insert(attribute->name(), p_attribute(slot));
    }
    for (const RelationshipDescription* relationship : m_entity->relationships()) {
        const bool changed = relationship->isToMany()
                                 ? m_changes->toManyDelta(relationship->slot()) != nullptr
                                 : m_changes->committedToOne(relationship->slot()) != nullptr;
        if (changed) values.insert(relationship->name(), p_slotValue(relationship));
    }
    return values;
}

// An object that was never stored has no committed values, so the map is empty. An empty `keys`
// means every property.
QVariantMap ManagedObject::committedValues(const QStringList& keys) const {
    QVariantMap values;
    if (!m_inStore) return values;
    for (const PropertyDescription* property : m_entity->properties()) {
        if (!keys.isEmpty() && !keys.contains(property->name())) continue;
        QVariant value = p_slotValue(property);
        if (m_changes) {
            if (const AttributeDescription* attribute = property->asAttribute()) {
                if (const QVariant* committed = m_changes->committedAttribute(attribute->slot()))
                    value = *committed;
            } else if (const RelationshipDescription* relationship = property->asRelationship();
                       !relationship->isToMany()) {
                if (ManagedObject* const* committed = m_changes->committedToOne(relationship->slot()))
                    value = objectVariant(*committed);
            } else if (const ChangeRecord::ToMany* delta = m_changes->toManyDelta(relationship->slot())) {
                // The committed set is rebuilt as current minus added plus removed. For example,
                // current {a, b, c} with added {c} and removed {d} gives [a, b, d].
                QVariantList list;
                for (ManagedObject* member : m_toMany[static_cast<size_t>(relationship->slot())])
                    if (!delta->added.contains(member)) list.append(objectVariant(member));
                for (ManagedObject* member : delta->removed) list.append(objectVariant(member));
                value = list;
            }
        }
        values.insert(property->name(), value);
    }
    return values;
}

// The returned token is the handle for removeObserver. Observers are kept by the context, not the
// object.
int ManagedObject::addObserver(const QString& key, QObject* owner, ObserverHandler handler) {
    return m_context->p_addObserver(this, key, owner, std::move(handler));
}

void ManagedObject::removeObserver(int token) {
    m_context->p_removeObserver(token);
}

// This is the base answer for keys no subclass knows: it logs at debug level and returns an
// invalid value.
QVariant ManagedObject::computedValue(const QString& key) const {
    logWithLevel(TDLogDebug, "DEBUG", "Entity \"%@\" has no key \"%@\".", m_entity->name(), key);
    return {};
}

bool ManagedObject::setComputedValue(const QString& key, const QVariant& value) {
    Q_UNUSED(key);
    Q_UNUSED(value);
    // Returning false makes setValue log the unknown key.
    return false;
}

void ManagedObject::willChangeSet(const QString& key, SetMutation mutation,
                                  const QList<ManagedObject*>& objects) {
    Q_UNUSED(key);
    Q_UNUSED(mutation);
    Q_UNUSED(objects);
}

void ManagedObject::didChangeSet(const QString& key, SetMutation mutation,
                                 const QList<ManagedObject*>& objects) {
    Q_UNUSED(key);
    Q_UNUSED(mutation);
    Q_UNUSED(objects);
}

// The default returns a default Status and leaves the value as it is.
Status ManagedObject::validateValue(const QString& key, QVariant& value) const {
    Q_UNUSED(key);
    Q_UNUSED(value);
    return {};
}

ManagedObject* managedObjectFromVariant(const QVariant& value) {
    // Gives nullptr when the object the variant holds is not a ManagedObject.
    return dynamic_cast<ManagedObject*>(objectFromVariant(value));
}

QList<ManagedObject*> managedObjectsFromVariantList(const QVariant& list) {
    QList<ManagedObject*> objects;
    // Elements that are not managed objects are skipped, so the result may be shorter than the
    // list.
    for (const QVariant& element : list.toList())
        if (ManagedObject* object = managedObjectFromVariant(element)) objects.append(object);
    return objects;
}

QVariantList variantListOfObjects(const QList<ManagedObject*>& objects) {
    QVariantList list;
    list.reserve(objects.size());
    for (ManagedObject* object : objects) list.append(objectVariant(object));
    return list;
}

}  // namespace platform
