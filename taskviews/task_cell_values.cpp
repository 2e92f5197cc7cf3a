/*
 * Turns tasks and sections into the values and looks of the outline's cells, and writes edited
 * cells back to the task. Values become text through named value transformers, and typed text is
 * read back through the same transformers. TDTaskCellReadsText and TDSetTaskCellValue share
 * estimateFromValue and dateFromValue, so they agree on what counts as readable. Section rows show
 * the sum of their tasks' estimates or the earliest of their dates, and the dressing functions
 * return flags that a delegate turns into fonts and colours.
 */
#include "taskviews/task_cell_values.h"

#include "foundation/localized_string.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "model/task_classifier.h"
#include "platform/transformers/value_transformer.h"
#include "platform/undo/undo_manager.h"

#include <optional>

namespace {

QVariant nullable(const QDateTime& date) {
    // An invalid date becomes a null QVariant, which is what the transformers get for "no date".
    return date.isValid() ? QVariant(date) : QVariant();
}

QVariant transformed(const QString& name, const QVariant& value) {
    const auto transformer = platform::valueTransformerForName(name);
    // Null when no transformer is registered under the name.
    return transformer ? transformer->transformedValue(value) : QVariant();
}

// Null for text that names nothing the transformer reads.
QVariant reverseTransformed(const QString& name, const QString& text) {
    const auto transformer = platform::valueTransformerForName(name);
    return transformer ? transformer->reverseTransformedValue(text) : QVariant();
}

bool isText(const QVariant& value) {
    // Only a QString counts as text; dates and numbers picked elsewhere take the non-text paths.
    return value.typeId() == QMetaType::QString;
}

void nameUndoAction(TDTask* task, const QString& name) {
    if (platform::UndoManager* undoManager = task->undoManager()) undoManager->setActionName(name);
}

bool setTitle(TDTask* task, const QVariant& value) {
    // A non-text value becomes an empty title; every U+200B character is removed before the
    // comparisons.
    QString title = isText(value) ? value.toString() : QString();
    title.remove(QChar(0x200B));
    // A missing title and an empty one are the same edit.
    if (task->title().isEmpty() && title.isEmpty()) return false;
    if (task->title() == title) return false;
    task->setTitle(title);
    // The classifier learns only after a real change, so it never learns from an unchanged title.
    if (TDLibrary* library = task->library())
        if (TDTaskClassifier* classifier = library->taskClassifier()) classifier->learnFromTask(task);
    nameUndoAction(task, TDLocalizedString("Edit Task"));
    return true;
}

// The seconds an edit asks for; none when the text is no duration.
std::optional<double> estimateFromValue(const QVariant& value) {
    // A non-text value is taken as a number, and an invalid QVariant as 0 seconds: a clearing.
    if (!isText(value)) return value.isValid() ? value.toDouble() : 0.0;
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return 0.0;
    const QVariant seconds = reverseTransformed(QStringLiteral("TDNaturalLanguageTimeInterval"), text);
    // Unreadable text gives nullopt, so setEstimate returns false and the old estimate stays.
    if (!seconds.isValid()) return std::nullopt;
    return seconds.toDouble();
}

bool setEstimate(TDTask* task, const QVariant& value) {
    // A calculated estimate is never overwritten; TDIsTaskCellEditable refuses the same case.
    if (task->estimatedTimeIsCalculated()) return false;
    const std::optional<double> seconds = estimateFromValue(value);
    // The same number of seconds counts as no edit, so no undo action is named.
    if (!seconds || *seconds == task->estimatedTime()) return false;
    task->setEstimatedTime(*seconds);
    nameUndoAction(task, TDLocalizedString("Change Estimated Time"));
    return true;
}

// The date an edit asks for (invalid: none); nothing when the text is no date.
std::optional<QDateTime> dateFromValue(const QVariant& value) {
    // A non-text variant goes through toDateTime; if it cannot convert, the result is an invalid
    // date, which clears.
    if (!isText(value)) return value.toDateTime();
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return QDateTime();
    const QVariant date = reverseTransformed(QStringLiteral("TDNaturalLanguageFutureDate"), text);
    if (!date.isValid()) return std::nullopt;
    return date.toDateTime();
}

bool setDate(TDTask* task, TDTaskColumn column, const QVariant& value) {
    const std::optional<QDateTime> date = dateFromValue(value);
    if (!date) return false;
    const bool start = column == TDTaskColumn::Start;
    const QDateTime old = start ? task->startDate() : task->dueDate();
    // Clearing a date that is already empty is not an edit.
    if (!old.isValid() && !date->isValid()) return false;
    if (old == *date) return false;
    if (start) {
        task->setStartDate(*date);
        nameUndoAction(task, TDLocalizedString("Change Start Date"));
    } else {
        task->setDueDate(*date);
        nameUndoAction(task, TDLocalizedString("Change Due Date"));
    }
    return true;
}

QVariant sectionEstimate(TDOrderedCollection* section, const TDSectionCellContext& context) {
    // A list shows its own total summary on its row, but a sorting section of a list shows
    // nothing.
    if (context.group && context.group->isList()) {
        if (context.isSortingSection) return {};
        return context.group->totalEstimatedTimeSummary();
    }
    double seconds = 0;
    bool comprehensive = true;
    // Sums every task's displayed total; one task that is not comprehensive marks the whole sum.
    // Tasks of 3600 and 1800 seconds, one of them not comprehensive, give the text for 5400
    // seconds followed by '+'.
    for (TDTask* task : section->objectsAs<TDTask>()) {
        seconds += task->totalEstimatedTimeDisplayNumber();
        comprehensive = comprehensive && task->totalEstimatedTimeComprehensive();
    }
    const QString text = transformed(QStringLiteral("TDNaturalLanguageTimeInterval"), seconds).toString();
    // Empty text gets no '+'.
    if (comprehensive || text.isEmpty()) return text;
    return QString(text + QLatin1Char('+'));
}

QVariant sectionDate(TDOrderedCollection* section, TDTaskColumn column, const TDSectionCellContext& context) {
    TDGroup* group = context.group;
    // Today and Upcoming sections show no dates, and neither do the sorting sections of a list.
    if (group && (group->isTodayGroup() || group->isUpcomingGroup())) return {};
    if (group && group->isList() && context.isSortingSection) return {};
    const bool start = column == TDTaskColumn::Start;
    if (group && group->isFolder()) {
        // In a folder each section stands for a group, whose own earliest date is shown; any other
        // section object shows nothing.
        if (auto* list = dynamic_cast<TDGroup*>(section->object()))
            return TDDateCellText(start ? list->earliestStartDate() : list->earliestDueDate(),
                                  context.datesAsIntervals);
        return {};
    }
    QDateTime earliest;
    // Invalid dates are skipped; when every date is invalid, earliest stays invalid and the
    // transformer gets null.
    for (TDTask* task : section->objectsAs<TDTask>()) {
        const QDateTime date = start ? task->earliestStartDate() : task->earliestDueDate();
        if (date.isValid() && (!earliest.isValid() || date < earliest)) earliest = date;
    }
    return TDDateCellText(earliest, context.datesAsIntervals);
}

}  // namespace

