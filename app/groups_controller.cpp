/*
 * Drives the source list: it owns the row model and its selection model, keeps them in step with
 * the group the tasks view shows, and records visited groups in a back and forward history. A
 * selection made in the outline arrives at p_outlineSelectionDidChange and goes through
 * selectGroup, which switches the mode, shows the group, selects its row, updates the selected tab
 * and the history. When the controller selects rows itself, it first lowers
 * m_changesTasksViewContent, so its own selection changes are not taken back in as clicks.
 * libraryDidLoad connects the library's change signals and installs the saved mode, and
 * releaseObjects undoes all of it. A shown group that a sync deletes during an editing is left
 * only once editing ends, so the tasks edited there can be followed.
 */
#include "app/groups_controller.h"

#include "app/groups_window_context.h"
#include "app/source_list_presentation.h"
#include "auxiliary/smart_folder_sheet_prompter.h"
#include "controls/outline_item_roles.h"
#include "foundation/option_key_notifications.h"
#include "model/library.h"
#include "model/library_change_signals.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/tasks_controller.h"

#include <QScopedValueRollback>

#include <functional>
#include <utility>

namespace {

// Library option holding the mode as an int: written by setMode and read back by libraryDidLoad.
const QString kSourceListModeOption = QStringLiteral("sourceListMode");
// User default shared by the valueChanged handler, p_showsIncompleteTaskCount and toggleTaskCount.
const QString kShowIncompleteTaskCount = QStringLiteral("showIncompleteTaskCount");
const QString kFirstLaunch = QStringLiteral("firstLaunch");

// TagsMode gives "TDExtendedOutlineView Tags selection" and any other mode "TDExtendedOutlineView
// Groups selection", so each mode's outline keeps its own saved selection.
QString selectionOptionKey(int mode) {
    return QStringLiteral("TDExtendedOutlineView %1 selection")
        .arg(TDGroupsController::autosaveNameForMode(mode));
}

// The same per-mode split for the open folders, used by p_saveExpandedState and
// p_restoreExpandedState.
QString expandedOptionKey(int mode) {
    return QStringLiteral("TDExtendedOutlineView %1 expanded")
        .arg(TDGroupsController::autosaveNameForMode(mode));
}

// Decides the mode that selecting a group switches to: tags and tag bundles belong to tags mode,
// and every other group to folders mode.
bool belongsToTagsMode(const TDGroup* group) {
    return group->isTag() || group->isTagBundle();
}

// The list whose rows hold the task's tree: a sync that kept the tree moved its top task alone.
TDList* listHolding(const TDTask* task) {
    const QList<TDTask*> ancestors = task->ancestorTasks();
    return (ancestors.isEmpty() ? task : ancestors.last())->parentList();
}

}  // namespace

// m_model is declared before m_selectionModel, so the model already exists when the selection
// model is built over it.
TDGroupsController::TDGroupsController(TDLibraryManager& libraryManager, QObject* parent)
    : QObject(parent),
      m_manager(libraryManager),
      m_model(std::make_unique<TDSourceListModel>()),
      m_selectionModel(std::make_unique<QItemSelectionModel>(m_model.get())) {
    m_model->setDropTarget(this);
    connect(m_selectionModel.get(), &QItemSelectionModel::selectionChanged, this,
            &TDGroupsController::p_outlineSelectionDidChange);
    // A shown group that moved to another folder left its old row (and the selection) behind.
    const auto reselect = [this] {
        // Runs only when row changes have left nothing selected while a group is shown. The flag
        // is lowered so that putting the row back does not pass through selectGroup again.
        if (m_selectionModel->hasSelection() || !shownGroup()) return;
        QScopedValueRollback<bool> quiet(m_changesTasksViewContent, false);
        p_selectInOutline(shownGroup());
    };
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, reselect);
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this, reselect);
    connect(m_model.get(), &QAbstractItemModel::rowsMoved, this, reselect);
    // Queued: an editing that ends as the next begins (Down to the next row) has not ended.
    connect(&m_manager.editorRegistry(), &TDEditorRegistry::editingEnded, this,
            &TDGroupsController::p_leaveShownGroupIfDeleted, Qt::QueuedConnection);
    // While Alt is held the counts stay shown, whatever the new value of the default.
    connect(&platform::UserDefaults::standard(), &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (key == kShowIncompleteTaskCount)
                    m_model->setShowsAllItemCounts(m_optionKeyDown || p_showsIncompleteTaskCount());
            });
    m_model->setShowsAllItemCounts(p_showsIncompleteTaskCount());

    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Both observers capture this; the destructor removes them.
    center.addObserver(this, TDOptionKeyDown, nullptr,
                       [this](const platform::Notification&) { optionKeyDown(); });
    center.addObserver(this, TDOptionKeyUp, nullptr,
                       [this](const platform::Notification&) { optionKeyUp(); });
    // With no library open yet, the outline stays empty until libraryDidLoad is called.
    if (m_manager.library()) libraryDidLoad();
}

