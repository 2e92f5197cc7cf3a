/*
 * Builds the main window and keeps its layout in step with the user defaults. A horizontal split
 * holds the source-list pane, whose own split holds the info pane, on the left, and the tab
 * control, the command bar host and the status bar on the right. Controllers come from the model,
 * which the constructor attaches the views to and the destructor detaches them from. Toggles and
 * split-view callbacks write the source-list width, its visibility and the info-pane and
 * status-bar states to the defaults. Each time the window appears it reads them back and fits the
 * frame to a screen. The window is delegate of both splits, constraining and snapping their
 * dividers, and hands its own close to a queued quit request.
 */
#include "app/gui/main_window.h"

#include "app/group_tabs.h"
#include "app/groups_controller.h"
#include "app/gui/command_bar_host.h"
#include "app/gui/file_to_group_panel.h"
#include "app/gui/group_tab_control.h"
#include "app/gui/groups_view.h"
#include "app/gui/hints_command_view_controller.h"
#include "app/gui/main_status_bar.h"
#include "app/gui/main_window_menus.h"
#include "app/gui/message_box_prompter.h"
#include "app/gui/source_list_pane.h"
#include "app/gui/toolbar_view_controller.h"
#include "auxiliary/gui/smart_folder_sheet_window_prompter.h"
#include "controls/gui/resize_grip.h"
#include "controls/gui/typing_guard.h"
#include "controls/main_window_layout.h"
#include "model/library.h"
#include "platform/defaults/user_defaults.h"
#include "store/gui/import_window_controller.h"
#include "store/library_manager.h"
#include "taskviews/gui/task_info_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/tasks_controller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace Layout = TDMainWindowLayout;

namespace {

// Used only when neither the split view nor the defaults hold a width for the source list.
constexpr int kFirstSourceListWidth = 220;
// Every layout key in this file is read from and written to the standard user defaults.
platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

// Gives the parent a margin-free vertical layout holding just the child, so the child fills it.
QWidget* filling(QWidget* child, QWidget* parent) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    return parent;
}

}  // namespace

