#pragma once

#include "app/command_bar_state.h"
#include "app/goto_controller.h"
#include "app/main_window_controller.h"
#include "app/main_window_host.h"
#include "app/main_window_model.h"
#include "controls/gui/split_view.h"
#include "controls/swipe_recognizer.h"
#include "taskviews/gui/tasks_window.h"

#include <memory>

class QMenuBar;
class TDAlertPrompter;
class TDCommandBarHost;
class TDCommandBarSubmenuView;
class TDFileToGroupPanel;
class TDGotoViewController;
class TDHintsCommandViewController;
class TDMainStatusBar;
class TDMainWindowMenus;
class TDTagFilterViewController;
class TDToolbarViewController;
class TDFunctionBar;
class TDFunctionButton;
class TDGroupTabControl;
class TDGroupTabs;
class TDGroupsController;
class TDSmartFolderSheetWindowPrompter;
class TDLibraryManager;
class TDMessageBoxPrompter;
class TDSourceListPane;
class TDTasksViewController;

// The main window: the source list on the left with the info pane below it; on the right the group
// tabs above the task outline, the command bar and the status bar; its own menus. The dividers, what is
// shown and the window frame are kept in the settings. Closing the window asks to quit (closeRequested)
// so that the quit sequence saves first.
class TDMainWindow final : public TDTasksWindow,
                           public TDMainWindowHost,
                           private TDMainWindowView,
                           private TDTasksWindowDelegate,
                           private TDSplitViewDelegate,
                           private TDGotoWindow {
    Q_OBJECT
public:
    static inline const QString FrameKey = QStringLiteral("NSWindow Frame tasks");
    static inline const QString SplitLengthsKey = QStringLiteral("TDSplitView Subview Lengths MainSplitView");
    static inline const QString HideSourceListKey = QStringLiteral("hideSourceList");
    static inline const QString SourceListWidthKey = QStringLiteral("sourceListWidth");
    static inline const QString SourceListExpandToRightKey = QStringLiteral("sourceListExpandToRight");
    static inline const QString HideInfoViewKey = QStringLiteral("hideInfoView");
    static inline const QString HideStatusBarKey = QStringLiteral("hideStatusBar");
    // The info pane's height when none is saved, the one its divider snaps to, and its limits.
    static constexpr int kFirstInfoPaneHeight = 150;
    static constexpr int kSnapInfoPaneHeight = 183;
    static constexpr int kMinimumInfoPaneHeight = 103;
    static constexpr int kMaximumInfoPaneHeight = 239;

    // Shows the model, which outlives the window (see TDMakeMainWindow). The window's own questions go
    // to the prompter (not owned); none: message boxes over the window.
    explicit TDMainWindow(TDMainWindowModel& model, TDAlertPrompter* prompter = nullptr,
                          QWidget* parent = nullptr);
    ~TDMainWindow() override;

    TDMainWindowModel& model() const { return m_model; }
    TDMainWindowController& controller() const { return *m_controller; }
    TDGroupsController& groupsController() const { return *m_groups; }
    TDSourceListPane& sourceListPane() const { return *m_sourceList; }
    TDGroupTabControl& tabControl() const { return *m_tabControl; }
    TDTasksViewController& tasksViewController() const { return *m_tasksViewController; }
    TDSplitView& mainSplitter() const { return *m_mainSplit; }
    TDSplitView& sourceListSplitter() const;
    TDFunctionBar& statusBar() const;
    QString statusText() const;
    TDFunctionButton& filterIndicator() const;
    // The status-bar buttons that show and mirror the command bar's mode.
    TDFunctionButton& gotoButton() const;
    TDFunctionButton& hintsButton() const;
    TDFunctionButton& tagFilterButton() const;

    // The toolbar over the task list, and the command bar under it in its own pane.
    TDToolbarViewController& toolbarController() const { return *m_toolbar; }
    TDSplitView& submenuSplitter() const;
    TDCommandBarSubmenuView& commandBarView() const;
    TDCommandBarState& commandBar() const { return *m_commandBar; }
    // The command controllers, made on first need.
    TDHintsCommandViewController& hintsCommandViewController();
    TDTagFilterViewController& tagFilterController();
    TDGotoViewController& gotoViewController();
    // File Task's balloon, made on first use.
    TDFileToGroupPanel& fileToGroupPanel();
    // Null until File Task first opens.
    TDFileToGroupPanel* fileToGroupPanelIfMade() const { return m_fileToGroup.get(); }

    // The window's command-bar commands.
    void openTaskSubmenu() { m_commandBar->openTaskSubmenu(); }
    void toggleTaskSubmenu() { m_commandBar->toggleTaskSubmenu(); }
    void openTagFilter() { m_commandBar->openTagFilter(); }
    void toggleTagFilter() { m_commandBar->toggleTagFilter(); }
    void openGotoView() { m_commandBar->openGoto(); }
    void closeGotoView() override { m_commandBar->closeGoto(true); }
    void toggleGotoView() { m_commandBar->toggleGoto(); }
    void closeCommandBar() { m_commandBar->closeCommandBar(); }
    // Puts the keyboard in the title filter field of the hints, or of the tag filter (opened first).
    void filterByTitle();
    // The window's menus; their items follow what the window shows.
    TDMainWindowMenus& menus() const { return *m_menus; }
    void toggleDisplayMode(TDTasksMode mode);

    bool isSourceListHidden() const override;
    void toggleSourceList() override;
    bool isInfoViewOpen() const;
    void toggleInfoView();
    void openInfoView(bool animated);
    void closeInfoView(bool animated);
    // What the info pane shows (taken over); empty until then.
    void setInfoViewContent(QWidget* content);
    bool isStatusBarHidden() const;
    void toggleStatusBar();
    // The View menu's items that show and hide the panes.
    QAction* toggleSourceListAction() const;
    QAction* toggleInfoViewAction() const;
    QAction* toggleStatusBarAction() const;
    // The command bar's toggles in the View menu, checked while their view is open.
    QAction* toggleGotoAction() const;
    QAction* toggleTaskSubmenuAction() const;
    QAction* toggleTagFilterAction() const;
    // The frame, the divider and the tabs into the settings.
    void saveLayout();

    // TDMainWindowHost
    void showMainWindow() override;
    void bringMainWindowForward() override;
    void clearOptions() override { m_controller->clearTabsToToday(); }
    void expandSourceList() override;
    void buildMenus() override;
    bool closeAllWindows(bool restoring) override;
    void reloadAfterDateChange() override;
    void redisplay() override;
    void showStatusNotice(const QString& text) override;
    void setWaitingForSync(bool waiting) override;

Q_SIGNALS:
    void closeRequested();
    // After buildMenus: the application's own menus join the window's.
    void menusBuilt(QMenuBar* bar);

protected:
    void closeEvent(QCloseEvent* event) override;
    // A horizontal swipe that no view took goes back or forward in the source list's history.
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    // Plain typed keys that are menu shortcuts run their menu items before the focused list sees them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // TDMainWindowView
    bool isWindowKey() const override { return isActiveWindow(); }
    bool isTasksViewEditing() const override;
    bool isEditingGroupTitle() const override;
    void focusTasksView() override;
    void closeWindow() override { close(); }
    // A link, a script or another window reveals something in it.
    void showWindow() override { bringMainWindowForward(); }
    bool isTitleFilterFieldFirstResponder() const override;
    // TDTasksWindowDelegate
    void windowDidSetFirstResponder(QWidget* responder, bool changed) override;
    void keyDown(QKeyEvent* event) override;
    bool performKeyEquivalent(QKeyEvent* event) override;
    // TDSplitViewDelegate
    bool canCollapseSubview(TDSplitView& splitView, int index) override;
    int constrainMinCoordinate(TDSplitView& splitView, int proposed, int dividerIndex) override;
    int constrainMaxCoordinate(TDSplitView& splitView, int proposed, int dividerIndex) override;
    int constrainSplitPosition(TDSplitView& splitView, int proposed, int dividerIndex) override;
    void didCloseSubviewAfterCollapsing(TDSplitView& splitView, int index) override;
    void didFinishResizingSubviews(TDSplitView& splitView) override;
    void dividerDoubleClicked(TDSplitView& splitView, int dividerIndex) override;
    void didResize(TDSplitView& splitView, const QSize& oldSize) override;
    QRect additionalEffectiveRect(TDSplitView& splitView, int dividerIndex) override;

    QWidget* p_makeTasksSide(QWidget* parent);
    // Shown and raised; with the keyboard when the person asked, else as the typing guard lets it.
    void p_show(bool byThePerson);
    void p_restoreLayout();
    void p_restoreFrame();
    void p_fitSourceListToWindow();
    // Within the free area of the screen given (by default the window's own).
    void p_resetMinimumSize(QSize availableScreenSize = {});
    void p_sourceListVisibilityChanged();

    // The controllers the window shows; they outlive the window.
    TDMainWindowModel& m_model;
    TDLibraryManager& m_manager;
    TDGroupsController* m_groups;
    TDGroupTabs* m_tabs;
    TDMainWindowController* m_controller;
    TDCommandBarState* m_commandBar;
    std::unique_ptr<TDMessageBoxPrompter> m_messageBoxes;
    TDAlertPrompter* m_prompter;
    std::unique_ptr<TDSmartFolderSheetWindowPrompter> m_smartFolderSheets;
    // Every view of the window; what works with them is declared below it, so it goes first.
    std::unique_ptr<TDSplitView> m_mainSplit;
    TDSplitViewSubview* m_sourceListSide;
    TDSourceListPane* m_sourceList;
    TDGroupTabControl* m_tabControl;
    TDTasksViewController* m_tasksViewController;
    std::unique_ptr<TDCommandBarHost> m_commandBarHost;
    TDMainStatusBar* m_statusBar = nullptr;
    std::unique_ptr<TDMainWindowMenus> m_menus;
    std::unique_ptr<TDToolbarViewController> m_toolbar;
    // File Task's balloon, made on first use.
    std::unique_ptr<TDFileToGroupPanel> m_fileToGroup;
    TDSwipeRecognizer m_swipe;
    // The restored width, set on the first resize.
    int m_pendingSourceListWidth = 0;
    bool m_closingForQuit = false;
};
