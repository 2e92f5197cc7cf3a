/*
 * Runs one calendar sync pass on the operation queue's thread and hops to the main thread for
 * every read or change of the library. The pass first reads settings, sync dates and memories on
 * the main thread and holds the main store's checks. Then, for each calendar in order, it gathers
 * the mapped groups' tasks as small records and fetches the calendar's files through its own store
 * on the same root path. It settles linked pairs, then calendar tasks left unclaimed, then (only
 * for enabled calendars) local tasks without a link. Each hop first checks for a cancel and that
 * the library is still the one the pass was made for; a failed hop cancels the pass. Sync dates
 * and memories are saved only by a pass that ends without being cancelled.
 */
#include "sync/calendar_store_sync_operation.h"

#include "foundation/timing.h"
#include "model/calendar_store_sync_settings.h"
#include "model/group.h"
#include "model/library.h"
#include "model/record_keys.h"
#include "model/task.h"
#include "model/task_notes_text.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/calendarstore/calendar_store.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/undo/undo_manager.h"
#include "sync/calendar_store_sync_manager.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <time.h>

namespace {

using TDRecordKeys::kCalendarStoreUID;
using TDRecordKeys::kDontSync;
using TDRecordKeys::kUID;
const QString kTitleForCalTask = QStringLiteral("titleForCalTask");
using TDRecordKeys::kCompletedDate;
using TDRecordKeys::kDueDate;
using TDRecordKeys::kNotes;
using TDRecordKeys::kPriority;

// CRLF and a lone CR both become LF, so texts that differ only in line endings compare equal. The
// CRLF replacement must come first, or each CRLF would turn into two newlines.
QString normalizedText(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool sameText(const QString& a, const QString& b) {
    // A missing text and an empty one are the same to a calendar, which keeps no empty property.
    return normalizedText(a) == normalizedText(b);
}

// Two invalid dates match, and a valid date never matches an invalid one. Valid dates are compared
// by whole seconds: 10:00:00.400 and 10:00:00.900 count as the same.
bool sameSecond(const QDateTime& a, const QDateTime& b) {
    if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
    return a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
}

// A sync date behind the fetch by a safe margin: file times come from a coarse clock that may lag the
// one read here, and a file renamed into place may carry a time from before the fetch. A task stamped
// within the margin and taken in by the pass is remembered with its stamp (knownStamps), so it is not
// taken for a newer change next time.
constexpr qint64 kFetchMarginMilliseconds = 1000;

QDateTime fetchDate() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return QDateTime::fromMSecsSinceEpoch(
        qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - kFetchMarginMilliseconds, Qt::UTC);
}

// New files a first fill writes between two hops: enough that the folder flush and the hop cost little
// per file, few enough that the hop that links them stays far below a frame.
constexpr int kCreateBatchSize = 64;

// Only the fields a calendar task holds: the task's whole property-list form would cost a pass over
// thousands of tasks far more and compare nothing more.
QVariantMap taskRecord(TDTask* task) {
    // Every record carries the task uid. A task that should not sync keeps only its uid, its link
    // and kDontSync; the sync steps read these to skip it or to unlink it.
    QVariantMap record{{kUID, task->uid()}};
    const QString linked = task->primitiveValue(kCalendarStoreUID).toString();
    if (!linked.isEmpty()) record.insert(kCalendarStoreUID, linked);
    if (!task->shouldSyncToCalendarStore()) {
        record.insert(kDontSync, true);
        return record;
    }
    record.insert(kTitleForCalTask, task->titleForCalTask());
    if (const QString notes = TDTaskNotesString(task); !notes.isNull()) record.insert(kNotes, notes);
    record.insert(kPriority, task->priority());
    if (const QDateTime completed = task->completedDate(); completed.isValid())
        record.insert(kCompletedDate, completed);
    if (const QDateTime due = task->dueDate(); due.isValid()) record.insert(kDueDate, due);
    return record;
}

// Copies the record's fields into the calendar task; true when any differed.
bool fillCalTask(platform::CalendarTask& calTask, const QVariantMap& record) {
    // Each comma expression sets one field and marks the change. A key missing from the record
    // reads as empty text, 0 or an invalid date, so a record without a due date clears the
    // calendar task's due date.
    bool changed = false;
    const QString title = record.value(kTitleForCalTask).toString();
    if (!sameText(title, calTask.title())) calTask.setTitle(title), changed = true;
    const QString notes = record.value(kNotes).toString();
    if (!sameText(notes, calTask.notes())) calTask.setNotes(notes), changed = true;
    const int priority = int(record.value(kPriority).toLongLong());
    if (priority != calTask.priority()) calTask.setPriority(priority), changed = true;
    const QDateTime completed = record.value(kCompletedDate).toDateTime();
    if (!sameSecond(completed, calTask.completedDate())) calTask.setCompletedDate(completed), changed = true;
    const QDateTime due = record.value(kDueDate).toDateTime();
    if (!sameSecond(due, calTask.dueDate())) calTask.setDueDate(due), changed = true;
    return changed;
}

}  // namespace

