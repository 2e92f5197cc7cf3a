#pragma once

#include "platform/base/error.h"
#include "platform/kvc/key_value_coding.h"
#include "platform/objectstore/entity_description.h"
#include "platform/objectstore/key_change.h"
#include "platform/objectstore/object_id.h"
#include "platform/objectstore/object_set.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace platform {

class ManagedObjectContext;
struct ChangeRecord;

// A string attribute's UTF-8 text as read from the store, kept in the context's arena until the value
// is first read: most texts of a large library are never shown, and decoding each at open costs more
// than reading it. Held only in an object's value slot, and decoded there before anyone sees the value.
// Without bytes it stands for a value left in the store (an attribute read when asked for), read there
// in the same way.
struct StoredText {
    const char* bytes;
    int size;
};

}  // namespace platform

// Plain bytes: a variant holds it in place, allocating nothing.
Q_DECLARE_TYPEINFO(platform::StoredText, Q_PRIMITIVE_TYPE);

namespace platform {

// An object of the object store, owned by its context. Values are read and written by key (the model's
// properties, or computed keys that subclasses answer); every change through setValue and the to-many
// mutators keeps both sides of relationships in step, is tracked for saving, reported to observers and
// registered for undo. Subclasses add typed accessors over these and override the hooks.
class ManagedObject : public KeyValueCoding {
public:
    enum class SetMutation { Union, Minus };
    using ObserverHandler = std::function<void(const KeyChange&)>;

    // Made by the context (through the class registry); never directly.
    ManagedObject(const EntityDescription* entity, ManagedObjectContext* context);
    ~ManagedObject() override;
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription* entity() const { return m_entity; }
    ManagedObjectContext* managedObjectContext() const { return m_context; }
    ObjectID objectID() const;
    qint64 primaryKey() const { return m_primaryKey; }

    // Key-value access: attributes as plain values, a to-one as an object variant, a to-many as a list of
    // object variants; other keys go to computedValue.
    // Final: the key slots below answer stored keys exactly as it does.
    QVariant value(const QString& key) const final;
    const void* keyLayout() const override { return m_entity; }
    KeySlot keySlot(const QString& key) const override;
    const QVariant& attributeSlotValue(const KeySlot& slot) const override;
    KeyValueCoding* toOneSlotValue(const KeySlot& slot) const override;
    // Sets through the change path. Subclasses override it to route keys to their own setters, which in
    // turn call ManagedObject::setValue.
    virtual void setValue(const QString& key, const QVariant& value);
    QVariant valueForKeyPath(const QString& keyPath) const;

    // The stored value without notifications, hooks or undo (a change is still saved).
    QVariant primitiveValue(const QString& key) const;
    void setPrimitiveValue(const QString& key, const QVariant& value);

    // Relationships as objects.
    ManagedObject* object(const QString& key) const;
    template <typename T>
    T* objectAs(const QString& key) const {
        return dynamic_cast<T*>(object(key));
    }
    void setObject(const QString& key, ManagedObject* object) { setValue(key, objectVariant(object)); }
    const ObjectSet& objects(const QString& key) const;
    // The same for a property of this object's entity that the caller has looked up already, so that
    // code visiting every property pays no search by name.
    // (The value itself, valid until the object changes: a read of many objects copies nothing.)
    const QVariant& primitiveValue(const AttributeDescription* attribute) const;
    void setPrimitiveValue(const AttributeDescription* attribute, const QVariant& value);
    // Several values written as setPrimitiveValue writes them, in one pass: an object that sets up its
    // derived figures as it loads hands them over together, and each value is moved into its slot.
    struct PrimitiveWrite {
        const AttributeDescription* attribute;
        QVariant value;
    };
    void setPrimitiveValues(std::span<PrimitiveWrite> writes);
    ManagedObject* object(const RelationshipDescription* relationship) const;
    const ObjectSet& objects(const RelationshipDescription* relationship) const;
    // Has the processor fetch where these slots lie, reading nothing: a loop over many objects that asks
    // a few objects ahead waits for the memory of all of them at once instead of for each in turn.
    void prefetchSlots(const AttributeDescription* attribute, const AttributeDescription* other,
                       const RelationshipDescription* relationship) const;
    // How far ahead of itself a walk over many objects asks, in readAhead().
    static constexpr qsizetype ReadAheadDistance = 32;
    // For step `i` of a walk over `count` objects scattered in memory: the object ReadAheadDistance on
    // is handed to `fetchSlots` (which prefetches what the walk will read of it), the one twice as far has
    // its own first line fetched, so the walk waits for many objects at once instead of each in turn.
    template <typename ObjectAt, typename FetchSlots>
    static void readAhead(qsizetype i, qsizetype count, const ObjectAt& objectAt,
                          const FetchSlots& fetchSlots) {
        if (i + 2 * ReadAheadDistance < count) __builtin_prefetch(objectAt(i + 2 * ReadAheadDistance));
        if (i + ReadAheadDistance < count) fetchSlots(objectAt(i + ReadAheadDistance));
    }
    QList<ManagedObject*> objectList(const QString& key) const { return objects(key).toList(); }
    // To-many mutations (union and minus); subclasses may override them to add their own upkeep.
    virtual void addObjects(const QString& key, const QList<ManagedObject*>& objects);
    virtual void removeObjects(const QString& key, const QList<ManagedObject*>& objects);
    void addObject(const QString& key, ManagedObject* object) { addObjects(key, {object}); }
    void removeObject(const QString& key, ManagedObject* object) { removeObjects(key, {object}); }

