#include "sync/corvane_merge.h"

#include "model/group.h"
#include "model/json_friendly.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/record_keys.h"
#include "model/recurrence.h"
#include "model/sync_set.h"
#include "model/tag.h"
#include "model/task.h"
#include "model/task_notes.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/object_model.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/undo/undo_manager.h"
#include "store/library_maintenance.h"
#include "store/library_manager.h"
#include "store/library_operation.h"
#include "sync/corvane_download_check.h"
#include "sync/corvane_errors.h"

#include <QSet>

#include <algorithm>

using platform::ManagedObject;

namespace {

using TDRecordKeys::kContents;
using TDRecordKeys::kDeletedTime;
using TDRecordKeys::kLocalInfoDictionary;
using TDRecordKeys::kParentGroup;
using TDRecordKeys::kParentList;
using TDRecordKeys::kParentTask;
using TDRecordKeys::kSubgroups;
using TDRecordKeys::kSubtasks;
using TDRecordKeys::kTasks;
using TDRecordKeys::kTitle;
using TDRecordKeys::kUID;

QString uidOf(const ManagedObject* object) {
    return object ? object->primitiveValue(kUID).toString() : QString();
}

QList<ManagedObject*> fetchAll(TDManagedObjectContext* context, const QString& entityName) {
    const Result<QList<ManagedObject*>> fetched = context->execute(platform::FetchRequest(entityName));
    if (!fetched) {
        logWithLevel(TDLogError, "ERROR", "Could not fetch %@ objects while merging: %@", entityName,
                     fetched.error().description);
        return {};
    }
    return *fetched;
}

std::optional<QString> wantedParent(const QVariantMap& contents, const QString& key) {
    const QVariant parent = contents.value(key);
    if (parent.metaType().id() != QMetaType::QString) return std::nullopt;
    return parent.toString();
}

TDCorvaneMerge::WantedParents wantedParentsOf(const QVariantMap& contents) {
    return {nullptr, wantedParent(contents, kParentTask), wantedParent(contents, kParentList)};
}

TDError mergeError(const TDError& underlying) {
    TDError error = TDCorvaneMalformedAnswerError(underlying.description);
    error.userInfo.insert(QStringLiteral("underlyingError"), underlying.detailedDescription());
    return error;
}

}  // namespace

TDCorvaneMerge::TDCorvaneMerge(TDLibrary* library, TDCorvaneSyncType syncType, TDLibraryManager* manager)
    : m_library(library),
      m_context(TDManagedObjectContext::of(library)),
      m_syncType(syncType),
      m_manager(manager) {
}

Status TDCorvaneMerge::mergeAndCommit(const ODLCorvaneChangeSet& changes, const std::optional<QString>& token,
                                      const QList<TDCorvaneJournalEntry>& uploaded) {
    if (token && !m_library->corvaneSyncSet(false))
        return TDError::make(TDCorvaneErrorFullSyncRequired, QStringLiteral("Full sync required"),
                             QStringLiteral("The library has no sync set to keep the sync token in."));
    if (m_manager)
        if (const Status saved = p_saveMainContextFirst(); !saved) return saved;
    Result<TDCorvanePreparedDownload> checked = TDCheckCorvaneDownload(changes, m_library);
    if (!checked) return checked.error();
    const bool dontTrigger = m_context->dontTriggerSaveOnChange();
    m_context->setDontTriggerSaveOnChange(true);
    m_changedHere = p_uidsChangedSinceUpload(uploaded);
    m_journalled = p_journalledUIDs();
    // What is being edited is kept from a deleted parent as a change here is.
    if (m_manager) m_edited = m_manager->editorRegistry().editedObjectUIDs();
    m_journalled.unite(m_edited);
    Status result = changes.isEmpty() ? Status() : p_mergeChanges(changes, std::move(*checked));
    if (!result) {
        logWithLevel(TDLogError, "ERROR", "Could not merge the sync service's changes: %@",
                     result.error().detailedDescription());
        p_rollback();
        result = mergeError(result.error());
    } else {
        result = p_commit(token, uploaded);
    }
    m_context->setDontTriggerSaveOnChange(dontTrigger);
    // A tree the merge kept (for the person editing it, or moved from a parent deleted there) is a change
    // here that no save will find, the commit having written it: a sync follows on its own, as after any
    // change, or the service would hold it under the deleted parent until something else changed here.
    if (result && m_keptTrees && m_manager) m_manager->scheduleSync();
    return result;
}

