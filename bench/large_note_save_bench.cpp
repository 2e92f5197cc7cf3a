// Setting a task's plain notes of five or fifty million characters and saving the library as the autosave
// does, against its floor: the same bytes written by bare SQLite into a temporary database, plus one pass of
// the link detection over the text. Both report how far resident memory rose (BenchPeakMemory: the
// kernel's high-water mark, reset before each pass).
#include "bench/bench_support.h"
#include "foundation/link_detection.h"
#include "model/library.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kNotedLibraryTasks = 200;

// Plain notes of `length` characters in lines of a usual length, with a web link at their start, a mail
// address and a "www." host every ten thousand lines, and a link at their end. Two variants differ at
// their start, so that setting one over the other is a change.
QString plainNotes(qsizetype length, int variant) {
    const QString head = QStringLiteral("Order %1 at https://fence.example/orders?id=%1\n").arg(variant);
    const QString tail = QStringLiteral("\nAsk at www.wire.example");
    static const QString lines[] = {
        QStringLiteral("Fence posts, wire mesh and gate hinges from the farm shop.\n"),
        QStringLiteral("Measure the east side again before ordering: it may be longer than the plan says.\n"),
        QStringLiteral("Two bags of concrete per post, and gravel for the drainage under each.\n"),
        QStringLiteral("Call when the delivery is booked; write to orders@farmshop.example with the list.\n"),
        QStringLiteral("See www.posts.example for the treated pine they stock.\n")};
    QString text = head;
    text.reserve(length);
    for (qsizetype line = 0; text.size() + tail.size() < length; ++line)
        text += lines[line % 10'000 == 9'999 ? 3 + (line / 10'000) % 2 : line % 3];
    text.truncate(std::max<qsizetype>(head.size(), length - tail.size()));
    return text + tail;
}

void BM_SetLargeNoteAndSave(benchmark::State& state) {
    platform::UserDefaults::standard().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
    const QTemporaryDir folder;
    BenchOpenLibrary open(benchNewLibraryPackageWithTasks(folder.path(), kNotedLibraryTasks));
    if (!open.isOpen()) return state.SkipWithError("could not open the library");
    TDLibraryManager& manager = open.manager();
    const QList<TDTask*> tasks = manager.library()->allTasks();
    if (tasks.isEmpty()) return state.SkipWithError("the library has no tasks");
    TDTask* noted = tasks.at(tasks.size() / 2);
    const QString notes[] = {plainNotes(state.range(0), 1), plainNotes(state.range(0), 2)};
    int next = 0;
    double peakGrowthMiB = 0;
    double backupMs = 0;
    double withBackupGrowthMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts with what the person did before saved and forgotten by undo.
        manager.undoManager()->removeAllActions();
        QCoreApplication::processEvents();
        const BenchPeakMemory memory;
        state.ResumeTiming();

        noted->setNotesString(notes[next]);
        manager.managedObjectContext()->processPendingChanges();
        if (!manager.saveLibrary()) state.SkipWithError("could not save");

        state.PauseTiming();
        peakGrowthMiB = std::max(peakGrowthMiB, memory.growthMiB());
        // The save's backup is written on a queue of its own: waited for apart, its memory counted apart.
        QElapsedTimer backup;
        backup.start();
        manager.finishPendingOperations();
        backupMs += double(backup.nsecsElapsed()) / 1e6;
        withBackupGrowthMiB = std::max(withBackupGrowthMiB, memory.growthMiB());
        next = 1 - next;
        state.ResumeTiming();
    }
    state.counters["peak_memory_growth_MiB"] = peakGrowthMiB;
    state.counters["backup_ms"] = benchmark::Counter(backupMs, benchmark::Counter::kAvgIterations);
    state.counters["peak_memory_growth_with_backup_MiB"] = withBackupGrowthMiB;
    state.counters["note_MiB"] = double(notes[0].toUtf8().size()) / (1024.0 * 1024.0);
    manager.closeDiscardingChanges();
}
BENCHMARK(BM_SetLargeNoteAndSave)->Arg(5'000'000)->Arg(50'000'000)->Unit(benchmark::kMillisecond);

// The floor: the note's UTF-8 bytes, already encoded, written over the last ones in one row of a
// temporary database in the store's journal mode, in a transaction of their own, and the link
// detection's one pass over the text.
void BM_SetLargeNoteFloor(benchmark::State& state) {
    const QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral("floor.sqlite3")));
    sqlite3* db = nullptr;
    if (!folder.isValid() ||
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
        return state.SkipWithError("could not open a database");
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE notes (pk INTEGER PRIMARY KEY, string TEXT); INSERT INTO notes VALUES (1, '')",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE notes SET string = ? WHERE pk = 1", -1, &update, nullptr);
    const QString notes[] = {plainNotes(state.range(0), 1), plainNotes(state.range(0), 2)};
    const QByteArray bytes[] = {notes[0].toUtf8(), notes[1].toUtf8()};
    int next = 0;
    double peakGrowthMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const BenchPeakMemory memory;
        state.ResumeTiming();

        benchmark::DoNotOptimize(detectedLinks(notes[next]).size());
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(update, 1, bytes[next].constData(), int(bytes[next].size()), SQLITE_STATIC);
        if (sqlite3_step(update) != SQLITE_DONE) state.SkipWithError("could not write");
        sqlite3_reset(update);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        state.PauseTiming();
        peakGrowthMiB = std::max(peakGrowthMiB, memory.growthMiB());
        next = 1 - next;
        state.ResumeTiming();
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
    state.counters["peak_memory_growth_MiB"] = peakGrowthMiB;
}
BENCHMARK(BM_SetLargeNoteFloor)->Arg(5'000'000)->Arg(50'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
