/*
 * Converts between the text of one task's iCalendar file and CalendarTask values, using libical.
 * Reading runs parseFile, which rejects oversized, NUL-holding, non-UTF-8 or syntactically faulty
 * text and anything but one task, then decodeFields, which pulls out the exchanged fields. Writing
 * either builds a new calendar or edits the parsed base in place with writeFields, which touches
 * only the fields that differ. writtenProperties then compares the written property lines before
 * and after the edit, and replaceTodoProperties splices only the changed kinds into the original
 * text. When that patched text does not read back as the edited task, libical's whole
 * serialization is returned instead.
 */
#include "platform/calendarstore/calendar_task.h"

#include "platform/calendarstore/calendar_store_error.h"
#include "platform/calendarstore/task_file_text.h"

#include <QStringDecoder>
#include <QTimeZone>

#include <libical/ical.h>

#include <memory>
#include <mutex>

namespace platform {

namespace {

// Freeing the calendar frees its whole tree, so the VTODO that ParsedFile points into is never
// freed on its own.
struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// A parsed task file: the calendar and its master VTODO (the one without RECURRENCE-ID).
struct ParsedFile {
    ComponentPtr calendar;
    // Borrowed from `calendar`: valid only while that pointer owns the tree.
    icalcomponent* todo = nullptr;
};

void makeErrorsNonFatal() {
    // A library built to abort on errors would let one bad file end the program.
    static std::once_flag once;
    // call_once sets the library-wide flag a single time, even when several threads parse at once.
    std::call_once(once, [] { icalerror_set_errors_are_fatal(0); });
}

// Two kinds of failure: "unreadable" for text that is not usable iCalendar, "foreign" for a valid
// calendar that does not hold exactly one task.
TDError unreadable(const QString& reason) {
    return calendarStoreError(CalendarStoreErrorUnreadableFile, reason);
}

TDError foreign(const QString& reason) {
    return calendarStoreError(CalendarStoreErrorForeignFile, reason);
}

bool isValidUtf8(const QByteArray& data) {
    // Stateless keeps nothing for a later call, so the whole array is judged in one go.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(data);  // decoding happens on conversion
    return !decoder.hasError();
}

// A missing value becomes a null QString, which callers test with isEmpty.
QString textOf(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

Result<ParsedFile> parseFile(const QByteArray& data) {
    makeErrorsNonFatal();
    if (data.size() > CalendarTask::maximumFileSize)
        return unreadable(
            QStringLiteral("The file is larger than %1 bytes.").arg(CalendarTask::maximumFileSize));
    // The parser reads a C string, so a NUL byte would hide the rest of the file from it.
    if (data.contains('\0')) return unreadable(QStringLiteral("The file holds a NUL byte."));
    if (!isValidUtf8(data)) return unreadable(QStringLiteral("The file is not UTF-8 text."));

    ParsedFile parsed;
    // From here every early return frees the parsed tree through ComponentPtr.
    parsed.calendar.reset(icalparser_parse_string(data.constData()));
    icalcomponent* calendar = parsed.calendar.get();
    if (!calendar || icalcomponent_isa(calendar) != ICAL_VCALENDAR_COMPONENT)
        return unreadable(QStringLiteral("The file holds no iCalendar calendar."));
    // The parser drops what it cannot read and leaves an error note in its place; rewriting such a file
    // would lose that part, so it is not taken at all.
    if (icalcomponent_count_errors(calendar) > 0)
        return unreadable(QStringLiteral("The file has iCalendar syntax errors."));

    // The first VTODO fixes the uid and later ones must match it. Overrides carrying RECURRENCE-ID
    // belong to the task but are not taken as its master. For example, a master and one override,
    // both with uid "a", are accepted; two masters with "a" give "same task twice"; a VTODO with
    // "b" after one with "a" gives "more than one task".
    QString uid;
    bool hasOtherItems = false;
    for (icalcomponent* item = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); item;
         item = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(item);
        // Time zone definitions and X- components may accompany a task without making the file
        // foreign.
        if (kind == ICAL_VTIMEZONE_COMPONENT || kind == ICAL_X_COMPONENT) continue;
        if (kind != ICAL_VTODO_COMPONENT) {
            // Reported only after the loop, so a missing or mismatched UID in a later VTODO is the
            // error returned instead.
            hasOtherItems = true;
            continue;
        }
        const QString itemUid = textOf(icalcomponent_get_uid(item));
        if (itemUid.isEmpty()) return unreadable(QStringLiteral("A task of the file has no UID."));
        if (!uid.isEmpty() && itemUid != uid)
            return foreign(QStringLiteral("The file holds more than one task."));
        uid = itemUid;
        if (icalcomponent_get_first_property(item, ICAL_RECURRENCEID_PROPERTY)) continue;
        if (parsed.todo) return foreign(QStringLiteral("The file holds the same task twice."));
        parsed.todo = item;
    }
    if (hasOtherItems) return foreign(QStringLiteral("The file holds items other than a task."));
    if (!parsed.todo) return foreign(QStringLiteral("The file holds no task."));
    return parsed;
}

QDateTime dateTimeFromICalTime(const icaltimetype& time, const QString& tzid, icalcomponent* calendar) {
    const QDate date(time.year, time.month, time.day);
    if (!date.isValid()) return {};
    // A date-only value becomes the start of that day in local time.
    if (time.is_date) return date.startOfDay();
    // A leap second has no QTime.
    const QTime clock(time.hour, time.minute, qMin(time.second, 59));
    if (!clock.isValid()) return {};
    if (icaltime_is_utc(time)) return QDateTime(date, clock, Qt::UTC);
    // Floating: no zone, so the wall-clock time is read as local time.
    if (tzid.isEmpty()) return QDateTime(date, clock, Qt::LocalTime);  // floating

    // The system's zone database is tried before the file's own definitions.
    const QTimeZone zone(tzid.toUtf8());
    if (zone.isValid()) return QDateTime(date, clock, zone);
    // A zone named by the file's own VTIMEZONE (names like "/vendor/2005/Europe/Berlin").
    if (icaltimezone* icalZone = icalcomponent_get_timezone(calendar, tzid.toUtf8().constData())) {
        icaltimetype local = time;
        // With the zone cleared, the wall-clock fields are converted by icalZone's rules alone;
        // the result is in UTC.
        local.zone = nullptr;
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(local, icalZone), Qt::UTC);
    }
    // An unknown zone without a definition: the wall-clock time is all there is.
    return QDateTime(date, clock, Qt::LocalTime);
}

QDateTime dateTimeOf(icalproperty* property, icalcomponent* calendar) {
    if (!property) return {};
    icalvalue* value = icalproperty_get_value(property);
    if (!value) return {};
    // Left unset only on the default branch, which returns before use.
    icaltimetype time;
    switch (icalvalue_isa(value)) {
        case ICAL_DATE_VALUE:
            time = icalvalue_get_date(value);
            break;
        case ICAL_DATETIME_VALUE:
            time = icalvalue_get_datetime(value);
            break;
        default:
            return {};
    }
    // A property whose value is the null time counts as absent.
    if (icaltime_is_null_time(time)) return {};
    return dateTimeFromICalTime(time, textOf(icalproperty_get_parameter_as_string(property, "TZID")),
                                calendar);
}

QDateTime dueDateOf(icalcomponent* todo, icalcomponent* calendar) {
    // When DUE is present it decides alone: an unreadable DUE yields no due date rather than
    // falling back to start plus duration.
    if (icalproperty* due = icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY))
        return dateTimeOf(due, calendar);
    // Without DUE, a start and a duration give the due date.
    icalproperty* duration = icalcomponent_get_first_property(todo, ICAL_DURATION_PROPERTY);
    const QDateTime start =
        dateTimeOf(icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY), calendar);
    if (!duration || !start.isValid()) return {};
    // Example: DTSTART 09:00 with DURATION PT1H30M gives 5400 seconds, so the task is due at
    // 10:30.
    return start.addSecs(icaldurationtype_as_int(icalproperty_get_duration(duration)));
}