// Local edits are saved apart from the merge, so that rolling a failed commit back undoes the merge
// and nothing else. A title or note being typed stays in its editor: it is written when the editing
// ends, after the merge, as a change of its own that the next sync sends.
Status TDCorvaneMerge::p_saveMainContextFirst() {
    const bool syncOnSaveWasDisabled = m_manager->disableSyncOnSave();
    m_manager->setDisableSyncOnSave(true);
    const TDLibrarySaveOutcome outcome =
        m_manager->saveLibraryOrReschedule(TDLibraryManager::EditingOnSave::Leave);
    m_manager->setDisableSyncOnSave(syncOnSaveWasDisabled);
    if (outcome != TDLibrarySaveOutcome::Saved || m_context->hasChanges())
        return TDError::make(
            TDErrorLibraryBusy,
            QStringLiteral("The library could not be saved before merging the sync service's changes."));
    if (platform::ManagedObjectContext* journal = m_library->corvaneSyncSetManagedObjectContext();
        journal && journal->hasChanges())
        if (const Status saved = journal->save(); !saved) return saved;
    return {};
}

QSet<QString> TDCorvaneMerge::p_uidsChangedSinceUpload(const QList<TDCorvaneJournalEntry>& uploaded) const {
    QSet<QString> changed;
    TDSyncSet* syncSet = m_library->corvaneSyncSet(false);
    if (!syncSet) return changed;
    QHash<QString, QDateTime> read;
    read.reserve(uploaded.size());
    for (const TDCorvaneJournalEntry& entry : uploaded) read.insert(entry.itemUID, entry.addedDate);
    for (TDSyncSetItem* item : syncSet->items()) {
        if (item->isDeleted()) continue;
        const auto found = read.constFind(item->itemUID());
        if (found == read.cend() || *found != item->addedDate()) changed.insert(item->itemUID());
    }
    return changed;
}

QSet<QString> TDCorvaneMerge::p_journalledUIDs() const {
    QSet<QString> journalled;
    if (TDSyncSet* syncSet = m_library->corvaneSyncSet(false))
        for (TDSyncSetItem* item : syncSet->items())
            if (!item->isDeleted()) journalled.insert(item->itemUID());
    return journalled;
}

// The prepared records are held for the merge alone: applied ones are handed to their objects.
Status TDCorvaneMerge::p_mergeChanges(const ODLCorvaneChangeSet& changes,
                                      TDCorvanePreparedDownload prepared) {
    platform::UndoManager* undo = m_context->undoManager();
    m_context->processPendingChanges();
    if (undo) undo->disableUndoRegistration();
    const bool wasSyncing = m_context->isSyncingLibrary();
    m_context->setSyncingLibrary(true);
    const bool smartFoldersWereIgnoring = m_library->smartFoldersShouldIgnoreMOCChange();
    const bool quietSmartFolders = m_syncType != TDCorvaneSyncType::Incremental;
    if (quietSmartFolders) m_library->setSmartFoldersShouldIgnoreMOCChange(true);
    p_prepareLookups();
    p_holdBackEditedTrees(changes);
    m_downloadedTasks = &changes.changedTasks();
    // Sized once for the whole download rather than grown (and rehashed) record by record.
    const auto records = qsizetype(changes.totalNumberOfObjects());
    m_applied.reserve(records);
    m_appliedObjects.reserve(records);

    const Status merged = [&]() -> Status {
        for (const QString& entityName : TDCorvaneGroupEntityNames())
            if (const Status status = p_mergeEntity(entityName, prepared[entityName]); !status) return status;
        p_relinkGroups(changes);
        p_mergeTagsWithOneTitle();
        for (const QString& entityName : {QStringLiteral("Task"), QStringLiteral("TaskNotes")})
            if (const Status status = p_mergeEntity(entityName, prepared[entityName]); !status) return status;
        p_relinkTasks();
        for (TDLibraryObject* object : std::as_const(m_toDelete))
            if (!object->isDeleted()) p_deleteKeepingLocalChildren(object);
        p_sweepGroups();
        p_sweepTasksAndNotes(changes);
        for (TDLibraryObject* held : std::as_const(m_heldBackTrees))
            if (!held->isDeleted()) p_journalTree(held);
        p_cleanUpRecurrences();
        return {};
    }();

    // Whatever happened, the library is left as it works outside a merge.
    m_context->destroyObjectLookupCache();
    if (quietSmartFolders) m_library->setSmartFoldersShouldIgnoreMOCChange(smartFoldersWereIgnoring);
    m_context->setSyncingLibrary(wasSyncing);
    if (merged) {
        if (quietSmartFolders) m_library->reloadAllSmartFolders();
        m_library->processModifiedObjects();
    }
    m_context->processPendingChanges();
    if (undo) undo->enableUndoRegistration();
    return merged;
}

