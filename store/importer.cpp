/*
 * Checks dictionaries that describe groups, tags and tasks against the value types each key may
 * hold, then finds or creates the matching library objects and links them. Each public add method
 * checks the shape on the calling thread and then builds through p_onMainThread, which runs the
 * work on the application thread when m_useMainThread is set and the caller is elsewhere. p_group
 * and p_task recurse into subgroups, tasks and subtasks, and p_task also files each task in a list
 * named by its project, which m_seenGroups remembers. importDictionaries wraps the feeding in
 * begin and finish and feeds groups, then tags, then tasks, reporting progress to the delegate.
 */
#include "store/importer.h"

#include "store/library_operation.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/record_keys.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/base/log.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

using TDRecordKeys::kSpecial;
using TDRecordKeys::kSubgroups;
using TDRecordKeys::kSubtasks;
using TDRecordKeys::kTasks;
using TDRecordKeys::kTitle;
using TDRecordKeys::kUID;
const QString kProject = QStringLiteral("project");
using TDRecordKeys::kCalendarStoreUID;
using TDRecordKeys::kCompletedDate;
using TDRecordKeys::kStatus;
const QString kCompleted = QStringLiteral("completed");
using TDRecordKeys::kDueDate;
using TDRecordKeys::kEstimatedTime;
using TDRecordKeys::kModifiedDate;
using TDRecordKeys::kPriority;

// A missing key passes; a present one must have exactly this type, so a title held as a QByteArray
// fails even though it converts to text.
bool isOfType(const QVariantMap& dictionary, const QString& key, QMetaType::Type type) {
    const auto it = dictionary.constFind(key);
    return it == dictionary.cend() || it->typeId() == type;
}

// Any of the five integer or floating types passes; a numeric string such as "3" fails.
bool isNumberOrAbsent(const QVariantMap& dictionary, const QString& key) {
    const auto it = dictionary.constFind(key);
    if (it == dictionary.cend()) return true;
    switch (it->typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
    }
}

// A missing key or an empty list passes; otherwise every entry must be a map that `valid` accepts,
// and one bad entry rejects the whole dictionary.
bool isListOfDictionaries(const QVariantMap& dictionary, const QString& key,
                          const std::function<bool(const QVariantMap&)>& valid) {
    const auto it = dictionary.constFind(key);
    if (it == dictionary.cend()) return true;
    if (it->typeId() != QMetaType::QVariantList) return false;
    for (const QVariant& entry : it->toList())
        if (entry.typeId() != QMetaType::QVariantMap || !valid(entry.toMap())) return false;
    return true;
}

// `depth` counts subtask nesting from 0, and the check bounds the recursion: a task nested more
// than kMaxDepth levels down makes its top-level task fail as a whole.
bool isWellFormedTask(const QVariantMap& task, int depth) {
    if (depth > TDImporter::kMaxDepth) return false;
    return isOfType(task, kUID, QMetaType::QString) && isOfType(task, kTitle, QMetaType::QString) &&
           isOfType(task, kProject, QMetaType::QString) && isOfType(task, kStatus, QMetaType::QString) &&
           isOfType(task, kCalendarStoreUID, QMetaType::QString) &&
           isOfType(task, kCompleted, QMetaType::Bool) &&
           isOfType(task, kCompletedDate, QMetaType::QDateTime) &&
           isOfType(task, kModifiedDate, QMetaType::QDateTime) &&
           isOfType(task, kDueDate, QMetaType::QDateTime) && isNumberOrAbsent(task, kEstimatedTime) &&
           isNumberOrAbsent(task, kPriority) &&
           isListOfDictionaries(task, kSubtasks, [depth](const QVariantMap& subtask) {
               return isWellFormedTask(subtask, depth + 1);
           });
}

// Subgroups go one level deeper, but each group's tasks start again at depth 0, so task nesting is
// bounded apart from group nesting.
bool isWellFormedGroup(const QVariantMap& group, int depth) {
    if (depth > TDImporter::kMaxDepth) return false;
    return isOfType(group, kUID, QMetaType::QString) && isOfType(group, kTitle, QMetaType::QString) &&
           isOfType(group, kSpecial, QMetaType::Bool) &&
           isListOfDictionaries(
               group, kSubgroups,
               [depth](const QVariantMap& sub) { return isWellFormedGroup(sub, depth + 1); }) &&
           isListOfDictionaries(group, kTasks,
                                [](const QVariantMap& task) { return isWellFormedTask(task, 0); });
}

}  // namespace

TDImporter::TDImporter(TDLibrary* library) : m_library(library) {
}

TDImporter::~TDImporter() {
    // Reached when the importer is destroyed between begin() and finish().
    if (m_running.load()) logWithLevel(TDLogWarning, "WARNING", "TDImporter deallocated without finishing");
}

bool TDImporter::begin() {
    m_running.store(true);
    return true;
}

bool TDImporter::finish() {
    m_running.store(false);
    return true;
}

