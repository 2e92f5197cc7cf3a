/*
 * Tests that saves asked to wait for a busy store coordinator do not keep trying the lock, run as
 * a single save for every waiting caller once the lock is let go, and answer "not saved" exactly
 * once if the library ends first. A helper holds the store's lock on a thread of its own, so the
 * manager's requests must wait. Callbacks record what each caller heard, and the fixture counts
 * the saves that happen.
 */
#include "tests/store/library_manager_fixture.h"

#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "platform/objectstore/persistent_store_coordinator.h"

#include <QElapsedTimer>
#include <QObject>

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace storetest {
namespace {

using LibrarySaveWhenFreeTest = LibraryManagerTest;

// The store's lock held by a thread of its own, outside the manager's queues, until release().
class StoreHeldElsewhere {
public:
    // Returns only after the helper thread has taken the lock, so any code after construction
    // meets a held store. The thread then blocks on m_letGo and unlocks once release() sets it.
    explicit StoreHeldElsewhere(platform::PersistentStoreCoordinator& store)
        : m_holder([this, &store] {
              store.lock();
              m_locked.set_value();
              m_letGo.get_future().wait();
              store.unlock();
          }) {
        m_locked.get_future().wait();
    }
    // Releasing comes before joining, since the thread cannot finish while it is still waiting on
    // m_letGo.
    ~StoreHeldElsewhere() {
        release();
        m_holder.join();
    }
    void release() {
        // The flag lets release() be called twice, first by a test and then by the destructor. A
        // promise's value can be set only once, and a second set_value throws std::future_error.
        if (m_released) return;
        m_released = true;
        m_letGo.set_value();
    }

private:
    std::promise<void> m_locked;
    std::promise<void> m_letGo;
    bool m_released = false;
    // Declared after the promises and the flag because members are built in declaration order, and
    // the thread's lambda uses them as soon as it starts.
    std::thread m_holder;
};

// Inserts a List with the given title and processes pending changes at once, so the context has
// registered the insertion before the caller goes on.
void addWaitingList(TDLibraryManager& manager, const QString& title) {
    manager.managedObjectContext()
        ->insertObject(QStringLiteral("List"))
        ->setValue(QStringLiteral("title"), title);
    manager.managedObjectContext()->processPendingChanges();
}

// True when any of the library's lists carries exactly this title.
bool holdsList(TDLibrary& library, const QString& title) {
    const QList<TDGroup*> lists = library.allLists();
    return std::any_of(lists.cbegin(), lists.cend(),
                       [&title](const TDGroup* list) { return list->title() == title; });
}

// Counts non-overlapping matches, because each search resumes just past the previous match. For
// example, "aaaa" holds "aa" twice, at 0 and 2, not three times.
int occurrencesIn(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST_F(LibrarySaveWhenFreeTest, ASaveWaitingForTheStoreRunsOnceItIsLetGoWithoutAskingMeanwhile) {
    createLibrary();
    addWaitingList(*manager, QStringLiteral("Typed before Back Up Now"));
    startCountingSaves();
    StoreHeldElsewhere held(*manager->persistentStoreCoordinator());

    QObject backUpNow;
    QObject syncNow;
    // This receiver is destroyed while its save waits, which checks that a callback tied to a
    // receiver that is gone is dropped.
    auto gone = std::make_unique<QObject>();
    std::vector<bool> backUpNowHeard;
    std::vector<bool> syncNowHeard;
    bool goneHeard = false;
    // stderr is captured so the test can count how often the lock was tried and refused during the
    // wait.
    testing::internal::CaptureStderr();
    manager->saveLibraryWhenStoreIsFree(&backUpNow, [&](bool saved) { backUpNowHeard.push_back(saved); });
    manager->saveLibraryWhenStoreIsFree(&syncNow, [&](bool saved) { syncNowHeard.push_back(saved); });
    manager->saveLibraryWhenStoreIsFree(gone.get(), [&](bool) { goneHeard = true; });
    gone.reset();
    // Long enough for several rounds of asking the lock at any pace a poll would take.
    QElapsedTimer waited;
    waited.start();
    testsupport::spinUntil([&waited] { return waited.hasExpired(600); });
    const std::string log = testing::internal::GetCapturedStderr();
    // One refusal across three requests and 600 ms means only the first request tried the lock.
    // The others queued behind it, and nothing tried again until the store was let go.
    EXPECT_EQ(occurrencesIn(log, "Could not lock persistent store coordinator"), 1)
        << "the held store was asked for again while nothing let it go:\n"
        << log;
    EXPECT_TRUE(backUpNowHeard.empty());
    EXPECT_TRUE(syncNowHeard.empty());
    EXPECT_EQ(saves, 0);

    held.release();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !backUpNowHeard.empty() && !syncNowHeard.empty(); }));
    // Draining events after both answers arrive lets any duplicate answer show up before the
    // exact-vector checks below.
    testsupport::drainEvents();
    EXPECT_EQ(backUpNowHeard, std::vector<bool>{true});
    EXPECT_EQ(syncNowHeard, std::vector<bool>{true});
    EXPECT_FALSE(goneHeard) << "a receiver that went is told nothing";
    // A single save serves both waiting callers.
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
    EXPECT_TRUE(delegate.errors.isEmpty());
}

