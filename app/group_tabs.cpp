/*
 * Keeps a tab list in which each tab stands for a group by its UID string, or for the Today
 * marker, and acts as the list's own delegate for titles, persistence and selection. setLibrary
 * binds the tabs to a library: UIDs resolve through it, title changes of observed groups update
 * the tab titles, and the unselected tabs load after the current event. When a tab is left, the
 * group it showed, its view options and its group history are stored in its user info.
 * currentGroupChanged then hands on the new tab's group and history. A drop on an unselected tab
 * moves the dragged tasks, or creates new ones, in that tab's group.
 */
#include "app/group_tabs.h"

#include "foundation/localized_string.h"
#include "model/group.h"
#include "model/library.h"
#include "model/library_change_signals.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/task_presentation.h"
#include "taskviews/tasks_controller.h"

#include <QTimer>

TDGroupTabs::TDGroupTabs(platform::UserDefaults& defaults, QObject* parent) : TDTabList(defaults, parent) {
    // The object is its own delegate; the destructor clears this.
    setDelegate(this);
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, TDManagedObjectContextWillResetNotification, nullptr,
                       [this](const platform::Notification& note) {
                           // Only a reset of the bound library's context drops the observed
                           // groups; resets of other contexts are ignored.
                           if (m_context && note.sender == m_context) stopObserving();
                       });
}

TDGroupTabs::~TDGroupTabs() {
    stopObserving();
    setDelegate(nullptr);
}

void TDGroupTabs::restoreTabs() {
    // Restoring again replaces the tabs (a library brings its own).
    stopObserving();
    removeAllTabs();
    // The first restore only names the autosave; later restores load the stored tabs.
    if (autosaveName().isEmpty())
        setAutosaveName(QStringLiteral("tabs"));
    else
        loadTabs();
    // The list is never left without tabs: an empty result gets a Today tab.
    if (numberOfTabs() == 0) addTabWithRepresentedObject(TodayTabObject);
}

void TDGroupTabs::setLibrary(TDLibrary* library) {
    // Observation and change signals of the previous library are dropped before rebinding. A null
    // library leaves the tabs unbound, and groupAtTabIndex then answers null.
    stopObserving();
    m_changes.reset();
    m_library = library;
    m_context = library ? library->managedObjectContext() : nullptr;
    if (!library) return;
    m_changes = std::make_unique<TDLibraryChangeSignals>(library->managedObjectContext());
    connect(m_changes.get(), &TDLibraryChangeSignals::groupsUpdated, this, &TDGroupTabs::p_groupsUpdated);
    connect(m_changes.get(), &TDLibraryChangeSignals::allObjectsInvalidated, this,
            &TDGroupTabs::stopObserving);
    // The selected tab's group is announced at once, with its stored history.
    if (TDGroup* group = selectedGroup())
        Q_EMIT currentGroupChanged(group, userInfoAtTabIndex(selectedTabIndex()).value(HistoryKey).toMap());
    QTimer::singleShot(0, this, &TDGroupTabs::p_loadOtherTabs);
}

void TDGroupTabs::p_loadOtherTabs() {
    // setGroup refreshes each unselected tab's title and type from its group and starts observing
    // it. Tabs whose UID names no group keep what was stored.
    for (int index = numberOfTabs() - 1; index >= 0; --index)
        if (index != selectedTabIndex())
            if (TDGroup* group = groupAtTabIndex(index)) setGroup(group, index);
}

TDGroup* TDGroupTabs::p_groupForObject(const QVariant& object) const {
    if (!m_library || !object.isValid()) return nullptr;
    const QString uid = object.toString();
    // The Today marker resolves to the library's Today group rather than through a UID lookup.
    if (uid == TodayTabObject) return m_library->todayGroup();
    return m_library->groupWithUID(uid);
}

TDGroup* TDGroupTabs::groupAtTabIndex(int index) const {
    return p_groupForObject(representedObjectAtTabIndex(index));
}

QString TDGroupTabs::tabTypeAtIndex(int index) const {
    // A Today tab's type is the marker itself; other tabs use their stored type, or "list" when
    // none was stored.
    if (representedObjectAtTabIndex(index).toString() == TodayTabObject) return TodayTabObject;
    const QString type = userInfoAtTabIndex(index).value(TabTypeKey).toString();
    return type.isEmpty() ? QStringLiteral("list") : type;
}

void TDGroupTabs::addTabWithGroup(TDGroup* group) {
    if (group) addTabWithRepresentedObject(group->uid());
}

