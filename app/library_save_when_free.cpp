#include "app/library_save_when_free.h"

#include "platform/base/log.h"
#include "store/library_manager.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

// A store held from outside the queues is asked again at this interval.
constexpr std::chrono::milliseconds kSaveWaitRetryInterval{100};

// One waiting save: it lives under the receiver, so a receiver that goes takes the wait with it.
class SaveWaiter final : public QObject {
public:
    SaveWaiter(TDLibraryManager& manager, QObject* receiver, std::function<void(bool)> done)
        : QObject(receiver), m_manager(&manager), m_done(std::move(done)) {
        // A library that ends is saved by its end; what waited for it has nothing left to do.
        connect(&manager, &TDLibraryManager::activeLibraryWillChange, this, [this] {
            logWithLevel(TDLogInfo, "INFO", "The library ended while its save waited for the store");
            p_finish(false);
        });
    }

    void waitForQueues() {
        const QPointer<SaveWaiter> self(this);
        m_manager->finishPendingOperationsInBackground([self] {
            if (self) self->p_tryAgain();
        });
    }

private:
    void p_tryAgain() {
        if (m_finished || !m_manager || !m_manager->library()) {
            p_finish(false);
            return;
        }
        switch (m_manager->saveLibraryOrReschedule()) {
            case TDLibrarySaveOutcome::Saved:
                p_finish(true);
                return;
            case TDLibrarySaveOutcome::Failed:
                p_finish(false);
                return;
            case TDLibrarySaveOutcome::Rescheduled:
                // Held by something outside the operation queues: ask again shortly.
                QTimer::singleShot(kSaveWaitRetryInterval, this, [this] { p_tryAgain(); });
                return;
        }
    }

    void p_finish(bool saved) {
        if (m_finished) return;
        m_finished = true;
        deleteLater();
        if (m_done) m_done(saved);
    }

    QPointer<TDLibraryManager> m_manager;
    std::function<void(bool)> m_done;
    bool m_finished = false;
};

}  // namespace

void TDSaveLibraryWhenFree(TDLibraryManager& manager, QObject* receiver,
                           std::function<void(bool saved)> done) {
    switch (manager.saveLibraryOrReschedule()) {
        case TDLibrarySaveOutcome::Saved:
            if (done) done(true);
            return;
        case TDLibrarySaveOutcome::Failed:
            if (done) done(false);
            return;
        case TDLibrarySaveOutcome::Rescheduled:
            break;
    }
    logWithLevel(TDLogInfo, "INFO", "The library is busy; it is saved once the running operations let go");
    (new SaveWaiter(manager, receiver, std::move(done)))->waitForQueues();
}
