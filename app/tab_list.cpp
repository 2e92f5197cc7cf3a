/*
 * Keeps the ordered tabs and the selected index, asks the delegate for titles and stored forms,
 * and emits a signal for each change so a view can follow. Adding and retargeting need a delegate
 * and only log a warning without one. loadTabs re-adds each stored object through
 * addTabWithRepresentedObject with m_loading set, and saveTabs writes three keys under the same
 * prefix. The index-taking methods ignore indexes out of range.
 */
#include "app/tab_list.h"

#include "app/tab_layout.h"

#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"

#include <utility>

namespace {

// Every stored key is this prefix plus a suffix, e.g. the name Main gives "TDTabControl Main
// objects".
QString keyPrefix(const QString& name) {
    return QStringLiteral("TDTabControl %1 ").arg(name);
}

}  // namespace

TDTabList::TDTabList(platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {
    m_tabs.reserve(10);
}

void TDTabList::clearUserDefaultsForAutosaveName(platform::UserDefaults& defaults, const QString& name) {
    const QString prefix = keyPrefix(name);
    for (const QString& key : defaults.storedKeys())
        if (key.startsWith(prefix)) defaults.removeValue(key);
}

void TDTabList::setAutosaveName(const QString& name) {
    // Setting the same name again does not reload, so saved tabs are not appended a second time.
    if (name == m_autosaveName) return;
    m_autosaveName = name;
    loadTabs();
}

QVariant TDTabList::representedObjectAtTabIndex(int index) const {
    return index >= 0 && index < numberOfTabs() ? m_tabs.at(index).representedObject : QVariant();
}

QVariantMap TDTabList::userInfoAtTabIndex(int index) const {
    return index >= 0 && index < numberOfTabs() ? m_tabs.at(index).userInfo : QVariantMap();
}

QString TDTabList::titleAtTabIndex(int index) const {
    return index >= 0 && index < numberOfTabs() ? m_tabs.at(index).title : QString();
}

void TDTabList::setUserInfoValue(int index, const QString& key, const QVariant& value) {
    if (index >= 0 && index < numberOfTabs()) m_tabs[index].userInfo.insert(key, value);
}

bool TDTabList::p_hasDelegateOrWarn() const {
    if (m_delegate) return true;
    logWithLevel(TDLogWarning, "WARNING", "Tab control doesn't have delegate. Not doing anything");
    return false;
}

void TDTabList::addTabWithRepresentedObject(const QVariant& object, const QVariantMap& userInfo) {
    if (!p_hasDelegateOrWarn() || !object.isValid()) return;
    // The tab is appended empty and announced before its object is set, so the view has a row for
    // the tabChanged that follows.
    m_tabs.append(TDTab{{}, userInfo, {}});
    const int index = numberOfTabs() - 1;
    Q_EMIT tabInserted(index);
    setRepresentedObject(object, index);
    // Only a first tab added outside loading is selected here; loadTabs picks the selection itself
    // after all tabs are in.
    if (numberOfTabs() == 1 && !m_loading) selectTabAtIndex(0, true);
}

void TDTabList::setRepresentedObject(const QVariant& object, int index) {
    if (!p_hasDelegateOrWarn() || index < 0 || index >= numberOfTabs()) return;
    m_tabs[index].representedObject = object;
    // The object is stored before the title is asked for, so the delegate sees the new object at
    // that index.
    m_tabs[index].title = m_delegate->titleForTab(*this, index);
    Q_EMIT tabChanged(index);
    m_delegate->tabListDidSetRepresentedObject(*this, index);
}

void TDTabList::removeTabAtIndex(int index) {
    // Removing the only tab is refused, so at least one tab stays once any exists.
    if (index < 0 || index >= numberOfTabs() || numberOfTabs() == 1) return;
    const int selected = m_selectedTabIndex;
    const int next = tab_layout::selectionAfterRemoval(index, selected, numberOfTabs());
    m_tabs.removeAt(index);
    // When the selected tab goes, the selection is cleared first, so the forced select reports
    // NotFound as the previous index.
    if (index == selected) {
        m_selectedTabIndex = NotFound;
        Q_EMIT tabRemoved(index);
        selectTabAtIndex(next, true);
        return;
    }
    // Otherwise the selected tab only shifts position, so the index changes without a
    // selectionChanged.
    m_selectedTabIndex = next;
    Q_EMIT tabRemoved(index);
}

void TDTabList::removeAllTabs() {
    m_tabs.clear();
    m_selectedTabIndex = NotFound;
    Q_EMIT tabsReloaded();
}

void TDTabList::selectTabAtIndex(int index, bool force) {
    if (index < 0 || index >= numberOfTabs()) return;
    if (index == m_selectedTabIndex && !force) return;
    if (m_delegate) m_delegate->tabListWillSelectTab(*this, index);
    const int previous = m_selectedTabIndex;
    m_selectedTabIndex = index;
    if (m_delegate) m_delegate->tabListDidSelectTab(*this, index);
    Q_EMIT selectionChanged(previous, index);
}

void TDTabList::moveTab(int from, int to) {
    if (from < 0 || from >= numberOfTabs() || to < 0 || to >= numberOfTabs()) return;
    if (from != to) {
        m_tabs.move(from, to);
        Q_EMIT tabMoved(from, to);
    }
    // The moved tab was pressed, hence selected; it keeps the selection in its new place.
    const int previous = m_selectedTabIndex;
    m_selectedTabIndex = to;
    if (previous != to) Q_EMIT selectionChanged(previous, to);
}

void TDTabList::newTab() {
    if (!p_hasDelegateOrWarn()) return;
    addTabWithRepresentedObject(m_delegate->representedObjectForNewTab(*this));
    // When the delegate's object is invalid no tab is added, and this selects the existing last
    // tab.
    selectTabAtIndex(numberOfTabs() - 1);
}

void TDTabList::closeTab(int index) {
    removeTabAtIndex(index == NotFound ? m_selectedTabIndex : index);
}

void TDTabList::nextTab() {
    if (numberOfTabs() == 0) return;
    // From NotFound, (-1 + 1) % n selects tab 0; from the last of 3 tabs, (2 + 1) % 3 wraps to 0.
    selectTabAtIndex((m_selectedTabIndex + 1) % numberOfTabs());
}

void TDTabList::previousTab() {
    if (numberOfTabs() == 0) return;
    selectTabAtIndex(m_selectedTabIndex - 1 < 0 ? numberOfTabs() - 1 : m_selectedTabIndex - 1);
}

QString TDTabList::p_key(const QString& suffix) const {
    return keyPrefix(m_autosaveName) + suffix;
}

void TDTabList::loadTabs() {
    if (m_autosaveName.isEmpty() || !m_delegate) return;
    m_loading = true;
    const QVariantList objects = m_defaults.value(p_key(QStringLiteral("objects"))).toList();
    const QVariantList userInfos = m_defaults.value(p_key(QStringLiteral("userInfo"))).toList();
    // User information is applied only when both lists have the same length, since otherwise its
    // entries cannot be paired with objects by index.
    const bool withUserInfo = objects.size() == userInfos.size();
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QVariant object = m_delegate->representedObjectForPersistentObject(*this, objects.at(i));
        if (!object.isValid()) continue;
        addTabWithRepresentedObject(object, withUserInfo ? userInfos.at(i).toMap() : QVariantMap());
    }
    const int stored = m_defaults.value(p_key(QStringLiteral("selected index"))).toInt();
    // The stored index is used only if every stored entry came back as a tab: 3 stored with 1
    // dropped gives 2 tabs, so tab 0 is selected.
    if (userInfos.size() == numberOfTabs() && stored >= 0 && stored < numberOfTabs())
        selectTabAtIndex(stored, true);
    else if (numberOfTabs() > 0)
        selectTabAtIndex(0, true);
    m_loading = false;
    Q_EMIT tabsReloaded();
}

