#pragma once

#include <memory>

class TDLibraryManager;
class TDTaskTreeModel;
class TDTasksController;

// One task list without its widgets: the tasks controller and the item model of its rows, made
// together. Whoever shows the list makes this first and hands both to the list's widgets.
class TDTaskListModel final {
public:
    explicit TDTaskListModel(TDLibraryManager& manager);
    ~TDTaskListModel();
    TDTaskListModel(const TDTaskListModel&) = delete;
    TDTaskListModel& operator=(const TDTaskListModel&) = delete;

    TDTasksController& tasks() const { return *m_tasks; }
    TDTaskTreeModel& treeModel() const { return *m_treeModel; }

private:
    std::unique_ptr<TDTasksController> m_tasks;
    // Goes before the controller it reads.
    std::unique_ptr<TDTaskTreeModel> m_treeModel;
};
