// Opening a library that holds one chain of sub-tasks thousands deep: under a task completed today every
// task of the chain is in Today, whose sums are worked out when it wakes; under an open task none is.
// The two opens should cost about the same.
#include "bench/bench_support.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

enum class Top { Completed, Open };

// Where the packages lie: a folder of this process, or the one ORDELLO_BENCH_STORE_DIR names, where a
// package an earlier process made is opened as it is (so two builds of the program open the same one;
// one made on an earlier day runs the day's upkeep at every open).
QString packageFolder() {
    static QTemporaryDir own;
    const QString given = qEnvironmentVariable("ORDELLO_BENCH_STORE_DIR");
    return given.isEmpty() ? own.path() : given;
}

// The package of a library made through the model: a list, a task in it and a chain of `depth` sub-tasks
// below it, each task filled (titled, completed or not) and given its subtask before it joins its own
// parent, as a pasted tree is filled, all in one event-loop pass; then the library closed. (One edit per
// pass would cost a walk over the chain at each: adding at the bottom carries the sums up to the top,
// adding at the top tells the smart folders of every task below.) Made once per process; empty when it
// could not be.
QString deepChainPackage(int depth, Top top) {
    static QMap<QPair<int, Top>, QString> packages;
    const auto key = qMakePair(depth, top);
    if (packages.contains(key)) return packages.value(key);
    const QString package =
        QDir(packageFolder())
            .filePath(QStringLiteral("Deep %1 %2.odllibrary")
                          .arg(depth)
                          .arg(top == Top::Completed ? QStringLiteral("completed") : QStringLiteral("open")));
    if (QFileInfo::exists(package)) {
        packages.insert(key, package);
        return package;
    }
    // No autosave while it is made: it is saved once, at the close.
    platform::UserDefaults::standard().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
    TDLibraryManager manager(package);
    if (!manager.createLibrary().ok()) return {};
    TDLibrary* library = manager.library();
    // The undo stack would keep every step of the making.
    manager.undoManager()->disableUndoRegistration();
    TDList* list = library->createList(QStringLiteral("Deep"), library->foldersGroup());
    manager.managedObjectContext()->processPendingChanges();
    QCoreApplication::processEvents();
    TDTask* below = nullptr;
    for (int i = depth; i >= 0; --i) {
        TDTask* task = library->createOrphanTask();
        task->setTitle(i == 0 ? QStringLiteral("Top of the chain") : QStringLiteral("Step %1").arg(i));
        if (top == Top::Completed) task->setCompleted(true);
        if (below) task->addSubtasks({below});
        below = task;
    }
    (void)list->orderedTasks()->addObject(below);
    manager.managedObjectContext()->processPendingChanges();
    QCoreApplication::processEvents();
    manager.undoManager()->enableUndoRegistration();
    if (!manager.close().ok()) return {};
    packages.insert(key, package);
    return package;
}

// The open as the program's start makes it, on a day whose upkeep was done when the library was made.
void openDeepChain(benchmark::State& state, Top top) {
    const int depth = int(state.range(0));
    const QString package = deepChainPackage(depth, top);
    if (package.isEmpty()) {
        state.SkipWithError("could not make the library");
        return;
    }
    qint64 todayTasks = 0;
    for (auto _ : state) {
        auto manager = std::make_unique<TDLibraryManager>(package);
        const Result<TDLibrary*> loaded = manager->loadLibrary();
        state.PauseTiming();
        if (!loaded.ok()) {
            state.SkipWithError("could not open the library");
            break;
        }
        todayTasks = (*loaded)->todayGroup()->taskCount();
        manager->closeDiscardingChanges();
        manager.reset();
        state.ResumeTiming();
    }
    state.counters["todayTasks"] = double(todayTasks);
}

// The upkeep the first open of a day runs (recurring tasks made, every smart folder reloaded) over the
// chain under a task completed today: Today takes every task of the chain at once.
void dayUpkeepOverDeepChain(benchmark::State& state) {
    const QString package = deepChainPackage(int(state.range(0)), Top::Completed);
    if (package.isEmpty()) {
        state.SkipWithError("could not make the library");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<TDLibraryManager>(package);
        if (!manager->loadLibrary().ok()) {
            state.SkipWithError("could not open the library");
            break;
        }
        // Today's memberships dropped, as yesterday's upkeep would have left them.
        TDGroup* today = manager->library()->todayGroup();
        today->removeObjects(QStringLiteral("tasks"), today->objectList(QStringLiteral("tasks")));
        manager->managedObjectContext()->processPendingChanges();
        manager->setOption(QVariant(), QStringLiteral("lastDateDependentDataChangedDate"));
        state.ResumeTiming();
        manager->changeObjectsAfterDateChangeIfNecessary(TDLibraryManager::SmartFolderReload::Synchronous);
        state.PauseTiming();
        state.counters["todayTasks"] = double(today->taskCount());
        manager->closeDiscardingChanges();
        manager.reset();
        state.ResumeTiming();
    }
}

void BM_OpenDeepChainUnderCompletedTask(benchmark::State& state) {
    openDeepChain(state, Top::Completed);
}
BENCHMARK(BM_OpenDeepChainUnderCompletedTask)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_OpenDeepChainUnderOpenTask(benchmark::State& state) {
    openDeepChain(state, Top::Open);
}
BENCHMARK(BM_OpenDeepChainUnderOpenTask)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_DayUpkeepOverDeepChainUnderCompletedTask(benchmark::State& state) {
    dayUpkeepOverDeepChain(state);
}
BENCHMARK(BM_DayUpkeepOverDeepChainUnderCompletedTask)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
