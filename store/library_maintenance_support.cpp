/*
 * Helpers shared by the library maintenance steps. fetch turns a predicate format into a filtered,
 * sorted fetch, and the other functions build predicate arguments, count duplicate UIDs, check
 * inverse relationships, and group tasks by section of the library.
 */
#include "store/library_maintenance_support.h"

#include "model/group.h"
#include "model/task.h"
#include "platform/predicates/predicate_parser.h"

namespace librarymaintenance {

QList<platform::ManagedObject*> fetch(TDLibrary* library, const QString& entityName, const QString& format,
                                      const QVariantList& arguments,
                                      const QList<platform::SortDescriptor>& sortDescriptors) {
    platform::PredicatePtr predicate;
    // An empty format means no predicate, so every object of the entity is fetched.
    if (!format.isEmpty()) {
        auto parsed = platform::predicateWithFormat(format, arguments);
        // A format that does not parse yields nothing rather than an unfiltered fetch.
        if (!parsed) return {};
        predicate = *parsed;
    }
    auto fetched = library->fetch(entityName, predicate, sortDescriptors);
    // A failed fetch also yields an empty list, so callers cannot tell failure apart from no
    // matches.
    return fetched ? *fetched : QList<platform::ManagedObject*>();
}

// One argument that is itself the list: braces around a lone list would copy it instead on some
// compilers, and "IN %@" would then see "C" alone.
QVariantList finishedStatuses() {
    return QVariantList{QVariant(QVariantList{QStringLiteral("C"), QStringLiteral("X")})};
}

qsizetype duplicateUIDCount(const QList<platform::ManagedObject*>& objects) {
    QSet<QString> uids;
    for (const platform::ManagedObject* object : objects)
        uids.insert(object->primitiveValue(QStringLiteral("uid")).toString());
    // Objects minus distinct UIDs: UIDs A, A, B give 3 - 2 = 1.
    return objects.size() - uids.size();
}

bool pointsBack(const platform::ManagedObject* owner, const QString& key,
                const platform::ManagedObject* expected) {
    // A missing owner counts as not pointing back.
    return owner && owner->object(key) == expected;
}

ArchivePartition archivePartition(TDLibrary* library) {
    ArchivePartition partition;
    auto addListsUnder = [](TDGroup* group, QSet<TDTask*>& into) {
        // Only groups that are lists contribute tasks, taken from the whole tree under the given
        // group; a missing section adds nothing.
        if (!group) return;
        for (TDGroup* member : group->allGroupsInTree())
            if (member->isList())
                for (TDTask* task : member->allTasksInTree()) into.insert(task);
    };
    addListsUnder(library->foldersGroup(), partition.unarchived);
    if (TDGroup* inbox = library->inboxGroup())
        for (TDTask* task : inbox->allTasksInTree()) partition.unarchived.insert(task);
    addListsUnder(library->archiveGroup(), partition.archived);
    return partition;
}

QList<TDTask*> finishedParentsWithOpenDescendants(TDLibrary* library) {
    QList<TDTask*> parents;
    for (platform::ManagedObject* object :
         fetch(library, QStringLiteral("Task"), QStringLiteral("subtasks.@count > 0 AND status != NIL"))) {
        TDTask* task = TDTask::from(object);
        if (!task) continue;
        const QList<TDTask*> tree = task->allTasksInTree();
        // A task qualifies when any task in its tree is incomplete.
        if (std::any_of(tree.begin(), tree.end(), [](const TDTask* t) { return t->isIncomplete(); }))
            parents.append(task);
    }
    return parents;
}

}  // namespace librarymaintenance
