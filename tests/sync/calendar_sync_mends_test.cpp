/*
 * Tests the calendar sync's settings and the hard cases of its passes. These cover edits by
 * another program during and right after a pass, and library edits made while a pass runs. They
 * also cover passes queued by changes, a library switched in mid-pass, files in other tools'
 * shapes, and changes the folder watcher reports with no pass running. A pass observer, called at
 * named steps such as Fetched and Gathered, lets a test act at an exact point inside a pass, and
 * it is cleared afterwards so that later passes run plainly. A separate CalendarStore on the same
 * root stands for the other program.
 */
#include "model/calendar_store_sync_settings.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "model/task.h"
#include "model/task_notes_text.h"
#include "platform/defaults/host_defaults.h"
#include "platform/operations/operation_queue.h"
#include "tests/sync/calendar_sync_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace synctest {
namespace {

using Step = TDCalendarStoreSyncManager::PassStep;

// Returns the calendar item UID linked to a task, which also names its .ics file in the calendar
// folder.
QString linkOf(TDTask* task) {
    return task->primitiveValue(QStringLiteral("calendarStoreUID")).toString();
}

// A failed ASSERT here only returns from this helper, so the calling test goes on after it; the
// edit rewrites the item's file through a second store after time has passed.
void editAsOtherProgramInPlace(CalendarSyncTest& test, const QString& uid, const QString& title) {
    CalendarSyncTest::letTimePassForOthers();
    platform::CalendarStore other(test.store->rootPath());
    std::optional<platform::CalendarTask> task = other.taskWithUid(uid);
    ASSERT_TRUE(task.has_value());
    task->setTitle(title);
    ASSERT_TRUE(other.saveTask(*task).ok());
}

TEST_F(CalendarSyncTest, SettingsOrderEditableCalendarsAndRefuseReadOnlyOnes) {
    const platform::Calendar zulu = *store->createCalendar(QStringLiteral("zulu"));
    const platform::Calendar alpha = *store->createCalendar(QStringLiteral("Alpha"));
    TDCalendarStoreSyncSettings settings = library->calendarStoreSyncSettings();
    const auto titles = [&](const QList<platform::Calendar>& calendars) {
        QStringList result;
        for (const platform::Calendar& c : calendars) result.append(c.title());
        return result.join(QLatin1Char(','));
    };
    // The user's order first (a calendar gone from the store is passed over), then by title.
    EXPECT_EQ(titles(settings.orderedCalendars()), QStringLiteral("Alpha,Chores,zulu"));
    // The calendar built here with only a uid is not in the store, so it is skipped; zulu, left
    // out of the user's list, follows by title, which gives Chores, Alpha, zulu.
    settings.setOrderedCalendars({chores, platform::Calendar(QStringLiteral("gone"), {}, {}, true), alpha});
    EXPECT_EQ(titles(settings.orderedCalendars()), QStringLiteral("Chores,Alpha,zulu"));

    // A read-only calendar is never turned on, nor mapped.
    const platform::Calendar readOnly(QStringLiteral("shared"), QStringLiteral("Shared"), {}, false);
    // The last constructor argument, false, marks the calendar read-only, so both the one-calendar
    // form and the group-mapping form are refused.
    settings.setSyncingEnabled(true, readOnly);
    EXPECT_FALSE(settings.isSyncingEnabledForCalendar(readOnly.uid()));
    settings.setSyncingEnabled(true, home->uid(), readOnly);
    EXPECT_FALSE(settings.isSyncingEnabledForCalendar(readOnly.uid()));
    EXPECT_TRUE(settings.groupsSyncingToCalendar(readOnly.uid(), library).isEmpty());
    // Mapping home to the read-only calendar still removed home's earlier mapping to chores, so
    // chores has no group left; the next call maps it again.
    EXPECT_TRUE(settings.groupsSyncingToCalendar(chores.uid(), library).isEmpty()) << "the mapping went";
    settings.setSyncingEnabled(true, home->uid(), chores);

    // The first group turns the calendar on, the last one leaving turns it off.
    TDList* work = library->createList(QStringLiteral("Work"), library->foldersGroup());
    settings.setSyncingEnabled(true, work->uid(), alpha);
    EXPECT_TRUE(settings.isSyncingEnabledForCalendar(alpha.uid()));
    EXPECT_EQ(settings.calendarSyncingWithGroup(work)->uid(), alpha.uid());
    // Removing the only group mapped to alpha also turns alpha off, and the group no longer
    // reports any calendar.
    settings.removeGroup(work);
    EXPECT_FALSE(settings.isSyncingEnabledForCalendar(alpha.uid()));
    EXPECT_FALSE(settings.calendarSyncingWithGroup(work).has_value());

    // A task in the trees of two calendars belongs to the first in the user's order.
    TDTask* task = addTask(home, QStringLiteral("Both"));
    TDTag* tag = library->createTagWithTitle(QStringLiteral("errand"));
    tag->addObjects(QStringLiteral("tasks"), {task});
    settings.setSyncingEnabled(true, tag->uid(), zulu);
    // The task reaches chores through home and zulu through the tag, and the user's order alone
    // decides: swapping the two calendars swaps the answer.
    settings.setOrderedCalendars({zulu, chores});
    EXPECT_EQ(settings.calendarSyncingWithTask(task)->uid(), zulu.uid());
    settings.setOrderedCalendars({chores, zulu});
    EXPECT_EQ(settings.calendarSyncingWithTask(task)->uid(), chores.uid());
    EXPECT_TRUE(settings.isSyncingEnabledForTask(task));
    // The one-argument setSyncingEnabled is the master switch; with it off, no task syncs, though
    // its mappings remain.
    settings.setSyncingEnabled(false);
    EXPECT_FALSE(settings.isSyncingEnabledForTask(task)) << "the master switch counts";
}

TEST_F(CalendarSyncTest, OldSingleSyncDateIsSpreadOverTheEnabledCalendarsOnce) {
    const QDateTime old(QDate(2020, 1, 2), QTime(3, 4), Qt::UTC);
    host->setValue(QStringLiteral("calendarStoreLastSyncDate"), old);
    // The upgrade copies the single stored date to each enabled calendar, here only chores, and
    // deletes the old key, so a second run finds nothing to spread.
    library->calendarStoreSyncSettings().upgradeDefaultsIfNecessary();
    EXPECT_EQ(TDCalendarStoreSyncSettings::calendarSyncDates(),
              (QHash<QString, QDateTime>{{chores.uid(), old}}));
    EXPECT_FALSE(host->hasStoredValue(QStringLiteral("calendarStoreLastSyncDate")));
}

TEST_F(CalendarSyncTest, ChangesByAnotherProgramDuringAndRightAfterAPassAreImportedNotUndone) {
    TDTask* edited = addTask(home, QStringLiteral("Edited"));
    TDTask* mine = addTask(home, QStringLiteral("Mine"));
    runPass();
    mine->setTitle(QStringLiteral("Mine changed"));
    // Runs inside the pass right after the folder is read, so the add and edit land after the
    // pass's snapshot but before it writes; a failed ASSERT here only leaves the lambda.
    syncManager->setPassObserver([&](Step step, const QString&) {
        if (step != Step::Fetched) return;
        // After the fetch, before the pass writes: another program adds one task and edits another.
        letTimePassForOthers();
        writeForeignFile(chores.uid(), QStringLiteral("during.ics"),
                         foreignTodo(QStringLiteral("X-DURING"), QStringLiteral("During")));
        platform::CalendarStore other(store->rootPath());
        std::optional<platform::CalendarTask> task = other.taskWithUid(linkOf(edited));
        task->setTitle(QStringLiteral("Edited elsewhere"));
        ASSERT_TRUE(other.saveTask(*task).ok());
    });
    // This pass writes Mine's new title, and it must neither overwrite the file edited during it
    // nor delete the file added during it.
    runPass();
    syncManager->setPassObserver({});
    // Right after the pass.
    writeForeignFile(chores.uid(), QStringLiteral("after.ics"),
                     foreignTodo(QStringLiteral("X-AFTER"), QStringLiteral("After")));
    // The later passes must settle, so each title ends up once in the library and once in the
    // folder.
    runPass();
    runPass();
    const auto tasks = calendarTasksByTitle(chores.uid());
    for (const char* title : {"During", "After", "Edited elsewhere", "Mine changed"}) {
        EXPECT_TRUE(tasks.contains(QLatin1String(title))) << title;
        EXPECT_EQ(tasksTitled(QLatin1String(title)).size(), 1) << title;
    }
}

TEST_F(CalendarSyncTest, ATaskChangedAfterGatheringIsNotOverwrittenByTheCalendar) {
    TDTask* task = addTask(home, QStringLiteral("Plan"));
    runPass();
    platform::CalendarStore other(store->rootPath());
    letTimePassForOthers();
    std::optional<platform::CalendarTask> calTask = other.taskWithUid(linkOf(task));
    calTask->setNotes(QStringLiteral("from the calendar"));
    ASSERT_TRUE(other.saveTask(*calTask).ok());
    syncManager->setPassObserver([&](Step step, const QString&) {
        // The title changes after the pass has gathered library changes, so the calendar's new
        // notes must come in without the calendar's older title coming back with them.
        if (step == Step::Fetched) task->setTitle(QStringLiteral("Plan typed meanwhile"));
    });
    runPass();
    syncManager->setPassObserver({});
    // Both changes survive on the one task: the title typed in the library and the notes from the
    // calendar.
    EXPECT_EQ(task->title(), QStringLiteral("Plan typed meanwhile"));
    EXPECT_EQ(TDTaskNotesString(task), QStringLiteral("from the calendar"));
    // Later passes carry the typed title to the file together with the calendar's notes, and they
    // do not undo it.
    runPass();
    runPass();
    EXPECT_EQ(task->title(), QStringLiteral("Plan typed meanwhile"));
    const auto tasks = calendarTasksByTitle(chores.uid());
    ASSERT_TRUE(tasks.contains(QStringLiteral("Plan typed meanwhile")));
    EXPECT_EQ(tasks[QStringLiteral("Plan typed meanwhile")].notes(), QStringLiteral("from the calendar"));
}

// A pass takes another program's change in and the person edits the task right after; the folder's
// watcher then looks, with no pass running: what the pass already took in is not taken in again over
// the person's edit.
TEST_F(CalendarSyncTest, AChangeAPassTookInIsNotTakenInAgainByTheWatcherOverALaterEdit) {
    TDTask* task = addTask(home, QStringLiteral("Plan"));
    runPass();
    // The watcher looks once with nothing changed outside since the pass.
    store->checkForExternalChanges();
    // The watcher's look comes only after the pass, as when its timer fires once the pass is over.
    store->holdChecks();
    letTimePassForOthers();
    platform::CalendarStore other(store->rootPath());
    std::optional<platform::CalendarTask> calTask = other.taskWithUid(linkOf(task));
    ASSERT_TRUE(calTask.has_value());
    calTask->setNotes(QStringLiteral("from the calendar"));
    ASSERT_TRUE(other.saveTask(*calTask).ok());
    // This pass takes the notes in while the watcher is held, so that same file change is still
    // waiting for the watcher afterwards.
    runPass();
    ASSERT_EQ(TDTaskNotesString(task), QStringLiteral("from the calendar"));

    task->setTitle(QStringLiteral("Plan edited after the pass"));
    // Processing pending changes records the title edit as a library change before the watcher
    // looks.
    library->managedObjectContext()->processPendingChanges();
    store->releaseChecks();
    // With no pass queued, the watcher's look below runs with no pass in progress, which is the
    // case under test.
    ASSERT_EQ(syncManager->syncQueue()->operationCount(), 0);
    store->checkForExternalChanges();
    // The watcher must not take the already imported file in again over the newer title.
    EXPECT_EQ(task->title(), QStringLiteral("Plan edited after the pass"));
    runPass();
    EXPECT_EQ(task->title(), QStringLiteral("Plan edited after the pass"));
    EXPECT_TRUE(calendarTasksByTitle(chores.uid()).contains(QStringLiteral("Plan edited after the pass")));
}

TEST_F(CalendarSyncTest, AChangeDuringAPassQueuesOneMorePass) {
    TDTask* task = addTask(home, QStringLiteral("First"));
    runPass();
    int starts = 0;
    syncManager->setPassObserver([&](Step step, const QString&) {
        // Only the first Gathered step acts. The post-increment counts every Gathered step, so
        // starts of 2 or more shows that the waiting pass ran: the first call compares 0 > 0 and
        // proceeds, and later calls return.
        if (step != Step::Gathered || starts++ > 0) return;
        task->setTitle(QStringLiteral("Second"));
        // The timer of that change fires while the pass still runs.
        syncManager->startSync();
        syncManager->startSync();
        EXPECT_EQ(syncManager->syncQueue()->operationCount(), 2) << "one running, one waiting";
    });
    runPass();
    // The change's own timer adds one more once the waiting pass has started, when the two passes take
    // longer than its second (a loaded machine).
    EXPECT_GE(starts, 2);
    EXPECT_TRUE(calendarTasksByTitle(chores.uid()).contains(QStringLiteral("Second")));
}

// A switch as the program makes it tells the calendar sync first, which ends the pass and waits for it;
// a close nobody told of is found out by the pass's next step, even when the new library came to the
// old one's address.
TEST_F(CalendarSyncTest, ALibrarySwitchInMidPassEndsThePassAndWritesNothingToTheNewLibrary) {
    struct SwitchCase {
        const char* name;
        bool told;
    };
    const SwitchCase cases[] = {{"told, between two steps", true}, {"not told, inside a step", false}};
    for (const SwitchCase& row : cases) {
        SCOPED_TRACE(row.name);
        addTask(home, QStringLiteral("Before"));
        TDLibrary* second = nullptr;
        bool passOverWhenTold = false;
        // Each row gets its own package path, so the second row creates a new library and does not
        // reopen the first row's.
        const QString secondPath = QDir(tempPath())
                                       .filePath(row.told ? QStringLiteral("Told.odllibrary")
                                                          : QStringLiteral("Not told.odllibrary"));
        // Only the told row calls libraryWillEnd before closing and libraryDidFinishLoading after
        // creating; passOverWhenTold records whether the queue had emptied once libraryWillEnd
        // returned.
        const auto switchLibrary = [&] {
            if (row.told) syncManager->libraryWillEnd();
            passOverWhenTold = syncManager->syncQueue()->operationCount() == 0;
            ASSERT_TRUE(manager->close().ok());
            manager->setLibraryPath(secondPath);
            second = *manager->createLibrary();
            if (row.told) syncManager->libraryDidFinishLoading(second);
        };
        syncManager->setPassObserver([&](Step step, const QString&) {
            // Once second is set, later Gathered steps do nothing, so the switch happens only once
            // per row.
            if (step != Step::Gathered || second) return;
            if (row.told)
                // Once this step has returned and the pass goes on on its own thread.
                QMetaObject::invokeMethod(syncManager.get(), switchLibrary, Qt::QueuedConnection);
            else
                switchLibrary();
        });
        runPass();
        syncManager->setPassObserver({});
        ASSERT_NE(second, nullptr);
        if (row.told) {
            EXPECT_TRUE(passOverWhenTold) << "the end of the library waited for the pass";
        }
        // Nothing from the ended pass reached the new library or the folder: there are no task
        // links, no calendar items and no recorded sync dates.
        for (TDTask* task : second->allTasks()) EXPECT_TRUE(linkOf(task).isEmpty());
        EXPECT_TRUE(calendarTasksByTitle(chores.uid()).isEmpty());
        EXPECT_TRUE(TDCalendarStoreSyncSettings::calendarSyncDates().isEmpty());

        // The next row starts from the new library, followed and synced with the calendar.
        syncManager->libraryWillEnd();
        library = second;
        syncManager->libraryDidFinishLoading(library);
        home = library->createList(QStringLiteral("Home"), library->foldersGroup());
        TDCalendarStoreSyncSettings settings = library->calendarStoreSyncSettings();
        settings.setSyncingEnabled(true, home->uid(), chores);
        settings.setSyncingEnabled(true);
    }
}

TEST_F(CalendarSyncTest, OtherToolsShapesAreReadAndATitleEditKeepsEveryOtherLineByteForByte) {
    // The extra lines include a folded description, a recurrence rule, an alarm block and an
    // unknown X- property, all of which the title edit must leave as written.
    const QByteArray extra =
        "DUE;VALUE=DATE:20261215\nDTSTART;TZID=Europe/Berlin:20261210T090000\n"
        "DESCRIPTION:A long description that goes on and on so that the writer had to fold i\n t over two "
        "lines\n"
        "CATEGORIES:work,review\nX-OTHER-TOOL-FLAG:kept\nRRULE:FREQ=WEEKLY;BYDAY=MO\nPRIORITY:5\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:Reminder\nTRIGGER:-PT15M\nEND:VALARM";
    // Runs once with CRLF and once with LF line ends, each with its own UID, file and title.
    for (const QByteArray& lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
        SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CRLF");
        const QString uid = lineEnd == "\n" ? QStringLiteral("X-LF") : QStringLiteral("X-CRLF");
        const QString path =
            writeForeignFile(chores.uid(), uid + QStringLiteral(".ics"),
                             foreignTodo(uid, QStringLiteral("Shaped ") + uid, extra, lineEnd));
        runPass();
        const QList<TDTask*> found = tasksTitled(QStringLiteral("Shaped ") + uid);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0]->priority(), 5);
        EXPECT_EQ(found[0]->dueDate(), QDate(2026, 12, 15).startOfDay());
        EXPECT_TRUE(TDTaskNotesString(found[0]).contains(QStringLiteral("fold it over")));

