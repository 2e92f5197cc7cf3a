/*
 * Presents an owner's to-many relationship, or the result of a fetch request, as an ordered list
 * that can be filtered, sorted and limited, held in a TDFilteringMutableArray that is built lazily
 * and rebuilt by p_synchronize. Unsorted lists follow the members' display orders, which edits
 * rewrite with random gaps when m_modifiesDisplayOrder is set. Edits through this class run
 * between p_beginChange and p_endChange (or beginEditing and endEditing), so the notices they
 * cause are ignored; outside edits arrive through the key-path observer and the context
 * notifications. Once a publishing signal is connected, publishChanges compares a published
 * snapshot with the current objects and emits the difference as insert, remove and move signals,
 * or as a reset.
 */
#include "model/ordered_collection.h"

#include "foundation/shared_predicates.h"
#include "model/collection_difference.h"
#include "model/library_notifications.h"
#include "model/library_object.h"
#include "model/managed_object_context.h"
#include "model/record_keys.h"
#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "platform/undo/undo_manager.h"

#include <QMetaMethod>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

using TDRecordKeys::kDisplayOrder;

double displayOrder(const platform::ManagedObject* object) {
    // A member without a display order reads as 0.
    return object->value(kDisplayOrder).toDouble();
}

void setDisplayOrder(platform::ManagedObject* object, double order) {
    object->setValue(kDisplayOrder, order);
}

double randomFraction() {
    // Divides by the largest 32-bit value, so the fraction spans 0 to 1 with both ends possible.
    return QRandomGenerator::system()->generate() / 4294967295.0;
}

bool isUndoingOrRedoing(const platform::ManagedObject* object) {
    // Any missing link (no object, context or undo manager) counts as not undoing.
    const platform::ManagedObjectContext* context = object ? object->managedObjectContext() : nullptr;
    const platform::UndoManager* undo = context ? context->undoManager() : nullptr;
    return undo && (undo->isUndoing() || undo->isRedoing());
}

TDError collectionError(const char* message) {
    return TDError::make(TDErrorOrderedCollectionMisuse, QString::fromLatin1(message), QString());
}

// Entity, uid and title: enough to find the object again in the library.
QString objectDescription(const platform::ManagedObject* object) {
    if (!object) return QStringLiteral("nil");
    return formatString("%@ %@ '%@'", object->entity()->name(),
                        object->primitiveValue(QStringLiteral("uid")).toString(),
                        object->primitiveValue(QStringLiteral("title")).toString());
}

// Beyond this many list entries shifted, a difference is published as a reset: a view rebuilds faster
// than it follows thousands of scattered steps.
constexpr qsizetype kStepwiseWorkLimit = qsizetype(1) << 22;

// Up to this many changed members are put back in place one by one; more are filtered and sorted anew.
constexpr qsizetype kMembersPlacedOneByOne = 16;

// Connecting any of these nine signals makes the collection watched; with none connected it
// publishes nothing.
const QList<QMetaMethod>& publishingSignals() {
    static const QList<QMetaMethod> signalList{
        QMetaMethod::fromSignal(&TDOrderedCollection::objectsAboutToBeInserted),
        QMetaMethod::fromSignal(&TDOrderedCollection::objectsInserted),
        QMetaMethod::fromSignal(&TDOrderedCollection::objectsAboutToBeRemoved),
        QMetaMethod::fromSignal(&TDOrderedCollection::objectsRemoved),
        QMetaMethod::fromSignal(&TDOrderedCollection::objectsAboutToBeMoved),
        QMetaMethod::fromSignal(&TDOrderedCollection::objectsMoved),
        QMetaMethod::fromSignal(&TDOrderedCollection::memberChanged),
        QMetaMethod::fromSignal(&TDOrderedCollection::aboutToBeReset),
        QMetaMethod::fromSignal(&TDOrderedCollection::wasReset),
    };
    return signalList;
}

}  // namespace

TDOrderedCollection::TDOrderedCollection(TDLibraryObject* object, const QString& keyPath,
                                         const QList<platform::SortDescriptor>& sortDescriptors,
                                         Tracking tracking, QObject* parent)
    : QObject(parent), m_object(object), m_keyPath(keyPath), m_tracking(tracking) {
    // Runs before observing starts, so the first read sorts.
    setSortDescriptors(sortDescriptors);
    if (m_tracking == Tracking::Observing && m_object) {
        // Only an Observing collection with an owner follows outside changes, through its key-path
        // observer and its context's priority change notification.
        m_observerToken = m_object->addObserver(
            m_keyPath, this, [this](const platform::KeyChange& change) { relationshipDidChange(change); });
        platform::NotificationCenter::defaultCenter().addObserver(
            this, TDLibraryMOCDidChangePriorityNotification, m_object->managedObjectContext(),
            [this](const platform::Notification& notification) {
                // Updated objects are preferred; refreshed ones are used only when no object was
                // updated.
                QList<Object*> changed =
                    platform::managedObjectsFromVariantList(notification.userInfo.value(TDUpdatedObjectsKey));
                if (changed.isEmpty())
                    changed = platform::managedObjectsFromVariantList(
                        notification.userInfo.value(TDRefreshedObjectsKey));
                membersDidChange(changed);
            });
    }
    m_needsToSort = true;
}

TDOrderedCollection::~TDOrderedCollection() {
    // Only the key-path observer is removed here; the token is checked because unobserved
    // collections never got one.
    if (m_observerToken && m_object) m_object->removeObserver(m_observerToken);
}

