/*
 * Tracks the time spent on tasks through one running entry kept under a single key in the options
 * of the task's library. The entry is a map of the task's uid, the start time and the task's
 * actual time when timing began. Punching in closes any running entry into its task's actual time
 * and writes a new one. Punching out folds the elapsed time into this task and clears the entry,
 * and totalTimedInterval reads the live total in between. Both punch calls run inside a
 * TimeLogBracket, and the remaining methods convert actual time to and from text and set it
 * against the estimate.
 */
#include "model/task.h"

#include "language/date_additions.h"
#include "language/natural_language_time_interval_value_transformer.h"
#include "model/library.h"
#include "model/library_options.h"
#include "model/managed_object_context.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/undo/undo_manager.h"

#include <QTextCursor>

#include <algorithm>
#include <cmath>

namespace {

const QString kTimeLogEntry = QStringLiteral("timeLogEntry");
const QString kTaskUID = QStringLiteral("taskUID");
const QString kStartDate = QStringLiteral("startDate");
const QString kActualTimeAtStart = QStringLiteral("actualTimeAtStart");

// The running entry lives in the options of the task's own library.
TDLibraryOptions* optionsOf(const TDTask& task) {
    const TDLibrary* library = task.library();
    return library ? library->options() : nullptr;
}

// A task without a library, or no stored entry, gives an empty map, which callers take as nothing
// running.
QVariantMap timeLogEntry(const TDTask& task) {
    TDLibraryOptions* options = optionsOf(task);
    return options ? options->optionForKey(kTimeLogEntry).toMap() : QVariantMap();
}

// The time-log changes are bookkeeping of the clock, never steps the user can undo.
class TimeLogBracket final {
public:
    // Pending changes are processed before registration is turned off, so earlier edits are
    // processed with it still on. They are processed again before it is turned back on, so the
    // bracket's own edits are processed while it is off.
    explicit TimeLogBracket(platform::ManagedObjectContext* context)
        : m_context(context), m_undo(context ? context->undoManager() : nullptr) {
        if (m_context) m_context->processPendingChanges();
        if (m_undo) m_undo->disableUndoRegistration();
    }
    ~TimeLogBracket() {
        if (m_context) m_context->processPendingChanges();
        if (m_undo) m_undo->enableUndoRegistration();
    }
    TimeLogBracket(const TimeLogBracket&) = delete;
    TimeLogBracket& operator=(const TimeLogBracket&) = delete;

private:
    platform::ManagedObjectContext* m_context;
    platform::UndoManager* m_undo;
};

}  // namespace

void TDTask::setActualTime(double seconds) {
    // NaN or infinity is stored as 0.
    TDLibraryObject::setValue(QStringLiteral("actualTime"), std::isfinite(seconds) ? seconds : 0.0);
}

double TDTask::totalTimedInterval() const {
    const QVariantMap entry = timeLogEntry(*this);
    // With no entry, or another task's entry, the stored actual time is returned. Example: 600 s
    // at start and a start 90 s ago give 690. A start in the future counts as 0 elapsed.
    if (entry.isEmpty() || entry.value(kTaskUID).toString() != uid()) return actualTime();
    const QDateTime start = entry.value(kStartDate).toDateTime();
    const double elapsed =
        start.isValid() ? std::max<qint64>(0, start.msecsTo(TDClock::currentDateTime())) / 1000.0 : 0.0;
    return entry.value(kActualTimeAtStart).toDouble() + elapsed;
}

