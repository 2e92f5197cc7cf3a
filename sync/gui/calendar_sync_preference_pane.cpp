/*
 * Builds the widgets of the calendar-sync preferences pane and binds them to a
 * TDCalendarSyncPreferencesController; the pane also serves that controller as host for sheets and
 * folder choices. view() builds the widgets on its first call and connects them in both
 * directions. Widget signals call controller methods, and the controller's change signals refresh
 * or rebuild the switch, the folder row, the calendar list and the group tree. m_filling is set
 * while the pane fills a list, so the signals that filling sets off are not sent back to the
 * controller.
 */
#include "sync/gui/calendar_sync_preference_pane.h"

#include "controls/gui/group_images.h"
#include "foundation/alert.h"
#include "foundation/dialog_folder.h"
#include "foundation/localized_string.h"
#include "sync/gui/untickable_check_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data role that holds a calendar's or group's UID; a group's UID is read back when its box
// changes.
constexpr int kUidRole = Qt::UserRole + 2;
}  // namespace

TDCalendarSyncPane::TDCalendarSyncPane(TDLibraryManager& manager, TDCalendarStoreSyncManager* calendarSync,
                                       TDAlertPrompter& sheets, FolderChooser chooseFolder)
    : m_sheets(sheets),
      m_chooseFolder(std::move(chooseFolder)),
      m_controller(std::make_unique<TDCalendarSyncPreferencesController>(
          manager, calendarSync, static_cast<TDCalendarSyncPaneHost&>(*this))) {
}

TDCalendarSyncPane::~TDCalendarSyncPane() {
    // The controller starts the pass as it goes, while the view still exists.
    m_controller.reset();
}

