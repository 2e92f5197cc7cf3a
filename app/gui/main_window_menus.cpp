#include "app/gui/main_window_menus.h"

#include "app/close_shortcuts.h"
#include "app/command_bar_state.h"
#include "app/group_tabs.h"
#include "app/groups_controller.h"
#include "app/gui/main_window.h"
#include "app/gui/undo_menu_items.h"
#include "app/main_window_controller.h"
#include "app/main_window_model.h"
#include "controls/menu_search.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/gui/spelling_menu.h"
#include "taskviews/gui/task_edit_menu.h"
#include "taskviews/gui/task_menu_builder.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/tasks_controller.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

// Appends the menus on the way to an item of `menu` whose shortcut is one of `keys`, outermost first;
// false, with `path` as it was, when none is.
bool findShortcutPath(QMenu& menu, const QList<QKeySequence>& keys, QList<QMenu*>& path) {
    path.append(&menu);
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu()) {
            if (findShortcutPath(*submenu, keys, path)) return true;
            continue;
        }
        for (const QKeySequence& shortcut : action->shortcuts())
            if (keys.contains(shortcut)) return true;
    }
    path.removeLast();
    return false;
}

}  // namespace

TDMainWindowMenus::TDMainWindowMenus(TDMainWindow& window, TDMainWindowModel& model,
                                     TDTasksViewController& tasks)
    : QObject(&window), m_window(window), m_model(model), m_tasks(tasks) {
    TDGroupTabs& tabs = m_model.tabs();
    for (auto signal : {&TDTabList::tabInserted, &TDTabList::tabRemoved})
        connect(&tabs, signal, this, &TDMainWindowMenus::updateCloseShortcuts);
    connect(&tabs, &TDTabList::tabsReloaded, this, &TDMainWindowMenus::updateCloseShortcuts);
    // The preference holds from the moment it is set, not from the next new or closed tab.
    connect(&platform::UserDefaults::standard(), &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (key == QLatin1String("commandWClosesTab")) updateCloseShortcuts();
            });
    connect(&m_model.commandBar(), &TDCommandBarState::modeChanged, this, &TDMainWindowMenus::updateTitles);
}

