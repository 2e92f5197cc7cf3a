/*
 * Keeps the in-memory graph of managed objects that a persistent store coordinator reads, with one
 * table of owned objects per model table, and carries property changes from the objects to the
 * store. A change is built as a list of SlotChange steps that covers both sides of a relationship.
 * p_apply announces those steps to key observers, writes them, turns them into inverse steps for
 * the undo manager, and folds them into per-object change records and the inserted, updated and
 * deleted status sets. Pending sets collect what changed until processPendingChanges posts one
 * objects-did-change notification, either from a queued call or at an undo checkpoint. Tables are
 * read lazily, foreign keys are wired once both ends are loaded, and fresh objects are woken after
 * that. save validates, lets objects adjust, writes through the coordinator and posts a did-save
 * notification, which mergeChangesFromContextDidSave replays in another context.
 */
#include "platform/objectstore/managed_object_context.h"

#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/change_record.h"
#include "platform/objectstore/managed_object_class.h"
#include "platform/objectstore/object_model.h"
#include "platform/objectstore/object_store_error.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/undo/undo_manager.h"

#include <QMetaObject>
#include <QSet>

#include <algorithm>
#include <thread>
#include <utility>

namespace platform {

namespace {

// Values of one type compared in place: QVariant's own comparison looks up the type's comparator each
// time, and every object loaded writes several derived figures and a save checks every attribute.
bool sameValue(const QVariant& a, const QVariant& b) {
    const QMetaType type = a.metaType();
    // Values whose types differ count as different here, so an int 1 and a qint64 1 do not match,
    // and the fast cases below only read data of a type both sides share.
    if (type != b.metaType()) return false;
    switch (type.id()) {
        // Two invalid variants hold nothing to compare and count as equal, so clearing a slot that
        // is already empty is treated as no change.
        case QMetaType::UnknownType:
            return true;
        case QMetaType::LongLong:
            return *static_cast<const qint64*>(a.constData()) == *static_cast<const qint64*>(b.constData());
        case QMetaType::Double:
            return *static_cast<const double*>(a.constData()) == *static_cast<const double*>(b.constData());
        case QMetaType::Bool:
            return *static_cast<const bool*>(a.constData()) == *static_cast<const bool*>(b.constData());
        case QMetaType::QString: {
            // A copy of the text shares its characters.
            const auto* x = static_cast<const QString*>(a.constData());
            const auto* y = static_cast<const QString*>(b.constData());
            // The pointer and length test settles a value compared with a copy of itself without
            // reading any characters; otherwise the text is compared character by character.
            return (x->constData() == y->constData() && x->size() == y->size()) || *x == *y;
        }
        default:
            // Any other type falls back to QVariant's own comparison.
            return a == b;
    }
}

// Turns a set into a list of object variants for a notification's user info, in the set's
// iteration order.
QVariantList variants(const ObjectSet& set) {
    QVariantList list;
    list.reserve(set.size());
    for (ManagedObject* object : set) list.append(objectVariant(object));
    return list;
}

// Names an object in error messages by its entity name and its URI, joined by a space.
QString describe(const ManagedObject* object) {
    return QStringLiteral("%1 %2").arg(object->entity()->name(), object->objectID().uriString());
}

// Builds a store error of the given code and attaches the object, the failing key and the object's
// URI, so whoever handles the error can point at the offending value.
TDError validationError(int code, const ManagedObject* object, const QString& key,
                        const QString& description) {
    TDError error = makeObjectStoreError(code, description);
    error.userInfo.insert(QStringLiteral("object"), objectVariant(object));
    error.userInfo.insert(QStringLiteral("key"), key);
    error.userInfo.insert(QStringLiteral("objectID"), object->objectID().uriString());
    return error;
}

// What one key range of a table gave, kept apart until every range is read.
struct RangeRead {
    SlotArena arena;  // first: it outlives the objects whose slots it holds
    std::vector<std::unique_ptr<ManagedObject>> objects;
    // By relationship, in the order met: a few relationships, each with about one key per row.
    std::vector<std::pair<const RelationshipDescription*, std::vector<std::pair<ManagedObject*, qint64>>>>
        foreignKeys;
    // The range's own read status; after every thread has joined, the first failing range's status
    // is returned in range order.
    Status status;
};

// The arena of the range this thread is reading, if it reads one: objects made meanwhile take their
// slots from it rather than from the context's arena, which only the context's thread uses.
thread_local SlotArena* t_rangeArena = nullptr;

}  // namespace

// Sizes the per-table, per-join-table and per-entity vectors once from the shared model; later
// lookups index them directly by table, join or entity index.
ManagedObjectContext::ManagedObjectContext(PersistentStoreCoordinator* coordinator, QObject* parent)
    : QObject(parent), m_coordinator(coordinator), m_model(coordinator->sharedModel()) {
    m_tables.resize(static_cast<size_t>(m_model->tables().size()));
    m_joinLoaded.assign(static_cast<size_t>(m_model->joinTables().size()), false);
    m_classes.resize(static_cast<size_t>(m_model->entities().size()));
    m_classLookedUp.assign(static_cast<size_t>(m_model->entities().size()), false);
}

// Drops the undo actions registered for this context, because their closures capture this pointer
// and the objects it owns.
ManagedObjectContext::~ManagedObjectContext() {
    if (m_undoManager) m_undoManager->removeAllActions(this);
}

const ObjectModel& ManagedObjectContext::model() const {
    return *m_model;
}

// Switching managers drops the old manager's actions and its checkpoint connection, since those
// actions point into this context; setting the same manager again changes nothing.
void ManagedObjectContext::setUndoManager(UndoManager* undoManager) {
    if (m_undoManager && m_undoManager != undoManager) {
        m_undoManager->removeAllActions(this);
        disconnect(m_undoManager, &UndoManager::checkpoint, this, nullptr);
    }
    // The new manager's checkpoint runs processPendingChanges, so pending changes are announced
    // whenever it signals one.
    if (undoManager && undoManager != m_undoManager)
        connect(undoManager, &UndoManager::checkpoint, this, [this] { processPendingChanges(); });
    m_undoManager = undoManager;
}

// Counts the objects held in all tables, deleted ones included, because deletion only marks an
// object and it stays owned by its table.
qsizetype ManagedObjectContext::registeredObjectCount() const {
    qsizetype count = 0;
    for (const Table& table : m_tables) count += static_cast<qsizetype>(table.objects.size());
    return count;
}

// ---------------------------------------------------------------------------------------------------
// Objects

const ManagedObjectClass* ManagedObjectContext::p_class(const EntityDescription* entity) {
    // Caches the class lookup per entity, a null result included, which is why a separate
    // looked-up flag is kept rather than testing the pointer.
    const auto index = static_cast<size_t>(entity->index());
    if (!m_classLookedUp[index]) {
        m_classes[index] = managedObjectClass(entity->className());
        m_classLookedUp[index] = true;
    }
    return m_classes[index].get();
}

// Uses the entity class's factory when one is registered, so the object gets that class's own
// type; otherwise it is a plain ManagedObject.
std::unique_ptr<ManagedObject> ManagedObjectContext::p_makeObject(const EntityDescription* entity) {
    if (const ManagedObjectClass* objectClass = p_class(entity); objectClass && objectClass->factory)
        return objectClass->factory(entity, this);
    return std::make_unique<ManagedObject>(entity, this);
}

// Makes the object for a row already in the store: m_inStore marks it as saved, and awake state 1
// leaves it for p_awake to wake once the load has wired its relationships.
std::unique_ptr<ManagedObject> ManagedObjectContext::p_makeStoredObject(const EntityDescription* entity,
                                                                        qint64 primaryKey) {
    std::unique_ptr<ManagedObject> object = p_makeObject(entity);
    object->m_primaryKey = primaryKey;
    object->m_inStore = true;
    object->m_awakeState = 1;
    return object;
}

// Returns null and logs a warning for an unknown entity name. Otherwise the object gets a key, its
// defaults, its place in the table and the indexes before undo is registered and awakeFromInsert
// runs.
ManagedObject* ManagedObjectContext::insertObject(const QString& entityName) {
    const EntityDescription* entity = m_model->entity(entityName);
    if (!entity) {
        logWithLevel(TDLogWarning, "WARNING", "Cannot insert an object of the unknown entity \"%@\".",
                     entityName);
        return nullptr;
    }
    std::unique_ptr<ManagedObject> owned = p_makeObject(entity);
    ManagedObject* object = owned.get();
    // The key is allocated per table by the coordinator, before the object enters byPrimaryKey
    // under that key.
    object->m_primaryKey = m_coordinator->p_allocatePrimaryKey(entity->tableIndex());
    // A new object holds no value yet, so only the defaults that are values need writing.
    for (const AttributeDescription* attribute : entity->attributes())
        if (attribute->defaultValue().isValid())
            object->p_setAttribute(attribute->slot(), attribute->defaultValue());
    // Subentities share their root's table, so the table is chosen by the entity's table index and
    // not by the entity itself.
    Table& table = m_tables[static_cast<size_t>(entity->tableIndex())];
    table.byPrimaryKey.insert(object->m_primaryKey, object);
    table.objects.push_back(std::move(owned));
    // Indexed only after the defaults are written, so the value indexes see its initial attribute
    // values.
    p_indexObject(object);
    // Puts the object into whichever status sets isInserted and isUpdated now report.
    p_noteStatus(object);
    // MarkUndeleted is the op that p_notePending treats as an insertion: the object joins
    // m_pendingInserted unless it was pending deletion.
    p_notePending(object, SlotChange::MarkUndeleted);
    // Undone, the object goes as a deletion does: whatever came to hold it without a record of its own
    // (a change made with registration off, or in a later group) lets go, so no live object is left
    // pointing at a deleted one, which the store would refuse to save.
    if (m_undoManager && m_undoManager->isUndoRegistrationEnabled())
        m_undoManager->registerUndo(this, [this, object] { deleteObject(object); });
    // Runs after the object is registered and undoable, so values set there go through the tracked
    // change path like any later edit.
    object->awakeFromInsert();
    return object;
}

// Gathers the object and, depth first through Cascade relationships, everything it cascades to.
// doomed guards against cycles, so with A cascading to B and B back to A each is collected once.
// willDelete runs on each object as it is collected, before any slot changes.
void ManagedObjectContext::p_collectDeletions(ManagedObject* object, std::vector<ManagedObject*>& objects,
                                              QSet<ManagedObject*>& doomed) {
    objects.push_back(object);
    doomed.insert(object);
    object->willDelete();
    for (const RelationshipDescription* relationship : object->entity()->relationships()) {
        if (relationship->deleteRule() != DeleteRule::Cascade) continue;
        // The relationship is loaded before its members are read, unless the object exists only in
        // memory and already holds them all.
        p_ensureReadable(relationship, object);
        QList<ManagedObject*> destinations;
        if (relationship->isToMany())
            destinations = object->m_toMany[static_cast<size_t>(relationship->slot())].toList();
        else if (ManagedObject* target = object->m_toOne[static_cast<size_t>(relationship->slot())])
            destinations.append(target);
        for (ManagedObject* destination : destinations) {
            if (destination->m_deleted || doomed.contains(destination)) continue;
            p_collectDeletions(destination, objects, doomed);
        }
    }
}

// Ignores null objects, objects of another context and objects already deleted. All cascade
// victims are collected first; then one change list detaches them from surviving objects and marks
// them deleted, and it is applied as a single undo action.
void ManagedObjectContext::deleteObject(ManagedObject* object) {
    if (!object || object->m_context != this || object->m_deleted) return;
    std::vector<ManagedObject*> doomed;
    QSet<ManagedObject*> doomedSet;
    p_collectDeletions(object, doomed, doomedSet);
    std::vector<SlotChange> changes;
    // Live objects let go of the deleted ones; the deleted keep their own values, so undo finds them whole.
    for (ManagedObject* victim : doomed) {
        for (const RelationshipDescription* relationship : victim->entity()->relationships()) {
            // Deny relationships are left alone: the victim keeps pointing at its members, and
            // p_validate refuses the save while any of those members is live.
            if (relationship->deleteRule() == DeleteRule::Deny) continue;
            p_ensureReadable(relationship, victim);
            const RelationshipDescription* inverse = relationship->inverseRelationship();
            QList<ManagedObject*> destinations;
            if (relationship->isToMany())
                destinations = victim->m_toMany[static_cast<size_t>(relationship->slot())].toList();
            else if (ManagedObject* target = victim->m_toOne[static_cast<size_t>(relationship->slot())])
                destinations.append(target);
            for (ManagedObject* destination : destinations) {
                // Links between two victims stay intact, so undoing restores both ends without
                // extra steps.
                if (destination->m_deleted || doomedSet.contains(destination)) continue;
                // A to-many inverse drops the victim. A to-one inverse is cleared only while it
                // still points at this victim, since the destination may already belong to another
                // object.
                if (inverse->isToMany())
                    changes.push_back({SlotChange::Minus, destination, inverse, {}, nullptr, {victim}});
                else if (destination->m_toOne[static_cast<size_t>(inverse->slot())] == victim)
                    changes.push_back({SlotChange::SetToOne, destination, inverse, {}, nullptr, {}});
            }
        }
    }
    // Victims are marked after the detach steps; undo replays the inverse list reversed, so they
    // are undeleted before their links are restored.
    for (ManagedObject* victim : doomed) changes.push_back({SlotChange::MarkDeleted, victim});
    p_apply(changes);
}

// ---------------------------------------------------------------------------------------------------
// The change path

void ManagedObjectContext::p_setValue(ManagedObject* object, const PropertyDescription* property,
                                      const QVariant& value) {
    // Attributes are coerced to their declared type, and an equal value is a no-op, so setting the
    // same value twice neither dirties the object nor registers undo.
    if (const AttributeDescription* attribute = property->asAttribute()) {
        QVariant coerced = attribute->coerced(value);
        if (sameValue(object->p_attribute(attribute->slot()), coerced)) return;
        // One change, the commonest: applied in place, without a list on the heap.
        const SlotChange change{SlotChange::SetAttribute, object, property, std::move(coerced)};
        p_apply({&change, 1});
        return;
    }
    const RelationshipDescription* relationship = property->asRelationship();
    // Relationship changes of a deleted object are refused and logged; attribute writes above are
    // not checked this way.
    if (object->m_deleted) {
        logWithLevel(TDLogWarning, "WARNING", "Ignoring a change of \"%@\" of a deleted object.",
                     relationship->name());
        return;
    }
    // A to-one value becomes a one-element list, whose element is null when the variant holds no
    // object.
    const QList<ManagedObject*> joining = relationship->isToMany()
                                              ? managedObjectsFromVariantList(value)
                                              : QList<ManagedObject*>{managedObjectFromVariant(value)};
    // Loads both tables first unless the object and every joining object exist only in memory, so
    // the current members are complete before they are compared.
    p_ensureChangeable(relationship, object, joining);
    auto acceptable = [&](ManagedObject* target) {
        if (target->m_context != this ||
            !target->entity()->isKindOfEntity(relationship->destinationEntity())) {
            logWithLevel(TDLogWarning, "WARNING",
                         "Ignoring an object of another context or entity for \"%@\".", relationship->name());
            return false;
        }
        return true;
    };
    if (!relationship->isToMany()) {
        ManagedObject* target = joining.first();
        // An invalid variant clears the relationship. A valid variant that holds no object, or an
        // object of another context or entity, leaves it unchanged.
        if ((value.isValid() && !target) || (target && !acceptable(target))) return;
        std::vector<SlotChange> changes;
        p_setToOne(object, relationship, target, changes);
        p_apply(changes);
        return;
    }
    // Duplicates and unacceptable objects are dropped, and the caller's order is kept, which
    // SetToMany then writes as given.
    QList<ManagedObject*> wanted;
    ObjectSet wantedSet;
    for (ManagedObject* target : joining)
        if (acceptable(target) && wantedSet.insert(target)) wanted.append(target);
    ObjectSet& current = object->m_toMany[static_cast<size_t>(relationship->slot())];
    // An unchanged membership registers nothing: no step, no undo and no notification.
    if (wantedSet == current) return;
    const RelationshipDescription* inverse = relationship->inverseRelationship();
    // The SetToMany step replaces the whole membership; the steps after it keep the inverses in
    // line, with departing members dropping the object and newcomers gaining it.
    std::vector<SlotChange> changes{{SlotChange::SetToMany, object, relationship, {}, nullptr, wanted}};
    for (ManagedObject* member : current) {
        if (wantedSet.contains(member)) continue;
        if (inverse->isToMany())
            changes.push_back({SlotChange::Minus, member, inverse, {}, nullptr, {object}});
        else
            changes.push_back({SlotChange::SetToOne, member, inverse, {}, nullptr, {}});
    }
    for (ManagedObject* member : wanted) {
        if (current.contains(member)) continue;
        if (inverse->isToMany()) {
            changes.push_back({SlotChange::Union, member, inverse, {}, nullptr, {object}});
        } else {
            // A newcomer owned by another object through a to-one inverse is first taken out of
            // that owner's set: moving member M from owner A to B removes M from A's set, then
            // points M at B.
            if (ManagedObject* previous = member->m_toOne[static_cast<size_t>(inverse->slot())];
                previous && previous != object)
                changes.push_back({SlotChange::Minus, previous, relationship, {}, nullptr, {member}});
            changes.push_back({SlotChange::SetToOne, member, inverse, {}, object, {}});
        }
    }
    p_apply(changes);
}

// Appends the steps that set a to-one and keep both sides consistent, without applying them;
// callers collect the steps and apply them once, as one undo action.
void ManagedObjectContext::p_setToOne(ManagedObject* object, const RelationshipDescription* relationship,
                                      ManagedObject* target, std::vector<SlotChange>& changes) {
    ManagedObject* old = object->m_toOne[static_cast<size_t>(relationship->slot())];
    if (old == target) return;
    const RelationshipDescription* inverse = relationship->inverseRelationship();
    changes.push_back({SlotChange::SetToOne, object, relationship, {}, target, {}});
    if (!inverse->isToMany()) {
        if (target) {
            // One-to-one: the target's previous partner loses its link, the old target stops
            // pointing here, and the new target points back, e.g. linking X to Y while Y belonged
            // to W clears W first.
            ManagedObject* previousOwner = target->m_toOne[static_cast<size_t>(inverse->slot())];
            if (previousOwner && previousOwner != object)
                changes.push_back({SlotChange::SetToOne, previousOwner, relationship, {}, nullptr, {}});
        }
        if (old) changes.push_back({SlotChange::SetToOne, old, inverse, {}, nullptr, {}});
        if (target) changes.push_back({SlotChange::SetToOne, target, inverse, {}, object, {}});
    } else {
        if (old) changes.push_back({SlotChange::Minus, old, inverse, {}, nullptr, {object}});
        if (target) changes.push_back({SlotChange::Union, target, inverse, {}, nullptr, {object}});
    }
}

// Shared guard for adding and removing members: it refuses deleted objects, loads what the change
// needs, and returns the live set, or null when the change is refused.
const ObjectSet* ManagedObjectContext::p_toManyForChange(ManagedObject* object,
                                                         const RelationshipDescription* relationship,
                                                         const QList<ManagedObject*>& joining) {
    if (object->m_deleted) {
        logWithLevel(TDLogWarning, "WARNING", "Ignoring a change of \"%@\" of a deleted object.",
                     relationship->name());
        return nullptr;
    }
    p_ensureChangeable(relationship, object, joining);
    return &object->m_toMany[static_cast<size_t>(relationship->slot())];
}

// Only suitable objects that are not members yet are added, each once; unsuitable ones are logged
// and skipped while the rest still go through.
void ManagedObjectContext::p_addObjects(ManagedObject* object, const RelationshipDescription* relationship,
                                        const QList<ManagedObject*>& objects) {
    const ObjectSet* members = p_toManyForChange(object, relationship, objects);
    if (!members) return;
    const ObjectSet& current = *members;
    QList<ManagedObject*> added;
    ObjectSet seen;
    for (ManagedObject* member : objects) {
        if (!member || member->m_context != this || member->m_deleted ||
            !member->entity()->isKindOfEntity(relationship->destinationEntity())) {
            logWithLevel(TDLogWarning, "WARNING", "Ignoring an unsuitable object added to \"%@\".",
                         relationship->name());
            continue;
        }
        if (!current.contains(member) && seen.insert(member)) added.append(member);
    }
    if (added.isEmpty()) return;
    const RelationshipDescription* inverse = relationship->inverseRelationship();
    std::vector<SlotChange> changes{{SlotChange::Union, object, relationship, {}, nullptr, added}};
    // Members taken from the same previous owner share one Minus step, found again by its index in
    // changes, so moving three of owner A's members yields one Minus on A listing all three.
    QHash<ManagedObject*, size_t> previousOwners;
    for (ManagedObject* member : added) {
        if (inverse->isToMany()) {
            changes.push_back({SlotChange::Union, member, inverse, {}, nullptr, {object}});
            continue;
        }
        if (ManagedObject* previous = member->m_toOne[static_cast<size_t>(inverse->slot())]) {
            const auto it = previousOwners.constFind(previous);
            if (it != previousOwners.constEnd()) {
                changes[*it].objects.append(member);
            } else {
                previousOwners.insert(previous, changes.size());
                changes.push_back({SlotChange::Minus, previous, relationship, {}, nullptr, {member}});
            }
        }
        changes.push_back({SlotChange::SetToOne, member, inverse, {}, object, {}});
    }
    p_apply(changes);
}

void ManagedObjectContext::p_removeObjects(ManagedObject* object, const RelationshipDescription* relationship,
                                           const QList<ManagedObject*>& objects) {
    // No joining objects are passed, so whether tables load depends only on the object's own side.
    const ObjectSet* members = p_toManyForChange(object, relationship, {});
    if (!members) return;
    const ObjectSet& current = *members;
    QList<ManagedObject*> removed;
    ObjectSet seen;
    // Only current members count; nulls, non-members and repeats are dropped, and nothing happens
    // if none remain.
    for (ManagedObject* member : objects)
        if (member && current.contains(member) && seen.insert(member)) removed.append(member);
    if (removed.isEmpty()) return;
    const RelationshipDescription* inverse = relationship->inverseRelationship();
    std::vector<SlotChange> changes{{SlotChange::Minus, object, relationship, {}, nullptr, removed}};
    for (ManagedObject* member : removed) {
        if (inverse->isToMany())
            changes.push_back({SlotChange::Minus, member, inverse, {}, nullptr, {object}});
        else
            changes.push_back({SlotChange::SetToOne, member, inverse, {}, nullptr, {}});
    }
    p_apply(changes);
}

// Runs in three passes: will-change callbacks and old values for observed keys, then the writes
// with their undo inverses, then observer notifications and did-change callbacks. Every
// will-change call happens before the first write, so callbacks see both sides of a relationship
// in their old state.
void ManagedObjectContext::p_apply(std::span<const SlotChange> changes) {
    struct Observed {
        QString key;
        QVariant oldValue;
    };
    // Most changes reach no observer: the list of what they saw is made only for those that do.
    std::vector<std::vector<Observed>> observed;
    for (size_t i = 0; i < changes.size(); ++i) {
        const SlotChange& c = changes[i];
        if (!c.property) continue;
        const QString& key = c.property->name();
        if (c.op == SlotChange::Union || c.op == SlotChange::Minus)
            c.object->willChangeSet(key,
                                    c.op == SlotChange::Union ? ManagedObject::SetMutation::Union
                                                              : ManagedObject::SetMutation::Minus,
                                    c.objects);
        else
            c.object->willChangeValue(key);
        if (!c.object->m_observed) continue;
        // Sized on the first observed object, with one entry per change, so an entry is found by
        // the change's position.
        if (observed.empty()) observed.resize(changes.size());
        // Set mutations keep no old value: they are reported later as insertions or removals of
        // the listed members.
        if (p_isObserved(c.object, key) && c.op != SlotChange::Union && c.op != SlotChange::Minus)
            observed[i].push_back({key, c.object->p_slotValue(c.property)});
        // Keys that the class lists as affected by the changed key are snapshotted too, so their
        // observers get a before and after value although they were never written.
        if (const ManagedObjectClass* objectClass = p_class(c.object->entity())) {
            for (const QString& dependent : objectClass->affectedKeys.value(key))
                if (p_isObserved(c.object, dependent))
                    observed[i].push_back({dependent, c.object->value(dependent)});
        }
    }

    // Without undo registration, or while merging, no inverse is kept. While merging the writes
    // are also not tracked, because merged values already match the store.
    if (!m_undoManager || !m_undoManager->isUndoRegistrationEnabled() || m_merging) {
        for (const SlotChange& c : changes) (void)p_write(c, !m_merging);
    } else {
        std::vector<SlotChange> inverse;
        inverse.reserve(changes.size());
        for (const SlotChange& c : changes) inverse.push_back(p_write(c, true));
        // Reversed so that undo unwinds the last step first, e.g. SetToOne then MarkDeleted undoes
        // as MarkUndeleted then the old target.
        std::reverse(inverse.begin(), inverse.end());
        // The whole list is one undo action, so an undo restores both sides of a relationship
        // together; applying it through p_apply registers its own inverse in turn.
        m_undoManager->registerUndo(this, [this, undo = std::move(inverse)] {
            // Applied from a copy: what the undo sets off may drop this action while it runs.
            const std::vector<SlotChange> copy = undo;
            p_apply(copy);
        });
    }

    for (size_t i = 0; i < changes.size(); ++i) {
        const SlotChange& c = changes[i];
        if (!c.property) continue;
        const QString& key = c.property->name();
        const bool mutation = c.op == SlotChange::Union || c.op == SlotChange::Minus;
        if (c.object->m_observed) {
            if (mutation && p_isObserved(c.object, key)) {
                KeyChange change;
                change.object = c.object;
                change.key = key;
                change.kind = c.op == SlotChange::Union ? KeyChange::Insertion : KeyChange::Removal;
                (c.op == SlotChange::Union ? change.newObjects : change.oldObjects) = c.objects;
                p_notifyObservers(c.object, change);
            }
            const std::vector<Observed> none;
            for (const Observed& o : observed.empty() ? none : observed[i]) {
                KeyChange change;
                change.object = c.object;
                change.key = o.key;
                change.oldValue = o.oldValue;
                change.newValue = c.object->value(o.key);
                p_notifyObservers(c.object, change);
            }
        }
        if (mutation)
            c.object->didChangeSet(key,
                                   c.op == SlotChange::Union ? ManagedObject::SetMutation::Union
                                                             : ManagedObject::SetMutation::Minus,
                                   c.objects);
        else
            c.object->didChangeValue(key);
    }
}

// Writes one step into the object's slots and returns the step that undoes it, capturing the old
// value, target or members before they are overwritten.
ManagedObjectContext::SlotChange ManagedObjectContext::p_write(const SlotChange& c, bool track) {
    ManagedObject* object = c.object;
    SlotChange undo{c.op, object, c.property};
    ManagedObject* oldTarget = nullptr;
    switch (c.op) {
        case SlotChange::SetAttribute: {
            undo.value = object->p_attribute(c.property->slot());
            object->p_setAttribute(c.property->slot(), c.value);
            // Value indexes move the object from the old value's entry to the new one's.
            p_reindex(object, c.property->slot(), undo.value);
            break;
        }
        case SlotChange::SetToOne: {
            ManagedObject*& slot = object->m_toOne[static_cast<size_t>(c.property->slot())];
            oldTarget = slot;
            slot = c.target;
            undo.target = oldTarget;
            break;
        }
        case SlotChange::Union: {
            ObjectSet& set = object->m_toMany[static_cast<size_t>(c.property->slot())];
            for (ManagedObject* member : c.objects) set.insert(member);
            // Undone as a Minus of the same members, which restores the set exactly when none of
            // them was a member before; the callers here add only non-members.
            undo.op = SlotChange::Minus;
            undo.objects = c.objects;
            break;
        }
        case SlotChange::Minus: {
            ObjectSet& set = object->m_toMany[static_cast<size_t>(c.property->slot())];
            for (ManagedObject* member : c.objects) set.remove(member);
            undo.op = SlotChange::Union;
            undo.objects = c.objects;
            break;
        }
        case SlotChange::SetToMany: {
            ObjectSet& set = object->m_toMany[static_cast<size_t>(c.property->slot())];
            // The old membership is kept in its order, both for undo and for working out who left
            // and who joined.
            undo.objects = set.toList();
            set.clear();
            for (ManagedObject* member : c.objects) set.insert(member);
            break;
        }
        case SlotChange::MarkDeleted:
            object->m_deleted = true;
            undo.op = SlotChange::MarkUndeleted;
            break;
        case SlotChange::MarkUndeleted:
            object->m_deleted = false;
            undo.op = SlotChange::MarkDeleted;
            break;
    }
    // Counted for every written step, tracked or not; save compares it before and after willSave
    // to know whether to validate again.
    ++m_changeCount;
    // MarkDeleted and MarkUndeleted carry no property, so they affect status only and leave the
    // change record alone.
    if (track && c.property) {
        if (c.op == SlotChange::SetToMany) {
            p_trackReplacement(object, c.property, undo.objects, c.objects);
        } else {
            p_track(object, c, undo.value, oldTarget);
        }
    }
    p_noteStatus(object);
    // Merged writes are noted as pending too, as refreshes, though they are not tracked.
    if (track || m_merging) p_notePending(object, c.op, c.property);
    return undo;
}

// Folds a step into the object's change record, which holds each changed slot's committed value so
// that rollback can restore it. Objects not yet in the store get no record; their whole state is
// new anyway.
void ManagedObjectContext::p_track(ManagedObject* object, const SlotChange& c, const QVariant& oldValue,
                                   ManagedObject* oldTarget) {
    if (!object->m_inStore) return;
    if (!object->m_changes) object->m_changes = std::make_unique<ChangeRecord>();
    ChangeRecord& record = *object->m_changes;
    const int slot = c.property->slot();
    switch (c.op) {
        case SlotChange::SetAttribute: {
            auto it = std::find_if(record.attributes.begin(), record.attributes.end(),
                                   [slot](const auto& e) { return e.first == slot; });
            // The first change of a slot records the old committed value, and a later change back
            // to it erases the entry: 3 to 5 records 3, then 5 to 3 finds 3 and removes it.
            if (it == record.attributes.end())
                record.attributes.emplace_back(slot, oldValue);
            else if (sameValue(it->second, c.value))
                record.attributes.erase(it);
            break;
        }
        case SlotChange::SetToOne: {
            auto it = std::find_if(record.toOne.begin(), record.toOne.end(),
                                   [slot](const auto& e) { return e.first == slot; });
            // Same rule for to-one targets: the first change keeps the committed target, and
            // returning to it drops the entry.
            if (it == record.toOne.end())
                record.toOne.emplace_back(slot, oldTarget);
            else if (it->second == c.target)
                record.toOne.erase(it);
            break;
        }
        case SlotChange::Union:
        case SlotChange::Minus: {
            if (c.objects.isEmpty()) break;
            auto it = std::find_if(record.toMany.begin(), record.toMany.end(),
                                   [slot](const auto& d) { return d.slot == slot; });
            if (it == record.toMany.end()) {
                record.toMany.push_back({slot, {}, {}});
                it = record.toMany.end() - 1;
            }
            // Additions and removals cancel each other: adding a member removed earlier takes it
            // out of removed instead of listing it as added, and the reverse.
            for (ManagedObject* member : c.objects) {
                if (c.op == SlotChange::Union) {
                    if (!it->removed.remove(member)) it->added.insert(member);
                } else if (!it->added.remove(member)) {
                    it->removed.insert(member);
                }
            }
            if (it->added.isEmpty() && it->removed.isEmpty()) record.toMany.erase(it);
            break;
        }
        default:
            break;
    }
    // An emptied record is dropped, so a null record means the object matches the store.
    if (record.isEmpty()) object->m_changes.reset();
}

// A whole to-many replaced is tracked as the members that left and joined.
void ManagedObjectContext::p_trackReplacement(ManagedObject* object, const PropertyDescription* property,
                                              const QList<ManagedObject*>& before,
                                              const QList<ManagedObject*>& after) {
    const QSet<ManagedObject*> beforeSet(before.begin(), before.end());
    const QSet<ManagedObject*> afterSet(after.begin(), after.end());
    QList<ManagedObject*> left, joined;
    for (ManagedObject* member : before)
        if (!afterSet.contains(member)) left.append(member);
    for (ManagedObject* member : after)
        if (!beforeSet.contains(member)) joined.append(member);
    // Leavers are folded in before joiners; the two lists share no member, so the order does not
    // change the result.
    p_track(object, {SlotChange::Minus, object, property, {}, nullptr, left}, {}, nullptr);
    p_track(object, {SlotChange::Union, object, property, {}, nullptr, joined}, {}, nullptr);
}

void ManagedObjectContext::p_setPrimitive(ManagedObject* object, const PropertyDescription* property,
                                          const QVariant& value) {
    // A transient attribute is only written: objects set their derived figures this way as they load,
    // so it takes no change record at all.
    if (const AttributeDescription* attribute = property->asAttribute();
        attribute && property->isTransient()) {
        QVariant coerced = attribute->coerced(value);
        if (sameValue(object->p_attribute(attribute->slot()), coerced)) return;
        // Written in place through the slot reference, keeping the old value for the index without
        // another copy.
        const QVariant oldValue =
            std::exchange(object->p_attributeSlot(attribute->slot()), std::move(coerced));
        p_reindex(object, attribute->slot(), oldValue);
        ++m_changeCount;
        // The object's status is untouched: it hangs on deletion, store membership and recorded changes.
        if (m_merging) p_notePending(object, SlotChange::SetAttribute, property);
        return;
    }
    // Stored attributes and relationships: the write skips will and did-change calls, observers,
    // undo and pending notes, but it is tracked so the save picks it up.
    SlotChange change{SlotChange::SetAttribute, object, property};
    if (const AttributeDescription* attribute = property->asAttribute()) {
        change.value = attribute->coerced(value);
        if (sameValue(object->p_attribute(attribute->slot()), change.value)) return;
    } else {
        // Both tables are loaded first, so the old target or members recorded below are complete.
        p_ensureLoaded(property->asRelationship(), object);
        if (property->asRelationship()->isToMany()) {
            change.op = SlotChange::SetToMany;
            // Only this side is written; no inverse steps are added, so the caller keeps the other
            // side in line.
            change.objects = managedObjectsFromVariantList(value);
        } else {
            change.op = SlotChange::SetToOne;
            change.target = managedObjectFromVariant(value);
        }
    }
    // Transient values set this way are not changes at all; stored ones are saved but not announced.
    const bool track = !property->isTransient();
    if (!track) {
        // Transient relationship writes change slots only: no record, no status and no
        // notification.
        p_write(change, false);
        return;
    }
    QVariant oldValue;
    ManagedObject* oldTarget = nullptr;
    if (change.op == SlotChange::SetAttribute) oldValue = object->p_attribute(property->slot());
    if (change.op == SlotChange::SetToOne) oldTarget = object->m_toOne[static_cast<size_t>(property->slot())];
    // Written untracked and then tracked here by hand with the values captured above, because
    // tracking inside p_write would also note the change as pending and so announce it.
    const SlotChange undo = p_write(change, false);
    if (change.op == SlotChange::SetToMany) {
        p_trackReplacement(object, property, undo.objects, change.objects);
    } else {
        p_track(object, change, oldValue, oldTarget);
    }
    // Status is updated again after tracking, since the call inside p_write saw the record before
    // this change was folded in.
    p_noteStatus(object);
}

// Batch form for attribute writes: transient values that the attribute accepts are put straight
// into the slots, and anything else goes through p_setPrimitive one write at a time. The change
// count rises once for the whole batch, however many values changed.
void ManagedObjectContext::p_setPrimitives(ManagedObject* object,
                                           std::span<ManagedObject::PrimitiveWrite> writes) {
    bool changed = false;
    for (ManagedObject::PrimitiveWrite& write : writes) {
        const AttributeDescription* attribute = write.attribute;
        if (!attribute) continue;
        if (!attribute->isTransient() || !attribute->acceptsValue(write.value)) {
            p_setPrimitive(object, attribute, write.value);
            continue;
        }
        // As p_setPrimitive writes a transient attribute, without the copies.
        const int slot = attribute->slot();
        if (sameValue(object->p_attribute(slot), write.value)) continue;
        // The old value ends up in the write (none where the object held none), for the indexes.
        if (object->m_valueIndex[static_cast<size_t>(slot)]) {
            // Swapping needs a slot that already holds a value; otherwise the slot is set and the
            // write's value is cleared, as there was no old value to index.
            object->p_attributeSlot(slot).swap(write.value);
        } else {
            object->p_setAttribute(slot, std::move(write.value));
            write.value = QVariant();
        }
        p_reindex(object, slot, write.value);
        changed = true;
        if (m_merging) p_notePending(object, SlotChange::SetAttribute, attribute);
    }
    if (changed) ++m_changeCount;
}

// Chooses where an object's slots are allocated: a range reader's own arena on its thread, the
// context's arena during a load, and null outside loads, which leaves the caller to allocate
// another way.
void* ManagedObjectContext::p_slotArena(size_t bytes) {
    if (t_rangeArena) return t_rangeArena->allocate(bytes);
    return m_loading ? m_slotArena.allocate(bytes) : nullptr;
}

void ManagedObjectContext::p_noteStatus(ManagedObject* object) {
    // Bit flags of the three status sets the object is in, cached on the object so that unchanged
    // membership costs no hash lookups. A deleted object counts only if it is in the store; a new
    // object deleted before saving leaves every set.
    enum : quint8 { Inserted = 1, Updated = 2, Deleted = 4 };
    const quint8 sets = quint8((object->isInserted() ? Inserted : 0) | (object->isUpdated() ? Updated : 0) |
                               (object->m_deleted && object->m_inStore ? Deleted : 0));
    // Nearly every write leaves the object in the sets it was in.
    if (sets == object->m_statusSets) return;
    (sets & Inserted) ? (void)m_inserted.insert(object) : (void)m_inserted.remove(object);
    (sets & Updated) ? (void)m_updated.insert(object) : (void)m_updated.remove(object);
    (sets & Deleted) ? (void)m_deleted.insert(object) : (void)m_deleted.remove(object);
    object->m_statusSets = sets;
}

// Resets each object's cached flags with the sets, so p_noteStatus does not skip putting the
// object back in later.
void ManagedObjectContext::p_clearStatusSets() {
    for (ObjectSet* set : {&m_inserted, &m_updated, &m_deleted}) {
        for (ManagedObject* object : *set) object->m_statusSets = 0;
        set->clear();
    }
}

// Sorts a change into the pending sets that the next objects-did-change notification reports;
// nothing is noted while a load is running.
void ManagedObjectContext::p_notePending(ManagedObject* object, SlotChange::Op op,
                                         const PropertyDescription* property) {
    if (m_loading) return;
    if (op == SlotChange::MarkDeleted) {
        // A deletion cancels a pending insertion outright, so insert then delete before processing
        // leaves the object in no pending set; otherwise it replaces any pending update.
        m_pendingKeys.remove(object);
        if (!m_pendingInserted.remove(object)) {
            m_pendingUpdated.remove(object);
            m_pendingDeleted.insert(object);
        }
    } else if (op == SlotChange::MarkUndeleted) {
        // Undeleting cancels a pending deletion if there is one, and otherwise counts as an
        // insertion.
        if (!m_pendingDeleted.remove(object)) m_pendingInserted.insert(object);
    } else if (!object->m_deleted && !m_pendingInserted.contains(object)) {
        (m_merging ? m_pendingRefreshed : m_pendingUpdated).insert(object);
        // Reached for a live object that is not pending insertion and that has just joined
        // refreshed (while merging) or updated; the changed key is kept per object for the
        // updated-keys entry.
        if (property) m_pendingKeys[object].insert(property->name());
    }
    p_schedulePendingChanges();
}

// Coalesces notes into one queued call, so many changes in one pass of the event loop yield one
// notification; the flag is cleared when the call runs.
void ManagedObjectContext::p_schedulePendingChanges() {
    if (m_pendingScheduled) return;
    m_pendingScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pendingScheduled = false;
            processPendingChanges();
        },
        Qt::QueuedConnection);
}