// Captures the library, generation, root path and observer when the pass is created, so each hop
// can ask isCurrentLibrary whether the library the pass was made for is still open.
TDCalendarStoreSyncOperation::TDCalendarStoreSyncOperation(TDCalendarStoreSyncManager* manager)
    : m_manager(manager),
      m_library(manager->library()),
      m_generation(manager->libraryGeneration()),
      m_rootPath(platform::CalendarStore::defaultStore().rootPath()),
      m_observer(manager->passObserver()) {
}

void TDCalendarStoreSyncOperation::main() {
    // A pass cancelled while it waits in the queue does nothing.
    if (!isCancelled()) performOperation();
}

// Runs `step` on the main thread and blocks until it returns. The step is skipped when the pass is
// cancelled or its library has ended; the pass then cancels itself and returns false, which every
// caller passes up so the pass stops. The longest step's time is kept for readers of
// lastOperation.
bool TDCalendarStoreSyncOperation::p_onMainThread(const std::function<void()>& step) {
    bool ran = false;
    TDPerformOnMainThreadAndWait([&] {
        if (isCancelled() || !m_manager->isCurrentLibrary(m_library, m_generation)) return;
        QElapsedTimer timer;
        timer.start();
        m_manager->runPassStep(step);
        ran = true;
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (seconds > m_longestHopSeconds.load()) m_longestHopSeconds.store(seconds);
    });
    if (!ran) cancel();
    return ran;
}

// Pending changes are processed before undo registration is turned off. The change's own
// notification is then processed while the manager ignores context changes, so the pass's writes
// are not registered for undo and do not schedule another pass.
void TDCalendarStoreSyncOperation::p_changeLibrary(const std::function<void()>& change) {
    platform::ManagedObjectContext* context = m_library->managedObjectContext();
    platform::UndoManager* undo = context->undoManager();
    context->processPendingChanges();
    if (undo) undo->disableUndoRegistration();
    change();
    m_manager->setIgnoreManagedObjectContextChange(true);
    context->processPendingChanges();
    m_manager->setIgnoreManagedObjectContextChange(false);
    if (undo) undo->enableUndoRegistration();
}

// The record and the calendar task match when they have the same link and the same title, notes
// and dates, compared as fillCalTask compares them. The priority is first mapped with
// calTaskPriorityFromPriority.
bool TDCalendarStoreSyncOperation::isTaskPlistRepresentation(const QVariantMap& record,
                                                             const platform::CalendarTask& calTask) {
    return record.value(kCalendarStoreUID).toString() == calTask.uid() &&
           sameText(record.value(kTitleForCalTask).toString(), calTask.title()) &&
           sameText(record.value(kNotes).toString(), calTask.notes()) &&
           TDTask::calTaskPriorityFromPriority(record.value(kPriority).toLongLong()) == calTask.priority() &&
           sameSecond(record.value(kCompletedDate).toDateTime(), calTask.completedDate()) &&
           sameSecond(record.value(kDueDate).toDateTime(), calTask.dueDate());
}

// A calendar task with no stamp, or with a stamp at or before the last sync date, is not newer.
// Otherwise it is newer unless the previous pass remembered exactly this stamp. For example, with
// a last sync of 12:00:04, a stamp of 12:00:04.5 that the pass remembered from its own write is
// not newer.
bool TDCalendarStoreSyncOperation::p_isNewer(const CalendarWork& work,
                                             const platform::CalendarTask& calTask) const {
    const QDateTime stamp = calTask.dateStamp();
    if (!stamp.isValid()) return false;
    if (work.lastSyncDate.isValid() && stamp <= work.lastSyncDate) return false;
    // Written or taken in by the last pass: no change of another program's since.
    const auto known = work.previous.knownStamps.constFind(calTask.uid());
    return known == work.previous.knownStamps.cend() || *known != stamp;
}

