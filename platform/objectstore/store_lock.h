#pragma once

#include <functional>
#include <mutex>

namespace platform {

// A store's lock: recursive, taken by every thread that reaches the store. It tells, once, when its
// holders have all let it go, so that whoever found it held waits for that instead of asking again and
// again. A standard library mutex, which the thread sanitizer follows.
class StoreLock {
public:
    void lock();
    bool tryLock();
    // The last holder to let go calls what was asked for with callWhenLetGo, on its own thread.
    void unlock() noexcept;
    // Calls `letGo` once no thread holds the lock: on the thread that lets it go last, or at once on this
    // one when it is free now. Replaces what was asked for before; an empty function asks for nothing.
    void callWhenLetGo(std::function<void()> letGo);

private:
    std::recursive_mutex m_mutex;
    int m_depth = 0;  // under m_mutex
    std::mutex m_letGoMutex;
    std::function<void()> m_letGo;  // under m_letGoMutex
};

}  // namespace platform