// Member order matters here: m_messageBoxes is made only when no prompter is passed, and
// m_prompter then points at it. The command bar host and status bar are not made in this list; the
// tasks side below makes them.
TDMainWindow::TDMainWindow(TDMainWindowModel& model, TDAlertPrompter* prompter, QWidget* parent)
    : TDTasksWindow(parent),
      m_model(model),
      m_manager(m_model.manager()),
      m_groups(&m_model.groups()),
      m_tabs(&m_model.tabs()),
      m_controller(&m_model.controller()),
      m_commandBar(&m_model.commandBar()),
      m_messageBoxes(prompter ? nullptr : std::make_unique<TDMessageBoxPrompter>(this)),
      m_prompter(prompter ? prompter : m_messageBoxes.get()),
      m_smartFolderSheets(std::make_unique<TDSmartFolderSheetWindowPrompter>(*this)),
      m_mainSplit(std::make_unique<TDSplitView>(Qt::Horizontal, this)),
      m_sourceListSide(new TDSplitViewSubview(m_mainSplit.get())),
      m_sourceList(new TDSourceListPane(*m_groups, m_prompter, m_sourceListSide)),
      m_tabControl(new TDGroupTabControl(*m_tabs)),
      m_tasksViewController(new TDTasksViewController(m_model.tasks(), m_model.treeModel())),
      m_menus(std::make_unique<TDMainWindowMenus>(*this, m_model, *m_tasksViewController)) {
    setWindowTitle(QStringLiteral("Ordello"));
    setObjectName(QStringLiteral("MainWindow"));
    // The tasks view controller gets the same prompter the source list uses, whether passed in or
    // owned here.
    m_tasksViewController->setAlertPrompter(m_prompter);

    // The source-list side and the tasks side each get a filling layout. The tasks side must be
    // built before attach and restore below, because both use the command bar host and status bar
    // it makes.
    filling(m_sourceList, m_sourceListSide);
    auto* tasksSide = new TDSplitViewSubview(m_mainSplit.get());
    filling(p_makeTasksSide(tasksSide), tasksSide);
    m_mainSplit->setAutosaveName(QStringLiteral("MainSplitView"));
    // Its columns' widths and hidden columns come back as the person left them.
    m_tasksViewController->tasksView().setAutosaveName(QStringLiteral("Tasks"));
    m_mainSplit->addWidget(m_sourceListSide);
    m_mainSplit->addWidget(tasksSide);
    // Only the tasks side stretches when the window resizes; the source list keeps its width
    // unless fitted explicitly.
    m_mainSplit->setStretchFactor(0, 0);
    m_mainSplit->setStretchFactor(1, 1);
    m_mainSplit->setDividerColor(QColor(0x9c, 0xa3, 0xaa));
    // The window is delegate of both splits, so all divider constraints, snaps and collapses come
    // back to the methods at the end of this file.
    m_mainSplit->setDelegate(this);
    m_sourceList->splitView().setDelegate(this);
    setCentralWidget(m_mainSplit.get());

    // Hands the model the views it drives: the window, the command bar presentation, the groups
    // view, the tasks view and the smart-folder prompter.
    m_model.attach({this, &m_commandBarHost->presentation(), m_sourceList->groupsView(),
                    &m_tasksViewController->tasksView(), m_smartFolderSheets.get()});
    setInfoViewContent(new TDTaskInfoView(m_model.taskInfo()));
    // A group clicked in the source list shows its tasks to type into.
    connect(m_sourceList->groupsView(), &TDGroupsView::focusReturnRequested, this,
            &TDMainWindow::focusTasksView);
    // Only opens the list; a request while it is already shown does nothing.
    connect(m_groups, &TDGroupsController::sourceListShowRequested, this, [this] {
        if (isSourceListHidden()) toggleSourceList();
    });
    setDelegate(this);
    // Focus given to the window goes on to the tasks view until the cards mode clears the proxy.
    setFocusProxy(&m_tasksViewController->tasksView());

    TDTasksController& tasks = m_tasksViewController->tasksController();
    m_toolbar = std::make_unique<TDToolbarViewController>(
        *m_groups, tasks, m_tasksViewController->tasksView(), m_tasksViewController);
    connect(m_toolbar.get(), &TDToolbarViewController::displayModeChosen, this,
            &TDMainWindow::toggleDisplayMode);
    connect(m_controller, &TDMainWindowController::tasksModeChanged, m_toolbar.get(),
            &TDToolbarViewController::setMode);
    // The hidden outline would hold Tab where it is; the cards take the keyboard from Tab like any view.
    connect(m_controller, &TDMainWindowController::tasksModeChanged, this, [this](TDTasksMode mode) {
        setFocusProxy(mode == TDTasksMode::Cards ? nullptr : &m_tasksViewController->tasksView());
    });
    connect(m_controller, &TDMainWindowController::toolbarLayoutNeedsUpdate, m_toolbar.get(),
            &TDToolbarViewController::updateLayout);
    // The toolbar starts in the tasks controller's current mode; later changes arrive through
    // tasksModeChanged.
    m_toolbar->setMode(tasks.mode());
    // The panel is made on the first filing, not at construction.
    m_controller->setFileToGroupHandler([this](const QList<TDTask*>& filed, TDTasksMode mode) {
        fileToGroupPanel().showForTasks(filed, mode);
    });

    connect(m_menus.get(), &TDMainWindowMenus::quitRequested, this, &TDMainWindow::closeRequested);
    // Layout is restored before the controller's state, and the status text is shown once so the
    // label is not empty before the first change.
    p_restoreLayout();
    m_controller->restoreState();
    m_statusBar->showStatusText();
    // The command bar's saved mode comes back without animation; animations are turned back on for
    // later changes.
    m_commandBar->setAnimates(false);
    m_commandBar->restore();
    m_commandBar->setAnimates(true);
}

