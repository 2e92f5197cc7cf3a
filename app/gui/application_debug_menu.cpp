// The Debug menu: commands for looking into a library and the program, shown while "enableDebugMenu"
// is on.
#include "app/app_delegate.h"
#include "app/backup_restorer.h"
#include "app/debug_library_commands.h"
#include "app/groups_controller.h"
#include "app/gui/application_menus.h"
#include "app/gui/groups_view.h"
#include "app/gui/main_window.h"
#include "app/gui/source_list_pane.h"
#include "controls/menu_shortcut_text.h"
#include "foundation/date_change_notifier.h"
#include "foundation/dialog_folder.h"
#include "foundation/paths.h"
#include "model/group.h"
#include "platform/base/log.h"
#include "platform/notifications/notification_center.h"
#include "platform/operations/operation_queue.h"
#include "platform/plist/property_list.h"
#include "store/anonymized_library_operation.h"
#include "store/import_progress.h"
#include "store/library_maintenance.h"
#include "store/library_manager.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_menus.h"
#include "taskviews/tasks_controller.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace {

// The depth of a menu below the menu bar: 0 for the bar's own menus.
void printShortcutRows(const QList<QAction*>& items, int level, QString& rows) {
    // Walks the menu tree depth first, appending HTML table rows to rows; each submenu is rendered
    // into its own string first, so a heading row is written only when something below it has a
    // shortcut.
    for (const QAction* item : items) {
        // Mnemonic ampersands are dropped and the single ellipsis character becomes three dots, so
        // "&Print…" is printed as "Print...".
        const QString title =
            item->text().remove(QLatin1Char('&')).replace(QStringLiteral("…"), QStringLiteral("..."));
        // The Debug menu, and any item so titled at any depth, is left out of the table.
        if (title == QStringLiteral("Debug")) continue;
        if (const QMenu* submenu = item->menu()) {
            QString below;
            printShortcutRows(submenu->actions(), level + 1, below);
            // A submenu with no shortcut anywhere below it leaves no empty heading behind.
            if (below.isEmpty()) continue;
            // A menu of the bar itself (level 0) gets class "h2", deeper menus "h3"; the heading
            // spans all three columns.
            rows += QStringLiteral("\n<tr class=\"%1\"><td colspan=\"3\">%2 menu shortcuts</td></tr>\n")
                        .arg(level == 0 ? QStringLiteral("h2") : QStringLiteral("h3"), title);
            rows += below;
            continue;
        }
        if (item->shortcut().isEmpty()) continue;
        // Only the first key combination of a shortcut is described; items whose key the helper
        // cannot describe are dropped.
        const TDKeyEquivalent equivalent = TDKeyEquivalentOf(item->shortcut()[0]);
        if (equivalent.key.isEmpty()) continue;
        // The row's class carries the depth: an item directly in the File menu is "lev1". Its
        // columns are the title, the long description and the short one.
        rows += QStringLiteral("<tr class=\"lev%1\"><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                    .arg(level)
                    .arg(title, TDKeyEquivalentDescription(equivalent),
                         TDKeyEquivalentShortDescription(equivalent));
    }
}

// What the trace commands write before they act: a rule and where they are.
void logTraceLines(const char* function, int line) {
    // A rule of 61 dashes, then the calling function's name and line.
    logWithLevel(TDLogDebug, "DEBUG", "%@", QString(61, QLatin1Char('-')));
    logWithLevel(TDLogDebug, "DEBUG", "%@ (Line %@)\n", QString::fromLatin1(function), line);
}

// The filter both import commands offer in their open dialogs.
const QString kPropertyListFilter = QStringLiteral("Property lists (*.xml *.plist *.plist.gz *.gz)");

}  // namespace

