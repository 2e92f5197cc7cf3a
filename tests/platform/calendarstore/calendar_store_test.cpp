/*
 * Exercises the calendar store, which keeps each calendar as a folder under a root path and each
 * task as an iCalendar file inside it. A fixture gives each test fresh temporary folders, a shared
 * test clock and a store on that root. Tests write files directly, as another program would, and
 * then check how the store reads, rewrites, skips and follows duplicate files. They also check how
 * it announces changes through its signals, observed with QSignalSpy, whose entries hold the
 * added, changed and removed uid lists in that order. Warnings are read from captured standard
 * error.
 */
#include "platform/calendarstore/calendar_store.h"
#include "platform/base/clock.h"
#include "platform/calendarstore/calendar_store_error.h"
#include "platform/defaults/user_defaults.h"
#include "tests/support/standard_error_capture.h"
#include "tests/support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using platform::Calendar;
using platform::CalendarStore;
using platform::CalendarTask;
using testsupport::StandardErrorCapture;

// Builds a UTC instant, so expectations do not depend on the zone the tests run in.
QDateTime utc(int year, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// A minimal task file with the given uid and the title "Task " plus the uid. Extra properties go
// just before the task ends, and every line ends in CRLF.
QByteArray taskFile(const QByteArray& uid, const QByteArray& properties = {}) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example Corp//Tasks 3.1//EN\r\nBEGIN:VTODO\r\nUID:" +
           uid + "\r\nDTSTAMP:20261201T100000Z\r\nSUMMARY:Task " + uid + "\r\n" + properties +
           "END:VTODO\r\nEND:VCALENDAR\r\n";
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    // ASSERT inside a void helper only returns from the helper; the calling test goes on but is
    // marked failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A missing or unopenable file reads as an empty array, so comparisons with expected content
    // fail instead of crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CalendarStoreTest : public testsupport::TempFoldersTest {
protected:
    void SetUp() override {
        TempFoldersTest::SetUp();
        // Installed before the store exists, so the stamps the store writes come from m_clock.
        TDClock::setShared(&m_clock);
        m_store = std::make_unique<CalendarStore>(tempPath() + QStringLiteral("/Calendars"));
    }
    void TearDown() override {
        // The store goes first, while the test clock is still installed; the clock is then
        // uninstalled before the folders are removed.
        m_store.reset();
        TDClock::setShared(nullptr);
        TempFoldersTest::TearDown();
    }

    // Records a failure but returns an empty Calendar, so one failed creation does not stop the
    // test.
    Calendar makeCalendar(const QString& title) {
        const Result<Calendar> calendar = m_store->createCalendar(title);
        EXPECT_TRUE(calendar.ok());
        return calendar.ok() ? calendar.value() : Calendar();
    }
    // A calendar's folder is named by its uid, directly under the root.
    QString folderOf(const Calendar& calendar) const {
        return m_store->rootPath() + QLatin1Char('/') + calendar.uid();
    }
    QList<CalendarTask> tasksIn(const Calendar& calendar) {
        const Result<QList<CalendarTask>> tasks = m_store->tasksInCalendar(calendar);
        EXPECT_TRUE(tasks.ok());
        return tasks.ok() ? tasks.value() : QList<CalendarTask>();
    }
    // saveTask fills in the uid and file path of the task passed in, so the returned copy carries
    // them.
    CalendarTask saveNewTask(const Calendar& calendar, const QString& title) {
        CalendarTask task;
        task.setCalendarUid(calendar.uid());
        task.setTitle(title);
        EXPECT_TRUE(m_store->saveTask(task).ok());
        return task;
    }

    // Every test starts at the same UTC noon; tests move it forward with advanceSeconds.
    TDTestClock m_clock{utc(2026, 12, 9, 12)};
    std::unique_ptr<CalendarStore> m_store;
};