// Guarded against reentry: a call from an observer returns at once, and its changes are picked up
// by the next round of this loop, which stops after 100 rounds even if observers keep changing
// things.
void ManagedObjectContext::processPendingChanges() {
    if (m_processing) return;
    m_processing = true;
    // Observers may change more; their changes are announced in a further round.
    for (int round = 0; round < 100; ++round) {
        if (m_pendingInserted.isEmpty() && m_pendingUpdated.isEmpty() && m_pendingDeleted.isEmpty() &&
            m_pendingRefreshed.isEmpty())
            break;
        QVariantMap info;
        info.insert(InsertedObjectsKey, variants(m_pendingInserted));
        info.insert(UpdatedObjectsKey, variants(m_pendingUpdated));
        info.insert(DeletedObjectsKey, variants(m_pendingDeleted));
        info.insert(RefreshedObjectsKey, variants(m_pendingRefreshed));
        // All four pending sets are emptied before posting, so changes made by observers during
        // the post start a fresh round.
        m_pendingRefreshed.clear();
        info.insert(InvalidatedObjectsKey, QVariantList());
        info.insert(InvalidatedAllObjectsKey, QVariantList());
        // Moves the per-object changed keys into the notification and empties the map in one step.
        info.insert(UpdatedKeysKey, QVariant::fromValue(std::exchange(m_pendingKeys, {})));
        m_pendingInserted.clear();
        m_pendingUpdated.clear();
        m_pendingDeleted.clear();
        NotificationCenter::defaultCenter().post(ManagedObjectContextObjectsDidChangeNotification, this,
                                                 info);
    }
    m_processing = false;
}