// Decided before any record is applied, on the tree as it is here: the records come by UID, those
// of sub-tasks and notes before or after their task's.
void TDCorvaneMerge::p_holdBackEditedTrees(const ODLCorvaneChangeSet& changes) {
    const auto deletedThere = [&changes](const TDLibraryObject* object) {
        return changes.changes(object->entity()->name()).value(object->uid()).contains(kDeletedTime);
    };
    const auto holderOf = [](const TDLibraryObject* object) -> const TDLibraryObject* {
        if (const auto* task = dynamic_cast<const TDTask*>(object)) return task->parentObject();
        if (const auto* group = dynamic_cast<const TDGroup*>(object)) return group->parentGroup();
        return nullptr;
    };
    for (const QString& uid : std::as_const(m_edited)) {
        TDLibraryObject* edited = p_cached(uid);
        bool deleted = false;
        for (const TDLibraryObject* object = edited; object && !deleted; object = holderOf(object))
            deleted = deletedThere(object);
        if (!deleted) continue;
        m_heldBackTrees.append(edited);
        p_forEachInTree(edited, [this](TDLibraryObject* inTree) { m_heldBack.insert(inTree->uid()); });
    }
}

// Records name objects by UID: the cache answers from the UID index, so that a merge looks up only the
// objects its download names, in time that does not grow with the library.
void TDCorvaneMerge::p_prepareLookups() {
    m_context->initializeObjectLookupCache();
    m_context->setObjectLookupCacheBackedByIndex({QStringLiteral("Group"), QStringLiteral("Task"),
                                                  QStringLiteral("TaskNotes"), QStringLiteral("Recurrence")});
    for (ManagedObject* object : fetchAll(m_context, QStringLiteral("Tag")))
        if (const auto* tag = dynamic_cast<const TDTag*>(object)) m_tagTitles.insert(tag->title());
}

TDLibraryObject* TDCorvaneMerge::p_cached(const QString& uid) const {
    auto* object = dynamic_cast<TDLibraryObject*>(m_context->cachedObjectForUID(uid));
    return object && !object->isDeleted() ? object : nullptr;
}

