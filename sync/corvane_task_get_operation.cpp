/*
 * Downloads completed tasks for one task or group container from the Corvane service on the
 * operation's own thread, and merges them into the main library. performOperation wraps
 * p_fetchTasksForContainer. That method reads the container's state on the main thread and asks
 * "/sync/tasks/" for completed tasks. It then fetches through "/sync/objects/" any parents the
 * library lacks, and p_merge commits the records and stores where the next fetch resumes. Every
 * library read and write goes through TDPerformOnMainThreadAndWait, while the requests run on the
 * operation's thread. The container's "localInfoDictionary" holds the state that runs share: a
 * download flag, and the UID and completed time of the oldest task fetched so far.
 */
#include "sync/corvane_task_get_operation.h"

#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/record_keys.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "store/library_manager.h"
#include "sync/corvane_change_set.h"
#include "sync/corvane_merge.h"
#include "sync/corvane_sync_operation.h"
#include "sync/corvane_sync_settings.h"

#include <QJsonArray>

namespace {

// Keys inside the container's local info map, and that map's own key on the object.
const QString kDownloadTasks = QStringLiteral("downloadTasks");
const QString kLastFetchedUID = QStringLiteral("lastFetchedTaskUID");
const QString kLastFetchedTime = QStringLiteral("lastFetchedTaskCompletedTime");
const QString kLocalInfo = QStringLiteral("localInfoDictionary");
using TDRecordKeys::kCompletedTime;
using TDRecordKeys::kUID;

// The container's sync bookkeeping; a missing key gives an empty map.
QVariantMap localInfoOf(const TDLibraryObject* object) {
    return object->value(kLocalInfo).toMap();
}

// Null when the ID names no object, an object that is not a library object, or one deleted in the
// context.
TDLibraryObject* objectIn(TDLibrary* library, const platform::ObjectID& id) {
    auto* object = dynamic_cast<TDLibraryObject*>(TDManagedObjectContext::of(library)->objectWithID(id));
    return object && !object->isDeleted() ? object : nullptr;
}

// Empty when the record has no "contents" or no "parentTask", which is read as having no parent.
QString parentTaskUID(const QJsonObject& record) {
    return record.value(QStringLiteral("contents")).toObject().value(QStringLiteral("parentTask")).toString();
}

// Records of an answer's array, each an object with a string "uid"; anything else is 600.
Result<QList<QJsonObject>> recordsOf(const TDCorvaneAnswer& answer, const QString& key) {
    // An absent array gives an empty list rather than an error.
    const auto array = answer.optionalArray(key);
    if (!array) return array.error();
    QList<QJsonObject> records;
    for (const QJsonValue& value : array->value_or(QJsonArray())) {
        if (!value.isObject() || !value.toObject().value(kUID).isString())
            return answer.fieldError(key, QStringLiteral("holds a record without a \"uid\""));
        records.append(value.toObject());
    }
    return records;
}

}  // namespace

// 0 when a download was asked for, 1 while an earlier fetch left a resume point, 2 when there is
// nothing to fetch or the object is neither a task nor a group. The download flag wins over a
// stored resume point.
int TDCorvaneCompletedTaskDownloadStatus(const TDLibraryObject* object) {
    if (!dynamic_cast<const TDTask*>(object) && !dynamic_cast<const TDGroup*>(object)) return 2;
    const QVariantMap info = localInfoOf(object);
    if (info.value(kDownloadTasks).toBool()) return 0;
    return info.contains(kLastFetchedUID) ? 1 : 2;
}

TDCorvaneTaskGetOperation::TDCorvaneTaskGetOperation(TDLibraryManager* manager, TDLibrary* mainLibrary,
                                                     const platform::ObjectID& container)
    : m_mainLibrary(mainLibrary), m_container(container) {
    setLibraryManager(manager);
}

QString TDCorvaneTaskGetOperation::p_nodeID() const {
    // A node ID set on this operation wins over the one from the sync settings.
    return m_nodeID.isEmpty() ? TDCorvaneSyncSettings::syncNodeID() : m_nodeID;
}

