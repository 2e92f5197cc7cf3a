/*
 * Creates one list's controller, then the tree model that is handed the controller made just
 * before it.
 */
#include "taskviews/task_list_model.h"

#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

TDTaskListModel::TDTaskListModel(TDLibraryManager& manager)
    : m_tasks(std::make_unique<TDTasksController>(manager)),
      m_treeModel(std::make_unique<TDTaskTreeModel>(m_tasks.get())) {
}

TDTaskListModel::~TDTaskListModel() = default;
