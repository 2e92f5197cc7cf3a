/*
 * Owns the task list model of the quick-entry scratch list. Once openScratchList succeeds, it also
 * owns the controller built on that model's tasks controller.
 */
#include "auxiliary/quick_entry_model.h"

#include "auxiliary/quick_entry_window_controller.h"
#include "taskviews/task_list_model.h"

TDQuickEntryModel::TDQuickEntryModel(TDLibraryManager& manager)
    : m_manager(manager), m_taskList(std::make_unique<TDTaskListModel>(manager)) {
}

TDQuickEntryModel::~TDQuickEntryModel() = default;

TDTasksController& TDQuickEntryModel::tasks() const {
    return m_taskList->tasks();
}

TDTaskTreeModel& TDQuickEntryModel::treeModel() const {
    return m_taskList->treeModel();
}

bool TDQuickEntryModel::openScratchList() {
    // A failed make leaves the pointer null, so a later call tries again. After a success, later
    // calls just return true.
    if (!m_controller) m_controller = TDQuickEntryWindowController::make(m_manager, tasks());
    return m_controller != nullptr;
}
