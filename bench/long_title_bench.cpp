// A row whose title is one unbroken word of 100,000 characters (pasted, synced or from an old link):
// the outline that shows it must still be drawn within a frame, against the same outline with a title of
// usual length as its floor.
#include "bench/bench_support.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

const QSize kWindow(900, 700);

// A list of one task with the title, shown by a tasks controller and its item model.
class OneTitleList {
public:
    explicit OneTitleList(const QString& title) : m_open(0) {
        if (!m_open.isOpen()) return;
        TDLibrary* library = m_open.manager().library();
        TDList* list = library->createList(QStringLiteral("Pasted"), library->foldersGroup());
        TDTask* task = library->createOrphanTask();
        task->setTitle(title);
        if (!list->orderedTasks()->insertObject(task, 0).ok()) return;
        m_open.manager().managedObjectContext()->processPendingChanges();
        QCoreApplication::processEvents();
        controller = std::make_unique<TDTasksController>(m_open.manager());
        controller->setGroup(list);
        model = std::make_unique<TDTaskTreeModel>(controller.get());
        ready = model->rowCount() == 2;
    }
    ~OneTitleList() {
        model.reset();
        controller.reset();
    }

    bool ready = false;
    std::unique_ptr<TDTasksController> controller;
    std::unique_ptr<TDTaskTreeModel> model;

private:
    BenchOpenLibrary m_open;
};

// The outline made, shown and drawn once: what the person waits for when the list comes up.
void timeFirstPaint(benchmark::State& state, const QString& title) {
    OneTitleList shown(title);
    if (!shown.ready) return state.SkipWithError("could not show the list");
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto view = std::make_unique<TDTasksView>(*shown.controller, *shown.model);
        view->resize(kWindow);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        view->render(&image);
        benchmark::DoNotOptimize(image.bits());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void BM_DrawRowWithLongUnbrokenTitle(benchmark::State& state) {
    timeFirstPaint(state, QString(state.range(0), QLatin1Char('w')));
}
BENCHMARK(BM_DrawRowWithLongUnbrokenTitle)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DrawRowWithUsualTitleFloor(benchmark::State& state) {
    timeFirstPaint(state, QStringLiteral("Call Ann about the quarterly report"));
}
BENCHMARK(BM_DrawRowWithUsualTitleFloor)->Unit(benchmark::kMillisecond);

}  // namespace