// Reads the status sets, not the pending ones, so it stays true after a notification until a save,
// rollback or reset.
bool ManagedObjectContext::hasChanges() const {
    return !m_inserted.isEmpty() || !m_updated.isEmpty() || !m_deleted.isEmpty();
}

// ---------------------------------------------------------------------------------------------------
// Observers

bool ManagedObjectContext::p_isObserved(ManagedObject* object, const QString& key) const {
    // Scans the object's observers linearly for one watching this key; an object with no entry is
    // unobserved.
    const auto it = m_observers.constFind(object);
    if (it == m_observers.constEnd()) return false;
    for (const Observer& observer : *it)
        if (observer.key == key) return true;
    return false;
}

// Handlers are held by shared pointer, so a delivery in progress keeps its copy alive if the
// observer is removed meanwhile. Each distinct owner is connected once, and its destruction
// removes all of its observers.
int ManagedObjectContext::p_addObserver(ManagedObject* object, const QString& key, QObject* owner,
                                        ManagedObject::ObserverHandler handler) {
    const int token = m_nextObserverToken++;
    m_observers[object].push_back(
        {token, key, owner, std::make_shared<ManagedObject::ObserverHandler>(std::move(handler))});
    m_observerTokens.insert(token, object);
    object->m_observed = true;
    if (owner && !m_observerOwners.contains(owner)) {
        m_observerOwners.append(owner);
        connect(owner, &QObject::destroyed, this, [this, owner] { p_removeObserversOwnedBy(owner); });
    }
    return token;
}