void TDCalendarStoreSyncOperation::p_noteKnownStamp(CalendarWork& work,
                                                    const platform::CalendarTask& calTask) {
    // Older stamps are behind the new sync date anyway.
    const QDateTime stamp = calTask.dateStamp();
    // Keeps stamps later than one margin before fetchedAt. With fetchedAt at 12:00:04.300, a stamp
    // of 12:00:03.500 is kept and one of 12:00:03.200 is not.
    if (stamp.isValid() && stamp > work.fetchedAt.addMSecs(-kFetchMarginMilliseconds))
        work.next.knownStamps.insert(calTask.uid(), stamp);
}

// Hops to the main thread to tell the test observer. Unlike p_onMainThread, it runs even after a
// cancel and does not check the library.
void TDCalendarStoreSyncOperation::p_tellObserver(TDCalendarStoreSyncManager::PassStep step,
                                                  const QString& calendarUid) {
    if (!m_observer) return;
    TDPerformOnMainThreadAndWait([&] { m_manager->runPassStep([&] { m_observer(step, calendarUid); }); });
}

// Prefers the task gathered for this calendar. A task deleted since then, or one not gathered, is
// looked up in the library by uid.
TDTask* TDCalendarStoreSyncOperation::p_taskWithUID(const QString& uid) const {
    TDTask* task = m_tasksByUID.value(uid);
    if (task && !task->isDeleted()) return task;
    return m_library->taskWithUID(uid);
}

void TDCalendarStoreSyncOperation::performOperation() {
    // Every return below pops this timestamp; only the last one logs the elapsed time.
    pushTimestamp();
    logWithLevel(TDLogDebug, "DEBUG", "Starting Calendar Store Sync");
    QList<platform::Calendar> calendars;
    QSet<QString> enabledCalendars;
    bool master = false;
    QHash<QString, QDateTime> syncDates;
    QHash<QString, TDCalendarStoreSyncMemory> memories;
    // What the pass gathered is freed on this thread once its last hop is over: freed with the
    // operation on the main thread, its memory would go back to the system there, in one long stretch.
    const auto releaseGathered = qScopeGuard([this] {
        m_handledTaskUIDs = {};
        m_tasksByUID = {};
        m_archivedGroups = {};
    });
    // The main thread's store leaves the folder alone while this pass writes into it; the changes of
    // other programs are looked for once the pass is over.
    platform::CalendarStore* heldStore = nullptr;
    // Runs on every exit, a cancel included, so the checks held in the first hop are released.
    // heldStore stays null when that hop did not run.
    const auto releaseHeldStore = qScopeGuard([&heldStore] {
        if (heldStore) TDPerformOnMainThreadAndWait([heldStore] { heldStore->releaseChecks(); });
    });
    // The first hop reads everything the pass needs from settings and preferences at once. A
    // missing library or a failed hop ends the pass with nothing saved.
    if (!m_library || !p_onMainThread([&] {
            heldStore = &platform::CalendarStore::defaultStore();
            heldStore->holdChecks();
            const TDCalendarStoreSyncSettings settings = m_library->calendarStoreSyncSettings();
            settings.upgradeDefaultsIfNecessary();
            calendars = settings.orderedCalendars();
            master = settings.isSyncingEnabled();
            for (const platform::Calendar& calendar : std::as_const(calendars))
                if (settings.isSyncingEnabledForCalendar(calendar.uid()))
                    enabledCalendars.insert(calendar.uid());
            syncDates = TDCalendarStoreSyncSettings::calendarSyncDates();
            memories = TDCalendarStoreSyncMemory::load();
        })) {
        popElapsedSeconds();
        return;
    }
    // With no ordered calendars there is nothing to sync, and no dates or memories are saved.
    if (calendars.isEmpty()) {
        popElapsedSeconds();
        return;
    }
    // The pass uses its own store on the same root path, only on this thread. The main thread's
    // default store learns of the pass's writes through takeNoteOfWrites.
    m_store = std::make_unique<platform::CalendarStore>(m_rootPath);

    for (const platform::Calendar& calendar : std::as_const(calendars)) {
        if (isCancelled()) break;
        CalendarWork work;
        work.calendar = calendar;
        // A calendar that is not enabled, or any calendar while the master switch is off, still
        // goes through the loop: its linked files are removed and their tasks unlinked, and its
        // sync date is left as it was.
        work.enabled = master && enabledCalendars.contains(calendar.uid());
        work.lastSyncDate = syncDates.value(calendar.uid());
        work.previous = memories.value(calendar.uid());
        // Without a new sync date the stamps of the last writes still matter.
        if (!work.enabled) work.next.knownStamps = work.previous.knownStamps;
        if (!gatherLocalItemsOnMainThreadForCalendar(work) || isCancelled()) break;
        p_tellObserver(TDCalendarStoreSyncManager::PassStep::Gathered, calendar.uid());
        // Read between gathering and fetching; for an enabled calendar that finishes, this becomes
        // its new sync date.
        work.fetchedAt = fetchDate();
        if (!gatherRemoteTasksForCalendar(work) || isCancelled()) break;
        p_tellObserver(TDCalendarStoreSyncManager::PassStep::Fetched, calendar.uid());
        // Linked pairs come first. Each one takes its file out of remoteTasks, so the next step
        // sees only files that no gathered task claims.
        if (!p_syncLinkedTasks(work) || isCancelled()) break;
        if (!p_syncUnlinkedCalendarTasks(work) || isCancelled()) break;
        if (work.enabled) {
            if (!p_syncUnlinkedTasks(work) || isCancelled()) break;
            // Only an enabled calendar that got through every step gets fetchedAt as its new sync
            // date.
            syncDates.insert(calendar.uid(), work.fetchedAt);
        }
        memories.insert(calendar.uid(), work.next);
    }
    // A cancel anywhere in the loop saves neither dates nor memories, so the next pass starts
    // again from the previous ones. Library changes already made stay.
    if (isCancelled()) {
        popElapsedSeconds();
        return;
    }

    p_onMainThread([&] {
        TDCalendarStoreSyncSettings settings = m_library->calendarStoreSyncSettings();
        // Archived groups found while gathering are taken out of the sync settings here, after
        // every calendar is done.
        for (TDGroup* group : std::as_const(m_archivedGroups))
            if (!group->isDeleted()) settings.removeGroup(group);
        TDCalendarStoreSyncSettings::setCalendarSyncDates(syncDates);
        TDCalendarStoreSyncMemory::save(memories);
    });
    // The pass's own store is released on this thread, before the timing is logged.
    m_store.reset();
    logWithLevel(TDLogDebug, "DEBUG", "Syncing with Calendar Store took %lf seconds", popElapsedSeconds());
}

