/*
 * Extends the object context with a UID lookup cache, a stack of objects awaiting recalculation
 * and a set of tallied groups. The cache is either filled entry by entry through cacheObject or
 * backed by the UID index. When it is backed, each miss is searched in the index and the answer,
 * null included, is stored. insertObjectWithUID hands a UID to the waking object through
 * takeUIDForInsertion. willReset announces the reset, then drops this state.
 */
#include "model/managed_object_context.h"

#include "model/library_object.h"
#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/object_model.h"

TDManagedObjectContext::TDManagedObjectContext(platform::PersistentStoreCoordinator* coordinator,
                                               QObject* parent)
    : platform::ManagedObjectContext(coordinator, parent) {
    // Indexing "uid" lets cachedObjectForUID search with objectsWithIndexedValue.
    setIndexedAttribute(QStringLiteral("uid"));
}

TDManagedObjectContext* TDManagedObjectContext::of(const platform::ManagedObject* object) {
    // Returns null for a null object and for an object whose context is of another kind.
    return object ? qobject_cast<TDManagedObjectContext*>(object->managedObjectContext()) : nullptr;
}

void TDManagedObjectContext::deleteObject(platform::ManagedObject* object) {
    if (!object) return;
    if (m_cache) {
        const QString uid = object->primitiveValue(QStringLiteral("uid")).toString();
        // An object without a UID has no cache entry to touch.
        if (uid.isNull())
            ;
        else if (m_cacheBackingEntities.empty())
            m_cache->remove(uid);
        else
            m_cache->insert(uid, nullptr);  // not looked up again in the index
    }
    platform::ManagedObjectContext::deleteObject(object);
}

void TDManagedObjectContext::scheduleRecalculationOfTransientProperties(TDLibraryObject* object) {
    // Each object is queued at most once until it is recalculated.
    if (!object || m_scheduled.contains(object)) return;
    m_scheduled.insert(object);
    m_toRecalculate.push_back(object);
}

void TDManagedObjectContext::recalculateTransientProperties() {
    while (!m_toRecalculate.empty()) {
        TDLibraryObject* object = m_toRecalculate.back();
        m_toRecalculate.pop_back();
        // Removed from the set before it is recalculated, so the object may schedule itself again.
        // Objects are taken last scheduled, first recalculated.
        m_scheduled.remove(object);
        object->recalculateTransientProperties();
    }
}

void TDManagedObjectContext::setGroupTallied(TDGroup* group, bool tallied) {
    if (tallied)
        m_talliedGroups.insert(group);
    else
        m_talliedGroups.remove(group);
}

void TDManagedObjectContext::initializeObjectLookupCache() {
    if (!m_cache) {
        // Reserved only on first creation; later calls just clear the entries and leave
        // completeness and backing entities as they were.
        m_cache.emplace();
        m_cache->reserve(2000);
    }
    m_cache->clear();
}

void TDManagedObjectContext::destroyObjectLookupCache() {
    m_cache.reset();
    m_cacheComplete = false;
    m_cacheBackingEntities.clear();
}

void TDManagedObjectContext::setObjectLookupCacheBackedByIndex(const QStringList& entityNames) {
    m_cacheBackingEntities.clear();
    // Looked up here once, and searched in reverse: the last entity's object wins, as filling the cache
    // in this order would leave it.
    for (auto name = entityNames.crbegin(); name != entityNames.crend(); ++name)
        if (const platform::EntityDescription* entity = model().entity(*name))
            m_cacheBackingEntities.push_back(entity);
        else
            logWithLevel(TDLogError, "ERROR", "There is no entity named \"%@\" to look objects up in.",
                         *name);
    // Set even when some names were unknown; those entities are simply never searched.
    m_cacheComplete = true;
}

platform::ManagedObject* TDManagedObjectContext::cachedObjectForUID(const QString& uid) {
    if (!m_cache || uid.isNull()) return nullptr;
    if (const auto cached = m_cache->constFind(uid); cached != m_cache->cend()) return *cached;
    // A filled cache that lacks the UID names nothing.
    if (m_cacheBackingEntities.empty()) return nullptr;
    platform::ManagedObject* found = nullptr;
    // Entities are searched in stored order, the reverse of the names given. The first entity
    // holding an object that is not newly inserted wins, and within it the last such object. With
    // names Task, Project and the UID in both, the object from Project is returned.
    for (auto entity = m_cacheBackingEntities.cbegin(); !found && entity != m_cacheBackingEntities.cend();
         ++entity)
        if (const auto objects = objectsWithIndexedValue(*entity, uid); objects)
            for (platform::ManagedObject* object : *objects)
                if (!object->isInserted()) found = object;
    // Misses are cached too, so a UID is searched for at most once until the cache is cleared.
    m_cache->insert(uid, found);
    return found;
}

platform::ManagedObject* TDManagedObjectContext::insertObjectWithUID(const QString& entityName,
                                                                     const QString& uid) {
    // Held only for the span of insertObject; null again afterwards.
    m_uidForInsertion = uid;
    platform::ManagedObject* object = insertObject(entityName);
    m_uidForInsertion.clear();
    return object;
}

void TDManagedObjectContext::cacheObject(platform::ManagedObject* object, const QString& uid) {
    if (!m_cache || !object || uid.isNull()) return;
    m_cache->insert(uid, object);
}

void TDManagedObjectContext::willReset() {
    // Posted before anything is cleared, so observers still see the library and the cache.
    platform::NotificationCenter::defaultCenter().post(TDManagedObjectContextWillResetNotification, this);
    m_toRecalculate.clear();
    m_scheduled.clear();
    m_talliedGroups.clear();
    // Only the entries go; the cache itself, its completeness and its backing entities remain.
    if (m_cache) m_cache->clear();
    m_library = nullptr;
}