void TDCorvaneTaskGetOperation::performOperation() {
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.post(TDTaskGetSyncWillStartNotification, this);
    const Status fetched = p_fetchTasksForContainer();
    // A cancelled operation returns here without telling the delegate or posting the finish
    // notification, although the start notification was already posted.
    if (isCancelled()) return;
    QVariantMap userInfo;
    if (!fetched) {
        setError(fetched.error());
        logWithLevel(TDLogError, "ERROR", "TDCorvaneSyncOperation failed: %@",
                     fetched.error().detailedDescription());
        informDelegateDidFailWithError(fetched.error());
        userInfo.insert(TDSyncError, QVariant::fromValue(fetched.error()));
    } else {
        logWithLevel(TDLogDebug, "DEBUG", "Corvane sync successful");
        informDelegateDidFinish();
    }
    // Posted after success and failure alike; only a failure carries the error under TDSyncError.
    center.post(TDTaskGetSyncDidFinishNotification, this, userInfo);
}

Status TDCorvaneTaskGetOperation::p_fetchTasksForContainer() {
    // Stays 2 when the container is gone, so no request is made.
    int status = 2;
    QString parentUID;
    QString title;
    QVariantMap localInfo;
    TDPerformOnMainThreadAndWait([&] {
        const TDLibraryObject* container = objectIn(m_mainLibrary, m_container);
        if (!container) return;
        status = TDCorvaneCompletedTaskDownloadStatus(container);
        parentUID = container->value(kUID).toString();
        title = container->value(QStringLiteral("title")).toString();
        localInfo = localInfoOf(container);
    });
    // Nothing to fetch and a cancel both end as success with nothing merged.
    if (status == 2 || isCancelled()) return {};
    logWithLevel(TDLogDebug, "DEBUG", "Downloading tasks for '%@'", title);
    auto fetched = p_requestCompletedTasks(localInfo, parentUID);
    if (!fetched) return fetched.error();
    if (!fetched->has_value()) return {};  // cancelled, or nothing new
    QList<QJsonObject> records;
    // Tasks without a completed time are left out of both the merge and the resume point.
    for (const QJsonObject& task : (*fetched)->tasks)
        if (task.contains(kCompletedTime)) records.append(task);
    // kept is copied before parents are appended, so the resume point comes only from completed
    // tasks and never from fetched parents.
    Fetched kept{records, (*fetched)->noMore};
    if (Status parents = p_fetchMissingParents(records); !parents) return parents;
    if (isCancelled()) return {};
    return p_merge(records, kept);
}

Result<std::optional<TDCorvaneTaskGetOperation::Fetched>> TDCorvaneTaskGetOperation::p_requestCompletedTasks(
    const QVariantMap& localInfo, const QString& parentUID) {
    TDCorvaneParameters query{{QStringLiteral("node_id"), p_nodeID()},
                              {QStringLiteral("parent_uid"), parentUID}};
    // A fetch resumes only when both the UID and the time are stored; otherwise the query carries
    // only the node and the parent.
    if (localInfo.contains(kLastFetchedUID) && localInfo.contains(kLastFetchedTime)) {
        query.append({QStringLiteral("last_uid"), localInfo.value(kLastFetchedUID)});
        query.append({QStringLiteral("completed_start"), localInfo.value(kLastFetchedTime)});
    }
    auto get = request(corvaneURL(QStringLiteral("/sync/tasks/"), query));
    if (!get) return get.error();
    auto answer = responseDictionary(*get);
    if (isCancelled()) return std::optional<Fetched>();
    if (!answer) return answer.error();
    // 304 means nothing new: nothing is merged and the stored resume point stays as it was.
    if (answer->status() == 304) return std::optional<Fetched>();
    auto tasks = recordsOf(*answer, QStringLiteral("tasks"));
    if (!tasks) return tasks.error();
    const auto noMore = answer->optionalBool(QStringLiteral("nomore"));
    if (!noMore) return noMore.error();
    // Only an answer that says so ends the fetching: without "nomore" the next fetch goes on from the
    // oldest task this one brought, and one that brings nothing ends it.
    return std::optional<Fetched>(Fetched{*tasks, noMore->value_or(false)});
}