Status TDCorvaneMerge::p_mergeEntity(const QString& entityName,
                                     std::vector<TDCorvanePreparedRecord>& records) {
    const platform::EntityDescription* entity = m_context->model().entity(entityName);
    for (TDCorvanePreparedRecord& prepared : records) {
        const QString& uid = prepared.uid;
        if (m_changedHere.contains(uid)) {
            logWithLevel(TDLogDebug, "DEBUG", "Keeping %@ %@, changed here since the upload", entityName,
                         uid);
            continue;
        }
        auto* existing = dynamic_cast<TDLibraryObject*>(m_context->cachedObjectForUID(uid));
        if (existing && existing->entity() != entity) {
            logWithLevel(TDLogWarning, "WARNING", "Skipping the %@ record %@: a %@ here has its UID",
                         entityName, uid, existing->entity()->name());
            continue;
        }
        QVariantMap record = std::move(prepared.record);
        const bool deletion = record.contains(kDeletedTime);
        if (deletion && existing && m_heldBack.contains(uid)) {
            logWithLevel(TDLogDebug, "DEBUG", "Keeping %@ %@, being edited here", entityName, uid);
            continue;
        }
        // Read before the record is applied, which takes the parents out of a new task's record.
        const bool relinked = entityName == QLatin1String("Task") && !deletion;
        const WantedParents wantedParents =
            relinked ? wantedParentsOf(record.value(kContents).toMap()) : WantedParents();
        const auto noteApplied = [&](TDLibraryObject* object) {
            m_appliedObjects.append(object);
            if (relinked)
                m_wantedTaskParents.append({object, wantedParents.parentTask, wantedParents.parentList});
        };
        if (entityName == QLatin1String("TaskNotes")) {
            if (existing) p_rememberNotesUIDOnServer(existing->object(QStringLiteral("task")));
            if (!deletion) {
                const QVariant taskUID = record.value(kContents).toMap().value(QStringLiteral("task"));
                if (taskUID.metaType().id() == QMetaType::QString)
                    p_rememberNotesUIDOnServer(p_cached(taskUID.toString()));
                p_settleNotesOfOneTask(uid, record);
            }
        }
        // A tag of a title already here, new or renamed, makes two of one title.
        if (entityName == QLatin1String("Tag") && !deletion) {
            const QString title = record.value(kContents).toMap().value(kTitle).toString();
            if (m_tagTitles.contains(title) &&
                !(existing && existing->primitiveValue(kTitle).toString() == title))
                m_mergeTags = true;
            m_tagTitles.insert(title);
        }
        if (existing) {
            m_applied.insert(uid);
            noteApplied(existing);
            // A record of an object already here may name new tasks: they are in their lists by then.
            if (!deletion) p_addNewTasksToTheirLists();
            if (deletion) {
                m_toDelete.append(existing);
                m_deletedByDownload.insert(uid);
            } else if (!existing->isDeleted())
                if (const Status updated =
                        existing->updateFromSyncDictionaryRepresentation(std::move(record));
                    !updated)
                    return updated;
            continue;
        }
        if (deletion) continue;
        m_applied.insert(uid);
        QVariantMap contents = record.take(kContents).toMap();
        // Parents are linked once every record of the download is in (p_relinkGroups, p_relinkTasks).
        QString listUID;
        if (entityName == QLatin1String("Task")) {
            contents.remove(kParentTask);
            // A list takes its new tasks all at once, which spares it a recount for each.
            if (const auto list = contents.constFind(kParentList);
                list != contents.cend() && list->metaType().id() == QMetaType::QString)
                listUID = contents.take(kParentList).toString();
            const QVariant recurrence = contents.value(QStringLiteral("recurrence"));
            if (recurrence.isValid() && !recurrence.isNull()) m_cleanUpRecurrences = true;
        } else if (entityName == QLatin1String("Folder")) {
            contents.remove(kParentGroup);
        }
        record.insert(kContents, contents);
        auto* created = static_cast<TDLibraryObject*>(m_context->insertObjectWithUID(entityName, uid));
        if (const Status updated = created->updateFromSyncDictionaryRepresentation(std::move(record));
            !updated)
            return updated;
        m_context->cacheObject(created, uid);
        noteApplied(created);
        if (!listUID.isEmpty())
            if (auto* task = dynamic_cast<TDTask*>(created)) {
                auto index = m_newTasksListIndex.constFind(listUID);
                if (index == m_newTasksListIndex.cend()) {
                    index = m_newTasksListIndex.insert(listUID, m_newTasksByList.size());
                    m_newTasksByList.append({listUID, {}});
                }
                m_newTasksByList[*index].second.append(task);
            }
        // Their completed tasks come apart, when asked for.
        if (m_syncType == TDCorvaneSyncType::FullMerge || m_syncType == TDCorvaneSyncType::TaskGet) {
            // One dictionary shared by all: the store writes it once. Written in place: the object is
            // new to this merge, in no list yet and watched by nothing, and it is saved with it.
            static const QVariant downloadTasks(QVariantMap{{QStringLiteral("downloadTasks"), true}});
            if (dynamic_cast<TDTask*>(created) || dynamic_cast<TDList*>(created))
                created->setPrimitiveValue(kLocalInfoDictionary, downloadTasks);
        }
    }
    p_addNewTasksToTheirLists();
    return {};
}

void TDCorvaneMerge::p_addNewTasksToTheirLists() {
    for (const auto& [listUID, tasks] : std::as_const(m_newTasksByList))
        if (auto* list = dynamic_cast<TDList*>(p_cached(listUID))) list->addTasks(tasks);
    m_newTasksByList.clear();
    m_newTasksListIndex.clear();
}

// Called before the notes' record is applied. The server holds the task as its downloaded record has it,
// or else as it was here at the last sync; a task changed here since goes up anyway.
void TDCorvaneMerge::p_rememberNotesUIDOnServer(ManagedObject* object) {
    auto* task = dynamic_cast<TDTask*>(object);
    if (!task || task->isDeleted() || m_notesUIDsOnServer.contains(task)) return;
    const auto downloaded = m_downloadedTasks ? m_downloadedTasks->constFind(task->uid())
                                              : QMap<QString, QJsonObject>::const_iterator();
    const bool applied = m_downloadedTasks && downloaded != m_downloadedTasks->cend() &&
                         m_applied.contains(task->uid()) && !downloaded->contains(kDeletedTime);
    m_notesUIDsOnServer.insert(
        task, applied ? downloaded->value(kContents).toObject().value(QStringLiteral("notesUID")).toString()
                      : task->primitiveValue(QStringLiteral("notesUID")).toString());
}

