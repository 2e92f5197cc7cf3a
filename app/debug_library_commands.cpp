/*
 * Three Debug menu commands on an open library, each refusing with kDebugCommandError when it
 * lacks what it needs. Retraining flushes pending changes, then retrains and saves the tag
 * classifier. Making recurring copies fetches open recurring tasks and asks each for its next
 * copies while the sync set's adding is switched off. Importing reads a property list, strips
 * special-group marks at every depth, creates the entity its type names and appends it to the
 * Folders group's subgroups, deleting it again if that append fails.
 */
#include "app/debug_library_commands.h"

#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/recurrence.h"
#include "model/sync_set.h"
#include "model/task.h"
#include "model/task_classifier.h"
#include "platform/base/log.h"
#include "platform/plist/property_list.h"
#include "platform/predicates/predicate_parser.h"

#include <QFileInfo>

namespace {

// The code of what the Debug menu's commands refuse.
constexpr int kDebugCommandError = 1;

// The form without the marks of a special group, at every depth: an exported Inbox or Folders group
// comes back as an ordinary list or folder, never as a second of the library's own (the lookups would
// take the copy for it).
QVariantMap withoutSpecialMarks(QVariantMap form) {
    // Only maps inside a "subgroups" list are visited, so a mark anywhere else below the top level
    // stays.
    form.remove(QStringLiteral("special"));
    const auto subgroups = form.find(QStringLiteral("subgroups"));
    // With no subgroups list, only the top-level mark is removed.
    if (subgroups == form.end() || subgroups->typeId() != QMetaType::QVariantList) return form;
    QVariantList forms = subgroups->toList();
    for (QVariant& subgroup : forms)
        if (subgroup.typeId() == QMetaType::QVariantMap) subgroup = withoutSpecialMarks(subgroup.toMap());
    *subgroups = forms;
    return form;
}

}  // namespace

Status TDRetrainTaskClassifier(TDLibrary* library) {
    if (!library || !library->taskClassifier())
        return TDError::make(kDebugCommandError, QStringLiteral("The library has no tag classifier."));
    // Tags given a moment ago are only in pending changes.
    if (TDManagedObjectContext* context = library->libraryContext()) context->processPendingChanges();
    library->taskClassifier()->retrain();
    // The save's status is the command's result, so a retrain that cannot be saved reports as a
    // failure.
    return library->taskClassifier()->save();
}

// Returns the number of tasks handed to makeNextRecurringCopiesIfNecessary, not the number of
// copies made; 0 with no library or when the fetch fails, which is logged.
qsizetype TDMakeRecurringTasks(TDLibrary* library) {
    if (!library) return 0;
    // Parsed once and reused by every later call.
    static const Result<platform::PredicatePtr> open =
        platform::predicateWithFormat(QStringLiteral("recurrence != NIL AND completedDate = NIL"));
    const Result<QList<platform::ManagedObject*>> fetched = library->fetch(QStringLiteral("Task"), *open);
    if (!fetched) {
        logWithLevel(TDLogError, "ERROR", "Problem while fetching recurring tasks: %@",
                     fetched.error().detailedDescription());
        return 0;
    }
    qsizetype copied = 0;
    for (platform::ManagedObject* object : *fetched) {
        TDTask* task = TDTask::from(object);
        if (!task || task->isDeleted()) continue;
        const auto* recurrence = task->objectAs<TDRecurrence>(QStringLiteral("recurrence"));
        const std::optional<TDRecurrenceRule> rule = recurrence ? recurrence->rule() : std::nullopt;
        // Tasks with no readable rule, or whose rule repeats after completion, are skipped and not
        // counted.
        if (!rule || rule->repeatAfterCompletion()) continue;
        TDSyncSet* syncSet = library->corvaneSyncSet(false);
        // The earlier setting is restored afterwards, so a sync set that was already disabled
        // stays disabled.
        const bool wasDisabled = syncSet && syncSet->isAddingDisabled();
        if (syncSet) syncSet->setAddingDisabled(true);
        task->makeNextRecurringCopiesIfNecessary();
        if (syncSet) syncSet->setAddingDisabled(wasDisabled);
        // Counted even when the task needed no new copy.
        ++copied;
    }
    return copied;
}

// The new group is returned only once it sits among the Folders group's subgroups.
Result<TDGroup*> TDImportGroupFromPropertyList(TDLibrary* library, const QString& path) {
    if (!library || !library->foldersGroup())
        return TDError::make(kDebugCommandError, QStringLiteral("No library is open."));
    // The file name only appears in the error messages.
    const QString name = QFileInfo(path).fileName();
    const Result<QVariant> read = platform::readPropertyListFile(path);
    if (!read)
        return TDError::make(kDebugCommandError,
                             QStringLiteral("\"%1\" could not be read as a property list.").arg(name),
                             read.error().description);
    if (read->typeId() != QMetaType::QVariantMap)
        return TDError::make(kDebugCommandError, QStringLiteral("\"%1\" does not hold a group.").arg(name),
                             QStringLiteral("Its top level is not a dictionary."));
    const QVariantMap form = withoutSpecialMarks(read->toMap());
    // A form without a type is a folder's; tags have a place of their own.
    const QString type = form.value(QStringLiteral("type")).toString();
    // For example, a form with no "type" becomes a Folder; a type with no entity name gives an
    // empty string, refused below.
    const QString entity = type.isEmpty() ? QStringLiteral("Folder") : TDGroup::entityNameFromType(type);
    if (entity.isEmpty() || entity == QLatin1String("Tag"))
        return TDError::make(
            kDebugCommandError,
            QStringLiteral("\"%1\" does not hold a group that goes among the lists.").arg(name),
            QStringLiteral("Its type is \"%1\".").arg(type));
    Result<TDLibraryObject*> made = library->createEntityNamed(entity, form);
    if (!made) return made.error();
    auto* group = static_cast<TDGroup*>(*made);
    // If the append is refused, the just-created group is deleted so it does not linger outside
    // the Folders group, and the append's error is returned.
    if (const Status added = library->foldersGroup()->orderedSubgroups()->addObject(group); !added) {
        group->deleteObject();
        return added.error();
    }
    return group;
}
