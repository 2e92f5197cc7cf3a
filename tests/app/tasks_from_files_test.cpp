/*
 * Tests TDCreateTasksFromFiles on a library created fresh in a temporary folder. The files passed
 * in are a document, a path with no file and a mail file; one task is returned for each file that
 * could be read. A mail task is titled from the Subject header and any other file from its name.
 * The tasks are put at the top of the inbox, one after another, so the inbox holds them in reverse
 * order.
 */
#include "app/tasks_from_files.h"
#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "tests/support/core/recording_app_delegate.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>

namespace {

class TasksFromFilesTest : public testsupport::TempFoldersTest {
protected:
    // The app delegate is set before the library is created. The autosave delay is set to a day in
    // seconds, so no autosave fires during the test.
    void SetUp() override {
        TempFoldersTest::SetUp();
        TDSetAppDelegate(&delegate);
        defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60.0);
        manager =
            std::make_unique<TDLibraryManager>(QDir(tempPath()).filePath(QStringLiteral("L.odllibrary")));
        auto created = manager->createLibrary();
        ASSERT_TRUE(created.ok()) << created.error().detailedDescription().toStdString();
    }
    // The library is closed, discarding changes, before the delegate it was created with is
    // cleared.
    void TearDown() override {
        if (manager) manager->closeDiscardingChanges();
        manager.reset();
        TDSetAppDelegate(nullptr);
        TempFoldersTest::TearDown();
    }
    // Writes the bytes to a file in the temporary folder and returns its path; a failed open is a
    // non-fatal test failure.
    QString writeFile(const QString& name, const QByteArray& contents) {
        const QString path = QDir(tempPath()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    testsupport::RecordingAppDelegate delegate;
    std::unique_ptr<TDLibraryManager> manager;
};

TEST_F(TasksFromFilesTest, FilesAndMailBecomeTasksAtTheTopOfTheInboxUnreadableOnesAreSkipped) {
    TDLibrary& library = *manager->library();
    // Taken before the call, so the check below counts only the tasks added by it.
    const qsizetype inboxBefore = library.inboxGroup()->orderedTasks()->count();
    // "missing.txt" is never written, so it yields no task and the other two keep their input
    // order in the result.
    const QList<TDTask*> tasks = TDCreateTasksFromFiles(
        library, {writeFile(QStringLiteral("report.pdf"), "%PDF-1.4"),
                  QDir(tempPath()).filePath(QStringLiteral("missing.txt")),
                  writeFile(QStringLiteral("invoice.eml"), "Subject: Invoice\nMessage-ID: <i@x>\n\n")});
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0]->title(), QStringLiteral("Look at \"report.pdf\""));
    EXPECT_EQ(tasks[1]->title(), QStringLiteral("Handle email \"Invoice\""));

    TDOrderedCollection* inbox = library.inboxGroup()->orderedTasks();
    ASSERT_EQ(inbox->count(), inboxBefore + 2);
    // The mail file came last, so it ended up above the report at the top of the inbox.
    EXPECT_EQ(inbox->objectAtIndex(0), tasks[1]);
    EXPECT_EQ(inbox->objectAtIndex(1), tasks[0]);
}

}  // namespace
