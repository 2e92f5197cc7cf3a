/*
 * Repairs a library's object graph in place. performOperation runs a fixed sequence of repair
 * steps; each step fetches what it checks through the librarymaintenance helpers, corrects each
 * object that breaks its rule, logs a warning and adds to m_numberOfProblemsFixed. The order
 * carries dependencies: the root and special groups are restored before parentless groups and
 * misplaced lists are moved under them; notes get UIDs before tasks are matched to them;
 * recurrence rules are repaired before the ones still invalid are deleted. Smart folders are
 * reloaded last, so they reflect the repaired data.
 */
#include "store/library_fix_operation.h"

#include "foundation/localized_string.h"
#include "foundation/string_additions.h"
#include "foundation/timing.h"
#include "language/title_parser.h"
#include "model/folder.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/object_casts.h"
#include "model/ordered_collection.h"
#include "model/record_keys.h"
#include "model/recurrence.h"
#include "model/tag.h"
#include "model/task.h"
#include "model/task_notes.h"
#include "model/uid.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/objectstore/managed_object_context.h"
#include "store/library_maintenance_support.h"

#include <QTextDocument>

#include <functional>

using platform::ManagedObject;
using namespace librarymaintenance;

namespace {

using TDRecordKeys::kCompletedDate;
using TDRecordKeys::kNotes;
using TDRecordKeys::kNotesUID;
using TDRecordKeys::kRecurrence;
using TDRecordKeys::kStatus;
using TDRecordKeys::kTitle;
using TDRecordKeys::kUID;

// A single-key sort; steps that look for duplicates use it so that equal values sit next to each
// other and only neighbours need comparing.
QList<platform::SortDescriptor> byKey(const QString& key) {
    return {platform::SortDescriptor(key)};
}

// Reads the stored UID through primitiveValue rather than a typed accessor, so it works for any
// entity fetched here.
QString uidOf(const ManagedObject* object) {
    return object->primitiveValue(kUID).toString();
}

// What the user wrote in a task's notes; tasks count as copies only when this matches too, so merging
// duplicates never drops a note.
QVariantList notesContent(const ManagedObject* task) {
    const ManagedObject* notes = task->object(kNotes);
    // A task without a notes object yields an empty list, so two tasks without notes compare equal
    // here.
    if (!notes) return {};
    return {notes->primitiveValue(QStringLiteral("string")),
            notes->primitiveValue(QStringLiteral("webArchiveData"))};
}

}  // namespace

void TDLibraryFixOperation::performOperation() {
    // Paired with popElapsedSeconds in the final log line, which reports the duration of the whole
    // sequence.
    pushTimestamp();
    // Runs first so that every later step works on the one library object that m_library answers
    // for.
    p_fixLibraryObjects();
    // Must run before the parentless-group and misplaced-list steps, which look up the root, tags
    // and folders groups as destinations.
    p_fixSpecialGroups();
    p_fixParentlessGroups();
    p_fixMisplacedLists();
    p_fixDuplicateGroupUIDs();
    p_fixTags();
    p_fixSmartFolderRules();
    // Runs before the duplicate-task step, so orphaned tasks are already placed when duplicates
    // are compared and deleted.
    p_fixTasksWithoutList();
    p_fixDuplicateTaskUIDs();
    p_fixTagsNamedInTitles();
    p_fixStatuses();
    p_fixArchiveFlags();
    p_fixNotes();
    p_fixRecurrences();
    // Smart folders are reloaded only after every repair, so their contents are computed from the
    // corrected objects.
    m_library->reloadAllSmartFolders();
    logWithLevel(TDLogInfo, "INFO", "Library fix operation took %lf seconds", popElapsedSeconds());
}

// A second library object holds only change journals; the one this library answers for stays.
void TDLibraryFixOperation::p_fixLibraryObjects() {
    // Every stored Library entity is fetched; only the object identical to m_library, by pointer,
    // is kept.
    for (ManagedObject* library : fetch(m_library, QStringLiteral("Library"))) {
        if (library == m_library) continue;
        logWithLevel(TDLogWarning, "WARNING", "Deleting extra library object %@", uidOf(library));
        library->managedObjectContext()->deleteObject(library);
        ++m_numberOfProblemsFixed;
    }
}

