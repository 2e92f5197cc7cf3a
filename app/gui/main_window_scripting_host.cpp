/*
 * Serves scripts and links from the main window. Each call reaches the window's controllers
 * through TDMainWindow. The library and the timer are handed out only while the delegate reports a
 * library open. Changes of selection end any editing on its own before the selection moves.
 */
#include "app/gui/main_window_scripting_host.h"

#include "app/app_delegate.h"
#include "app/groups_controller.h"
#include "app/gui/main_window.h"
#include "app/main_window_controller.h"
#include "model/group.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/tasks_controller.h"

TDMainWindowScriptingHost::TDMainWindowScriptingHost(TDLibraryManager& manager, AppDelegate& delegate,
                                                     TDMainWindow& window)
    : m_manager(manager), m_delegate(delegate), m_window(window) {
}

TDMainWindowScriptingHost::~TDMainWindowScriptingHost() = default;

TDLibrary* TDMainWindowScriptingHost::library() const {
    // Null while no library is open, even if the manager still holds one; timerController goes by
    // this same test.
    return m_delegate.isLibraryOpen() ? m_manager.library() : nullptr;
}

void TDMainWindowScriptingHost::revealObject(TDLibraryObject* object) {
    // A task is tried first; an object that is neither a task nor a group is ignored.
    if (TDTask* task = TDTask::from(object))
        m_window.controller().revealTask(task);
    else if (TDGroup* group = TDGroup::from(object))
        m_window.controller().revealGroup(group);
}

QList<TDTask*> TDMainWindowScriptingHost::selectedTasks() const {
    return m_window.tasksViewController().tasksController().selection();
}

void TDMainWindowScriptingHost::setSelectedTasks(const QList<TDTask*>& tasks) {
    // As in selectGroup, the editing ends before the selection changes, so no edit is left open on
    // a row the new selection moves away from.
    m_window.tasksViewController().tasksController().finishEditingOnItsOwn();
    m_window.tasksViewController().tasksController().setSelection(tasks);
}

TDGroup* TDMainWindowScriptingHost::selectedGroup() const {
    return m_window.groupsController().selectedGroup();
}

bool TDMainWindowScriptingHost::selectGroup(TDGroup* group) {
    // A script ends the editing, not the person: the keys typed on are held.
    m_window.tasksViewController().tasksController().finishEditingOnItsOwn();
    return m_window.groupsController().selectGroup(group);
}

TDLibrarySaveOutcome TDMainWindowScriptingHost::save() {
    // A script saves while a person may be typing: what is typed so far is saved, the editing goes on.
    return m_manager.saveLibraryOrReschedule(TDLibraryManager::EditingOnSave::Write);
}

TDTimerController* TDMainWindowScriptingHost::timerController() {
    return library() ? m_window.tasksViewController().tasksController().timerController() : nullptr;
}
