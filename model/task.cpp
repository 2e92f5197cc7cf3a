/*
 * Implements a task in a tree: it has a parent task or a list, subtasks, tags and smart folders.
 * Key-value writes go through typed setters that clamp or normalize values and update related
 * state. A change of status spreads down to the subtasks and then back up through the parents,
 * which can auto-complete or reopen under a user default. Each task stores aggregate figures (task
 * and action counts, estimated time, earliest dates). These are kept up to date incrementally and
 * reported to the parent, list, tags and smart folders. While a library is being restored or
 * synced, most of these side effects are skipped.
 */
#include "model/task.h"

#include "foundation/shared_predicates.h"
#include "foundation/utilities.h"
#include "language/date_additions.h"
#include "language/natural_language_time_interval_value_transformer.h"
#include "language/title_parser.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/object_casts.h"
#include "model/ordered_collection.h"
#include "model/record_keys.h"
#include "model/tag.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/undo/undo_manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using TDRecordKeys::kParentList;
using TDRecordKeys::kParentTask;
using TDRecordKeys::kStatus;
using TDRecordKeys::kSubtasks;
using TDRecordKeys::kTopList;

// The list's side of the list membership. moveTreesToList adds tasks through it in one batch.
const QString kListSubtasks = QStringLiteral("listSubtasks");

// A null string is stored as an empty value, so "not set" has a single form. An empty but non-null
// string stays a string.
QVariant nullable(const QString& text) {
    return text.isNull() ? QVariant() : QVariant(text);
}
// An invalid date is stored as an empty value, which is how an unset date is kept.
QVariant nullable(const QDateTime& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

QList<platform::ManagedObject*> objectsOf(const QList<TDTask*>& tasks) {
    return QList<platform::ManagedObject*>(tasks.begin(), tasks.end());
}

}  // namespace

// Drops the fractional second: a clock time of 10:00:00.750 becomes 10:00:00. Completion and
// modification dates set here come from this.
QDateTime TDCurrentWholeSecond() {
    return QDateTime::fromSecsSinceEpoch(TDClock::currentDateTime().toSecsSinceEpoch());
}

TDTask::TDTask(const platform::EntityDescription* entity, platform::ManagedObjectContext* context)
    : TDLibraryObject(entity, context) {
}

TDTask::~TDTask() = default;

// These are derived values, caches, ordering and local data, so changing them never updates the
// modified date. The set is built once.
const QSet<QString>* TDTask::keysNotAffectingModifiedDate() const {
    static const QSet<QString> keys =
        baseKeysNotAffectingModifiedDate() + QSet<QString>{QStringLiteral("calendarStoreUID"),
                                                           QStringLiteral("displayOrder"),
                                                           QStringLiteral("archived"),
                                                           QStringLiteral("smartFolders"),
                                                           QStringLiteral("topList"),
                                                           QStringLiteral("earliestStartDate"),
                                                           QStringLiteral("earliestDueDate"),
                                                           QStringLiteral("totalEstimatedTime"),
                                                           QStringLiteral("totalEstimatedTimeComprehensive"),
                                                           QStringLiteral("actionCount"),
                                                           QStringLiteral("taskCount"),
                                                           QStringLiteral("actualTime"),
                                                           QStringLiteral("timing"),
                                                           QStringLiteral("modifiedTasksInverse"),
                                                           QStringLiteral("attributedNotesSummary"),
                                                           QStringLiteral("attributedNotes"),
                                                           QStringLiteral("localInfoDictionary")};
    return &keys;
}

// ---------------------------------------------------------------------------------------------------
// Life cycle

void TDTask::awakeFromInsert() {
    TDLibraryObject::awakeFromInsert();
    // A new task has no subtasks, so its aggregates are those of a leaf: a task count of 1, and
    // the action figures if it is open.
    calculatedAggregates().storePrimitive(this);
}

// Subtasks wake before their parents, so their aggregates are ready to be summed. A task merged in
// from another context joins parents that are awake already: they hear of it like any change.
void TDTask::awakeFromFetch() {
    TDLibraryObject::awakeFromFetch();
    const TDManagedObjectContext* context = libraryContext();
    // Contexts that do not derive values on fetch leave the stored aggregates as they are.
    if (!context || !context->derivesValuesOnFetch()) return;
    if (context->isMergingChanges()) {
        // It joined its parents and groups without their hearing of it.
        TDGroup::dropTallies(libraryContext());
        // The aggregates are refreshed now, after the tallies are dropped, so the parents and
        // groups that were never told of this task catch up.
        p_refreshAggregates();
        return;
    }
    const TDAggregates aggregates = calculatedAggregates();
    // Subtasks have already woken at this point, so their stored figures are current for this sum.
    aggregates.storePrimitive(this);
    // A list still to wake takes its top-level tasks' figures now, while they are at hand. Only a task
    // without a parent task asks: with no task still waking above it, a list that asking reads in wakes
    // every task it holds in a finished state.
    if (object(properties().parentTask)) return;
    // Only a list still waiting to wake takes the figures. An awake list is not told here.
    if (auto* list = dynamic_cast<TDList*>(object(properties().parentList)); list && list->isAwaitingAwake())
        list->topLevelTaskDidWake(this, aggregates);
}

void TDTask::willDelete() {
    TDLibraryObject::willDelete();
    deleteCalTask();
    // The will-delete notification is posted only while isDeleted() does not yet report the task
    // as deleted.
    if (!isDeleted()) platform::NotificationCenter::defaultCenter().post(TDTaskWillDeleteNotification, this);
    // A view showing the subtasks hears them go while it can still tell where their rows are.
    if (m_orderedTasks) m_orderedTasks->withdrawPublishedObjects();
    // Withdrawn before being reset, so observers hear of the removal before the collection goes
    // away.
    m_orderedTasks.reset();
}