// A special group that cannot be found is recovered by its fixed UID when it lost its title or flag,
// and otherwise made again where a new library has it.
void TDLibraryFixOperation::p_fixSpecialGroups() {
    TDGroup* root = m_library->rootGroup();
    if (!root) {
        // The root is looked up first through the accessor, then by its fixed UID; it is created
        // only when both fail.
        root = m_library->groupWithUID(TDLibrary::RootGroupUID);
        if (!root) {
            root = m_library->createFolder(QStringLiteral("Root Group"), nullptr, true);
            root->setValue(kUID, TDLibrary::RootGroupUID);
        }
        logWithLevel(TDLogWarning, "WARNING", "Restoring special group '%@'", QStringLiteral("Root Group"));
        // The root is detached from any parent, since it heads the tree that the other groups are
        // placed under.
        root->setParentGroup(nullptr);
        m_library->setRootGroup(root);
        ++m_numberOfProblemsFixed;
    }
    // Finds a container folder by its fixed UID, or creates it under the root with that UID; it is
    // used only inside the factories below and adds nothing to the count of fixes.
    auto parentFolder = [this, root](const QString& uid, const QString& title) -> TDGroup* {
        if (TDGroup* folder = m_library->groupWithUID(uid)) return folder;
        TDGroup* folder = m_library->createFolder(title, root, true);
        folder->setValue(kUID, uid);
        return folder;
    };
    // Describes one special group: the library accessor that should find it, the title and fixed
    // UID to restore, and a factory that creates it in its usual place.
    struct Special {
        TDGroup* (TDLibrary::*find)();
        QString title;
        QString uid;
        std::function<TDGroup*()> create;
    };
    const Special specials[] = {
        {&TDLibrary::foldersGroup, QStringLiteral("Folders"), TDLibrary::FoldersGroupUID,
         [&] { return m_library->createFolder(QStringLiteral("Folders"), root, true); }},
        {&TDLibrary::archiveGroup, QStringLiteral("Archive"), TDLibrary::ArchiveGroupUID,
         [&] { return m_library->createFolder(QStringLiteral("Archive"), root, true); }},
        {&TDLibrary::tagsGroup, QStringLiteral("Tags"), TDLibrary::TagsGroupUID,
         [&] { return m_library->createFolder(QStringLiteral("Tags"), root, true); }},
        {&TDLibrary::inboxGroup, QStringLiteral("Inbox"), TDLibrary::InboxListUID,
         [&] {
             // The Inbox is a list, not a folder, and is created inside its own container folder,
             // found or made by parentFolder.
             return m_library->createList(QStringLiteral("Inbox"),
                                          parentFolder(TDLibrary::InboxFolderUID, QStringLiteral("INBOX")),
                                          true);
         }},
        {&TDLibrary::todayGroup, QStringLiteral("Today"), TDLibrary::TodayGroupUID,
         [&] {
             // The smart folder is created first and then placed in the subgroups of the container
             // folder; the result of addObject is not checked, so the group is returned even if
             // that placement was refused.
             TDGroup* today = m_library->createTodaySmartFolder();
             (void)parentFolder(TDLibrary::OrdellosFolderUID, QStringLiteral("Ordellos"))
                 ->orderedSubgroups()
                 ->addObject(today);  // the collection logs a refusal
             return today;
         }},
        {&TDLibrary::upcomingGroup, QStringLiteral("Upcoming"), TDLibrary::UpcomingGroupUID,
         [&] {
             TDGroup* upcoming = m_library->createUpcomingSmartFolder();
             (void)parentFolder(TDLibrary::OrdellosFolderUID, QStringLiteral("Ordellos"))
                 ->orderedSubgroups()
                 ->addObject(upcoming);  // the collection logs a refusal
             return upcoming;
         }},
    };
    for (const Special& special : specials) {
        // The accessor still finds the group, so there is nothing to restore.
        if ((m_library->*special.find)()) continue;
        logWithLevel(TDLogWarning, "WARNING", "Restoring special group '%@'", special.title);
        // The group still exists under its fixed UID but the accessor misses it; its title and
        // special flag are restored in place instead of making a second group.
        if (TDGroup* group = m_library->groupWithUID(special.uid)) {
            // The qualified call uses ManagedObject's setValue directly rather than any override
            // TDGroup provides.
            group->ManagedObject::setValue(kTitle, special.title);
            group->setSpecial(true);
        } else {
            TDGroup* made = special.create();
            // The fixed UID is set after creation so later lookups by UID, including groupWithUID
            // in the next steps, find the new group.
            made->setValue(kUID, special.uid);
        }
        ++m_numberOfProblemsFixed;
    }
}

