/*
 * Implements the window controller that ties the source list, the group tabs and the task list
 * together without widgets. The constructor registers the controller as the window context of the
 * groups and tasks controllers and as the tab host, and the destructor clears all three, so they
 * must outlive it. Tab signals drive group selection, which runs inside an InPlace guard so a held
 * key cannot open another tab. The reveal methods bring the window forward and then look for a tab
 * to use. The sync fields feed statusText, and each change emits statusTextChanged.
 */
#include "app/main_window_controller.h"

#include "app/command_bar_state.h"
#include "app/groups_controller.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "taskviews/tasks_controller.h"

#include <QScopedValueRollback>

namespace {

// Groups chosen while it lives show in the selected tab, whatever keys are held.
class InPlace {
public:
    // The flag in force before is saved and put back on destruction, so nested guards unwind
    // correctly. For example, newTab's guard can be followed by p_showTabGroup's own: the inner
    // one restores true and the outer one restores the original. Copying is forbidden so the
    // restore happens only once.
    explicit InPlace(TDGroupsController& groups) : m_groups(groups), m_was(groups.ignoreCommandKey()) {
        m_groups.setIgnoreCommandKey(true);
    }
    ~InPlace() { m_groups.setIgnoreCommandKey(m_was); }
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

private:
    TDGroupsController& m_groups;
    bool m_was;
};

}  // namespace

TDMainWindowController::TDMainWindowController(TDLibraryManager& manager, TDGroupsController& groups,
                                               TDGroupTabs& tabs, TDTasksController& tasks, QObject* parent)
    : QObject(parent), m_manager(manager), m_groups(groups), m_tabs(tabs), m_tasks(tasks) {
    // Each of these registrations is undone with nullptr in the destructor.
    m_groups.setWindowContext(this);
    m_groups.setTasksController(&m_tasks);
    m_tasks.setWindowContext(this);
    m_tabs.setHost(this);
    connect(&m_tabs, &TDGroupTabs::currentGroupChanged, this, &TDMainWindowController::p_showTabGroup);
    connect(&m_tabs, &TDGroupTabs::tabWillBeSelected, this, &TDMainWindowController::p_tabWillBeSelected);

    connect(&m_tasks, &TDTasksController::statusBarSummaryChanged, this,
            &TDMainWindowController::statusTextChanged);
}

TDMainWindowController::~TDMainWindowController() {
    m_tabs.setHost(nullptr);
    m_tasks.setWindowContext(nullptr);
    m_groups.setWindowContext(nullptr);
}

void TDMainWindowController::restoreState() {
    m_tabs.restoreTabs();
    // Tabs read anew show their groups anew.
    if (m_manager.library()) m_tabs.setLibrary(m_manager.library());
}

void TDMainWindowController::saveState() {
    m_tasks.saveViewOptions();
    m_groups.saveStateToUserDefaults();
    m_tabs.saveTabs();
}

// The sync status is the library's: it ends with it.
void TDMainWindowController::libraryWillEnd() {
    // The tabs drop the library first. Both signals fire so the status bar leaves any syncing text
    // and error behind.
    m_tabs.setLibrary(nullptr);
    m_syncNotice.clear();
    m_syncError.reset();
    m_syncing = false;
    Q_EMIT syncStateChanged();
    Q_EMIT statusTextChanged();
}

void TDMainWindowController::clearTabsToToday() {
    m_tabs.resetToToday();
}

void TDMainWindowController::newTab() {
    const InPlace inPlace(m_groups);
    m_tabs.newTab();
}

void TDMainWindowController::closeTab() {
    // With one tab (or none) the window closes instead; without a view nothing happens at all.
    if (m_tabs.numberOfTabs() <= 1) {
        if (m_view) m_view->closeWindow();
        return;
    }
    const InPlace inPlace(m_groups);
    m_tabs.closeTab();
}

void TDMainWindowController::swipeWithEvent(int deltaX) {
    // A deltaX of zero does nothing.
    if (deltaX > 0)
        m_groups.goBack();
    else if (deltaX < 0)
        m_groups.goForward();
}

void TDMainWindowController::revealGroup(TDGroup* group) {
    // A link, a script or another window asks, not a key typed here: before the focus moves.
    m_tasks.finishEditingOnItsOwn();
    if (m_view) {
        m_view->showWindow();
        m_view->focusTasksView();
    }
    // A null group only shows the window. A tab that already shows the group is selected.
    // Otherwise the group goes into a new last tab, which is then selected.
    if (!group || m_tabs.selectTabWithGroup(group)) return;
    const InPlace inPlace(m_groups);
    m_tabs.addTabWithGroup(group);
    m_tabs.selectTabAtIndex(m_tabs.numberOfTabs() - 1);
}

