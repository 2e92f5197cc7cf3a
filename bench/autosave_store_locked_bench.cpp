// An autosave while another connection (as another process would) holds the store file's write lock,
// against the same autosave with the store free: the longest stretch in which the main thread could not
// draw, from the autosave timer's firing to its answer. A save that meets the lock is rescheduled at
// once, so the stall it leaves is of the size of a free save's, not of the store's busy time-out.
#include "bench/bench_support.h"
#include "bench/main_thread_slices.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "store/library_manager.h"
#include "tests/support/store_file_write_lock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int kAutosaveLibraryTasks = 10000;

bool spinUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(60000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// A library of its own with a short autosave delay, whose autosave timer's firings are counted.
class AutosaveBench {
public:
    AutosaveBench()
        : m_previousDelay(platform::UserDefaults::standard().value(QStringLiteral("libraryAutosaveDelay"))),
          m_open(benchNewLibraryPackageWithTasks(m_folder.path(), kAutosaveLibraryTasks)) {
        platform::UserDefaults::standard().setValue(QStringLiteral("libraryAutosaveDelay"), 0.005);
        if (!m_open.isOpen()) return;
        const QList<TDTask*> tasks = manager().library()->allTasks();
        m_task = tasks.value(tasks.size() / 2);
        // The first edit makes the autosave timer; each later save reuses it.
        if (!m_task || !edit() || !spinUntil([this] { return manager().isSaveScheduled(); })) return;
        for (QTimer* timer : manager().findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            if (timer->isActive() && timer->isSingleShot()) m_timer = timer;
        if (!m_timer || !spinUntil([this] { return !hasChanges(); })) {
            m_timer = nullptr;
            return;
        }
        // Connected after the manager's own slot, so it runs once the save has answered.
        QObject::connect(m_timer, &QTimer::timeout, &m_counting, [this] { ++m_firings; });
    }
    ~AutosaveBench() {
        if (m_open.isOpen()) manager().closeDiscardingChanges();
        platform::UserDefaults::standard().setValue(QStringLiteral("libraryAutosaveDelay"), m_previousDelay);
    }

    bool isReady() const { return m_timer != nullptr; }
    TDLibraryManager& manager() { return m_open.manager(); }
    bool hasChanges() { return manager().managedObjectContext()->hasChanges(); }

    // One edit, then the main thread's longest stall until the autosave timer has fired and its save
    // answered; false when it never fired.
    bool editAndAutosave(double& longestMilliseconds) {
        const int firings = m_firings;
        BenchMainThreadSlices slices;
        if (!edit() || !spinUntil([&] { return m_firings > firings; })) return false;
        longestMilliseconds = std::max(longestMilliseconds, slices.longestMilliseconds());
        return true;
    }
    // The rescheduled autosave once the store is free again, watched the same way.
    bool autosaveAfterRelease(double& longestMilliseconds) {
        BenchMainThreadSlices slices;
        if (!spinUntil([this] { return !hasChanges(); })) return false;
        longestMilliseconds = std::max(longestMilliseconds, slices.longestMilliseconds());
        return true;
    }

private:
    bool edit() {
        m_task->setTitle(QStringLiteral("edited %1").arg(++m_edits));
        manager().managedObjectContext()->processPendingChanges();
        return hasChanges();
    }

    QTemporaryDir m_folder;
    QVariant m_previousDelay;
    BenchOpenLibrary m_open;
    TDTask* m_task = nullptr;
    QTimer* m_timer = nullptr;
    QObject m_counting;
    int m_firings = 0;
    int m_edits = 0;
};

void BM_AutosaveStoreFree(benchmark::State& state) {
    AutosaveBench bench;
    if (!bench.isReady()) return state.SkipWithError("could not set up the library");
    double longest = 0;
    for (auto _ : state) {
        if (!bench.editAndAutosave(longest)) return state.SkipWithError("the autosave never fired");
        if (bench.hasChanges()) return state.SkipWithError("the autosave did not save");
    }
    state.counters["longest_block_ms"] = longest;
}
BENCHMARK(BM_AutosaveStoreFree)->Unit(benchmark::kMillisecond)->Iterations(20);

// Each round: the lock taken, an edit, its autosave (timed); then, untimed, the lock let go and the
// rescheduled autosave that writes the edit, which is a save with the store free.
void BM_AutosaveStoreHeldElsewhere(benchmark::State& state) {
    AutosaveBench bench;
    if (!bench.isReady()) return state.SkipWithError("could not set up the library");
    const QString storePath = bench.manager().persistentStoreCoordinator()->storePath();
    double longestHeld = 0;
    double longestFree = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto held = std::make_unique<testsupport::StoreFileWriteLock>(storePath);
        if (!held->isHeld()) return state.SkipWithError("could not lock the store file");
        state.ResumeTiming();
        if (!bench.editAndAutosave(longestHeld)) return state.SkipWithError("the autosave never fired");
        state.PauseTiming();
        if (!bench.hasChanges()) return state.SkipWithError("the autosave saved through the lock");
        held.reset();
        if (!bench.autosaveAfterRelease(longestFree))
            return state.SkipWithError("the rescheduled autosave never saved");
        state.ResumeTiming();
    }
    state.counters["longest_block_ms"] = longestHeld;
    state.counters["free_longest_block_ms"] = longestFree;
    if (longestFree > 0) state.counters["ratio_to_free_autosave"] = longestHeld / longestFree;
}
BENCHMARK(BM_AutosaveStoreHeldElsewhere)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