TEST_F(CalendarStoreTest, CreatedCalendarsAreFoldersWithTheirTitleAndColour) {
    EXPECT_TRUE(m_store->calendars().isEmpty());  // no folder yet is no calendars, not an error

    const Result<Calendar> home = m_store->createCalendar(QStringLiteral("Home"), QStringLiteral("#3A7BD5"));
    ASSERT_TRUE(home.ok());
    EXPECT_EQ(home->title(), QStringLiteral("Home"));
    EXPECT_EQ(home->color(), QStringLiteral("#3A7BD5"));
    EXPECT_TRUE(home->isEditable());
    // Title and colour are stored as plain files named displayname and color inside the calendar's
    // folder, with no line end.
    EXPECT_EQ(readFile(folderOf(*home) + QStringLiteral("/displayname")), QByteArray("Home"));
    EXPECT_EQ(readFile(folderOf(*home) + QStringLiteral("/color")), QByteArray("#3A7BD5"));

    // A folder made by another program, without metadata: its name is its title.
    QDir(m_store->rootPath()).mkdir(QStringLiteral("work"));
    // A colour file whose text is not a colour is ignored, and the calendar then has no colour.
    writeFile(m_store->rootPath() + QStringLiteral("/work/color"), "not a colour\n");
    const std::optional<Calendar> work = m_store->calendarWithUid(QStringLiteral("work"));
    ASSERT_TRUE(work.has_value());
    EXPECT_EQ(work->title(), QStringLiteral("work"));
    EXPECT_TRUE(work->color().isEmpty());

    EXPECT_EQ(m_store->calendars().size(), 2);
    // Uids that climb out of the root, name the root itself, are empty or have no folder all give
    // no calendar.
    for (const char* bad : {"..", ".", "", "work/..", "missing"})
        EXPECT_FALSE(m_store->calendarWithUid(QString::fromLatin1(bad)).has_value()) << bad;
    // A colour given as a word is refused; only the hash-and-hex form above is shown being
    // accepted.
    EXPECT_FALSE(m_store->createCalendar(QStringLiteral("Bad"), QStringLiteral("blue")).ok());
}

TEST_F(CalendarStoreTest, TasksAreAddedUpdatedAndRemovedAsFiles) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    CalendarTask task;
    task.setCalendarUid(home.uid());
    task.setTitle(QStringLiteral("Buy milk"));
    task.setNotes(QStringLiteral("Two litres"));
    task.setPriority(5);
    task.setDueDate(QDateTime(QDate(2026, 12, 10), QTime(0, 0), Qt::LocalTime));
    // Saving a task without a uid assigns one and names the file after it with the .ics suffix.
    ASSERT_TRUE(m_store->saveTask(task).ok());
    ASSERT_FALSE(task.uid().isEmpty());
    EXPECT_EQ(task.filePath(), folderOf(home) + QLatin1Char('/') + task.uid() + QStringLiteral(".ics"));
    // The later of LAST-MODIFIED (the clock) and the file's time.
    EXPECT_GE(task.dateStamp(), utc(2026, 12, 9, 12));

    QList<CalendarTask> tasks = tasksIn(home);
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].uid(), task.uid());
    EXPECT_EQ(tasks[0].calendarUid(), home.uid());
    EXPECT_EQ(tasks[0].title(), QStringLiteral("Buy milk"));
    EXPECT_EQ(tasks[0].notes(), QStringLiteral("Two litres"));
    EXPECT_EQ(tasks[0].priority(), 5);
    // A due date at local midnight reads back equal to what was set.
    EXPECT_EQ(tasks[0].dueDate(), task.dueDate());
    EXPECT_FALSE(tasks[0].completedDate().isValid());

    // Moving the clock 90 seconds puts it 30 seconds past the completion time below. The stamp
    // check after saving therefore proves the clock was read again.
    m_clock.advanceSeconds(90);
    CalendarTask changed = tasks[0];
    changed.setCompletedDate(utc(2026, 12, 9, 12, 1));
    ASSERT_TRUE(m_store->saveTask(changed).ok());
    EXPECT_EQ(changed.filePath(), task.filePath());
    EXPECT_GE(changed.dateStamp(), utc(2026, 12, 9, 12, 1).addSecs(30));
    EXPECT_GE(changed.dateStamp(), task.dateStamp());
    tasks = tasksIn(home);
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].completedDate(), utc(2026, 12, 9, 12, 1));
    EXPECT_EQ(tasks[0].title(), QStringLiteral("Buy milk"));

    // Nothing but the task file is left behind by the writes.
    QStringList files = QDir(folderOf(home)).entryList(QDir::Files | QDir::Hidden);
    // Hidden files were listed too, so any temporary file left by the writes would show up as an
    // extra entry.
    QStringList expected{QStringLiteral("displayname"), task.uid() + QStringLiteral(".ics")};
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);

    ASSERT_TRUE(m_store->removeTask(changed).ok());
    EXPECT_FALSE(QFile::exists(task.filePath()));
    EXPECT_TRUE(tasksIn(home).isEmpty());
    EXPECT_FALSE(m_store->taskWithUid(task.uid()).has_value());
    // Removing it a second time reports that the task is gone instead of succeeding.
    const Status again = m_store->removeTask(changed);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, platform::CalendarStoreErrorNoSuchTask);
}