const QSet<QString>* TDTask::validatedKeys() const {
    // Only these two keys pass through validateValue.
    static const QSet<QString> keys{QStringLiteral("title"), kParentTask};
    return &keys;
}

Status TDTask::validateValue(const QString& key, QVariant& value) const {
    // A null title becomes an empty string, so a stored title is never null.
    if (key == QLatin1String("title") && value.toString().isNull()) value = QString(QLatin1String(""));
    // Only a task made its own direct parent is caught here. A deeper cycle is refused by
    // p_acceptsParent in setParentTask and addSubtasks.
    if (key == kParentTask && platform::managedObjectFromVariant(value) == this)
        return TDError::make(TDErrorTaskOwnParent, QStringLiteral("A task cannot be its own parent."),
                             QString());
    return {};
}

// These keys are answered from methods, not from stored fields. Any other key falls through to the
// base class.
QVariant TDTask::computedValue(const QString& key) const {
    if (key == QLatin1String("completed")) return isCompleted();
    if (key == QLatin1String("incomplete") || key == QLatin1String("isIncomplete")) return isIncomplete();
    if (key == QLatin1String("canceled")) return isCanceled();
    if (key == QLatin1String("recurring")) return isRecurring();
    if (key == QLatin1String("canceledDate")) return nullable(canceledDate());
    if (key == QLatin1String("level")) return level();
    if (key == QLatin1String("parentObject")) return platform::objectVariant(parentObject());
    if (key == QLatin1String("ancestorTasks")) {
        QVariantList ancestors;
        for (TDTask* ancestor : ancestorTasks()) ancestors.append(platform::objectVariant(ancestor));
        return ancestors;
    }
    // const_cast is needed because list() may store the top list it finds.
    if (key == QLatin1String("list")) return platform::objectVariant(const_cast<TDTask*>(this)->list());
    if (key == QLatin1String("dueOrStartDate")) return nullable(dueOrStartDate());
    if (key == QLatin1String("nextActionDate")) return nullable(nextActionDate());
    if (key == QLatin1String("isPastDue")) return isPastDue();
    if (key == QLatin1String("isDueSoon")) return isDueSoon();
    if (key == QLatin1String("dueState")) return int(dueState());
    if (key == QLatin1String("estimatedTimeNumber")) return estimatedTime();
    if (key == QLatin1String("totalEstimatedTimeDisplayNumber")) return totalEstimatedTimeDisplayNumber();
    if (key == QLatin1String("totalEstimatedTimeDisplayString")) return totalEstimatedTimeDisplayString();
    if (key == QLatin1String("syncIdentifier")) return syncIdentifier();
    if (key == QLatin1String("timing")) return isTiming();
    if (key == QLatin1String("checkboxState")) return checkboxState();
    if (key == QLatin1String("contextTag")) return platform::objectVariant(contextTag());
    if (key == QLatin1String("URLString")) return URLString();
    if (key == QLatin1String("hasNotes")) return hasNotes();
    return TDLibraryObject::computedValue(key);
}

// ---------------------------------------------------------------------------------------------------
// Setters

void TDTask::setValue(const QString& key, const QVariant& value) {
    // Each known key is routed to its setter so that clamping and side effects apply. A write made
    // through the generic key-value path never bypasses them.
    if (key == kStatus) return setStatus(value.toString());
    if (key == QLatin1String("title")) return setTitle(value.toString());
    if (key == QLatin1String("archived")) return setArchived(value.toBool());
    if (key == QLatin1String("priority")) return setPriority(value.toLongLong());
    if (key == QLatin1String("estimatedTime")) return setEstimatedTime(value.toDouble());
    if (key == QLatin1String("actualTime")) return setActualTime(value.toDouble());
    if (key == QLatin1String("timing")) return setTiming(value.toBool());
    if (key == QLatin1String("contextTag"))
        return setContextTag(dynamic_cast<TDTag*>(platform::managedObjectFromVariant(value)));
    if (key == QLatin1String("startDate")) return setStartDate(value.toDateTime());
    if (key == QLatin1String("dueDate")) return setDueDate(value.toDateTime());
    if (key == QLatin1String("modifiedDate")) return setModifiedDate(value.toDateTime());
    if (key == QLatin1String("localInfoDictionary")) return setLocalInfoDictionary(value.toMap());
    if (key == kParentTask) {
        setParentTask(TDTask::from(platform::managedObjectFromVariant(value)));
        return;
    }
    if (key == kParentList) {
        TDList* list = dynamic_cast<TDList*>(platform::managedObjectFromVariant(value));
        // A value that is not a list removes the task from its current list, if it has one.
        if (list)
            list->addTasks({this});
        else if (TDList* old = parentList())
            old->removeTasks({this});
        return;
    }
    if (key == kTopList) return setTopList(dynamic_cast<TDList*>(platform::managedObjectFromVariant(value)));
    if (key == kSubtasks) {
        // The subtasks are replaced with exactly the wanted set: tasks not wanted are removed
        // first, then the wanted ones are added. addSubtasks skips those already present.
        const auto wanted = TDObjectsOfClass<TDTask>(platform::managedObjectsFromVariantList(value));
        removeSubtasks(TDMembersNotWanted(subtasks(), wanted));
        addSubtasks(wanted);
        return;
    }
    TDLibraryObject::setValue(key, value);
}

