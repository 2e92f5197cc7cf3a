#pragma once

#include <QObject>

class QAction;
class QKeyEvent;
class QMenuBar;
class TDMainWindow;
class TDMainWindowModel;
class TDTasksViewController;

// The main window's own menus: File (tabs, closing, quitting), Edit, View (the panes, the command bar's
// views, the go-to shortcuts), the task menus and Window (moving between tabs). Their titles and check
// marks follow what is shown; Ctrl+W closes the tab or the window by the number of tabs and the setting.
class TDMainWindowMenus final : public QObject {
    Q_OBJECT
public:
    // The window, its model and its task list outlive the menus: the window holds them after its views,
    // so they go first.
    TDMainWindowMenus(TDMainWindow& window, TDMainWindowModel& model, TDTasksViewController& tasks);

    // Fills the bar anew.
    void build(QMenuBar& bar);
    void updateTitles();
    void updateCloseShortcuts();
    // Runs the menu item whose shortcut is the plain typed key, before the focused list sees it: once per
    // key, where it is first delivered, and never while text is typed into a field.
    bool performKeyEquivalent(QMenuBar& bar, QWidget* receiver, QKeyEvent* event);
    // Before a shortcut of the window is looked up, the menus that hold it are validated as their opening
    // validates them, so that no shortcut waits for its menu to have been opened once.
    void validateBeforeShortcut(QMenuBar& bar, QWidget* receiver, const QKeyEvent& event);

    QAction* toggleSourceListAction() const { return m_toggleSourceList; }
    QAction* toggleInfoViewAction() const { return m_toggleInfoView; }
    QAction* toggleStatusBarAction() const { return m_toggleStatusBar; }
    QAction* toggleGotoAction() const { return m_toggleGoto; }
    QAction* toggleTaskSubmenuAction() const { return m_toggleTaskSubmenu; }
    QAction* toggleTagFilterAction() const { return m_toggleTagFilter; }

Q_SIGNALS:
    void quitRequested();

private:
    TDMainWindow& m_window;
    TDMainWindowModel& m_model;
    TDTasksViewController& m_tasks;
    QAction* m_closeTab = nullptr;
    QAction* m_closeWindow = nullptr;
    QAction* m_selectNextTab = nullptr;
    QAction* m_selectPreviousTab = nullptr;
    QAction* m_toggleSourceList = nullptr;
    QAction* m_toggleInfoView = nullptr;
    QAction* m_toggleStatusBar = nullptr;
    QAction* m_toggleGoto = nullptr;
    QAction* m_toggleTaskSubmenu = nullptr;
    QAction* m_toggleTagFilter = nullptr;
};