// Two sides may each have given a task its notes. What every side reads settles it: the notes that the
// server's record of the task names win (the later upload of the task, as for its other fields); where
// it names neither, the larger UID. The losing notes are deleted, and the deletion goes up, so that the
// server holds no notes that no task shows.
void TDCorvaneMerge::p_settleNotesOfOneTask(const QString& uid, QVariantMap& record) {
    QVariantMap contents = record.value(kContents).toMap();
    const QVariant taskUID = contents.value(QStringLiteral("task"));
    auto* task = taskUID.metaType().id() == QMetaType::QString
                     ? dynamic_cast<TDTask*>(p_cached(taskUID.toString()))
                     : nullptr;
    TDTaskNotes* current = task ? task->notes() : nullptr;
    if (!current || current->uid() == uid) return;
    const QString onServer = m_notesUIDsOnServer.value(task);
    const bool incomingWins = onServer == uid || (onServer != current->uid() && uid > current->uid());
    m_tasksWithSettledNotes.append(task);
    if (!incomingWins) {
        contents.remove(QStringLiteral("task"));
        record.insert(kContents, contents);
        m_notesLosingConflict.insert(uid);
    } else if (!m_applied.contains(current->uid())) {
        m_displacedNotes.append(current);
    }
}

void TDCorvaneMerge::p_relinkGroups(const ODLCorvaneChangeSet& changes) {
    for (const QString& entityName : TDCorvaneGroupEntityNames()) {
        const QMap<QString, QJsonObject>& records = changes.changes(entityName);
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            if (!m_applied.contains(it.key()) || it->contains(kDeletedTime)) continue;
            auto* group = dynamic_cast<TDGroup*>(p_cached(it.key()));
            const QJsonValue wanted = it->value(kContents).toObject().value(kParentGroup);
            if (!group || !wanted.isString() || uidOf(group->parentGroup()) == wanted.toString()) continue;
            if (auto* parent = dynamic_cast<TDGroup*>(p_cached(wanted.toString())))
                group->setObject(kParentGroup, parent);
        }
    }
}

void TDCorvaneMerge::p_relinkTasks() {
    for (const WantedParents& wanted : std::as_const(m_wantedTaskParents)) {
        auto* task = dynamic_cast<TDTask*>(wanted.object);
        if (!task || task->isDeleted()) continue;
        for (const auto& [key, parentUID] :
             {std::pair(kParentTask, wanted.parentTask), std::pair(kParentList, wanted.parentList)}) {
            if (!parentUID || uidOf(task->object(key)) == *parentUID) continue;
            if (TDLibraryObject* parent = p_cached(*parentUID);
                parent && (key == kParentTask ? dynamic_cast<TDTask*>(parent) != nullptr
                                              : dynamic_cast<TDList*>(parent) != nullptr))
                task->setObject(key, parent);
        }
    }
}

// A deletion takes the objects the download named with it; children made or moved here in the
// meantime are taken out first and placed as the repair would.
void TDCorvaneMerge::p_deleteKeepingLocalChildren(TDLibraryObject* object) {
    p_rescueLocalChildren(object);
    m_context->deleteObject(object);
}

// Kept are the children changed here since the last sync (the server has not seen them go) and those
// the download brings live (the server keeps them); the others go with their parent, also those a full
// download left out here, so that deleted history stays deleted.
void TDCorvaneMerge::p_rescueLocalChildren(TDLibraryObject* object) {
    const auto rescue = [this](const QString& childrenKey, const QString& parentKey, ManagedObject* parent) {
        for (ManagedObject* child : parent->objectList(childrenKey)) {
            auto* libraryChild = dynamic_cast<TDLibraryObject*>(child);
            if (!libraryChild || libraryChild->isDeleted()) continue;
            const QString uid = libraryChild->uid();
            const bool broughtLive = m_applied.contains(uid) && !m_deletedByDownload.contains(uid);
            if (!broughtLive && !m_journalled.contains(uid)) {
                p_rescueLocalChildren(libraryChild);
                continue;
            }
            libraryChild->setObject(parentKey, nullptr);
            m_rescued.append(libraryChild);
        }
    };
    if (dynamic_cast<TDGroup*>(object)) rescue(kSubgroups, kParentGroup, object);
    if (dynamic_cast<TDList*>(object)) rescue(kTasks, kParentList, object);
    if (dynamic_cast<TDTask*>(object)) rescue(kSubtasks, kParentTask, object);
}