void TDTask::addObjects(const QString& key, const QList<platform::ManagedObject*>& objects) {
    if (key == kSubtasks) return addSubtasks(TDObjectsOfClass<TDTask>(objects));
    if (key == QLatin1String("tags")) return addTags(TDObjectsOfClass<TDTag>(objects));
    TDLibraryObject::addObjects(key, objects);
}

void TDTask::removeObjects(const QString& key, const QList<platform::ManagedObject*>& objects) {
    if (key == kSubtasks) return removeSubtasks(TDObjectsOfClass<TDTask>(objects));
    if (key == QLatin1String("tags")) return removeTags(TDObjectsOfClass<TDTag>(objects));
    TDLibraryObject::removeObjects(key, objects);
}

void TDTask::setTitle(const QString& title, bool triggerChanges) {
    // A null title is stored as an empty string. An unchanged title returns before any write and
    // leaves the tags alone.
    const QString stored = title.isNull() ? QString(QLatin1String("")) : title;
    if (stored == this->title()) return;
    TDLibraryObject::setValue(QStringLiteral("title"), stored);
    if (!triggerChanges) return;
    // A sync restores titles whose tags must follow; a plain restore brings the tags along itself.
    const TDManagedObjectContext* context = libraryContext();
    // A restore that is not a sync keeps the title but does not derive tags from it.
    if (context && context->isRestoringLibrary() && !context->isSyncingLibrary()) return;
    // A title that does not parse passes an empty token list.
    setTagsFromTokens(TDTitleParser::parsedTokensFromEditingString(stored).value_or(QList<TDToken>()));
}

void TDTask::setPriority(qint64 priority) {
    // Clamps the priority to the range 0 to 9: 12 is stored as 9, -3 as 0, and 0 to 9 as given. A
    // warning is logged each time a value is clamped.
    if (priority >= 10) {
        logWithLevel(TDLogWarning, "WARNING",
                     "Setting priority 9 because told to set a priority higher than 10");
        priority = 9;
    } else if (priority < 0) {
        logWithLevel(TDLogWarning, "WARNING",
                     "Setting priority 0 because told to set a priority less than 0");
        priority = 0;
    }
    TDLibraryObject::setValue(QStringLiteral("priority"), priority);
}

void TDTask::setModifiedDate(const QDateTime& date) {
    // The date is always stored. The task is added to the library's modified tasks only when it is
    // not deleted and belongs to a library.
    TDLibraryObject::setValue(QStringLiteral("modifiedDate"), nullable(date));
    if (isDeleted()) return;
    if (TDLibrary* library = this->library()) library->addModifiedTasksObject(this);
}

void TDTask::setArchived(bool archived) {
    if (archived == isArchived()) return;
    TDLibraryObject::setValue(QStringLiteral("archived"), archived);
    const TDManagedObjectContext* context = libraryContext();
    // During a restore, or for a deleted task, the flag is stored but the task is not added to the
    // modified tasks.
    if ((context && context->isRestoringLibrary()) || isDeleted()) return;
    if (TDLibrary* library = this->library()) library->addModifiedTasksObject(this);
}

void TDTask::setLocalInfoDictionary(const QVariantMap& dictionary) {
    // An empty dictionary is stored as an empty value, not as an empty map.
    TDLibraryObject::setValue(QStringLiteral("localInfoDictionary"),
                              dictionary.isEmpty() ? QVariant() : QVariant(dictionary));
}

void TDTask::setEstimatedTime(double seconds) {
    // A NaN or an infinity stored would widen the timer's panel for good and spoil every sum.
    if (!std::isfinite(seconds)) {
        logWithLevel(TDLogWarning, "WARNING", "Ignoring estimated time %@ for task '%@'",
                     QString::number(seconds), title());
        // The previous estimate is kept.
        return;
    }
    TDLibraryObject::setValue(QStringLiteral("estimatedTime"), seconds);
}

void TDTask::setStartDate(const QDateTime& date) {
    TDLibraryObject::setValue(QStringLiteral("startDate"), nullable(date));
}

void TDTask::setDueDate(const QDateTime& date) {
    TDLibraryObject::setValue(QStringLiteral("dueDate"), nullable(date));
}

QString TDTask::syncIdentifier() const {
    // Uses the calendar store's identifier when it is non-empty, and the task's own uid otherwise.
    const QString calendarUID = primitiveValue(QStringLiteral("calendarStoreUID")).toString();
    return calendarUID.isEmpty() ? uid() : calendarUID;
}

int TDTask::level() const {
    int level = 0;
    // Counts the ancestors: a top-level task is at level 0, and its subtask is at level 1.
    for (const TDTask* parent = parentTask(); parent; parent = parent->parentTask()) ++level;
    return level;
}

// ---------------------------------------------------------------------------------------------------
// Status

void TDTask::setCompleted(bool completed) {
    // "C" means completed and a null status means open. So setCompleted(false) reopens the task
    // even if it was canceled.
    setStatus(completed ? QStringLiteral("C") : QString());
}

void TDTask::setCanceled(bool canceled) {
    // "X" means canceled. setCanceled(false) also clears a completed status, reopening the task.
    setStatus(canceled ? QStringLiteral("X") : QString());
}

void TDTask::toggleCompletion() {
    setCompleted(!isCompleted());
}