QWidget* TDCalendarSyncPane::view() {
    // Built once; later calls return the same widget, which the pane owns.
    if (m_view) return m_view.get();
    m_view = std::make_unique<QWidget>();
    m_switch = new QCheckBox(TDLocalizedString("Sync tasks with calendars"), m_view.get());
    m_folder = new QLabel(m_view.get());
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folder->setWordWrap(true);
    m_changeFolder = new QPushButton(TDLocalizedString("Change Folder…"), m_view.get());
    m_changeFolder->setToolTip(
        TDLocalizedString("Calendar sync must be off to choose another calendar folder."));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_changeFolder);
    m_calendars = new QListWidget(m_view.get());
    // Rows are reordered by dragging inside the list, and the model reports each move through
    // rowsMoved.
    m_calendars->setDragDropMode(QAbstractItemView::InternalMove);
    m_calendars->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* checkStyle = new TDUntickableCheckStyle;
    // Parented to the list so that the style is deleted along with it.
    checkStyle->setParent(m_calendars);
    m_calendars->setStyle(checkStyle);
    m_groups = new QTreeWidget(m_view.get());
    m_groups->setHeaderHidden(true);
    // Group rows are ticked, never selected.
    m_groups->setSelectionMode(QAbstractItemView::NoSelection);
    m_mode = new QComboBox(m_view.get());
    // Each item carries the controller's Mode value, which is read back when the user picks an
    // item.
    m_mode->addItem(TDLocalizedString("Lists"), TDCalendarSyncPreferencesController::ListsMode);
    m_mode->addItem(TDLocalizedString("Tags"), TDCalendarSyncPreferencesController::TagsMode);
    m_calendars->setAccessibleName(TDLocalizedString("Calendars"));
    m_groups->setAccessibleName(TDLocalizedString("Synced with the calendar"));

    // One grid row for both headers: the mode pop-up makes its header taller, and both labels and
    // both lists still start at the same height.
    auto* groupsHeader = new QHBoxLayout;
    auto* modeLabel = new QLabel(TDLocalizedString("Sync with:"), m_view.get());
    modeLabel->setBuddy(m_mode);
    groupsHeader->addWidget(modeLabel);
    groupsHeader->addStretch(1);
    groupsHeader->addWidget(m_mode);
    auto* columns = new QGridLayout;
    columns->addWidget(new QLabel(TDLocalizedString("Calendars:"), m_view.get()), 0, 0);
    columns->addLayout(groupsHeader, 0, 1);
    columns->addWidget(m_calendars, 1, 0);
    columns->addWidget(m_groups, 1, 1);
    columns->setColumnStretch(0, 1);
    columns->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(m_view.get());
    layout->addWidget(m_switch);
    layout->addLayout(folderRow);
    layout->addLayout(columns, 1);
    m_view->setMinimumSize(560, 380);

    TDCalendarSyncPreferencesController* controller = m_controller.get();
    QObject::connect(m_switch, &QCheckBox::clicked, controller,
                     &TDCalendarSyncPreferencesController::toggleCalendarStoreSync);
    QObject::connect(controller, &TDCalendarSyncPreferencesController::syncEnabledChanged, m_switch,
                     [this] { m_switch->setChecked(m_controller->calendarStoreSyncEnabled()); });
    // Rebuilt on the next turn: a change may come from a check box of the very row being rebuilt.
    QObject::connect(
        controller, &TDCalendarSyncPreferencesController::calendarsChanged, m_calendars,
        [this] { p_showCalendars(); }, Qt::QueuedConnection);
    QObject::connect(
        controller, &TDCalendarSyncPreferencesController::groupsChanged, m_groups, [this] { p_showGroups(); },
        Qt::QueuedConnection);
    QObject::connect(m_calendars, &QListWidget::currentRowChanged, controller, [this](int row) {
        // Selection changes set off by p_showCalendars are not passed back.
        if (!m_filling) m_controller->setSelectedCalendarRow(row);
    });
    QObject::connect(m_calendars, &QListWidget::itemChanged, controller, [this](QListWidgetItem* item) {
        if (m_filling) return;
        const int row = m_calendars->row(item);
        const bool wanted = item->checkState() == Qt::Checked;
        // itemChanged also fires for changes other than the box, such as a new foreground, so the
        // row is toggled only when its box disagrees with the controller.
        if (m_controller->calendarRows().value(row).checked != wanted) m_controller->toggleCalendarSync(row);
    });
    QObject::connect(m_calendars->model(), &QAbstractItemModel::rowsMoved, controller,
                     [this](const QModelIndex&, int from, int, const QModelIndex&, int before) {
                         p_calendarMoved(from, before);
                     });
    QObject::connect(m_groups, &QTreeWidget::itemChanged, controller, [this](QTreeWidgetItem* item) {
        if (m_filling) return;
        m_controller->toggleGroupSync(item->data(0, kUidRole).toString());
    });
    // activated comes only from the user, so the setCurrentIndex call in p_showGroups does not
    // switch modes.
    QObject::connect(m_mode, &QComboBox::activated, controller, [this](int index) {
        m_controller->switchMode(
            static_cast<TDCalendarSyncPreferencesController::Mode>(m_mode->itemData(index).toInt()));
    });
    QObject::connect(controller, &TDCalendarSyncPreferencesController::backingUpChanged, m_view.get(),
                     [this](bool backingUp) {
                         if (!backingUp) {
                             delete m_progress;
                             m_progress = nullptr;
                             return;
                         }
                         // A range of 0 to 0 gives a busy bar, and the empty cancel text leaves
                         // out the cancel button; the dialog shows at once and blocks the
                         // preferences window until the backup ends.
                         m_progress = new QProgressDialog(TDLocalizedString("Backing up calendars…"),
                                                          QString(), 0, 0, m_view->window());
                         m_progress->setWindowModality(Qt::WindowModal);
                         m_progress->setMinimumDuration(0);
                         m_progress->show();
                     });
    QObject::connect(m_changeFolder, &QPushButton::clicked, controller, [this] { p_changeFolder(); });
    // The folder row is refreshed whenever the switch, the folder or the backup state changes,
    // since each of these can change whether the folder may be changed.
    for (auto signal : {&TDCalendarSyncPreferencesController::syncEnabledChanged,
                        &TDCalendarSyncPreferencesController::calendarFolderChanged})
        QObject::connect(controller, signal, m_view.get(), [this] { p_showFolder(); });
    QObject::connect(controller, &TDCalendarSyncPreferencesController::backingUpChanged, m_view.get(),
                     [this] { p_showFolder(); });
    // The widgets are filled once here; later changes arrive through the signals above.
    m_switch->setChecked(m_controller->calendarStoreSyncEnabled());
    p_showFolder();
    p_showCalendars();
    p_showGroups();
    return m_view.get();
}

void TDCalendarSyncPane::p_showFolder() {
    m_folder->setText(TDLocalizedString("Calendar folder: %1").arg(m_controller->calendarFolder()));
    m_changeFolder->setEnabled(m_controller->canChangeCalendarFolder());
}

