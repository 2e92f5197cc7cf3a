#pragma once

#include "platform/notifications/notification.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;
class TDCalendarStoreSyncOperation;
class TDLibrary;
class TDLibraryManager;

namespace platform {
class OperationQueue;
}

// Keeps the open library in step with the calendar store: a pass once a library has loaded and one
// second after tasks change, at most one pass running and one waiting; changes other programs make to
// the calendar folder while no pass runs are applied at once, and remembered as taken in. Made by the
// program's start (before the library opens) and by tests; lives on the main thread.
class TDCalendarStoreSyncManager final : public QObject {
    Q_OBJECT
public:
    // Follows the libraries `libraryManager` opens (not owned; it outlives this manager); one already
    // open is followed without a pass.
    explicit TDCalendarStoreSyncManager(TDLibraryManager* libraryManager, QObject* parent = nullptr);
    // Cancels the passes and waits for the running one.
    ~TDCalendarStoreSyncManager() override;

    // Queues a pass unless one is already waiting. Does not look at the master switch: a pass with it
    // off takes the synced tasks out of the calendars.
    void startSync();
    void cancelSync();
    // (Re)starts the one-second timer, unless the engine itself is changing the library or syncing is off.
    void scheduleSync();
    // Waits until the queued passes are done, running the event loop so their main-thread steps run.
    void waitUntilIdle();
    platform::OperationQueue* syncQueue() const { return m_syncQueue; }
    // The pass queued last (benchmarks read its longest main-thread step).
    std::shared_ptr<TDCalendarStoreSyncOperation> lastOperation() const { return m_lastOperation; }

    bool ignoreManagedObjectContextChange() const { return m_ignoreManagedObjectContextChange; }
    void setIgnoreManagedObjectContextChange(bool ignore) { m_ignoreManagedObjectContextChange = ignore; }

    // Where a pass stands when it tells the pass observer, on the main thread.
    enum class PassStep { Gathered, Fetched };
    // Tests step in at these moments of every pass (another program writing, the library switching).
    using PassObserver = std::function<void(PassStep step, const QString& calendarUid)>;
    void setPassObserver(PassObserver observer) { m_passObserver = std::move(observer); }
    const PassObserver& passObserver() const { return m_passObserver; }

    // The open library the passes work on, and whether a pass made for `library` at `generation` may
    // still touch it: not once the library has ended, told or not, though another library may have come
    // to its address since.
    TDLibrary* library() const { return m_library; }
    quint64 libraryGeneration() const { return m_generation; }
    bool isCurrentLibrary(const TDLibrary* library, quint64 generation) const;
    // Runs one main-thread step of a pass, which waits for it meanwhile.
    void runPassStep(const std::function<void()>& step);
    TDLibraryManager* libraryManager() const { return m_libraryManager; }

    // The library has loaded: its changes are followed, and a first pass takes up what other programs
    // changed while it was closed.
    void libraryDidFinishLoading(TDLibrary* library);
    // The open library is about to go: a pass running or waiting is cancelled, first of all, and the
    // running one is waited for (what a person types or clicks meanwhile is dropped), so that none is
    // left holding the library's objects. Met inside a step of that pass, which cannot end before the
    // step returns, the pass is only cancelled: its next step finds it so.
    void libraryWillEnd();

    // Changes other programs made to the calendar folder (uids of calendar tasks).
    void tasksChangedExternally(const QStringList& inserted, const QStringList& updated,
                                const QStringList& deleted);

private:
    void syncTimerFired();
    void managedObjectContextDidChange(const platform::Notification& notification);
    void groupWillDelete(const platform::Notification& notification);
    void p_followLibrary(TDLibrary* library);
    void p_stopObservingLibrary();

    TDLibrary* p_followedLibrary();
    void p_forgetLibrary();

    TDLibraryManager* m_libraryManager;
    platform::OperationQueue* m_syncQueue;
    QTimer* m_syncTimer;
    TDLibrary* m_library = nullptr;
    // The followed library's context: it goes with the library's objects, and unlike an address it never
    // stands for a library made later.
    QPointer<QObject> m_libraryContext;
    quint64 m_generation = 0;
    int m_passStepsRunning = 0;
    bool m_updatingFromExternalChange = false;
    bool m_ignoreManagedObjectContextChange = false;
    QObject* m_libraryObserver = nullptr;
    PassObserver m_passObserver;
    std::shared_ptr<TDCalendarStoreSyncOperation>
        m_lastOperation;  // owns the observations of the open library
};