void TDTask::setStatus(const QString& status) {
    // An empty status is turned into a null one, so "" and null both mean open.
    const QString wanted = status.isEmpty() ? QString() : status;
    const TDManagedObjectContext* context = libraryContext();
    // A restore or sync sets only the status field. The completed date, the subtasks and the
    // parent are left unchanged.
    if (context && (context->isRestoringLibrary() || context->isSyncingLibrary())) {
        // Only the stored field; a leaf's aggregates still follow it.
        TDLibraryObject::setValue(kStatus, nullable(wanted));
        return;
    }
    // An unchanged status returns before anything else, so repeating a completion creates no
    // second recurring copy.
    if (objectsEqual(primitiveValue(kStatus), nullable(wanted))) return;
    // The next copies of a recurring task are made before the status changes, and only when the
    // task is being closed.
    if (!wanted.isNull() && isRecurring()) makeNextRecurringCopiesIfNecessary();
    // A closing date in whole seconds, or an empty date when the task is reopened.
    const QDateTime date = wanted.isNull() ? QDateTime() : TDCurrentWholeSecond();
    p_setCompleted(!wanted.isNull(), date, wanted);
    // After the task changes, its parent re-evaluates its own state from its subtasks.
    if (TDTask* parent = parentTask()) parent->p_updateAfterChangingSubtasksWithModifiedDate(date);
}

void TDTask::p_setCompleted(bool closed, const QDateTime& date, const QString& status) {
    // Reopening unarchives the task. Closing leaves its archived flag as it is.
    if (!closed && isArchived()) setArchived(false);
    TDLibraryObject::setValue(QStringLiteral("completedDate"), nullable(date));
    TDLibraryObject::setValue(kStatus, nullable(status));
    const TDManagedObjectContext* context = libraryContext();
    if (context && context->isRestoringLibrary()) return;
    if (context && context->isSyncingLibrary()) return;
    // The same status and date are pushed down to each subtask whose completion differs, except
    // canceled subtasks, which keep their own status.
    for (TDTask* subtask : subtasks())
        if (subtask->isCompleted() != closed && !subtask->isCanceled())
            subtask->p_setCompleted(closed, date, status);
}

void TDTask::p_updateAfterChangingSubtasksWithModifiedDate(const QDateTime& date) {
    const TDManagedObjectContext* context = libraryContext();
    if (context && (context->isRestoringLibrary() || context->isSyncingLibrary())) return;
    // A subtask counts as open when it is neither completed nor canceled.
    bool anyOpen = false;
    bool anyCompleted = false;
    for (const TDTask* subtask : subtasks()) {
        if (subtask->isCompleted())
            anyCompleted = true;
        else if (!subtask->isCanceled())
            anyOpen = true;
    }
    // Complete means no open subtask and at least one completed one. Subtasks [C, X] give
    // complete, [C, open] give not complete. [X, X], or no subtasks at all, change nothing here,
    // apart from unarchiving.
    const bool complete = !anyOpen && anyCompleted;
    if (anyOpen && isArchived()) setArchived(false);
    if (!anyOpen && !anyCompleted) return;
    // With the default on, the parent's status follows its subtasks both ways. A complete set
    // gives "C" with this date. An open subtask clears the status, which reopens a canceled parent
    // as well.
    if (platform::UserDefaults::standard().boolean(QStringLiteral("autoCompleteParentTask"))) {
        const QDateTime wantedDate = complete ? date : QDateTime();
        const QString wantedStatus = complete ? QStringLiteral("C") : QString();
        bool changed = false;
        if (completedDate() != wantedDate) {
            TDLibraryObject::setValue(QStringLiteral("completedDate"), nullable(wantedDate));
            changed = true;
        }
        if (!objectsEqual(primitiveValue(kStatus), nullable(wantedStatus))) {
            TDLibraryObject::setValue(kStatus, nullable(wantedStatus));
            changed = true;
        }
        // Nothing changed, so the recursion stops before reaching the grandparents.
        if (!changed) return;
    } else {
        // With the default off, a parent is never auto-completed, only reopened. By this point
        // "not complete" implies an open subtask, so a completed parent loses its status and date.
        if (complete || !isCompleted()) return;
        TDLibraryObject::setValue(QStringLiteral("completedDate"), QVariant());
        TDLibraryObject::setValue(kStatus, QVariant());
    }
    // The change then travels up to each ancestor in turn, and a recurring parent that became
    // complete makes its next copies.
    if (complete && isRecurring()) makeNextRecurringCopiesIfNecessary();
    if (TDTask* parent = parentTask()) parent->p_updateAfterChangingSubtasksWithModifiedDate(date);
}

// ---------------------------------------------------------------------------------------------------
// Aggregates

TDAggregates TDTask::calculatedAggregates() const {
    // The task count is always 1 plus the children's counts. A closed task stops there, with no
    // actions, estimate or dates. An open leaf counts one action and its own estimate; the
    // estimate is comprehensive only if it is nonzero.
    TDAggregates a;
    const platform::ObjectSet& children = objects(properties().subtasks);
    for (platform::ManagedObject* child : children) a.taskCount += TDAggregates::of(child).taskCount;
    a.taskCount += 1;
    if (!isIncomplete()) return a;
    if (children.isEmpty()) {
        a.actionCount = 1;
        a.totalEstimatedTime = estimatedTime();
        // A leaf with no estimate makes its totals non-comprehensive, which shows as a trailing
        // "+" in the display string.
        a.totalEstimatedTimeComprehensive = estimatedTime() != 0;
        a.earliestStartDate = startDate();
        a.earliestDueDate = dueDate();
        return a;
    }
    // The count is zeroed around include and then restored, so the children's counts, already
    // added above, are never counted twice. An open parent adds its own start and due dates to the
    // children's sums, but not its own estimate.
    const qint64 taskCount = a.taskCount;
    a.taskCount = 0;
    a.earliestStartDate = startDate();
    a.earliestDueDate = dueDate();
    a.include(TDAggregates::sumOf(children));
    a.taskCount = taskCount;
    return a;
}