std::unique_ptr<TDOrderedCollection> TDOrderedCollection::copy(QObject* parent) const {
    // The copy always observes, whatever this one's tracking; the array, cached sort keys and
    // published snapshot are not copied, so it builds its own on first read.
    auto copied = std::make_unique<TDOrderedCollection>(m_object, m_keyPath, m_sortDescriptors,
                                                        Tracking::Observing, parent);
    copied->m_title = m_title;
    copied->m_fetchRequest = m_fetchRequest;
    copied->m_filterPredicate = m_filterPredicate;
    copied->m_limit = m_limit;
    copied->m_userInfo = m_userInfo;
    copied->m_modifiesDisplayOrder = m_modifiesDisplayOrder;
    copied->m_sortingChangeEnabled = m_sortingChangeEnabled;
    return copied;
}

void TDOrderedCollection::setSortDescriptors(const QList<platform::SortDescriptor>& descriptors) {
    // While sorting changes are disabled the call is ignored entirely, publishing included.
    if (!m_sortingChangeEnabled) return;
    m_sortDescriptors = descriptors;
    // Cached keys and pending placements belong to the old descriptors and are dropped.
    m_sortKeys.forgetAll();
    m_needsToSort = true;
    m_membersToPlace.clear();
    m_needsPublishing = true;
    publishChanges();
}

void TDOrderedCollection::setFilterPredicate(const platform::PredicatePtr& predicate) {
    // An equal predicate changes nothing, not even a refilter.
    if (predicate == m_filterPredicate) return;
    m_filterPredicate = predicate;
    // Without an array yet, p_synchronize applies the stored predicate when it builds one.
    if (m_array) m_array->setFilterPredicate(predicate);
    m_needsToSort = true;
    m_needsPublishing = true;
    publishChanges();
}

void TDOrderedCollection::setNeedsFiltering(bool needs) {
    // array() builds the members first if needed.
    array().setNeedsFiltering(needs);
    m_needsToSort = true;
    m_needsPublishing = true;
    publishChanges();
}

void TDOrderedCollection::setNeedsToSort(bool needs) {
    m_needsToSort = needs;
    // Pending placements are dropped either way; turning sorting off neither sorts nor publishes.
    m_membersToPlace.clear();
    if (!needs) return;
    m_needsPublishing = true;
    publishChanges();
}

void TDOrderedCollection::setFetchRequest(const std::optional<platform::FetchRequest>& request) {
    m_fetchRequest = request;
    // Nothing is fetched here; the request takes effect at the next p_synchronize (reload, or the
    // first read without an array), which then resets the published list.
    m_fetchRequestChanged = true;
}

void TDOrderedCollection::setLimit(quint64 limit) {
    // A limit of 0 means no limit, as unlimitedCount and count rely on.
    m_limit = limit;
    array().setLimit(limit);
    m_needsPublishing = true;
    publishChanges();
}

qsizetype TDOrderedCollection::unlimitedCount() {
    TDFilteringMutableArray& members = array();
    // Lifting the limit briefly gives the count of all visible members; the limit is restored
    // before returning.
    members.setLimit(0);
    const qsizetype n = members.count();
    members.setLimit(m_limit);
    return n;
}

TDFilteringMutableArray& TDOrderedCollection::array() {
    // The first access fetches or reads the relationship.
    if (!m_array) p_synchronize();
    return *m_array;
}

void TDOrderedCollection::reload() {
    p_synchronize();
    publishChanges();
}

void TDOrderedCollection::p_synchronize() {
    // Everything derived from the old array is discarded with it, and the published list is marked
    // for comparison with the new members.
    m_array.reset();
    m_sortKeys.forgetAll();
    m_membersToPlace.clear();
    m_displayOrderedAt.reset();
    m_needsPublishing = true;
    // Members of another fetch have nothing in common with the published ones.
    if (std::exchange(m_fetchRequestChanged, false)) m_needsReset = true;
    QList<Object*> members;
    if (m_fetchRequest) {
        auto fetched = m_object->managedObjectContext()->execute(*m_fetchRequest);
        // A failed fetch is handed to the owner's error sink and leaves the collection empty
        // rather than failing the call.
        if (fetched)
            members = *fetched;
        else
            TDManagedObjectContext::errorSinkOf(m_object).handleError(
                fetched.error(), QStringLiteral("Ordered collection error"));
    } else if (m_object) {
        members = m_object->objectList(m_keyPath);
    }
    m_needsToSort = true;
    m_array = std::make_unique<TDFilteringMutableArray>(members);
    m_array->setFilterPredicate(m_filterPredicate);
    m_array->setLimit(m_limit);
    // The new array starts unfiltered and unsorted; the next read filters it and resortIfNeeded
    // orders it.
    m_array->setNeedsFiltering(true);
}

qsizetype TDOrderedCollection::count() {
    // Before the array exists, a fetch-backed count asks the store instead of loading members,
    // capped by the limit: 250 matches with limit 100 give 100. A failed count falls through to
    // loading.
    if (!m_array && m_fetchRequest) {
        auto n = m_object->managedObjectContext()->count(*m_fetchRequest);
        if (n) return static_cast<qsizetype>(m_limit ? std::min<quint64>(quint64(*n), m_limit) : quint64(*n));
    }
    resortIfNeeded();
    return array().count();
}

platform::ManagedObject* TDOrderedCollection::objectAtIndex(qsizetype index) {
    resortIfNeeded();
    return array().objectAtIndex(index);
}

