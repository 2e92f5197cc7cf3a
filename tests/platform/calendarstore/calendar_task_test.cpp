/*
 * Tests the conversion between a task and an iCalendar file. This covers reading the fields the
 * program exchanges, rewriting an existing file so that only the lines of changed fields differ,
 * and refusing files that are unreadable or are not one task. Files are built by small helpers,
 * read through fromICalendarData and written through toICalendarData with a fixed current time
 * that becomes the written stamps. Parameterised suites cover due-date forms, rewrite shapes and
 * bad files, and the local zone is taken to be Europe/Berlin.
 */
#include "platform/calendarstore/calendar_task.h"
#include "platform/calendarstore/calendar_store_error.h"
#include "platform/calendarstore/task_file_text.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::CalendarTask;

// Wraps components in a calendar with the version and product lines that every file here starts
// with.
QByteArray calendarWith(const QByteArray& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example Corp//Tasks 3.1//EN\r\n" + body +
           "END:VCALENDAR\r\n";
}

// A task with a fixed uid and stamp; extra properties follow those two.
QByteArray todoWith(const QByteArray& properties) {
    return calendarWith("BEGIN:VTODO\r\nUID:task-1@example.org\r\nDTSTAMP:20261201T100000Z\r\n" + properties +
                        "END:VTODO\r\n");
}

// A zone defined only by the file, under a name no time-zone database knows.
const QByteArray kCustomBerlinZone =
    "BEGIN:VTIMEZONE\r\nTZID:/example.org/Europe/Berlin\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// As another program writes it: properties, parameters and components Ordello knows nothing of.
const QByteArray kForeignTask =
    calendarWith(kCustomBerlinZone +
                 "BEGIN:VTODO\r\n"
                 "UID:foreign-task-1@example.org\r\n"
                 "DTSTAMP:20261201T100000Z\r\n"
                 "LAST-MODIFIED:20261201T100000Z\r\n"
                 "SUMMARY;LANGUAGE=en:Water the plants\r\n"
                 "DESCRIPTION:First line\\nSecond line\\, with comma\r\n"
                 "PRIORITY:3\r\n"
                 "DUE;TZID=/example.org/Europe/Berlin:20261210T090000\r\n"
                 "CATEGORIES:Home,Garden\r\n"
                 "X-EXAMPLE-SORT-ORDER:42\r\n"
                 "RELATED-TO;RELTYPE=PARENT:parent-uid\r\n"
                 "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
                 "END:VTODO\r\n");