namespace {

// A task's sums from its own fields and its subtasks' sums, worked out before.
TDAggregates treeAggregatesFrom(const TDTask* task, const QList<TDTask*>& children,
                                const QHash<const TDTask*, TDAggregates>& sums) {
    TDAggregates a;
    a.taskCount = 1;
    // Same rules as calculatedAggregates, but the children's figures come from sums instead of
    // their stored aggregates. A child missing from sums counts as empty.
    for (const TDTask* child : children) a.taskCount += sums.value(child).taskCount;
    if (!task->isIncomplete()) return a;
    if (children.isEmpty()) {
        a.actionCount = 1;
        a.totalEstimatedTime = task->estimatedTime();
        a.totalEstimatedTimeComprehensive = task->estimatedTime() != 0;
        a.earliestStartDate = task->startDate();
        a.earliestDueDate = task->dueDate();
        return a;
    }
    const qint64 taskCount = a.taskCount;
    a.taskCount = 0;
    a.earliestStartDate = task->startDate();
    a.earliestDueDate = task->dueDate();
    for (const TDTask* child : children) a.include(sums.value(child));
    a.taskCount = taskCount;
    return a;
}

}  // namespace

// Computes in post-order with an explicit stack. A child already present in sums (from `known`, or
// met earlier) is not descended into. For root → A → B: B is summed first, then A, then root. With
// `known`, results stay cached across calls.
TDAggregates TDTask::recalculatedTreeAggregates(const TDTask* root,
                                                QHash<const TDTask*, TDAggregates>* known) {
    QHash<const TDTask*, TDAggregates> own;
    QHash<const TDTask*, TDAggregates>& sums = known ? *known : own;
    if (const auto found = sums.constFind(root); found != sums.cend()) return *found;
    // Bottom-up without recursion: a chain of sub-tasks may be thousands deep.
    struct Step {
        const TDTask* task;
        QList<TDTask*> children;
        qsizetype next = 0;
    };
    std::vector<Step> path;
    path.push_back({root, root->subtasks()});
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next < step.children.size()) {
            const TDTask* child = step.children.at(step.next++);
            // Entering a child stores its subtasks once. Its figures are inserted only after all
            // of its children have been visited.
            if (!sums.contains(child)) path.push_back({child, child->subtasks()});
            continue;
        }
        sums.insert(step.task, treeAggregatesFrom(step.task, step.children, sums));
        path.pop_back();
    }
    return sums.value(root);
}

// Aggregates are kept up to date only in a context that sets up transient properties and is not
// restoring.
bool TDTask::p_maintainsAggregates() const {
    const TDManagedObjectContext* context = libraryContext();
    return context && context->setupTransientProperties() && !context->isRestoringLibrary();
}

void TDTask::p_setAggregates(const TDAggregates& aggregates) {
    const TDAggregates old = this->aggregates();
    // Equal figures stop here, which ends the propagation up the tree.
    if (old == aggregates) return;
    aggregates.store(this);
    // Each holder receives both the old and the new figures, so it can adjust its own sums by the
    // difference instead of recounting.
    if (TDTask* parent = parentTask()) parent->subtaskAggregatesDidChange(old, aggregates);
    if (TDList* list = parentList()) list->memberAggregatesDidChange(this, old, aggregates);
    for (TDGroup* group : tags()) group->memberAggregatesDidChange(this, old, aggregates);
    for (TDGroup* group : smartFolders()) group->memberAggregatesDidChange(this, old, aggregates);
}

void TDTask::subtaskAggregatesDidChange(const TDAggregates& old, const TDAggregates& now) {
    TDAggregates a = aggregates();
    // A closed task keeps only its task count in step, by the difference: a subtree going from 3
    // to 5 tasks adds 2.
    if (!isIncomplete()) {
        a.taskCount += now.taskCount - old.taskCount;
        p_setAggregates(a);
        return;
    }
    // For an open task, following adjusts by the change and is given a full recalculation it can
    // fall back on.
    p_setAggregates(a.following(old, now, [this] { return calculatedAggregates(); }));
}

// Tags and smart folders count the distinct tasks of their trees, which a closed ancestor's own
// figures do not show. Those keeping a tally recount the trees touched; the others (a tally dropped
// on the way) recount everything on the next pass.
void TDTask::p_treeDidChange(const QList<platform::ManagedObject*>& moved) {
    TDManagedObjectContext* context = libraryContext();
    if (!context) return;
    if (!context->talliedGroups().isEmpty()) {
        // Iterates over a copy of the tallied groups.
        const QSet<TDGroup*> tallied = context->talliedGroups();
        for (TDGroup* group : tallied) group->taskTreeDidChange(this, moved);
    }
    // Walks up from this task through every ancestor, since a tag or smart folder holding an
    // ancestor holds this tree too.
    for (TDTask* task = this; task; task = task->parentTask()) {
        for (TDGroup* group : task->tags())
            if (!group->keepsTally()) context->scheduleRecalculationOfTransientProperties(group);
        for (TDGroup* group : task->smartFolders())
            if (!group->keepsTally()) context->scheduleRecalculationOfTransientProperties(group);
    }
}