TDMainWindow::~TDMainWindow() {
    // The keyboard and the dividers move about while the views go: nothing is to follow them any more.
    setDelegate(nullptr);
    m_mainSplit->setDelegate(nullptr);
    m_sourceList->splitView().setDelegate(nullptr);
    // Detaching here, in the destructor body, happens before the members that own the views are
    // destroyed.
    m_model.detach();
}

// Stacks, top to bottom, the tab control, the command bar host's split view (which takes the spare
// height) and the status bar.
QWidget* TDMainWindow::p_makeTasksSide(QWidget* parent) {
    auto* side = new QWidget(parent);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabControl);
    TDGotoWindow& gotoWindow = *this;
    // The host gets the window twice, once as the main window and once through its go-to window
    // base.
    m_commandBarHost =
        std::make_unique<TDCommandBarHost>(m_model, *this, gotoWindow, *m_tasksViewController, side);
    layout->addWidget(&m_commandBarHost->splitView(), 1);
    // Made here rather than in the initializer list, so it is parented to the side it sits in.
    m_statusBar = new TDMainStatusBar(*m_controller, m_model.tasks(), *m_commandBar, side);
    connect(m_statusBar, &TDMainStatusBar::showSourceListClicked, this, [this] { toggleSourceList(); });
    layout->addWidget(m_statusBar);
    return side;
}

QString TDMainWindow::statusText() const {
    return m_controller->statusText();
}

TDFunctionBar& TDMainWindow::statusBar() const {
    return *m_statusBar;
}

TDFunctionButton& TDMainWindow::filterIndicator() const {
    return m_statusBar->filterIndicator();
}

TDFunctionButton& TDMainWindow::gotoButton() const {
    return m_statusBar->gotoButton();
}

TDFunctionButton& TDMainWindow::hintsButton() const {
    return m_statusBar->hintsButton();
}

TDFunctionButton& TDMainWindow::tagFilterButton() const {
    return m_statusBar->tagFilterButton();
}

TDSplitView& TDMainWindow::submenuSplitter() const {
    return m_commandBarHost->splitView();
}

TDCommandBarSubmenuView& TDMainWindow::commandBarView() const {
    return m_commandBarHost->view();
}

TDHintsCommandViewController& TDMainWindow::hintsCommandViewController() {
    return m_commandBarHost->hintsCommandViewController();
}

TDTagFilterViewController& TDMainWindow::tagFilterController() {
    return m_commandBarHost->tagFilterController();
}

TDGotoViewController& TDMainWindow::gotoViewController() {
    return m_commandBarHost->gotoViewController();
}

TDFileToGroupPanel& TDMainWindow::fileToGroupPanel() {
    // Made on first use and kept for the window's lifetime after that.
    if (!m_fileToGroup) m_fileToGroup = std::make_unique<TDFileToGroupPanel>(*this);
    return *m_fileToGroup;
}

void TDMainWindow::filterByTitle() {
    m_commandBarHost->filterByTitle();
}

bool TDMainWindow::isTitleFilterFieldFirstResponder() const {
    return m_commandBarHost->isTitleFilterFieldFirstResponder();
}

QAction* TDMainWindow::toggleSourceListAction() const {
    return m_menus->toggleSourceListAction();
}

QAction* TDMainWindow::toggleInfoViewAction() const {
    return m_menus->toggleInfoViewAction();
}

QAction* TDMainWindow::toggleStatusBarAction() const {
    return m_menus->toggleStatusBarAction();
}

QAction* TDMainWindow::toggleGotoAction() const {
    return m_menus->toggleGotoAction();
}

QAction* TDMainWindow::toggleTaskSubmenuAction() const {
    return m_menus->toggleTaskSubmenuAction();
}

QAction* TDMainWindow::toggleTagFilterAction() const {
    return m_menus->toggleTagFilterAction();
}

TDSplitView& TDMainWindow::sourceListSplitter() const {
    return m_sourceList->splitView();
}

bool TDMainWindow::isSourceListHidden() const {
    // Collapsed to zero width counts as hidden too, but only while the split is visible: before it
    // is shown all lengths read zero.
    return m_sourceListSide->isHidden() || (m_mainSplit->isVisible() && m_mainSplit->subviewLength(0) == 0);
}