void ManagedObjectContext::p_removeObserver(int token) {
    ManagedObject* object = m_observerTokens.take(token);
    if (!object) return;
    auto it = m_observers.find(object);
    if (it == m_observers.end()) return;
    auto& list = *it;
    for (auto o = list.begin(); o != list.end(); ++o) {
        if (o->token != token) continue;
        *o->handler = nullptr;  // a delivery in progress skips it
        list.erase(o);
        break;
    }
    if (list.empty()) {
        m_observers.erase(it);
        // Clearing the flag lets p_apply skip observer work for an object nobody watches.
        object->m_observed = false;
    }
}

// Tokens are collected first, because removing an observer erases from the map being walked.
void ManagedObjectContext::p_removeObserversOwnedBy(QObject* owner) {
    m_observerOwners.removeAll(owner);
    QList<int> tokens;
    for (const auto& list : std::as_const(m_observers))
        for (const Observer& observer : list)
            if (observer.owner == owner) tokens.append(observer.token);
    for (int token : tokens) p_removeObserver(token);
}

void ManagedObjectContext::p_notifyObservers(ManagedObject* object, const KeyChange& change) {
    const auto it = m_observers.constFind(object);
    if (it == m_observers.constEnd()) return;
    // Handlers are copied before any is called, so one that adds or removes observers does not
    // disturb the loop, and one removed meanwhile is null and skipped.
    std::vector<std::shared_ptr<ManagedObject::ObserverHandler>> handlers;
    for (const Observer& observer : *it)
        if (observer.key == change.key) handlers.push_back(observer.handler);
    for (const auto& handler : handlers)
        if (*handler) (*handler)(change);
}

// ---------------------------------------------------------------------------------------------------
// Loading and fetching

Status ManagedObjectContext::loadAllObjects() {
    // Loads every table not yet read in a single call, so join tables between them are read and
    // wired in the same pass.
    QList<int> tables;
    for (int t = 0; t < static_cast<int>(m_tables.size()); ++t)
        if (!m_tables[static_cast<size_t>(t)].loaded) tables.append(t);
    return tables.isEmpty() ? Status() : p_loadTables(tables);
}

// Does nothing during a load, which keeps reads from recursing, or when both tables are already
// loaded. A failure is logged, not returned, so the caller goes on with what is in memory.
void ManagedObjectContext::p_ensureLoaded(const RelationshipDescription* relationship,
                                          const ManagedObject* object) {
    const int source = object->entity()->tableIndex();
    const int destination = relationship->destinationEntity()->tableIndex();
    if (m_loading ||
        (m_tables[static_cast<size_t>(source)].loaded && m_tables[static_cast<size_t>(destination)].loaded))
        return;
    QList<int> tables;
    if (!m_tables[static_cast<size_t>(source)].loaded) tables.append(source);
    if (destination != source && !m_tables[static_cast<size_t>(destination)].loaded)
        tables.append(destination);
    if (Status s = p_loadTables(tables); !s)
        logWithLevel(TDLogError, "ERROR", "Could not read the store: %@", s.error().description);
}