// What the download brings without a parent here (deleted here, or never known) is live on the server:
// it is kept where the repair puts it, and the new place goes up, so that both sides hold it.
void TDCorvaneMerge::p_sweepGroups() {
    TDGroup* root = m_library->rootGroup();
    for (TDLibraryObject* object : std::as_const(m_appliedObjects)) {
        auto* group = dynamic_cast<TDGroup*>(object);
        if (!group || group->isDeleted() || group == root || group->parentGroup()) continue;
        logWithLevel(TDLogDebug, "DEBUG", "Could not find parent for folder '%@'. Keeping it.",
                     group->title());
        m_rescued.append(group);
    }
}

void TDCorvaneMerge::p_sweepTasksAndNotes(const ODLCorvaneChangeSet& changes) {
    QList<TDLibraryObject*> notesToDelete;
    for (TDLibraryObject* object : std::as_const(m_appliedObjects)) {
        if (object->isDeleted()) continue;
        if (auto* task = dynamic_cast<TDTask*>(object); task && !task->parentList() && !task->parentTask()) {
            logWithLevel(TDLogDebug, "DEBUG", "Could not find parent for task '%@'. Keeping it.",
                         task->title());
            m_rescued.append(task);
        } else if (auto* notes = dynamic_cast<TDTaskNotes*>(object); notes && !notes->task()) {
            notesToDelete.append(notes);
        }
    }
    if (!notesToDelete.isEmpty())
        logWithLevel(TDLogInfo, "INFO", "Deleting %ld orphaned task notes...", qint64(notesToDelete.size()));
    for (TDLibraryObject* notes : std::as_const(notesToDelete)) {
        // Notes that come without their task (the server keeps a closed task apart) go here only: the
        // machine that wrote them keeps them. The server hears only of notes that lost to other notes
        // of their task, or whose task this machine deleted.
        const QString taskUID = changes.changedTaskNotes()
                                    .value(notes->uid())
                                    .value(kContents)
                                    .toObject()
                                    .value(QStringLiteral("task"))
                                    .toString();
        if (m_notesLosingConflict.contains(notes->uid()) || m_journalled.contains(taskUID)) p_journal(notes);
        m_context->deleteObject(notes);
    }
    // A task's notes UID follows the notes it has.
    for (TDLibraryObject* object : std::as_const(m_appliedObjects))
        if (auto* notes = dynamic_cast<TDTaskNotes*>(object); notes && !notes->isDeleted())
            if (auto* task = dynamic_cast<TDTask*>(notes->task());
                task && task->primitiveValue(QStringLiteral("notesUID")) != notes->uid())
                task->setValue(QStringLiteral("notesUID"), notes->uid());
    for (TDTaskNotes* notes : std::as_const(m_displacedNotes)) {
        if (notes->isDeleted() || notes->task()) continue;
        p_journal(notes);
        m_context->deleteObject(notes);
    }
    for (TDTask* task : std::as_const(m_tasksWithSettledNotes)) {
        if (task->isDeleted()) continue;
        const QVariant kept = task->notes() ? QVariant(task->notes()->uid()) : QVariant();
        if (task->primitiveValue(QStringLiteral("notesUID")) != kept)
            task->setValue(QStringLiteral("notesUID"), kept);
    }
    // Notes the download deleted, gave to a task whose record did not name them, or settled otherwise
    // than the server's record of the task: the task's notes UID changed here alone, and goes up so
    // that no side points at notes that are gone.
    for (auto it = m_notesUIDsOnServer.cbegin(); it != m_notesUIDsOnServer.cend(); ++it)
        if (!it.key()->isDeleted() &&
            it.key()->primitiveValue(QStringLiteral("notesUID")).toString() != it.value())
            p_journal(it.key());

    // What lost its parent here goes where the repair puts it, and up with the next sync.
    TDGroup* root = m_library->rootGroup();
    for (TDLibraryObject* object : std::as_const(m_rescued)) {
        if (object->isDeleted()) continue;
        if (auto* group = dynamic_cast<TDGroup*>(object); group && !group->parentGroup()) {
            TDGroup* home = group->isSpecial()                         ? root
                            : (group->isTag() || group->isTagBundle()) ? m_library->tagsGroup()
                                                                       : m_library->foldersGroup();
            logWithLevel(TDLogInfo, "INFO", "Keeping group '%@' whose parent the sync deleted",
                         group->title());
            if (home && home != group)
                (void)home->orderedSubgroups()->addObject(group);  // the collection logs a refusal
        } else if (auto* task = dynamic_cast<TDTask*>(object);
                   task && !task->parentList() && !task->parentTask()) {
            logWithLevel(TDLogInfo, "INFO", "Keeping task '%@' whose parent the sync deleted", task->title());
            if (TDGroup* inbox = m_library->inboxGroup()) (void)inbox->orderedTasks()->addObject(task);
        }
        // With everything under it, notes too: the other side may have let it go with the parent
        // meanwhile, and gets back only what goes up again.
        p_journalTree(object);
    }
}