void TDMainWindow::toggleSourceList() {
    // The saved expand-to-right flag is read and then cleared on every toggle, so it affects only
    // the next opening.
    const bool hide = !isSourceListHidden();
    const bool expandToRight = defaults().boolean(SourceListExpandToRightKey);
    defaults().setValue(SourceListExpandToRightKey, false);
    // A window filling the screen keeps its frame: the list takes its room from the tasks, and the
    // next show opens it inside the window too.
    const bool keepsFrame = !isVisible() || isFullScreen() || isMaximized();
    // The frame is adjusted alongside the list so the tasks side keeps its width: the window grows
    // or shrinks on its left edge.
    QRect frame = geometry();
    if (hide) {
        // Remembers the width it had, so showing it again restores that.
        const int width = m_mainSplit->subviewLength(0);
        defaults().setValue(SourceListWidthKey, width);
        m_mainSplit->closeSubview(0, TDSplitViewEdge::MinX, TDSplitViewAnimation::Immediate);
        // Example: a 220-wide list with a 1-pixel divider moves the left edge 221 to the right,
        // and the window shrinks by exactly that amount.
        frame.setLeft(frame.left() + width + m_mainSplit->dividerThickness());
        // A frame that cannot change leaves the list's room to the tasks; the flag makes the next
        // show open it inside the window rather than widening it.
        if (keepsFrame) defaults().setValue(SourceListExpandToRightKey, true);
    } else {
        // A saved width below the minimum, including the zero of a first run, is raised to the
        // minimum.
        const int width = qMax(Layout::kMinimumSourceListWidth, defaults().integer(SourceListWidthKey));
        const int widened = m_mainSplit->width() + width + m_mainSplit->dividerThickness();
        // The maximum width is judged against the split as it will be: its current width if the
        // frame stays, otherwise widened by the list and the divider.
        const int splitWidth = keepsFrame || expandToRight ? m_mainSplit->width() : widened;
        m_mainSplit->openSubview(0, TDSplitViewEdge::MinX, TDSplitViewAnimation::Immediate,
                                 qMin(width, Layout::maximumSourceListWidth(splitWidth)));
        // The mirror of hiding: the left edge moves out by the list's width plus the divider.
        frame.setLeft(frame.left() - width - m_mainSplit->dividerThickness());
        // Near the screen's left edge the window grows to the right instead.
        if (const QScreen* screen = this->screen();
            screen && frame.left() < screen->availableGeometry().left())
            frame.moveLeft(screen->availableGeometry().left());
    }
    defaults().setValue(HideSourceListKey, hide);
    p_sourceListVisibilityChanged();
    // The frame changes only when the window may move and the list is not opening inside it.
    if (!keepsFrame && !(expandToRight && !hide)) setGeometry(frame);
}

void TDMainWindow::p_sourceListVisibilityChanged() {
    // Updates the status bar button, the menu titles and the window's minimum size, all of which
    // depend on the list's visibility.
    m_statusBar->setSourceListHidden(isSourceListHidden());
    m_menus->updateTitles();
    p_resetMinimumSize();
}

bool TDMainWindow::isInfoViewOpen() const {
    return !m_sourceList->infoPane().isHidden();
}

void TDMainWindow::toggleInfoView() {
    if (isInfoViewOpen())
        closeInfoView(true);
    else
        openInfoView(true);
}

void TDMainWindow::openInfoView(bool animated) {
    TDSplitView& split = m_sourceList->splitView();
    // The info split remembers the pane's last height; a first opening uses the preset height
    // instead.
    const int saved = int(split.savedSize(1));
    const int height = saved > 0 ? saved : kFirstInfoPaneHeight;
    split.openSubview(1, TDSplitViewEdge::MaxY,
                      animated ? TDSplitViewAnimation::Blocking : TDSplitViewAnimation::Immediate, height);
    defaults().setValue(HideInfoViewKey, false);
    m_menus->updateTitles();
}