bool TDOrderedCollection::containsObject(Object* object) {
    // Membership ignores order, so no sort is needed.
    return array().containsObject(object);
}

bool TDOrderedCollection::showsObject(Object* object) {
    resortIfNeeded();
    return array().showsObject(object);
}

QList<platform::ManagedObject*> TDOrderedCollection::objects() {
    resortIfNeeded();
    return array().visibleObjects();
}

void TDOrderedCollection::beginEditing() {
    m_sortKeys.forgetAll();
    m_beganEditing = true;
    // From here until endEditing, observation notices are ignored and each p_endChange defers
    // publishing.
    m_ignoreChange = true;
}

void TDOrderedCollection::endEditing() {
    m_beganEditing = false;
    // One publication covers all edits made while editing.
    m_ignoreChange = false;
    m_sortKeys.forgetAll();
    publishChanges();
}

void TDOrderedCollection::p_beginChange() {
    m_sortKeys.forgetAll();
    m_needsPublishing = true;
    // Inside beginEditing the flag is already set; outside, this change alone is ignored until
    // p_endChange.
    if (!m_beganEditing) m_ignoreChange = true;
}

// Observation notices of our own change arrive while they are still ignored.
void TDOrderedCollection::p_endChange() {
    // Inside an editing block, the block's endEditing ends the change.
    if (m_beganEditing) return;
    if (m_object && m_object->managedObjectContext())
        m_object->managedObjectContext()->processPendingChanges();
    m_ignoreChange = false;
    m_sortKeys.forgetAll();
    publishChanges();
}

// The unfiltered list first: filtering keeps its order, so members the descriptors tie stay in display order.
void TDOrderedCollection::resortIfNeeded() {
    if (!m_needsToSort) return;
    TDFilteringMutableArray& members = array();
    const QList<platform::SortDescriptor>& displayOrder = TDDisplayOrderSortDescriptors();
    // Pending placements are valid only while the array has not changed since they were recorded
    // in m_placeGeneration; then only those members are moved, with display order as the
    // tie-breaker.
    if (!m_membersToPlace.isEmpty() && members.changeCount() == m_placeGeneration) {
        members.placeMembers(m_membersToPlace,
                             m_sortDescriptors.isEmpty() ? displayOrder : m_sortDescriptors + displayOrder,
                             displayOrder);
    } else if (!m_sortDescriptors.isEmpty() && !m_modifiesDisplayOrder) {
        // A sorted view that never writes display orders: the display order as the last descriptor keeps
        // tied members as the unfiltered list in display order would, without sorting every member of
        // the relationship (sections over one group are many, and each would sort all of it).
        members.sortUsingDescriptors(m_sortDescriptors + displayOrder, &m_sortKeys);
        // Sorting the filtered list leaves the unfiltered list alone, so it counts as in display
        // order only if it was ordered at its current change count.
        m_unfilteredInDisplayOrder = m_displayOrderedAt == members.unfilteredChangeCount();
    } else {
        p_orderUnfilteredByDisplayOrder();
        // Filtered anew, the members come in the unfiltered list's order, the display order already.
        if (m_sortDescriptors.isEmpty() && members.needsFiltering())
            members.filterIfNeeded();
        else if (m_sortDescriptors.isEmpty())
            members.sortUsingDescriptors(displayOrder);
        else
            members.sortUsingDescriptors(m_sortDescriptors, &m_sortKeys);
    }
    m_membersToPlace.clear();
    m_needsToSort = false;
}

void TDOrderedCollection::p_orderUnfilteredByDisplayOrder() {
    TDFilteringMutableArray& members = array();
    // The unfiltered list is sorted only when it changed since it was last ordered;
    // m_displayOrderedAt holds that change count and is reset when display orders may have moved.
    if (m_displayOrderedAt != members.unfilteredChangeCount()) {
        members.sortUnfilteredArrayUsingDescriptors(TDDisplayOrderSortDescriptors());
        m_displayOrderedAt = members.unfilteredChangeCount();
    }
    m_unfilteredInDisplayOrder = true;
}

void TDOrderedCollection::resetDisplayOrders() {
    // Ordering first makes the renumbering follow the current display order of all members, hidden
    // ones included.
    resortIfNeeded();
    p_orderUnfilteredByDisplayOrder();
    p_renumber();
}

void TDOrderedCollection::p_renumber() {
    m_sortKeys.forgetAll();
    // Members get 0, 1000, 2000 and so on in unfiltered order, leaving room for later insertions
    // between them.
    double order = 0;
    for (Object* member : array().unfilteredObjectArray()) {
        setDisplayOrder(member, order);
        order += 1000;
    }
}

bool TDOrderedCollection::checkDisplayOrders() {
    // Sorted collections don't rely on display orders, so they always pass.
    if (!m_sortDescriptors.isEmpty()) return true;
    resortIfNeeded();
    const QList<Object*>& members = array().unfilteredObjectArray();
    if (members.size() < 2) return true;
    // Walks backwards and stops at the first pair, counted from the end, that is not strictly
    // rising; equal orders fail too, and only that pair is logged.
    for (qsizetype i = members.size() - 2; i >= 0; --i) {
        const double here = displayOrder(members.at(i));
        const double next = displayOrder(members.at(i + 1));
        if (here < next) continue;
        logWithLevel(TDLogWarning, "WARNING",
                     "-------------------------------------------------------------");
        logWithLevel(TDLogWarning, "WARNING",
                     "Display order of object '%@' is messed up (index %ld: %lf, %lf)",
                     m_object ? m_object->value(QStringLiteral("title")).toString() : QString(), qint64(i),
                     here, next);
        logWithLevel(TDLogWarning, "WARNING", "title 1: %@",
                     members.at(i)->value(QStringLiteral("title")).toString());
        logWithLevel(TDLogWarning, "WARNING", "title 2: %@",
                     members.at(i + 1)->value(QStringLiteral("title")).toString());
        return false;
    }
    return true;
}

