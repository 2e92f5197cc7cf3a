/*
 * Adds the application's own commands to the menus the main window builds, and keeps each item's
 * enabled state, titles and check marks in step with the program. install finds the File, Edit,
 * View and Window menus by title, adds items through p_addCommand, then appends Help and, when the
 * setting is on, Debug. p_addCommand records every action with its command in m_actions and checks
 * the state again when the item fires. validate computes one TDApplicationMenuState and applies it
 * to all recorded actions; it runs at the end of install and whenever File, View or Help is about
 * to show. File questions go through m_files, which starts with the Qt dialogs made here.
 */
#include "app/gui/application_menus.h"

#include "app/app_delegate.h"
#include "app/backup_restorer.h"
#include "app/group_menu.h"
#include "app/groups_controller.h"
#include "app/gui/group_menu_actions.h"
#include "app/gui/main_window.h"
#include "app/library_backup_now.h"
#include "foundation/alert.h"
#include "foundation/dialog_folder.h"
#include "foundation/paths.h"
#include "foundation/version.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/files/workspace.h"
#include "store/import_progress.h"
#include "store/library_maintenance.h"
#include "store/library_manager.h"
#include "sync/gui/sync_windows.h"
#include "sync/sync_now_progress.h"
#include "taskviews/gui/print_renderer.h"
#include "taskviews/gui/tasks_print_dialog.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_presentation.h"
#include "taskviews/tasks_controller.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTreeView>

#include <algorithm>

namespace {

// Setting keys read through the user defaults; the debug key is read only in install, so a change
// shows at the next install.
const QString kShowIncompleteTaskCount = QStringLiteral("showIncompleteTaskCount");
const QString kEnableDebugMenu = QStringLiteral("enableDebugMenu");

// Titles are compared with their ampersands removed, so "&File" matches "File"; the first match in
// bar order wins, and nullptr makes install skip that menu's items.
QMenu* menuTitled(QMenuBar& bar, const QString& title) {
    for (QAction* action : bar.actions())
        if (action->menu() && action->text().remove(QLatin1Char('&')) == title) return action->menu();
    return nullptr;
}

// Before the File menu's Quit, which stays last.
QAction* quitItem(QMenu& file) {
    const QList<QAction*> items = file.actions();
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (items.at(i)->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q))
            return i > 0 && items.at(i - 1)->isSeparator() ? items.at(i - 1) : items.at(i);
    return nullptr;
}

// Backups differ only in the time at the end of their names: the dialog lists the files with their whole
// names, times and kinds, wide enough to read them, rather than cutting them in the middle. A dialog of the
// desktop's own has none of these views and lists the files as it does.
void showWholeNames(QFileDialog& dialog) {
    dialog.setViewMode(QFileDialog::Detail);
    // Grows the dialog to at least 760×440 but never shrinks one already larger.
    dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 440));
    for (QTreeView* files : dialog.findChildren<QTreeView*>()) {
        QHeaderView* columns = files->header();
        // Every column of every tree view in the dialog is sized to its contents, so a long backup
        // name is not elided.
        for (int column = 0; column < columns->count(); ++column)
            columns->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

// A folder typed into the name field and entered empties the field: the completions of the typed path
// that were open go with it, rather than standing below the dialog over the new folder's files.
void closeCompletionsOnEnteringAFolder(QFileDialog& dialog) {
    // A dialog without a file system model gets no connection at all.
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!files) return;
    // The dialog is captured by reference; the connection's context is the dialog itself, so it is
    // dropped when the dialog is destroyed.
    QObject::connect(files, &QFileSystemModel::rootPathChanged, &dialog, [&dialog] {
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>())
            if (QCompleter* completer = field->completer()) completer->popup()->hide();
    });
}