        // The lines as written, folds and line ends included, but for those of the changed title and
        // the stamps of the change.
        const auto untouchedLines = [&] {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            // Splitting on LF alone leaves any CR at each line's end, so a changed line ending
            // would show in the comparison.
            QByteArrayList lines = file.readAll().split('\n');
            // DTSTAMP and LAST-MODIFIED change with any write and SUMMARY holds the title, so only
            // these lines are left out.
            lines.removeIf([](const QByteArray& l) {
                return l.startsWith("DTSTAMP") || l.startsWith("LAST-MODIFIED") || l.startsWith("SUMMARY");
            });
            return lines.join('\n');
        };
        const QByteArray before = untouchedLines();
        // Checks that the chosen line ending really is in the file before the edit, so the later
        // comparison tests something.
        ASSERT_TRUE(before.contains("CATEGORIES:work,review" + lineEnd));
        found[0]->setTitle(QStringLiteral("Renamed ") + uid);
        runPass();
        EXPECT_EQ(untouchedLines().toStdString(), before.toStdString());
        EXPECT_TRUE(calendarTasksByTitle(chores.uid()).contains(QStringLiteral("Renamed ") + uid));
    }
}

TEST_F(CalendarSyncTest, APassOverUnchangedTasksWritesNothing) {
    for (int index = 0; index < 5; ++index) {
        TDTask* task = addTask(home, QStringLiteral("Task %1").arg(index));
        task->setPriority(index);
        task->setDueDate(QDateTime(QDate(2026, 12, 20), QTime(index, 30)));
    }
    writeForeignFile(
        chores.uid(), QStringLiteral("shaped.ics"),
        foreignTodo(QStringLiteral("X-SHAPED"), QStringLiteral("Shaped"),
                    "DUE;TZID=America/New_York:20261220T083000\nDESCRIPTION:line one\\nline two"));
    runPass();
    // Two passes before the times are taken let the folder settle first.
    runPass();
    const QHash<QString, qint64> before = modificationTimes(chores.uid());
    // There are six files: the five library tasks plus the foreign one.
    ASSERT_EQ(before.size(), 6);
    // Time passes first, so any rewrite would show as a new modification time.
    letTimePassForOthers();
    runPass();
    runPass();
    EXPECT_EQ(modificationTimes(chores.uid()), before);
}