void TDMainWindowMenus::build(QMenuBar& bar) {
    TDMainWindowController& controller = m_model.controller();
    TDMainWindow& window = m_window;
    bar.clear();
    QMenu* file = bar.addMenu(tr("&File"));
    file->addAction(tr("New Tab"), QKeySequence(Qt::CTRL | Qt::Key_T), this,
                    [&controller] { controller.newTab(); });
    m_closeTab = file->addAction(tr("Close Tab"), this, [&controller] { controller.closeTab(); });
    m_closeWindow = file->addAction(tr("Close Window"), this, [&window] { window.close(); });
    updateCloseShortcuts();
    file->addSeparator();
    QAction* quit = file->addAction(tr("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this,
                                    [this] { Q_EMIT quitRequested(); });
    // Quitting is the program's, not this window's: the key quits from every window of Ordello's (quick
    // entry, the timer, the preferences), and from none a modal dialog holds. A field that records keys
    // takes it first.
    quit->setShortcutContext(Qt::ApplicationShortcut);

    QMenu* edit = bar.addMenu(tr("&Edit"));
    TDAddUndoActions(*edit, m_model.manager());
    edit->addSeparator();
    TDAddTaskEditActions(edit, m_tasks.tasksController());
    TDAddTaskFindActions(edit, m_tasks.tasksView());
    edit->addSeparator();
    TDAddSpellingMenu(*edit);

    QMenu* view = bar.addMenu(tr("&View"));
    m_toggleSourceList = view->addAction(QString(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), this,
                                         [&window] { window.toggleSourceList(); });
    m_toggleInfoView = view->addAction(QString(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), this,
                                       [&window] { window.toggleInfoView(); });
    m_toggleStatusBar = view->addAction(QString(), this, [&window] { window.toggleStatusBar(); });
    view->addAction(tr("Outline or Cards"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), this, [this] {
        TDTasksController& tasks = m_tasks.tasksController();
        tasks.setMode(tasks.mode() == TDTasksMode::Cards ? TDTasksMode::Outline : TDTasksMode::Cards);
    });
    updateTitles();
    view->addSeparator();
    const struct {
        QString title;
        int key;
        TDGroupsController::GotoTarget target;
    } gotos[] = {{tr("Go to Inbox"), Qt::Key_1, TDGroupsController::GotoInbox},
                 {tr("Go to Today"), Qt::Key_2, TDGroupsController::GotoToday},
                 {tr("Go to Upcoming"), Qt::Key_3, TDGroupsController::GotoUpcoming}};
    for (const auto& item : gotos) {
        const TDGroupsController::GotoTarget target = item.target;
        view->addAction(item.title, QKeySequence(Qt::CTRL | Qt::ALT | item.key), this,
                        [this, target] { m_model.groups().gotoGroup(target); });
    }

    view->addSeparator();
    TDCommandBarState& commandBar = m_model.commandBar();
    m_toggleGoto = view->addAction(tr("Go To..."), QKeySequence(Qt::CTRL | Qt::Key_G), this,
                                   [&commandBar] { commandBar.toggleGoto(); });
    m_toggleTaskSubmenu =
        view->addAction(tr("Show Actions Bar"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B), this,
                        [&commandBar] { commandBar.toggleTaskSubmenu(); });
    m_toggleTagFilter = view->addAction(tr("Show Tag Filter"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
                                        this, [&commandBar] { commandBar.toggleTagFilter(); });
    // Their check marks say which of the command bar's views is open.
    for (QAction* toggle : {m_toggleGoto, m_toggleTaskSubmenu, m_toggleTagFilter}) toggle->setCheckable(true);
    connect(view, &QMenu::aboutToShow, this, &TDMainWindowMenus::updateTitles);
    updateTitles();
    view->addAction(tr("Filter by Title"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), this,
                    [&window] { window.filterByTitle(); });

    TDTaskMenuBuilder::installMenus(bar, m_tasks.tasksController());

    QMenu* windowMenu = bar.addMenu(tr("&Window"));
    // Ctrl+Page Down and Up, the desktop's keys between tabs; the tab bar itself takes Ctrl+Tab too.
    m_selectNextTab = windowMenu->addAction(tr("Select Next Tab"), QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                                            this, [&controller] { controller.selectNextTab(); });
    m_selectPreviousTab =
        windowMenu->addAction(tr("Select Previous Tab"), QKeySequence(Qt::CTRL | Qt::Key_PageUp), this,
                              [&controller] { controller.selectPreviousTab(); });
    updateCloseShortcuts();
}

void TDMainWindowMenus::updateTitles() {
    if (m_toggleSourceList)
        m_toggleSourceList->setText(m_window.isSourceListHidden() ? tr("Show Sidebar") : tr("Hide Sidebar"));
    if (m_toggleInfoView) {
        m_toggleInfoView->setText(m_window.isInfoViewOpen() ? tr("Hide Task Information")
                                                            : tr("Show Task Information"));
        // The info pane lives under the source list.
        m_toggleInfoView->setEnabled(!m_window.isSourceListHidden());
    }
    if (m_toggleStatusBar)
        m_toggleStatusBar->setText(m_window.isStatusBarHidden() ? tr("Show Status Bar")
                                                                : tr("Hide Status Bar"));
    if (m_toggleGoto) {
        // As the bar's buttons: the view being opened is checked already while it slides in.
        const int mode = m_model.commandBar().mode();
        m_toggleGoto->setChecked(mode == TDCommandBarState::GotoMode);
        m_toggleTaskSubmenu->setChecked(mode == TDCommandBarState::HintsMode);
        m_toggleTagFilter->setChecked(mode == TDCommandBarState::TagFilterMode);
    }
}

void TDMainWindowMenus::updateCloseShortcuts() {
    if (!m_closeTab) return;
    const int tabs = m_model.tabs().numberOfTabs();
    const TDCloseShortcuts keys = TDCloseShortcutsFor(
        platform::UserDefaults::standard().boolean(QStringLiteral("commandWClosesTab")), tabs);
    m_closeWindow->setShortcuts(keys.close);
    m_closeTab->setShortcut(keys.closeTab);
    m_closeTab->setEnabled(keys.closeTabEnabled);
    // Moving between tabs needs a second one.
    for (QAction* select : {m_selectNextTab, m_selectPreviousTab})
        if (select) select->setEnabled(tabs > 1);
}

bool TDMainWindowMenus::performKeyEquivalent(QMenuBar& bar, QWidget* receiver, QKeyEvent* event) {
    if (receiver->window() != &m_window || receiver != QApplication::focusWidget()) return false;
    if (!qobject_cast<QAbstractItemView*>(receiver)) return false;
    const QKeySequence key =
        TDUnmodifiedKeyEquivalent(event->key(), event->modifiers() & ~Qt::KeypadModifier, event->text());
    const TDSubmenuActions submenu = [](const QAction* action) {
        const QMenu* menu = action->menu();
        return menu ? menu->actions() : QList<QAction*>();
    };
    QAction* action = TDFindActionWithKeyEquivalent(bar.actions(), key, submenu);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    return true;
}

void TDMainWindowMenus::validateBeforeShortcut(QMenuBar& bar, QWidget* receiver, const QKeyEvent& event) {
    // The override is offered to the focus widget (the window without one) and then to its parents:
    // answered once, where it starts.
    const QWidget* focus = QApplication::focusWidget();
    if (receiver->window() != &m_window || receiver != (focus ? focus : &m_window)) return;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // A plain key typed into a text field is text, which the field takes before any shortcut; a list runs
    // the items of plain keys itself (performKeyEquivalent).
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        receiver->testAttribute(Qt::WA_InputMethodEnabled) && !qobject_cast<QAbstractItemView*>(receiver))
        return;
    // A shifted character may stand in a shortcut with its Shift or without it.
    const QList<QKeySequence> keys{
        QKeySequence(QKeyCombination(modifiers, Qt::Key(event.key()))),
        QKeySequence(QKeyCombination(modifiers & ~Qt::ShiftModifier, Qt::Key(event.key())))};
    for (QAction* item : bar.actions()) {
        QList<QMenu*> path;
        if (!item->menu() || !findShortcutPath(*item->menu(), keys, path)) continue;
        for (QMenu* menu : path) Q_EMIT menu->aboutToShow();
    }
}