TEST_F(CalendarStoreTest, ASaveIntoACalendarThatIsGoneFailsAndChangesNothing) {
    CalendarTask task;
    task.setCalendarUid(QStringLiteral("vanished"));
    task.setTitle(QStringLiteral("Orphan"));
    // The missing folder is detected before any uid is given out, so the task stays untouched.
    const Status status = m_store->saveTask(task);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, platform::CalendarStoreErrorNoSuchCalendar);
    EXPECT_TRUE(task.uid().isEmpty());
    // Listing a calendar whose folder does not exist is an error, unlike listing calendars under a
    // missing root.
    EXPECT_FALSE(m_store->tasksInCalendar(Calendar(QStringLiteral("vanished"), {}, {}, true)).ok());
}

TEST_F(CalendarStoreTest, SavingKeepsWhatAnotherProgramWroteEvenSinceTheRead) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    const QString path = folderOf(home) + QStringLiteral("/named-by-another-program.ics");
    writeFile(path, taskFile("other-1",
                             "X-OTHER-COLOR:teal\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                             "DESCRIPTION:Soon\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n"));
    QList<CalendarTask> tasks = tasksIn(home);
    ASSERT_EQ(tasks.size(), 1);
    CalendarTask task = tasks[0];

    // The other program adds to the file after Ordello read it.
    QByteArray edited = readFile(path);
    edited.replace("END:VTODO", "X-OTHER-STARRED:TRUE\r\nEND:VTODO");
    writeFile(path, edited);

    task.setPriority(2);
    // The store merges into the file as it is at save time, not as it was at read time, which is
    // why the property added after the read survives.
    ASSERT_TRUE(m_store->saveTask(task).ok());
    EXPECT_EQ(task.filePath(), path);  // rewritten where it lies, not renamed
    const QByteArray data = readFile(path);
    // Unknown properties, the alarm and unchanged fields must all be kept as they were.
    for (const char* kept : {"X-OTHER-COLOR:teal", "X-OTHER-STARRED:TRUE", "BEGIN:VALARM", "TRIGGER:-PT5M",
                             "SUMMARY:Task other-1"})
        EXPECT_TRUE(data.contains(kept)) << kept << "\n" << data.constData();
    EXPECT_TRUE(data.contains("PRIORITY:2"));
}

TEST_F(CalendarStoreTest, TheDateStampFollowsToolsThatLeaveLastModifiedAloneAndSkippedFilesAreReported) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    const QString path = folderOf(home) + QStringLiteral("/other.ics");
    const QByteArray content =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VTODO\r\nUID:other-1\r\n"
        "DTSTAMP:20200101T000000Z\r\nLAST-MODIFIED:20200101T000000Z\r\nSUMMARY:Old\r\nEND:VTODO\r\n"
        "END:VCALENDAR\r\n";
    writeFile(path, content);
    QStringList skipped;
    // The skipped list receives the paths of task files that could not be read.
    const QList<CalendarTask> first = *m_store->tasksInCalendar(home, &skipped);
    ASSERT_EQ(first.size(), 1);
    // LAST-MODIFIED lies far in the past, so a later stamp can only come from the file's
    // modification time.
    EXPECT_GT(first[0].dateStamp(), utc(2020, 1, 1, 0)) << "the file's time counts";
    EXPECT_TRUE(skipped.isEmpty());

    // Waits so the rewritten file can get a modification time different from the one the first
    // read saw.
    QThread::msleep(20);
    QByteArray edited = content;
    writeFile(path, edited.replace("SUMMARY:Old", "SUMMARY:New"));
    // A file cut off inside a component is not a task; it is reported in the skipped list while
    // the readable file is still returned.
    writeFile(folderOf(home) + QStringLiteral("/half.ics"), "BEGIN:VCALENDAR\r\nBEGIN:VTO");
    const QList<CalendarTask> second = *m_store->tasksInCalendar(home, &skipped);
    ASSERT_EQ(second.size(), 1);
    EXPECT_GT(second[0].dateStamp(), first[0].dateStamp());
    EXPECT_EQ(skipped, QStringList{folderOf(home) + QStringLiteral("/half.ics")});
}

