// A long list shown in the outline: one key typed into Filter by Title, and Ctrl+Z of a command on one
// task, each until the outline is drawn again at a window's height; the key against the floor of the
// plain scan of as many titles for the text.
#include "bench/bench_ratios.h"
#include "bench/bench_shown_list.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

const QSize kOutlineSize(900, 700);

// A key costs what it changes: about one scan of the titles, and as much more for ten times the tasks.
const BenchTarget kFilterOverScan("BM_FilterByTitleKeystroke/10000", "BM_ScanTitlesFloor/10000", 10);
const BenchTarget kFilterGrowth("BM_FilterByTitleKeystroke/10000", "BM_FilterByTitleKeystroke/1000", 12);
// Undoing one task's change costs about what typing a letter into a title costs.
const BenchTarget kUndoOverTyping("BM_UndoCompleteOne/10000", "BM_TypeTitleKeystroke/10000", 40);

QString filteredTitle(int index) {
    return QStringLiteral("Filtered task %1 with a title of usual length").arg(index);
}

// The texts in the field after each key: "5", "55", Backspace, Backspace.
const std::array<QString, 4> kTypedTexts{QStringLiteral("5"), QStringLiteral("55"), QStringLiteral("5"),
                                         QString()};

// The list shown in an outline as the window shows it, drawn once.
struct ShownOutline {
    // No save in the middle of a measurement: a person waits for none after a key or an undo.
    struct NoAutosave {
        NoAutosave() {
            platform::UserDefaults::standard().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
        }
    } noSaveMeanwhile;
    BenchShownList shown;
    std::unique_ptr<TDTasksView> view;

    explicit ShownOutline(int count)
        : noSaveMeanwhile(), shown(QStringLiteral("Filtered"), count, [](TDTask& task, int i) {
              task.setTitle(filteredTitle(i));
              if (i % 7 == 0) task.setNotesString(QStringLiteral("A note on task %1").arg(i));
          }) {
        if (!shown.ready) return;
        view = shown.newView(kOutlineSize);
        shown.controller->setPresentation(view.get());
        shown.controller->setMode(TDTasksMode::Outline);
        draw();
    }
    ~ShownOutline() {
        if (shown.controller) shown.controller->setPresentation(nullptr);
        view.reset();
    }

    // What follows on the event loop, as the window's: the rows laid out and those in sight painted once.
    void draw() { QCoreApplication::processEvents(); }
};

void BM_FilterByTitleKeystroke(benchmark::State& state) {
    ShownOutline outline(int(state.range(0)));
    if (!outline.view) return state.SkipWithError("could not show the list");
    TDTasksController& controller = *outline.shown.controller;
    size_t key = 0;
    for (auto _ : state) {
        controller.setTitleFilterString(kTypedTexts[key]);
        outline.draw();
        key = (key + 1) % kTypedTexts.size();
    }
    controller.setTitleFilterString(QString());
}
BENCHMARK(BM_FilterByTitleKeystroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The least a filter key can cost: every title scanned once for the text.
void BM_ScanTitlesFloor(benchmark::State& state) {
    std::vector<QString> titles;
    for (int i = 0; i < int(state.range(0)); ++i) titles.push_back(filteredTitle(i));
    size_t key = 0;
    for (auto _ : state) {
        qsizetype matches = 0;
        for (const QString& title : titles) matches += title.contains(kTypedTexts[key], Qt::CaseInsensitive);
        benchmark::DoNotOptimize(matches);
        key = (key + 1) % kTypedTexts.size();
    }
}
BENCHMARK(BM_ScanTitlesFloor)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Ctrl+Z of a command on one task in the middle of the list (timed), then its redo (counted apart):
// each iteration takes the next task down.
template <class Command>
void timeUndoOfOne(benchmark::State& state, Command command) {
    ShownOutline outline(int(state.range(0)));
    if (!outline.view) return state.SkipWithError("could not show the list");
    TDTasksController& controller = *outline.shown.controller;
    platform::UndoManager* undo = controller.undoManager();
    if (!undo) return state.SkipWithError("no undo");
    undo->removeAllActions();
    TDTaskTreeModel& model = *outline.shown.model;
    int row = model.rowCount() / 2;
    double redoSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        row = row + 2 < model.rowCount() ? row + 1 : 1;
        controller.setSelection({model.index(row, 0).data(TDTaskTreeModel::TaskRole).value<TDTask*>()});
        command(controller);
        outline.draw();
        if (!undo->canUndo()) {
            state.SkipWithError("nothing to undo");
            break;
        }
        state.ResumeTiming();
        undo->undo();
        outline.draw();
        state.PauseTiming();
        QElapsedTimer redo;
        redo.start();
        undo->redo();
        outline.draw();
        redoSeconds += double(redo.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    state.counters["redo_ms"] = benchmark::Counter(redoSeconds * 1000, benchmark::Counter::kAvgIterations);
}

// Ctrl+K, Ctrl+Z.
void BM_UndoCompleteOne(benchmark::State& state) {
    timeUndoOfOne(state, [](TDTasksController& controller) { controller.toggleCompleted(); });
}
BENCHMARK(BM_UndoCompleteOne)->Arg(10000)->Unit(benchmark::kMillisecond);

// Delete, Ctrl+Z.
void BM_UndoDeleteOne(benchmark::State& state) {
    timeUndoOfOne(state,
                  [](TDTasksController& controller) { controller.deleteTasks(controller.selection()); });
}
BENCHMARK(BM_UndoDeleteOne)->Arg(10000)->Unit(benchmark::kMillisecond);

// Move Down, Ctrl+Z.
void BM_UndoMoveOne(benchmark::State& state) {
    timeUndoOfOne(state, [](TDTasksController& controller) { controller.moveTasksVerticallyByDistance(1); });
}
BENCHMARK(BM_UndoMoveOne)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