void TDLibraryFixOperation::p_fixParentlessGroups() {
    TDGroup* root = m_library->rootGroup();
    const QList<TDGroup*> groups = m_library->allGroups();
    for (TDGroup* group : groups) {
        // Only a group with no stored title at all is named here; groups with a title value are
        // left alone.
        if (!group->primitiveValue(kTitle).isNull()) continue;
        logWithLevel(TDLogWarning, "WARNING", "Naming untitled group %@", group->uid());
        group->ManagedObject::setValue(kTitle, TDLocalizedString("New Group"));
        ++m_numberOfProblemsFixed;
    }
    // A second pass, after titles are set, so that the log lines below print a name for every
    // group.
    for (TDGroup* group : groups) {
        if (group == root || group->parentGroup()) continue;
        const bool tagLike = group->isTag() || group->isTagBundle();
        // The special groups of the top level belong to the root; everything else to its own section.
        TDGroup* home = group->isSpecial() ? root
                        : tagLike          ? m_library->tagsGroup()
                                           : m_library->foldersGroup();
        // Skips when the destination section is missing, and keeps a group that is itself the
        // destination from being added to its own subgroups.
        if (!home || home == group) continue;
        if (tagLike)
            logWithLevel(TDLogWarning, "WARNING", "Adding parentless tag or tag bundle '%@' to tags group",
                         group->title());
        else
            logWithLevel(TDLogWarning, "WARNING", "Adding parentless folder '%@' to folders group",
                         group->title());
        // The collection logs a refusal, which is no fix.
        if (home->orderedSubgroups()->addObject(group).ok()) ++m_numberOfProblemsFixed;
    }
}

// Tasks live in the lists under the folders group, under the archive group, or in the Inbox; a list
// elsewhere would keep its tasks out of both.
void TDLibraryFixOperation::p_fixMisplacedLists() {
    // Without a folders group there is nowhere to move lists, so the step does nothing; the
    // archive group is optional.
    TDGroup* folders = m_library->foldersGroup();
    TDGroup* archive = m_library->archiveGroup();
    if (!folders) return;
    for (TDGroup* list : m_library->allLists()) {
        // A list counts as placed when it is the Inbox or has the folders group or, if present,
        // the archive group anywhere among its ancestors.
        if (list == m_library->inboxGroup() || list->isDescendantOf(folders) ||
            (archive && list->isDescendantOf(archive)))
            continue;
        logWithLevel(TDLogWarning, "WARNING", "Adding misplaced list '%@' to folders group", list->title());
        // The collection logs a refusal, which is no fix.
        if (folders->orderedSubgroups()->addObject(list).ok()) ++m_numberOfProblemsFixed;
    }
}

void TDLibraryFixOperation::p_fixDuplicateGroupUIDs() {
    // Sorted by UID so that duplicates are adjacent.
    const QList<ManagedObject*> groups = fetch(m_library, QStringLiteral("Group"), {}, {}, byKey(kUID));
    for (qsizetype i = 1; i < groups.size(); ++i) {
        // For a run of three groups sharing UID A, pair 0/1 renames groups[0] and pair 1/2 renames
        // groups[1], while groups[2] keeps A; a run of n copies leaves one holder of the UID.
        if (uidOf(groups[i - 1]) != uidOf(groups[i])) continue;
        logWithLevel(TDLogWarning, "WARNING", "Changing group UID because it has duplicate UID: %@",
                     groups[i - 1]->primitiveValue(kTitle).toString());
        groups[i - 1]->setValue(kUID, TDNewUID());
        ++m_numberOfProblemsFixed;
    }
}