TEST_F(CalendarStoreTest, UnreadableFilesAreSkippedWithOneWarningAndNeverOverwritten) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    const QString folder = folderOf(home);
    writeFile(folder + QStringLiteral("/good.ics"), taskFile("good"));
    // Three .ics files that cannot be tasks: bytes that are no calendar, a calendar holding only
    // an event, and a task whose description alone reaches the maximum file size.
    writeFile(folder + QStringLiteral("/garbage.ics"), "\x01\x02 not a calendar at all");
    writeFile(folder + QStringLiteral("/event.ics"),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:e\r\nDTSTART:20261210T090000Z\r\n"
              "END:VEVENT\r\nEND:VCALENDAR\r\n");
    writeFile(folder + QStringLiteral("/huge.ics"),
              taskFile("huge", "DESCRIPTION:" + QByteArray(CalendarTask::maximumFileSize, 'x') + "\r\n"));
    // Files without the .ics suffix are not read at all.
    writeFile(folder + QStringLiteral("/notes.txt"), "not a task file, not looked at");
    QDir(folder).mkdir(QStringLiteral("folder.ics"));
    // A directory and a named pipe carrying the suffix must be passed over; opening the pipe for
    // reading would wait for a writer and hang the listing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.ics")).constData(), 0600), 0);

    StandardErrorCapture capture;
    QList<CalendarTask> tasks = tasksIn(home);
    tasksIn(home);                                                   // a second pass warns no more
    (void)CalendarStore(m_store->rootPath()).tasksInCalendar(home);  // nor does the store of another pass
    const QString log = capture.text();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].uid(), QStringLiteral("good"));
    // Each skipped file is warned about exactly once across the three reads, including the read by
    // a second store on the same root.
    for (const char* name : {"garbage.ics", "event.ics", "huge.ics"})
        EXPECT_EQ(log.count(QStringLiteral("WARNING: Skipped the calendar task file \"%1/%2\"")
                                .arg(folder, QString::fromLatin1(name))),
                  1)
            << name << "\n"
            << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("notes.txt")));

    // A task whose file went bad after it was read is not written over.
    const QByteArray broken = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:good\r\nSUMM";
    writeFile(folder + QStringLiteral("/good.ics"), broken);
    tasks[0].setTitle(QStringLiteral("Changed"));
    // The save reads the file again as its base. Because the file no longer parses, the write is
    // refused and the bytes on disk stay as they are.
    const Status status = m_store->saveTask(tasks[0]);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, platform::CalendarStoreErrorWriteFailed);
    EXPECT_EQ(readFile(folder + QStringLiteral("/good.ics")), broken);
}

