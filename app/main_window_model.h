#pragma once

#include <QObject>

#include <memory>

class TDCommandBarPresentation;
class TDCommandBarState;
class TDGotoController;
class TDGotoWindow;
class TDGroupTabs;
class TDGroupsController;
class TDLibraryManager;
class TDMainWindowController;
class TDMainWindowView;
class TDSmartFolderSheetPrompter;
class TDSourceListPresentation;
class TDTaskInfoViewController;
class TDTaskListModel;
class TDTaskPresentation;
class TDTaskTreeModel;
class TDTasksController;

namespace platform {
class UserDefaults;
}

// What a window shows the model's controllers through: its own view, the command bar's, the source
// list's and the task list's, and where smart folders are edited. A headless test gives fakes and leaves
// out what it does not watch.
struct TDMainWindowViews {
    TDMainWindowView* window = nullptr;
    TDCommandBarPresentation* commandBar = nullptr;
    TDSourceListPresentation* sourceList = nullptr;
    TDTaskPresentation* outline = nullptr;
    TDSmartFolderSheetPrompter* smartFolderSheets = nullptr;
};

// The main window without its widgets: the source list's groups, the tabs, the task list's controller
// and the item model of its rows, the window's controller that ties them together, the inspector and
// the command bar's state, made together and wired to each other. The composition root makes it before the
// window and lets it go after it; the window's widgets attach to it and detach before they go. It
// outlives the libraries it shows: the beginning and the end of each library's scope tell it
// (libraryDidLoad, libraryWillEnd). Main thread.
class TDMainWindowModel final : public QObject {
    Q_OBJECT
public:
    TDMainWindowModel(TDLibraryManager& manager, platform::UserDefaults& defaults, QObject* parent = nullptr);
    ~TDMainWindowModel() override;

    TDLibraryManager& manager() const { return m_manager; }
    TDGroupsController& groups() const { return *m_groups; }
    TDGroupTabs& tabs() const { return *m_tabs; }
    TDTasksController& tasks() const;
    TDTaskTreeModel& treeModel() const;
    TDMainWindowController& controller() const { return *m_controller; }
    TDTaskInfoViewController& taskInfo() const { return *m_taskInfo; }
    TDCommandBarState& commandBar() const { return *m_commandBar; }
    // Go-to, made the first time the bar needs it, asking the window (not owned) about its source list.
    TDGotoController& gotoController(TDGotoWindow& window);
    // None until go-to was first needed.
    TDGotoController* gotoControllerIfMade() const { return m_goto.get(); }

    // The controllers show themselves through the views from now on.
    void attach(const TDMainWindowViews& views);
    // Lets go of every view, of go-to's window and of File Task's balloon; whoever attached calls it
    // before its views go.
    void detach();

    // The library has loaded: the source list, the tasks and the tabs take it up, in that order.
    void libraryDidLoad();
    // The library is about to go, still open: the sync status ends, the tasks save their view options
    // and let go, then the source list and its smart-folder sheet. Nothing here reads it afterwards.
    void libraryWillEnd();

private:
    TDLibraryManager& m_manager;
    std::unique_ptr<TDGroupsController> m_groups;
    std::unique_ptr<TDGroupTabs> m_tabs;
    std::unique_ptr<TDTaskListModel> m_taskList;
    std::unique_ptr<TDMainWindowController> m_controller;
    std::unique_ptr<TDTaskInfoViewController> m_taskInfo;
    std::unique_ptr<TDCommandBarState> m_commandBar;
    std::unique_ptr<TDGotoController> m_goto;
};