qsizetype TDOrderedCollection::p_unfilteredIndexForIndex(qsizetype index) {
    TDFilteringMutableArray& members = array();
    const QList<Object*>& unfiltered = members.unfilteredObjectArray();
    const qsizetype visible = members.count();
    // Maps a visible index to its place in the unfiltered list; an index at or past the visible
    // end maps just after the last visible member. Example: unfiltered [a, h, b, c] with h hidden:
    // index 1 gives 2, index 3 gives 4.
    if (unfiltered.isEmpty() || visible == 0) return 0;
    if (index >= visible) return unfiltered.indexOf(members.objectAtIndex(visible - 1)) + 1;
    return unfiltered.indexOf(members.objectAtIndex(index));
}

// Most callers place a new object and go on: a refusal logged here is the trace an orphan leaves.
void TDOrderedCollection::p_logRefusedInsert(const Object* object, const TDError& error) const {
    logWithLevel(TDLogError, "ERROR", "Could not insert %@ into \"%@\" of %@: %@", objectDescription(object),
                 m_keyPath, objectDescription(m_object), error.description);
}

Status TDOrderedCollection::insertObject(Object* object, qsizetype index) {
    const Status inserted = p_insertObject(object, index);
    if (!inserted) p_logRefusedInsert(object, inserted.error());
    return inserted;
}

Status TDOrderedCollection::p_insertObject(Object* object, qsizetype index) {
    if (!object) return collectionError("tried to insert a nil object to a TDOrderedCollection object");
    resortIfNeeded();
    // count() applies the limit, so the index must lie within the visible members or one past the
    // last.
    if (index < 0 || index > count())
        return collectionError("index out of bounds when inserting to a TDOrderedCollection object");
    if (containsObject(object)) return collectionError("Inserting duplicate object into TDOrderedCollection");
    // From here the change is under way, so every exit below passes through p_endChange.
    p_beginChange();
    Status inserted = p_insertObjectAtUnfilteredIndex(object, p_unfilteredIndexForIndex(index));
    if (inserted) {
        m_object->addObject(m_keyPath, object);
        // The owner may refuse the member (a task under its own descendant).
        if (!m_object->objects(m_keyPath).contains(object)) {
            // The array entry is withdrawn so the array and the relationship agree again.
            array().removeObject(object);
            inserted =
                collectionError("The object refused to join the relationship of the TDOrderedCollection");
        }
    }
    p_endChange();
    return inserted;
}

Status TDOrderedCollection::p_insertObjectAtUnfilteredIndex(Object* object, qsizetype index) {
    if (!object) return collectionError("tried to insert a nil object to a TDOrderedCollection object");
    TDFilteringMutableArray& members = array();
    // This index counts hidden members too, so it may reach the full unfiltered size.
    if (index < 0 || index > members.unfilteredObjectArray().size())
        return collectionError("index out of bounds when inserting to a TDOrderedCollection object");
    // A member hidden by the filter moves to the new place instead of standing twice.
    members.insertObjectAtUnfilteredIndex(object, index);
    // The new order comes from the neighbours at the position the object actually took, which
    // differs from index when it was already a hidden member.
    p_setDisplayOrderOfObjects({object}, members.unfilteredObjectArray().indexOf(object));
    // With sort descriptors the display position says nothing of the shown order, so a sort is
    // due.
    if (!m_sortDescriptors.isEmpty()) m_needsToSort = true;
    return {};
}

Status TDOrderedCollection::insertObjectsAtIndexes(const QList<Object*>& objects,
                                                   const QList<qsizetype>& indexes) {
    // Mismatched lists fail before anything is inserted, logging each object.
    if (objects.size() != indexes.size()) {
        const TDError error =
            collectionError("index out of bounds when inserting to a TDOrderedCollection object");
        for (const Object* object : objects) p_logRefusedInsert(object, error);
        return error;
    }
    // Objects pair with the indexes in ascending order, not with their own index, and each insert
    // counts those before it. Inserting stops at the first failure; earlier inserts stay.
    QList<qsizetype> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    const bool wasEditing = m_beganEditing;
    // Editing is opened here only if the caller has not, so a caller's own block still publishes
    // once.
    if (!wasEditing) beginEditing();
    Status status;
    for (qsizetype i = 0; i < objects.size() && status; ++i)
        status = insertObject(objects.at(i), sorted.at(i));
    if (!wasEditing) {
        endEditing();
        // After the block closes, one more ignored change lets p_endChange process the context's
        // pending changes and publish what they settled.
        m_ignoreChange = true;
        p_endChange();
    }
    return status;
}