// Both sides keep the same tag of a title: the one with the smallest UID. Done before the tasks are
// merged, since a task's title names its tags by title.
void TDCorvaneMerge::p_mergeTagsWithOneTitle() {
    if (!m_mergeTags) return;
    QHash<QString, QList<TDTag*>> byTitle;
    for (ManagedObject* object : fetchAll(m_context, QStringLiteral("Tag")))
        if (auto* tag = dynamic_cast<TDTag*>(object); tag && !tag->isDeleted())
            byTitle[tag->title()].append(tag);
    for (QList<TDTag*>& tags : byTitle) {
        if (tags.size() < 2) continue;
        std::sort(tags.begin(), tags.end(),
                  [](const TDTag* a, const TDTag* b) { return a->uid() < b->uid(); });
        TDTag* survivor = tags.first();
        for (qsizetype i = 1; i < tags.size(); ++i) {
            logWithLevel(TDLogInfo, "INFO", "Merging tags with the same name '%@'", survivor->title());
            p_journal(tags[i]);
            for (TDTask* task : tags[i]->tasks()) p_journal(task);
            survivor->mergeWithTag(tags[i]);
            // Records of this download that name the other tag mean this one now.
            m_context->cacheObject(survivor, tags[i]->uid());
        }
        p_journal(survivor);
    }
}

// Of the recurrences with one UID, that of the most recently created task stays.
void TDCorvaneMerge::p_cleanUpRecurrences() {
    if (!m_cleanUpRecurrences) return;
    QHash<QString, QList<TDRecurrence*>> byUID;
    for (ManagedObject* object : fetchAll(m_context, QStringLiteral("Recurrence")))
        if (auto* recurrence = dynamic_cast<TDRecurrence*>(object); recurrence && !recurrence->isDeleted())
            byUID[recurrence->uid()].append(recurrence);
    const auto createdDate = [](const TDRecurrence* recurrence) {
        const TDLibraryObject* task = recurrence->task();
        return task ? task->primitiveValue(QStringLiteral("createdDate")).toDateTime() : QDateTime();
    };
    for (QList<TDRecurrence*>& recurrences : byUID) {
        if (recurrences.size() < 2) continue;
        std::stable_sort(
            recurrences.begin(), recurrences.end(),
            [&](const TDRecurrence* a, const TDRecurrence* b) { return createdDate(a) < createdDate(b); });
        for (qsizetype i = 0; i + 1 < recurrences.size(); ++i) {
            if (TDLibraryObject* task = recurrences[i]->task()) p_journal(task);
            m_context->deleteObject(recurrences[i]);
        }
    }
}

void TDCorvaneMerge::p_journalTree(TDLibraryObject* object) {
    m_keptTrees = true;
    p_forEachInTree(object, [this](TDLibraryObject* inTree) { p_journal(inTree); });
}

// The object and what a deletion of it would take: the tree of folders, lists and tasks, with the
// tasks' notes; smart folders and tags only show tasks.
void TDCorvaneMerge::p_forEachInTree(TDLibraryObject* object,
                                     const std::function<void(TDLibraryObject*)>& visit) {
    visit(object);
    QString childrenKey;
    if (auto* task = dynamic_cast<TDTask*>(object)) {
        childrenKey = kSubtasks;
        if (TDTaskNotes* notes = task->notes(); notes && !notes->isDeleted()) visit(notes);
    } else if (dynamic_cast<TDList*>(object)) {
        childrenKey = kTasks;
    } else if (auto* group = dynamic_cast<TDGroup*>(object); group && group->isFolder()) {
        childrenKey = kSubgroups;
    }
    if (childrenKey.isEmpty()) return;
    for (ManagedObject* child : object->objectList(childrenKey))
        if (auto* libraryChild = dynamic_cast<TDLibraryObject*>(child); libraryChild && !child->isDeleted())
            p_forEachInTree(libraryChild, visit);
}