void TDMainWindow::closeInfoView(bool animated) {
    m_sourceList->splitView().closeSubview(
        1, TDSplitViewEdge::MaxY,
        animated ? TDSplitViewAnimation::Blocking : TDSplitViewAnimation::Immediate);
    defaults().setValue(HideInfoViewKey, true);
    m_menus->updateTitles();
}

void TDMainWindow::setInfoViewContent(QWidget* content) {
    m_sourceList->setInfoViewContent(content);
}

bool TDMainWindow::isStatusBarHidden() const {
    return m_statusBar->isHidden();
}

void TDMainWindow::toggleStatusBar() {
    const bool hide = !isStatusBarHidden();
    // Animated only while the window is visible; slide returns once the bar is in place, and only
    // then are the defaults and titles updated.
    m_statusBar->slide(hide, isVisible());
    defaults().setValue(HideStatusBarKey, hide);
    m_menus->updateTitles();
}

void TDMainWindow::saveLayout() {
    defaults().setValue(FrameKey, Layout::frameToString(geometry()));
    // A hidden list's width is not saved, so the width it had before hiding survives.
    if (!isSourceListHidden()) defaults().setValue(SourceListWidthKey, m_mainSplit->subviewLength(0));
    m_mainSplit->autosave();
    m_sourceList->splitView().autosave();
    m_controller->saveState();
    m_commandBar->saveMode();
}

void TDMainWindow::p_restoreLayout() {
    // Prefers the split's own saved size over the defaults key. Example: both zero give 220, while
    // a saved 150 is raised to the minimum if that is larger.
    const int saved = int(m_mainSplit->savedSize(0));
    const int width = saved > 0 ? saved : defaults().integer(SourceListWidthKey);
    m_pendingSourceListWidth =
        width > 0 ? qMax(Layout::kMinimumSourceListWidth, width) : kFirstSourceListWidth;
    // The second size is a placeholder: the tasks side stretches, and the pending width is fitted
    // again once the window has its frame.
    m_mainSplit->setSizes({m_pendingSourceListWidth, 1});
    // Hidden as it was: the pane keeps the length it had.
    m_sourceListSide->setHidden(defaults().boolean(HideSourceListKey));
    m_statusBar->setHidden(defaults().boolean(HideStatusBarKey));
    p_sourceListVisibilityChanged();
}