void TDApplicationMenus::p_installDebugMenu(QMenuBar& bar) {
    // Appended to the bar; install calls this last, so it follows Help.
    QMenu* debug = bar.addMenu(QStringLiteral("Debug"));
    // Items added through this helper all share the Debug command, so they are enabled and
    // disabled together.
    const auto add = [this, debug](const QString& title, std::function<void()> perform) {
        p_addCommand(*debug, TDApplicationCommand::Debug, title, std::move(perform));
    };
    add(QStringLiteral("Validate Library"), [this] { validateLibrary(); });
    add(QStringLiteral("Retrain Task Classifier"), [this] { retrainTaskClassifier(); });
    // The bar is captured by reference: the table shows the bar as it stands when the item is
    // chosen.
    add(QStringLiteral("Print Menu Shortcuts"), [this, &bar] { printMenuShortcuts(bar); });
    debug->addSeparator();
    // Import XML keeps a command of its own, so its enabling follows a different rule from the
    // other Debug items.
    p_addCommand(*debug, TDApplicationCommand::ImportXML, QStringLiteral("Import XML…"),
                 [this] { importXML(); });
    add(QStringLiteral("Import from Plist XML…"), [this] { importFromPlistXML(); });
    add(QStringLiteral("Export Group to Plist XML…"), [this] { exportGroupToPlist(); });
    add(QStringLiteral("Save Anonymized Library…"), [this] { saveAnonymizedLibrary(); });
    add(QStringLiteral("Log First Responder"), [this] { logFirstResponder(); });
    add(QStringLiteral("Capture View"), [this] { captureView(); });
    add(QStringLiteral("Simulate Date Change"), [this] { simulateDateChange(); });
    add(QStringLiteral("Make Recurring Tasks"), [this] { makeRecurringTasks(); });
    debug->addSeparator();
    // The tasks' display orders, through the Task menu's validation like its own items.
    for (const auto& [title, action] :
         {std::pair{"Fix Display Order", "fixDisplayOrder"},
          std::pair{"Check Display Order", "checkDisplayOrder"}, std::pair{"Log Item Info", "logItemInfo"}}) {
        // Only the action name is set; each item is performed through the tasks controller like
        // the Task menu's items.
        TDTaskMenuItem item;
        item.action = QString::fromLatin1(action);
        // The tasks controller is looked up on each trigger, not when the menu is built.
        add(QString::fromLatin1(title),
            [this, item] { m_window.tasksViewController().tasksController().perform(item, false); });
    }
    debug->addSeparator();
    add(QStringLiteral("Raise Exception"), [this] { raiseException(); });
}

void TDApplicationMenus::validateLibrary() {
    // A library with problems has logged each of them already.
    if (TDLibrary* library = m_manager.library(); library && TDValidateLibrary(library))
        logWithLevel(TDLogInfo, "INFO", "No problems found with library");
}

void TDApplicationMenus::retrainTaskClassifier() {
    TDLibrary* library = m_manager.library();
    if (!library) return;
    // Only a failure is reported, through the delegate; a retrain that works stays silent.
    if (const Status retrained = TDRetrainTaskClassifier(library); !retrained)
        m_delegate.handleError(retrained.error(), QStringLiteral("Could not retrain the task classifier"));
}

void TDApplicationMenus::importXML() {
    // The dialog starts in the application support folder; the progress the restore returns is
    // kept, and menuState counts the library as restoring while it is shown.
    const std::optional<QString> path =
        m_files.openFile(QStringLiteral("Import XML"), applicationSupportPath(), kPropertyListFilter);
    // The restore says itself why a file cannot be read, and leaves the library as it was.
    if (path)
        m_importing = m_restorer.restoreLibraryFromBackupAtPath(*path, TDRestoreFailureTelling::Presented);
}

void TDApplicationMenus::importFromPlistXML() {
    TDLibrary* library = m_manager.library();
    if (!library) return;
    const std::optional<QString> path = m_files.openFile(QStringLiteral("Import from Plist XML"),
                                                         applicationSupportPath(), kPropertyListFilter);
    if (!path) return;
    // On success nothing more is done with the imported group here.
    if (const Result<TDGroup*> imported = TDImportGroupFromPropertyList(library, *path); !imported)
        m_delegate.handleError(imported.error(), QStringLiteral("Could not import the group"));
}

