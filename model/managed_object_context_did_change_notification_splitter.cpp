/*
 * Fans one context change notification out into an immediate priority notification, an immediate
 * plain one, and two delayed ones posted as soon as possible and when idle. Each delayed
 * notification carries the union of every change posted for the same name and sender since its
 * last clean-up, kept in m_userInfos by name and then by sender address. A clean-up notification
 * is enqueued with each delayed one under the same style and coalescing. Its delivery, observed in
 * the constructor, drops that accumulation so the next change starts a new one.
 */
#include "model/managed_object_context_did_change_notification_splitter.h"

#include "model/library_notifications.h"
#include "platform/kvc/key_value_coding.h"
#include "platform/notifications/notification_center.h"
#include "platform/notifications/notification_queue.h"
#include "platform/objectstore/managed_object_context.h"

#include <QSet>

using platform::Notification;
using platform::NotificationQueue;

namespace {

// Only these keys, plus the updated keys, reach a delayed notification: mergeUserInfo copies
// nothing else from the incoming user info.
const QStringList& changeKeys() {
    static const QStringList keys{TDInsertedObjectsKey,  TDUpdatedObjectsKey,     TDDeletedObjectsKey,
                                  TDRefreshedObjectsKey, TDInvalidatedObjectsKey, TDInvalidatedAllObjectsKey};
    return keys;
}

// Elements of a change set are told apart by the object they hold, or by their text when they hold
// none. Objects are compared by address: a merge of many changes builds no text for each.
class ChangeSetMembers {
public:
    explicit ChangeSetMembers(qsizetype expected) { m_objects.reserve(expected); }
    // Whether `v` was not yet a member.
    bool add(const QVariant& v) {
        // Membership is judged by the summed sizes of both sets growing, so one call adds at most
        // one element and reports whether it was new.
        const qsizetype before = m_objects.size() + m_others.size();
        // Variants holding a key-value object go into the address set; anything else is compared
        // by its text, so two non-object values with the same text count as one.
        if (platform::KeyValueCoding* o = platform::objectFromVariant(v))
            m_objects.insert(o);
        else
            m_others.insert(v.toString());
        return m_objects.size() + m_others.size() != before;
    }

private:
    QSet<const void*> m_objects;
    QSet<QString> m_others;
};

// Appends to accumulated each element of added not already there, keeping first-seen order;
// repeats within added are dropped too. Example: [a, b] united with [b, c, c] gives [a, b, c].
void uniteInto(QVariantList& accumulated, const QVariantList& added) {
    if (added.isEmpty()) return;
    // Existing elements are registered first so that only new ones pass add(); reserving for both
    // sizes avoids rehashing during the merge.
    ChangeSetMembers members(accumulated.size() + added.size());
    for (const QVariant& v : std::as_const(accumulated)) members.add(v);
    accumulated.reserve(accumulated.size() + added.size());
    for (const QVariant& v : added)
        if (members.add(v)) accumulated.append(v);
}

// Keys of objects not yet in `keys` are shared, not copied one by one.
void uniteInto(platform::ChangedKeys& keys, const platform::ChangedKeys& added) {
    // With nothing accumulated yet, added is taken whole.
    if (keys.isEmpty()) {
        keys = added;
        return;
    }
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        const auto found = keys.find(it.key());
        // A new object takes its key set; for an object already there, the two key sets are
        // united.
        if (found == keys.end())
            keys.insert(it.key(), it.value());
        else
            found->unite(it.value());
    }
}

}  // namespace

TDManagedObjectContextDidChangeNotificationSplitter::TDManagedObjectContextDidChangeNotificationSplitter(
    platform::NotificationCenter& center, platform::NotificationQueue& queue, QObject* parent)
    : QObject(parent), m_queue(queue) {
    for (const QString& name : {TDLibraryMOCDidChangeDelayedCleanUpNotification,
                                TDLibraryMOCDidChangeDelayedUntilIdleCleanUpNotification})
        center.addObserver(this, name, nullptr, [this](const Notification& n) { p_cleanUp(n); });
}

TDManagedObjectContextDidChangeNotificationSplitter::TDManagedObjectContextDidChangeNotificationSplitter()
    : TDManagedObjectContextDidChangeNotificationSplitter(platform::NotificationCenter::defaultCenter(),
                                                          NotificationQueue::defaultQueue()) {
}

