/*
 * Each wait takes a new number in m_wait. The store's callback, through the queued storeWasLetGo
 * signal, and the single-shot timer both end in p_waitEnded, which acts only while a wait is open
 * and its number still matches.
 */
#include "store/store_release_waiter.h"

#include "platform/objectstore/persistent_store_coordinator.h"

#include <utility>

TDStoreReleaseWaiter::TDStoreReleaseWaiter(QObject* parent) : QObject(parent) {
    connect(this, &TDStoreReleaseWaiter::storeWasLetGo, this, &TDStoreReleaseWaiter::p_waitEnded,
            Qt::QueuedConnection);
    m_otherConnection.setSingleShot(true);
    connect(&m_otherConnection, &QTimer::timeout, this, [this] { p_waitEnded(m_wait); });
}

void TDStoreReleaseWaiter::waitFor(platform::PersistentStoreCoordinator& store,
                                   std::function<void()> released) {
    m_released = std::move(released);
    // A wait already open keeps its number and its source, whether store or timer; only the answer
    // is replaced.
    if (m_waiting) return;
    m_waiting = true;
    const quint64 wait = ++m_wait;
    store.callWhenUnlocked([this, wait] { Q_EMIT storeWasLetGo(wait, QPrivateSignal()); });
}

void TDStoreReleaseWaiter::waitForOtherConnection(int milliseconds, std::function<void()> released) {
    m_released = std::move(released);
    if (m_waiting) return;
    m_waiting = true;
    ++m_wait;
    m_otherConnection.start(milliseconds);
}

void TDStoreReleaseWaiter::cancel(platform::PersistentStoreCoordinator& store) {
    m_released = {};
    if (!m_waiting) return;
    m_waiting = false;
    // A new number makes a release signal already queued for the dropped wait match nothing in
    // p_waitEnded.
    ++m_wait;
    m_otherConnection.stop();
    store.callWhenUnlocked({});
}

void TDStoreReleaseWaiter::p_waitEnded(quint64 wait) {
    if (wait != m_wait || !m_waiting) return;
    // m_waiting is cleared and the answer is moved out before the call, so a wait the answer
    // starts is not cleared by this one ending.
    m_waiting = false;
    // The answer may wait again.
    if (const std::function<void()> released = std::exchange(m_released, {})) released();
}