// The fields Ordello exchanges, as a file holds them.
struct TaskFields {
    QString uid;
    QString title;
    QString notes;
    int priority = 0;
    QDateTime completedDate;
    QDateTime dueDate;
    // Taken from LAST-MODIFIED, else from DTSTAMP.
    QDateTime dateStamp;
};

TaskFields decodeFields(icalcomponent* todo, icalcomponent* calendar) {
    TaskFields fields;
    fields.uid = textOf(icalcomponent_get_uid(todo));
    if (icalproperty* summary = icalcomponent_get_first_property(todo, ICAL_SUMMARY_PROPERTY))
        fields.title = textOf(icalproperty_get_summary(summary));
    if (icalproperty* description = icalcomponent_get_first_property(todo, ICAL_DESCRIPTION_PROPERTY))
        fields.notes = textOf(icalproperty_get_description(description));
    if (icalproperty* priority = icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)) {
        const int value = icalproperty_get_priority(priority);
        // Values outside iCalendar's scale mean nothing to either side.
        fields.priority = value >= 0 && value <= 9 ? value : 0;
    }
    fields.dateStamp =
        dateTimeOf(icalcomponent_get_first_property(todo, ICAL_LASTMODIFIED_PROPERTY), calendar);
    if (!fields.dateStamp.isValid())
        fields.dateStamp =
            dateTimeOf(icalcomponent_get_first_property(todo, ICAL_DTSTAMP_PROPERTY), calendar);
    fields.completedDate =
        dateTimeOf(icalcomponent_get_first_property(todo, ICAL_COMPLETED_PROPERTY), calendar);
    // Some programs mark a task done without saying when; its last change is the best guess.
    icalproperty* status = icalcomponent_get_first_property(todo, ICAL_STATUS_PROPERTY);
    if (!fields.completedDate.isValid() && status && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED)
        fields.completedDate = fields.dateStamp;
    fields.dueDate = dueDateOf(todo, calendar);
    return fields;
}