void TDApplicationMenus::printMenuShortcuts(QMenuBar& bar) const {
    QString rows;
    // The bar's own entries are menus at level 0, so their items start at level 1.
    printShortcutRows(bar.actions(), 0, rows);
    // The table goes to standard output, not the log, and is flushed at once.
    std::fputs(rows.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void TDApplicationMenus::exportGroupToPlist() {
    // The group selected in the groups controller; nothing happens when none is selected.
    const TDGroup* group = m_window.groupsController().selectedGroup();
    if (!group) return;
    const QVariantMap form = group->propertyListRepresentationForCopying();
    const QString folder =
        existingFolderOrHome(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // The suggested name is the group's title plus ".plist" in the documents folder, or the folder
    // existingFolderOrHome gives when that one is missing.
    const std::optional<QString> path = m_files.saveFile(
        QStringLiteral("Export Group"), QDir(folder).filePath(group->title() + QStringLiteral(".plist")),
        QStringLiteral("Property lists (*.plist)"));
    if (!path) return;
    // The form is serialised twice: once into memory for the debug log and once to the file; a
    // failure of the first only skips the log line.
    if (const Result<QByteArray> xml = platform::writePropertyList(form); xml.ok())
        logWithLevel(TDLogDebug, "DEBUG", "plist: %@", QString::fromUtf8(*xml));
    // A failed write is only logged with its path; no alert is shown.
    if (const Status written = platform::writePropertyListFile(*path, form); !written.ok())
        logWithLevel(TDLogError, "ERROR", "Could not write plist xml file to \"%@\"", *path);
}

void TDApplicationMenus::saveAnonymizedLibrary() {
    const std::optional<QString> path = m_files.saveFile(
        QStringLiteral("Save Anonymized Library"),
        QDir(existingFolderOrHome(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)))
            .filePath(QStringLiteral("Anonymized.odllibrary")),
        QStringLiteral("Ordello libraries (*.odllibrary)"));
    if (!path) return;
    // The copy is made of the store: the edits go there first, once an operation lets it go.
    m_manager.saveLibraryWhenStoreIsFree(this, [this, target = *path](bool saved) {
        // Nothing is copied when the save failed or the library was closed meanwhile.
        if (!saved || !m_manager.library()) return;
        // Copying and scrambling a library takes a while: never on the main thread.
        m_manager.exportOperationQueue()->addOperation(
            std::make_shared<TDAnonymizedLibraryOperation>(m_manager.libraryPath(), target));
    });
}

void TDApplicationMenus::captureView() const {
    logTraceLines(__func__, __LINE__);
    // Only asks for a repaint of the groups view's viewport; the trace lines mark in the log when
    // it was asked.
    m_window.sourceListPane().groupsView()->viewport()->update();
}

void TDApplicationMenus::logFirstResponder() const {
    // From the widget with keyboard focus up through its parents to the top, one line each with
    // class name and object name; nothing is logged when no widget has focus.
    for (const QObject* responder = QApplication::focusWidget(); responder; responder = responder->parent())
        logWithLevel(
            TDLogInfo, "INFO", "Responder: %@",
            QStringLiteral("%1 \"%2\"")
                .arg(QString::fromLatin1(responder->metaObject()->className()), responder->objectName()));
}

void TDApplicationMenus::simulateDateChange() const {
    // Every listener for the date change reacts as if the day had changed.
    platform::NotificationCenter::defaultCenter().post(TDDateChangedNotification);
}

void TDApplicationMenus::makeRecurringTasks() {
    TDMakeRecurringTasks(m_manager.library());
}

void TDApplicationMenus::raiseException() const {
    // Ends the program as a crash would, leaving the crash marker for the next start to find; nothing
    // is thrown through the event loop.
    logWithLevel(TDLogError, "ERROR", "Test Exception: This is a test exception");
    std::abort();
}