    bool isInserted() const;
    bool isUpdated() const;
    bool isDeleted() const { return m_deleted; }
    // Read from the store and not yet sent awakeFromFetch (its contents may be awake already).
    bool isAwaitingAwake() const { return m_awakeState != 0; }
    // Objects are always fully loaded.
    bool isFault() const { return false; }
    bool hasChanges() const { return isInserted() || isUpdated() || (m_deleted && m_inStore); }
    // The properties changed since the last save, with their current values.
    QVariantMap changedValues() const;
    // The values as last saved (or loaded), for the given keys or every property.
    QVariantMap committedValues(const QStringList& keys = {}) const;

    // Observers of one key hear every change of it, including those made by inverse upkeep, undo and
    // redo. An observer goes away with its owner.
    int addObserver(const QString& key, QObject* owner, ObserverHandler handler);
    void removeObserver(int token);

protected:
    // Computed keys: answer those the subclass knows, otherwise call the base (which logs and answers nil).
    virtual QVariant computedValue(const QString& key) const;
    virtual bool setComputedValue(const QString& key, const QVariant& value);

    virtual void awakeFromInsert() {}
    // Called after a load, children (destinations of containing relationships) before parents.
    virtual void awakeFromFetch() {}
    virtual void willSave() {}
    virtual void didSave() {}
    // Sent just before the object (or an object it cascades to) is deleted.
    virtual void willDelete() {}

    virtual void willChangeValue(const QString& key) { Q_UNUSED(key); }
    virtual void didChangeValue(const QString& key) { Q_UNUSED(key); }
    virtual void willChangeSet(const QString& key, SetMutation mutation,
                               const QList<ManagedObject*>& objects);
    virtual void didChangeSet(const QString& key, SetMutation mutation, const QList<ManagedObject*>& objects);

    // Checked before every save for each attribute and to-one relationship of inserted and updated
    // objects. May replace the value (the replacement is set only when the whole save validates).
    virtual Status validateValue(const QString& key, QVariant& value) const;
    // The keys validateValue looks at, the same for every object of a class; none (the default) for
    // any key. A save asks only about these: it checks every attribute of thousands of new objects.
    virtual const QSet<QString>* validatedKeys() const { return nullptr; }

private:
    friend class ManagedObjectContext;
    friend class PersistentStoreCoordinator;

    const PropertyDescription* p_property(const QString& key) const;
    QVariant p_slotValue(const PropertyDescription* property) const;

    // An attribute's value, invalid when the object holds none.
    const QVariant& p_attribute(int slot) const {
        const quint8 at = m_valueIndex[static_cast<size_t>(slot)];
        if (!at) return s_noValue;
        QVariant& value = m_values[at - 1];
        if (m_holdsStoredText && isStoredText(value)) [[unlikely]]
            p_decodeStoredText(value, slot);
        return value;
    }
    static bool isStoredText(const QVariant& value) {
        return value.metaType().iface() == QMetaType::fromType<StoredText>().iface();
    }
    void p_decodeStoredText(QVariant& value, int slot) const;
    // Whether the attribute's value was left in the store and nobody has asked for it yet: it is
    // unchanged since it was read, whatever it is.
    bool p_isLeftInStore(int slot) const;
    // The place of an attribute's value, made (holding no value) when the object had none. Making a
    // place may move the other values: references to them do not survive it.
    QVariant& p_attributeSlot(int slot);
    // Writes a value, taking no place for an invalid one where the object holds none.
    void p_setAttribute(int slot, QVariant value);
    // Room for one more value.
    void p_growValues();
    // The values read from the store, with room for `spare` more written as the object wakes.
    void p_adoptStoredValues(std::span<std::pair<int, QVariant>> values, int spare);
    void p_releaseValues();

    static const QVariant s_noValue;

    const EntityDescription* m_entity;
    ManagedObjectContext* m_context;
    qint64 m_primaryKey = 0;
    // Attribute values take room only when held (most are empty in a library): the values lie in
    // m_values in the order they came, and m_valueIndex holds each attribute slot's place plus one, or 0.
    QVariant* m_values = nullptr;
    std::array<quint8, EntityDescription::MaximumAttributeCount> m_valueIndex{};
    quint8 m_valueCount = 0;
    quint8 m_valueCapacity = 0;
    bool m_valuesOnHeap = false;  // m_values is a block of its own, not part of the slot block
    // Some value was read from the store as text still to decode: objects made here are spared the test.
    bool m_holdsStoredText = false;
    // The entity's relationship slots in one block: to-many sets, then to-one targets (the values too,
    // for an object made outside a load).
    ObjectSet* m_toMany = nullptr;
    ManagedObject** m_toOne = nullptr;
    std::unique_ptr<ChangeRecord> m_changes;  // committed values of changed slots, for objects in the store
    bool m_inStore = false;
    bool m_deleted = false;
    // Which of the context's sets of inserted, updated and deleted objects hold this one.
    quint8 m_statusSets = 0;
    bool m_observed = false;
    quint8 m_awakeState = 0;
    bool m_slotsInArena = false;  // the block belongs to the context's arena, not to the object
};

// The managed object a key-value variant holds, or nullptr.
ManagedObject* managedObjectFromVariant(const QVariant& value);
QList<ManagedObject*> managedObjectsFromVariantList(const QVariant& list);
QVariantList variantListOfObjects(const QList<ManagedObject*>& objects);

}  // namespace platform