void TDMainWindow::p_restoreFrame() {
    // A frame saved on a larger screen, or at a smaller scale factor, is held inside this one.
    const QRect saved = Layout::frameFromString(defaults().string(FrameKey));
    // The screen under the saved frame's centre is used, falling back to the primary screen; with
    // no screen at all the available area is empty.
    const QScreen* screen = saved.isValid() ? QGuiApplication::screenAt(saved.center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // The minimum is set from that screen first, so the expansion below uses the right minimum.
    p_resetMinimumSize(available.size());
    QRect frame = saved.isValid() ? saved : Layout::firstWindowFrame(available);
    // The window never takes less than its minimum, which the screen's free area holds.
    frame.setSize(frame.size().expandedTo(minimumSize()));
    // Moves or shrinks the frame so it sits inside the screen's free area.
    setGeometry(Layout::frameWithinScreen(frame, available));
}

void TDMainWindow::p_fitSourceListToWindow() {
    // Sizes given before the window has its frame would be squeezed by the minimum of the tasks side.
    if (m_sourceListSide->isHidden() || !isVisible()) return;
    // A pending width from a restore is used once and then cleared; after that the list's current
    // length is the starting point.
    const int splitWidth = m_mainSplit->width();
    const int current =
        m_pendingSourceListWidth > 0 ? m_pendingSourceListWidth : m_mainSplit->subviewLength(0);
    m_pendingSourceListWidth = 0;
    const int width = qMin(Layout::maximumSourceListWidth(splitWidth),
                           Layout::sourceListWidthAfterResize(current, splitWidth));
    // The tasks side gets what remains. Example: a 1000-wide split with a 220 list gives the tasks
    // 1000 minus 220 minus the divider, never less than 0.
    m_mainSplit->setSizes({width, qMax(0, splitWidth - width - Layout::kDividerThickness)});
}

void TDMainWindow::p_resetMinimumSize(QSize availableScreenSize) {
    // An empty size means use the screen the window is on now; with no screen it stays empty.
    if (availableScreenSize.isEmpty())
        if (const QScreen* shownOn = screen()) availableScreenSize = shownOn->availableGeometry().size();
    setMinimumSize(Layout::minimumWindowSize(isSourceListHidden(), availableScreenSize));
}

void TDMainWindow::showMainWindow() {
    p_show(true);
}

void TDMainWindow::bringMainWindowForward() {
    p_show(false);
}

void TDMainWindow::p_show(bool byThePerson) {
    // Layout and frame are read back only when the window was hidden, so bringing an open window
    // forward leaves it as the person arranged it.
    const bool appearing = !isVisible();
    if (appearing) {
        // The settings may have changed while the window was away: the library brings its own layout
        // and tabs, copied into the settings just before it opens.
        p_restoreLayout();
        m_controller->restoreState();
        p_restoreFrame();
    }
    if (byThePerson)
        show();
    else
        TDBringForwardOnItsOwn(*this);
    // Forces the layout to run now so the split has its real width before the list is fitted to
    // it.
    layout()->activate();
    p_fitSourceListToWindow();
    // The info pane opens to a height within the window it now has.
    if (appearing && defaults().boolean(HideInfoViewKey) == isInfoViewOpen()) {
        if (isInfoViewOpen())
            closeInfoView(false);
        else
            openInfoView(false);
    }
    if (byThePerson) {
        raise();
        activateWindow();
    }
    // The task list is the window's first control: typing goes there, not to the source list.
    if (appearing) focusTasksView();
    // With a library open and nothing selected or shown, the Today group is selected so the window
    // is not empty.
    if (m_manager.library() && !m_groups->selectedGroup() && !m_groups->shownGroup())
        m_groups->selectGroup(m_manager.library()->todayGroup());
}

void TDMainWindow::expandSourceList() {
    if (TDLibrary* library = m_manager.library()) m_groups->expandGroup(library->foldersGroup());
}

void TDMainWindow::buildMenus() {
    m_menus->build(*menuBar());
    Q_EMIT menusBuilt(menuBar());
}

bool TDMainWindow::closeAllWindows(bool restoring) {
    // Only asks for the go-to controller if it was made, so closing does not create it; it is
    // warned only while the go-to bar is open.
    TDGotoController* gotoController = m_model.gotoControllerIfMade();
    if (gotoController && m_commandBar->isGotoOpen()) gotoController->windowWillClose();
    saveLayout();
    // While set, the window's close handler accepts at once instead of queueing a quit request.
    m_closingForQuit = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // During a restore the import window stays open, since it shows the restore's progress.
        if (restoring && qobject_cast<TDImportWindowController*>(window)) continue;
        if (window->isVisible()) window->close();
    }
    m_closingForQuit = false;
    // Any visible top-level window left, this one included, means a close was refused, and false
    // is returned.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) return false;
    return true;
}

void TDMainWindow::reloadAfterDateChange() {
    m_tasksViewController->tasksController().reloadAfterDateChange();
}

void TDMainWindow::redisplay() {
    for (QWidget* window : QApplication::topLevelWidgets()) window->update();
}

void TDMainWindow::showStatusNotice(const QString& text) {
    if (m_controller) m_controller->setSyncNotice(text);
}

void TDMainWindow::setWaitingForSync(bool waiting) {
    // A call that matches the current state does nothing. Example: waiting while already disabled
    // returns here.
    if (waiting == !isEnabled()) return;
    setEnabled(!waiting);
    if (m_controller) m_controller->setSyncNotice(waiting ? tr("Waiting for the sync to end…") : QString());
    // Disabling the window took the keyboard from it: the tasks take it back, unless something of the
    // window has it already.
    if (!waiting && !(focusWidget() && focusWidget()->hasFocus())) focusTasksView();
}