void TDCorvaneMerge::p_journal(TDLibraryObject* object) {
    TDSyncSet* syncSet = m_library->corvaneSyncSet(false);
    if (!syncSet || syncSet->isAddingDisabled()) return;
    syncSet->addObject(object);
    m_journalledByMerge.insert(object->uid());
}

Status TDCorvaneMerge::p_commit(const std::optional<QString>& token,
                                const QList<TDCorvaneJournalEntry>& uploaded) {
    platform::ManagedObjectContext* journal = m_library->corvaneSyncSetManagedObjectContext();
    TDSyncSet* syncSet = m_library->corvaneSyncSet(false);
    // The main thread never waits out the store's busy time-out.
    const platform::BusyStoreWrite busy =
        TDIsMainThread() ? platform::BusyStoreWrite::DontWait : platform::BusyStoreWrite::Wait;
    if (token && syncSet) {
        syncSet->setLastSyncToken(*token);
        syncSet->setLastSyncDate(TDClock::currentDateTime());
        QHash<QString, QDateTime> read;
        read.reserve(uploaded.size());
        for (const TDCorvaneJournalEntry& entry : uploaded) read.insert(entry.itemUID, entry.addedDate);
        for (TDSyncSetItem* item : syncSet->items()) {
            // An item the merge renewed may read the upload's time (a clock that has not moved on): it
            // stands for the merge's own change, which has not gone up yet.
            if (m_journalledByMerge.contains(item->itemUID())) continue;
            const auto found = read.constFind(item->itemUID());
            if (found != read.cend() && *found == item->addedDate()) journal->deleteObject(item);
        }
    }
    if (m_context->hasChanges()) {
        logWithLevel(TDLogDebug, "DEBUG", "Saving library after sync...");
        // A store another process holds is busy, not damaged: the merge is taken back whole, and the
        // next sync merges it again.
        Status saved = m_context->save(busy);
        if (!saved && platform::isStoreBusyError(saved.error())) {
            logWithLevel(TDLogWarning, "WARNING",
                         "Could not save library after sync while another connection locks the store. "
                         "Rolling back; the next sync merges again.");
            p_rollback();
            return TDError::make(
                TDErrorLibraryBusy,
                QStringLiteral("The library could not be saved after merging the sync service's changes."));
        }
        if (!saved) {
            logWithLevel(TDLogWarning, "WARNING",
                         "Could not save library after sync. Fixing library before trying to save again...");
            const bool wasSyncing = m_context->isSyncingLibrary();
            m_context->setSyncingLibrary(true);
            TDFixLibrary(m_library);
            m_context->setSyncingLibrary(wasSyncing);
            saved = m_context->save(busy);
        }
        if (!saved) {
            logWithLevel(TDLogError, "ERROR", "Rolling back after having problem saving library after sync");
            p_rollback();
            return saved;
        }
    }
    if (journal && journal->hasChanges())
        if (const Status saved = journal->save(busy); !saved) {
            logWithLevel(TDLogError, "ERROR", "Could not save sync set");
            return saved;
        }
    return {};
}

void TDCorvaneMerge::p_rollback() {
    m_context->rollback();
    if (platform::ManagedObjectContext* journal = m_library->corvaneSyncSetManagedObjectContext())
        journal->rollback();
    // A rolled-back sync set object may have been one the library had cached.
    m_library->setCorvaneSyncSet(nullptr);
}

void TDCorvaneMergeMainThreadLibrary(TDLibraryManager& manager, const platform::Notification& didSave) {
    TDManagedObjectContext* context = manager.managedObjectContext();
    if (!context) return;
    const bool wasSyncing = context->isSyncingLibrary();
    context->setSyncingLibrary(true);
    platform::NotificationCenter::defaultCenter().post(TDSyncMainThreadMergeWillStart, nullptr,
                                                       didSave.userInfo);
    manager.mergeChangesFromOperationSave(didSave);
    context->setSyncingLibrary(wasSyncing);
}