bool TDCalendarStoreSyncOperation::gatherLocalItemsOnMainThreadForCalendar(CalendarWork& work) {
    return p_onMainThread([&] {
        // Cleared for each calendar, so p_taskWithUID and the link hand-overs see only this
        // calendar's tasks.
        m_tasksByUID.clear();
        const TDCalendarStoreSyncSettings settings = m_library->calendarStoreSyncSettings();
        for (TDGroup* group : settings.groupsSyncingToCalendar(work.calendar.uid(), m_library)) {
            if (group->isArchived() && !m_archivedGroups.contains(group)) m_archivedGroups.append(group);
            for (TDTask* task : group->allTasksInTree()) {
                const QString uid = task->uid();
                // Links are set back by task uid, so a task without one is left out.
                if (uid.isEmpty() || task->isDeleted()) continue;
                m_tasksByUID.insert(uid, task);
                const QVariantMap record = taskRecord(task);
                const QString linked = record.value(kCalendarStoreUID).toString();
                // A linked task is keyed by its calendar task uid. If two tasks carry the same
                // link, only the last one gathered is kept.
                if (linked.isEmpty())
                    work.localTasksWithoutCalendarStoreUIDs.append(record);
                else
                    work.localTasks.insert(linked, record);
            }
        }
    });
}

bool TDCalendarStoreSyncOperation::gatherRemoteTasksForCalendar(CalendarWork& work) {
    QStringList skipped;
    // `skipped` lists files that could not be read. Any such file marks the calendar as having
    // unreadable files for this pass.
    Result<QList<platform::CalendarTask>> tasks = m_store->tasksInCalendar(work.calendar, &skipped);
    if (!tasks) {
        logWithLevel(TDLogError, "ERROR", "Got exception while trying to fetch tasks from calendar store: %@",
                     tasks.error().description);
        // A failed fetch cancels the whole pass, not just this calendar.
        cancel();
        return false;
    }
    work.hasUnreadableFiles = !skipped.isEmpty();
    work.remoteTasks.reserve(tasks->size());
    // Tasks are moved into the map; if two files share a uid, the last one wins.
    for (platform::CalendarTask& task : *tasks) work.remoteTasks.insert(task.uid(), std::move(task));
    return true;
}