// A copy of a task file (a backup, a second synchroniser) holds the task's uid too. Every store follows
// the same file whichever was read or written last, writes go there only, and the copy is named once.
TEST_F(CalendarStoreTest, OfFilesWithOneUidEveryStoreFollowsTheSameOneAndTheOthersAreNamedOnce) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    const QString folder = folderOf(home);
    // Two files holding the uid dup, told apart by title alone.
    const auto titled = [](const QByteArray& title) { return taskFile("dup").replace("Task dup", title); };
    const QString first = folder + QStringLiteral("/a.ics");
    const QString second = folder + QStringLiteral("/b.ics");
    // The second file is written before the first.
    writeFile(second, titled("Second"));
    writeFile(first, titled("First"));
    QSignalSpy tasksSpy(m_store.get(), &CalendarStore::tasksChangedExternally);
    StandardErrorCapture capture;
    m_store->checkForExternalChanges();  // takes note only

    CalendarStore fresh(m_store->rootPath());
    // A store that has read nothing yet follows a.ics too.
    EXPECT_EQ(fresh.taskWithUid(QStringLiteral("dup"))->filePath(), first);
    for (CalendarStore* store : {m_store.get(), &fresh}) {
        // Repeated passes in each store must keep choosing the same file, never flipping between
        // the two.
        for (int pass = 0; pass < 3; ++pass) {
            const QList<CalendarTask> tasks = *store->tasksInCalendar(home);
            ASSERT_EQ(tasks.size(), 1);
            EXPECT_EQ(tasks[0].title(), QStringLiteral("First"));
        }
    }
    CalendarTask task = *m_store->taskWithUid(QStringLiteral("dup"));
    task.setTitle(QStringLiteral("First, renamed"));
    // The write goes to the followed file, and the other copy keeps its bytes.
    ASSERT_TRUE(m_store->saveTask(task).ok());
    EXPECT_EQ(task.filePath(), first);
    EXPECT_EQ(readFile(second), titled("Second"));

    // A change to the copy is no change of the task.
    writeFile(second, titled("Second, edited"));
    m_store->checkForExternalChanges();
    EXPECT_EQ(tasksSpy.count(), 0);

    // A file named after the uid goes first.
    const QString named = folder + QStringLiteral("/dup.ics");
    writeFile(named, titled("Named"));
    // The file named after the uid takes over: the task counts as changed and is read and listed
    // from the new file.
    m_store->checkForExternalChanges();
    ASSERT_EQ(tasksSpy.count(), 1);
    EXPECT_EQ(tasksSpy[0][1].toStringList(), QStringList{QStringLiteral("dup")});
    EXPECT_EQ(m_store->taskWithUid(QStringLiteral("dup"))->title(), QStringLiteral("Named"));
    EXPECT_EQ(tasksIn(home).value(0).filePath(), named);

    const QString log = capture.text();
    // Counts the warnings that name a left-alone file together with the file followed in its
    // place; each such pair is to be warned about once.
    const auto warnings = [&](const QString& path, const QString& followed) {
        return log.count(
            QStringLiteral(
                "WARNING: Left the calendar task file \"%1\" alone: it holds the UID dup of \"%2\"")
                .arg(path, followed));
    };
    // b.ics was first left alone for a.ics, and later both were left alone for dup.ics.
    EXPECT_EQ(warnings(second, first), 1) << log.toStdString();
    EXPECT_EQ(warnings(second, named), 1);
    EXPECT_EQ(warnings(first, named), 1);
}

