/*
 * Backs a preferences pane that links a task library with the platform calendar store. It exposes
 * the master sync switch, the calendar folder, an ordered list of calendars and a tree of lists or
 * tags that can each be mapped to the selected calendar. Lasting state lives in the library's
 * calendar sync settings and the manager's options. The controller itself holds only the cached
 * calendars, the selected row, the group mode and a backing-up flag, and emits change signals so
 * views rebuild their rows from calendarRows and groupRows. Turning sync on can first run a
 * calendar backup on its own queue, and its result is handled back on the controller's thread.
 */
#include "sync/calendar_sync_preferences_controller.h"

#include "model/calendar_store_sync_settings.h"
#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "platform/calendarstore/calendar_store.h"
#include "platform/defaults/user_defaults.h"
#include "platform/operations/operation_queue.h"
#include "store/library_manager.h"
#include "sync/calendar_store_sync_manager.h"
#include "sync/calendar_store_sync_memory.h"
#include "sync/ical_backup_operation.h"

#include <QDir>
#include <QPointer>

namespace {
const QString kMasterSwitchOption = QStringLiteral("calendarStoreSyncEnabled");
const QString kCalendarFolderDefault = QStringLiteral("calendarStoreRootPath");
// Error code that setCalendarFolder returns while sync is on or a backup is running.
constexpr int kCalendarFolderLocked = 1;
}  // namespace

TDCalendarSyncPreferencesController::TDCalendarSyncPreferencesController(
    TDLibraryManager& manager, TDCalendarStoreSyncManager* calendarSync, TDCalendarSyncPaneHost& host,
    QObject* parent)
    : QObject(parent),
      m_manager(manager),
      m_calendarSync(calendarSync),
      m_host(host),
      m_backupQueue(new platform::OperationQueue(QStringLiteral("Calendar backup"), this)) {
    // Switch changes made elsewhere re-emit all three signals, because whether calendar and group
    // rows are enabled depends on the switch.
    connect(&m_manager, &TDLibraryManager::optionDidChange, this, [this](const QString& key) {
        if (key == kMasterSwitchOption) {
            Q_EMIT syncEnabledChanged();
            Q_EMIT groupsChanged();
            Q_EMIT calendarsChanged();
        }
    });
    // Another program added, removed or renamed a calendar.
    connect(&platform::CalendarStore::defaultStore(), &platform::CalendarStore::calendarsChangedExternally,
            this, &TDCalendarSyncPreferencesController::loadCalendars);
    // Fills m_calendars at construction so rows exist before any external change arrives.
    loadCalendars();
}

TDCalendarSyncPreferencesController::~TDCalendarSyncPreferencesController() {
    delete m_backupQueue;  // the backup never waits for this thread
    // calendarSync may be null, and then no sync pass is started when the controller goes away.
    if (m_calendarSync) m_calendarSync->startSync();
}

// Gives nullopt when the manager has no library; callers check the optional or m_manager.library()
// before using it.
std::optional<TDCalendarStoreSyncSettings> TDCalendarSyncPreferencesController::p_settings() const {
    if (TDLibrary* library = m_manager.library()) return library->calendarStoreSyncSettings();
    return std::nullopt;
}

bool TDCalendarSyncPreferencesController::calendarStoreSyncEnabled() const {
    return m_manager.optionForKey(kMasterSwitchOption).toBool();
}

// Without a library the flag is left as it was, but options are still saved and all signals fire,
// so views re-read the stored state.
void TDCalendarSyncPreferencesController::setCalendarStoreSyncEnabled(bool enabled) {
    if (auto settings = p_settings()) settings->setSyncingEnabled(enabled);
    m_manager.saveOptionsDictionary();
    Q_EMIT syncEnabledChanged();
    Q_EMIT groupsChanged();
    Q_EMIT calendarsChanged();
}

QString TDCalendarSyncPreferencesController::calendarFolder() const {
    return platform::CalendarStore::defaultStore().rootPath();
}

bool TDCalendarSyncPreferencesController::canChangeCalendarFolder() const {
    // setCalendarFolder refuses while this is false, so the folder never changes under an enabled
    // sync or a running backup.
    return !calendarStoreSyncEnabled() && !m_backingUp;
}