TDGroupsController::~TDGroupsController() {
    // Removed before the members go, so neither Alt lambda can run on a half-destroyed controller.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    m_changeSignals.reset();
}

TDLibrary* TDGroupsController::library() const {
    return m_model->library();
}

// Any mode other than TagsMode, including an unknown number, maps to "Groups".
QString TDGroupsController::autosaveNameForMode(int mode) {
    return mode == TDSourceListModel::TagsMode ? QStringLiteral("Tags") : QStringLiteral("Groups");
}

// --- The library

void TDGroupsController::libraryDidLoad() {
    TDLibrary* library = m_manager.library();
    if (!library) return;
    // A new signal source for each library; replacing the old one drops its connections.
    m_changeSignals = std::make_unique<TDLibraryChangeSignals>(m_manager.managedObjectContext());
    connect(m_changeSignals.get(), &TDLibraryChangeSignals::groupsDeleted, this,
            &TDGroupsController::p_groupsDeleted);
    connect(m_changeSignals.get(), &TDLibraryChangeSignals::allObjectsInvalidated, this,
            &TDGroupsController::releaseObjects);
    if (platform::UndoManager* undo = m_manager.undoManager()) {
        // Commits an open title edit before an undo or redo runs. releaseObjects disconnects both
        // connections.
        const auto commitEditing = [this] {
            if (m_presentation && m_presentation->isEditingTitle()) m_presentation->commitEditing();
        };
        connect(undo, &platform::UndoManager::willUndo, this, commitEditing);
        connect(undo, &platform::UndoManager::willRedo, this, commitEditing);
    }
    m_model->setLibrary(library);
    // Forces setMode to install the mode even when it equals the model's current one, because the
    // guard there only skips installed modes.
    m_modeInstalled = false;
    setMode(TDSourceListModel::modeFromNumber(m_manager.optionForKey(kSourceListModeOption).toInt()));
}

// The generation bump and the sheet's end happen even when no library is set, so a sheet never
// applies to a library other than the one it began on.
void TDGroupsController::releaseObjects() {
    // A smart-folder sheet begun on the library that goes ends unapplied, whenever its window closes.
    ++m_libraryGeneration;
    if (m_sheetPrompter) m_sheetPrompter->endSmartFolderSheet();
    if (!m_model->library()) return;
    // Must come before setLibrary(nullptr), because saving reads the library.
    p_saveExpandedState();
    // Drops every connection from the undo manager to this controller, including the commitEditing
    // lambdas.
    if (platform::UndoManager* undo = m_manager.undoManager()) undo->disconnect(this);
    m_changeSignals.reset();
    m_selectionModel->clear();
    m_model->setLibrary(nullptr);
    m_model->setHighlightedGroups({});
    m_history = TDGroupHistory();
    m_deletedShownGroupUID.clear();
    m_followedTaskUIDs.clear();
    m_shownGroup = nullptr;
    m_clickedGroup = nullptr;
    // The next libraryDidLoad installs the mode afresh.
    m_modeInstalled = false;
    Q_EMIT historyChanged();
}

// --- Modes