// Walks the gathered tasks that have a link. For an enabled, syncable task whose file is present,
// a matching pair only notes its stamp, a newer file updates the task, and otherwise the task's
// fields go onto the file. With no file, a new one is written unless the calendar has unreadable
// files. A task that is disabled or marked not to sync has its file removed and its link cleared.
bool TDCalendarStoreSyncOperation::p_syncLinkedTasks(CalendarWork& work) {
    for (auto it = work.localTasks.cbegin(); it != work.localTasks.cend(); ++it) {
        if (isCancelled()) return false;
        const QString& calendarTaskUid = it.key();
        const QVariantMap& record = it.value();
        const QString taskUid = record.value(kUID).toString();
        // Synced with an earlier calendar: its calendar task here stays for the unlinked ones.
        if (m_handledTaskUIDs.contains(taskUid)) continue;
        const auto calTask = work.remoteTasks.constFind(calendarTaskUid);
        const bool hasCalTask = calTask != work.remoteTasks.cend();
        if (work.enabled && !record.value(kDontSync).toBool()) {
            if (hasCalTask) {
                work.next.linked.insert(calendarTaskUid);
                if (isTaskPlistRepresentation(record, *calTask)) {
                    p_noteKnownStamp(work, *calTask);
                } else if (p_isNewer(work, *calTask)) {
                    if (!p_onMainThread([&] { updateTaskOnMainThreadWithCalTask(*calTask, &record, work); }))
                        return false;
                } else if (!p_updateCalTask(*calTask, record, work)) {
                    return false;
                }
            } else if (work.hasUnreadableFiles) {
                // A file that cannot be read now may be this task half written: no duplicate of it.
                work.next.linked.insert(calendarTaskUid);
            } else if (!p_createCalTasks({record}, work)) {
                return false;
            }
            m_handledTaskUIDs.insert(taskUid);
        } else if (hasCalTask) {
            QString removedPath;
            const bool removed = p_removeCalTask(calendarTaskUid, &removedPath);
            // A file that could not be removed stays in the linked set of the memory.
            if (!removed) work.next.linked.insert(calendarTaskUid);
            // In one hop, the removal is reported to the main store and then the task's link is
            // cleared.
            if (removed && !p_onMainThread([&] {
                    platform::CalendarStore::defaultStore().takeNoteOfWrites({}, {removedPath});
                    setCalendarTaskUIDOnMainThread(QString(), taskUid);
                }))
                return false;
        }
        // Every link not skipped as already handled leaves remoteTasks here.
        work.remoteTasks.remove(calendarTaskUid);
    }
    return true;
}

// Goes over files that no gathered task claimed. A newer one is taken in: it updates the task
// linked to it anywhere in the library, or creates a task. An older one this engine linked before
// is removed when the calendar is enabled, and its task is unlinked. Any other one stays, and is
// kept as linked only if it was linked before.
bool TDCalendarStoreSyncOperation::p_syncUnlinkedCalendarTasks(CalendarWork& work) {
    for (auto it = work.remoteTasks.cbegin(); it != work.remoteTasks.cend(); ++it) {
        if (isCancelled()) return false;
        const platform::CalendarTask& calTask = it.value();
        if (p_isNewer(work, calTask)) {
            if (!p_onMainThread([&] { updateTaskOnMainThreadWithCalTask(calTask, nullptr, work); }))
                return false;
            if (work.previous.linked.contains(calTask.uid())) work.next.linked.insert(calTask.uid());
        } else if (work.enabled && work.previous.linked.contains(calTask.uid())) {
            // Linked by this engine earlier, and no task of the mapped groups claims it any more.
            QString removedPath;
            // When the removal fails the loop moves on, and the uid is not carried into
            // next.linked.
            if (!p_removeCalTask(calTask.uid(), &removedPath)) continue;
            if (!p_onMainThread([&] {
                    platform::CalendarStore::defaultStore().takeNoteOfWrites({}, {removedPath});
                    p_changeLibrary([&] {
                        if (TDTask* task = m_library->taskWithCalendarStoreUID(calTask.uid()))
                            task->setValue(kCalendarStoreUID, QVariant());
                    });
                }))
                return false;
        } else if (work.previous.linked.contains(calTask.uid())) {
            work.next.linked.insert(calTask.uid());
        }
    }
    return true;
}