// Two missing dates are equal and one missing date never equals a present one. Present dates are
// compared as epoch seconds, so 10:00:00.400 UTC equals 12:00:00 at +02:00.
bool sameToTheSecond(const QDateTime& a, const QDateTime& b) {
    if (!a.isValid() || !b.isValid()) return a.isValid() == b.isValid();
    return a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
}

void removeProperties(icalcomponent* todo, icalproperty_kind kind) {
    // Removes every property of the kind, not only the first.
    while (icalproperty* property = icalcomponent_get_first_property(todo, kind)) {
        icalcomponent_remove_property(todo, property);
        icalproperty_free(property);
    }
}

// Sets the value of the first property of the kind, adding one when there is none; its other
// parameters stay.
void setValue(icalcomponent* todo, icalproperty_kind kind, icalvalue* value) {
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    if (!property) {
        property = icalproperty_new(kind);
        icalcomponent_add_property(todo, property);
    }
    icalproperty_set_value(property, value);
}

void setText(icalcomponent* todo, icalproperty_kind kind, const QString& text) {
    // An empty text drops the property instead of writing an empty one.
    if (text.isEmpty())
        removeProperties(todo, kind);
    else
        setValue(todo, kind, icalvalue_new_text(text.toUtf8().constData()));
}

// Values written here are UTC date-times or plain dates, so a TZID left over from the old value
// would change their meaning.
void setTime(icalcomponent* todo, icalproperty_kind kind, const icaltimetype& time) {
    setValue(todo, kind, time.is_date ? icalvalue_new_date(time) : icalvalue_new_datetime(time));
    // The same property setValue just found or added.
    icalproperty* property = icalcomponent_get_first_property(todo, kind);
    icalproperty_remove_parameter_by_kind(property, ICAL_TZID_PARAMETER);
    // The writer derives VALUE from the value's kind.
    icalproperty_remove_parameter_by_kind(property, ICAL_VALUE_PARAMETER);
}

