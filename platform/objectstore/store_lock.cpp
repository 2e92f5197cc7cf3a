#include "platform/objectstore/store_lock.h"

#include <utility>

namespace platform {

void StoreLock::lock() {
    m_mutex.lock();
    ++m_depth;
}

bool StoreLock::tryLock() {
    if (!m_mutex.try_lock()) return false;
    ++m_depth;
    return true;
}

void StoreLock::unlock() noexcept {
    const bool last = --m_depth == 0;
    m_mutex.unlock();
    if (!last) return;
    std::function<void()> letGo;
    {
        const std::lock_guard guard(m_letGoMutex);
        letGo = std::exchange(m_letGo, {});
    }
    if (letGo) letGo();
}

void StoreLock::callWhenLetGo(std::function<void()> letGo) {
    const bool asked = static_cast<bool>(letGo);
    {
        const std::lock_guard guard(m_letGoMutex);
        m_letGo = std::move(letGo);
    }
    // Free now, or let go between the caller's failed try and the asking: this unlock tells.
    if (asked && tryLock()) unlock();
}

}  // namespace platform