void TDGroupsController::setMode(TDSourceListModel::Mode newMode) {
    // Re-setting the installed mode does nothing; the first call after loading always proceeds.
    if (m_modeInstalled && newMode == m_model->mode()) return;
    if (m_savesViewOptions && m_model->library()) m_manager.setOption(int(newMode), kSourceListModeOption);
    // Saved under the old mode's key, because mode() still returns the old mode until
    // m_model->setMode runs.
    if (m_modeInstalled) p_saveExpandedState();
    {
        // Rebuilding the rows clears the selection; the shown group is put back below.
        QScopedValueRollback<bool> quiet(m_changesTasksViewContent, false);
        m_model->setMode(newMode);
        p_restoreExpandedState();
        // Counts as installed only with a library, so a call made before loading is repeated by
        // libraryDidLoad.
        m_modeInstalled = m_model->library() != nullptr;
        p_selectInOutline(shownGroup());
    }
    Q_EMIT modeChanged(newMode);
}

void TDGroupsController::p_saveExpandedState() {
    if (!m_model->library()) return;
    m_manager.setOption(m_model->expandedState(), expandedOptionKey(mode()));
}

void TDGroupsController::p_restoreExpandedState() {
    TDLibrary* library = m_model->library();
    if (!library) return;
    const QVariant saved = m_manager.optionForKey(expandedOptionKey(mode()));
    // A saved list of open rows wins; with none saved, every top-level section opens.
    if (saved.isValid()) {
        m_model->setExpandedState(saved.toStringList());
    } else {
        // The first time: every section open.
        for (int row = 0; row < m_model->rowCount(); ++row)
            m_model->setExpanded(m_model->index(row, 0), true);
    }
    // On first launch the tags outline opens fully, on top of any saved state.
    if (mode() == TDSourceListModel::TagsMode && platform::UserDefaults::standard().boolean(kFirstLaunch))
        m_model->expandAll();
    if (mode() == TDSourceListModel::FoldersMode) {
        // The Inbox's and the Ordellos' sections have no disclosure: always open.
        for (TDGroup* special : {library->inboxGroup(), library->todayGroup()})
            if (special) m_model->setExpanded(m_model->indexForGroup(special->parentGroup()), true);
    }
}

// --- Selection

TDGroup* TDGroupsController::selectedGroup() const {
    // Exactly one selected row: a multiple selection gives nullptr, as an empty one does.
    const QModelIndexList rows = m_selectionModel->selectedRows();
    return rows.size() == 1 ? m_model->groupForIndex(rows.first()) : nullptr;
}

TDGroup* TDGroupsController::shownGroup() const {
    // The tasks controller, when set, is what decides the shown group.
    return m_tasksController ? m_tasksController->group() : m_shownGroup;
}

bool TDGroupsController::p_isEditing() const {
    return (m_presentation && m_presentation->isEditingTitle()) ||
           (m_window && m_window->isTasksViewEditing());
}

bool TDGroupsController::selectGroup(TDGroup* group) {
    if (!canSelectGroup(group)) return false;
    // Only Ctrl alone, among Ctrl, Alt and Meta, opens a tab, and Shift is ignored: Ctrl+Shift
    // opens a new tab, while Ctrl+Alt selects in place. A new tab is also never opened during undo
    // or redo, while m_ignoreCommandKey is set, or without a window.
    const Qt::KeyboardModifiers held =
        m_eventModifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const platform::UndoManager* undo = m_manager.undoManager();
    const bool replaying = undo && (undo->isUndoing() || undo->isRedoing());
    if (held == Qt::ControlModifier && !m_ignoreCommandKey && !replaying && m_window) {
        openInNewTab(group);
        return true;
    }
    return selectGroup(group, true);
}

// The flag stays lowered across all these steps so that selecting the row does not re-enter
// selectGroup. historyChanged is emitted after the flag is restored.
bool TDGroupsController::selectGroup(TDGroup* group, bool modifyHistory) {
    if (!canSelectGroup(group)) return false;
    {
        QScopedValueRollback<bool> quiet(m_changesTasksViewContent, false);
        // The mode switch may rebuild the rows, so it must come before the row is selected.
        setMode(belongsToTagsMode(group) ? TDSourceListModel::TagsMode : TDSourceListModel::FoldersMode);
        p_show(group);
        p_selectInOutline(group);
        // Only when a tab is selected, meaning an index of 0 or more.
        if (m_window && m_window->selectedTabIndex() >= 0)
            m_window->setGroupToTabAtIndex(group, m_window->selectedTabIndex());
        if (modifyHistory) m_history.insert(group->uid());
        if (m_presentation) m_presentation->centerSelectionIfNotFullyVisible();
    }
    if (modifyHistory) Q_EMIT historyChanged();
    return true;
}