void TDLibraryFixOperation::p_fixTags() {
    // Sorted by title so that tags with the same title are adjacent.
    const QList<TDTag*> tags =
        TDObjectsOfClass<TDTag>(fetch(m_library, QStringLiteral("Tag"), {}, {}, byKey(kTitle)));
    for (qsizetype i = 1; i < tags.size(); ++i) {
        if (tags[i]->primitiveValue(kTitle) != tags[i - 1]->primitiveValue(kTitle)) continue;
        // Each later tag of an equal pair has mergeWithTag called with its predecessor; pairs are
        // compared on the stored title values.
        tags[i]->mergeWithTag(tags[i - 1]);
        logWithLevel(TDLogWarning, "WARNING", "Merging tags with the same name '%@'", tags[i]->title());
        ++m_numberOfProblemsFixed;
    }
    qint64 blank = 0;
    for (TDTag* tag : tags) {
        // A title made only of whitespace counts as blank; tags already deleted are skipped.
        if (tag->isDeleted() || !stringByTrimming(tag->title()).isEmpty()) continue;
        tag->deleteObject();
        ++blank;
    }
    if (blank > 0) logWithLevel(TDLogWarning, "WARNING", "Deleted %ld blank tags", blank);
    // The count of blank tags is added even when zero, which leaves the total unchanged.
    m_numberOfProblemsFixed += quint64(blank);
}

void TDLibraryFixOperation::p_fixSmartFolderRules() {
    const QString ruleKey = QStringLiteral("smartFolderRule");
    qint64 relinked = 0;
    for (ManagedObject* folder : fetch(m_library, QStringLiteral("SmartFolder"))) {
        // A folder whose rule already names it as its smart folder, or that has no rule, needs
        // nothing.
        ManagedObject* rule = folder->object(ruleKey);
        if (!rule || rule->object(QStringLiteral("smartFolder")) == folder) continue;
        // The relationship is cleared and then set again with the same rule, so it is written
        // afresh from the folder's side.
        folder->setObject(ruleKey, nullptr);
        folder->setObject(ruleKey, rule);
        ++relinked;
    }
    if (relinked > 0)
        logWithLevel(TDLogWarning, "WARNING",
                     "Fixed %ld smart folder rules with broken bidirectional relationships to smart folders",
                     relinked);
    qint64 orphans = 0;
    // Runs after relinking; a rule is kept only if its smartFolder exists and holds this rule,
    // otherwise it is deleted, including rules whose folder holds a different rule.
    for (ManagedObject* rule : fetch(m_library, QStringLiteral("SmartFolderRule"))) {
        if (pointsBack(rule->object(QStringLiteral("smartFolder")), ruleKey, rule)) continue;
        rule->managedObjectContext()->deleteObject(rule);
        ++orphans;
    }
    if (orphans > 0)
        logWithLevel(TDLogWarning, "WARNING", "Deleted %@ orphaned smart folder rule objects",
                     QString::number(orphans));
    m_numberOfProblemsFixed += quint64(relinked + orphans);
}

void TDLibraryFixOperation::p_fixTasksWithoutList() {
    TDGroup* inbox = m_library->inboxGroup();
    for (TDTask* task : m_library->allTasks()) {
        // A task that already has its list needs nothing.
        if (task->list()) continue;
        if (TDList* parentList = task->parentList()) {
            // A task whose parent list is known only has its top list set; this is not counted as
            // a fix.
            task->setTopList(parentList);
            continue;
        }
        // A subtask follows its topmost task, which is moved itself.
        if (task->parentTask() || !inbox) continue;
        logWithLevel(TDLogWarning, "WARNING", "Adding orphan task '%@' to Inbox", task->title());
        // The collection logs a refusal, which is no fix.
        if (inbox->orderedTasks()->addObject(task).ok()) ++m_numberOfProblemsFixed;
    }
}