// Creates files for gathered tasks without a link, in batches of kCreateBatchSize. With 130 such
// tasks that is two batches of 64 and a last batch of 2. Each task is marked handled, so a later
// calendar that gathers it, by then linked, skips it in p_syncLinkedTasks.
bool TDCalendarStoreSyncOperation::p_syncUnlinkedTasks(CalendarWork& work) {
    QList<QVariantMap> batch;
    const auto flush = [&] {
        if (batch.isEmpty()) return true;
        const bool handedOver = p_createCalTasks(batch, work);
        batch.clear();
        return handedOver;
    };
    for (const QVariantMap& record : std::as_const(work.localTasksWithoutCalendarStoreUIDs)) {
        if (isCancelled()) return false;
        if (record.value(kDontSync).toBool()) continue;
        batch.append(record);
        m_handledTaskUIDs.insert(record.value(kUID).toString());
        if (batch.size() >= kCreateBatchSize && !flush()) return false;
    }
    return flush();
}

// Takes a file into the library: the task linked to its uid is updated, or a new task is made if
// there is none. `gathered` is the task's record from before the fetch, or null for a file no
// gathered task claimed.
void TDCalendarStoreSyncOperation::updateTaskOnMainThreadWithCalTask(const platform::CalendarTask& calTask,
                                                                     const QVariantMap* gathered,
                                                                     CalendarWork& work) {
    p_changeLibrary([&] {
        TDTask* task = m_library->taskWithCalendarStoreUID(calTask.uid());
        if (!task) {
            m_library->createTaskFromCalTask(calTask);
            return;
        }
        platform::CalendarTask incoming = calTask;
        if (gathered) {
            // Fields the user changed after the gathering keep the user's value; the next pass writes
            // them to the calendar.
            const QVariantMap now = taskRecord(task);
            // A field counts as changed when its value now differs from the gathered record. For
            // example, a title that went from A to B after gathering keeps B, while the notes
            // still come from the file.
            const auto changed = [&](const QString& key) { return now.value(key) != gathered->value(key); };
            if (changed(kTitleForCalTask)) incoming.setTitle(now.value(kTitleForCalTask).toString());
            if (changed(kNotes)) incoming.setNotes(now.value(kNotes).toString());
            if (changed(kPriority)) incoming.setPriority(int(now.value(kPriority).toLongLong()));
            if (changed(kCompletedDate)) incoming.setCompletedDate(now.value(kCompletedDate).toDateTime());
            if (changed(kDueDate)) incoming.setDueDate(now.value(kDueDate).toDateTime());
        }
        task->updateFromCalTask(incoming);
    });
    // Whatever its age: the folder's watcher, looking after the pass, must not take it in again.
    if (calTask.dateStamp().isValid()) work.next.knownStamps.insert(calTask.uid(), calTask.dateStamp());
}

// Returns true for a no-op, a vanished file or a failed save, which is only logged. It returns
// false only when the last hop fails.
bool TDCalendarStoreSyncOperation::p_updateCalTask(const platform::CalendarTask& fetched,
                                                   const QVariantMap& record, CalendarWork& work) {
    // Only the fields the local task changed go onto the file as it stands now, so that another
    // program's change made since the fetch stays.
    platform::CalendarTask changed = fetched;
    if (!fillCalTask(changed, record)) return true;
    std::optional<platform::CalendarTask> current = m_store->taskWithUid(fetched.uid());
    if (!current) return true;  // gone meanwhile: the next pass makes it anew
    // Compared before the write: a stamp that has moved since the fetch means the file was written
    // again after it.
    const bool untouchedSinceFetch = current->dateStamp() == fetched.dateStamp();
    // Starting from the file as it stands keeps fields that only the other writer changed. If the
    // notes changed since the fetch and the task changed the title, the write keeps the new notes
    // and sets the title.
    platform::CalendarTask writing = *current;
    if (!sameText(changed.title(), fetched.title())) writing.setTitle(changed.title());
    if (!sameText(changed.notes(), fetched.notes())) writing.setNotes(changed.notes());
    if (changed.priority() != fetched.priority()) writing.setPriority(changed.priority());
    if (!sameSecond(changed.completedDate(), fetched.completedDate()))
        writing.setCompletedDate(changed.completedDate());
    if (!sameSecond(changed.dueDate(), fetched.dueDate())) writing.setDueDate(changed.dueDate());
    writing.setCalendarUid(work.calendar.uid());
    if (const Status saved = m_store->saveTask(writing); !saved) {
        logWithLevel(TDLogError, "ERROR", "Error while saving task to calendar store: %@",
                     saved.error().description);
        return true;
    }
    // A file another program changed since the fetch holds its change too: the next pass takes it in.
    if (untouchedSinceFetch) work.next.knownStamps.insert(writing.uid(), writing.dateStamp());
    // Hands the written task to the main thread's store through takeNoteOfWrites. A failed hop
    // returns false and ends the pass.
    return p_onMainThread([&] { platform::CalendarStore::defaultStore().takeNoteOfWrites({writing}, {}); });
}