// Parents are fetched before the merge, each UID once: a chain that comes back to a fetched task ends
// there, and the merge's check refuses the cycle.
Status TDCorvaneTaskGetOperation::p_fetchMissingParents(QList<QJsonObject>& records) {
    // requested spans all rounds, so a UID the service did not send back is not asked for again,
    // and the loop cannot spin on it.
    QSet<QString> requested;
    while (!isCancelled()) {
        QSet<QString> known;
        for (const QJsonObject& record : records) known.insert(record.value(kUID).toString());
        QStringList candidates;
        // Each round looks at every record, including parents fetched in the round before, so a
        // chain of ancestors comes in one level per round.
        for (const QJsonObject& record : records) {
            const QString parent = parentTaskUID(record);
            if (!parent.isEmpty() && !known.contains(parent) && !requested.contains(parent) &&
                !candidates.contains(parent))
                candidates.append(parent);
        }
        QStringList missing;
        // Parents the main library already holds are not fetched.
        TDPerformOnMainThreadAndWait([&] {
            for (const QString& uid : candidates)
                if (!m_mainLibrary->taskWithUID(uid)) missing.append(uid);
        });
        if (missing.isEmpty()) return {};
        // Sorted so that the same set of UIDs always gives the same "uids" parameter, e.g. "b,a"
        // is sent as "a,b".
        missing.sort();
        for (const QString& uid : missing) requested.insert(uid);
        auto get =
            request(corvaneURL(QStringLiteral("/sync/objects/"),
                               TDCorvaneParameters{{QStringLiteral("uids"), missing.join(QLatin1Char(','))},
                                                   {QStringLiteral("node_id"), p_nodeID()}}));
        if (!get) return get.error();
        auto answer = responseDictionary(*get);
        if (isCancelled()) return {};
        if (!answer) return answer.error();
        auto objects = recordsOf(*answer, QStringLiteral("objects"));
        if (!objects) return objects.error();
        records.append(*objects);
    }
    return {};
}

Status TDCorvaneTaskGetOperation::p_merge(const QList<QJsonObject>& records, const Fetched& fetched) {
    // Records are keyed by UID, with the UID removed from each body, and handed to the change set
    // under "Task".
    QJsonObject tasks;
    for (const QJsonObject& record : records) {
        QJsonObject body = record;
        body.remove(kUID);
        tasks.insert(record.value(kUID).toString(), body);
    }
    ODLCorvaneChangeSet changes;
    if (Status added = changes.addChangesFromDictionary({{QStringLiteral("Task"), tasks}}); !added)
        return added;

    // The oldest fetched task is where the next fetch goes on from; among equal times the greatest UID.
    const QJsonObject* oldest = nullptr;
    // With times 100 for "a", 50 for "b" and 50 for "c", the oldest is "c": the lower time wins,
    // then the greater UID.
    for (const QJsonObject& task : fetched.tasks) {
        if (!oldest) {
            oldest = &task;
            continue;
        }
        const double time = task.value(kCompletedTime).toDouble();
        const double oldestTime = oldest->value(kCompletedTime).toDouble();
        if (time < oldestTime ||
            (time == oldestTime && task.value(kUID).toString() > oldest->value(kUID).toString()))
            oldest = &task;
    }
    Status merged;
    TDPerformOnMainThreadAndWait([&] {
        // An empty change set skips the merge, but the bookkeeping below is still updated.
        if (!changes.isEmpty()) {
            TDCorvaneMerge merge(m_mainLibrary, TDCorvaneSyncType::TaskGet, libraryManager());
            merged = merge.mergeAndCommit(changes, std::nullopt, {});
            // After a failed merge the local info is left untouched, so the next fetch asks for
            // the same range again.
            if (!merged) return;
        }
        // The container is looked up again because the merge may have deleted it.
        TDLibraryObject* container = objectIn(m_mainLibrary, m_container);
        if (!container) return;
        QVariantMap info = localInfoOf(container);
        // A download request counts as served once a fetch gets this far.
        info.remove(kDownloadTasks);
        if (oldest && oldest->value(kCompletedTime).isDouble() && oldest->value(kUID).isString()) {
            info.insert(kLastFetchedUID, oldest->value(kUID).toString());
            info.insert(kLastFetchedTime, oldest->value(kCompletedTime).toDouble());
        } else if (oldest) {
            logWithLevel(TDLogWarning, "WARNING",
                         "Could not get the UID and completed time of oldest fetched task");
        }
        // A batch with no completed tasks, or one marked "nomore", clears the resume point. The
        // download flag is gone as well, so the container's status becomes 2 and fetching stops.
        if (!oldest || fetched.noMore) {
            info.remove(kLastFetchedUID);
            info.remove(kLastFetchedTime);
        }
        // An empty map removes the key instead of storing an empty dictionary.
        container->setValue(kLocalInfo, info.isEmpty() ? QVariant() : QVariant(info));
        // The download comes whenever the service answers: whatever a person is typing stays typed.
        if (TDLibraryManager* manager = libraryManager())
            manager->saveLibraryWithoutSyncing(TDLibraryManager::EditingOnSave::Leave);
    });
    return merged;
}