void TDCalendarSyncPane::p_changeFolder() {
    std::optional<QString> folder;
    if (m_chooseCalendarFolder) {
        folder = m_chooseCalendarFolder();
    } else {
        const QString chosen =
            QFileDialog::getExistingDirectory(m_view->window(), TDLocalizedString("Calendar Folder"),
                                              existingFolderOrHome(m_controller->calendarFolder()));
        // The dialog returns an empty path when it is cancelled.
        if (!chosen.isEmpty()) folder = chosen;
    }
    if (!folder) return;
    // A folder the controller refuses is reported in a modal sheet.
    if (const Status changed = m_controller->setCalendarFolder(*folder); !changed)
        m_sheets.runModal(alertWithOrdelloError(changed.error()));
}

void TDCalendarSyncPane::p_showCalendars() {
    m_filling = true;
    // The list is rebuilt from scratch on every change, with m_filling set so the items' changes
    // reach no handler.
    m_calendars->clear();
    const auto rows = m_controller->calendarRows();
    for (const auto& row : rows) {
        auto* item = new QListWidgetItem(row.calendar.title(), m_calendars);
        item->setData(kUidRole, row.calendar.uid());
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        // Rows the controller marks as not checkable show their state but cannot be ticked.
        if (row.checkable) flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        item->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
        // A color that does not parse falls back to the list's text color.
        item->setForeground(QColor(row.calendar.color()).isValid() ? QColor(row.calendar.color())
                                                                   : m_calendars->palette().text().color());
    }
    // The selection is restored while m_filling is still set, so it is not reported back to the
    // controller.
    m_calendars->setCurrentRow(m_controller->selectedCalendarRow());
    m_filling = false;
}

void TDCalendarSyncPane::p_calendarMoved(int from, int before) {
    // The list has moved the row itself, to before the row `before` as counted before the move; the
    // controller stores the order it now shows.
    if (m_filling) return;
    // Moving row 1 down before row 4 puts it at index 3, so 3 is passed; moving row 3 up before
    // row 0 passes 0.
    m_controller->moveCalendar(from, before > from ? before - 1 : before);
}

void TDCalendarSyncPane::p_showGroups() {
    m_filling = true;
    m_groups->clear();
    m_groups->setEnabled(m_controller->areGroupsEnabled());
    m_mode->setEnabled(m_controller->areGroupsEnabled());
    m_mode->setCurrentIndex(m_controller->mode() == TDCalendarSyncPreferencesController::TagsMode ? 1 : 0);
    QList<QTreeWidgetItem*> parents;
    for (const auto& row : m_controller->groupRows()) {
        // parents holds the last item at each depth, so cutting it to the row's depth leaves the
        // row's parent last. With depths 0, 1, 2, 1 the fourth row cuts it to one item and goes
        // under the first. A row is therefore at most one level deeper than the row before it.
        parents.resize(row.depth);
        auto* item = row.depth == 0 ? new QTreeWidgetItem(m_groups) : new QTreeWidgetItem(parents.last());
        item->setText(0, row.title);
        item->setData(0, kUidRole, row.uid);
        // A disabled row gets no flags, so it shows greyed out and cannot be ticked even when it
        // has a box.
        Qt::ItemFlags flags = row.enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags;
        if (row.hasCheckbox) {
            flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        } else if (row.depth > 0 && row.isFolder) {
            // Its image stands where its siblings' check boxes stand, so a list after the folder's
            // own lists reads as the folder's sibling, not its last child. Sections stay plain headers.
            item->setIcon(0, group_images::imageNamed(QStringLiteral("folder")));
        }
        item->setFlags(flags);
        item->setToolTip(0, row.toolTip);
        parents << item;
    }
    // Every level is shown open.
    m_groups->expandAll();
    m_filling = false;
}

int TDCalendarSyncPane::runSheet(const TDAlert& alert) {
    return m_sheets.runModal(alert);
}

std::optional<QString> TDCalendarSyncPane::chooseBackupFolder() {
    // A chooser given to the constructor takes the place of the dialog.
    if (m_chooseFolder) return m_chooseFolder();
    // With no view built yet, the dialog has no parent window; it starts from what
    // existingFolderOrHome gives for the Documents folder.
    const QString folder = QFileDialog::getExistingDirectory(
        m_view ? m_view->window() : nullptr, TDLocalizedString("Backup Calendars"),
        existingFolderOrHome(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}
