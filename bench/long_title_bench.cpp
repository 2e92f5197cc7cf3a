// A row whose title is one unbroken word of 100,000 characters (pasted, synced or from an old link):
// the outline that shows it must still be drawn within a frame, against the same outline with a title of
// usual length as its floor.
#include "bench/bench_shown_list.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"

#include <QImage>

#include <benchmark/benchmark.h>

namespace {

const QSize kWindow(900, 700);

// The outline made, shown and drawn once: what the person waits for when the list comes up.
void timeFirstPaint(benchmark::State& state, const QString& title) {
    BenchShownList shown(QStringLiteral("Pasted"), 1, [&title](TDTask& task, int) { task.setTitle(title); });
    if (!shown.ready) return state.SkipWithError("could not show the list");
    QImage image(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto view = shown.newView(kWindow);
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
