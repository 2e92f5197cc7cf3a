/*
 * Tests how the calendar folder sync handles a library that is closed and opened again, and a task
 * file it cannot read, using the CalendarSyncTest fixture. Each test adds tasks to the home list
 * and runs passes that mirror them into the chores calendar folder. It then changes the folder as
 * another program would and checks both the library and the folder.
 */
#include "model/library.h"
#include "model/task.h"
#include "tests/support/standard_error_capture.h"
#include "tests/sync/calendar_sync_fixture.h"

#include <QFile>

namespace synctest {
namespace {

// Returns the UID of the calendar item a task is linked to, which is also the base name of the
// task's .ics file in the calendar folder, as the removed file's path below relies on.
QString calendarTaskUidOf(TDTask* task) {
    return task->primitiveValue(QStringLiteral("calendarStoreUID")).toString();
}

// What other programs did to the folder while Ordello was closed shows once the library is open, before
// any task changes; a file removed meanwhile comes back from its task, as the local side wins then.
TEST_F(CalendarSyncTest, ALibraryOpenedWithChangesWaitingInTheFolderShowsThemWithoutAnyOtherChange) {
    TDTask* edited = addTask(home, QStringLiteral("Edit me"));
    TDTask* removed = addTask(home, QStringLiteral("Remove me"));
    runPass();
    const QString editedUid = edited->uid();
    const QString removedUid = removed->uid();
    const QString removedFile =
        calendarPath() + QLatin1Char('/') + calendarTaskUidOf(removed) + QStringLiteral(".ics");
    {
        // A second store on the same root plays the other program, so its save goes to disk
        // without the sync manager's own store taking part.
        platform::CalendarStore other(store->rootPath());
        std::optional<platform::CalendarTask> calTask = other.taskWithUid(calendarTaskUidOf(edited));
        ASSERT_TRUE(calTask.has_value());
        // As the composition root's end and beginning of a library tell the calendar sync.
        syncManager->libraryWillEnd();
        ASSERT_TRUE(manager->close().ok());
        library = nullptr;

        letTimePassForOthers();
        calTask->setTitle(QStringLiteral("Edited while closed"));
        ASSERT_TRUE(other.saveTask(*calTask).ok());
    }
    writeForeignFile(chores.uid(), QStringLiteral("added.ics"),
                     foreignTodo(QStringLiteral("X-ADDED"), QStringLiteral("Added while closed")));
    ASSERT_TRUE(QFile::remove(removedFile));

    // Opening follows the application's order: load, tell the sync manager the library is ready,
    // then wait until its queued work is done before checking anything.
    const Result<TDLibrary*> opened = manager->loadLibrary();
    ASSERT_TRUE(opened.ok());
    library = *opened;
    syncManager->libraryDidFinishLoading(library);
    syncManager->waitUntilIdle();

    TDTask* changed = library->taskWithUID(editedUid);
    TDTask* kept = library->taskWithUID(removedUid);
    ASSERT_TRUE(changed && kept);
    EXPECT_EQ(changed->title(), QStringLiteral("Edited while closed"));
    EXPECT_EQ(tasksTitled(QStringLiteral("Added while closed")).size(), 1);
    // Had the deletion been taken in, the task would be canceled, as happens to a file removed
    // while the library is open; here the file is written again from the task instead.
    EXPECT_FALSE(kept->isCanceled());
    EXPECT_TRUE(calendarTasksByTitle(chores.uid()).contains(QStringLiteral("Remove me")));
}

TEST_F(CalendarSyncTest, ADamagedFileIsWarnedAboutOnceOverManyPassesAndNeverTouched) {
    addTask(home, QStringLiteral("Fine"));
    // The content stops in the middle of a property line, so no complete item can be read from it.
    const QByteArray damaged = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:X-DAMAGED\r\nSUMM";
    const QString path = writeForeignFile(chores.uid(), QStringLiteral("damaged.ics"), damaged);
    // Standard error is captured across all ten passes so the warnings can be counted.
    testsupport::StandardErrorCapture capture;
    for (int pass = 0; pass < 10; ++pass) {
        runPass();
        letTimePassForOthers();
    }
    const QString log = capture.text();
    // Exactly one warning over ten passes, so later passes over the same unchanged damaged file
    // must not log it again.
    EXPECT_EQ(log.count(QStringLiteral("Skipped the calendar task file \"%1\"").arg(path)), 1)
        << log.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes must be unchanged: the sync neither rewrites nor deletes a file it could not read.
    EXPECT_EQ(file.readAll(), damaged);
    // The healthy task still reaches the folder, so one bad file does not stop the pass.
    EXPECT_TRUE(calendarTasksByTitle(chores.uid()).contains(QStringLiteral("Fine")));
}

}  // namespace
}  // namespace synctest