void TDLibraryFixOperation::p_fixDuplicateTaskUIDs() {
    // Builds the property list a task is compared by, without ordering, timestamps and notes keys,
    // so copies made at different times still match; notes are compared separately by content.
    auto comparable = [](const ManagedObject* task) {
        QVariantMap plist = static_cast<const TDTask*>(task)->propertyListRepresentation();
        for (const char* key : {"displayOrder", "createdDate", "modifiedDate", "notes", "notesUID"})
            plist.remove(QString::fromLatin1(key));
        return plist;
    };
    // Sorted by UID so that tasks sharing a UID are adjacent.
    const QList<ManagedObject*> tasks = fetch(m_library, QStringLiteral("Task"), {}, {}, byKey(kUID));
    // The member of a run that is still there and still holds the UID.
    ManagedObject* first = tasks.isEmpty() ? nullptr : tasks.first();
    for (qsizetype i = 1; i < tasks.size(); ++i) {
        ManagedObject* second = tasks[i];
        // A new UID starts a new run, and its first task becomes the survivor to compare against.
        if (uidOf(first) != uidOf(second)) {
            first = second;
            continue;
        }
        const QString title = first->primitiveValue(kTitle).toString();
        if (comparable(first) == comparable(second) && notesContent(first) == notesContent(second)) {
            logWithLevel(TDLogWarning, "WARNING", "Deleting identical duplicate task: %@", title);
            // The deleted copy is the one chosen by keepFirst; when the survivor is deleted, the
            // other task takes its place for the rest of the run.
            const bool keepFirst = first->object(kNotes) != nullptr;
            // Three identical tasks sharing a UID and without notes: i=1 deletes tasks[0] and
            // tasks[1] becomes the survivor; i=2 deletes tasks[1], leaving tasks[2].
            static_cast<TDTask*>(keepFirst ? second : first)->deleteObject();
            if (!keepFirst) first = second;
        } else {
            logWithLevel(TDLogWarning, "WARNING", "Changing task UID because it has duplicate UID: %@",
                         title);
            // Tasks that differ both stay: the earlier one gets a new UID and the later one
            // carries the run on.
            first->setValue(kUID, TDNewUID());
            first = second;
        }
        ++m_numberOfProblemsFixed;
    }
}

void TDLibraryFixOperation::p_fixTagsNamedInTitles() {
    // The lookup cache is set up only when the context is a TDManagedObjectContext, and torn down
    // after the loop below.
    auto* context = dynamic_cast<TDManagedObjectContext*>(m_library->managedObjectContext());
    if (context) context->initializeObjectLookupCache();
    for (TDTask* task : m_library->allTasks()) {
        // Each tag title the title parser finds in the task's title must exist as a tag linked to
        // that task.
        for (const QString& tagTitle : TDTitleParser::tokenTitlesFromEditingString(task->title())) {
            TDTag* tag = m_library->tagWithTitle(tagTitle);
            if (!tag) {
                logWithLevel(TDLogWarning, "WARNING",
                             "Creating tag '%@' because it was missing but present in a task", tagTitle);
                tag = m_library->createTagWithTitle(tagTitle);
                // When the tag cannot be created this title is skipped and nothing is counted.
                if (!tag) continue;
                ++m_numberOfProblemsFixed;
            }
            // Linking is skipped when the task is already among the tag's tasks, so running the
            // step twice adds no duplicate links.
            if (!tag->objects(QStringLiteral("tasks")).contains(task)) tag->addTasks({task});
        }
    }
    if (context) context->destroyObjectLookupCache();
}