void TDTask::timeLogPunchIn() {
    TDLibraryOptions* options = optionsOf(*this);
    if (!options) {
        logWithLevel(TDLogError, "ERROR", "Cannot time a task outside an open library");
        return;
    }
    TimeLogBracket bracket(managedObjectContext());
    const QVariantMap entry = timeLogEntry(*this);
    if (!entry.isEmpty()) {
        // Closes the entry left running, on this task or another; one from the future is dropped.
        const QDateTime start = entry.value(kStartDate).toDateTime();
        const double elapsed = start.isValid() ? start.msecsTo(TDClock::currentDateTime()) / 1000.0 : 0.0;
        TDLibrary* library = this->library();
        TDTask* running = library ? library->taskWithUID(entry.value(kTaskUID).toString()) : nullptr;
        // A non-positive elapsed time (a start now or later, or an unreadable start) leaves the
        // running task as it was. An unknown uid only drops the entry.
        if (elapsed > 0 && running)
            running->setActualTime(entry.value(kActualTimeAtStart).toDouble() + elapsed);
    }
    // The base actual time is read only after the old entry is closed. The new entry replaces the
    // old one under the same key, so at most one task runs per library, and it is saved right
    // away.
    options->setOption(
        QVariantMap{
            {kTaskUID, uid()}, {kStartDate, TDClock::currentDateTime()}, {kActualTimeAtStart, actualTime()}},
        kTimeLogEntry);
    options->saveOptionsDictionary();
    setTiming(true);
}

void TDTask::timeLogPunchOut() {
    TDLibraryOptions* options = optionsOf(*this);
    if (!options) {
        logWithLevel(TDLogError, "ERROR", "Cannot time a task outside an open library");
        return;
    }
    TimeLogBracket bracket(managedObjectContext());
    // The total must be read before the entry is cleared below; after that it would return only
    // the stored actual time.
    if (timeLogEntry(*this).value(kTaskUID).toString() == uid())
        setActualTime(totalTimedInterval());
    else
        logWithLevel(TDLogError, "ERROR", "Did not find time log entry for the task punching out");
    setModifiedDate(TDClock::currentDateTime());
    // Cleared whichever task it names.
    options->setOption(QVariant(), kTimeLogEntry);
    options->saveOptionsDictionary();
    setTiming(false);
}

TDTimingRefusal TDTask::prepareForTiming() {
    // Closed tasks and tasks with subtasks are refused before any change. A task without a start
    // date gets the start of today.
    if (!isIncomplete()) return TDTimingRefusal::Closed;
    if (hasSubtasks()) return TDTimingRefusal::HasSubtasks;
    if (!startDate().isValid()) setStartDate(dates::dateAtStartOfDay(TDClock::currentDateTime()));
    return TDTimingRefusal::None;
}

double TDTask::actualToEstimatedTimeRatio() const {
    const double estimate = estimatedTime();
    // No estimate (0) gives 0 instead of dividing by zero; 5400 s against 3600 s gives 1.5.
    return estimate == 0 ? 0 : actualTime() / estimate;
}

QString TDTask::actualTimeString() const {
    return TDNaturalLanguageTimeIntervalValueTransformer::shared()->stringFromSeconds(actualTime());
}

void TDTask::setActualTimeString(const QString& text) {
    // Blank text clears the time, text the transformer cannot read leaves it unchanged, and a
    // negative result is stored as 0.
    if (text.trimmed().isEmpty()) {
        setActualTime(0);
        return;
    }
    const std::optional<double> seconds =
        TDNaturalLanguageTimeIntervalValueTransformer::shared()->secondsFromString(text);
    if (!seconds) return;
    setActualTime(*seconds > 0 ? *seconds : 0);
}

std::unique_ptr<QTextDocument> TDTask::actualTimeDisplayString() const {
    // Null when no time is recorded; otherwise the caller owns the document.
    if (actualTime() == 0) return nullptr;
    auto text = std::make_unique<QTextDocument>();
    QTextCursor cursor(text.get());
    cursor.insertText(actualTimeString());
    const double ratio = actualToEstimatedTimeRatio();
    // The percentage is added in grey only when there is an estimate: a ratio of 1.5 appends "
    // (150%)".
    if (ratio != 0) {
        QTextCharFormat grey;
        grey.setForeground(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
        cursor.insertText(QStringLiteral(" (%1%)").arg(QString::number(std::round(ratio * 100), 'f', 0)),
                          grey);
    }
    return text;
}