TEST_F(CalendarSyncTest, ExternalChangesWhileNoPassRunsAreAppliedAtOnce) {
    const platform::Calendar errands = *store->createCalendar(QStringLiteral("Errands"));
    TDTask* edited = addTask(home, QStringLiteral("Edit me"));
    TDTask* deleted = addTask(home, QStringLiteral("Delete me"));
    TDTask* moved = addTask(home, QStringLiteral("Move me"));
    runPass();
    // The watcher looks once before the outside changes, so the second look sees only those
    // changes.
    store->checkForExternalChanges();

    writeForeignFile(chores.uid(), QStringLiteral("added.ics"),
                     foreignTodo(QStringLiteral("X-ADDED"), QStringLiteral("Added outside")));
    editAsOtherProgramInPlace(*this, linkOf(edited), QStringLiteral("Edited outside"));
    ASSERT_TRUE(QFile::remove(calendarPath() + QLatin1Char('/') + linkOf(deleted) + QStringLiteral(".ics")));
    const QString movedName = linkOf(moved) + QStringLiteral(".ics");
    ASSERT_TRUE(QFile::rename(calendarPath() + QLatin1Char('/') + movedName,
                              calendarFolder(errands.uid()) + QLatin1Char('/') + movedName));
    // One look, with no pass, applies all four changes: an add, an edit, a removal and a move.
    store->checkForExternalChanges();

    EXPECT_EQ(tasksTitled(QStringLiteral("Added outside")).size(), 1);
    EXPECT_EQ(edited->title(), QStringLiteral("Edited outside"));
    // A removed file cancels its task and clears its link, while a file moved to another calendar
    // leaves the task open and still linked.
    EXPECT_TRUE(deleted->isCanceled());
    EXPECT_TRUE(linkOf(deleted).isEmpty());
    EXPECT_FALSE(moved->isCanceled());
    EXPECT_FALSE(linkOf(moved).isEmpty());
}

TEST_F(CalendarSyncTest, AnItemNamedTwiceInOneBatchOfOutsideChangesMakesOneTask) {
    runPass();
    writeForeignFile(chores.uid(), QStringLiteral("twice.ics"),
                     foreignTodo(QStringLiteral("X-TWICE"), QStringLiteral("Named twice")));
    // The same UID is given as both added and changed in one call, and it must still make a single
    // task.
    syncManager->tasksChangedExternally({QStringLiteral("X-TWICE")}, {QStringLiteral("X-TWICE")}, {});

    ASSERT_EQ(tasksTitled(QStringLiteral("Named twice")).size(), 1);
    // A UID repeated in the deleted list cancels the one task it names.
    syncManager->tasksChangedExternally({}, {}, {QStringLiteral("X-TWICE"), QStringLiteral("X-TWICE")});
    EXPECT_TRUE(tasksTitled(QStringLiteral("Named twice")).constFirst()->isCanceled());
}

}  // namespace
}  // namespace synctest