// Objects that exist only in memory already hold all their relationships, so nothing needs reading
// for them.
void ManagedObjectContext::p_ensureReadable(const RelationshipDescription* relationship,
                                            const ManagedObject* object) {
    if (!p_isInMemoryOnly(object)) p_ensureLoaded(relationship, object);
}

// Loading is skipped only when the object and every joining object exist only in memory, with null
// joiners counting as such.
void ManagedObjectContext::p_ensureChangeable(const RelationshipDescription* relationship,
                                              const ManagedObject* object,
                                              const QList<ManagedObject*>& joining) {
    const auto inMemoryOnly = [this](const ManagedObject* other) {
        return !other || p_isInMemoryOnly(other);
    };
    if (!inMemoryOnly(object) || !std::all_of(joining.cbegin(), joining.cend(), inMemoryOnly))
        p_ensureLoaded(relationship, object);
}

// Reads the given tables under the coordinator's lock, then every join table whose two sides are
// now loaded, then wires foreign keys, indexes the new objects and wakes them. m_loading
// suppresses pending notes and routes slot allocation to the arena for the whole read. A failing
// table stops the loop; tables read before it stay loaded.
Status ManagedObjectContext::p_loadTables(const QList<int>& tables) {
    m_loading = true;
    std::vector<ManagedObject*> fresh;
    Status status;
    m_coordinator->lock();
    // The interruption callback is copied now and used while waking, after the lock is released.
    const std::function<bool()> interrupted = m_coordinator->m_readInterruption;
    for (int t : tables) {
        Table& table = m_tables[static_cast<size_t>(t)];
        const size_t before = table.objects.size();
        // Room for as many rows as keys were handed out, so a large table is not rehashed as it is read.
        qint64 keys = 0;
        {
            QMutexLocker locker(&m_coordinator->m_keyMutex);
            // Clamped to 0 through 1 << 22, so a large last key cannot reserve a huge block and a
            // negative one reserves nothing.
            if (static_cast<size_t>(t) < m_coordinator->m_lastPrimaryKey.size())
                keys =
                    std::clamp<qint64>(m_coordinator->m_lastPrimaryKey[static_cast<size_t>(t)], 0, 1 << 22);
        }
        table.objects.reserve(before + static_cast<size_t>(keys));
        table.byPrimaryKey.reserve(keys);
        // A table the coordinator splits into key ranges is read on several threads; otherwise its
        // rows come in one pass on this thread.
        const std::vector<PersistentStoreCoordinator::KeyRange> ranges = m_coordinator->p_readRanges(t);
        if (!ranges.empty())
            status = p_loadTableInRanges(t, ranges);
        else
            status = m_coordinator->p_readTable(
                t,
                [&](const EntityDescription* entity, qint64 pk) {
                    std::unique_ptr<ManagedObject> owned = p_makeStoredObject(entity, pk);
                    ManagedObject* object = owned.get();
                    table.objects.push_back(std::move(owned));
                    table.byPrimaryKey.insert(pk, object);
                    return object;
                },
                [&](ManagedObject* object, const RelationshipDescription* relationship, qint64 key) {
                    // Foreign keys wait by relationship until the destination table is loaded; the
                    // first key met for a relationship reserves room for one per row.
                    auto& pending = m_pendingForeignKeys[relationship];
                    if (pending.empty()) pending.reserve(static_cast<size_t>(keys));
                    pending.emplace_back(object, key);
                });
        if (!status) {
            // Nothing of a table that could not be read stays behind.
            for (size_t i = before; i < table.objects.size(); ++i) {
                ManagedObject* object = table.objects[i].get();
                table.byPrimaryKey.remove(object->m_primaryKey);
                // Their pending foreign keys go too; wiring them later would write into objects
                // destroyed just below.
                for (auto& pending : m_pendingForeignKeys)
                    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                                 [object](const auto& p) { return p.first == object; }),
                                  pending.end());
            }
            // Destroys the partial rows and leaves the table unloaded, so a later access reads it
            // again.
            table.objects.resize(before);
            break;
        }
        for (size_t i = before; i < table.objects.size(); ++i) fresh.push_back(table.objects[i].get());
        table.loaded = true;
    }
    if (status) {
        const auto& joins = m_model->joinTables();
        for (int j = 0; j < joins.size() && status; ++j) {
            const RelationshipDescription* r = joins[j];
            Table& owner = m_tables[static_cast<size_t>(r->entity()->tableIndex())];
            Table& other = m_tables[static_cast<size_t>(r->destinationEntity()->tableIndex())];
            // Each join table is read once, and only after both sides are loaded, so each row can
            // find both of its objects by key.
            if (m_joinLoaded[static_cast<size_t>(j)] || !owner.loaded || !other.loaded) continue;
            const int slot = r->slot();
            const int inverseSlot = r->inverseRelationship()->slot();
            status = m_coordinator->p_readJoinTable(j, [&](qint64 a, qint64 b) {
                ManagedObject* from = owner.byPrimaryKey.value(a);
                ManagedObject* to = other.byPrimaryKey.value(b);
                // Rows whose ends are missing, or that belong to an unrelated entity of the same
                // table, are skipped.
                if (!from || !to || !from->entity()->isKindOfEntity(r->entity()) ||
                    !to->entity()->isKindOfEntity(r->destinationEntity()))
                    return;
                from->m_toMany[static_cast<size_t>(slot)].appendNew(to);
                to->m_toMany[static_cast<size_t>(inverseSlot)].appendNew(from);
            });
            m_joinLoaded[static_cast<size_t>(j)] = true;
        }
    }
    m_coordinator->unlock();
    // Wires every pending key whose destination is now loaded, including keys left over from
    // earlier loads whose destination was unread then.
    p_wireForeignKeys();
    m_loading = false;
    for (ManagedObject* object : fresh) p_indexObject(object);
    // Objects are woken only if every read succeeded; an interrupted wake returns an error, though
    // the tables stay loaded and the rest of the objects stay asleep.
    if (status && !p_awake(fresh, interrupted))
        return makeObjectStoreError(ObjectStoreErrorInterrupted,
                                    QStringLiteral("Waking the objects read from \"%1\" was interrupted.")
                                        .arg(m_coordinator->storePath()));
    return status;
}

// Reads one table's key ranges at the same time: range 0 on the calling thread and each other
// range on a thread of its own, each into its own RangeRead, so the threads share no container.
// The results are merged in range order after every thread has joined.
Status ManagedObjectContext::p_loadTableInRanges(
    int t, const std::vector<PersistentStoreCoordinator::KeyRange>& ranges) {
    // Workers make objects: every class they may need is looked up here first, so they only read the
    // lookups.
    for (const EntityDescription* entity : m_model->entities())
        if (entity->tableIndex() == t) p_class(entity);
    std::vector<RangeRead> reads(ranges.size());
    size_t rowsPerRange = 0;
    {
        QMutexLocker locker(&m_coordinator->m_keyMutex);
        // Expected rows per range, from the table's last key: a last key of 100000 over 4 ranges
        // gives 25000.
        rowsPerRange = static_cast<size_t>(
            std::clamp<qint64>(m_coordinator->m_lastPrimaryKey[static_cast<size_t>(t)], 0, 1 << 22) /
            static_cast<qint64>(ranges.size()));
    }
    auto readRange = [this, t, &reads, &ranges, rowsPerRange](size_t i) {
        RangeRead& read = reads[i];
        // Set for this thread only, so the objects this range makes take their slots from the
        // range's own arena.
        t_rangeArena = &read.arena;
        read.status = m_coordinator->p_readTableRange(
            t, ranges[i], i != 0,
            [this, &read, rowsPerRange](const EntityDescription* entity, qint64 pk) {
                std::unique_ptr<ManagedObject> owned = p_makeStoredObject(entity, pk);
                ManagedObject* object = owned.get();
                // Reserved on the first row with an eighth to spare: 25000 rows per range reserves
                // 28125.
                if (read.objects.empty()) read.objects.reserve(rowsPerRange + rowsPerRange / 8);
                read.objects.push_back(std::move(owned));
                return object;
            },
            [&read, rowsPerRange, whole = i == 0 ? ranges.size() : 1](
                ManagedObject* object, const RelationshipDescription* relationship, qint64 key) {
                auto it = std::find_if(read.foreignKeys.begin(), read.foreignKeys.end(),
                                       [relationship](const auto& e) { return e.first == relationship; });
                if (it == read.foreignKeys.end()) {
                    // The first range reserves for all ranges and the others for themselves: 4
                    // ranges of 25000 rows reserve 103125 keys in range 0.
                    it = read.foreignKeys.emplace(it, relationship,
                                                  std::vector<std::pair<ManagedObject*, qint64>>());
                    // The first range's keys have room for every range's: the others are appended to
                    // them, not copied with them into a new block.
                    it->second.reserve(rowsPerRange * whole + rowsPerRange / 8);
                }
                it->second.emplace_back(object, key);
            });
        // Cleared so that objects made later on this thread no longer use an arena that is about
        // to be adopted.
        t_rangeArena = nullptr;
    };
    std::vector<std::thread> workers;
    workers.reserve(ranges.size() - 1);
    for (size_t i = 1; i < ranges.size(); ++i) workers.emplace_back(readRange, i);
    // The calling thread reads the first range on the coordinator's connection, under its lock.
    readRange(0);
    // Every thread is joined before any error is returned, because the threads write into reads,
    // which lives on this stack.
    for (std::thread& worker : workers) worker.join();
    for (const RangeRead& read : reads)
        if (!read.status) return read.status;  // the error a read of the whole table meets first

    Table& table = m_tables[static_cast<size_t>(t)];
    // Merged in range order into the table; the table itself is touched only here, on the calling
    // thread.
    for (RangeRead& read : reads) {
        for (std::unique_ptr<ManagedObject>& owned : read.objects) {
            table.byPrimaryKey.insert(owned->m_primaryKey, owned.get());
            table.objects.push_back(std::move(owned));
        }
        for (auto& [relationship, keys] : read.foreignKeys) {
            auto& pending = m_pendingForeignKeys[relationship];
            if (pending.empty())
                pending = std::move(keys);
            else
                pending.insert(pending.end(), keys.begin(), keys.end());
        }
        // The context's arena takes over each range's arena, so the slots live as long as the
        // objects that now sit in the table.
        m_slotArena.adopt(std::move(read.arena));
    }
    return {};
}

// Sets each pending to-one and its inverse once the destination table is loaded; keys whose
// destination is still unread stay for a later load. The writes go straight into slots, with no
// change record, notification or undo, since they restore stored state.
void ManagedObjectContext::p_wireForeignKeys() {
    for (auto it = m_pendingForeignKeys.begin(); it != m_pendingForeignKeys.end();) {
        const RelationshipDescription* relationship = it.key();
        const Table& destination =
            m_tables[static_cast<size_t>(relationship->destinationEntity()->tableIndex())];
        if (!destination.loaded) {
            ++it;
            continue;
        }
        const RelationshipDescription* inverse = relationship->inverseRelationship();
        for (const auto& [object, key] : it.value()) {
            ManagedObject* target = destination.byPrimaryKey.value(key);
            // A key with no matching row, or a row of an unrelated entity, is logged and left
            // unset.
            if (!target || !target->entity()->isKindOfEntity(relationship->destinationEntity())) {
                logWithLevel(TDLogWarning, "WARNING", "Ignoring the dangling reference \"%@\" of %@.",
                             relationship->name(), object->objectID().uriString());
                continue;
            }
            object->m_toOne[static_cast<size_t>(relationship->slot())] = target;
            if (inverse->isToMany())
                target->m_toMany[static_cast<size_t>(inverse->slot())].appendNew(object);
            else
                target->m_toOne[static_cast<size_t>(inverse->slot())] = object;
        }
        it = m_pendingForeignKeys.erase(it);
    }
}