QVariantMap TDManagedObjectContextDidChangeNotificationSplitter::mergeUserInfo(
    const QVariantMap& userInfo, const QString& notificationName, const void* context) {
    // The accumulation is created on first use for this name and sender, and lives until p_cleanUp
    // removes the sender's entry.
    QVariantMap& accumulated = m_userInfos[notificationName][context];
    for (const QString& key : changeKeys()) {
        const QVariant added = userInfo.value(key);
        // Values that are not lists, absent keys included, leave that change set as accumulated.
        if (added.metaType().id() != QMetaType::QVariantList) continue;
        // Taken out, so that the accumulated sets are added to in place, not copied.
        QVariantList sets = accumulated.take(key).toList();
        uniteInto(sets, added.toList());
        accumulated.insert(key, sets);
    }
    // Updated keys are merged per object, so a delayed notification lists every key changed across
    // all merged changes.
    if (userInfo.contains(TDUpdatedKeysKey)) {
        auto keys = accumulated.take(TDUpdatedKeysKey).value<platform::ChangedKeys>();
        const auto added = userInfo.value(TDUpdatedKeysKey).value<platform::ChangedKeys>();
        uniteInto(keys, added);
        accumulated.insert(TDUpdatedKeysKey, QVariant::fromValue(keys));
    }
    // A copy is returned; the stored accumulation keeps growing with later changes until cleaned
    // up.
    return accumulated;
}

void TDManagedObjectContextDidChangeNotificationSplitter::enqueueNotifications(const Notification& change) {
    // Both immediate notifications carry the incoming user info unchanged and are posted at once
    // without coalescing, the priority one enqueued first.
    const Notification priority{TDLibraryMOCDidChangePriorityNotification, change.sender, change.userInfo};
    const Notification plain{TDLibraryMOCDidChangeNotification, change.sender, change.userInfo};
    m_queue.enqueue(priority, NotificationQueue::PostNow, NotificationQueue::NoCoalescing);
    m_queue.enqueue(plain, NotificationQueue::PostNow, NotificationQueue::NoCoalescing);
    // The ASAP and idle notifications keep separate accumulations because mergeUserInfo keys them
    // by notification name.
    p_enqueueDelayed(change, TDLibraryMOCDidChangeDelayedNotification,
                     TDLibraryMOCDidChangeDelayedCleanUpNotification, NotificationQueue::PostASAP);
    p_enqueueDelayed(change, TDLibraryMOCDidChangeDelayedUntilIdleNotification,
                     TDLibraryMOCDidChangeDelayedUntilIdleCleanUpNotification,
                     NotificationQueue::PostWhenIdle);
}

void TDManagedObjectContextDidChangeNotificationSplitter::p_enqueueDelayed(const Notification& change,
                                                                           const QString& name,
                                                                           const QString& cleanUpName,
                                                                           int postingStyle) {
    const auto style = static_cast<NotificationQueue::PostingStyle>(postingStyle);
    // Name and sender coalescing make a pending notification from an earlier change of the same
    // sender match, so it is removed before the new one goes in.
    const int coalescing = NotificationQueue::CoalesceOnName | NotificationQueue::CoalesceOnSender;
    const Notification cleanUp{cleanUpName, change.sender, {}};
    // The merge runs before dequeuing, so the replacing notification already holds the sets of the
    // one it removes.
    const Notification delayed{name, change.sender, mergeUserInfo(change.userInfo, name, change.sender)};
    // Pending ones are replaced, so the delivered notification carries the merged sets.
    m_queue.dequeueMatching(cleanUp, coalescing);
    m_queue.dequeueMatching(delayed, coalescing);
    m_queue.enqueue(cleanUp, style, coalescing);
    m_queue.enqueue(delayed, style, coalescing);
}

void TDManagedObjectContextDidChangeNotificationSplitter::p_cleanUp(const Notification& cleanUp) {
    // Any clean-up name other than the ASAP one is taken for the idle one; only those two are
    // observed.
    const QString name = cleanUp.name == TDLibraryMOCDidChangeDelayedCleanUpNotification
                             ? TDLibraryMOCDidChangeDelayedNotification
                             : TDLibraryMOCDidChangeDelayedUntilIdleNotification;
    auto it = m_userInfos.find(name);
    // Only this sender's accumulation goes; other senders keep theirs for their own pending
    // notifications.
    if (it != m_userInfos.end()) it->remove(cleanUp.sender);
}