void TDLibraryFixOperation::p_fixStatuses() {
    const QString task = QStringLiteral("Task");
    // finishedStatuses supplies the list that "IN %@" checks against; this finds tasks with a
    // completion date whose status is missing or not one of them.
    const QList<ManagedObject*> withoutStatus = fetch(
        m_library, task, QStringLiteral("completedDate != NIL AND (status = NIL OR (NOT status IN %@))"),
        finishedStatuses());
    if (!withoutStatus.isEmpty()) {
        logWithLevel(TDLogWarning, "WARNING", "Fixing %ld tasks with completedDate but not a valid status",
                     withoutStatus.size());
        for (ManagedObject* object : withoutStatus) {
            // Keeps the recorded date: it is what the user did.
            const QVariant date = object->primitiveValue(kCompletedDate);
            object->setValue(kStatus, QStringLiteral("C"));
            object->setValue(kCompletedDate, date);
        }
        m_numberOfProblemsFixed += quint64(withoutStatus.size());
    }
    const QList<ManagedObject*> withoutDate =
        fetch(m_library, task, QStringLiteral("status IN %@ AND completedDate = NIL"), finishedStatuses());
    if (!withoutDate.isEmpty()) {
        logWithLevel(TDLogWarning, "WARNING",
                     "Fixing %ld tasks with completed or canceled status but nil completedDate",
                     withoutDate.size());
        for (ManagedObject* object : withoutDate)
            object->setValue(kCompletedDate, TDClock::currentDateTime());
        m_numberOfProblemsFixed += quint64(withoutDate.size());
    }

    // Every open task below a finished one takes the parent's status and date, at any depth, which is
    // what the validation looks at.
    qint64 parents = 0;
    // finishedParentsWithOpenDescendants picks the tasks that have subtasks, a status, and an
    // incomplete task in their tree.
    for (TDTask* parent : finishedParentsWithOpenDescendants(m_library)) {
        const QString status = parent->status();
        const QVariant date = parent->primitiveValue(kCompletedDate);
        // Holds every incomplete task of the tree below the parent, at any depth.
        QList<TDTask*> open;
        for (TDTask* member : parent->allTasksInTree())
            if (member != parent && member->isIncomplete()) open.append(member);
        // Collected first: closing one task may close those below it with today's date.
        for (TDTask* member : open) {
            member->setStatus(status);
            member->setValue(kCompletedDate, date);
        }
        // The parent's own status and date are written back last, with the values read before any
        // member changed.
        parent->setStatus(status);
        parent->setValue(kCompletedDate, date);
        // Counted once per parent, however many tasks below it were closed.
        ++parents;
    }
    if (parents > 0)
        logWithLevel(TDLogWarning, "WARNING",
                     "Fixed %ld completed or canceled parent tasks with incomplete child tasks", parents);
    m_numberOfProblemsFixed += quint64(parents);
}

void TDLibraryFixOperation::p_fixArchiveFlags() {
    // Tasks in lists under the folders group or in the Inbox belong to the unarchived set; tasks
    // in lists under the archive group belong to the archived set.
    const ArchivePartition partition = archivePartition(m_library);
    using Side = std::pair<const QSet<TDTask*>*, bool>;
    // Each side is paired with the archived flag its tasks must have; tasks in neither set are
    // left as they are, and a task in both ends up archived, since that side runs second.
    for (const auto& [tasks, archived] :
         {Side{&partition.unarchived, false}, Side{&partition.archived, true}}) {
        for (TDTask* task : *tasks) {
            // Tasks whose flag already matches are neither changed nor counted.
            if (task->isArchived() == archived) continue;
            task->setArchived(archived);
            ++m_numberOfProblemsFixed;
        }
    }
}