Status TDOrderedCollection::insertObjects(const QList<Object*>& objects, qsizetype index) {
    if (objects.isEmpty()) return {};
    // A single object takes the one-by-one path and its checks.
    if (objects.size() == 1) return insertObject(objects.first(), index);
    auto refuse = [this, &objects](const char* message, const Object* culprit = nullptr) {
        const TDError error = collectionError(message);
        if (culprit) {
            p_logRefusedInsert(culprit, error);
        } else {
            for (const Object* object : objects) p_logRefusedInsert(object, error);
        }
        return error;
    };
    resortIfNeeded();
    if (index < 0 || index > count())
        return refuse("index out of bounds when inserting to a TDOrderedCollection object");
    // All objects are checked before any change, so a refusal leaves the collection untouched; a
    // duplicate logs only itself, other refusals log every object.
    for (Object* object : objects) {
        if (!object) return refuse("tried to insert a nil object to a TDOrderedCollection object");
        if (containsObject(object))
            return refuse("Inserting duplicate object into TDOrderedCollection", object);
    }
    return p_placeAtUnfilteredIndex(objects, p_unfilteredIndexForIndex(index));
}

Status TDOrderedCollection::p_placeAtUnfilteredIndex(const QList<Object*>& objects, qsizetype at) {
    p_beginChange();
    TDFilteringMutableArray& members = array();
    members.insertObjectsAtUnfilteredIndex(objects, at);
    // The objects stand together from the first one's position, so its index places the whole run.
    p_setDisplayOrderOfObjects(objects, members.unfilteredObjectArray().indexOf(objects.first()));
    QList<Object*> joining;
    // Objects already in the relationship need no adding; the rest join in one call.
    for (Object* object : objects)
        if (!m_object->objects(m_keyPath).contains(object)) joining.append(object);
    if (!joining.isEmpty()) m_object->addObjects(m_keyPath, joining);
    Status status;
    // The owner may refuse a member (a task under its own descendant).
    for (Object* object : std::as_const(joining)) {
        if (m_object->objects(m_keyPath).contains(object)) continue;
        members.removeObject(object);
        const TDError error =
            collectionError("The object refused to join the relationship of the TDOrderedCollection");
        p_logRefusedInsert(object, error);
        status = error;
    }
    if (!m_sortDescriptors.isEmpty()) m_needsToSort = true;
    p_endChange();
    return status;
}

Status TDOrderedCollection::insertObjectsAtStoredIndex(const QList<Object*>& candidates, qsizetype index) {
    QList<Object*> objects;
    for (Object* object : candidates) {
        if (!object) {
            const TDError error =
                collectionError("tried to insert a nil object to a TDOrderedCollection object");
            p_logRefusedInsert(object, error);
            return error;
        }
        // Repeats are dropped; a nil anywhere refuses the whole call before any change.
        if (!objects.contains(object)) objects.append(object);
    }
    if (objects.isEmpty()) return {};
    resortIfNeeded();
    p_orderUnfilteredByDisplayOrder();
    const QList<Object*>& unfiltered = array().unfilteredObjectArray();
    const QSet<Object*> placed(objects.cbegin(), objects.cend());
    qsizetype at = unfiltered.size();
    // The index counts unfiltered members in display order, skipping the objects being placed and
    // deleted members; a negative index, or one past them all, means the end. Example: unfiltered
    // [a, x, c] with x deleted and index 1: a counts 0, x is skipped, c counts 1, so the objects
    // go before c.
    for (qsizetype i = 0, counted = 0; index >= 0 && i < unfiltered.size(); ++i) {
        Object* member = unfiltered.at(i);
        if (placed.contains(member) || member->isDeleted()) continue;
        if (counted++ == index) {
            at = i;
            break;
        }
    }
    return p_placeAtUnfilteredIndex(objects, at);
}

void TDOrderedCollection::repositionObjectsAfter(const QList<Object*>& objects, Object* anchor) {
    if (objects.isEmpty()) return;
    p_reposition(objects, anchor, true);
}

void TDOrderedCollection::repositionObjectsBefore(const QList<Object*>& objects, Object* anchor) {
    p_reposition(objects, anchor, false);
}

// Only members move; the relationship stays as it is.
void TDOrderedCollection::p_reposition(const QList<Object*>& candidates, Object* anchor, bool after) {
    resortIfNeeded();
    TDFilteringMutableArray& members = array();
    QList<Object*> objects;
    for (Object* object : candidates)
        if (members.unfilteredObjectSet().contains(object) && object != anchor) objects.append(object);
    if (objects.isEmpty()) return;
    p_beginChange();
    for (Object* object : objects) members.removeObject(object);
    qsizetype index = members.unfilteredObjectArray().indexOf(anchor);
    // The anchor is looked up after the objects are taken out, so its index is current; an anchor
    // that is not a member sends them to the end.
    index = index < 0 ? members.unfilteredObjectArray().size() : index + (after ? 1 : 0);
    members.insertObjectsAtUnfilteredIndex(objects, index);
    p_setDisplayOrderOfObjects(objects, index);
    if (!m_sortDescriptors.isEmpty()) m_needsToSort = true;
    p_endChange();
}

Status TDOrderedCollection::removeObjectAtIndex(qsizetype index) {
    resortIfNeeded();
    const qsizetype n = count();
    if (n == 0) return collectionError("Tried to remove an object from an empty TDOrderedCollection object");
    if (index < 0 || index >= n)
        return collectionError(
            "index out of bounds when removing an object from a TDOrderedCollection object");
    p_beginChange();
    // The index is a visible one; the member leaves both the array and the relationship.
    Object* object = array().objectAtIndex(index);
    array().removeObject(object);
    m_object->removeObject(m_keyPath, object);
    p_endChange();
    return {};
}