// Interval text comes from the days-from-today transformer, plain text from the date transformer.
QVariant TDDateCellText(const QDateTime& date, bool asInterval) {
    return transformed(asInterval ? QStringLiteral("TDNaturalLanguageDaysFromToday")
                                  : QStringLiteral("TDNaturalLanguageDate"),
                       nullable(date));
}

QVariant TDTaskCellValue(TDTask* task, TDTaskColumn column, TDTask* taskAbove, bool datesAsIntervals) {
    switch (column) {
        case TDTaskColumn::List: {
            TDList* list = task->list();
            // Repeated lists on consecutive rows are shown once: a task in the same list as the
            // row above gets null.
            if (!list || (taskAbove && taskAbove->list() == list)) return {};
            return list->title();
        }
        case TDTaskColumn::Priority:
            return task->priority();
        case TDTaskColumn::Task:
            return task->title();
        case TDTaskColumn::Start:
            return TDDateCellText(task->startDate(), datesAsIntervals);
        case TDTaskColumn::Due:
            return TDDateCellText(task->dueDate(), datesAsIntervals);
        case TDTaskColumn::Estimate:
            return task->totalEstimatedTimeDisplayString();
    }
    // Reached only for a value outside the enum.
    return {};
}

QVariant TDSectionCellValue(TDOrderedCollection* section, TDTaskColumn column,
                            const TDSectionCellContext& context) {
    switch (column) {
        case TDTaskColumn::Task: {
            // An empty section title falls back to the title of the group the section stands for,
            // then to an empty string (not null).
            if (!section->title().isEmpty()) return section->title();
            if (auto* group = dynamic_cast<TDGroup*>(section->object())) return group->title();
            return QString();
        }
        case TDTaskColumn::Start:
        case TDTaskColumn::Due:
            return sectionDate(section, column, context);
        case TDTaskColumn::Estimate:
            return sectionEstimate(section, context);
        case TDTaskColumn::List:
        case TDTaskColumn::Priority:
            break;
    }
    return {};
}