TEST_F(CalendarStoreTest, ATaskIsFoundByUidInAnyCalendar) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    const Calendar work = makeCalendar(QStringLiteral("Work"));
    saveNewTask(home, QStringLiteral("Water plants"));
    const CalendarTask report = saveNewTask(work, QStringLiteral("Write report"));
    // A uid with a slash and spaces, in a file not named after it, so a lookup must go by the uid
    // inside the file.
    writeFile(folderOf(work) + QStringLiteral("/x7.ics"), taskFile("odd/uid with spaces"));

    // A fresh store, as after a restart, knows no paths yet.
    CalendarStore fresh(m_store->rootPath());
    // A lookup by uid searches every calendar, so the task is found without naming its calendar.
    std::optional<CalendarTask> found = fresh.taskWithUid(report.uid());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->title(), QStringLiteral("Write report"));
    EXPECT_EQ(found->calendarUid(), work.uid());

    found = fresh.taskWithUid(QStringLiteral("odd/uid with spaces"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->filePath(), folderOf(work) + QStringLiteral("/x7.ics"));

    // Renamed by another program: the remembered path is stale and the task is still found.
    ASSERT_TRUE(QFile::rename(report.filePath(), folderOf(work) + QStringLiteral("/renamed.ics")));
    // m_store still remembers the old path from the save; the lookup must notice it is gone and
    // find the renamed file.
    found = m_store->taskWithUid(report.uid());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->filePath(), folderOf(work) + QStringLiteral("/renamed.ics"));

    EXPECT_FALSE(fresh.taskWithUid(QStringLiteral("no-such-task")).has_value());
    // An empty uid matches nothing.
    EXPECT_FALSE(fresh.taskWithUid(QString()).has_value());
}

TEST_F(CalendarStoreTest, ATaskGivenAnotherCalendarMovesThere) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    const Calendar work = makeCalendar(QStringLiteral("Work"));
    CalendarTask task = saveNewTask(home, QStringLiteral("Call the bank"));
    const QString oldPath = task.filePath();
    task.setCalendarUid(work.uid());
    // Saving with another calendar uid writes the file into that calendar's folder and deletes the
    // old one.
    ASSERT_TRUE(m_store->saveTask(task).ok());
    EXPECT_FALSE(QFile::exists(oldPath));
    EXPECT_TRUE(tasksIn(home).isEmpty());
    ASSERT_EQ(tasksIn(work).size(), 1);
    EXPECT_EQ(tasksIn(work)[0].uid(), task.uid());
}

TEST_F(CalendarStoreTest, ChangesByOtherProgramsAreAnnouncedAndOwnChangesAreNot) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    const QString folder = folderOf(home);
    CalendarTask kept = saveNewTask(home, QStringLiteral("Kept"));
    const CalendarTask changed = saveNewTask(home, QStringLiteral("Changed"));
    const CalendarTask deleted = saveNewTask(home, QStringLiteral("Deleted"));
    const CalendarTask broken = saveNewTask(home, QStringLiteral("Broken"));
    QSignalSpy tasksSpy(m_store.get(), &CalendarStore::tasksChangedExternally);
    QSignalSpy calendarsSpy(m_store.get(), &CalendarStore::calendarsChangedExternally);
    m_store->checkForExternalChanges();  // takes note only
    EXPECT_EQ(tasksSpy.count(), 0);

    m_clock.advanceSeconds(60);
    kept.setTitle(QStringLiteral("Kept, renamed by Ordello"));
    ASSERT_TRUE(m_store->saveTask(kept).ok());
    saveNewTask(home, QStringLiteral("Added by Ordello"));
    // Own saves, even at a later clock time, are remembered by the store and so give no signal.
    m_store->checkForExternalChanges();
    EXPECT_EQ(tasksSpy.count(), 0);

    // Four kinds of outside change in one pass (a new file, an edited file, a deleted file and a
    // file made unreadable), plus a renamed calendar title.
    writeFile(folder + QStringLiteral("/added.ics"), taskFile("added-elsewhere"));
    writeFile(changed.filePath(), readFile(changed.filePath()).replace("Changed", "Changed elsewhere"));
    ASSERT_TRUE(QFile::remove(deleted.filePath()));
    writeFile(broken.filePath(), "half written");
    writeFile(folder + QStringLiteral("/displayname"), "Home and garden");
    m_store->checkForExternalChanges();
    // All task changes found by one check arrive as a single signal.
    ASSERT_EQ(tasksSpy.count(), 1);
    EXPECT_EQ(tasksSpy[0][0].toStringList(), QStringList{QStringLiteral("added-elsewhere")});
    EXPECT_EQ(tasksSpy[0][1].toStringList(), QStringList{changed.uid()});
    EXPECT_EQ(tasksSpy[0][2].toStringList(),
              QStringList{deleted.uid()});  // the broken file is not a deletion
    // The changed displayname counts as a calendar change.
    EXPECT_EQ(calendarsSpy.count(), 1);

    // Once readable again, the broken file counts as changed.
    writeFile(broken.filePath(), taskFile(broken.uid().toUtf8()));
    // The repaired file shows in the changed list, not the added one, and the calendar signal does
    // not fire again.
    m_store->checkForExternalChanges();
    ASSERT_EQ(tasksSpy.count(), 2);
    EXPECT_EQ(tasksSpy[1][1].toStringList(), QStringList{broken.uid()});
    EXPECT_TRUE(tasksSpy[1][0].toStringList().isEmpty());
    EXPECT_TRUE(tasksSpy[1][2].toStringList().isEmpty());
    EXPECT_EQ(calendarsSpy.count(), 1);
}

