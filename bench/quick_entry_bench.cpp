// Quick entry over a large library: from the hot key's toggle to the title editor having the keyboard,
// without the fade, the first time (the panel made over the shown main window) and later; and Done
// filing twenty tasks, against one ordinary save.
#include "app/gui/main_window.h"
#include "app/gui/main_window_with_model.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "auxiliary/quick_entry_model.h"
#include "auxiliary/quick_entry_window_controller.h"
#include "bench/bench_support.h"
#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "taskviews/tasks_controller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

struct PanelOverLibrary {
    QTemporaryDir settings;
    platform::UserDefaults defaults;
    std::unique_ptr<BenchOpenLibrary> open;
    TDMainWindowWithModel window;
    std::unique_ptr<TDQuickEntryWindow> panel;

    // With `withWindow`, the main window is up over the library first, as when a person presses the
    // hot key.
    PanelOverLibrary(int taskCount, bool withWindow)
        : defaults(settings.filePath(QStringLiteral("quick.conf"))) {
        platform::UserDefaults::setStandard(&defaults);
        open = std::make_unique<BenchOpenLibrary>(taskCount);
        if (!withWindow || !open->isOpen()) return;
        window = TDMakeMainWindow(open->manager());
        window->showMainWindow();
        window->resize(1000, 700);
        QCoreApplication::processEvents();
    }
    ~PanelOverLibrary() {
        panel.reset();
        window.reset();
        open.reset();
        platform::UserDefaults::setStandard(nullptr);
    }
    // What the toggle does the first time: the panel made, then opened.
    bool makeAndOpen() {
        panel = TDQuickEntryWindow::make(std::make_unique<TDQuickEntryModel>(open->manager()));
        return panel && openPanel();
    }
    bool openPanel() {
        panel->controller().showWindowWithAnimation(false, false);
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        return focus && panel->isAncestorOf(focus) && panel->controller().tasksController().isEditingTitle();
    }
    // The panel closed and gone, as when its library's scope ends.
    void closeAndForget() {
        panel->controller().cancel();
        QCoreApplication::processEvents();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void typeTasks(int count) {
        TDQuickEntryWindowController& controller = panel->controller();
        TDOrderedCollection* scratch = controller.scratchList()->orderedTasks();
        TDLibrary* library = controller.managedObjectContext().library();
        controller.tasksController().finishEditing();
        for (int i = 0; i < count; ++i) {
            TDTask* task =
                i == 0 ? dynamic_cast<TDTask*>(scratch->objectAtIndex(0)) : library->createOrphanTask();
            task->setTitle(QStringLiteral("typed task %1").arg(i));
            if (i > 0) (void)scratch->insertObject(task, i);
        }
        controller.managedObjectContext().processPendingChanges();
    }
};

// The first opening as a person meets it: the main window shown over the library, then the panel made
// and opened; every iteration makes a fresh panel. What is made once per process is met only by the
// process's very first panel: the counter first_in_process_ms tells that one (the same in every run).
void BM_QuickEntryFirstOpen(benchmark::State& state) {
    PanelOverLibrary shown(int(state.range(0)), true);
    if (!shown.open->isOpen() || !shown.window) return state.SkipWithError("could not show the window");
    static double firstInProcess = -1;
    for (auto _ : state) {
        QElapsedTimer first;
        first.start();
        if (!shown.makeAndOpen())
            return state.SkipWithError("the first opening left the title editor without focus");
        if (firstInProcess < 0) firstInProcess = double(first.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        shown.closeAndForget();
        state.ResumeTiming();
    }
    state.counters["first_in_process_ms"] = firstInProcess;
}
BENCHMARK(BM_QuickEntryFirstOpen)->Arg(10000)->Unit(benchmark::kMillisecond);

// Later openings of the same panel, after a Cancel.
void BM_QuickEntryOpen(benchmark::State& state) {
    PanelOverLibrary shown(int(state.range(0)), true);
    if (!shown.open->isOpen() || !shown.window) return state.SkipWithError("could not show the window");
    if (!shown.makeAndOpen())
        return state.SkipWithError("the first opening left the title editor without focus");
    for (auto _ : state) {
        state.PauseTiming();
        shown.panel->controller().cancel();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown.openPanel()) return state.SkipWithError("the title editor did not get the focus");
    }
}
BENCHMARK(BM_QuickEntryOpen)->Arg(10000)->Unit(benchmark::kMillisecond);

// Done filing twenty tasks and the save that follows, as a ratio to a save of one edited title.
void BM_QuickEntryDone(benchmark::State& state) {
    PanelOverLibrary shown(10000, false);
    if (!shown.open->isOpen() || !shown.makeAndOpen())
        return state.SkipWithError("could not open quick entry");
    TDLibraryManager& manager = shown.open->manager();
    TDTask* edited = manager.library()->allTasks().value(0);
    double filing = 0;
    double oneSave = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (edited) edited->setTitle(QStringLiteral("edited %1").arg(round++));
        QElapsedTimer save;
        save.start();
        manager.saveLibrary();
        oneSave += double(save.nsecsElapsed());
        if (!shown.panel->controller().isOpen()) shown.openPanel();
        shown.typeTasks(int(state.range(0)));
        state.ResumeTiming();
        QElapsedTimer done;
        done.start();
        shown.panel->controller().done();
        manager.saveLibrary();
        filing += double(done.nsecsElapsed());
    }
    if (oneSave > 0) state.counters["ratio_to_one_save"] = filing / oneSave;
}
BENCHMARK(BM_QuickEntryDone)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