// Title and dates are always editable; list and priority never are.
bool TDIsTaskCellEditable(const TDTask* task, TDTaskColumn column) {
    switch (column) {
        case TDTaskColumn::Task:
        case TDTaskColumn::Start:
        case TDTaskColumn::Due:
            return true;
        case TDTaskColumn::Estimate:
            return !task->estimatedTimeIsCalculated();
        case TDTaskColumn::List:
        case TDTaskColumn::Priority:
            break;
    }
    return false;
}

bool TDSetTaskCellValue(TDTask* task, TDTaskColumn column, const QVariant& value) {
    switch (column) {
        case TDTaskColumn::Task:
            return setTitle(task, value);
        case TDTaskColumn::Estimate:
            return setEstimate(task, value);
        case TDTaskColumn::Start:
        case TDTaskColumn::Due:
            return setDate(task, column, value);
        case TDTaskColumn::List:
        case TDTaskColumn::Priority:
            break;
    }
    return false;
}

// Columns that do not parse text return true, so any title is accepted; only dates and durations
// can be refused, and empty text passes as a clearing.
bool TDTaskCellReadsText(TDTaskColumn column, const QString& text) {
    switch (column) {
        case TDTaskColumn::Estimate:
            return estimateFromValue(text).has_value();
        case TDTaskColumn::Start:
        case TDTaskColumn::Due:
            return dateFromValue(text).has_value();
        case TDTaskColumn::List:
        case TDTaskColumn::Priority:
        case TDTaskColumn::Task:
            break;
    }
    return true;
}

TDCellDressings TDTaskCellDressing(const TDTask* task, TDTaskColumn column) {
    // The priority box draws itself.
    if (column == TDTaskColumn::Priority) return TDCellDressing::None;
    // A completed or canceled task gets Done alone, whatever its dates.
    if (task->isCompleted() || task->isCanceled()) return TDCellDressing::Done;
    switch (column) {
        case TDTaskColumn::Task:
            // A single flag in the title column: past due wins over due soon, which wins over past
            // start.
            if (task->isPastDue()) return TDCellDressing::PastDue;
            if (task->isDueSoon()) return TDCellDressing::DueSoon;
            if (task->isPastStart()) return TDCellDressing::PastStart;
            return TDCellDressing::None;
        case TDTaskColumn::Start: {
            // The start column can combine Calculated with PastStart.
            TDCellDressings dressing;
            if (task->startDateIsCalculated()) dressing |= TDCellDressing::Calculated;
            if (task->isPastStart()) dressing |= TDCellDressing::PastStart;
            return dressing;
        }
        case TDTaskColumn::Due:
            if (task->isPastDue()) return TDCellDressing::PastDue;
            if (task->isDueSoon()) return TDCellDressing::DueSoon;
            return task->dueDateIsCalculated() ? TDCellDressing::Calculated : TDCellDressing::None;
        case TDTaskColumn::Estimate:
            return task->estimatedTimeIsCalculated() ? TDCellDressing::Calculated : TDCellDressing::None;
        case TDTaskColumn::List:
        case TDTaskColumn::Priority:
            break;
    }
    return TDCellDressing::None;
}

TDCellDressings TDSectionCellDressing(TDTaskColumn column, const TDSectionCellContext& context) {
    switch (column) {
        // Section rows always dress their dates and estimate as Calculated; only the title column
        // depends on the context.
        case TDTaskColumn::Task:
            return context.usesListHeader ? TDCellDressing::SectionTitle | TDCellDressing::ListHeader
                                          : TDCellDressings(TDCellDressing::SectionTitle);
        case TDTaskColumn::Start:
        case TDTaskColumn::Due:
        case TDTaskColumn::Estimate:
            return TDCellDressing::Calculated;
        case TDTaskColumn::List:
        case TDTaskColumn::Priority:
            break;
    }
    return TDCellDressing::None;
}