bool TDImporter::p_onMainThread(const std::function<bool()>& work) {
    // On the main thread the work runs directly, because a blocking queued call to the thread's
    // own object would wait on itself forever.
    if (!m_useMainThread || TDIsMainThread()) return work();
    bool result = false;
    // BlockingQueuedConnection keeps the caller waiting until the lambda has run, so capturing
    // `result` by reference stays valid.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

bool TDImporter::addGroup(const QVariantMap& dictionary) {
    // The whole tree is checked before anything is created, so a malformed entry leaves no partial
    // import.
    if (!isWellFormedGroup(dictionary, 0)) {
        logWithLevel(TDLogWarning, "WARNING", "Not importing a malformed group");
        return false;
    }
    return p_onMainThread([&] { return p_group(dictionary) != nullptr; });
}

bool TDImporter::addTag(const QVariantMap& dictionary) {
    if (!isOfType(dictionary, kUID, QMetaType::QString) ||
        !isOfType(dictionary, kTitle, QMetaType::QString)) {
        logWithLevel(TDLogWarning, "WARNING", "Not importing a malformed tag");
        return false;
    }
    return p_onMainThread([&] { return p_tag(dictionary) != nullptr; });
}

bool TDImporter::addTask(const QVariantMap& dictionary) {
    if (!isWellFormedTask(dictionary, 0)) {
        logWithLevel(TDLogWarning, "WARNING", "Not importing a malformed task");
        return false;
    }
    return p_onMainThread([&] { return p_task(dictionary) != nullptr; });
}

TDGroup* TDImporter::p_group(const QVariantMap& dictionary) {
    const QString uid = dictionary.value(kUID).toString();
    TDGroup* group = nullptr;
    // Special groups are found by title and are never created; a special group with no match
    // returns null and its children are dropped.
    if (dictionary.value(kSpecial).toBool()) {
        group = m_library->specialGroupNamed(dictionary.value(kTitle).toString());
        if (group && !uid.isEmpty()) group->setUid(uid);
    } else {
        // A UID is tried first; the title is used only to create a new list.
        if (!uid.isEmpty()) group = m_library->groupWithUID(uid);
        if (!group) {
            const QString title = dictionary.value(kTitle).toString();
            // An unknown group with no title yields null, which also skips its subgroups and
            // tasks.
            if (title.isEmpty()) return nullptr;
            group = m_library->createList(title, nullptr);
            if (group && !uid.isEmpty()) group->setUid(uid);
        }
    }
    if (!group) return nullptr;
    // The collections log a refusal; the item stays where it was and the import goes on.
    for (const QVariant& sub : dictionary.value(kSubgroups).toList())
        if (TDGroup* subgroup = p_group(sub.toMap())) (void)group->orderedSubgroups()->addObject(subgroup);
    for (const QVariant& entry : dictionary.value(kTasks).toList())
        if (TDTask* task = p_task(entry.toMap())) (void)group->orderedTasks()->addObject(task);
    return group;
}

TDTag* TDImporter::p_tag(const QVariantMap& dictionary) {
    const QString uid = dictionary.value(kUID).toString();
    const QString title = dictionary.value(kTitle).toString();
    // With a UID, only that UID is looked up, and a miss creates a new tag rather than matching an
    // existing one by title.
    TDTag* tag = uid.isEmpty() ? m_library->tagWithTitle(title) : m_library->tagWithUID(uid);
    if (tag) return tag;
    if (title.isEmpty()) return nullptr;
    tag = m_library->createTagWithTitle(title);
    if (tag && !uid.isEmpty()) tag->setUid(uid);
    return tag;
}

TDTask* TDImporter::p_task(const QVariantMap& dictionary) {
    const QString title = dictionary.value(kTitle).toString();
    // A missing title key drops the task and its subtasks, but an empty title string is still
    // imported.
    if (!dictionary.contains(kTitle)) return nullptr;
    const QString uid = dictionary.value(kUID).toString();
    // A task found by UID is updated in place, so every key present overwrites its current value.
    TDTask* task = uid.isEmpty() ? nullptr : m_library->taskWithUID(uid);
    if (!task) {
        task = m_library->createTask();
        if (!task) return nullptr;
        if (!uid.isEmpty()) task->setUid(uid);
    }
    task->setTitle(title, false);
    if (dictionary.contains(kCompletedDate)) task->setValue(kCompletedDate, dictionary.value(kCompletedDate));
    if (dictionary.contains(kCalendarStoreUID))
        task->setValue(kCalendarStoreUID, dictionary.value(kCalendarStoreUID));
    if (dictionary.contains(kCompleted)) task->setCompleted(dictionary.value(kCompleted).toBool());
    if (dictionary.contains(kModifiedDate))
        task->setModifiedDate(dictionary.value(kModifiedDate).toDateTime());
    if (dictionary.contains(kDueDate)) task->setDueDate(dictionary.value(kDueDate).toDateTime());
    if (dictionary.contains(kEstimatedTime))
        task->setEstimatedTime(dictionary.value(kEstimatedTime).toDouble());
    if (dictionary.contains(kPriority)) task->setPriority(dictionary.value(kPriority).toLongLong());
    // Applied after kCompleted, so a status of "complete" leaves the task completed even when the
    // dictionary's completed flag is false.
    if (dictionary.value(kStatus).toString() == QLatin1String("complete")) task->setCompleted(true);

    // Subtasks are built and attached before the task is filed under its project.
    for (const QVariant& entry : dictionary.value(kSubtasks).toList())
        if (TDTask* subtask = p_task(entry.toMap()))
            (void)task->orderedTasks()->addObject(subtask);  // the collection logs a refusal

    const QString project = dictionary.value(kProject).toString();
    if (!project.isEmpty()) {
        // The cache is checked before looking up by title, so every task naming the same project
        // joins the list this import first chose or created for it.
        TDGroup* list = m_seenGroups.value(project);
        if (!list) list = m_library->groupTitled(project);
        if (!list) {
            list = m_library->createList();
            if (list) list->setTitle(project);
        }
        if (list) {
            m_seenGroups.insert(project, list);
            (void)list->orderedTasks()->addObject(task);  // the collection logs a refusal
        }
    }
    // Called only after the task's fields, subtasks and project list are set.
    if (m_delegate) m_delegate->importerDidAddTask(this, task);
    return task;
}

bool TDImporter::addGroupWithUIDToGroupWithUID(const QString& childUID, const QString& parentUID) {
    return p_onMainThread([&] {
        TDGroup* child = m_library->groupWithUID(childUID);
        TDGroup* parent = m_library->groupWithUID(parentUID);
        if (!child || !parent) return false;
        // Counts as success without adding the child again.
        if (child->parentGroup() == parent) return true;
        return parent->orderedSubgroups()->addObject(child).ok();
    });
}

bool TDImporter::addTaskWithUIDToGroupWithUID(const QString& taskUID, const QString& groupUID) {
    return p_onMainThread([&] {
        TDGroup* group = m_library->groupWithUID(groupUID);
        if (!group) {
            logWithLevel(TDLogDebug, "DEBUG", "did not find group");
            return false;
        }
        // A task is never added to a tag group, yet this is reported as success.
        if (group->isTag()) return true;
        if (!group->isList()) {
            logWithLevel(TDLogDebug, "DEBUG", "need a list in order to add a task");
            return false;
        }
        TDTask* task = m_library->taskWithUID(taskUID);
        if (!task) return false;
        // Already present counts as success, so repeating the call is harmless.
        if (group->orderedTasks()->containsObject(task)) return true;
        return group->orderedTasks()->addObject(task).ok();
    });
}

bool TDImporter::addTaskWithUIDToTaskWithUID(const QString& childUID, const QString& parentUID) {
    return p_onMainThread([&] {
        TDTask* child = m_library->taskWithUID(childUID);
        TDTask* parent = m_library->taskWithUID(parentUID);
        if (!child || !parent) return false;
        // Unlike the group variant, no check for an existing link is made here; the result is
        // whatever addObject reports.
        return parent->orderedTasks()->addObject(child).ok();
    });
}

int TDImporter::importDictionaries(const QVariantList& groups, const QVariantList& tags,
                                   const QVariantList& tasks) {
    begin();
    // Entries that are not maps still count, so with 2 groups, 3 tags and 5 tasks the maximum is
    // 10.
    setMaxProgress(static_cast<double>(groups.size() + tags.size() + tasks.size()));
    int added = 0;
    int done = 0;
    // Each entry advances the progress by one whether or not it was added; a cancel stops before
    // the next entry, and the later feeds stop at their first check.
    const auto feed = [&](const QVariantList& entries, bool (TDImporter::*add)(const QVariantMap&)) {
        for (const QVariant& entry : entries) {
            if (isCanceled()) return;
            if (entry.typeId() == QMetaType::QVariantMap && (this->*add)(entry.toMap())) ++added;
            setCurrentProgress(++done);
        }
    };
    feed(groups, &TDImporter::addGroup);
    feed(tags, &TDImporter::addTag);
    feed(tasks, &TDImporter::addTask);
    // Also reached after a cancel; the count covers only the entries added before it.
    finish();
    return added;
}

void TDImporter::setCurrentProgress(double progress) {
    // Delegate callbacks go through p_onMainThread, so with m_useMainThread set they reach the
    // delegate on the application thread.
    if (m_delegate)
        p_onMainThread([&] {
            m_delegate->importerDidSetCurrentProgress(this, progress);
            return true;
        });
}

void TDImporter::setMaxProgress(double progress) {
    if (m_delegate)
        p_onMainThread([&] {
            m_delegate->importerDidSetMaxProgress(this, progress);
            return true;
        });
}