Status TDOrderedCollection::removeLastObject() {
    // count() applies the limit, so this is the last visible member, not the last of the
    // relationship.
    const qsizetype n = count();
    if (n == 0) return collectionError("Tried to remove an object from an empty TDOrderedCollection object");
    return removeObjectAtIndex(n - 1);
}

Status TDOrderedCollection::replaceObjectAtIndex(qsizetype index, Object* object) {
    if (!object)
        return collectionError(
            "tried to replace an object in a TDOrderedCollection object with a nil object");
    resortIfNeeded();
    if (index < 0 || index >= count())
        return collectionError(
            "index out of bounds when replacing an object in a TDOrderedCollection object");
    // A replacement already in the relationship changes nothing and still reports success.
    if (m_object->objects(m_keyPath).contains(object)) return {};
    p_beginChange();
    Object* old = array().objectAtIndex(index);
    // When display orders are written, the new object takes the old one's, so it stands where the
    // old one stood.
    if (m_modifiesDisplayOrder) setDisplayOrder(object, displayOrder(old));
    array().replaceObjectAtIndex(index, object);
    m_object->removeObject(m_keyPath, old);
    m_object->addObject(m_keyPath, object);
    if (!m_sortDescriptors.isEmpty()) m_needsToSort = true;
    p_endChange();
    return {};
}

void TDOrderedCollection::relationshipDidChange(const platform::KeyChange& change) {
    // Notices during own edits are ignored, and with no array yet there is nothing to update: the
    // next read builds it from the relationship.
    if (m_ignoreChange || !m_array) return;
    m_needsPublishing = true;
    for (const QList<Object*>* objects : {&change.oldObjects, &change.newObjects})
        for (Object* object : *objects) m_sortKeys.forget(object);
    switch (change.kind) {
        case platform::KeyChange::Setting:
            m_sortKeys.forgetAll();
            // A whole new value drops the array; the next read rebuilds it from the relationship.
            m_array.reset();
            break;
        case platform::KeyChange::Insertion:
            p_insertObjectsToArray(change.newObjects);
            break;
        case platform::KeyChange::Removal:
            for (Object* object : change.oldObjects) m_array->removeObject(object);
            break;
        case platform::KeyChange::Replacement:
            for (Object* object : change.oldObjects) m_array->removeObject(object);
            p_insertObjectsToArray(change.newObjects);
            break;
    }
}

// A few members changed in lists otherwise in order are put back in place on the next read; anything
// else that happens to the lists meanwhile makes it a whole new filtering and sorting.
void TDOrderedCollection::membersDidChange(const QList<Object*>& changed) {
    if (m_ignoreChange || !m_array) return;
    for (Object* object : changed) m_sortKeys.forget(object);
    QList<Object*> members;
    for (Object* object : changed)
        if (m_array->unfilteredObjectSet().contains(object)) members.append(object);
    if (members.isEmpty()) return;
    // Changed members may have new display orders, so the unfiltered list no longer counts as
    // ordered.
    m_displayOrderedAt.reset();
    // Placing one by one needs lists otherwise in order, or placements already pending for the
    // same array state.
    const bool inOrder = !m_needsToSort && !m_array->needsFiltering() && m_unfilteredInDisplayOrder;
    const bool placing = !m_membersToPlace.isEmpty() && m_array->changeCount() == m_placeGeneration;
    if (inOrder || placing) {
        for (Object* object : std::as_const(members))
            if (!m_membersToPlace.contains(object)) m_membersToPlace.append(object);
        // Example: 10 placements pending and 7 new members make 17, above 16, so all are dropped
        // and the next read filters and sorts everything.
        if (m_membersToPlace.size() > kMembersPlacedOneByOne) m_membersToPlace.clear();
    } else {
        m_membersToPlace.clear();
    }
    m_array->setNeedsFiltering(true);
    m_needsToSort = true;
    // Any later array change makes the placements stale; resortIfNeeded compares with this count.
    m_placeGeneration = m_array->changeCount();
    m_needsPublishing = true;
}

void TDOrderedCollection::p_insertObjectsToArray(const QList<Object*>& objects) {
    for (Object* object : objects) p_insertObjectToArray(object);
    m_array->setNeedsFiltering(true);
    m_needsToSort = true;
    // Sorting right away keeps the array ordered before the next notice arrives.
    resortIfNeeded();
}

void TDOrderedCollection::p_insertObjectToArray(Object* object) {
    if (m_array->unfilteredObjectSet().contains(object)) return;
    // Without display order writes the object is appended and sorting places it.
    if (!m_modifiesDisplayOrder) {
        m_array->addObject(object);
        return;
    }
    const QList<Object*>& unfiltered = m_array->unfilteredObjectArray();
    const double order = displayOrder(object);
    qsizetype index = unfiltered.size();
    // The object goes before the first member whose display order is not lower: among orders 0,
    // 1000, 2000, an object at 1500 goes at index 2.
    for (qsizetype i = 0; i < unfiltered.size(); ++i) {
        if (displayOrder(unfiltered.at(i)) >= order) {
            index = i;
            break;
        }
    }
    // Undo and redo give back the display orders as they were: a new one here would differ from them.
    if (isUndoingOrRedoing(m_object)) {
        m_array->insertObjectAtUnfilteredIndex(object, index);
        if (!m_sortDescriptors.isEmpty()) m_needsToSort = true;
        return;
    }
    (void)p_insertObjectAtUnfilteredIndex(object, index);  // a member and an index in range: it cannot fail
}