Status TDCalendarSyncPreferencesController::setCalendarFolder(const QString& folder) {
    if (!canChangeCalendarFolder())
        return TDError::make(kCalendarFolderLocked, tr("The calendar folder cannot be changed now."),
                             tr("Turn calendar sync off first, then choose another calendar folder."));
    // Whitespace-only input becomes empty; " /a/b/../c/ " becomes "/a/c". Both an empty path and
    // the default root are stored as an empty string, so the default applies.
    const QString cleaned = folder.trimmed().isEmpty() ? QString() : QDir::cleanPath(folder.trimmed());
    const bool isDefault =
        cleaned.isEmpty() || cleaned == QDir::cleanPath(platform::CalendarStore::defaultRootPath());
    platform::UserDefaults::standard().setValue(kCalendarFolderDefault, isDefault ? QString() : cleaned);
    platform::CalendarStore& store = platform::CalendarStore::defaultStore();
    // The chosen path is read back from the defaults just written. If the store already uses it,
    // for example when picking the default while already on it, sync dates and memory are kept.
    if (store.rootPath() == platform::CalendarStore::chosenRootPath()) return {};
    store.setRootPath(platform::CalendarStore::chosenRootPath());
    // What the pass knew belongs to the old folder: nothing there counts as deleted here.
    TDCalendarStoreSyncSettings::setCalendarSyncDates({});
    TDCalendarStoreSyncMemory::save({});
    // Reloads from the new folder; the selection survives only if a calendar with the same uid
    // exists there.
    loadCalendars();
    Q_EMIT calendarFolderChanged();
    return {};
}

void TDCalendarSyncPreferencesController::toggleCalendarStoreSync() {
    // A toggle during a backup is ignored; when the backup finishes it emits syncEnabledChanged or
    // turns sync on.
    if (m_backingUp) return;
    // The stored state decides, not the check box, which has already changed.
    if (calendarStoreSyncEnabled()) {
        const TDAlert question{tr("Disable syncing with calendars?"),
                               tr("This will remove all synced tasks from calendars."),
                               {tr("Disable Syncing"), tr("Cancel")},
                               nullptr};
        // Button 0 is "Disable Syncing"; any other result, including Cancel, leaves sync on.
        if (m_host.runSheet(question) == 0)
            setCalendarStoreSyncEnabled(false);
        else
            Q_EMIT syncEnabledChanged();  // the check box goes back on
        return;
    }
    const TDAlert question{
        tr("Backup calendars before enabling sync?"),
        tr("We recommend that you backup your Calendar database before turning on Calendar "
           "syncing to avoid any surprises."),
        {tr("Backup"), tr("Continue")},
        nullptr};
    // Button 0 is "Backup". If the folder chooser returns nothing, control falls through and sync
    // is enabled without a backup, the same as "Continue".
    if (m_host.runSheet(question) == 0) {
        if (const std::optional<QString> folder = m_host.chooseBackupFolder()) {
            p_backUpThenEnable(*folder);
            return;
        }
    }
    setCalendarStoreSyncEnabled(true);
}

void TDCalendarSyncPreferencesController::p_backUpThenEnable(const QString& folder) {
    auto backup = std::make_shared<TDiCalBackupOperation>();
    // The backup file is written inside the chosen folder under the name the operation proposes.
    backup->setBackupPath(QDir(folder).filePath(TDiCalBackupOperation::proposedBackupFilename(false)));
    // Set before queuing, so toggles and folder changes are refused until the result has been
    // handled.
    m_backingUp = true;
    Q_EMIT backingUpChanged(true);
    // The worker checks this pointer so it reports nothing once the controller has been destroyed.
    QPointer<TDCalendarSyncPreferencesController> self(this);
    m_backupQueue->addOperation([backup, self] {
        backup->start();
        if (!self) return;
        // The queued call moves result handling onto the controller's thread, where the host shows
        // its sheets and the signals are emitted.
        QMetaObject::invokeMethod(
            self.data(),
            [self, backup] {
                // Cleared before either outcome, so the pane unlocks even when the backup fails.
                self->m_backingUp = false;
                Q_EMIT self->backingUpChanged(false);
                if (const std::optional<TDError>& failed = backup->error()) {
                    // Sync stays off: the calendars are not touched without the backup asked for.
                    TDAlert alert = alertWithOrdelloError(*failed);
                    alert.informativeText = failed->description;
                    alert.messageText = tr("Calendar backup failed");
                    alert.buttons = {tr("OK")};
                    self->m_host.runSheet(alert);
                    // Sends the check box, which the user already turned on, back to the stored
                    // off state.
                    Q_EMIT self->syncEnabledChanged();
                    return;
                }
                self->setCalendarStoreSyncEnabled(true);
            },
            Qt::QueuedConnection);
    });
}