void TDLibraryFixOperation::p_fixNotes() {
    const QString task = QStringLiteral("Task");
    const QString notesEntity = QStringLiteral("TaskNotes");
    // Notes without an identity get one first, so that their task can name them below.
    for (ManagedObject* notes : fetch(m_library, notesEntity, QStringLiteral("uid = NIL OR uid = ''"))) {
        logWithLevel(TDLogWarning, "WARNING", "Giving task notes without uid a new uid");
        notes->setValue(kUID, TDNewUID());
        ++m_numberOfProblemsFixed;
    }
    const QList<ManagedObject*> broken =
        fetch(m_library, task,
              QStringLiteral("(notesUID != NIL AND notes = NIL) OR (notes != NIL AND notesUID = NIL)"));
    if (!broken.isEmpty()) {
        logWithLevel(TDLogWarning, "WARNING", "Fixing %ld tasks with broken soft relationship to notes",
                     broken.size());
        for (ManagedObject* object : broken) {
            const ManagedObject* notes = object->object(kNotes);
            // The notesUID follows the notes object: it is copied from the notes or cleared when
            // there are none.
            object->setValue(kNotesUID, notes ? notes->primitiveValue(kUID) : QVariant());
        }
        m_numberOfProblemsFixed += quint64(broken.size());
    }
    // Fetched after the broken links are fixed, so every task here has a notes object.
    const QList<ManagedObject*> withNotes = fetch(m_library, task, QStringLiteral("notes != NIL"));
    QList<ManagedObject*> mismatched;
    for (ManagedObject* object : withNotes) {
        const QVariant uid = object->object(kNotes)->primitiveValue(kUID);
        // A notes UID that is not a string, or that differs from the task's notesUID, counts as a
        // mismatch.
        if (uid.typeId() != QMetaType::QString || uid != object->primitiveValue(kNotesUID))
            mismatched.append(object);
    }
    if (!mismatched.isEmpty()) {
        logWithLevel(TDLogWarning, "WARNING", "Fixing %ld tasks with non-matching note IDs",
                     mismatched.size());
        for (ManagedObject* object : mismatched)
            object->setValue(kNotesUID, object->object(kNotes)->primitiveValue(kUID));
        m_numberOfProblemsFixed += quint64(mismatched.size());
    }
    qint64 relinked = 0;
    for (ManagedObject* object : withNotes) {
        ManagedObject* notes = object->object(kNotes);
        // Notes whose task relationship already points back to this task need nothing; the others
        // have the relationship cleared and set again from the task's side.
        if (notes->object(QStringLiteral("task")) == object) continue;
        object->setObject(kNotes, nullptr);
        object->setObject(kNotes, notes);
        ++relinked;
    }
    if (relinked > 0)
        logWithLevel(TDLogWarning, "WARNING",
                     "Fixed %ld task notes with invalid bidirectional relationships to tasks", relinked);
    m_numberOfProblemsFixed += quint64(relinked);

    qint64 orphans = 0;
    for (ManagedObject* notes : fetch(m_library, notesEntity)) {
        // Notes are kept only when their task exists and holds these notes; all others are
        // deleted.
        if (pointsBack(notes->object(QStringLiteral("task")), kNotes, notes)) continue;
        notes->managedObjectContext()->deleteObject(notes);
        ++orphans;
    }
    if (orphans > 0) logWithLevel(TDLogWarning, "WARNING", "Deleted %ld orphaned TaskNotes objects", orphans);
    m_numberOfProblemsFixed += quint64(orphans);

    const QList<ManagedObject*> blank =
        fetch(m_library, notesEntity, QStringLiteral("string = NIL AND webArchiveData = NIL"));
    if (!blank.isEmpty()) {
        logWithLevel(TDLogWarning, "WARNING", "Deleting %ld blank task notes...", blank.size());
        for (ManagedObject* notes : blank) notes->managedObjectContext()->deleteObject(notes);
        m_numberOfProblemsFixed += quint64(blank.size());
    }
    for (ManagedObject* object :
         fetch(m_library, notesEntity, QStringLiteral("string = NIL AND webArchiveData != NIL"))) {
        auto* notes = dynamic_cast<TDTaskNotes*>(object);
        // Objects that are not TDTaskNotes are skipped without counting.
        if (!notes) continue;
        const std::shared_ptr<const QTextDocument> text = notes->attributedString();
        // A missing document gives empty text, which leads to deletion below.
        const QString plain = text ? text->toPlainText() : QString();
        if (plain.isEmpty()) {
            notes->deleteObject();
        } else {
            logWithLevel(TDLogWarning, "WARNING", "Setting string for note from webArchiveData: %@", plain);
            notes->setString(plain);
        }
        ++m_numberOfProblemsFixed;
    }
}

