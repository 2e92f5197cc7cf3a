#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace platform {
class PersistentStoreCoordinator;
}  // namespace platform

// Tells this object's thread when the other threads have let go of a store's lock, which the lock itself
// reports as it is let go: nobody asks it again and again meanwhile; or, for a store file locked by
// another connection, when it is time to try again. One wait at a time; asking while one runs only
// replaces its answer.
class TDStoreReleaseWaiter final : public QObject {
    Q_OBJECT
public:
    explicit TDStoreReleaseWaiter(QObject* parent = nullptr);

    // Calls `released` on this object's thread once the store's lock has been let go (at once, through
    // the event loop, when it is free now).
    void waitFor(platform::PersistentStoreCoordinator& store, std::function<void()> released);
    // For a store file locked by another connection (another process), whose release nothing here
    // hears of: calls `released` after `milliseconds`, for the caller to try again then.
    void waitForOtherConnection(int milliseconds, std::function<void()> released);
    bool isWaiting() const { return m_waiting; }
    // Drops the wait and its answer: the store may go then.
    void cancel(platform::PersistentStoreCoordinator& store);

Q_SIGNALS:
    // From the thread that let the lock go, queued to this object's: the wait numbered `wait` is over.
    // A signal rather than a posted function: the thread sanitizer cannot follow Qt's event queue, and
    // a function made on that thread and run on this one would read as a race.
    void storeWasLetGo(quint64 wait, QPrivateSignal);

private:
    void p_waitEnded(quint64 wait);

    std::function<void()> m_released;
    QTimer m_otherConnection;
    bool m_waiting = false;
    // Numbers the waits, so that the news of one cancelled arrives for none.
    quint64 m_wait = 0;
};