// A sync pass writes through a store of its own on its thread and hands its writes to the program's
// store: those, and only those, are not announced as other programs' changes. Writes that flush the
// folder once for many files read back as any other.
TEST_F(CalendarStoreTest, WritesHandedOverFromAnotherStoreAreOwnChanges) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    CalendarTask changed = saveNewTask(home, QStringLiteral("Changed"));
    const CalendarTask removed = saveNewTask(home, QStringLiteral("Removed"));
    QSignalSpy tasksSpy(m_store.get(), &CalendarStore::tasksChangedExternally);
    m_store->checkForExternalChanges();  // takes note only

    // The pass's store, separate from m_store, on the same root.
    CalendarStore pass(m_store->rootPath());
    m_clock.advanceSeconds(60);
    changed.setTitle(QStringLiteral("Changed by the pass"));
    ASSERT_TRUE(pass.saveTask(changed).ok());
    CalendarTask added;
    added.setCalendarUid(home.uid());
    added.setTitle(QStringLiteral("Added by the pass"));
    // ContentsOnly leaves the folder flush to syncCalendarFolder, which then flushes the calendar
    // folder once for the writes before it.
    ASSERT_TRUE(pass.saveTask(added, platform::WriteDurability::ContentsOnly).ok());
    ASSERT_TRUE(pass.syncCalendarFolder(home.uid()).ok());
    ASSERT_TRUE(pass.removeTask(removed).ok());
    CalendarTask notHandedOver;
    notHandedOver.setCalendarUid(home.uid());
    notHandedOver.setTitle(QStringLiteral("Not handed over"));
    // Written like the others but never handed to m_store, so it must be announced as added.
    ASSERT_TRUE(pass.saveTask(notHandedOver, platform::WriteDurability::ContentsOnly).ok());

    // Hands over the saved tasks and the path of the removed file; m_store then treats those
    // writes as its own.
    m_store->takeNoteOfWrites({changed, added}, {removed.filePath()});
    m_store->checkForExternalChanges();
    ASSERT_EQ(tasksSpy.count(), 1);
    EXPECT_EQ(tasksSpy[0][0].toStringList(), QStringList{notHandedOver.uid()});
    EXPECT_TRUE(tasksSpy[0][1].toStringList().isEmpty());
    EXPECT_TRUE(tasksSpy[0][2].toStringList().isEmpty());
    // m_store reads the handed-over writes as the current state of the tasks.
    EXPECT_EQ(m_store->taskWithUid(added.uid())->title(), QStringLiteral("Added by the pass"));
    EXPECT_EQ(m_store->taskWithUid(changed.uid())->title(), QStringLiteral("Changed by the pass"));
    EXPECT_FALSE(m_store->taskWithUid(removed.uid()));
    // Flushing the folder of an unknown calendar fails.
    EXPECT_FALSE(m_store->syncCalendarFolder(QStringLiteral("no-such-calendar")).ok());
}