void TDCalendarSyncPreferencesController::loadCalendars() {
    // The selection is carried over by uid, because reloading may reorder or drop calendars. If
    // the selected calendar moves from row 2 to row 0, m_selected becomes 0; if it is gone,
    // m_selected becomes -1.
    const std::optional<platform::Calendar> selected = p_selectedCalendar();
    auto settings = p_settings();
    m_calendars = settings ? settings->orderedCalendars() : QList<platform::Calendar>();
    m_selected = -1;
    for (int row = 0; selected && row < m_calendars.size(); ++row)
        if (m_calendars[row].uid() == selected->uid()) m_selected = row;
    Q_EMIT calendarsChanged();
    Q_EMIT groupsChanged();
}

QList<TDCalendarSyncPreferencesController::CalendarRow> TDCalendarSyncPreferencesController::calendarRows()
    const {
    QList<CalendarRow> rows;
    auto settings = p_settings();
    const bool usable = calendarStoreSyncEnabled();
    for (const platform::Calendar& calendar : m_calendars) {
        // Without a library every row stays unchecked and cannot be checked.
        CalendarRow row{calendar, false, false};
        if (settings) {
            row.checked = settings->isSyncingEnabledForCalendar(calendar.uid());
            // A calendar can be toggled only while the switch is on and at least one group maps to
            // it.
            row.checkable =
                usable && !settings->groupsSyncingToCalendar(calendar.uid(), m_manager.library()).isEmpty();
        }
        rows << row;
    }
    return rows;
}

void TDCalendarSyncPreferencesController::toggleCalendarSync(int row) {
    const QList<CalendarRow> rows = calendarRows();
    // Rows are rebuilt here, so a stale, out-of-range or non-checkable row index is ignored.
    if (row < 0 || row >= rows.size() || !rows[row].checkable) return;
    if (auto settings = p_settings()) settings->setSyncingEnabled(!rows[row].checked, rows[row].calendar);
    Q_EMIT calendarsChanged();
}

bool TDCalendarSyncPreferencesController::moveCalendar(int from, int to) {
    if (from < 0 || from >= m_calendars.size() || to < 0 || to >= m_calendars.size() || from == to)
        return false;
    const std::optional<platform::Calendar> selected = p_selectedCalendar();
    // The selection follows the moved calendar by uid: with row 1 selected, moveCalendar(1, 3)
    // leaves m_selected at 3.
    m_calendars.move(from, to);
    if (auto settings = p_settings()) settings->setOrderedCalendars(m_calendars);
    m_manager.saveOptionsDictionary();
    m_selected = -1;
    for (int row = 0; selected && row < m_calendars.size(); ++row)
        if (m_calendars[row].uid() == selected->uid()) m_selected = row;
    Q_EMIT calendarsChanged();
    return true;
}

std::optional<platform::Calendar> TDCalendarSyncPreferencesController::p_selectedCalendar() const {
    if (m_selected < 0 || m_selected >= m_calendars.size()) return std::nullopt;
    return m_calendars[m_selected];
}

void TDCalendarSyncPreferencesController::setSelectedCalendarRow(int row) {
    // Any out-of-range row clears the selection.
    m_selected = row >= 0 && row < m_calendars.size() ? row : -1;
    // The groups list opens on the kind of group the calendar syncs with.
    if (auto selected = p_selectedCalendar(); selected && m_manager.library()) {
        const QList<TDGroup*> mapped =
            p_settings()->groupsSyncingToCalendar(selected->uid(), m_manager.library());
        // The last mapped group decides the mode; a calendar with no mapped groups opens in
        // ListsMode.
        m_mode = !mapped.isEmpty() && mapped.last()->isTag() ? TagsMode : ListsMode;
    }
    Q_EMIT groupsChanged();
}