void TDGroupTabs::openGroupInNewTab(TDGroup* group) {
    if (!group) return;
    addTabWithGroup(group);
    // The new tab comes last and is selected.
    selectTabAtIndex(numberOfTabs() - 1);
}

void TDGroupTabs::setGroup(TDGroup* group, int index) {
    if (!group) {
        // A null group is logged and ignored; an out-of-range index is ignored without a log.
        logWithLevel(TDLogWarning, "WARNING", "Tried to set nil group to tab at index %ld", qint64(index));
        return;
    }
    if (index < 0 || index >= numberOfTabs()) return;
    // The tab's previous group stops being observed before the new one is recorded with its UID.
    p_stopObservingGroupOfTab(index);
    m_observedGroups.insert(group, group->uid());
    setUserInfoValue(index, TitleKey, group->localizedTitle());
    setUserInfoValue(index, TabTypeKey, group->tabType());
    setRepresentedObject(group->uid(), index);
}

int TDGroupTabs::indexOfTabWithGroup(const TDGroup* group) const {
    if (!group) return NotFound;
    const QString uid = group->uid();
    // The search runs from the last tab down, so when several tabs show the group, the highest
    // index answers.
    for (int index = numberOfTabs() - 1; index >= 0; --index)
        if (representedObjectAtTabIndex(index).toString() == uid) return index;
    return NotFound;
}

bool TDGroupTabs::selectTabWithGroup(const TDGroup* group) {
    const int index = indexOfTabWithGroup(group);
    // NotFound covers a null group too.
    if (index == NotFound) return false;
    selectTabAtIndex(index);
    return true;
}

void TDGroupTabs::removeTabAtIndex(int index) {
    // Even the last tab, which stays, stops following its group's title.
    p_stopObservingGroupOfTab(index);
    TDTabList::removeTabAtIndex(index);
}

void TDGroupTabs::resetToToday() {
    stopObserving();
    removeAllTabs();
    addTabWithRepresentedObject(TodayTabObject);
    if (TDGroup* today = selectedGroup()) Q_EMIT currentGroupChanged(today, {});
}

void TDGroupTabs::stopObserving() {
    m_observedGroups.clear();
}

void TDGroupTabs::p_stopObservingGroupOfTab(int index) {
    const QString uid = representedObjectAtTabIndex(index).toString();
    // A tab without a UID has nothing to drop. Otherwise the first entry with a matching UID is
    // erased, so at most one goes.
    if (uid.isEmpty()) return;
    // By UID: a group of a library already let go of is not touched.
    for (auto it = m_observedGroups.begin(); it != m_observedGroups.end(); ++it)
        if (it.value() == uid) {
            m_observedGroups.erase(it);
            return;
        }
}

void TDGroupTabs::p_groupsUpdated(const QList<TDGroup*>& groups, const platform::ChangedKeys& keys) {
    for (TDGroup* group : groups) {
        // Only observed groups whose change includes the title key are handled; a group with no
        // listed keys is skipped.
        if (!m_observedGroups.contains(group) || !keys.value(group).contains(TitleKey)) continue;
        const QString uid = group->uid();
        // Every tab showing the group gets the new title, not just the first one found.
        for (int index = 0; index < numberOfTabs(); ++index)
            if (representedObjectAtTabIndex(index).toString() == uid) {
                setUserInfoValue(index, TitleKey, group->localizedTitle());
                setRepresentedObject(uid, index);
            }
    }
}

QString TDGroupTabs::titleForTab(const TDTabList& tabs, int index) {
    const QVariantMap info = tabs.userInfoAtTabIndex(index);
    // A stored title wins, then Today's localized name, then the group's own title; the answer is
    // empty when the UID names nothing.
    if (info.contains(TitleKey)) return info.value(TitleKey).toString();
    const QVariant object = tabs.representedObjectAtTabIndex(index);
    if (object.toString() == TodayTabObject) return TDGroup::localizedTitle(QStringLiteral("Today"));
    if (TDGroup* group = p_groupForObject(object)) return group->localizedTitle();
    return {};
}

QVariant TDGroupTabs::representedObjectForNewTab(const TDTabList& tabs) {
    Q_UNUSED(tabs)
    if (m_library && m_library->todayGroup()) return m_library->todayGroup()->uid();
    return TodayTabObject;
}

QVariant TDGroupTabs::persistentObjectForRepresentedObject(const TDTabList& tabs, const QVariant& object) {
    Q_UNUSED(tabs)
    return object;
}

QVariant TDGroupTabs::representedObjectForPersistentObject(const TDTabList& tabs, const QVariant& stored) {
    Q_UNUSED(tabs)
    return stored.toString().isEmpty() ? QVariant() : QVariant(stored.toString());
}