// Calls awakeFromFetch on each object only after every object it contains, so an object wakes with
// its contents already awake. Awake state 1 means waiting, 2 means on the walk and 0 means awake.
// Returns false when interrupted, leaving the remaining objects asleep.
bool ManagedObjectContext::p_awake(const std::vector<ManagedObject*>& objects,
                                   const std::function<bool()>& interrupted) {
    // Waking a large library takes about as long as reading it: asked as often as the read asks.
    constexpr unsigned kObjectsBetweenInterruptionChecks = 1024;
    unsigned woken = 0;
    // Depth-first over containing relationships, each object woken as soon as everything it contains
    // is: its slots are still in the cache from the walk, where a second pass would read them afresh.
    struct Frame {
        ManagedObject* object;
        int relationship;
        qsizetype member;
    };
    std::vector<Frame> stack;
    for (ManagedObject* root : objects) {
        // Objects already woken, or reached through an earlier root, are skipped.
        if (root->m_awakeState != 1) continue;
        // Marked before its contents are visited, so a containment cycle does not push the same
        // object again.
        root->m_awakeState = 2;
        stack.push_back({root, 0, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const auto& relationships = frame.object->entity()->relationships();
            ManagedObject* next = nullptr;
            // Resumes the frame where it stopped: member is the position within a to-many, or for
            // a to-one it turns 1 once the target has been looked at.
            while (!next && frame.relationship < relationships.size()) {
                const RelationshipDescription* r = relationships[frame.relationship];
                if (!r->containsDestination()) {
                    ++frame.relationship;
                    continue;
                }
                if (r->isToMany()) {
                    const ObjectSet& members = frame.object->m_toMany[static_cast<size_t>(r->slot())];
                    if (frame.member < members.size()) {
                        ManagedObject* candidate = members.at(frame.member++);
                        if (candidate->m_awakeState == 1) next = candidate;
                        continue;
                    }
                } else if (frame.member == 0) {
                    frame.member = 1;
                    ManagedObject* candidate = frame.object->m_toOne[static_cast<size_t>(r->slot())];
                    if (candidate && candidate->m_awakeState == 1) next = candidate;
                    continue;
                }
                ++frame.relationship;
                frame.member = 0;
            }
            if (next) {
                next->m_awakeState = 2;
                stack.push_back({next, 0, 0});
                continue;
            }
            ManagedObject* done = frame.object;
            stack.pop_back();
            done->m_awakeState = 0;
            // Woken on the way out, after everything it contains.
            done->awakeFromFetch();
            // The callback is asked after every 1024 wakes, e.g. after the 1024th and the 2048th,
            // and never when there is none.
            if (++woken % kObjectsBetweenInterruptionChecks == 0 && interrupted && interrupted())
                return false;
        }
    }
    return true;
}

// Loads the entity's table if needed, then filters its objects in table order and skips deleted
// ones. Subentities share the table, so the entity test decides whether they are included.
Result<QList<ManagedObject*>> ManagedObjectContext::execute(const FetchRequest& request) {
    const EntityDescription* entity = m_model->entity(request.entityName);
    if (!entity)
        return makeObjectStoreError(
            ObjectStoreErrorNoSuchObject,
            QStringLiteral("There is no entity named \"%1\".").arg(request.entityName));
    const int t = entity->tableIndex();
    if (!m_tables[static_cast<size_t>(t)].loaded) {
        if (Status s = p_loadTables({t}); !s) return s.error();
    }
    // Without sorting the limit can stop the scan early; with it, it applies to the sorted result.
    const bool limitWhileScanning = request.fetchLimit > 0 && request.sortDescriptors.isEmpty();
    QList<ManagedObject*> result;
    for (const auto& owned : m_tables[static_cast<size_t>(t)].objects) {
        ManagedObject* object = owned.get();
        if (object->m_deleted) continue;
        if (request.includesSubentities ? !object->entity()->isKindOfEntity(entity)
                                        : object->entity() != entity)
            continue;
        if (request.predicate && !request.predicate->evaluate(object)) continue;
        if (request.filter && !request.filter(object)) continue;
        result.append(object);
        if (limitWhileScanning && result.size() >= request.fetchLimit) break;
    }
    if (!request.sortDescriptors.isEmpty()) {
        sortObjects(result, request.sortDescriptors);
        // A limit of 10 over 50 matches sorts all 50 and keeps the first 10.
        if (request.fetchLimit > 0 && result.size() > request.fetchLimit) result.resize(request.fetchLimit);
    }
    return result;
}

// Counts by fetching, so it loads the table, evaluates the predicate on each object and builds the
// full list.
Result<qint64> ManagedObjectContext::count(const FetchRequest& request) {
    Result<QList<ManagedObject*>> objects = execute(request);
    if (!objects) return objects.error();
    return qint64(objects->size());
}

// Returns null for an invalid ID, for one of another model or store, when the table cannot be
// read, and for an unknown key or a deleted object.
ManagedObject* ManagedObjectContext::objectWithID(const ObjectID& id) {
    if (!id.isValid() || id.entity()->model() != m_model.get() ||
        id.storeUUID() != m_coordinator->storeUUID())
        return nullptr;
    const int t = id.entity()->tableIndex();
    if (!m_tables[static_cast<size_t>(t)].loaded) {
        if (Status s = p_loadTables({t}); !s) return nullptr;
    }
    ManagedObject* object = m_tables[static_cast<size_t>(t)].byPrimaryKey.value(id.primaryKey());
    return object && !object->m_deleted ? object : nullptr;
}

Result<ManagedObject*> ManagedObjectContext::existingObject(const ObjectID& id) {
    if (ManagedObject* object = objectWithID(id)) return object;
    return makeObjectStoreError(ObjectStoreErrorNoSuchObject,
                                QStringLiteral("There is no object with the ID \"%1\".").arg(id.uriString()));
}

// Parses the URI against this context's model and rejects IDs of another store; the URI in the
// message is cut to 200 characters.
Result<ObjectID> ManagedObjectContext::objectIDForURIString(const QString& uri) const {
    Result<ObjectID> id = ObjectID::fromURIString(uri, *m_model);
    if (!id) return id;
    if (id->storeUUID() != m_coordinator->storeUUID())
        return makeObjectStoreError(
            ObjectStoreErrorNoSuchObject,
            QStringLiteral("The object \"%1\" belongs to another store.").arg(uri.left(200)));
    return id;
}

// ---------------------------------------------------------------------------------------------------
// Saving

namespace {

// What the model asks of every attribute's value: its type, and a value where one is required.
bool attributeValueFits(const AttributeDescription* a, const QVariant& value) {
    // An invalid value passes only for an optional or transient attribute, and any value must be
    // of a type the attribute accepts.
    return a->acceptsValue(value) && (value.isValid() || a->isOptional() || a->isTransient());
}

// Why a value does not fit.
TDError attributeValueError(const ManagedObject* object, const AttributeDescription* a,
                            const QVariant& value) {
    // A wrong type is reported before a missing value.
    if (!a->acceptsValue(value))
        return validationError(
            ObjectStoreErrorWrongType, object, a->name(),
            QStringLiteral("The value of \"%1\" of %2 is not of type %3.")
                .arg(a->name(), describe(object), AttributeDescription::typeName(a->type())));
    return validationError(
        ObjectStoreErrorMissingValue, object, a->name(),
        QStringLiteral("The value of \"%1\" of %2 is missing.").arg(a->name(), describe(object)));
}

}  // namespace

// Checks what the save would write and collects the values that validateValue rewrote, which save
// applies afterwards; the first failure is returned. Deleted objects are checked for Deny rules,
// then inserted and updated objects one property at a time.
Status ManagedObjectContext::p_validate(
    std::vector<std::tuple<ManagedObject*, QString, QVariant>>& replacements) {
    for (ManagedObject* object : m_deleted) {
        for (const RelationshipDescription* r : object->entity()->relationships()) {
            if (r->deleteRule() != DeleteRule::Deny) continue;
            // A deleted object whose Deny relationship still holds a live object blocks the save,
            // e.g. a parent deleted while one child survives.
            bool live = false;
            if (r->isToMany()) {
                for (ManagedObject* member : object->m_toMany[static_cast<size_t>(r->slot())])
                    live = live || !member->m_deleted;
            } else if (ManagedObject* target = object->m_toOne[static_cast<size_t>(r->slot())]) {
                live = !target->m_deleted;
            }
            if (live)
                return validationError(ObjectStoreErrorDeleteDenied, object, r->name(),
                                       QStringLiteral("%1 cannot be deleted while \"%2\" holds objects.")
                                           .arg(describe(object), r->name()));
        }
    }
    // Which properties each entity's class validates, by attribute slot then to-one slot: found once a
    // save, so that the others are checked where they lie, without a copy or a call by name.
    std::vector<std::vector<char>> validatedByEntity(static_cast<size_t>(m_model->entities().size()));
    // Built the first time an entity is met. An empty vector means not built yet, so an entity
    // with no properties hands back an empty vector, which its empty property loops never read.
    const auto validatedOf = [&validatedByEntity](const ManagedObject* object) -> const std::vector<char>& {
        const EntityDescription* entity = object->entity();
        std::vector<char>& validated = validatedByEntity[static_cast<size_t>(entity->index())];
        if (!validated.empty() || entity->properties().isEmpty()) return validated;
        const QSet<QString>* keys = object->validatedKeys();
        // A null key set means the class validates every property.
        for (const AttributeDescription* a : entity->attributes())
            validated.push_back(!keys || keys->contains(a->name()));
        for (const RelationshipDescription* r : entity->relationships())
            validated.push_back(!keys || keys->contains(r->name()));
        return validated;
    };
    for (const ObjectSet* set : {&m_inserted, &m_updated}) {
        for (ManagedObject* object : *set) {
            const std::vector<char>& validated = validatedOf(object);
            // property walks the same order as the vector: attributes first, then relationships.
            size_t property = 0;
            for (const AttributeDescription* a : object->entity()->attributes()) {
                // A value still in the store is as it was saved: it is not read just to be checked.
                if (object->p_isLeftInStore(a->slot())) {
                    ++property;
                    continue;
                }
                const QVariant& stored = object->p_attribute(a->slot());
                // Properties the class does not validate get only the model's check, read in
                // place.
                if (!validated[property++]) {
                    if (!attributeValueFits(a, stored)) return attributeValueError(object, a, stored);
                    continue;
                }
                // Validation may replace the value; the replacement must also fit the model, and
                // it is queued only if it differs from the slot.
                QVariant value = stored;
                if (Status s = object->validateValue(a->name(), value); !s) {
                    TDError error = s.error();
                    error.userInfo.insert(QStringLiteral("object"), objectVariant(object));
                    error.userInfo.insert(QStringLiteral("key"), a->name());
                    error.userInfo.insert(QStringLiteral("objectID"), object->objectID().uriString());
                    return error;
                }
                if (!attributeValueFits(a, value)) return attributeValueError(object, a, value);
                if (!sameValue(value, object->p_attribute(a->slot())))
                    replacements.emplace_back(object, a->name(), value);
            }
            for (const RelationshipDescription* r : object->entity()->relationships()) {
                // A to-many's members are only checked for deletion below: a list of them all for each
                // object would cost more than every other check. They are read in first all the same.
                const bool validates = validated[property++];
                if (r->isToMany()) {
                    p_ensureLoaded(r, object);
                } else if (validates) {
                    QVariant value = object->p_slotValue(r);
                    if (Status s = object->validateValue(r->name(), value); !s) {
                        TDError error = s.error();
                        error.userInfo.insert(QStringLiteral("object"), objectVariant(object));
                        error.userInfo.insert(QStringLiteral("key"), r->name());
                        return error;
                    }
                }
                // A reference to a deleted object fails the save, e.g. a to-many holding one
                // deleted member among ten.
                bool dangling = false;
                if (r->isToMany()) {
                    for (ManagedObject* member : object->m_toMany[static_cast<size_t>(r->slot())])
                        dangling = dangling || member->m_deleted;
                } else {
                    ManagedObject* target = object->m_toOne[static_cast<size_t>(r->slot())];
                    // A missing required to-one fails before the deleted-target check.
                    if (!target && !r->isOptional())
                        return validationError(ObjectStoreErrorMissingValue, object, r->name(),
                                               QStringLiteral("The value of \"%1\" of %2 is missing.")
                                                   .arg(r->name(), describe(object)));
                    dangling = target && target->m_deleted;
                }
                if (dangling)
                    return validationError(ObjectStoreErrorDanglingReference, object, r->name(),
                                           QStringLiteral("\"%1\" of %2 refers to a deleted object.")
                                               .arg(r->name(), describe(object)));
            }
        }
    }
    return {};
}

// Refuses a scratch context. Then, in order: announce pending changes, validate, apply the
// validation rewrites, call willSave, validate again only if anything changed since, and write
// through the coordinator. Store flags, change records and status sets change only after a
// successful write, followed by didSave and a did-save notification with objects and IDs for other
// contexts to merge.
Status ManagedObjectContext::save(BusyStoreWrite busy) {
    if (m_scratch)
        return makeObjectStoreError(ObjectStoreErrorScratchContext,
                                    QStringLiteral("A scratch context is never saved."));
    processPendingChanges();
    // Nothing to save returns success with no validation and no notification.
    if (!hasChanges()) return {};
    std::vector<std::tuple<ManagedObject*, QString, QVariant>> replacements;
    if (Status s = p_validate(replacements); !s) return s;
    const quint64 before = m_changeCount;
    // Rewrites go through p_setValue, so they are tracked and undoable like any other change.
    for (const auto& [object, key, value] : replacements)
        p_setValue(object, object->entity()->property(key), value);
    // Iterates copies of the sets, since willSave may change values and so move objects between
    // them.
    for (const ObjectSet* set : {&m_inserted, &m_updated, &m_deleted})
        for (ManagedObject* object : set->toList()) object->willSave();
    processPendingChanges();
    // The change count shows whether rewrites or willSave changed anything; with no rewrites and a
    // willSave that writes nothing, the second validation is skipped.
    if (m_changeCount != before) {
        replacements.clear();
        if (Status s = p_validate(replacements); !s) return s;
    }

    // Snapshots of the sets, because p_clearStatusSets empties them before didSave runs and the
    // notification is built.
    const std::vector<ManagedObject*> inserted(m_inserted.begin(), m_inserted.end());
    const std::vector<ManagedObject*> updated(m_updated.begin(), m_updated.end());
    const std::vector<ManagedObject*> deleted(m_deleted.begin(), m_deleted.end());
    // On failure the context's sets, records and store flags are left as they were.
    if (Status s = m_coordinator->p_write(inserted, updated, deleted, busy); !s) return s;

    // Inserted objects now count as stored, so their later changes get change records and their
    // deletion lands in m_deleted.
    for (ManagedObject* object : inserted) object->m_inStore = true;
    for (ManagedObject* object : deleted) {
        object->m_inStore = false;
        object->m_changes.reset();
    }
    for (ManagedObject* object : updated) object->m_changes.reset();
    p_clearStatusSets();
    // didSave goes to inserted and updated objects only.
    for (const auto* list : {&inserted, &updated})
        for (ManagedObject* object : *list) object->didSave();

    QVariantMap info;
    auto toVariants = [](const std::vector<ManagedObject*>& objects) {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(objects.size()));
        for (ManagedObject* object : objects) list.append(objectVariant(object));
        return list;
    };
    info.insert(InsertedObjectsKey, toVariants(inserted));
    info.insert(UpdatedObjectsKey, toVariants(updated));
    info.insert(DeletedObjectsKey, toVariants(deleted));
    auto toIDs = [](const std::vector<ManagedObject*>& objects) {
        QList<ObjectID> ids;
        ids.reserve(static_cast<qsizetype>(objects.size()));
        for (ManagedObject* object : objects) ids.append(object->objectID());
        return QVariant::fromValue(ids);
    };
    info.insert(InsertedObjectIDsKey, toIDs(inserted));
    info.insert(UpdatedObjectIDsKey, toIDs(updated));
    info.insert(DeletedObjectIDsKey, toIDs(deleted));
    NotificationCenter::defaultCenter().post(ManagedObjectContextDidSaveNotification, this, info);
    return {};
}