void TDTask::didChangeValue(const QString& key) {
    TDLibraryObject::didChangeValue(key);
    if (key == kSubtasks && m_orderedTasks)
        m_orderedTasks->relationshipDidChange({this, key, platform::KeyChange::Setting, {}, {}, {}, {}});
    // Each parent looked up once: this runs for every value set.
    TDTask* parent = parentTask();
    TDList* list = parent ? nullptr : parentList();
    // Only a collection that already exists is told: the parent's, or else the list's. None is
    // created here.
    if (TDOrderedCollection* siblings = parent ? parent->m_orderedTasks.get()
                                        : list ? list->existingOrderedTasks()
                                               : nullptr)
        siblings->membersDidChange({this});
    if (!p_maintainsAggregates()) {
        // Tallies would miss the change.
        if (key == kStatus || key == kSubtasks) TDGroup::dropTallies(libraryContext());
        return;
    }
    // Only the keys that feed the aggregates trigger a refresh.
    if (key == kStatus || key == QLatin1String("estimatedTime") || key == QLatin1String("startDate") ||
        key == QLatin1String("dueDate") || key == kSubtasks) {
        p_refreshAggregates();
        // A whole new set of subtasks cannot be told apart from the old one.
        if (key == kSubtasks) TDGroup::dropTallies(libraryContext());
        // Status and subtasks change which tasks in the tree count, so the groups counting the
        // trees hear of it.
        if (key == kStatus || key == kSubtasks) p_treeDidChange({});
    }
}

void TDTask::didChangeSet(const QString& key, SetMutation mutation,
                          const QList<platform::ManagedObject*>& objects) {
    TDLibraryObject::didChangeSet(key, mutation, objects);
    if (key != kSubtasks) return;
    if (m_orderedTasks) {
        platform::KeyChange change{this, key, platform::KeyChange::Insertion, {}, {}, {}, {}};
        // A union becomes an insertion of the added objects, and anything else a removal of the
        // given objects.
        if (mutation == SetMutation::Union)
            change.newObjects = objects;
        else {
            change.kind = platform::KeyChange::Removal;
            change.oldObjects = objects;
        }
        m_orderedTasks->relationshipDidChange(change);
    }
    if (!p_maintainsAggregates()) {
        TDGroup::dropTallies(libraryContext());
        return;
    }
    const qsizetype now = this->objects(kSubtasks).size();
    // The first subtasks added, or the last removed, turn the task from leaf to parent or back, so
    // it is recalculated in full. Otherwise each object is applied as a change from nothing to its
    // figures, or the reverse. For example, 2 subtasks gaining 1 is incremental.
    if ((mutation == SetMutation::Union && now == objects.size()) ||
        (mutation == SetMutation::Minus && now == 0)) {
        p_refreshAggregates();
    } else {
        const TDAggregates none;
        for (platform::ManagedObject* object : objects) {
            const TDAggregates member = TDAggregates::of(object);
            if (mutation == SetMutation::Union)
                subtaskAggregatesDidChange(none, member);
            else
                subtaskAggregatesDidChange(member, none);
        }
    }
    // Groups hear which tasks moved, even after a full refresh.
    p_treeDidChange(objects);
}

// ---------------------------------------------------------------------------------------------------
// Estimates and dates

QDateTime TDTask::nextActionDate() const {
    // Returns the start date if it is today or later, or else the due date if it is today or
    // later. A start yesterday with a due tomorrow gives the due date. A completed task, or one
    // with both dates in the past, gives no date.
    if (isCompleted()) return {};
    const QDateTime today = dates::dateAtStartOfDay(TDClock::currentDateTime());
    if (startDate().isValid() && startDate() >= today) return startDate();
    if (dueDate().isValid() && dueDate() >= today) return dueDate();
    return {};
}

bool TDTask::isPastStart() const {
    return isIncomplete() && startDate().isValid() && startDate() <= TDClock::currentDateTime();
}

bool TDTask::isPastDue() const {
    // 86399 seconds is 23:59:59, so a task due at 00:00 of a day becomes past due only at the end
    // of that day.
    return isIncomplete() && dueDate().isValid() && TDClock::currentDateTime() >= dueDate().addSecs(86399);
}

bool TDTask::isDueSoon() const {
    // Only an open task with a due date and no start date can be due soon. Anything due within the
    // configured number of days counts, including dates already passed: with 2 days, due in 30
    // hours gives 108000 ≤ 172800.
    if (!isIncomplete() || startDate().isValid() || !dueDate().isValid()) return false;
    const qint64 days = platform::UserDefaults::standard().integer(QStringLiteral("nearFutureNumberOfDays"));
    return TDClock::currentDateTime().secsTo(dueDate()) <= days * 86400;
}

TDDueState TDTask::dueState() const {
    // Past due takes precedence over due soon.
    if (isPastDue()) return TDDueState::PastDue;
    return isDueSoon() ? TDDueState::DueSoon : TDDueState::NotDue;
}

double TDTask::totalEstimatedTimeDisplayNumber() const {
    // A closed leaf shows its own estimate, because its aggregate total is zero. Every other task
    // shows the aggregate total.
    return !isIncomplete() && !hasSubtasks() ? estimatedTime() : totalEstimatedTime();
}

QString TDTask::totalEstimatedTimeDisplayString() const {
    const QString text = TDNaturalLanguageTimeIntervalValueTransformer::shared()->stringFromSeconds(
        totalEstimatedTimeDisplayNumber());
    // A trailing "+" marks a total that misses some estimates. Empty text gets no "+".
    if (calculatedTotalEstimatedTimeComprehensiveness() || text.isEmpty()) return text;
    return text + QLatin1Char('+');
}

void TDTask::setTotalEstimatedTimeDisplayString(const QString& text) {
    // Only a leaf takes an estimate. Blank text clears it to 0, and text that does not parse
    // leaves it unchanged.
    if (hasSubtasks()) return;
    if (text.trimmed().isEmpty()) {
        setEstimatedTime(0);
        return;
    }
    const std::optional<double> seconds =
        TDNaturalLanguageTimeIntervalValueTransformer::shared()->secondsFromString(text);
    if (seconds) setEstimatedTime(*seconds);
}