void TDTabList::saveTabs() {
    if (m_autosaveName.isEmpty() || !m_delegate) return;
    m_delegate->tabListWillAutosave(*this);
    QVariantList objects;
    QVariantList userInfos;
    for (const TDTab& tab : std::as_const(m_tabs)) {
        objects.append(m_delegate->persistentObjectForRepresentedObject(*this, tab.representedObject));
        userInfos.append(persistentUserInfoDictionaryForTab(tab));
    }
    m_defaults.setValue(p_key(QStringLiteral("objects")), objects);
    // A NotFound selection is stored as -1, and on load it falls back to tab 0.
    m_defaults.setValue(p_key(QStringLiteral("selected index")), m_selectedTabIndex);
    m_defaults.setValue(p_key(QStringLiteral("userInfo")), userInfos);
}

void TDTabList::clearOptions() {
    for (TDTab& tab : m_tabs) tab.userInfo = QVariantMap();
}

QVariantMap TDTabList::persistentUserInfoDictionaryForTab(const TDTab& tab) const {
    QVariantMap saved;
    if (!m_delegate) return saved;
    // Only keys the delegate lists and the tab holds are copied; a listed key the tab lacks is
    // left out rather than stored empty.
    for (const QString& key : m_delegate->persistentUserInfoKeys(*this))
        if (tab.userInfo.contains(key)) saved.insert(key, tab.userInfo.value(key));
    return saved;
}