void TDCalendarSyncPreferencesController::switchMode(Mode mode) {
    if (mode == m_mode) return;
    // Every group mapped to the selected calendar is unmapped, so after the switch it has no
    // groups of the old kind.
    if (auto selected = p_selectedCalendar(); selected && m_manager.library()) {
        auto settings = p_settings();
        for (TDGroup* group : settings->groupsSyncingToCalendar(selected->uid(), m_manager.library()))
            settings->setSyncingEnabled(false, group->uid(), *selected);
    }
    m_mode = mode;
    Q_EMIT groupsChanged();
    Q_EMIT calendarsChanged();
}

bool TDCalendarSyncPreferencesController::areGroupsEnabled() const {
    return p_selectedCalendar().has_value() && calendarStoreSyncEnabled();
}

TDCalendarSyncPreferencesController::GroupRow TDCalendarSyncPreferencesController::p_groupRow(
    TDGroup* group, int depth, bool section) const {
    GroupRow row;
    row.uid = group->uid();
    row.title = group->title();
    row.isFolder = group->isFolder();
    row.depth = depth;
    const bool usable = areGroupsEnabled();
    // Folders and top-level section rows in lists mode get no check box, and the method returns
    // before looking up their mapping.
    row.hasCheckbox = !section && !group->isFolder();
    row.enabled = usable;
    if (!row.hasCheckbox) return row;
    const std::optional<platform::Calendar> mine = p_settings()->calendarSyncingWithGroup(group);
    const std::optional<platform::Calendar> selected = p_selectedCalendar();
    row.checked = mine && selected && mine->uid() == selected->uid();
    // A group that already syncs with another calendar is shown disabled. The tooltip naming that
    // calendar is set only while groups are usable, and unmapped groups stay enabled.
    if (mine && (!selected || mine->uid() != selected->uid())) {
        row.enabled = false;
        if (usable) row.toolTip = tr("Syncs with the calendar \"%1\"").arg(mine->title());
    }
    return row;
}

void TDCalendarSyncPreferencesController::p_appendGroups(QList<GroupRow>& rows, TDGroup* parent, int depth,
                                                         bool sections) const {
    QList<TDGroup*> children = parent->orderedSubgroups()->objectsAs<TDGroup>();
    // Archive and Tags, the last two sections, are never offered with the lists.
    if (sections) children = children.mid(0, std::max<qsizetype>(0, children.size() - 2));
    for (TDGroup* child : children) {
        rows << p_groupRow(child, depth, sections);
        // Children go one level deeper with sections off, so nested lists get check boxes.
        p_appendGroups(rows, child, depth + 1, false);
    }
}

QList<TDCalendarSyncPreferencesController::GroupRow> TDCalendarSyncPreferencesController::groupRows() const {
    QList<GroupRow> rows;
    TDLibrary* library = m_manager.library();
    if (!library) return rows;
    if (m_mode == TagsMode) {
        // In tags mode the tree starts under the tags group and has no section rows.
        if (TDGroup* tags = library->tagsGroup()) p_appendGroups(rows, tags, 0, false);
    } else if (TDGroup* root = library->rootGroup()) {
        p_appendGroups(rows, root, 0, true);
    }
    return rows;
}

void TDCalendarSyncPreferencesController::toggleGroupSync(const QString& groupUID) {
    const std::optional<platform::Calendar> selected = p_selectedCalendar();
    TDLibrary* library = m_manager.library();
    TDGroup* group = library ? library->groupWithUID(groupUID) : nullptr;
    // Deleted groups, a missing selection and a switched-off sync are all ignored.
    if (!group || group->isDeleted() || !selected || !areGroupsEnabled()) return;
    // The row is rebuilt with the same rules the view uses, so a group mapped to another calendar
    // cannot be taken over from here.
    const GroupRow row = p_groupRow(group, 0, false);
    if (!row.hasCheckbox || !row.enabled) return;
    p_settings()->setSyncingEnabled(!row.checked, group->uid(), *selected);
    m_manager.saveOptionsDictionary();
    Q_EMIT groupsChanged();
    // The calendar's check box depends on having at least one mapped group, so its row may change
    // too.
    Q_EMIT calendarsChanged();  // its check box depends on the mapping
}