TDApplicationFileQuestions fileDialogs(QWidget* parent) {
    return {[parent](const QString& title, const QString& suggested,
                     const QString& filter) -> std::optional<QString> {
                // The static dialog returns an empty name on cancel, which becomes no value.
                const QString path = QFileDialog::getSaveFileName(parent, title, suggested, filter);
                return path.isEmpty() ? std::nullopt : std::optional(path);
            },
            [parent](const QString& title, const QString& folder,
                     const QString& filter) -> std::optional<QString> {
                // The open question builds its own dialog instead of the static helper so that its
                // views can be adjusted before it runs.
                QFileDialog dialog(parent, title, folder, filter);
                dialog.setAcceptMode(QFileDialog::AcceptOpen);
                dialog.setFileMode(QFileDialog::ExistingFile);
                showWholeNames(dialog);
                closeCompletionsOnEnteringAFolder(dialog);
                // Cancel or an empty selection gives no value; otherwise the first selected file,
                // the only one in ExistingFile mode.
                if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                    return std::nullopt;
                return dialog.selectedFiles().constFirst();
            }};
}

}  // namespace

// The dialogs are parented to the main window; the saved print settings are read once here and
// reused by every print.
TDApplicationMenus::TDApplicationMenus(TDMainWindow& window, TDLibraryManager& manager, AppDelegate& delegate,
                                       TDAlertPrompter& prompter, TDBackupRestorer& restorer,
                                       platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent),
      m_window(window),
      m_manager(manager),
      m_delegate(delegate),
      m_prompter(prompter),
      m_restorer(restorer),
      m_defaults(defaults),
      m_files(fileDialogs(&window)),
      m_printInfo(savedPrintInfo(defaults)) {
    // The count's check mark follows the setting, however it changes.
    connect(&m_defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        // Only the incomplete-count key matters; before install there is no action to update.
        if (key == kShowIncompleteTaskCount && m_taskCountAction)
            m_taskCountAction->setChecked(m_defaults.boolean(kShowIncompleteTaskCount));
    });
}

TDApplicationMenus::~TDApplicationMenus() = default;

// Linear search in the order items were added, so for QuickEntry, which has two items, it returns
// "Quick Entry", not the one with context.
QAction* TDApplicationMenus::action(TDApplicationCommand command) const {
    for (const auto& [made, action] : m_actions)
        if (made == command) return action;
    return nullptr;
}

