/*
 * Drives the import window's controller through restores of a library backup, on top of the
 * library manager fixture. The window owns a progress object, and that object's operation queue
 * runs each restore. Tests feed progress updates to it by hand, suspend its queue so the window
 * can be dismissed before a restore begins, and read outcomes from the fixture delegate's errors
 * and from a scripted prompter that records each alert shown. Titles are checked through a
 * translator that marks every string it translates.
 */
#include "store/gui/import_window_controller.h"
#include "platform/operations/operation_queue.h"
#include "store/gui/library_update_window_controller.h"
#include "store/import_progress.h"
#include "store/library_update_progress.h"
#include "store/property_list_export_operation.h"
#include "tests/store/library_manager_fixture.h"
#include "tests/support/marking_translator.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace storetest {
namespace {

using ImportWindowControllerTest = LibraryManagerTest;

TEST_F(ImportWindowControllerTest, TheProgressWindowsAreTitledInThePersonsLanguage) {
    ASSERT_TRUE(createLibrary());
    // Only these two source strings are translated, so a marked title shows that each controller
    // passes its title through translation.
    const testsupport::MarkingTranslator translator(
        {QStringLiteral("Import"), QStringLiteral("Upgrading Library")});
    ScriptedAlertPrompter prompter;
    const TDImportWindowController import(*manager, prompter);
    TDLibraryUpdateProgress progress;
    const TDLibraryUpdateWindowController update(progress);
    EXPECT_EQ(import.windowTitle(), testsupport::MarkingTranslator::marked(QStringLiteral("Import")));
    EXPECT_EQ(update.windowTitle(),
              testsupport::MarkingTranslator::marked(QStringLiteral("Upgrading Library")));
}

TEST_F(ImportWindowControllerTest, TheWindowShowsTheRestoreAndItsEstimateAndClosesWhenItFails) {
    ASSERT_TRUE(createLibrary());
    ScriptedAlertPrompter prompter;
    TDImportWindowController window(*manager, prompter);
    // A plain text file is not taken as a backup: the window is never shown for it.
    window.restoreLibraryFromBackupAtPath(QDir(tempPath()).filePath(QStringLiteral("notes.txt")));
    EXPECT_FALSE(window.isVisible());

    // The estimate appears from the tenth update on.
    TDImportProgress& progress = window.progress();
    // Nine updates out of a maximum of 100 give no status text yet.
    progress.importerDidSetMaxProgress(100);
    for (int i = 1; i <= 9; ++i) progress.importerDidSetCurrentProgress(i);
    EXPECT_TRUE(progress.statusText().isEmpty());
    // The fake clock moves on ten seconds first, so time has passed when the tenth update arrives:
    // 10 of 100 done after 10 seconds.
    clock->advanceSeconds(10);
    progress.importerDidSetCurrentProgress(10);
    EXPECT_TRUE(progress.statusText().startsWith(QLatin1String("About ")))
        << progress.statusText().toStdString();
    // The bar follows the same progress object: maximum 100 and value 10 after the updates above.
    auto* indicator = window.findChild<QProgressBar*>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->maximum(), 100);
    EXPECT_EQ(indicator->value(), 10);

    // Named as a backup but holding cut-off property-list text, so the window opens and the
    // restore then fails while reading.
    const QString bad = QDir(tempPath()).filePath(QStringLiteral("broken.odlbackup"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<plist><dict>");
    file.close();
    window.restoreLibraryFromBackupAtPath(bad);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(indicator->maximum(), 0);  // indeterminate until the restore counts its objects
    // The restore runs on the queue, so the main event loop is spun until the failure has closed
    // the window.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !window.isVisible(); }));
    // The failure reaches the delegate as one error with code 200, no alert is shown, and the open
    // library stays in place.
    ASSERT_EQ(delegate.errors.size(), 1);
    EXPECT_EQ(delegate.errors.first().first.code, 200);
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_NE(manager->library(), nullptr);
}

// Every way of sending the window away cancels the restore before it touches the library; a restore
// that ends well closes the window and says so.
TEST_F(ImportWindowControllerTest, DismissingTheWindowCancelsTheRestore) {
    ASSERT_TRUE(createLibrary());
    ASSERT_TRUE(manager->saveLibrary());
    const QString backup = QDir(tempPath()).filePath(QStringLiteral("good.odlbackup"));
    std::make_shared<TDPropertyListExportOperation>(packagePath(), backup)->start();
    ASSERT_TRUE(QFile::exists(backup));
    ScriptedAlertPrompter prompter;
    TDImportWindowController window(*manager, prompter);
    // Every restore this window starts waits on this queue, so suspending it holds the next
    // restore back.
    platform::OperationQueue& queue = *window.progress().importOperationQueue();

    // Pairs a name for the failure trace with an action that dismisses the window.
    struct Way {
        const char* name;
        std::function<void()> dismiss;
    };
    const Way ways[] = {
        {"Cancel", [&] { window.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click(); }},
        {"Escape", [&] { QTest::keyClick(&window, Qt::Key_Escape); }},
        {"the window's close", [&] { window.close(); }},
        {"a rejection from outside", [&] { window.reject(); }},
    };
    // Each round resumes the queue and waits for the cancelled restore to end, so no restore is
    // still pending when the next round starts.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Held before it starts, so the dismissal comes while it is still to run.
        queue.setSuspended(true);
        window.restoreLibraryFromBackupAtPath(backup);
        ASSERT_TRUE(window.isVisible());
        way.dismiss();
        EXPECT_FALSE(window.isVisible());
        queue.setSuspended(false);
        window.progress().waitUntilRestoreHasEnded();
        EXPECT_TRUE(prompter.shown.isEmpty());
        EXPECT_NE(manager->library(), nullptr) << "never closed";
    }

    // Left alone, the restore finishes, hides the window and shows exactly one "Finished restoring
    // library" alert, with no error.
    window.restoreLibraryFromBackupAtPath(backup);
    window.progress().waitUntilRestoreHasEnded();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Finished restoring library"));
    EXPECT_TRUE(delegate.errors.isEmpty());
}

}  // namespace
}  // namespace storetest