// ---------------------------------------------------------------------------------------------------
// The tree

TDList* TDTask::parentList() const {
    return dynamic_cast<TDList*>(object(properties().parentList));
}

TDLibraryObject* TDTask::parentObject() const {
    if (TDTask* parent = parentTask()) return parent;
    return parentList();
}

QList<TDTask*> TDTask::subtasks() const {
    return TDObjectsOfClass<TDTask>(objects(kSubtasks));
}

QList<TDTask*> TDTasksInDisplayOrder(QList<TDTask*> tasks) {
    // Stable, so tasks with equal display orders keep their incoming order.
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const TDTask* a, const TDTask* b) { return a->displayOrder() < b->displayOrder(); });
    return tasks;
}

QList<TDGroup*> TDTask::tags() const {
    return TDObjectsOfClass<TDGroup>(objects(QStringLiteral("tags")));
}

QList<TDGroup*> TDTask::smartFolders() const {
    return TDObjectsOfClass<TDGroup>(objects(QStringLiteral("smartFolders")));
}

bool TDTask::p_acceptsParent(const TDTask* parent) const {
    // Walks up from the proposed parent. Finding this task there means a cycle, which includes
    // proposing the task as its own parent.
    for (const TDTask* ancestor = parent; ancestor; ancestor = ancestor->parentTask())
        if (ancestor == this) return false;
    return true;
}

bool TDTask::setParentTask(TDTask* parent) {
    if (parent && !p_acceptsParent(parent)) {
        logWithLevel(TDLogWarning, "WARNING",
                     parent == this ? "Tried to set the parent of a task to itself"
                                    : "Tried to set the parent of a task to one of its descendants");
        return false;
    }
    // The same parent returns true with no change. A null parent detaches the task from its
    // current one.
    if (parent == parentTask()) return true;
    if (parent)
        parent->addSubtasks({this});
    else if (TDTask* old = parentTask())
        old->removeSubtasks({this});
    return true;
}

void TDTask::addSubtasks(const QList<TDTask*>& tasks) {
    QList<TDTask*> accepted;
    for (TDTask* task : tasks) {
        // Skips nulls, duplicates within the argument, existing subtasks, and tasks that would
        // create a cycle.
        if (!task || accepted.contains(task) || objects(kSubtasks).contains(task)) continue;
        if (!task->p_acceptsParent(this)) {
            logWithLevel(TDLogWarning, "WARNING",
                         "Refused to make task '%@' a subtask of itself or of its descendant", task->title());
            continue;
        }
        accepted.append(task);
    }
    if (accepted.isEmpty()) return;
    TDLibraryObject::addObjects(kSubtasks, objectsOf(accepted));
    const TDManagedObjectContext* context = libraryContext();
    if (!(context && context->isRestoringLibrary())) {
        // Outside a restore, the new subtasks join this task's list. Their own list link is then
        // cleared, since list() reaches a subtask's list through its parent.
        moveTreesToList(accepted, list());
        for (TDTask* task : accepted)
            if (task->parentList()) task->TDLibraryObject::setValue(kParentList, QVariant());
        p_updateAfterChangingSubtasksWithModifiedDate(TDCurrentWholeSecond());
    }
    // The archived flag follows the parent. An open task added under an archived parent is
    // canceled by setTasksInTreeToArchived.
    for (TDTask* task : accepted) task->setTasksInTreeToArchived(isArchived());
}

void TDTask::removeSubtasks(const QList<TDTask*>& tasks) {
    if (tasks.isEmpty()) return;
    TDLibraryObject::removeObjects(kSubtasks, objectsOf(tasks));
    const TDManagedObjectContext* context = libraryContext();
    // A deleted parent, or a restore, skips the re-evaluation of this task's completion.
    if (isDeleted() || (context && context->isRestoringLibrary())) return;
    p_updateAfterChangingSubtasksWithModifiedDate(TDCurrentWholeSecond());
}

TDOrderedCollection* TDTask::orderedTasks() {
    // Created on first call, which is why callers that only inspect use the member directly.
    if (!m_orderedTasks)
        m_orderedTasks = std::make_unique<TDOrderedCollection>(
            this, kSubtasks, QList<platform::SortDescriptor>(), TDOrderedCollection::Tracking::ByOwner);
    return m_orderedTasks.get();
}

// Tags and smart folders walk every tree they hold after each change of their members: one list filled
// in place, with no list per level.
void TDTask::appendSubtasksInTree(QList<TDTask*>& all, QSet<const TDTask*>* seen) const {
    for (platform::ManagedObject* object : objects(kSubtasks)) {
        TDTask* subtask = TDTask::from(object);
        if (!subtask) continue;
        // With `seen`, a task reached twice is appended once and its subtree walked once.
        if (seen) {
            if (seen->contains(subtask)) continue;
            seen->insert(subtask);
        }
        all.append(subtask);
        subtask->appendSubtasksInTree(all, seen);
    }
}

// Open means a null stored status, as setStatus stores for open tasks. The attribute and
// relationship are looked up again only when a task's entity differs from the one before it.
qint64 TDTask::openLeafCount(const QList<TDTask*>& tasks) {
    // isIncomplete() and !hasSubtasks(), with the two properties looked up once per entity.
    const platform::EntityDescription* entity = nullptr;
    const platform::AttributeDescription* status = nullptr;
    const platform::RelationshipDescription* subtasks = nullptr;
    qint64 count = 0;
    for (const TDTask* task : tasks) {
        if (task->entity() != entity) {
            entity = task->entity();
            status = entity->attribute(kStatus);
            subtasks = entity->relationship(kSubtasks);
        }
        if (task->primitiveValue(status).isNull() && task->objects(subtasks).isEmpty()) ++count;
    }
    return count;
}