QDateTime utc(int year, int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// Local wall time, read in the zone the tests run in.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// On failure the error's description goes into the test output and an empty task is returned, so
// later checks fail instead of crashing.
CalendarTask read(const QByteArray& data) {
    const Result<CalendarTask> task = CalendarTask::fromICalendarData(data);
    EXPECT_TRUE(task.ok()) << (task.ok() ? "" : task.error().description.toStdString());
    return task.ok() ? task.value() : CalendarTask();
}

QByteArray write(const CalendarTask& task, const QByteArray& base) {
    // The fixed time is what a rewrite puts into DTSTAMP and LAST-MODIFIED, as the expected texts
    // below show.
    const Result<QByteArray> data = task.toICalendarData(base, utc(2026, 12, 9, 12));
    EXPECT_TRUE(data.ok()) << (data.ok() ? "" : data.error().description.toStdString());
    return data.ok() ? data.value() : QByteArray();
}

TEST(CalendarTaskTest, ReadsTheFieldsOrdelloExchanges) {
    const CalendarTask task = read(kForeignTask);
    EXPECT_EQ(task.uid(), QStringLiteral("foreign-task-1@example.org"));
    EXPECT_EQ(task.title(), QStringLiteral("Water the plants"));
    // Escaped line breaks and commas in DESCRIPTION are unescaped.
    EXPECT_EQ(task.notes(), QStringLiteral("First line\nSecond line, with comma"));
    EXPECT_EQ(task.priority(), 3);
    EXPECT_FALSE(task.completedDate().isValid());
    // 09:00 in the file's own zone, whose winter offset is +01:00, is 08:00 UTC.
    EXPECT_EQ(task.dueDate(), utc(2026, 12, 10, 8));
    // The stamp is the DTSTAMP, which equals LAST-MODIFIED here.
    EXPECT_EQ(task.dateStamp(), utc(2026, 12, 1, 10));
}

// One due-date form: the task's properties, any zone definitions the file needs, and the expected
// instant, or an invalid QDateTime when there is none.
struct DateCase {
    const char* name;
    QByteArray properties;
    QByteArray zones;
    QDateTime expectedDue;
};

class CalendarTaskDueDateTest : public ::testing::TestWithParam<DateCase> {};

// Each form must map to the expected instant, whatever zone it was written in.
TEST_P(CalendarTaskDueDateTest, MapsToTheSameInstant) {
    const DateCase& c = GetParam();
    const CalendarTask task =
        read(calendarWith(c.zones + "BEGIN:VTODO\r\nUID:t\r\n" + c.properties + "END:VTODO\r\n"));
    // For example, 09:00 in New York is 14:00 UTC in winter and 13:00 in summer. A floating or
    // unknown-zone 09:00 reads as local time, so 08:00 UTC in winter. An all-day date in summer is
    // local midnight, 22:00 UTC the day before, and DTSTART plus a two-hour DURATION gives 11:00.
    EXPECT_EQ(task.dueDate(), c.expectedDue) << task.dueDate().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(task.dueDate().isValid(), c.expectedDue.isValid());
}

// The tests run in Europe/Berlin: CET in December, CEST in July.
INSTANTIATE_TEST_SUITE_P(
    Dates, CalendarTaskDueDateTest,
    ::testing::Values(
        DateCase{"Utc", "DUE:20261210T090000Z\r\n", {}, utc(2026, 12, 10, 9)},
        DateCase{"KnownZone", "DUE;TZID=America/New_York:20261210T090000\r\n", {}, utc(2026, 12, 10, 14)},
        DateCase{
            "KnownZoneInSummer", "DUE;TZID=America/New_York:20260710T090000\r\n", {}, utc(2026, 7, 10, 13)},
        DateCase{"ZoneOfTheFile", "DUE;TZID=/example.org/Europe/Berlin:20260710T090000\r\n",
                 kCustomBerlinZone, utc(2026, 7, 10, 7)},
        DateCase{"Floating", "DUE:20261210T090000\r\n", {}, utc(2026, 12, 10, 8)},
        DateCase{"UnknownZoneReadsAsFloating",
                 "DUE;TZID=Nowhere/Special:20261210T090000\r\n",
                 {},
                 utc(2026, 12, 10, 8)},
        DateCase{"AllDay", "DUE;VALUE=DATE:20261210\r\n", {}, local(2026, 12, 10)},
        DateCase{"AllDayInSummer", "DUE;VALUE=DATE:20260710\r\n", {}, utc(2026, 7, 9, 22)},
        DateCase{
            "StartAndDuration", "DTSTART:20261210T090000Z\r\nDURATION:PT2H\r\n", {}, utc(2026, 12, 10, 11)},
        DateCase{"None", "SUMMARY:No date\r\n", {}, QDateTime()}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

TEST(CalendarTaskTest, WritesDueDaysAsAllDayDatesAndOtherTimesInUtc) {
    CalendarTask task = read(todoWith({}));
    // Local midnight is taken as a due day and written as a date alone, which reads back as local
    // midnight.
    task.setDueDate(local(2026, 12, 10));
    QByteArray data = write(task, todoWith({}));
    EXPECT_TRUE(data.contains("DUE;VALUE=DATE:20261210\r\n")) << data.constData();
    EXPECT_EQ(read(data).dueDate(), local(2026, 12, 10));

    // Any other time is written in UTC: 14:30 local at +01:00 becomes 13:30Z.
    task.setDueDate(local(2026, 12, 10, 14, 30));
    // Each write takes the previous output as its base, so the date form is switched in place.
    data = write(task, data);
    EXPECT_TRUE(data.contains("DUE:20261210T133000Z\r\n")) << data.constData();
    EXPECT_FALSE(data.contains("VALUE=DATE"));
    EXPECT_EQ(read(data).dueDate(), local(2026, 12, 10, 14, 30));

    // A timed start keeps the due date timed: iCalendar wants both of one kind.
    const QByteArray timedStart = todoWith("DTSTART:20261201T080000Z\r\n");
    task.setDueDate(local(2026, 12, 10));
    // With a timed start, local midnight is written as a time instead: 23:00Z the evening before.
    data = write(task, timedStart);
    EXPECT_TRUE(data.contains("DUE:20261209T230000Z\r\n")) << data.constData();

    // An invalid date removes the DUE line.
    task.setDueDate(QDateTime());
    data = write(task, data);
    EXPECT_FALSE(data.contains("DUE"));
}

TEST(CalendarTaskTest, CompletionWritesUtcAndStatusAndReopeningUndoesThem) {
    const QByteArray base = todoWith("STATUS:IN-PROCESS\r\nPERCENT-COMPLETE:40\r\n");
    CalendarTask task = read(base);
    // Completing at 17:45 local writes 16:45Z and sets STATUS to COMPLETED and PERCENT-COMPLETE to
    // 100, over the file's IN-PROCESS and 40.
    task.setCompletedDate(local(2026, 12, 8, 17, 45));
    QByteArray data = write(task, base);
    EXPECT_TRUE(data.contains("COMPLETED:20261208T164500Z\r\n")) << data.constData();
    EXPECT_TRUE(data.contains("STATUS:COMPLETED\r\n"));
    EXPECT_TRUE(data.contains("PERCENT-COMPLETE:100\r\n"));
    EXPECT_EQ(read(data).completedDate(), local(2026, 12, 8, 17, 45));

    task.setCompletedDate(QDateTime());
    data = write(task, data);
    // The colon limits this check to the COMPLETED property, not the word as a status value.
    EXPECT_FALSE(data.contains("COMPLETED:"));
    // Reopening sets STATUS back to NEEDS-ACTION and drops the percentage.
    EXPECT_TRUE(data.contains("STATUS:NEEDS-ACTION\r\n")) << data.constData();
    EXPECT_FALSE(data.contains("PERCENT-COMPLETE"));
    EXPECT_FALSE(read(data).completedDate().isValid());
}

TEST(CalendarTaskTest, ACompletedStatusWithoutDateCountsAsCompletedAtTheLastChange) {
    // Without a COMPLETED property, a completed status takes its date from LAST-MODIFIED.
    const CalendarTask task = read(todoWith("STATUS:COMPLETED\r\nLAST-MODIFIED:20261205T070000Z\r\n"));
    EXPECT_EQ(task.completedDate(), utc(2026, 12, 5, 7));
}

TEST(CalendarTaskTest, PriorityIsTheSameIntegerBothWays) {
    // Every value from 0 to 9 reads back unchanged; 0 means none and writes no PRIORITY line.
    for (int priority = 0; priority <= 9; ++priority) {
        CalendarTask task = read(todoWith({}));
        task.setPriority(priority);
        const QByteArray data = write(task, todoWith({}));
        EXPECT_EQ(read(data).priority(), priority);
        EXPECT_EQ(data.contains("PRIORITY"), priority != 0);
    }
    // A value above 9 reads as 0.
    EXPECT_EQ(read(todoWith("PRIORITY:12\r\n")).priority(), 0);
}

TEST(CalendarTaskTest, RewritingKeepsWhatOtherProgramsWroteByteForByte) {
    CalendarTask task = read(kForeignTask);
    task.setTitle(QStringLiteral("Water the orchids"));
    task.setNotes(QStringLiteral("Only on Sundays"));
    task.setPriority(1);
    // Only title, notes and priority changed, so only their lines and the two stamps may differ
    // from the original.
    const QByteArray data = write(task, kForeignTask);

    // Zone, list of categories, unknown properties, parameters and the alarm as written; the unchanged
    // due date zone and all.
    QByteArray expected = kForeignTask;
    // The expected text is the original with just those values replaced in place, so parameters
    // such as LANGUAGE are kept.
    expected.replace("DTSTAMP:20261201T100000Z", "DTSTAMP:20261209T120000Z")
        .replace("LAST-MODIFIED:20261201T100000Z", "LAST-MODIFIED:20261209T120000Z")
        .replace("SUMMARY;LANGUAGE=en:Water the plants", "SUMMARY;LANGUAGE=en:Water the orchids")
        .replace("DESCRIPTION:First line\\nSecond line\\, with comma", "DESCRIPTION:Only on Sundays")
        .replace("PRIORITY:3", "PRIORITY:1");
    EXPECT_EQ(data.toStdString(), expected.toStdString());

    const CalendarTask reread = read(data);
    EXPECT_EQ(reread.title(), QStringLiteral("Water the orchids"));
    EXPECT_EQ(reread.dueDate(), task.dueDate());
    EXPECT_EQ(reread.dateStamp(), utc(2026, 12, 9, 12));
}

// One rewrite shape: the file before, the edit made to the task, and the whole file expected
// afterwards.
struct RewriteCase {
    const char* name;
    QByteArray base;
    std::function<void(CalendarTask&)> edit;
    QByteArray expected;
};

class CalendarTaskRewriteTest : public ::testing::TestWithParam<RewriteCase> {};

// The whole output must match byte for byte.
TEST_P(CalendarTaskRewriteTest, ChangesOnlyTheLinesOfChangedFields) {
    const RewriteCase& c = GetParam();
    CalendarTask task = read(c.base);
    c.edit(task);
    EXPECT_EQ(write(task, c.base).toStdString(), c.expected.toStdString());
}

// An alarm with a DESCRIPTION of its own, so the task's lines can be told apart from the alarm's.
const QByteArray kAlarm =
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n";

// Across these cases, DTSTAMP is updated where it stands or appended if absent, and LAST-MODIFIED
// is appended before the alarm or the end of the task. The task's DESCRIPTION goes without
// touching the alarm's, an override placed first is left as it is, and a lowercase property name
// is matched and written back in upper case.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CalendarTaskRewriteTest,
    ::testing::Values(
        // Line feeds alone, a folded line and a list: the file's own line end for the new lines.
        RewriteCase{"LineFeedsFoldsAndLists",
                    "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nUID:t\nDTSTAMP:20261201T100000Z\n"
                    "SUMMARY:Old\nDESCRIPTION:A long line that its writer fol\n ded\nCATEGORIES:work,review\n"
                    "END:VTODO\nEND:VCALENDAR\n",
                    [](CalendarTask& t) { t.setTitle(QStringLiteral("New")); },
                    "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VTODO\nUID:t\nDTSTAMP:20261209T120000Z\n"
                    "SUMMARY:New\nDESCRIPTION:A long line that its writer fol\n ded\nCATEGORIES:work,review\n"
                    "LAST-MODIFIED:20261209T120000Z\nEND:VTODO\nEND:VCALENDAR\n"},
        RewriteCase{"NewPropertiesGoBeforeTheAlarm", todoWith("SUMMARY:Call\r\n" + kAlarm),
                    [](CalendarTask& t) { t.setPriority(2); },
                    calendarWith("BEGIN:VTODO\r\nUID:task-1@example.org\r\nDTSTAMP:20261209T120000Z\r\n"
                                 "SUMMARY:Call\r\nPRIORITY:2\r\nLAST-MODIFIED:20261209T120000Z\r\n" +
                                 kAlarm + "END:VTODO\r\n")},
        RewriteCase{"ClearedNotesLeaveTheAlarmsDescription",
                    todoWith("DESCRIPTION:Bring the forms\r\nLAST-MODIFIED:20261201T100000Z\r\n" + kAlarm),
                    [](CalendarTask& t) { t.setNotes({}); },
                    calendarWith("BEGIN:VTODO\r\nUID:task-1@example.org\r\nDTSTAMP:20261209T120000Z\r\n"
                                 "LAST-MODIFIED:20261209T120000Z\r\n" +
                                 kAlarm + "END:VTODO\r\n")},
        RewriteCase{"AnOverriddenInstanceBeforeTheTaskIsLeftAlone",
                    calendarWith("BEGIN:VTODO\r\nUID:r\r\nRECURRENCE-ID:20261211T090000Z\r\n"
                                 "SUMMARY:Moved\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:r\r\n"
                                 "summary:Weekly\r\nRRULE:FREQ=WEEKLY\r\nEND:VTODO\r\n"),
                    [](CalendarTask& t) { t.setTitle(QStringLiteral("Review")); },
                    calendarWith("BEGIN:VTODO\r\nUID:r\r\nRECURRENCE-ID:20261211T090000Z\r\n"
                                 "SUMMARY:Moved\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:r\r\n"
                                 "SUMMARY:Review\r\nRRULE:FREQ=WEEKLY\r\nDTSTAMP:20261209T120000Z\r\n"
                                 "LAST-MODIFIED:20261209T120000Z\r\nEND:VTODO\r\n")}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// A stray carriage return inside a line: libical takes it for a line end, a reader of lines does not.
// The file is written whole from what libical read, with every changed field.
TEST(CalendarTaskTest, AFileWhoseLinesLibicalReadsOtherwiseIsWrittenWhole) {
    // Line-based rewriting cannot line this file up with what libical parsed, so the output is
    // generated whole, and its BEGIN:VTODO line then ends in CRLF.
    const QByteArray base = calendarWith("BEGIN:VTODO\rX-FLAG:on\r\nUID:t\r\nSUMMARY:Old\r\nEND:VTODO\r\n");
    CalendarTask task = read(base);
    task.setTitle(QStringLiteral("New"));
    task.setPriority(4);
    const QByteArray data = write(task, base);
    EXPECT_TRUE(data.contains("BEGIN:VTODO\r\n")) << data.constData();
    // Both changed fields and the new stamp must survive the whole-file write.
    const CalendarTask reread = read(data);
    EXPECT_EQ(reread.title(), QStringLiteral("New"));
    EXPECT_EQ(reread.priority(), 4);
    EXPECT_EQ(reread.dateStamp(), utc(2026, 12, 9, 12));
}

TEST(CalendarTaskTest, AFileWithoutOneMainTaskIsNotRewritten) {
    // A calendar with no task at all, one with only an override, and a file cut off inside the
    // task.
    const QByteArray files[] = {
        calendarWith({}),
        calendarWith("BEGIN:VTODO\r\nUID:r\r\nRECURRENCE-ID:20261211T090000Z\r\nEND:VTODO\r\n"),
        "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:r\r\n",
    };
    for (const QByteArray& file : files)
        EXPECT_FALSE(platform::replaceTodoProperties(file, {}).ok()) << file.constData();
}

TEST(CalendarTaskTest, RecurrenceOverridesStayBesideTheTask) {
    const QByteArray base = calendarWith(
        "BEGIN:VTODO\r\nUID:r\r\nDTSTAMP:20261201T100000Z\r\nSUMMARY:Weekly review\r\n"
        "DTSTART:20261204T090000Z\r\nRRULE:FREQ=WEEKLY\r\nEND:VTODO\r\n"
        "BEGIN:VTODO\r\nUID:r\r\nDTSTAMP:20261201T100000Z\r\nRECURRENCE-ID:20261211T090000Z\r\n"
        "SUMMARY:Weekly review (moved)\r\nEND:VTODO\r\n");
    // The task without RECURRENCE-ID is the one read, and the moved instance is kept beside it.
    CalendarTask task = read(base);
    EXPECT_EQ(task.title(), QStringLiteral("Weekly review"));
    task.setTitle(QStringLiteral("Review the week"));
    const QByteArray data = write(task, base);
    EXPECT_TRUE(data.contains("SUMMARY:Review the week"));
    EXPECT_TRUE(data.contains("RRULE:FREQ=WEEKLY"));
    // The override keeps its own title after the rewrite.
    EXPECT_TRUE(data.contains("SUMMARY:Weekly review (moved)"));
}

TEST(CalendarTaskTest, ANewTaskGetsAFreshCalendar) {
    CalendarTask task;
    EXPECT_FALSE(task.toICalendarData({}, utc(2026, 12, 9, 12)).ok());  // no uid yet

    // With an empty base, a new calendar is generated around the task, with VERSION and a CREATED
    // at the write time.
    const QByteArray data = write(read(todoWith({})), {});
    const CalendarTask reread = read(data);
    EXPECT_EQ(reread.uid(), QStringLiteral("task-1@example.org"));
    EXPECT_TRUE(data.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_TRUE(data.contains("VERSION:2.0"));
    EXPECT_TRUE(data.contains("CREATED:20261209T120000Z"));
}

TEST(CalendarTaskTest, RefusesABaseHoldingAnotherTask) {
    CalendarTask task = read(todoWith({}));
    // The base file holds a different uid, so writing into it is refused as a foreign file.
    const Result<QByteArray> data = task.toICalendarData(kForeignTask, utc(2026, 12, 9, 12));
    ASSERT_FALSE(data.ok());
    EXPECT_EQ(data.error().code, platform::CalendarStoreErrorForeignFile);
}

// A file that must be refused, with the error code it is expected to give.
struct BadFile {
    const char* name;
    QByteArray data;
    int code;
};

class CalendarTaskBadFileTest : public ::testing::TestWithParam<BadFile> {};

// Every refusal is in the store's error domain and carries a description.
TEST_P(CalendarTaskBadFileTest, IsRefusedWithAnError) {
    const Result<CalendarTask> task = CalendarTask::fromICalendarData(GetParam().data);
    ASSERT_FALSE(task.ok());
    EXPECT_EQ(task.error().domain, platform::CalendarStoreErrorDomain);
    EXPECT_EQ(task.error().code, GetParam().code);
    EXPECT_FALSE(task.error().description.isEmpty());
}

// Files that are not well formed, lack a uid or are too large are unreadable. Files that parse but
// hold an event, two tasks, a task and an event, or only an override are foreign. The NUL case
// passes an explicit length so the NUL byte is not taken as the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Files, CalendarTaskBadFileTest,
    ::testing::Values(
        BadFile{"Empty", {}, platform::CalendarStoreErrorUnreadableFile},
        BadFile{"NotICalendar", "Just some notes\nabout nothing\n",
                platform::CalendarStoreErrorUnreadableFile},
        BadFile{"BareTask", "BEGIN:VTODO\r\nUID:x\r\nEND:VTODO\r\n",
                platform::CalendarStoreErrorUnreadableFile},
        BadFile{"NulByte", todoWith(QByteArray("SUMMARY:a\0b\r\n", 14)),
                platform::CalendarStoreErrorUnreadableFile},
        BadFile{"NotUtf8", todoWith("SUMMARY:caf\xe9\r\n"), platform::CalendarStoreErrorUnreadableFile},
        BadFile{"BadDate", todoWith("DUE:tomorrow-ish\r\n"), platform::CalendarStoreErrorUnreadableFile},
        BadFile{"BadLine", todoWith("this line has no colon\r\n"),
                platform::CalendarStoreErrorUnreadableFile},
        BadFile{"Unterminated", "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:x\r\nSUMMARY:cut off",
                platform::CalendarStoreErrorUnreadableFile},
        BadFile{"NoUid", calendarWith("BEGIN:VTODO\r\nSUMMARY:Who am I\r\nEND:VTODO\r\n"),
                platform::CalendarStoreErrorUnreadableFile},
        BadFile{"Oversized",
                todoWith("DESCRIPTION:" + QByteArray(CalendarTask::maximumFileSize, 'a') + "\r\n"),
                platform::CalendarStoreErrorUnreadableFile},
        BadFile{
            "EventOnly",
            calendarWith("BEGIN:VEVENT\r\nUID:e\r\nDTSTAMP:20261201T100000Z\r\nDTSTART:20261210T090000Z\r\n"
                         "END:VEVENT\r\n"),
            platform::CalendarStoreErrorForeignFile},
        BadFile{"TwoTasks",
                calendarWith("BEGIN:VTODO\r\nUID:a\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:b\r\nEND:VTODO\r\n"),
                platform::CalendarStoreErrorForeignFile},
        BadFile{"TaskAndEvent",
                calendarWith("BEGIN:VTODO\r\nUID:a\r\nEND:VTODO\r\nBEGIN:VEVENT\r\nUID:a\r\nEND:VEVENT\r\n"),
                platform::CalendarStoreErrorForeignFile},
        BadFile{"OnlyAnOverride",
                calendarWith("BEGIN:VTODO\r\nUID:a\r\nRECURRENCE-ID:20261211T090000Z\r\nEND:VTODO\r\n"),
                platform::CalendarStoreErrorForeignFile}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

}  // namespace
