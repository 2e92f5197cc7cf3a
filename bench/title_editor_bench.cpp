// One keystroke in the title editor of a task in a long list: the text change, the restyle of the
// title's tokens and the editor's geometry, as the user feels them while typing.
#include "bench/bench_support.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

void BM_TypeTitleKeystroke(benchmark::State& state) {
    // The library starts with no tasks; the list typed into is created and filled below.
    BenchOpenLibrary open(0);
    if (!open.isOpen()) return state.SkipWithError("no library");
    TDLibrary* library = open.manager().library();
    TDList* list = library->createList(QStringLiteral("Typed"), library->foldersGroup());
    QList<platform::ManagedObject*> tasks;
    for (int i = 0; i < int(state.range(0)); ++i) {
        TDTask* task = library->createOrphanTask();
        task->setTitle(QStringLiteral("Task %1 with a /tag and a title of usual length").arg(i));
        tasks << task;
    }
    // All tasks go in with one insertion at index 0, keeping their order.
    if (!list->orderedTasks()->insertObjects(tasks, 0).ok())
        return state.SkipWithError("could not fill the list");
    // Pending changes are processed and events run before the controller takes the list, so it
    // starts from the filled list.
    open.manager().managedObjectContext()->processPendingChanges();
    QCoreApplication::processEvents();
    TDTasksController controller(open.manager());
    controller.setGroup(list);
    TDTaskTreeModel model(&controller);
    TDTasksView view(controller, model);
    controller.setPresentation(&view);
    controller.setMode(TDTasksMode::Outline);
    view.resize(900, 700);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // The task halfway down the list is the one edited.
    auto* edited = static_cast<TDTask*>(tasks.at(tasks.size() / 2));
    if (!view.editing().editTask(edited, TDTaskTreeModel::TaskColumn, false))
        return state.SkipWithError("could not edit the title");
    TDTaskTitleTextView* editor = view.editing().titleEditor();
    // The cursor goes to the end so each keystroke appends an "a".
    editor->moveCursor(QTextCursor::End);
    int typed = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(editor, &press);
        // Every 40 keys, untimed, the editor text goes back to the task's title with the cursor at
        // its end, so the typed text does not keep growing.
        if (++typed == 40) {
            state.PauseTiming();
            editor->setEditedText(edited->title());
            editor->moveCursor(QTextCursor::End);
            typed = 0;
            state.ResumeTiming();
        }
    }
    // Editing ends and the controller drops the view as its presentation before the view is
    // destroyed at scope exit.
    view.editing().endEditing(false);
    controller.setPresentation(nullptr);
}
BENCHMARK(BM_TypeTitleKeystroke)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