// Restores committed values from each object's change record, writing slots directly with no undo
// or observer calls, then marks inserted objects deleted and deleted ones live again. Undo actions
// are dropped, since they describe states that no longer exist. The notice reports objects with
// records as refreshed, inserted ones as deleted and deleted ones as inserted.
void ManagedObjectContext::rollback() {
    // Pending changes are announced first, so observers hear them before the rollback notice.
    processPendingChanges();
    QVariantList refreshed;
    for (const auto& table : m_tables) {
        for (const auto& owned : table.objects) {
            ManagedObject* object = owned.get();
            if (!object->m_changes) continue;
            for (const auto& [slot, value] : object->m_changes->attributes) {
                const QVariant oldValue = object->p_attribute(slot);
                object->p_setAttribute(slot, value);
                p_reindex(object, slot, oldValue);
            }
            for (const auto& [slot, target] : object->m_changes->toOne)
                object->m_toOne[static_cast<size_t>(slot)] = target;
            for (const ChangeRecord::ToMany& delta : object->m_changes->toMany) {
                ObjectSet& set = object->m_toMany[static_cast<size_t>(delta.slot)];
                // A to-many delta is undone by removing what was added and putting back what was
                // removed.
                for (ManagedObject* member : delta.added) set.remove(member);
                for (ManagedObject* member : delta.removed) set.insert(member);
            }
            object->m_changes.reset();
            refreshed.append(objectVariant(object));
        }
    }
    const QList<ManagedObject*> discarded = m_inserted.toList();
    const QList<ManagedObject*> restored = m_deleted.toList();
    for (ManagedObject* object : discarded) object->m_deleted = true;
    for (ManagedObject* object : restored) object->m_deleted = false;
    p_clearStatusSets();
    if (m_undoManager) m_undoManager->removeAllActions(this);
    // No notice is posted when there was nothing to roll back.
    if (refreshed.isEmpty() && discarded.isEmpty() && restored.isEmpty()) return;
    QVariantMap info;
    info.insert(InsertedObjectsKey, variantListOfObjects(restored));
    info.insert(UpdatedObjectsKey, QVariantList());
    info.insert(DeletedObjectsKey, variantListOfObjects(discarded));
    info.insert(RefreshedObjectsKey, refreshed);
    info.insert(InvalidatedObjectsKey, QVariantList());
    info.insert(InvalidatedAllObjectsKey, QVariantList());
    NotificationCenter::defaultCenter().post(ManagedObjectContextObjectsDidChangeNotification, this, info);
}

// Forgets every object: announces all of them as invalidated, clears the pending and status sets,
// observers and their owner connections, unwired keys and join flags, then destroys the objects
// and their slot arena. Tables are read again on next access.
void ManagedObjectContext::reset() {
    willReset();
    QVariantList all;
    for (const auto& table : m_tables)
        for (const auto& owned : table.objects) all.append(objectVariant(owned.get()));
    if (m_undoManager) m_undoManager->removeAllActions(this);
    m_pendingInserted.clear();
    m_pendingUpdated.clear();
    m_pendingDeleted.clear();
    m_pendingRefreshed.clear();
    m_pendingKeys.clear();
    p_clearStatusSets();
    if (!all.isEmpty()) {
        QVariantMap info;
        for (const QString& key : {InsertedObjectsKey, UpdatedObjectsKey, DeletedObjectsKey,
                                   RefreshedObjectsKey, InvalidatedObjectsKey})
            info.insert(key, QVariantList());
        info.insert(InvalidatedAllObjectsKey, all);
        NotificationCenter::defaultCenter().post(ManagedObjectContextObjectsDidChangeNotification, this,
                                                 info);
    }
    m_observers.clear();
    m_observerTokens.clear();
    for (QObject* owner : std::as_const(m_observerOwners))
        disconnect(owner, &QObject::destroyed, this, nullptr);
    m_observerOwners.clear();
    m_pendingForeignKeys.clear();
    m_joinLoaded.assign(m_joinLoaded.size(), false);
    for (Table& table : m_tables) {
        table.byPrimaryKey.clear();
        table.objects.clear();
        table.loaded = false;
    }
    // The objects whose slots it held are gone.
    m_slotArena.release();
    // Value indexes are emptied as well, since their entries refer to the destroyed objects.
    for (ValueIndex& index : m_valueIndexes) index = ValueIndex();
}

// ---------------------------------------------------------------------------------------------------
// Merging another context's save

const EntityDescription* ManagedObjectContext::p_localEntity(const ObjectID& id) const {
    // Maps an ID to this context's entity: in the same model, the ID's own entity; in another
    // model of the same store, the entity of the same name; for another store or an invalid ID,
    // null.
    if (!id.isValid() || id.storeUUID() != m_coordinator->storeUUID()) return nullptr;
    return id.entity()->model() == m_model.get() ? id.entity() : m_model->entity(id.entity()->name());
}

// Replays another context's save here and ignores this context's own. m_merging makes the writes
// untracked, keeps them out of undo and announces them as refreshes; inserted, updated and deleted
// objects are merged in that order and announced together at the end.
void ManagedObjectContext::mergeChangesFromContextDidSave(const Notification& notification) {
    if (notification.sender == this) return;
    auto ids = [&notification](const QString& key) {
        return notification.userInfo.value(key).value<QList<ObjectID>>();
    };
    m_merging = true;
    p_mergeInserted(ids(InsertedObjectIDsKey));
    p_mergeUpdated(ids(UpdatedObjectIDsKey));
    p_mergeDeleted(ids(DeletedObjectIDsKey));
    m_merging = false;
    processPendingChanges();
}