void TDMainWindow::closeEvent(QCloseEvent* event) {
    // Set only by closeAllWindows, so only the quit sequence's own closes get through here.
    if (m_closingForQuit) {
        event->accept();
        return;
    }
    // The quit sequence closes the window once the library is saved. It starts once this close has
    // returned: a close the program asks for (Close Window, its keys, Close Tab on the last tab) is
    // still under way here, and Qt ignores a second close of a window while its first lasts, which
    // would leave the window open and the quit cancelled.
    event->ignore();
    QMetaObject::invokeMethod(this, &TDMainWindow::closeRequested, Qt::QueuedConnection);
}

void TDMainWindow::wheelEvent(QWheelEvent* event) {
    // The recognizer turns wheel scrolling into swipe steps; only a horizontal step reaches the
    // controller.
    const TDSwipeRecognizer::Step step = m_swipe.wheel(*event);
    if (step.deltaX != 0) m_controller->swipeWithEvent(step.deltaX);
    // Left unaccepted when the recognizer did not use it, so the wheel event goes on to its usual
    // handling.
    event->setAccepted(step.consumed);
}

bool TDMainWindow::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        // A gesture that yields no horizontal swipe falls through to the base handling.
        if (const int deltaX = TDSwipeRecognizer::swipeDeltaX(*static_cast<QNativeGestureEvent*>(event))) {
            m_controller->swipeWithEvent(deltaX);
            return true;
        }
    }
    return TDTasksWindow::event(event);
}

bool TDMainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Shortcut overrides let the menus update their items first without consuming the event, so
    // handling goes on.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType())
        m_menus->validateBeforeShortcut(*menuBar(), static_cast<QWidget*>(watched),
                                        *static_cast<QKeyEvent*>(event));
    // A key press a menu item takes as its key equivalent stops here and does not reach the
    // watched widget.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        m_menus->performKeyEquivalent(*menuBar(), static_cast<QWidget*>(watched),
                                      static_cast<QKeyEvent*>(event)))
        return true;
    return TDTasksWindow::eventFilter(watched, event);
}

bool TDMainWindow::isTasksViewEditing() const {
    const TDTasksController& tasks = m_tasksViewController->tasksController();
    return tasks.isEditingTitle() || tasks.isEditingNote();
}

bool TDMainWindow::isEditingGroupTitle() const {
    return m_sourceList->groupsView()->isEditingTitle();
}

void TDMainWindow::focusTasksView() {
    makeFirstResponder(&m_tasksViewController->tasksView());
}

void TDMainWindow::windowDidSetFirstResponder(QWidget* responder, bool changed) {
    if (changed) m_commandBarHost->responderChanged(responder);
}

void TDMainWindow::keyDown(QKeyEvent* event) {
    // Tab and Right select the next tab; every other key that reaches this method selects the
    // previous one.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Right)
        m_controller->selectNextTab();
    else
        m_controller->selectPreviousTab();
}

