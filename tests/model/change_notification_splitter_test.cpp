/*
 * Tests the splitter, which reposts each context change as a priority notification and then a
 * plain one at once. It collects a burst from one sender into a single delayed notification and a
 * single delayed-until-idle notification, sent through the queue and carrying the union of the
 * burst's changes. The fixture records what the observer hears, ignoring names containing
 * "CleanUp", and counts or finds entries by name and sender. The tests spin the event loop until
 * the queue drains. They check accumulation per sender, a fresh start after each delivery, and the
 * merging of per-object changed keys without altering earlier payloads.
 */
#include "model/library_notifications.h"
#include "model/managed_object_context_did_change_notification_splitter.h"
#include "platform/kvc/key_value_coding.h"
#include "platform/notifications/notification_center.h"
#include "platform/notifications/notification_queue.h"
#include "platform/objectstore/managed_object_context.h"
#include "tests/support/test_environment.h"

#include <QTimer>

namespace {

using platform::Notification;

// Its value is always empty; instances only serve as object identities inside change lists.
struct Thing : platform::KeyValueCoding {
    QVariant value(const QString&) const override { return {}; }
};

class SplitterTest : public ::testing::Test {
protected:
    // Queue and splitter share one center, and the observer is registered without a name or a
    // sender. The tests depend on it hearing every notification the splitter posts.
    SplitterTest() : queue(center), splitter(center, queue) {
        center.addObserver(&owner, QString(), nullptr, [this](const Notification& n) {
            // Clean-up notifications are dropped so that counts and the positional checks on heard
            // are not shifted by them.
            if (!n.name.contains(QLatin1String("CleanUp"))) heard.push_back(n);
        });
    }
    int count(const QString& name, const void* sender) const {
        return int(std::count_if(heard.begin(), heard.end(), [&](const Notification& n) {
            return n.name == name && n.sender == sender;
        }));
    }
    // Searches from the end so that it returns the most recent match, or null when there is none.
    const Notification* last(const QString& name, const void* sender) const {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->name == name && it->sender == sender) return &*it;
        return nullptr;
    }
    // Builds a change payload with inserted and updated lists, holding each object wrapped as a
    // variant.
    static QVariantMap change(std::initializer_list<Thing*> inserted, std::initializer_list<Thing*> updated) {
        QVariantList ins, upd;
        for (Thing* t : inserted) ins << platform::objectVariant(t);
        for (Thing* t : updated) upd << platform::objectVariant(t);
        return {{TDInsertedObjectsKey, ins}, {TDUpdatedObjectsKey, upd}};
    }
    // A missing key converts to an empty list, so its size is 0.
    static int size(const Notification* n, const QString& key) {
        return int(n->userInfo.value(key).toList().size());
    }

    platform::NotificationCenter center;
    platform::NotificationQueue queue{center};
    TDManagedObjectContextDidChangeNotificationSplitter splitter;
    QObject owner;
    std::vector<Notification> heard;
    // Only their addresses matter: they act as distinct senders.
    int contextA = 0, contextB = 0;
    Thing t1, t2, t3;
};

TEST_F(SplitterTest, ABurstInOnePassIsDeliveredOnceDelayedWithTheUnion) {
    // A zero-time single shot runs all three enqueues within one pass of the event loop, which is
    // what makes them one burst.
    QTimer::singleShot(0, &owner, [this] {
        splitter.enqueueNotifications({QStringLiteral("changed"), &contextA, change({&t1}, {})});
        splitter.enqueueNotifications({QStringLiteral("changed"), &contextA, change({&t2}, {&t1})});
        splitter.enqueueNotifications({QStringLiteral("changed"), &contextA, change({}, {&t3, &t1})});
        // Priority and plain copies are posted at each enqueue, while the delayed ones are still
        // waiting.
        EXPECT_EQ(count(TDLibraryMOCDidChangePriorityNotification, &contextA), 3);
        EXPECT_EQ(count(TDLibraryMOCDidChangeNotification, &contextA), 3);
        EXPECT_EQ(count(TDLibraryMOCDidChangeDelayedNotification, &contextA), 0);
    });
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return count(TDLibraryMOCDidChangeDelayedUntilIdleNotification, &contextA) > 0; }));
    // Lets the delayed notifications of the burst arrive before they are counted.
    testsupport::drainEvents();
    EXPECT_EQ(count(TDLibraryMOCDidChangeDelayedNotification, &contextA), 1);
    EXPECT_EQ(count(TDLibraryMOCDidChangeDelayedUntilIdleNotification, &contextA), 1);
    for (const QString& name :
         {TDLibraryMOCDidChangeDelayedNotification, TDLibraryMOCDidChangeDelayedUntilIdleNotification}) {
        const Notification* n = last(name, &contextA);
        // The union holds inserted t1 and t2, and updated t1 and t3, with t1 counted once even
        // though two changes updated it.
        EXPECT_EQ(size(n, TDInsertedObjectsKey), 2);
        EXPECT_EQ(size(n, TDUpdatedObjectsKey), 2);
    }
    // The priority notification comes before the plain one of the same change.
    EXPECT_EQ(heard.at(0).name, TDLibraryMOCDidChangePriorityNotification);
    EXPECT_EQ(heard.at(1).name, TDLibraryMOCDidChangeNotification);
}

