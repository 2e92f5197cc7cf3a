// The first paint of a list whose one row has closed notes, of a hundred characters or of fifty
// million: the row shows the notes' start and the count of their links, so both draw alike.
#include "bench/bench_shown_list.h"
#include "model/task.h"
#include "model/task_notes.h"
#include "taskviews/gui/tasks_view.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

const QSize kNotedListWindow(900, 700);

// Notes of `length` characters in lines of a usual length, a link on the first line and one at the end.
QString notesOfLength(qsizetype length, int variant) {
    const QString head = QStringLiteral("Order %1 at https://fence.example\n").arg(variant);
    const QString tail = QStringLiteral(" www.wire.example");
    const QString line = QStringLiteral("Fence posts, wire mesh and gate hinges from the farm shop.\n");
    const qsizetype fill = std::max<qsizetype>(0, length - head.size() - tail.size());
    return head + line.repeated(fill / line.size() + 1).left(fill) + tail;
}

void BM_ShowRowWithLargeNote(benchmark::State& state) {
    TDTask* noted = nullptr;
    BenchShownList shown(QStringLiteral("Fencing"), 1, [&noted](TDTask& task, int) {
        task.setTitle(QStringLiteral("Mend the fence"));
        task.setNotesString(QStringLiteral("to be filled"));
        noted = &task;
    });
    if (!shown.ready || !noted || !noted->notes()) return state.SkipWithError("could not show the list");
    // Two notes that differ at their start: every paint meets notes that nothing has read yet.
    const QString notes[] = {notesOfLength(state.range(0), 1), notesOfLength(state.range(0), 2)};
    QImage image(kNotedListWindow, QImage::Format_ARGB32_Premultiplied);
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // As a library holds them once it has read them: stored and counted, not yet read as rich text.
        noted->notes()->setString(notes[next]);
        next = 1 - next;
        noted->managedObjectContext()->processPendingChanges();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        auto view = shown.newView(kNotedListWindow);
        view->render(&image);
        benchmark::DoNotOptimize(image.bits());

        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowRowWithLargeNote)->Arg(100)->Arg(50000000)->Unit(benchmark::kMillisecond);

}  // namespace