bool TDMainWindow::performKeyEquivalent(QKeyEvent* event) {
    // The keypad modifier is dropped so a keypad key matches the same combination as the main
    // keyboard.
    const QKeyCombination key(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
    return m_commandBarHost->hintsCommandViewController().performKeyEquivalent(key);
}

// --- The split views

bool TDMainWindow::canCollapseSubview(TDSplitView& splitView, int index) {
    // The source list to the left, the info pane downward.
    return (&splitView == m_mainSplit.get() && index == 0) || (&splitView != m_mainSplit.get() && index == 1);
}

int TDMainWindow::constrainMinCoordinate(TDSplitView& splitView, int proposed, int dividerIndex) {
    Q_UNUSED(dividerIndex)
    if (&splitView == m_mainSplit.get()) return proposed + Layout::kMinimumSourceListWidth;
    // For the info split, the divider may rise only so far that the pane stays within its maximum
    // height.
    return qMax(proposed, splitView.height() - splitView.dividerThickness() - kMaximumInfoPaneHeight);
}

// The main divider stops at the largest list width this split allows; the info divider stays high
// enough for the pane's minimum height plus the divider.
int TDMainWindow::constrainMaxCoordinate(TDSplitView& splitView, int proposed, int dividerIndex) {
    Q_UNUSED(dividerIndex)
    if (&splitView == m_mainSplit.get())
        return qMin(proposed, Layout::maximumSourceListWidth(splitView.width()));
    return proposed - kMinimumInfoPaneHeight - splitView.dividerThickness();
}

int TDMainWindow::constrainSplitPosition(TDSplitView& splitView, int proposed, int dividerIndex) {
    Q_UNUSED(dividerIndex)
    if (&splitView != &sourceListSplitter()) return proposed;
    // A snap point at the info pane's preset height. Example: with the snap at 400, 391 becomes
    // 400, while 390 stays, since the gap must be under 10.
    const int snap = splitView.height() - splitView.dividerThickness() - kSnapInfoPaneHeight;
    return qAbs(proposed - snap) < 10 ? snap : proposed;
}

// Records a drag-collapse like the menu commands would, so a later show or restart sees the pane
// as closed.
void TDMainWindow::didCloseSubviewAfterCollapsing(TDSplitView& splitView, int index) {
    Q_UNUSED(index)
    if (&splitView == m_mainSplit.get()) {
        // Dragged shut: hidden as the menu item hides it, keeping the width it had.
        defaults().setValue(SourceListWidthKey, int(splitView.savedSize(0)));
        defaults().setValue(HideSourceListKey, true);
        // Closed inside the window: it opens there again.
        defaults().setValue(SourceListExpandToRightKey, true);
        p_sourceListVisibilityChanged();
    } else {
        // The info pane only has its hidden flag and the menu titles to update.
        defaults().setValue(HideInfoViewKey, true);
        m_menus->updateTitles();
    }
}

void TDMainWindow::didFinishResizingSubviews(TDSplitView& splitView) {
    // Keeps the width key current after each divider drag, but only while the list is shown.
    if (&splitView == m_mainSplit.get() && !isSourceListHidden())
        defaults().setValue(SourceListWidthKey, m_mainSplit->subviewLength(0));
}

// The main divider is toggled from a zero-delay timer, so the toggle runs after the double-click's
// own handling has returned; the info pane closes at once, animated.
void TDMainWindow::dividerDoubleClicked(TDSplitView& splitView, int dividerIndex) {
    Q_UNUSED(dividerIndex)
    // Never collapsed in place: the menu commands do it, remembering what they close.
    if (&splitView == m_mainSplit.get())
        QTimer::singleShot(0, this, [this] { toggleSourceList(); });
    else
        closeInfoView(true);
}

// Any size change of the main split fits the list again, including the first one after the window
// appears.
void TDMainWindow::didResize(TDSplitView& splitView, const QSize& oldSize) {
    Q_UNUSED(oldSize)
    if (&splitView == m_mainSplit.get()) p_fitSourceListToWindow();
}

QRect TDMainWindow::additionalEffectiveRect(TDSplitView& splitView, int dividerIndex) {
    Q_UNUSED(dividerIndex)
    // The grip on the source list's bar takes the main divider; the info pane's header its own.
    const QWidget* handle = nullptr;
    // The info pane's handle counts only while the pane is open and its content is a task info
    // view.
    if (&splitView == m_mainSplit.get())
        handle = &m_sourceList->mainSplitViewDragHandle();
    else if (&splitView == &sourceListSplitter() && isInfoViewOpen())
        if (const auto* info = qobject_cast<const TDTaskInfoView*>(m_sourceList->infoViewContent()))
            handle = info->resizeHandle();
    // Returns an empty rectangle when there is no handle or it is hidden, so no extra drag area is
    // added.
    if (!handle || !handle->isVisible()) return {};
    // The handle's rectangle, mapped into the split's coordinates.
    return {handle->mapTo(&splitView, QPoint(0, 0)), handle->size()};
}

// The tasks controller and toolbar are both set here, so the toolbar follows even when it was the
// toolbar that asked.
void TDMainWindow::toggleDisplayMode(TDTasksMode mode) {
    m_tasksViewController->tasksController().setMode(mode);
    m_toolbar->setMode(mode);
}
