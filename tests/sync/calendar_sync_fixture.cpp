/*
 * Builds, for each calendar sync test, a new world in temporary folders: a fixed test clock, the
 * app delegate, host defaults, a calendar store, a library whose Home list is mapped to a Chores
 * calendar, and a sync manager over that library. TearDown undoes these in reverse, so no shared
 * pointer is left to an object already destroyed. The helpers run one sync pass to completion, add
 * tasks, and read calendar files back through a separate store instance, so checks see what is on
 * disk.
 */
#include "tests/sync/calendar_sync_fixture.h"

#include "model/calendar_store_sync_settings.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/defaults/host_defaults.h"
#include "platform/operations/operation_queue.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>

#include <sys/stat.h>
#include <time.h>

namespace synctest {

void CalendarSyncTest::SetUp() {
    TempFoldersTest::SetUp();
    // A fixed shared clock gives every pass the same notion of now.
    clock = std::make_unique<TDTestClock>(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    TDClock::setShared(clock.get());
    TDSetAppDelegate(&delegate);
    // Saves only where a test asks for them.
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60);
    // Host defaults live in a per-test file, so nothing leaks between tests.
    host = std::make_unique<platform::UserDefaults>(QDir(tempPath()).filePath(QStringLiteral("host.conf")));
    platform::setHostUserDefaults(host.get());
    store = std::make_unique<platform::CalendarStore>(QDir(tempPath()).filePath(QStringLiteral("Calendars")));
    platform::CalendarStore::setDefaultStore(store.get());
    manager = std::make_unique<TDLibraryManager>(
        QDir(tempPath()).filePath(QStringLiteral("Ordello Library.odllibrary")));
    manager->setErrorSink(&delegate);
    const Result<TDLibrary*> created = manager->createLibrary();
    ASSERT_TRUE(created.ok());
    library = *created;
    home = library->createList(QStringLiteral("Home"), library->foldersGroup());
    const Result<platform::Calendar> calendar = store->createCalendar(QStringLiteral("Chores"));
    ASSERT_TRUE(calendar.ok());
    chores = *calendar;
    TDCalendarStoreSyncSettings settings = library->calendarStoreSyncSettings();
    // The mapping is set before overall sync is switched on, and the manager is built last, so its
    // first pass sees both.
    settings.setSyncingEnabled(true, home->uid(), chores);
    settings.setSyncingEnabled(true);
    syncManager = std::make_unique<TDCalendarStoreSyncManager>(manager.get());
}

void CalendarSyncTest::TearDown() {
    // The sync manager goes first because it works over the library manager and the store. The
    // default store is cleared before the store is destroyed.
    syncManager.reset();
    platform::CalendarStore::setDefaultStore(nullptr);
    store.reset();
    manager.reset();
    TDSetAppDelegate(nullptr);
    TDClock::setShared(nullptr);
    clock.reset();
    platform::setHostUserDefaults(nullptr);
    host.reset();
    TempFoldersTest::TearDown();
}

void CalendarSyncTest::runPass() {
    // Pending changes are processed first so the pass sees edits made since the last one. Waiting
    // for idle makes the pass synchronous for the caller.
    library->managedObjectContext()->processPendingChanges();
    syncManager->startSync();
    syncManager->waitUntilIdle();
}

TDTask* CalendarSyncTest::addTask(TDList* list, const QString& title) {
    // The task is created without a list and then inserted at index 0, so the newest task comes
    // first. A failed insert is reported, but the task is still returned.
    TDTask* task = library->createOrphanTask();
    task->setTitle(title);
    EXPECT_TRUE(list->orderedTasks()->insertObject(task, 0).ok());
    return task;
}

QString CalendarSyncTest::calendarFolder(const QString& calendarUid) const {
    return store->rootPath() + QLatin1Char('/') + calendarUid;
}

QString CalendarSyncTest::writeForeignFile(const QString& calendarUid, const QString& name,
                                           const QByteArray& content) {
    // Writes into a calendar's folder as another program would, truncating any file of the same
    // name.
    const QString path = calendarFolder(calendarUid) + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    return path;
}

QHash<QString, platform::CalendarTask> CalendarSyncTest::calendarTasksByTitle(const QString& calendarUid) {
    // A fresh store over the same root reads the files as they are on disk. A missing calendar or
    // a failed read gives an empty hash.
    platform::CalendarStore reader(store->rootPath());
    QHash<QString, platform::CalendarTask> result;
    const std::optional<platform::Calendar> calendar = reader.calendarWithUid(calendarUid);
    if (!calendar) return result;
    const Result<QList<platform::CalendarTask>> tasks = reader.tasksInCalendar(*calendar);
    EXPECT_TRUE(tasks.ok());
    if (!tasks) return result;
    for (const platform::CalendarTask& task : *tasks) {
        // The hash keeps only the last task of a title, so a duplicate title is reported as a
        // failure.
        EXPECT_FALSE(result.contains(task.title())) << "duplicate " << task.title().toStdString();
        result.insert(task.title(), task);
    }
    return result;
}

// Keyed by path, over .ics files only. Each value is the modification time in nanoseconds, for
// example 5 s and 250 ns gives 5000000250. Files that stat cannot read are left out.
QHash<QString, qint64> CalendarSyncTest::modificationTimes(const QString& calendarUid) const {
    QHash<QString, qint64> times;
    QDirIterator it(calendarFolder(calendarUid), {QStringLiteral("*.ics")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            times.insert(path, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
    }
    return times;
}

// Deleted tasks are left out, so a task removed by a pass no longer counts.
QList<TDTask*> CalendarSyncTest::tasksTitled(const QString& title) {
    QList<TDTask*> found;
    for (TDTask* task : library->allTasks())
        if (!task->isDeleted() && task->title() == title) found.append(task);
    return found;
}

void CalendarSyncTest::letTimePassForOthers() {
    // Past the coarse clock's tick, so a file written next is stamped after the last fetch.
    QThread::msleep(20);
}

// Builds a minimal to-do as another tool would write it. The extra lines, split on "\n", go just
// before END:VTODO. Every line, including the last, ends with lineEnd, so "\r\n" gives CRLF
// throughout.
QByteArray foreignTodo(const QString& uid, const QString& summary, const QByteArray& extra,
                       const QByteArray& lineEnd) {
    QByteArrayList lines{"BEGIN:VCALENDAR",
                         "VERSION:2.0",
                         "PRODID:-//Other Tool//EN",
                         "BEGIN:VTODO",
                         "UID:" + uid.toUtf8(),
                         "DTSTAMP:20261201T090000Z",
                         "SUMMARY:" + summary.toUtf8()};
    if (!extra.isEmpty()) lines += extra.split('\n');
    lines += QByteArrayList{"END:VTODO", "END:VCALENDAR"};
    return lines.join(lineEnd) + lineEnd;
}

}  // namespace synctest
