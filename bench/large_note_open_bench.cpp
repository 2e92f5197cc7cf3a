// Opening a small library one of whose tasks has plain notes of a hundred bytes or of fifty million:
// the notes are read when someone looks at them, so both open alike.
#include "bench/bench_support.h"
#include "model/managed_object_context.h"
#include "platform/objectstore/managed_object.h"
#include "store/library_manager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kOtherTasks = 100;

// Plain notes of `length` bytes in lines of a usual length, a link on the first line and one at the end.
QString plainNotesOfLength(qsizetype length) {
    const QString head = QStringLiteral("Order at https://fence.example\n");
    const QString tail = QStringLiteral(" www.wire.example");
    const QString line = QStringLiteral("Fence posts, wire mesh and gate hinges from the farm shop.\n");
    const qsizetype fill = std::max<qsizetype>(0, length - head.size() - tail.size());
    return head + line.repeated(fill / line.size() + 1).left(fill) + tail;
}

// A package with a list of tasks, the first of which has the notes; written once per length.
QString packageWithNoteOfLength(qsizetype length) {
    return benchLibraryPackage(
        QStringLiteral("Noted %1").arg(length),
        [length](TDManagedObjectContext& context, platform::ManagedObject& list) {
            for (int i = 0; i < kOtherTasks; ++i) {
                platform::ManagedObject* task = context.insertObject(QStringLiteral("Task"));
                task->setValue(QStringLiteral("title"), QStringLiteral("Mend the fence, part %1").arg(i));
                task->setObject(QStringLiteral("parentList"), &list);
                if (i != 0) continue;
                platform::ManagedObject* notes = context.insertObject(QStringLiteral("TaskNotes"));
                notes->setValue(QStringLiteral("string"), plainNotesOfLength(length));
                task->setObject(QStringLiteral("notes"), notes);
                task->setValue(QStringLiteral("notesUID"), notes->value(QStringLiteral("uid")));
            }
        });
}

void BM_OpenWithLargeNote(benchmark::State& state) {
    const QString package = packageWithNoteOfLength(state.range(0));
    for (auto _ : state) {
        auto manager = std::make_unique<TDLibraryManager>(package);
        if (package.isEmpty() || !manager->loadLibrary().ok())
            state.SkipWithError("could not open the library");
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWithLargeNote)->Arg(100)->Arg(50000000)->Unit(benchmark::kMillisecond);

}  // namespace
