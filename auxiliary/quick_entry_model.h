#pragma once

#include <memory>

class TDLibraryManager;
class TDQuickEntryWindowController;
class TDTaskListModel;
class TDTaskTreeModel;
class TDTasksController;

// The quick-entry panel without its widgets: the task list of its scratch list and the controller that
// files what is typed there. The composition root makes it and hands it to the panel. The scratch list
// is read from the library only once the list's views are attached, so they take its display mode as it
// is set. Made anew for each library: the scratch context belongs to the library it was read from.
class TDQuickEntryModel final {
public:
    explicit TDQuickEntryModel(TDLibraryManager& manager);
    ~TDQuickEntryModel();
    TDQuickEntryModel(const TDQuickEntryModel&) = delete;
    TDQuickEntryModel& operator=(const TDQuickEntryModel&) = delete;

    TDTasksController& tasks() const;
    TDTaskTreeModel& treeModel() const;
    // Reads the open library into the scratch list the tasks controller shows; false (logged) when it
    // cannot be read. Once.
    bool openScratchList();
    // Valid after openScratchList succeeded.
    TDQuickEntryWindowController& controller() const { return *m_controller; }

private:
    TDLibraryManager& m_manager;
    std::unique_ptr<TDTaskListModel> m_taskList;
    // Lets go of the tasks controller before it goes.
    std::unique_ptr<TDQuickEntryWindowController> m_controller;
};