icaltimetype utcTime(const QDateTime& dateTime) {
    // Seconds since the epoch in UTC, so any sub-second part of the QDateTime is dropped.
    return icaltime_from_timet_with_zone(static_cast<time_t>(dateTime.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

icaltimetype dateOnly(const QDate& date) {
    // Starting from the null date leaves is_date set, so setTime writes a DATE value.
    icaltimetype time = icaltime_null_date();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    return time;
}

void writeDueDate(icalcomponent* todo, const QDateTime& due) {
    // Called only when the due date changed, so an unchanged DUE/DURATION pair in a file is never
    // touched.
    removeProperties(todo, ICAL_DURATION_PROPERTY);  // DUE and DURATION exclude each other
    if (!due.isValid()) {
        removeProperties(todo, ICAL_DUE_PROPERTY);
        return;
    }
    // The task model keeps due days as the start of the local day: those go out as all-day dates,
    // unless a timed start would make the pair disagree in kind.
    const QDateTime local = due.toLocalTime();
    icalproperty* start = icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY);
    const bool timedStart = start && icalproperty_get_value(start) &&
                            icalvalue_isa(icalproperty_get_value(start)) == ICAL_DATETIME_VALUE;
    // Examples: due at local midnight with no DTSTART, or with a date-only DTSTART, goes out as a
    // date; due at 17:30 local, or at midnight beside a date-time DTSTART, goes out as a UTC
    // date-time.
    if (local.time() == QTime(0, 0) && !timedStart)
        setTime(todo, ICAL_DUE_PROPERTY, dateOnly(local.date()));
    else
        setTime(todo, ICAL_DUE_PROPERTY, utcTime(due));
}

void writeCompletedDate(icalcomponent* todo, const QDateTime& completed) {
    icalproperty* percent = icalcomponent_get_first_property(todo, ICAL_PERCENTCOMPLETE_PROPERTY);
    icalproperty* status = icalcomponent_get_first_property(todo, ICAL_STATUS_PROPERTY);
    if (completed.isValid()) {
        setTime(todo, ICAL_COMPLETED_PROPERTY, utcTime(completed));  // always UTC in iCalendar
        setValue(todo, ICAL_STATUS_PROPERTY, icalvalue_new_status(ICAL_STATUS_COMPLETED));
        // An existing PERCENT-COMPLETE is set to 100; none is added.
        if (percent) icalproperty_set_percentcomplete(percent, 100);
        return;
    }
    removeProperties(todo, ICAL_COMPLETED_PROPERTY);
    // Only a COMPLETED status is reset; other statuses, such as CANCELLED, stay.
    if (status && icalproperty_get_status(status) == ICAL_STATUS_COMPLETED)
        icalproperty_set_status(status, ICAL_STATUS_NEEDSACTION);
    // A value below 100 is kept as partial progress.
    if (percent && icalproperty_get_percentcomplete(percent) == 100) {
        icalcomponent_remove_property(todo, percent);
        icalproperty_free(percent);
    }
}

// Holds only VERSION, PRODID and a VTODO with UID and CREATED; writeFields adds the rest.
ComponentPtr newCalendar(const QString& uid, const icaltimetype& now) {
    ComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Ordello//Ordello//EN"));
    icalcomponent* todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_set_uid(todo, uid.toUtf8().constData());
    icalcomponent_add_property(todo, icalproperty_new_created(now));
    icalcomponent_add_component(calendar.get(), todo);
    return calendar;
}

// Only the fields that differ from what the file holds are written, so that an unchanged field keeps
// its writer's form.
void writeFields(icalcomponent* todo, const TaskFields& wanted, const TaskFields& current,
                 const icaltimetype& stamp) {
    if (wanted.title != current.title) setText(todo, ICAL_SUMMARY_PROPERTY, wanted.title);
    if (wanted.notes != current.notes) setText(todo, ICAL_DESCRIPTION_PROPERTY, wanted.notes);
    if (wanted.priority != current.priority) {
        if (wanted.priority > 0 && wanted.priority <= 9)
            setValue(todo, ICAL_PRIORITY_PROPERTY, icalvalue_new_integer(wanted.priority));
        else
            removeProperties(todo, ICAL_PRIORITY_PROPERTY);
    }
    if (!sameToTheSecond(wanted.completedDate, current.completedDate))
        writeCompletedDate(todo, wanted.completedDate);
    if (!sameToTheSecond(wanted.dueDate, current.dueDate)) writeDueDate(todo, wanted.dueDate);
    // DTSTAMP and LAST-MODIFIED are stamped on every write, even when no field changed.
    setTime(todo, ICAL_DTSTAMP_PROPERTY, stamp);
    setTime(todo, ICAL_LASTMODIFIED_PROPERTY, stamp);
}

// The properties Ordello writes into a task; a file's other lines stay as their writer made them.
constexpr icalproperty_kind kWrittenKinds[] = {
    ICAL_SUMMARY_PROPERTY,         ICAL_DESCRIPTION_PROPERTY, ICAL_PRIORITY_PROPERTY, ICAL_STATUS_PROPERTY,
    ICAL_PERCENTCOMPLETE_PROPERTY, ICAL_COMPLETED_PROPERTY,   ICAL_DUE_PROPERTY,      ICAL_DURATION_PROPERTY,
    ICAL_DTSTAMP_PROPERTY,         ICAL_LASTMODIFIED_PROPERTY};

// One entry per kind, in the order of kWrittenKinds, so two results line up index by index; an
// absent kind gives an empty byte array.
TaskPropertyLines writtenProperties(icalcomponent* todo) {
    TaskPropertyLines properties;
    for (const icalproperty_kind kind : kWrittenKinds) {
        QByteArray lines;
        for (icalproperty* property = icalcomponent_get_first_property(todo, kind); property;
             property = icalcomponent_get_next_property(todo, kind)) {
            // The _r call hands back a buffer the caller owns, hence icalmemory_free_buffer.
            char* text = icalproperty_as_ical_string_r(property);
            lines += text;
            icalmemory_free_buffer(text);
        }
        properties.append({QByteArray(icalproperty_kind_to_string(kind)), lines});
    }
    return properties;
}

Result<QByteArray> wholeText(icalcomponent* calendar) {
    char* text = icalcomponent_as_ical_string_r(calendar);
    if (!text) return unreadable(QStringLiteral("The task could not be written as iCalendar."));
    QByteArray result(text);
    icalmemory_free_buffer(text);
    return result;
}

// The data reads back with these fields, date stamp included.
bool readsAs(const QByteArray& data, const TaskFields& fields) {
    // Runs the same checks as reading a file, so text that fails them never counts as a match.
    const Result<ParsedFile> parsed = parseFile(data);
    if (!parsed) return false;
    const TaskFields read = decodeFields(parsed->todo, parsed->calendar.get());
    return read.uid == fields.uid && read.title == fields.title && read.notes == fields.notes &&
           read.priority == fields.priority && sameToTheSecond(read.completedDate, fields.completedDate) &&
           sameToTheSecond(read.dueDate, fields.dueDate) && sameToTheSecond(read.dateStamp, fields.dateStamp);
}

}  // namespace

Result<CalendarTask> CalendarTask::fromICalendarData(const QByteArray& data) {
    Result<ParsedFile> parsed = parseFile(data);
    if (!parsed) return parsed.error();
    const TaskFields fields = decodeFields(parsed->todo, parsed->calendar.get());
    CalendarTask task;
    task.m_uid = fields.uid;
    task.m_title = fields.title;
    task.m_notes = fields.notes;
    task.m_priority = fields.priority;
    task.m_completedDate = fields.completedDate;
    task.m_dueDate = fields.dueDate;
    task.m_dateStamp = fields.dateStamp;
    // The raw text is kept so that a later toICalendarData can patch it rather than rewrite it.
    task.m_source = data;
    return task;
}

Result<QByteArray> CalendarTask::toICalendarData(const QByteArray& base, const QDateTime& now) const {
    if (m_uid.isEmpty()) return unreadable(QStringLiteral("The task has no UID."));
    makeErrorsNonFatal();
    // One instant for DTSTAMP, LAST-MODIFIED and, on a new file, CREATED.
    const icaltimetype stamp = utcTime(now);
    TaskFields wanted;
    wanted.title = m_title;
    wanted.notes = m_notes;
    wanted.priority = m_priority;
    wanted.completedDate = m_completedDate;
    wanted.dueDate = m_dueDate;

    // An empty base means a new file.
    if (base.isEmpty()) {
        // Against the default TaskFields, any non-empty text, priority 1 to 9 and valid date
        // differs, so only those are written.
        const ComponentPtr calendar = newCalendar(m_uid, stamp);
        writeFields(icalcomponent_get_first_component(calendar.get(), ICAL_VTODO_COMPONENT), wanted, {},
                    stamp);
        return wholeText(calendar.get());
    }

    Result<ParsedFile> parsed = parseFile(base);
    if (!parsed) return parsed.error();
    const TaskFields current = decodeFields(parsed->todo, parsed->calendar.get());
    // A base file belonging to another uid is refused rather than overwritten.
    if (current.uid != m_uid) return foreign(QStringLiteral("The file holds another task."));
    const TaskPropertyLines before = writtenProperties(parsed->todo);
    writeFields(parsed->todo, wanted, current, stamp);
    const TaskPropertyLines after = writtenProperties(parsed->todo);
    TaskPropertyLines changed;
    // The two lists line up because both follow kWrittenKinds, so only kinds whose lines changed
    // are passed on.
    for (qsizetype index = 0; index < after.size(); ++index)
        if (after[index] != before[index]) changed.append(after[index]);
    const Result<QByteArray> patched = replaceTodoProperties(base, changed);
    // A file whose lines libical reads otherwise than they look (a stray carriage return inside a line,
    // say) is written whole, as libical writes what it read, with the changed fields.
    if (patched && readsAs(*patched, decodeFields(parsed->todo, parsed->calendar.get()))) return patched;
    return wholeText(parsed->calendar.get());
}

}  // namespace platform