void TDOrderedCollection::p_setDisplayOrderOfObjects(const QList<Object*>& objects, qsizetype index) {
    const qsizetype n = objects.size();
    // Nothing is written for an empty list or a collection that doesn't modify display orders;
    // library restore and sync also keep the stored orders as they come.
    if (n == 0 || !m_modifiesDisplayOrder) return;
    m_sortKeys.forgetAll();
    if (const TDManagedObjectContext* context = TDManagedObjectContext::of(m_object))
        if (context->isRestoringLibrary() || context->isSyncingLibrary()) return;
    const QList<Object*> u = array().unfilteredObjectArray();
    // The new objects are all the members: the first order is at most 1000 and each next one at
    // most 1000 higher.
    if (u.size() == n) {
        setDisplayOrder(u.at(0), randomFraction() * 1000);
        for (qsizetype k = 1; k < n; ++k)
            setDisplayOrder(u.at(k), displayOrder(u.at(k - 1)) + randomFraction() * 1000);
    } else if (index == 0) {
        for (qsizetype k = n - 1; k >= 0; --k)
            setDisplayOrder(u.at(k), displayOrder(u.at(k + 1)) - randomFraction() * 1000);
    } else if (u.last() == objects.last()) {
        for (qsizetype k = index; k < index + n; ++k)
            setDisplayOrder(u.at(k), displayOrder(u.at(k - 1)) + randomFraction() * 1000);
    } else {
        // In the middle, the gap between the neighbours is split into n equal slots with one
        // random order in each. Example: neighbours 1000 and 2000 with n 2 give step 500, the
        // first in [1000, 1500], the second in [1500, 2000].
        const double lower = displayOrder(u.at(index - 1));
        const double upper = displayOrder(u.at(index + n));
        const double step = (upper - lower) / double(n);
        double previous = 0;
        for (qsizetype k = 0; k < n; ++k) {
            const double v = (randomFraction() + double(k)) * step + lower;
            // A fraction of 0 or 1, or a gap too narrow for distinct doubles, gives a value equal
            // to a neighbour or to the previous one; then every member is renumbered instead.
            if (v == lower || v == upper || (k > 0 && v == previous)) {
                p_renumber();
                return;
            }
            setDisplayOrder(objects.at(k), v);
            previous = v;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Publishing

const QList<platform::ManagedObject*>& TDOrderedCollection::filteredMembers() {
    TDFilteringMutableArray& members = array();
    // Filtering undoes the last sort.
    if (members.needsFiltering()) m_needsToSort = true;
    return members.filteredObjects();
}

const QList<platform::ManagedObject*>& TDOrderedCollection::publishedObjects() {
    // Unwatched, the list is kept only for the caller: watching starts again from objects().
    if (!m_watched) m_published = objects();
    return m_published;
}

bool TDOrderedCollection::p_isWatched() const {
    // Asks Qt, for each publishing signal, whether anything is connected.
    for (const QMetaMethod& signal : publishingSignals())
        if (isSignalConnected(signal)) return true;
    return false;
}

void TDOrderedCollection::connectNotify(const QMetaMethod& signal) {
    QObject::connectNotify(signal);
    // Only the first publishing connection starts watching; later ones and other signals change
    // nothing.
    if (m_watched || !publishingSignals().contains(signal)) return;
    m_watched = true;
    // The snapshot taken now is what receivers start from, so pending changes are dropped instead
    // of published.
    m_published = objects();
    m_needsPublishing = false;
    m_needsReset = false;
    m_changedMembers.clear();
    // Watching adds the context's ObjectsDidChange observer, which publishes after each processing
    // pass.
    if (platform::ManagedObjectContext* context = m_object ? m_object->managedObjectContext() : nullptr)
        m_contextObserverToken = platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::ManagedObjectContextObjectsDidChangeNotification, context,
            [this](const platform::Notification& notification) { p_contextDidChange(notification); });
}

void TDOrderedCollection::disconnectNotify(const QMetaMethod& signal) {
    QObject::disconnectNotify(signal);
    if (!m_watched) return;
    // Qt may call this with its connection lock held (a receiver being destroyed): asking which
    // signals are still connected would deadlock, so that is asked once the event is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_watched && !p_isWatched()) p_stopWatching();
        },
        Qt::QueuedConnection);
}

void TDOrderedCollection::p_stopWatching() {
    m_watched = false;
    m_published.clear();
    m_changedMembers.clear();
    // The token is cleared so a later watch adds a fresh observer and this one is not removed
    // twice.
    if (m_contextObserverToken)
        platform::NotificationCenter::defaultCenter().removeObserver(
            std::exchange(m_contextObserverToken, 0));
}

// The context's processing pass: what anyone else changed is published now.
void TDOrderedCollection::p_contextDidChange(const platform::Notification& notification) {
    const QList<Object*> updated =
        platform::managedObjectsFromVariantList(notification.userInfo.value(TDUpdatedObjectsKey));
    const QList<Object*> refreshed =
        platform::managedObjectsFromVariantList(notification.userInfo.value(TDRefreshedObjectsKey));
    // Only an Observing collection feeds these changes to the sort; the changed keys below are
    // gathered for either tracking.
    if (m_tracking == Tracking::Observing) membersDidChange(updated.isEmpty() ? refreshed : updated);
    if (m_array) {
        const auto keys = notification.userInfo.value(TDUpdatedKeysKey).value<platform::ChangedKeys>();
        for (const QList<Object*>* changed : {&updated, &refreshed})
            for (Object* object : *changed)
                if (m_array->unfilteredObjectSet().contains(object))
                    m_changedMembers[object].unite(keys.value(object));
    }
    // A deleted owner tells of no change to its members any more.
    if (m_object && m_object->isDeleted()) m_needsPublishing = true;
    publishChanges();
}