// Reads the new rows of tables that are already loaded, grouped by table so each table is read
// once and only for those keys.
void ManagedObjectContext::p_mergeInserted(const QList<ObjectID>& ids) {
    QMap<int, QList<qint64>> keysByTable;
    for (const ObjectID& id : ids) {
        const EntityDescription* entity = p_localEntity(id);
        if (!entity) continue;
        const Table& table = m_tables[static_cast<size_t>(entity->tableIndex())];
        // Tables not read yet will find the rows when they are.
        if (table.loaded && !table.byPrimaryKey.contains(id.primaryKey()))
            keysByTable[entity->tableIndex()].append(id.primaryKey());
    }
    if (keysByTable.isEmpty()) return;
    std::vector<ManagedObject*> fresh;
    std::vector<std::tuple<ManagedObject*, const RelationshipDescription*, qint64>> foreignKeys;
    for (auto it = keysByTable.begin(); it != keysByTable.end(); ++it) {
        Table& table = m_tables[static_cast<size_t>(it.key())];
        const Status status = m_coordinator->p_readTable(
            it.key(),
            [&](const EntityDescription* entity, qint64 pk) {
                std::unique_ptr<ManagedObject> owned = p_makeStoredObject(entity, pk);
                ManagedObject* object = owned.get();
                table.objects.push_back(std::move(owned));
                table.byPrimaryKey.insert(pk, object);
                fresh.push_back(object);
                // Added straight to the pending inserts, because these objects do not go through
                // insertObject's MarkUndeleted note.
                m_pendingInserted.insert(object);
                return object;
            },
            [&](ManagedObject* object, const RelationshipDescription* relationship, qint64 key) {
                // Foreign keys are resolved after every table has been read, so new objects can
                // point at each other.
                foreignKeys.emplace_back(object, relationship, key);
            },
            &it.value());
        if (!status)
            logWithLevel(TDLogError, "ERROR", "Could not merge inserted objects: %@",
                         status.error().description);
    }
    std::vector<SlotChange> changes;
    for (const auto& [object, relationship, key] : foreignKeys) {
        const Table& destination =
            m_tables[static_cast<size_t>(relationship->destinationEntity()->tableIndex())];
        if (!destination.loaded) {
            // A destination that is not loaded keeps the key for the wiring after its load.
            m_pendingForeignKeys[relationship].emplace_back(object, key);
            continue;
        }
        ManagedObject* target = destination.byPrimaryKey.value(key);
        if (target && !target->m_deleted &&
            target->entity()->isKindOfEntity(relationship->destinationEntity()))
            p_setToOne(object, relationship, target, changes);
    }
    for (ManagedObject* object : fresh) {
        for (const RelationshipDescription* r : object->entity()->relationships()) {
            // Join-table members are read from the store for each new object, on each of its
            // join-table relationships whose other side is loaded.
            if (r->storage() != RelationshipDescription::Storage::JoinTable) continue;
            const Table& other = m_tables[static_cast<size_t>(r->destinationEntity()->tableIndex())];
            if (!other.loaded) continue;
            const Result<QList<qint64>> members =
                m_coordinator->p_readJoinMembers(r->joinTable(), r->isJoinTableOwner(), object->m_primaryKey);
            if (!members) continue;
            for (qint64 key : *members) {
                ManagedObject* target = other.byPrimaryKey.value(key);
                if (!target || target->m_deleted) continue;
                // Two new objects are linked once, from the owning side.
                if (target->m_awakeState == 1 && !r->isJoinTableOwner()) continue;
                changes.push_back({SlotChange::Union, object, r, {}, nullptr, {target}});
                changes.push_back(
                    {SlotChange::Union, target, r->inverseRelationship(), {}, nullptr, {object}});
            }
        }
    }
    for (ManagedObject* object : fresh) p_indexObject(object);
    p_apply(changes);
    // Woken without an interruption callback.
    p_awake(fresh);
}

// For live objects this context holds, reads their stored rows into scratch objects and applies
// the stored values where they differ. Unsaved edits made here are kept, while their committed
// values in the change record follow the store.
void ManagedObjectContext::p_mergeUpdated(const QList<ObjectID>& ids) {
    QMap<int, QList<qint64>> keysByTable;
    for (const ObjectID& id : ids) {
        const EntityDescription* entity = p_localEntity(id);
        if (!entity) continue;
        const Table& table = m_tables[static_cast<size_t>(entity->tableIndex())];
        if (ManagedObject* object = table.byPrimaryKey.value(id.primaryKey()); object && !object->m_deleted)
            keysByTable[entity->tableIndex()].append(id.primaryKey());
    }
    for (auto it = keysByTable.begin(); it != keysByTable.end(); ++it) {
        const Table& table = m_tables[static_cast<size_t>(it.key())];
        // The stored rows go into scratch objects and are compared with the live ones.
        std::vector<std::unique_ptr<ManagedObject>> scratch;
        QHash<ManagedObject*, QHash<const RelationshipDescription*, qint64>> scratchKeys;
        const Status status = m_coordinator->p_readTable(
            it.key(),
            [&](const EntityDescription* entity, qint64 pk) {
                // Scratch objects are plain objects, made without a class factory and never
                // registered; they are destroyed when this table's pass ends.
                scratch.push_back(std::make_unique<ManagedObject>(entity, this));
                scratch.back()->m_primaryKey = pk;
                return scratch.back().get();
            },
            [&](ManagedObject* object, const RelationshipDescription* relationship, qint64 key) {
                scratchKeys[object].insert(relationship, key);
            },
            &it.value());
        if (!status) {
            logWithLevel(TDLogError, "ERROR", "Could not merge updated objects: %@",
                         status.error().description);
            continue;
        }
        for (const auto& stored : scratch) {
            ManagedObject* object = table.byPrimaryKey.value(stored->m_primaryKey);
            if (!object || object->entity() != stored->entity()) continue;
            ChangeRecord* record = object->m_changes.get();
            std::vector<SlotChange> changes;
            for (const AttributeDescription* a : object->entity()->attributes()) {
                if (a->isTransient()) continue;
                // Nobody here has read it: whatever the store holds now is what it reads.
                if (object->p_isLeftInStore(a->slot()) && stored->p_isLeftInStore(a->slot())) continue;
                const QVariant& value = stored->p_attribute(a->slot());
                // A property changed here and not saved keeps its value; its committed value follows the
                // store.
                if (record) {
                    auto local = std::find_if(record->attributes.begin(), record->attributes.end(),
                                              [a](const auto& e) { return e.first == a->slot(); });
                    if (local != record->attributes.end()) {
                        // The record's committed value becomes the stored one, so a rollback
                        // returns to the other context's saved value.
                        local->second = value;
                        continue;
                    }
                }
                if (!sameValue(object->p_attribute(a->slot()), value))
                    changes.push_back({SlotChange::SetAttribute, object, a, value});
            }
            for (const RelationshipDescription* r : object->entity()->relationships()) {
                const Table& other = m_tables[static_cast<size_t>(r->destinationEntity()->tableIndex())];
                if (!other.loaded) continue;
                if (r->storage() == RelationshipDescription::Storage::ForeignKey) {
                    // A missing key reads as 0, which is treated as no target, so the to-one is
                    // cleared.
                    const qint64 key = scratchKeys.value(stored.get()).value(r, 0);
                    ManagedObject* target = key ? other.byPrimaryKey.value(key) : nullptr;
                    if (target && target->m_deleted) target = nullptr;
                    if (record) {
                        auto local = std::find_if(record->toOne.begin(), record->toOne.end(),
                                                  [r](const auto& e) { return e.first == r->slot(); });
                        if (local != record->toOne.end()) {
                            local->second = target;
                            continue;
                        }
                    }
                    p_setToOne(object, r, target, changes);
                } else if (r->storage() == RelationshipDescription::Storage::JoinTable) {
                    const Result<QList<qint64>> members = m_coordinator->p_readJoinMembers(
                        r->joinTable(), r->isJoinTableOwner(), object->m_primaryKey);
                    if (!members) continue;
                    QSet<ManagedObject*> wanted;
                    for (qint64 key : *members)
                        if (ManagedObject* target = other.byPrimaryKey.value(key);
                            target && !target->m_deleted)
                            wanted.insert(target);
                    // wanted becomes the stored members plus unsaved additions and minus unsaved
                    // removals.
                    if (record) p_keepUnsavedMembers(*record, r->slot(), wanted);
                    const ObjectSet& current = object->m_toMany[static_cast<size_t>(r->slot())];
                    for (ManagedObject* member : current) {
                        if (wanted.contains(member)) continue;
                        // Both sides are written here as to-many steps, matching the way join rows
                        // are wired at load.
                        changes.push_back({SlotChange::Minus, object, r, {}, nullptr, {member}});
                        changes.push_back(
                            {SlotChange::Minus, member, r->inverseRelationship(), {}, nullptr, {object}});
                    }
                    for (ManagedObject* member : std::as_const(wanted)) {
                        if (current.contains(member)) continue;
                        changes.push_back({SlotChange::Union, object, r, {}, nullptr, {member}});
                        changes.push_back(
                            {SlotChange::Union, member, r->inverseRelationship(), {}, nullptr, {object}});
                    }
                }
            }
            if (record && record->isEmpty()) {
                // The other save made the same change: nothing is left to save.
                object->m_changes.reset();
                p_noteStatus(object);
            }
            // Applied per object, so each updated object's observers hear its own changes.
            p_apply(changes);
        }
    }
}

// Members this context added or removed and has not saved stay so over the stored ones; the delta is
// narrowed to what still differs from the store, which becomes the committed state.
void ManagedObjectContext::p_keepUnsavedMembers(ChangeRecord& record, int slot,
                                                QSet<ManagedObject*>& stored) {
    auto delta = std::find_if(record.toMany.begin(), record.toMany.end(),
                              [slot](const ChangeRecord::ToMany& d) { return d.slot == slot; });
    if (delta == record.toMany.end()) return;
    for (ManagedObject* member : delta->added.toList())
        if (stored.contains(member))
            delta->added.remove(member);
        else
            stored.insert(member);
    // E.g. stored {A,B}, added {B,C}, removed {A}: B leaves added, C joins stored, A leaves
    // stored, giving {B,C} with a delta of added C and removed A.
    for (ManagedObject* member : delta->removed.toList())
        if (!stored.remove(member)) delta->removed.remove(member);
    if (delta->added.isEmpty() && delta->removed.isEmpty()) record.toMany.erase(delta);
}

// Detaches each object that another context deleted from live objects in loaded tables and marks
// it deleted, then takes it out of the store and discards its change record, so it leaves the
// status sets instead of waiting to be deleted again.
void ManagedObjectContext::p_mergeDeleted(const QList<ObjectID>& ids) {
    for (const ObjectID& id : ids) {
        const EntityDescription* entity = p_localEntity(id);
        if (!entity) continue;
        ManagedObject* object =
            m_tables[static_cast<size_t>(entity->tableIndex())].byPrimaryKey.value(id.primaryKey());
        if (!object) continue;
        std::vector<SlotChange> changes;
        if (!object->m_deleted) {
            for (const RelationshipDescription* relationship : entity->relationships()) {
                // Relationships into unread tables are skipped; their rows are read later without
                // the deleted object.
                if (!m_tables[static_cast<size_t>(relationship->destinationEntity()->tableIndex())].loaded)
                    continue;
                const RelationshipDescription* inverse = relationship->inverseRelationship();
                QList<ManagedObject*> destinations;
                if (relationship->isToMany())
                    destinations = object->m_toMany[static_cast<size_t>(relationship->slot())].toList();
                else if (ManagedObject* target = object->m_toOne[static_cast<size_t>(relationship->slot())])
                    destinations.append(target);
                for (ManagedObject* destination : destinations) {
                    if (destination->m_deleted) continue;
                    if (inverse->isToMany())
                        changes.push_back({SlotChange::Minus, destination, inverse, {}, nullptr, {object}});
                    else if (destination->m_toOne[static_cast<size_t>(inverse->slot())] == object)
                        changes.push_back({SlotChange::SetToOne, destination, inverse, {}, nullptr, {}});
                }
            }
            changes.push_back({SlotChange::MarkDeleted, object});
        }
        p_apply(changes);
        // Done even for an object already deleted here, which then no longer counts as a deletion
        // to save.
        object->m_inStore = false;
        object->m_changes.reset();
        p_noteStatus(object);
    }
}

}  // namespace platform
