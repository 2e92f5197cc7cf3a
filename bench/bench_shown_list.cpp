/*
 * Builds a library with one list of generated tasks, plus the controller and tree model that show
 * it, so view benchmarks get a list of known size. ready is set only after every step succeeded
 * and the model shows all the tasks.
 */
#include "bench/bench_shown_list.h"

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

BenchShownList::BenchShownList(const QString& listTitle, int taskCount,
                               const std::function<void(TDTask&, int)>& fillTask)
    : m_open(0) {
    if (!m_open.isOpen()) return;
    TDLibrary* library = m_open.manager().library();
    TDList* list = library->createList(listTitle, library->foldersGroup());
    QList<platform::ManagedObject*> tasks;
    for (int index = 0; index < taskCount; ++index) {
        // Each orphan task is filled by the caller with its index, and all are inserted in one
        // call at position 0.
        TDTask* task = library->createOrphanTask();
        fillTask(*task, index);
        tasks << task;
    }
    if (!list->orderedTasks()->insertObjects(tasks, 0).ok()) return;
    // Changes and events are processed before the controller exists, so it starts from the settled
    // list.
    m_open.manager().managedObjectContext()->processPendingChanges();
    QCoreApplication::processEvents();
    controller = std::make_unique<TDTasksController>(m_open.manager());
    controller->setGroup(list);
    model = std::make_unique<TDTaskTreeModel>(controller.get());
    // The list's header row comes first.
    ready = model->rowCount() == taskCount + 1;
}

BenchShownList::~BenchShownList() {
    // The model is dropped first because it was built on the controller's pointer.
    model.reset();
    controller.reset();
}

std::unique_ptr<TDTasksView> BenchShownList::newView(QSize size) const {
    auto view = std::make_unique<TDTasksView>(*controller, *model);
    view->resize(size);
    // show() still lays out and polishes the view, but no window appears.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    return view;
}