// Writes one file per record, then links them all in one hop. A record whose save fails is logged
// and skipped, and its task stays unlinked.
bool TDCalendarStoreSyncOperation::p_createCalTasks(const QList<QVariantMap>& records, CalendarWork& work) {
    QList<platform::CalendarTask> written;
    QList<QPair<QString, QString>> links;  // calendar task uid, task uid
    for (const QVariantMap& record : records) {
        platform::CalendarTask calTask;
        calTask.setCalendarUid(work.calendar.uid());
        // On a fresh calendar task this copies every field the record holds.
        fillCalTask(calTask, record);
        // The folder is flushed once for the whole batch, below.
        if (const Status saved = m_store->saveTask(calTask, platform::WriteDurability::ContentsOnly);
            !saved) {
            logWithLevel(TDLogError, "ERROR", "Error while saving task to calendar store: %@",
                         saved.error().description);
            continue;
        }
        links.append({calTask.uid(), record.value(kUID).toString()});
        written.append(std::move(calTask));
    }
    if (written.isEmpty()) return true;
    // A failed folder flush is only logged; the files are already written and are still linked.
    if (const Status synced = m_store->syncCalendarFolder(work.calendar.uid()); !synced)
        logWithLevel(TDLogWarning, "WARNING", "Could not flush the calendar's folder: %@",
                     synced.error().description);
    // One hop tells the main store of every new file and sets each task's link.
    const bool handedOver = p_onMainThread([&] {
        platform::CalendarStore::defaultStore().takeNoteOfWrites(written, {});
        p_changeLibrary([&] {
            for (const auto& [calendarTaskUid, taskUid] : std::as_const(links))
                if (TDTask* task = p_taskWithUID(taskUid)) task->setValue(kCalendarStoreUID, calendarTaskUid);
        });
    });
    // When the hop did not run, no task was linked to the new files, so they are removed again.
    // Failures to remove them are ignored.
    if (!handedOver) {
        for (const platform::CalendarTask& calTask : std::as_const(written))
            (void)m_store->removeTask(calTask);
        return false;
    }
    for (const platform::CalendarTask& calTask : std::as_const(written)) {
        // Stamps and links are remembered only after the tasks were linked.
        work.next.knownStamps.insert(calTask.uid(), calTask.dateStamp());
        work.next.linked.insert(calTask.uid());
    }
    return true;
}

// Returns false for an empty uid, a file that is not found or a failed removal. Only a true result
// sets *removedPath.
bool TDCalendarStoreSyncOperation::p_removeCalTask(const QString& uid, QString* removedPath) {
    if (uid.isEmpty()) return false;
    const std::optional<platform::CalendarTask> calTask = m_store->taskWithUid(uid);
    if (!calTask) {
        logWithLevel(TDLogWarning, "WARNING",
                     "Tried to delete CalTask %@ but could not find it in the Calendar Store", uid);
        return false;
    }
    if (const Status removed = m_store->removeTask(*calTask); !removed) {
        logWithLevel(TDLogError, "ERROR", "Could not delete task from Calendar Store: %@",
                     removed.error().description);
        return false;
    }
    *removedPath = calTask->filePath();
    return true;
}

void TDCalendarStoreSyncOperation::setCalendarTaskUIDOnMainThread(const QString& calendarTaskUid,
                                                                  const QString& taskUid) {
    // An empty calendarTaskUid clears the link rather than storing an empty string.
    p_changeLibrary([&] {
        if (TDTask* task = p_taskWithUID(taskUid))
            task->setValue(kCalendarStoreUID,
                           calendarTaskUid.isEmpty() ? QVariant() : QVariant(calendarTaskUid));
    });
}
