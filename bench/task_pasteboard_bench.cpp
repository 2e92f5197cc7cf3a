// Pasting copied tasks into a list of a large library, the save included: the cost a user waits for
// after Paste, to be read against adding the same tasks one by one through the same controller
// (BM_AddTasksThroughController): one paste of many tasks should cost well under that.
#include "bench/bench_support.h"

#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/task_pasteboard.h"
#include "taskviews/tasks_controller.h"

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// The notes the copied tasks carry: a few lines, as copies with notes do.
const QString kCopiedNotes = QStringLiteral("Ask about the plan.\nhttps://example.com/plan\nThen call back.");

// The first `count` tasks of the large library's one list, given notes and saved: what both benchmarks
// add again.
QList<TDTask*> tasksWithNotes(TDLibraryManager& manager, TDGroup* list, int count) {
    QList<TDTask*> tasks = list->orderedTasks()->objectsAs<TDTask>().mid(0, count);
    manager.undoManager()->disableUndoRegistration();
    for (TDTask* task : tasks) task->setNotesString(kCopiedNotes);
    manager.managedObjectContext()->processPendingChanges();
    manager.undoManager()->enableUndoRegistration();
    manager.saveLibrary();
    return tasks;
}

// Back to the library the next round starts from: the `count` tasks added at the top of the list go.
void removeAddedTasks(TDLibraryManager& manager, TDGroup* list, int count, const QList<TDTask*>& originals,
                      benchmark::State& state) {
    QList<TDTask*> added = list->orderedTasks()->objectsAs<TDTask>().mid(0, count);
    if (added.contains(originals.first())) state.SkipWithError("nothing was added");
    for (TDTask* task : added)
        if (!task->isDeleted()) task->deleteObject();
    manager.managedObjectContext()->processPendingChanges();
    manager.saveLibrary();
    manager.undoManager()->removeAllActions();
}

// The large library's one list, where both benchmarks add; nothing when the library did not open.
TDGroup* everythingList(BenchOpenLibrary& open, benchmark::State& state) {
    if (!open.isOpen()) {
        state.SkipWithError("could not open the library");
        return nullptr;
    }
    TDGroup* list = open.manager().library()->groupTitled(QStringLiteral("Everything"));
    if (!list) state.SkipWithError("no list");
    return list;
}

void BM_PasteTasks(benchmark::State& state) {
    BenchOpenLibrary open(100000);
    TDGroup* list = everythingList(open, state);
    if (!list) return;
    TDLibraryManager& manager = open.manager();
    const int copied = static_cast<int>(state.range(0));
    const QList<TDTask*> originals = tasksWithNotes(manager, list, copied);
    QGuiApplication::clipboard()->setMimeData(TDTaskPasteboard::mimeDataForTasks(originals, true).release());

    TDTasksController controller(manager);
    controller.setGroup(list);
    for (auto _ : state) {
        controller.paste(QStringLiteral("Paste"));
        state.PauseTiming();
        removeAddedTasks(manager, list, copied, originals, state);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * copied);
}
BENCHMARK(BM_PasteTasks)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of a paste: the same tasks with the same notes added one at a time, as New Task and typing
// a title and notes add them, then saved once as the paste saves.
void BM_AddTasksThroughController(benchmark::State& state) {
    BenchOpenLibrary open(100000);
    TDGroup* list = everythingList(open, state);
    if (!list) return;
    TDLibraryManager& manager = open.manager();
    const int count = static_cast<int>(state.range(0));
    const QList<TDTask*> originals = tasksWithNotes(manager, list, count);
    TDManagedObjectContext* context = manager.managedObjectContext();

    TDTasksController controller(manager);
    controller.setGroup(list);
    for (auto _ : state) {
        for (const TDTask* original : originals) {
            controller.addTask();
            TDTask* task = TDTask::from(list->orderedTasks()->objectAtIndex(0));
            if (!task) {
                state.SkipWithError("no task was added");
                break;
            }
            task->setTitle(original->title());
            task->setNotesString(kCopiedNotes);
            context->processPendingChanges();
        }
        manager.saveLibrary();
        state.PauseTiming();
        removeAddedTasks(manager, list, count, originals, state);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// One round: each add reloads the large list, so a round takes seconds.
BENCHMARK(BM_AddTasksThroughController)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
