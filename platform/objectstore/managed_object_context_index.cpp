// The value index of a context: objects by the value of one string attribute, so that finding an
// object by its identifier costs a hash lookup rather than a scan of its table.
#include "platform/objectstore/managed_object_context.h"
#include "platform/objectstore/object_model.h"
#include "platform/objectstore/object_store_error.h"

#include <algorithm>

namespace platform {

// Resets the index for a new attribute name. Each entity's slot for that attribute is recorded at
// the entity's index, or -1 where the entity has no such attribute. Every table's value index is
// replaced with an unbuilt one, so lookups rebuild it from the table the next time it is needed.
void ManagedObjectContext::setIndexedAttribute(const QString& name) {
    m_indexedAttribute = name;
    m_indexedSlots.assign(static_cast<size_t>(m_model->entities().size()), -1);
    for (const EntityDescription* entity : m_model->entities())
        if (const AttributeDescription* attribute = entity->attribute(name); attribute)
            m_indexedSlots[static_cast<size_t>(entity->index())] = attribute->slot();
    m_valueIndexes.assign(m_tables.size(), ValueIndex());
}

// Returns -1 until setIndexedAttribute has run, because the slot vector is empty until then.
// Callers treat any negative slot as "not indexed".
int ManagedObjectContext::p_indexedSlot(const ManagedObject* object) const {
    return m_indexedSlots.empty() ? -1 : m_indexedSlots[static_cast<size_t>(object->entity()->index())];
}

// The index is marked built before it is filled because p_indexObject skips tables whose index is
// unbuilt. With the two steps swapped, every object would be skipped and the index would stay
// empty.
void ManagedObjectContext::p_buildValueIndex(int table) {
    ValueIndex& index = m_valueIndexes[static_cast<size_t>(table)];
    index.objects.clear();
    index.objects.reserve(static_cast<qsizetype>(m_tables[static_cast<size_t>(table)].objects.size()));
    index.built = true;
    for (const auto& owned : m_tables[static_cast<size_t>(table)].objects) p_indexObject(owned.get());
}

// Files one object under the string form of its indexed value. Objects of entities without the
// attribute, tables whose index is unbuilt, and null values are skipped. The find check keeps an
// object from appearing twice in a bucket when it is indexed again with an unchanged value.
void ManagedObjectContext::p_indexObject(ManagedObject* object) {
    const int slot = p_indexedSlot(object);
    if (slot < 0) return;
    ValueIndex& index = m_valueIndexes[static_cast<size_t>(object->entity()->tableIndex())];
    if (!index.built) return;
    const QVariant& value = object->p_attribute(slot);
    if (value.isNull()) return;
    std::vector<ManagedObject*>& objects = index.objects[value.toString()];
    if (std::find(objects.begin(), objects.end(), object) == objects.end()) objects.push_back(object);
}

// Takes the slot that changed and the value it held before; changes to any other slot leave the
// index alone. The object is removed from the old value's bucket, and an emptied bucket is erased
// so no key is left without objects. The object is then filed again under its current value.
void ManagedObjectContext::p_reindex(ManagedObject* object, int slot, const QVariant& oldValue) {
    if (slot != p_indexedSlot(object)) return;
    ValueIndex& index = m_valueIndexes[static_cast<size_t>(object->entity()->tableIndex())];
    if (!index.built) return;
    if (!oldValue.isNull())
        if (auto found = index.objects.find(oldValue.toString()); found != index.objects.end()) {
            std::erase(*found, object);
            if (found->empty()) index.objects.erase(found);
        }
    p_indexObject(object);
}

Result<QList<ManagedObject*>> ManagedObjectContext::objectsWithIndexedValue(const QString& entityName,
                                                                            const QString& value) {
    const EntityDescription* entity = m_model->entity(entityName);
    if (!entity)
        return makeObjectStoreError(ObjectStoreErrorNoSuchObject,
                                    QStringLiteral("There is no entity named \"%1\".").arg(entityName));
    return objectsWithIndexedValue(entity, value);
}

// Loads the table and builds its index on first use. Candidates from the bucket are then filtered:
// deleted objects, objects of entities that are not a kind of the asked entity, and objects whose
// current value no longer matches are all dropped. An unmatched value gives an empty list, not an
// error.
Result<QList<ManagedObject*>> ManagedObjectContext::objectsWithIndexedValue(const EntityDescription* entity,
                                                                            const QString& value) {
    const int slot = m_indexedSlots.empty() ? -1 : m_indexedSlots[static_cast<size_t>(entity->index())];
    if (slot < 0)
        return makeObjectStoreError(
            ObjectStoreErrorNoSuchObject,
            QStringLiteral("The entity \"%1\" has no indexed attribute.").arg(entity->name()));
    const int t = entity->tableIndex();
    if (!m_tables[static_cast<size_t>(t)].loaded)
        if (Status s = p_loadTables({t}); !s) return s.error();
    if (!m_valueIndexes[static_cast<size_t>(t)].built) p_buildValueIndex(t);

    QList<ManagedObject*> found;
    const auto candidates = m_valueIndexes[static_cast<size_t>(t)].objects.constFind(value);
    if (candidates == m_valueIndexes[static_cast<size_t>(t)].objects.cend()) return found;
    for (ManagedObject* object : *candidates)
        if (!object->m_deleted && object->entity()->isKindOfEntity(entity) &&
            object->p_attribute(slot).toString() == value)
            found.append(object);
    // Rows are read and keys given out in ascending order: this is the order of the table.
    std::sort(found.begin(), found.end(), [](const ManagedObject* a, const ManagedObject* b) {
        return a->m_primaryKey < b->m_primaryKey;
    });
    return found;
}

}  // namespace platform