QStringList TDGroupTabs::persistentUserInfoKeys(const TDTabList& tabs) {
    Q_UNUSED(tabs)
    return {TitleKey, ViewOptionsKey, TabTypeKey};
}

void TDGroupTabs::p_storeShownGroup(int index) {
    if (!m_host) return;
    // While the library is replaced no group is shown: what the tab keeps of its group stays as it was.
    TDGroup* group = m_host->shownGroup();
    // Without a host, or while no group is shown, nothing is written.
    if (!group) return;
    setUserInfoValue(index, TitleKey, group->localizedTitle());
    setUserInfoValue(index, TabTypeKey, group->tabType());
    setUserInfoValue(index, ViewOptionsKey, m_host->tabViewOptions());
}

void TDGroupTabs::tabListWillSelectTab(TDTabList& tabs, int index) {
    Q_EMIT tabWillBeSelected(index);
    // Nothing is stored while the tab list loads.
    if (tabs.isLoading()) return;
    // A Today tab gets its title and type when it is selected.
    if (tabs.representedObjectAtTabIndex(index).toString() == TodayTabObject) {
        setUserInfoValue(index, TitleKey, TDGroup::localizedTitle(QStringLiteral("Today")));
        setUserInfoValue(index, TabTypeKey, TodayTabObject);
    }
    // The tab being left keeps what it showed, whichever tab comes next.
    if (tabs.selectedTabIndex() != NotFound && m_host) {
        // The selection hasn't moved yet, so this index is the tab being left.
        p_storeShownGroup(tabs.selectedTabIndex());
        setUserInfoValue(tabs.selectedTabIndex(), HistoryKey, m_host->groupHistoryState());
    }
}

void TDGroupTabs::tabListDidSelectTab(TDTabList& tabs, int index) {
    if (TDGroup* group = groupAtTabIndex(index))
        Q_EMIT currentGroupChanged(group, tabs.userInfoAtTabIndex(index).value(HistoryKey).toMap());
    Q_EMIT tabWasSelected(index);
}

void TDGroupTabs::tabListWillAutosave(TDTabList& tabs) {
    // Writes the current tab's shown group and view options before autosaving.
    if (tabs.selectedTabIndex() != NotFound) p_storeShownGroup(tabs.selectedTabIndex());
}

// --- Drops of tasks

TDDragOperation TDGroupTabs::validateDrop(int index, const QMimeData* data, bool allowsMove) const {
    // No drop without a library, on an out-of-range index, or on the selected tab.
    if (!m_library || index < 0 || index >= numberOfTabs() || index == selectedTabIndex())
        return TDDragOperation::None;
    TDGroup* group = groupAtTabIndex(index);
    // Only lists and the Today group accept tasks; deleted or archived groups, folders and other
    // smart folders refuse them.
    if (!group || group->isDeleted() || group->isFolder() || group->isArchived() ||
        (group->isSmartFolder() && !group->isTodayGroup()))
        return TDDragOperation::None;
    return TDTaskDropOperation(data, TDDroppedDataOf(data, allowsMove, false), *group, *m_library, false);
}

bool TDGroupTabs::performDrop(int index, const QMimeData* data, bool allowsMove) {
    if (validateDrop(index, data, allowsMove) == TDDragOperation::None) return false;
    TDGroup* group = groupAtTabIndex(index);
    // Dragged task IDs move existing tasks; any other data creates new tasks from the mime data.
    const bool moves = TDDroppedDataOf(data, allowsMove, false) == TDDroppedData::TaskIDs;
    QList<TDTask*> tasks;
    if (moves) {
        Result<QList<TDTask*>> dragged = TDTasksFromDraggedIDs(data, *m_library);
        if (!dragged) return false;
        tasks = std::move(*dragged);
    } else {
        tasks = m_library->createTasksFromMimeData(data);
        if (tasks.isEmpty()) return false;
    }
    TDTaskPresentation* outline = m_tasksController ? m_tasksController->presentation() : nullptr;
    // The outline's state is saved before the tasks are placed and restored after the changes are
    // processed.
    if (outline) outline->saveState();
    TDPlaceDroppedTasks(*group, tasks, !moves);
    platform::ManagedObjectContext* context = m_library->managedObjectContext();
    context->processPendingChanges();
    if (outline) outline->restoreState();
    if (platform::UndoManager* undo = context->undoManager())
        undo->setActionName(TDLocalizedString("Drag Operation"));
    return true;
}