void TDGroupsController::p_show(TDGroup* group) {
    // Compared before assigning, since shownGroup() may read m_shownGroup. m_shownGroup is updated
    // even when a tasks controller is set.
    const bool changed = shownGroup() != group;
    m_shownGroup = group;
    if (m_tasksController) m_tasksController->setGroup(group);
    if (changed) Q_EMIT shownGroupChanged(group);
}

void TDGroupsController::p_selectInOutline(const TDGroup* group) {
    const QModelIndex index = m_model->indexForGroup(group);
    // A group without a row in this mode, or one that cannot be selected, leaves nothing selected.
    if (!index.isValid() || !canSelectGroup(group)) {
        m_selectionModel->clear();
        return;
    }
    // Ancestors are opened first, so the row is visible when it is selected.
    revealGroup(group);
    m_selectionModel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TDGroupsController::p_outlineSelectionDidChange() {
    if (!m_changesTasksViewContent) return;
    TDGroup* group = selectedGroup();
    // Only changes the user makes reach here. Re-selecting the group already shown adds no history
    // entry.
    if (group && group != shownGroup()) selectGroup(group);
}

void TDGroupsController::openInNewTab(TDGroup* group) {
    if (!group || !m_window) return;
    m_window->addTabWithGroup(group);
    // While the new tab is being selected, a selectGroup it causes with Ctrl still held selects in
    // place instead of opening yet another tab.
    QScopedValueRollback<bool> inPlace(m_ignoreCommandKey, true);
    // The last tab is the one just added.
    m_window->selectTabAtIndex(m_window->numberOfTabs() - 1);
}

void TDGroupsController::gotoGroup(int target) {
    TDLibrary* library = m_model->library();
    if (!library) return;
    TDGroup* group = nullptr;
    switch (target) {
        case GotoInbox:
            group = library->inboxGroup();
            break;
        case GotoToday:
            group = library->todayGroup();
            break;
        case GotoUpcoming:
            group = library->upcomingGroup();
            break;
        default:
            // Unknown targets return without moving the focus.
            return;
    }
    // Uses the one-argument selectGroup, so Ctrl held opens the target in a new tab.
    if (group && group != selectedGroup()) selectGroup(group);
    p_focusTasks();
}

// The rows the outline shows, top to bottom: children of closed folders have none.
QList<QModelIndex> TDGroupsController::p_shownRows() const {
    QList<QModelIndex> rows;
    // std::function lets the lambda call itself. Rows are collected parent first, then its open
    // children, in display order.
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex index = m_model->index(row, 0, parent);
            rows.append(index);
            if (m_model->isExpanded(index)) walk(index);
        }
    };
    walk(QModelIndex());
    return rows;
}

QModelIndex TDGroupsController::p_nearestSelectableRow(bool below) const {
    const QList<QModelIndex> rows = p_shownRows();
    const QModelIndexList selected = m_selectionModel->selectedRows();
    // Example: shown rows 0 to 5 with rows 2 and 4 selected. Going below starts from 4 and tries
    // 5; going above starts from 2 and tries 1, then 0. With nothing selected, below begins at row
    // 0 and above at the last row.
    qsizetype from = below ? -1 : rows.size();
    for (const QModelIndex& index : selected) {
        const qsizetype row = rows.indexOf(index);
        // Selected rows hidden inside closed folders are ignored.
        if (row < 0) continue;
        // For above, from == rows.size() means that no visible selected row has been met yet.
        from = below ? qMax(from, row) : (from == rows.size() ? row : qMin(from, row));
    }
    // Header rows without Qt::ItemIsSelectable are stepped over.
    for (qsizetype row = from + (below ? 1 : -1); row >= 0 && row < rows.size(); row += below ? 1 : -1)
        if (m_model->flags(rows.at(row)).testFlag(Qt::ItemIsSelectable)) return rows.at(row);
    return {};
}