void TDOrderedCollection::publishChanges() {
    // Unwatched collections skip publishing; a call during publication returns at once, its
    // changes left to the running loop's later rounds.
    if (!m_watched || m_publishing) return;
    // Receivers that went away with their objects need not have said so.
    if (!p_isWatched()) {
        p_stopWatching();
        return;
    }
    m_publishing = true;
    // A receiver may change the collection again; what it changes is published in a further round.
    for (int round = 0; round < 8 && (m_needsPublishing || !m_changedMembers.isEmpty()); ++round) {
        if (m_needsPublishing) p_publishStructure();
        p_publishMemberChanges();
    }
    m_publishing = false;
}

void TDOrderedCollection::withdrawPublishedObjects() {
    // In the middle of its own publication a step is between its two signals: nothing can go then.
    if (!m_watched || m_publishing || m_published.isEmpty()) return;
    const qsizetype last = m_published.size() - 1;
    Q_EMIT objectsAboutToBeRemoved(0, last);
    m_published.clear();
    Q_EMIT objectsRemoved(0, last);
}

void TDOrderedCollection::holdPublishedObject(Object* object) {
    if (m_held == object) return;
    // Publishing happens only when an earlier hold is replaced or released, so the previously held
    // object can leave the list; a first hold changes nothing shown.
    const bool let = m_held != nullptr;
    m_held = object;
    if (!let || !m_watched) return;
    m_needsPublishing = true;
    publishChanges();
}

// The held object stays after the nearest row above it that is still shown.
QList<platform::ManagedObject*> TDOrderedCollection::p_withHeldObject(QList<Object*> now) const {
    if (!m_held || m_held->isDeleted() || now.contains(m_held)) return now;
    // Only an object still in the snapshot can be kept in place.
    const qsizetype shownAt = m_published.indexOf(m_held);
    if (shownAt < 0) return now;
    qsizetype at = 0;
    // Example: published [a, h, b] and now [a, b] put h at 1, after a; with now [b], no row above
    // is still shown, so h goes first.
    for (qsizetype above = shownAt - 1; above >= 0; --above)
        if (const qsizetype index = now.indexOf(m_published.at(above)); index >= 0) {
            at = index + 1;
            break;
        }
    now.insert(at, m_held);
    return now;
}

void TDOrderedCollection::p_publishStructure() {
    m_needsPublishing = false;
    QList<Object*> members = objects();
    // A deleted owner's collection lives on while a view still shows it: its deleted members go.
    if (m_object && m_object->isDeleted())
        members.removeIf([](const Object* member) { return member->isDeleted(); });
    const QList<Object*> now = p_withHeldObject(std::move(members));
    std::optional<QList<TDCollectionStep>> steps;
    // A pending reset skips the difference; the flag is cleared either way.
    if (!std::exchange(m_needsReset, false))
        steps = TDCollectionDifference(m_published, now, kStepwiseWorkLimit);
    // No steps means a reset, either requested or because the difference exceeded
    // kStepwiseWorkLimit.
    if (!steps) {
        Q_EMIT aboutToBeReset();
        m_published = now;
        Q_EMIT wasReset();
        return;
    }
    for (const TDCollectionStep& step : std::as_const(*steps)) {
        switch (step.kind) {
            case TDCollectionStep::Remove:
                Q_EMIT objectsAboutToBeRemoved(step.first, step.last);
                // Each step updates the snapshot between its two signals, so receivers see the
                // rows before and after it; first and last are inclusive.
                TDApplyCollectionStep(m_published, step, now);
                Q_EMIT objectsRemoved(step.first, step.last);
                break;
            case TDCollectionStep::Insert:
                Q_EMIT objectsAboutToBeInserted(step.first, step.last);
                TDApplyCollectionStep(m_published, step, now);
                Q_EMIT objectsInserted(step.first, step.last);
                break;
            case TDCollectionStep::Move:
                Q_EMIT objectsAboutToBeMoved(step.first, step.last, step.destination);
                TDApplyCollectionStep(m_published, step, now);
                Q_EMIT objectsMoved(step.first, step.last, step.destination);
                break;
        }
    }
}

void TDOrderedCollection::p_publishMemberChanges() {
    if (m_changedMembers.isEmpty()) return;
    // The pending changes are taken and cleared first, so changes made by receivers go to a later
    // round.
    const platform::ChangedKeys changed = std::exchange(m_changedMembers, {});
    QList<std::pair<qsizetype, QStringList>> rows;
    auto add = [&rows](qsizetype index, const QSet<QString>& keys) {
        // Keys are sorted, so receivers get them in a fixed order.
        QStringList list(keys.begin(), keys.end());
        list.sort();
        rows.append({index, list});
    };
    // A few edits look their rows up; a burst walks the published list once.
    if (changed.size() <= 8) {
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            if (const qsizetype index = m_published.indexOf(it.key()); index >= 0) add(index, it.value());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    } else {
        for (qsizetype i = 0; i < m_published.size(); ++i)
            if (auto it = changed.constFind(m_published.at(i)); it != changed.cend()) add(i, it.value());
    }
    for (const auto& [index, keys] : std::as_const(rows)) Q_EMIT memberChanged(index, keys);
}