TEST_F(SplitterTest, AChangeAfterDeliveryStartsAFreshAccumulation) {
    splitter.enqueueNotifications({QStringLiteral("changed"), &contextA, change({&t1}, {})});
    // Waiting until the queue is empty ends the first accumulation before the second change
    // arrives.
    ASSERT_TRUE(testsupport::spinUntil([&] { return queue.pendingCount() == 0; }));
    splitter.enqueueNotifications({QStringLiteral("changed"), &contextA, change({&t2}, {})});
    ASSERT_TRUE(testsupport::spinUntil([&] { return queue.pendingCount() == 0; }));
    const Notification* n = last(TDLibraryMOCDidChangeDelayedNotification, &contextA);
    ASSERT_EQ(size(n, TDInsertedObjectsKey), 1);
    // The second delayed notification carries only t2, so nothing from the first change was kept.
    EXPECT_EQ(platform::objectFromVariant(n->userInfo.value(TDInsertedObjectsKey).toList().first()), &t2);
}

TEST_F(SplitterTest, ContextsAccumulateSeparately) {
    splitter.enqueueNotifications({QStringLiteral("changed"), &contextA, change({&t1}, {})});
    splitter.enqueueNotifications({QStringLiteral("changed"), &contextB, change({&t2, &t3}, {})});
    ASSERT_TRUE(testsupport::spinUntil([&] { return queue.pendingCount() == 0; }));
    EXPECT_EQ(count(TDLibraryMOCDidChangeDelayedNotification, &contextA), 1);
    EXPECT_EQ(count(TDLibraryMOCDidChangeDelayedNotification, &contextB), 1);
    // A got one inserted object and B got two, so the two senders' changes were never mixed.
    EXPECT_EQ(size(last(TDLibraryMOCDidChangeDelayedNotification, &contextA), TDInsertedObjectsKey), 1);
    EXPECT_EQ(size(last(TDLibraryMOCDidChangeDelayedNotification, &contextB), TDInsertedObjectsKey), 2);
}

// The union of a burst keeps every element once, objects by identity and other elements by text, and the
// keys changed per object are united without touching what the earlier notifications carried.
TEST_F(SplitterTest, TheDelayedUnionKeepsEachElementOnceAndEveryChangedKey) {
    // Only used as keys, never read through.
    auto* o1 = reinterpret_cast<platform::ManagedObject*>(&t1);
    auto* o2 = reinterpret_cast<platform::ManagedObject*>(&t2);
    const auto withKeys = [](QVariantMap info, const platform::ChangedKeys& keys) {
        info.insert(TDUpdatedKeysKey, QVariant::fromValue(keys));
        return info;
    };
    // Per-object changed keys go in next to the lists; the invalidated entries are plain strings,
    // not objects.
    QVariantMap first = withKeys(change({}, {&t1}), {{o1, {QStringLiteral("title")}}});
    first.insert(TDInvalidatedObjectsKey, QVariantList{QStringLiteral("x-ordello://A/Task/p1")});
    QVariantMap second =
        withKeys(change({&t2}, {&t1}), {{o1, {QStringLiteral("priority")}}, {o2, {QStringLiteral("notes")}}});
    // The first entry repeats the text of the first change's entry, so the union keeps it once.
    second.insert(TDInvalidatedObjectsKey, QVariantList{QStringLiteral("x-ordello://A/Task/p1"),
                                                        QStringLiteral("x-ordello://A/Task/p2")});
    splitter.enqueueNotifications({QStringLiteral("changed"), &contextA, first});
    splitter.enqueueNotifications({QStringLiteral("changed"), &contextA, second});
    ASSERT_TRUE(testsupport::spinUntil([&] { return queue.pendingCount() == 0; }));

    const Notification* delayed = last(TDLibraryMOCDidChangeDelayedNotification, &contextA);
    ASSERT_NE(delayed, nullptr);
    // t1 was updated in both changes but appears once; the repeated invalidated text also counts
    // once, making 2.
    EXPECT_EQ(size(delayed, TDUpdatedObjectsKey), 1);
    EXPECT_EQ(size(delayed, TDInsertedObjectsKey), 1);
    EXPECT_EQ(size(delayed, TDInvalidatedObjectsKey), 2);
    const auto keys = delayed->userInfo.value(TDUpdatedKeysKey).value<platform::ChangedKeys>();
    EXPECT_EQ(keys.value(o1), (QSet<QString>{QStringLiteral("title"), QStringLiteral("priority")}));
    EXPECT_EQ(keys.value(o2), QSet<QString>{QStringLiteral("notes")});
    // The first plain notification still says what its own change was.
    const auto firstKeys = heard.at(1).userInfo.value(TDUpdatedKeysKey).value<platform::ChangedKeys>();
    EXPECT_EQ(firstKeys.value(o1), QSet<QString>{QStringLiteral("title")});
    EXPECT_FALSE(firstKeys.contains(o2));
}

}  // namespace