void TDLibraryFixOperation::p_fixRecurrences() {
    const QList<ManagedObject*> recurrences =
        fetch(m_library, QStringLiteral("Recurrence"), {}, {},
              {platform::SortDescriptor(kUID), platform::SortDescriptor(QStringLiteral("task.createdDate"))});
    for (qsizetype i = 1; i < recurrences.size(); ++i) {
        if (uidOf(recurrences[i - 1]) != uidOf(recurrences[i])) continue;
        logWithLevel(TDLogWarning, "WARNING",
                     "deleting recurrence because it's no longer the latest in the series");
        // Each earlier member of a run is deleted: with three recurrences sharing a UID, [0] and
        // [1] are deleted and [2] stays.
        recurrences[i - 1]->managedObjectContext()->deleteObject(recurrences[i - 1]);
        ++m_numberOfProblemsFixed;
    }

    qint64 rules = 0;
    for (ManagedObject* object : fetch(m_library, QStringLiteral("Recurrence"))) {
        auto* recurrence = dynamic_cast<TDRecurrence*>(object);
        // Objects that are not TDRecurrence, or have no rule, are skipped here and handled by the
        // validation pass below.
        const std::optional<TDRecurrenceRule> rule = recurrence ? recurrence->rule() : std::nullopt;
        // Only rules that repeat on a schedule, not after completion, and lack a valid next start
        // date are repaired.
        if (!rule || rule->repeatAfterCompletion() || rule->nextStartDate().isValid()) continue;
        TDRecurrenceRule copy = *rule;
        // The rule is copied, given the predicted next start on or after the current time, and
        // stored back with setRule.
        copy.setNextStartDate(copy.predictedNextStartDateOnOrAfterDate(TDClock::currentDateTime()));
        // A rule that setRule refuses is not counted; the validation pass below deletes it if it
        // is still invalid.
        if (!recurrence->setRule(copy).ok()) continue;
        ++rules;
    }
    if (rules > 0) logWithLevel(TDLogWarning, "WARNING", "Fixed %ld invalid recurrence rules", rules);
    m_numberOfProblemsFixed += quint64(rules);

    // A rule that still does not hold cannot make a single occurrence; the task stays, not repeating.
    for (ManagedObject* object : fetch(m_library, QStringLiteral("Recurrence"))) {
        auto* recurrence = dynamic_cast<TDRecurrence*>(object);
        const std::optional<TDRecurrenceRule> rule = recurrence ? recurrence->rule() : std::nullopt;
        // A recurrence kept here has a rule that exists and validates; objects that are not
        // TDRecurrence have no rule and are deleted too.
        if (rule && rule->validate().ok()) continue;
        const ManagedObject* task = object->object(QStringLiteral("task"));
        // The task's title is only for the log; a recurrence without a task logs an empty title.
        logWithLevel(TDLogWarning, "WARNING", "Deleting invalid recurrence of task '%@'",
                     task ? task->primitiveValue(kTitle).toString() : QString());
        object->managedObjectContext()->deleteObject(object);
        ++m_numberOfProblemsFixed;
    }

    qint64 relinked = 0;
    for (ManagedObject* task :
         fetch(m_library, QStringLiteral("Task"), QStringLiteral("recurrence != NIL"))) {
        ManagedObject* recurrence = task->object(kRecurrence);
        // Recurrences whose task relationship already points back to this task need nothing; the
        // others are cleared and set again from the task's side.
        if (recurrence->object(QStringLiteral("task")) == task) continue;
        task->setObject(kRecurrence, nullptr);
        task->setObject(kRecurrence, recurrence);
        ++relinked;
    }
    if (relinked > 0)
        logWithLevel(TDLogWarning, "WARNING",
                     "Fixed %ld recurrences with broken bidirectional relationships to tasks", relinked);
    m_numberOfProblemsFixed += quint64(relinked);

    qint64 orphans = 0;
    for (ManagedObject* recurrence : fetch(m_library, QStringLiteral("Recurrence"))) {
        // A recurrence is kept only when its task exists and holds it as its recurrence.
        if (pointsBack(recurrence->object(QStringLiteral("task")), kRecurrence, recurrence)) continue;
        recurrence->managedObjectContext()->deleteObject(recurrence);
        ++orphans;
    }
    if (orphans > 0)
        logWithLevel(TDLogWarning, "WARNING", "Deleting %@ orphaned recurrence objects",
                     QString::number(orphans));
    m_numberOfProblemsFixed += quint64(orphans);
}
