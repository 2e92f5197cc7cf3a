/*
 * Owns and wires the main window's logic objects: the groups controller, the tabs, the task list
 * model (which supplies the tasks controller), the window controller built over them, the task
 * inspector and the command bar. Views are attached and detached without widgets owning any of
 * this. Library begin and end are passed to the parts in a fixed order. The goto controller is
 * created only when first asked for.
 */
#include "app/main_window_model.h"

#include "app/command_bar_state.h"
#include "app/goto_controller.h"
#include "app/group_tabs.h"
#include "app/groups_controller.h"
#include "app/main_window_controller.h"
#include "taskviews/task_info_controller.h"
#include "taskviews/task_list_model.h"
#include "taskviews/tasks_controller.h"

TDMainWindowModel::TDMainWindowModel(TDLibraryManager& manager, platform::UserDefaults& defaults,
                                     QObject* parent)
    : QObject(parent),
      m_manager(manager),
      m_groups(std::make_unique<TDGroupsController>(manager)),
      m_tabs(std::make_unique<TDGroupTabs>(defaults)),
      m_taskList(std::make_unique<TDTaskListModel>(manager)),
      m_controller(std::make_unique<TDMainWindowController>(manager, *m_groups, *m_tabs, tasks())),
      m_taskInfo(std::make_unique<TDTaskInfoViewController>(tasks())),
      m_commandBar(std::make_unique<TDCommandBarState>(defaults)) {
    // The command bar's gotoClosing is passed on only once a goto controller exists.
    m_tabs->setTasksController(&tasks());
    m_controller->setCommandBar(m_commandBar.get());
    connect(m_commandBar.get(), &TDCommandBarState::gotoClosing, this, [this] {
        if (m_goto) m_goto->windowClosesGoto();
    });
}

TDMainWindowModel::~TDMainWindowModel() {
    // Teardown runs roughly opposite to the dependencies. The controller forgets the command bar
    // before the bar is destroyed, and the inspector and the controller go before the groups and
    // tabs lose their tasks controller.
    m_goto.reset();
    m_controller->setCommandBar(nullptr);
    m_commandBar.reset();
    // The inspector follows the tasks controller, and the window's controller ties the rest to it.
    m_taskInfo.reset();
    m_controller.reset();
    m_groups->setTasksController(nullptr);
    m_tabs->setTasksController(nullptr);
}

void TDMainWindowModel::attach(const TDMainWindowViews& views) {
    m_controller->setView(views.window);
    m_commandBar->setPresentation(views.commandBar);
    m_groups->setPresentation(views.sourceList);
    m_groups->setSmartFolderSheetPrompter(views.smartFolderSheets);
    // An empty outline is skipped here, so detach clears the outline separately after attach({}).
    if (views.outline) tasks().setPresentation(views.outline);
}

void TDMainWindowModel::detach() {
    if (m_goto) m_goto->setWindow(nullptr);
    m_controller->setFileToGroupHandler(nullptr);
    attach({});
    tasks().setPresentation(nullptr);
}

// The window controller comes last, after the source list and the tasks have taken up the library.
void TDMainWindowModel::libraryDidLoad() {
    m_groups->libraryDidLoad();
    tasks().libraryDidLoad();
    m_controller->libraryDidLoad();
}

void TDMainWindowModel::libraryWillEnd() {
    // The title being typed is written whole while its row stands; the keys typed on are held.
    tasks().finishEditingOnItsOwn();
    // The tasks shown still name their group: they let go before the source list does.
    m_controller->libraryWillEnd();
    tasks().releaseObjects();
    m_groups->releaseObjects();
}

TDTasksController& TDMainWindowModel::tasks() const {
    return m_taskList->tasks();
}

TDTaskTreeModel& TDMainWindowModel::treeModel() const {
    return m_taskList->treeModel();
}

TDGotoController& TDMainWindowModel::gotoController(TDGotoWindow& window) {
    // Built on the first call and bound to that call's window. Later calls return the same
    // controller and ignore their window argument.
    if (!m_goto) {
        m_goto = std::make_unique<TDGotoController>(*m_groups, tasks());
        m_goto->setWindow(&window);
    }
    return *m_goto;
}