// However the library ends while its save waits, the caller hears once that it was not saved, and
// the wait touches neither the library that went nor the one opened after it.
TEST_F(LibrarySaveWhenFreeTest, ALibraryThatEndsWhileItsSaveWaitsAnswersNotSaved) {
    struct Case {
        const char* way;
        bool announced;  // a switch or a restore: told before the store is let go
        bool savedByItsEnd;
        std::function<void(TDLibraryManager&)> end;
    };
    // The switch and the close end the same way, through close(). Only the announcement made while
    // the store is held sets them apart.
    const std::vector<Case> cases{
        {"a switch", true, true, [](TDLibraryManager& m) { EXPECT_TRUE(m.close().ok()); }},
        {"a close", false, true, [](TDLibraryManager& m) { EXPECT_TRUE(m.close().ok()); }},
        {"a close that discards", false, false, [](TDLibraryManager& m) { m.closeDiscardingChanges(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // When a manager exists from an earlier case, its library is reopened; otherwise a library
        // is created.
        if (manager)
            ASSERT_TRUE(manager->loadLibrary().ok());
        else
            createLibrary();
        const QString waiting = QStringLiteral("Waiting through ") + QLatin1String(c.way);
        addWaitingList(*manager, waiting);
        std::vector<bool> heard;
        QObject caller;
        {
            StoreHeldElsewhere held(*manager->persistentStoreCoordinator());
            manager->saveLibraryWhenStoreIsFree(&caller, [&heard](bool saved) { heard.push_back(saved); });
            if (c.announced) {
                manager->announceActiveLibraryWillChange();
                EXPECT_EQ(heard, std::vector<bool>{false}) << "told before the end's steps";
            }
        }
        c.end(*manager);
        // Exactly one false, even for a switch whose announcement already answered: the end itself
        // must not answer again.
        EXPECT_EQ(heard, std::vector<bool>{false});

        ASSERT_TRUE(manager->loadLibrary().ok());
        // close() saves the waiting list along with the library, while closeDiscardingChanges
        // drops it.
        EXPECT_EQ(holdsList(*manager->library(), waiting), c.savedByItsEnd);
        addWaitingList(*manager, QStringLiteral("Next library's"));
        testsupport::drainEvents();
        EXPECT_EQ(heard, std::vector<bool>{false}) << "answered once";
        // The reopened library still has unsaved changes, which shows the old wait never ran a
        // save against it.
        EXPECT_TRUE(manager->managedObjectContext()->hasChanges()) << "the wait saved the next library";
        manager->closeDiscardingChanges();
    }
}

}  // namespace
}  // namespace storetest