void TDApplicationMenus::install(QMenuBar& bar) {
    // The window's menus are built anew, and with them these items.
    m_actions.clear();
    m_taskCountAction = nullptr;
    m_groupMenu = nullptr;
    if (QMenu* file = menuTitled(bar, tr("File"))) {
        // The File items are first built in a scratch menu on the stack and then moved before
        // Quit.
        QMenu items;
        p_addCommand(items, TDApplicationCommand::Print, tr("Print…"), [this] {
            print();
        })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
        items.addSeparator();
        p_addCommand(items, TDApplicationCommand::BackupLibrary, tr("Back Up Now…"),
                     [this] { backupLibrary(); });
        p_addCommand(items, TDApplicationCommand::RestoreLibrary, tr("Restore from Backup…"),
                     [this] { restoreLibrary(); });
        p_addCommand(items, TDApplicationCommand::Sync, tr("Sync"), [this] { sync(); });
        p_addCommand(items, TDApplicationCommand::FullSync, tr("Full Sync…"), [this] { fullSync(); });
        p_addCommand(items, TDApplicationCommand::FixLibrary, tr("Fix Library"), [this] { fixLibrary(); });
        p_addCommand(items, TDApplicationCommand::RevealLibrary, tr("Show Library in File Manager"),
                     [this] { revealLibrary(); });
        file->insertActions(quitItem(*file), items.actions());
        // Each item is reparented to File because the scratch menu, as parent of the actions it
        // created, would delete them when it goes out of scope.
        for (QAction* item : items.actions()) item->setParent(file);
        connect(file, &QMenu::aboutToShow, this, &TDApplicationMenus::validate);
    }
    // Preferences is added only when its window callback was given, which is why setWindows must
    // come before install.
    if (QMenu* edit = menuTitled(bar, tr("Edit")); edit && m_windows.showPreferences) {
        edit->addSeparator();
        QAction* preferences = p_addCommand(*edit, TDApplicationCommand::Preferences, tr("Preferences…"),
                                            [this] { m_windows.showPreferences(); });
        // Application-wide context, so Ctrl+, works from other windows too.
        p_setApplicationWideShortcut(*preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    }
    if (QMenu* view = menuTitled(bar, tr("View"))) {
        view->addSeparator();
        m_taskCountAction =
            p_addCommand(*view, TDApplicationCommand::ToggleTaskCount, tr("Show Incomplete Task Count"),
                         [this] { m_window.groupsController().toggleTaskCount(); });
        m_taskCountAction->setCheckable(true);
        // Added with an empty title; p_updateFullScreenTitle just below gives it "Enter" or "Exit
        // Full Screen".
        p_addCommand(*view, TDApplicationCommand::FullScreen, QString(), [this] {
            toggleFullScreen();
        })->setShortcut(QKeySequence(Qt::Key_F11));
        p_updateFullScreenTitle();
        connect(view, &QMenu::aboutToShow, this, &TDApplicationMenus::validate);
        // The source list's commands follow the View menu.
        m_groupMenu = new QMenu(tr("&Lists"), &bar);
        TDFillGroupMenu(*m_groupMenu, m_window.groupsController(), TDGroupMenuEntries(), true);
        const QList<QAction*> menus = bar.actions();
        const qsizetype viewIndex = menus.indexOf(view->menuAction());
        // Inserted before the menu after View; when View is last, value() returns nullptr and the
        // menu is appended at the end.
        bar.insertMenu(menus.value(viewIndex + 1), m_groupMenu);
    }
    if (QMenu* window = menuTitled(bar, tr("Window")); window && m_windows.toggleQuickEntry) {
        window->addSeparator();
        // Both Quick Entry items share one command, so they are enabled and disabled together.
        p_addCommand(*window, TDApplicationCommand::QuickEntry, tr("Quick Entry"),
                     [this] { m_windows.toggleQuickEntry(false); });
        p_addCommand(*window, TDApplicationCommand::QuickEntry, tr("Quick Entry with Context"),
                     [this] { m_windows.toggleQuickEntry(true); });
    }
    // Help is not looked up but created here, after the window's own menus.
    QMenu* help = bar.addMenu(tr("&Help"));
    p_setApplicationWideShortcut(
        *p_addCommand(*help, TDApplicationCommand::Help, tr("Ordello Help"), [this] { showHelp(QString()); }),
        QKeySequence::HelpContents);
    help->addSeparator();
    const struct {
        QString title;
        TDWebPage page;
    } pages[] = {{tr("Release Notes"), TDWebPage::ReleaseNotes},
                 {tr("Frequently Asked Questions"), TDWebPage::FrequentlyAskedQuestions},
                 {tr("User Forum"), TDWebPage::UserForum},
                 {tr("Ordello Website"), TDWebPage::Website}};
    // The page is copied into the lambda because the loop variable refers into a local array that
    // ends with install.
    for (const auto& page : pages) {
        const TDWebPage target = page.page;
        p_addCommand(*help, TDApplicationCommand::WebPage, page.title,
                     [this, target] { openWebPage(target); });
    }
    if (m_windows.showSupport) {
        help->addSeparator();
        p_addCommand(*help, TDApplicationCommand::Support, tr("Contact Support…"),
                     [this] { m_windows.showSupport(); });
    }
    if (m_windows.showAbout) {
        help->addSeparator();
        p_addCommand(*help, TDApplicationCommand::About, tr("About Ordello"),
                     [this] { m_windows.showAbout(); });
    }
    connect(help, &QMenu::aboutToShow, this, &TDApplicationMenus::validate);
    // The Debug menu comes after Help, at the end of the bar.
    if (m_defaults.boolean(kEnableDebugMenu)) p_installDebugMenu(bar);
    // Gives every item its state before any menu has opened.
    validate();
}

// From any window of the program (the timer panel, quick entry), not only the main window whose menu
// bar holds the item.
void TDApplicationMenus::p_setApplicationWideShortcut(QAction& action, const QKeySequence& shortcut) {
    action.setShortcut(shortcut);
    action.setShortcutContext(Qt::ApplicationShortcut);
}

QAction* TDApplicationMenus::p_addCommand(QMenu& menu, TDApplicationCommand command, const QString& title,
                                          std::function<void()> perform) {
    QAction* action = menu.addAction(title);
    // The command is checked again at trigger time; a disabled command does nothing even when its
    // shortcut fires.
    connect(action, &QAction::triggered, this, [this, command, perform = std::move(perform)] {
        // A shortcut may fire while the menu's look is older than the state.
        if (p_isEnabled(command)) perform();
    });
    // Every item is recorded, Debug ones included, so validate and action() cover them all.
    m_actions.append({command, action});
    return action;
}

TDApplicationMenuState TDApplicationMenus::menuState() const {
    TDApplicationMenuState state;
    state.upgradingAfterLibraryLoadError = m_delegate.isUpgradingAfterLibraryLoadError();
    state.mainWindowKey = m_window.isActiveWindow();
    state.mainWindowVisible = m_window.isVisible();
    // Any modal widget counts as a sheet in front, not only those of the main window.
    state.sheetInFront = QApplication::activeModalWidget() != nullptr;
    // The guarded pointer is null once the Debug import's progress is deleted, so a finished
    // import stops counting as a restore.
    state.restoringLibrary = m_delegate.isRestoringLibrary() || (m_importing && m_importing->isShown());
    state.syncEnabled =
        m_manager.library() && m_manager.optionForKey(QStringLiteral("corvaneSyncEnabled")).toBool();
    state.syncing = m_manager.isSyncing();
    const TDTaskPresentation* shown = m_window.tasksViewController().tasksController().presentation();
    // Tasks count as shown only when the presentation has at least one real row; no presentation
    // counts as none.
    state.tasksShown = shown && shown->numberOfRealRows() > 0;
    return state;
}

bool TDApplicationMenus::p_isEnabled(TDApplicationCommand command) const {
    return TDIsApplicationCommandEnabled(command, menuState());
}

void TDApplicationMenus::validate() {
    // One state snapshot is shared by all items instead of being computed for each.
    const TDApplicationMenuState state = menuState();
    for (const auto& [command, action] : m_actions) {
        action->setEnabled(TDIsApplicationCommandEnabled(command, state));
        // Every Sync item shows "Syncing…" while the manager syncs and "Sync" otherwise.
        if (command == TDApplicationCommand::Sync)
            action->setText(state.syncing ? tr("Syncing…") : tr("Sync"));
    }
    if (m_taskCountAction) m_taskCountAction->setChecked(m_defaults.boolean(kShowIncompleteTaskCount));
    p_updateFullScreenTitle();
}

void TDApplicationMenus::print() {
    m_printing = m_window.tasksViewController().makePrintRenderer(m_defaults);
    // Passes the saved print settings when there are any, otherwise nullptr; the renderer is
    // released as soon as the dialog call returns.
    TDRunPrintDialog(*m_printing, &m_window, m_printInfo ? &*m_printInfo : nullptr);
    m_printing.reset();
}

void TDApplicationMenus::backupLibrary() {
    const QString folder =
        existingFolderOrHome(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // The suggested file sits in the documents folder, named by TDBackupNowFileName from today's
    // date.
    const QString suggested = QDir(folder).filePath(TDBackupNowFileName(TDClock::currentDateTime().date()));
    const std::optional<QString> path =
        m_files.saveFile(tr("Backup Database"), suggested, tr("Ordello backups (*.odlbackup)"));
    if (!path) return;
    QString target = *path;
    // The extension is added when missing: a chosen "Monday" becomes "Monday.odlbackup", while
    // "Monday.odlbackup" stays as it is.
    if (!target.endsWith(QStringLiteral(".odlbackup"))) target += QStringLiteral(".odlbackup");
    // The outcome reaches listeners only through the backupFinished signal.
    TDBackupLibraryNow(m_manager, target, this, [this](bool written) { Q_EMIT backupFinished(written); });
}

void TDApplicationMenus::restoreLibrary() {
    // The backups Ordello keeps by itself are compressed; the restore reads both kinds.
    const std::optional<QString> path = m_files.openFile(tr("Restore from Backup"), applicationSupportPath(),
                                                         tr("Ordello backups (*.odlbackup *.odlbackup.gz)"));
    if (path) m_delegate.restoreFromBackupAtPath(*path);
}

void TDApplicationMenus::sync() {
    // The sync sends what the store holds: the edits go there first, once an operation lets it go.
    m_manager.saveLibraryWhenStoreIsFree(this, [this](bool saved) {
        // A failed save, or a library closed meanwhile, drops the sync without a message here.
        if (saved && m_manager.library()) p_syncSavedLibrary();
    });
}

void TDApplicationMenus::p_syncSavedLibrary() {
    // The progress object is made on the first sync and reused, so its connections are made only
    // once and not stacked up.
    if (!m_syncProgress) {
        m_syncProgress = new TDSyncNowProgress(this);
        connect(m_syncProgress, &TDSyncNowProgress::statusChanged, &m_window,
                &TDMainWindow::showStatusNotice);
        connect(m_syncProgress, &TDSyncNowProgress::failed, this,
                [this](const TDError& error, bool important) {
                    // The application shows the important ones itself.
                    if (!important && m_syncWindows) m_syncWindows->runModal(alertWithOrdelloError(error));
                });
    }
    m_syncProgress->follow();
    m_manager.sync();
}

void TDApplicationMenus::fullSync() {
    // Without sync windows the item does nothing.
    if (m_syncWindows) m_syncWindows->fullSync(&m_window);
}

void TDApplicationMenus::fixLibrary() {
    // The main window is shown even when no library is open.
    m_delegate.showMainWindow();
    TDLibrary* library = m_manager.library();
    if (!library) return;
    const quint64 fixed = TDFixLibrary(library);
    TDAlert alert;
    // Three fixes, for example, give "3 problems fixed."; zero leaves the alert without
    // informative text.
    if (fixed > 0) {
        alert.messageText = tr("Fixed problems in task library");
        alert.informativeText = tr("%1 problems fixed.").arg(fixed);
    } else {
        alert.messageText = tr("No problems found in task library");
    }
    alert.buttons = {tr("OK")};
    m_prompter.runModal(alert);
}

void TDApplicationMenus::revealLibrary() {
    const QString package = m_manager.libraryPath();
    // With no library path there is nothing to show.
    if (package.isEmpty()) return;
    // Nothing happens when there is no shared workspace.
    if (platform::Workspace* workspace = platform::Workspace::shared()) workspace->showInFileManager(package);
}

void TDApplicationMenus::toggleFullScreen() {
    if (m_window.isFullScreen())
        m_window.showNormal();
    else
        m_window.showFullScreen();
    // The title is updated right away, since no menu is opening to call validate.
    p_updateFullScreenTitle();
}

void TDApplicationMenus::p_updateFullScreenTitle() {
    // Before install there is no Full Screen item and nothing changes.
    if (QAction* fullScreen = action(TDApplicationCommand::FullScreen))
        fullScreen->setText(m_window.isFullScreen() ? tr("Exit Full Screen") : tr("Enter Full Screen"));
}

void TDApplicationMenus::showHelp(const QString& anchor) {
    m_delegate.showHelpForAnchor(anchor);
}

void TDApplicationMenus::openWebPage(TDWebPage page) {
    // The address comes from the defaults for the page, together with the program's version.
    const QUrl url = TDWebPageURL(m_defaults, page, QStringLiteral(ORDELLO_VERSION));
    if (!url.isValid()) {
        // An invalid address is logged with the page's setting key and nothing is opened.
        logWithLevel(TDLogError, "ERROR", "The setting '%@' holds no web address", TDWebPageSettingKey(page));
        return;
    }
    if (platform::Workspace* workspace = platform::Workspace::shared()) workspace->openURL(url);
}