QList<TDTask*> TDTask::allSubtasks() const {
    QList<TDTask*> all;
    appendSubtasksInTree(all, nullptr);
    return all;
}

QList<TDTask*> TDTask::allTasksInTree() const {
    // A deleted task has an empty tree, itself included.
    if (isDeleted()) return {};
    QList<TDTask*> all{const_cast<TDTask*>(this)};
    all.append(allSubtasks());
    return all;
}

QList<TDTask*> TDTask::allOrderedTasksInTree() {
    QList<TDTask*> all{this};
    // Pre-order in display order. It creates the ordered collection of each task visited.
    for (TDTask* task : orderedTasks()->objectsAs<TDTask>()) all.append(task->allOrderedTasksInTree());
    return all;
}

QString TDTask::combinedTitlesFromTree() {
    // A filter asks it of every task in a list: a task without subtasks gets no collection made for them.
    if (!hasSubtasks()) return title();
    QString combined = title();
    for (TDTask* task : orderedTasks()->objectsAs<TDTask>())
        combined += QLatin1Char(' ') + task->combinedTitlesFromTree();
    return combined;
}

QList<TDTask*> TDTask::ancestorTasks() const {
    QList<TDTask*> ancestors;
    for (TDTask* parent = parentTask(); parent; parent = parent->parentTask()) ancestors.append(parent);
    return ancestors;
}

QList<TDLibraryObject*> TDTask::allParents() const {
    // Order: parent task, list, tags, then smart folders.
    QList<TDLibraryObject*> parents;
    if (TDTask* parent = parentTask()) parents.append(parent);
    if (TDList* list = parentList()) parents.append(list);
    for (TDGroup* group : tags()) parents.append(group);
    for (TDGroup* group : smartFolders()) parents.append(group);
    return parents;
}

bool TDTask::isDescendantOf(const TDLibraryObject* object) const {
    if (object == this) return true;
    // A task counts as a descendant of a group holding it, and of any group holding one of its
    // ancestors.
    if (const auto* group = dynamic_cast<const TDGroup*>(object))
        if (group->objects(QStringLiteral("tasks")).contains(const_cast<TDTask*>(this))) return true;
    const TDTask* parent = parentTask();
    return parent && parent->isDescendantOf(object);
}

TDList* TDTask::list() {
    // The stored top list is used first. Without it, the search tries the direct list and then the
    // parent's list, recursively, and stores what it finds. A task with neither gets null and
    // nothing is stored.
    if (TDList* top = objectAs<TDList>(kTopList)) return top;
    TDList* found = parentList();
    if (!found)
        if (TDTask* parent = parentTask()) found = parent->list();
    if (found) setTopList(found);
    return found;
}

void TDTask::setTopList(TDList* list) {
    // A deleted task keeps its top list.
    if (isDeleted()) return;
    TDLibraryObject::setValue(kTopList, platform::objectVariant(list));
}

void TDTask::moveToList(TDList* list) {
    moveTreesToList({this}, list);
}

void TDTask::moveTreesToList(const QList<TDTask*>& tasks, TDList* list) {
    if (!list) return;
    // Each subtask before its parent, as the tree is walked up from its leaves.
    QList<platform::ManagedObject*> moving;
    // Post-order: deleted tasks are skipped, but their subtasks are still gathered. A null list
    // does nothing.
    const auto gather = [&moving](auto& self, TDTask* task) -> void {
        for (TDTask* subtask : task->subtasks()) self(self, subtask);
        if (!task->isDeleted()) moving.append(task);
    };
    for (TDTask* task : tasks) gather(gather, task);
    // A deleted list does not take members. The gathered tasks only record it as their top list.
    if (list->isDeleted()) {
        for (platform::ManagedObject* task : std::as_const(moving))
            static_cast<TDTask*>(task)->setTopList(list);
        return;
    }
    // Set from the list's side: one change for the whole batch, each task told of its new list as
    // before, the list of its new members once.
    list->TDLibraryObject::addObjects(kListSubtasks, moving);
}

void TDTask::insertSibling(TDTask* task, bool after) {
    // The sibling is inserted before this task, or after it, in the parent task's or parent
    // group's ordered collection. A task with no parent inserts nothing.
    TDLibraryObject* parent = parentObject();
    TDOrderedCollection* siblings = nullptr;
    if (auto* parentTask = dynamic_cast<TDTask*>(parent))
        siblings = parentTask->orderedTasks();
    else if (auto* group = dynamic_cast<TDGroup*>(parent))
        siblings = group->orderedTasks();
    if (!siblings) return;
    const QList<platform::ManagedObject*> members = siblings->objects();
    const qsizetype index = members.indexOf(this);
    if (index < 0) {
        logWithLevel(TDLogWarning, "WARNING",
                     "Could not find sibling task '%@' in collection. Inserting to top instead",
                     task->title());
        (void)siblings->insertObject(task, 0);  // the collection logs a refusal
        return;
    }
    (void)siblings->insertObject(task, after ? index + 1 : index);  // the collection logs a refusal
}

void TDTask::setTasksInTreeToArchived(bool archived) {
    // An unchanged flag returns without descending, so the subtasks are left as they are.
    // Otherwise subtasks come first, and archiving cancels each open task before setting its flag.
    if (isArchived() == archived) return;
    for (TDTask* task : subtasks()) task->setTasksInTreeToArchived(archived);
    if (archived && isIncomplete()) setCanceled(true);
    setArchived(archived);
}
