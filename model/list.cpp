/*
 * Keeps the tasks of a list pointing back at it and supplies the figures the list shows on wake.
 * While the library loads, each top-level task reports to topLevelTaskDidWake before the list
 * wakes. The list sums their aggregates only while they arrive in the order of "tasks", and it
 * collects the tasks of their trees whose top list is another. awakeFromFetch then reuses that
 * collection when every task reported in order, or walks the trees itself otherwise, and points
 * each collected task at this list on both sides.
 */
#include "model/list.h"

#include "model/entity_properties.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/object_casts.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "model/task_properties.h"

namespace {

// Looked up once: every task of a loading library passes through the list's wake.
struct TDListProperties {
    const platform::RelationshipDescription* tasks = nullptr;
    const platform::RelationshipDescription* topList = nullptr;

    // The top list is reached as the inverse of "listSubtasks", the relationship the tree walk
    // compares against this list.
    explicit TDListProperties(const platform::EntityDescription* entity)
        : tasks(entity->relationship(QStringLiteral("tasks"))),
          topList(entity->relationship(QStringLiteral("listSubtasks"))->inverseRelationship()) {}

    static const TDListProperties& of(const platform::EntityDescription* entity) {
        return TDPropertiesOfEntity<TDListProperties>(entity);
    }
};

}  // namespace

const QSet<QString>* TDList::keysNotAffectingModifiedDate() const {
    // Built on the first call from the group's keys with "listSubtasks" added, then shared by
    // every list.
    static const QSet<QString> keys =
        *TDGroup::keysNotAffectingModifiedDate() + QSet<QString>{QStringLiteral("listSubtasks")};
    return &keys;
}

void TDList::archive() {
    TDLibrary* library = libraryContext() ? libraryContext()->library() : nullptr;
    // If the list is already archived, or there is no library or archive group to move into,
    // nothing happens.
    if (isArchived() || !library || !library->archiveGroup()) return;
    // The collection logs a refusal.
    (void)library->archiveGroup()->orderedSubgroups()->insertObject(this, 0);
}

void TDList::unarchive() {
    TDLibrary* library = libraryContext() ? libraryContext()->library() : nullptr;
    if (!isArchived() || !library || !library->foldersGroup()) return;
    TDOrderedCollection* folders = library->foldersGroup()->orderedSubgroups();
    (void)folders->insertObject(this, folders->count());  // the collection logs a refusal
}

QList<TDTask*> TDList::allTasksInTree() const {
    return TDObjectsOfClass<TDTask>(objects(QStringLiteral("listSubtasks")));
}

void TDList::topLevelTaskDidWake(TDTask* task, const TDAggregates& aggregates) {
    if (!m_wokenTasks) m_wokenTasks = std::make_unique<WokenTasks>();
    WokenTasks& woken = *m_wokenTasks;
    const platform::ObjectSet& tasks = objects(TDListProperties::of(entity()).tasks);
    // Stays true only while each task arrives at the index given by the count so far. If tasks A,
    // B, C wake as A then C, C is compared with B and the order is lost for good, even if B comes
    // later.
    woken.inOrder = woken.inOrder && woken.count < tasks.size() && tasks.at(woken.count) == task;
    ++woken.count;
    // Once the order is lost, neither the sums nor the check run, and awakeFromFetch walks the
    // trees itself.
    if (!woken.inOrder) return;
    woken.sums.include(aggregates);
    // A deleted task still counts toward the order, but its tree is not checked.
    if (!task->isDeleted()) p_checkTopList(task, woken.notNamingList);
}

bool TDList::p_hasAllWokenTasks() const {
    // True only when every task in "tasks" reported, each at its own position, so the sums cover
    // exactly the top-level tasks of the list.
    return m_wokenTasks && m_wokenTasks->inOrder &&
           m_wokenTasks->count == objects(TDListProperties::of(entity()).tasks).size();
}

TDAggregates TDList::p_aggregatesOnWake() const {
    return p_hasAllWokenTasks() ? m_wokenTasks->sums : TDGroup::p_aggregatesOnWake();
}

// The tree walked in place: a list of a hundred thousand tasks makes no list per task.
void TDList::p_checkTopList(TDTask* top, QList<platform::ManagedObject*>& missing) const {
    const platform::RelationshipDescription* topList = TDListProperties::of(entity()).topList;
    const platform::RelationshipDescription* subtasks = TDTaskProperties::of(top->entity()).subtasks;
    // Depth-first, with the lambda passing itself in to recurse. Each task, the top one included,
    // is appended when its top list is not this list.
    auto check = [&](auto& self, TDTask* task) -> void {
        if (task->object(topList) != this) missing.append(task);
        for (platform::ManagedObject* object : task->objects(subtasks))
            if (TDTask* subtask = TDTask::from(object)) self(self, subtask);
    };
    check(check, top);
}

void TDList::awakeFromFetch() {
    TDGroup::awakeFromFetch();
    // Read before the move below, which empties m_wokenTasks and would make this false. The
    // moved-out record is freed when the method returns, so it serves one wake only.
    const bool gathered = p_hasAllWokenTasks();
    const std::unique_ptr<WokenTasks> woken = std::move(m_wokenTasks);
    // The index of every task in the list's trees serves the windows and rules; a context that derives
    // no values on fetch (a backup's, quick entry's) never reads it.
    if (const TDManagedObjectContext* context = libraryContext(); context && !context->derivesValuesOnFetch())
        return;
    const QString topList = QStringLiteral("topList");
    const QString listSubtasks = QStringLiteral("listSubtasks");
    QList<platform::ManagedObject*> missing;
    // After a complete, in-order record, the trees were already walked as the tasks woke.
    // Otherwise the tree of every live top-level task is walked now.
    if (gathered)
        missing = woken->notNamingList;
    else
        for (platform::ManagedObject* object : objects(TDListProperties::of(entity()).tasks))
            if (TDTask* top = TDTask::from(object); top && !top->isDeleted()) p_checkTopList(top, missing);
    // Both sides by hand: primitive writes keep no inverse.
    for (platform::ManagedObject* task : std::as_const(missing)) {
        // A task still named by another list is first taken out of that list's "listSubtasks".
        if (auto* other = task->objectAs<TDList>(topList)) {
            QList<platform::ManagedObject*> rest = other->objectList(listSubtasks);
            rest.removeAll(task);
            other->setPrimitiveValue(listSubtasks, platform::variantListOfObjects(rest));
        }
        task->setPrimitiveValue(topList, platform::objectVariant(this));
    }
    // One write adds every collected task to the index of this list. No write happens when every
    // task already named it.
    if (!missing.isEmpty())
        setPrimitiveValue(listSubtasks, platform::variantListOfObjects(objectList(listSubtasks) + missing));
}

void TDList::tasksWereAdded(const QList<TDTask*>& tasks) {
    // While restoring, tasks keep their parents and trees as they are; only the archived state
    // below is applied.
    if (!p_isRestoring()) {
        for (TDTask* task : tasks)
            if (TDTask* parent = task->parentTask()) parent->removeSubtasks({task});
        TDTask::moveTreesToList(tasks, this);
    }
    const bool archived = isArchived();
    for (TDTask* task : tasks) task->setTasksInTreeToArchived(archived);
}