TEST_F(CalendarStoreTest, HeldChecksWaitForTheLastReleaseAndThenAnnounceWhatChanged) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    QSignalSpy tasksSpy(m_store.get(), &CalendarStore::tasksChangedExternally);
    // Watching makes the store check by itself when files change; the holds keep those checks
    // waiting.
    m_store->setWatchingForChanges(true);
    m_store->holdChecks();
    // Holds are counted, so two holds need two releases.
    m_store->holdChecks();

    writeFile(folderOf(home) + QStringLiteral("/while-held.ics"), taskFile("while-held"));
    // Nothing may arrive within a second while both holds are in place.
    EXPECT_FALSE(testsupport::spinUntil([&] { return tasksSpy.count() > 0; }, 1000));
    m_store->releaseChecks();
    // Releasing one hold of two still keeps the checks back.
    EXPECT_FALSE(testsupport::spinUntil([&] { return tasksSpy.count() > 0; }, 500));

    m_store->releaseChecks();
    // The last release runs the held check, which reports the file written in the meantime.
    ASSERT_TRUE(testsupport::spinUntil([&] { return tasksSpy.count() > 0; }));
    EXPECT_EQ(tasksSpy[0][0].toStringList(), QStringList{QStringLiteral("while-held")});
    m_store->setWatchingForChanges(false);
}

TEST_F(CalendarStoreTest, WatchingAnnouncesFilesOtherProgramsPutIntoPlace) {
    const Calendar home = makeCalendar(QStringLiteral("Home"));
    QSignalSpy tasksSpy(m_store.get(), &CalendarStore::tasksChangedExternally);
    QSignalSpy calendarsSpy(m_store.get(), &CalendarStore::calendarsChangedExternally);
    m_store->setWatchingForChanges(true);

    // A save made through the store itself must not be announced; the final count of two proves
    // it.
    saveNewTask(home, QStringLiteral("Ordello's own"));
    // The way careful programs write: a temporary name, then a rename into place.
    const QString temporary = folderOf(home) + QStringLiteral("/.incoming.tmp");
    writeFile(temporary, taskFile("synced-in"));
    ASSERT_TRUE(QFile::rename(temporary, folderOf(home) + QStringLiteral("/synced-in.ics")));
    // The hidden temporary name brings no announcement of its own; only the task under its final
    // name is reported.
    ASSERT_TRUE(testsupport::spinUntil([&] { return tasksSpy.count() > 0; }));
    EXPECT_EQ(tasksSpy[0][0].toStringList(), QStringList{QStringLiteral("synced-in")});

    QDir(m_store->rootPath()).mkdir(QStringLiteral("shared"));
    // A new folder under the root is a new calendar.
    ASSERT_TRUE(testsupport::spinUntil([&] { return calendarsSpy.count() > 0; }));

    // A calendar that appeared later is watched too.
    writeFile(m_store->rootPath() + QStringLiteral("/shared/one.ics"), taskFile("in-shared"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return tasksSpy.count() > 1; }));
    EXPECT_EQ(tasksSpy.last()[0].toStringList(), QStringList{QStringLiteral("in-shared")});
    // Exactly two task signals in all: one for each outside file and none for the store's own
    // save.
    EXPECT_EQ(tasksSpy.count(), 2);
    m_store->setWatchingForChanges(false);
}

TEST_F(CalendarStoreTest, TheDefaultStoreLivesInTheUsersDataFolderUnlessReplaced) {
    // The root follows the user data folder, which here lies under the temporary path.
    EXPECT_EQ(CalendarStore::defaultRootPath(),
              tempPath() + QStringLiteral("/xdg_data_home/Ordello/Calendars"));
    CalendarStore::setDefaultStore(m_store.get());
    EXPECT_EQ(&CalendarStore::defaultStore(), m_store.get());
    // Cleared again, so no later test reaches the store that this fixture destroys.
    CalendarStore::setDefaultStore(nullptr);
}

}  // namespace