void TDMainWindowController::revealTask(TDTask* task) {
    m_tasks.finishEditingOnItsOwn();
    if (m_view) {
        m_view->showWindow();
        m_view->focusTasksView();
    }
    // Tabs are tried in order by selecting each one. With three tabs and no match, tabs 0, 1 and 2
    // are selected in turn, and then a fourth tab (index 3) with the task's list, or the inbox, is
    // added and selected. If there is no list and no inbox, the last tab is left selected.
    if (!task || p_selectTask(task)) return;
    const InPlace inPlace(m_groups);
    for (int index = 0; index < m_tabs.numberOfTabs(); ++index) {
        m_tabs.selectTabAtIndex(index);
        if (p_selectTask(task)) return;
    }
    TDLibrary* library = m_manager.library();
    TDGroup* list = task->list();
    if (!list && library) list = library->inboxGroup();
    if (!list) return;
    m_tabs.addTabWithGroup(list);
    m_tabs.selectTabAtIndex(m_tabs.numberOfTabs() - 1);
    p_selectTask(task);
}

bool TDMainWindowController::p_selectTask(TDTask* task) {
    // Success is judged by whether the selection holds the task afterwards, not by the call
    // itself.
    m_tasks.setSelection({task});
    return m_tasks.selection().contains(task);
}

bool TDMainWindowController::isWindowKey() const {
    // Without a view this counts as key, while the editing questions below answer false.
    return !m_view || m_view->isWindowKey();
}

bool TDMainWindowController::isTasksViewEditing() const {
    return m_view && m_view->isTasksViewEditing();
}

void TDMainWindowController::focusInitialFirstResponder() {
    if (m_view) m_view->focusTasksView();
}

bool TDMainWindowController::isEditingGroupTitle() const {
    return m_view && m_view->isEditingGroupTitle();
}

QString TDMainWindowController::selectedTabGroupUID() const {
    const TDGroup* group = m_tabs.selectedGroup();
    return group ? group->uid() : QString();
}

QVariantMap TDMainWindowController::selectedTabViewOptions() const {
    const int index = m_tabs.selectedTabIndex();
    // The options a tab kept are given out only while p_showTabGroup runs. At any other time, or
    // with no tab selected, the result is empty.
    if (index < 0 || !m_showingTabGroup) return {};
    return m_tabs.userInfoAtTabIndex(index).value(TDGroupTabs::ViewOptionsKey).toMap();
}

void TDMainWindowController::selectGroup(TDGroup* group) {
    m_groups.selectGroup(group);
}

TDGroup* TDMainWindowController::shownGroup() const {
    return m_groups.shownGroup();
}

QVariantMap TDMainWindowController::tabViewOptions() const {
    // A tab keeps its tag and title filters with the rest of what it shows.
    return m_tasks.tabViewOptions();
}

QVariantMap TDMainWindowController::groupHistoryState() const {
    return m_groups.groupHistoryState();
}

void TDMainWindowController::tasksControllerDidEnableTaskFilter(bool enabled) {
    // Emits only on a real change.
    if (enabled == m_taskFilterEnabled) return;
    m_taskFilterEnabled = enabled;
    Q_EMIT taskFilterEnabledChanged(enabled);
}

QString TDMainWindowController::statusText() const {
    // A notice while syncing says what the sync holds up (a switch waiting for it).
    if (m_syncing) return m_syncNotice.isEmpty() ? tr("Syncing\u2026") : m_syncNotice;
    if (m_syncNotice.isEmpty()) return m_tasks.statusBarSummary();
    return tr("%1 \u2014 %2").arg(m_tasks.statusBarSummary(), m_syncNotice);
}

void TDMainWindowController::setSyncNotice(const QString& text) {
    // An unchanged text emits nothing.
    if (m_syncNotice == text) return;
    m_syncNotice = text;
    Q_EMIT statusTextChanged();
}

void TDMainWindowController::syncWillStart() {
    m_syncing = true;
    // A new sync drops the notice but keeps the last error until syncDidFinish replaces it. A
    // finish with nullopt clears that error.
    m_syncNotice.clear();
    Q_EMIT syncStateChanged();
    Q_EMIT statusTextChanged();
}

void TDMainWindowController::syncDidFinish(const std::optional<TDError>& error) {
    m_syncError = error;
    m_syncing = false;
    Q_EMIT syncStateChanged();
    Q_EMIT statusTextChanged();
}

void TDMainWindowController::showSyncError() {
    // Nothing is emitted when the last sync ended without an error.
    if (m_syncError) Q_EMIT syncErrorShowRequested(*m_syncError);
}

void TDMainWindowController::libraryDidLoad() {
    // Returns early when the tabs already hold this library, for example after restoreState set
    // it, so the groups are not shown again.
    if (m_tabs.library() == m_manager.library()) return;
    m_tabs.setLibrary(m_manager.library());
}

void TDMainWindowController::p_tabWillBeSelected() {
    // Go-to puts its group back into the tab being left, before that tab keeps what it shows.
    if (!m_commandBar || !m_commandBar->isGotoOpen()) return;
    const InPlace inPlace(m_groups);
    m_commandBar->closeGoto(false);
}

void TDMainWindowController::p_showTabGroup(TDGroup* group, const QVariantMap& history) {
    // A tab's group shows in place: Ctrl held while switching tabs must not open another tab.
    const InPlace inPlace(m_groups);
    // The flag is restored to its prior value on return. A non-empty history is applied after the
    // group is chosen; an empty one leaves the groups controller's own history.
    const QScopedValueRollback<bool> showingTab(m_showingTabGroup, true);
    m_groups.selectGroup(group);
    if (!history.isEmpty()) m_groups.setGroupHistoryState(history);
}