bool TDGroupsController::p_selectNearestRow(bool below) {
    const QModelIndex row = p_nearestSelectableRow(below);
    if (!row.isValid()) return false;
    // The selectionChanged signal carries this on to selectGroup through
    // p_outlineSelectionDidChange.
    m_selectionModel->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void TDGroupsController::selectPreviousGroup() {
    if (p_selectNearestRow(false)) p_focusTasks();
}

void TDGroupsController::selectNextGroup() {
    if (p_selectNearestRow(true)) p_focusTasks();
}

// A group chosen by a command shows its tasks to type into: Return and typing go to the outline.
void TDGroupsController::p_focusTasks() {
    if (m_window) m_window->focusInitialFirstResponder();
}

// Opens the ancestors only, from the nearest parent up. A group with no row gives an invalid
// index, so nothing opens.
void TDGroupsController::revealGroup(const TDGroup* group) {
    const QModelIndex index = m_model->indexForGroup(group);
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_model->setExpanded(parent, true);
}

void TDGroupsController::expandGroup(const TDGroup* group) {
    revealGroup(group);
    m_model->setExpanded(m_model->indexForGroup(group), true);
}

// --- History

void TDGroupsController::setGroupHistoryState(const QVariant& state) {
    // The restored history is tied to the selected group, or else to the shown one.
    const TDGroup* current = selectedGroup() ? selectedGroup() : shownGroup();
    m_history.setState(state, current ? current->uid() : QString());
    Q_EMIT historyChanged();
}

void TDGroupsController::addCurrentGroupToHistory() {
    if (TDGroup* group = shownGroup()) m_history.insert(group->uid());
    Q_EMIT historyChanged();
}

// Moving through the history never inserts into it. Candidates that are missing, deleted, already
// shown or not selectable are skipped. An empty result changes nothing but still emits
// historyChanged.
void TDGroupsController::p_moveInHistory(int direction) {
    TDLibrary* library = m_model->library();
    if (!library) return;
    QScopedValueRollback<bool> quiet(m_changesTasksViewContent, false);
    const QString uid = m_history.move(direction, [this, library](const QString& candidate) {
        const TDGroup* group = library->groupWithUID(candidate);
        return group && !group->isDeleted() && group != shownGroup() && canSelectGroup(group);
    });
    if (!uid.isEmpty()) {
        TDGroup* group = library->groupWithUID(uid);
        setMode(belongsToTagsMode(group) ? TDSourceListModel::TagsMode : TDSourceListModel::FoldersMode);
        p_show(group);
        p_selectInOutline(group);
        if (m_window && m_window->selectedTabIndex() >= 0)
            m_window->setGroupToTabAtIndex(group, m_window->selectedTabIndex());
        if (m_window) m_window->focusInitialFirstResponder();
    }
    Q_EMIT historyChanged();
}

// --- Library changes

// A deleted group leaves no tab: the tabs showing it close, and the last one left shows Today. The group
// shown stays while a person types there (a sync deleted it): it goes once the editing has ended, to
// where the tasks typed and selected there were kept.
void TDGroupsController::p_groupsDeleted(const QList<TDGroup*>& groups) {
    // Without a window there are no tabs to close, so the deletions are not handled.
    if (!m_window) return;
    const TDEditorRegistry& registry = m_manager.editorRegistry();
    for (TDGroup* group : groups) {
        // The group goes at once unless it is the shown one while an editing is open; only that
        // case is deferred.
        if (!registry.isEditing() || group != shownGroup()) {
            p_leaveDeletedGroup(group);
            continue;
        }
        m_deletedShownGroupUID = group->uid();
        // The edited objects come first, then the selected tasks that are not already among them.
        m_followedTaskUIDs = registry.editedObjectUIDs().values();
        if (m_tasksController)
            for (const TDTask* task : m_tasksController->selection())
                if (!m_followedTaskUIDs.contains(task->uid())) m_followedTaskUIDs.append(task->uid());
    }
}

void TDGroupsController::p_leaveShownGroupIfDeleted() {
    // Still editing: the next editingEnded tries again.
    if (m_manager.editorRegistry().isEditing()) return;
    // The stored UIDs are cleared whatever happens next.
    const QString deletedUID = std::exchange(m_deletedShownGroupUID, {});
    const QStringList followed = std::exchange(m_followedTaskUIDs, {});
    TDGroup* shown = shownGroup();
    if (!m_window || !shown || !shown->isDeleted()) return;
    // The kept tasks are followed only when the shown group is the one deferred in
    // p_groupsDeleted.
    if (shown->uid() == deletedUID) p_showKeptTasks(followed);
    p_leaveDeletedGroup(shown);
}

void TDGroupsController::p_showKeptTasks(const QStringList& uids) {
    TDLibrary* library = m_model->library();
    if (!library) return;
    QList<TDTask*> kept;
    // Tasks that are missing, deleted or held by no list are dropped.
    for (const QString& uid : uids)
        if (TDTask* task = library->taskWithUID(uid); task && !task->isDeleted() && listHolding(task))
            kept.append(task);
    if (kept.isEmpty()) return;
    TDList* home = listHolding(kept.first());
    if (!selectGroup(home, true)) return;
    // Example: A and C in list L1, B in L2 — L1 is shown with A and C selected, and B is dropped.
    kept.removeIf([home](const TDTask* task) { return listHolding(task) != home; });
    if (m_tasksController) m_tasksController->setSelection(kept, true);
}

// The tab index is looked up again on each pass, because removing a tab shifts the indices.
void TDGroupsController::p_leaveDeletedGroup(TDGroup* group) {
    TDLibrary* library = m_model->library();
    for (int index = m_window->indexOfTabWithGroup(group); index >= 0;
         index = m_window->indexOfTabWithGroup(group)) {
        if (m_window->numberOfTabs() >= 2) {
            m_window->removeTabAtIndex(index);
            continue;
        }
        TDGroup* today = library ? library->todayGroup() : nullptr;
        // Without a Today group, or when Today itself was deleted, the last tab is left as it is.
        if (!today || today == group) break;
        if (m_window->selectedTabIndex() != index) m_window->selectTabAtIndex(index);
        selectGroup(today, true);
        // If the tab still shows the group after Today was selected, the loop stops here instead
        // of going round forever.
        if (m_window->indexOfTabWithGroup(group) == index) break;
    }
}

// --- Counts

bool TDGroupsController::p_showsIncompleteTaskCount() const {
    return platform::UserDefaults::standard().boolean(kShowIncompleteTaskCount);
}

// Does nothing unless view options are saved. The valueChanged handler updates the model.
void TDGroupsController::toggleTaskCount() {
    if (!m_savesViewOptions) return;
    platform::UserDefaults::standard().setValue(kShowIncompleteTaskCount, !p_showsIncompleteTaskCount());
}

void TDGroupsController::optionKeyDown() {
    // Alt is ignored when the window is not key, during any editing, or when the counts are
    // already shown. m_optionKeyDown stays false then, so optionKeyUp does nothing.
    if (m_window && !m_window->isWindowKey()) return;
    if (p_isEditing() || p_showsIncompleteTaskCount()) return;
    m_optionKeyDown = true;
    m_model->setShowsAllItemCounts(true);
}

void TDGroupsController::optionKeyUp() {
    if (!m_optionKeyDown) return;
    m_optionKeyDown = false;
    // Back to what the default says.
    m_model->setShowsAllItemCounts(p_showsIncompleteTaskCount());
}

// --- State

void TDGroupsController::saveStateToUserDefaults() {
    // Each selected row is saved as its persistent-object string under the current mode's key,
    // followed by the open folders.
    if (!m_model->library()) return;
    QStringList selection;
    for (const QModelIndex& index : m_selectionModel->selectedRows())
        selection.append(m_model->data(index, TDOutlinePersistentObjectRole).toString());
    m_manager.setOption(selection, selectionOptionKey(mode()));
    p_saveExpandedState();
}
