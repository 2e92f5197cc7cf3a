/*
 * Tests StoreLock's callWhenLetGo. Another thread holds the lock, possibly twice, and the test
 * releases those holds one at a time. The callback must run once, on the releasing thread, after
 * the last hold ends. On a free lock it runs at once. A later request replaces an earlier one, and
 * an empty request cancels it.
 */
#include "platform/objectstore/store_lock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// Another thread takes the lock `depth` times and lets go of each hold when told.
class OtherHolder {
public:
    // The constructor returns only after every hold is taken, so each test starts with the lock
    // held.
    OtherHolder(platform::StoreLock& lock, int depth)
        : m_thread([this, &lock, depth] {
              for (int i = 0; i < depth; ++i) lock.lock();
              m_held.set_value();
              for (int i = 0; i < depth; ++i) {
                  // Each release waits for its own promise, so the test decides when each hold
                  // ends.
                  m_letGo[i].get_future().wait();
                  lock.unlock();
                  m_unlocked[i].set_value();
              }
          }) {
        m_held.get_future().wait();
    }
    ~OtherHolder() { m_thread.join(); }
    // Lets go of one hold and returns once it is let go.
    void unlockOnce() {
        m_letGo[m_next].set_value();
        // Waiting here means the unlock, and any callback it runs, is finished before unlockOnce
        // returns, so the checks that follow do not race it.
        m_unlocked[m_next++].get_future().wait();
    }
    std::thread::id id() const { return m_thread.get_id(); }

private:
    std::promise<void> m_held;
    // Two slots each, so depth may be at most 2.
    std::promise<void> m_letGo[2];
    std::promise<void> m_unlocked[2];
    int m_next = 0;
    std::thread m_thread;
};

TEST(StoreLockTest, TellsOnceWhenTheLastHoldIsLetGoOnTheThreadThatLetsGo) {
    platform::StoreLock lock;
    OtherHolder holder(lock, 2);
    EXPECT_FALSE(lock.tryLock());
    int told = 0;
    std::thread::id toldOn;
    lock.callWhenLetGo([&] {
        ++told;
        toldOn = std::this_thread::get_id();
    });
    holder.unlockOnce();
    EXPECT_EQ(told, 0) << "still held once";
    holder.unlockOnce();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(toldOn, holder.id());
    // The callback ran once and is not run again by this later hold and release.
    ASSERT_TRUE(lock.tryLock());
    lock.unlock();
    EXPECT_EQ(told, 1) << "asked for once, told once";
}

TEST(StoreLockTest, AFreeLockTellsAtOnceAndAHoldOfThisThreadWhenItEnds) {
    platform::StoreLock lock;
    int told = 0;
    lock.callWhenLetGo([&told] { ++told; });
    EXPECT_EQ(told, 1);

    lock.lock();
    lock.callWhenLetGo([&told] { ++told; });
    EXPECT_EQ(told, 1) << "this thread still holds it";
    lock.unlock();
    EXPECT_EQ(told, 2);
}

TEST(StoreLockTest, AskingAgainReplacesAndAnEmptyAskCancels) {
    platform::StoreLock lock;
    int first = 0;
    int second = 0;
    {
        OtherHolder holder(lock, 1);
        lock.callWhenLetGo([&first] { ++first; });
        lock.callWhenLetGo([&second] { ++second; });
        holder.unlockOnce();
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    {
        OtherHolder holder(lock, 1);
        lock.callWhenLetGo([&first] { ++first; });
        lock.callWhenLetGo({});
        holder.unlockOnce();
    }
    EXPECT_EQ(first, 0);
}

}  // namespace
