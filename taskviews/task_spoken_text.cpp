/*
 * Turns a task row's facts and a cell's shown value into the words a screen reader speaks.
 * TDSpokenTaskState joins phrases for completion, urgency, priority, notes, recurrence and
 * sub-tasks with commas. TDSpokenCellName gives each column a fallback name when its value is
 * blank. Both use TDSpokenPriority for the priority wording.
 */
#include "taskviews/task_spoken_text.h"

#include "foundation/localized_string.h"
#include "taskviews/task_row_facts.h"

#include <QStringList>

QString TDSpokenPriority(qint64 priority) {
    // Priority 1 is the most urgent; the bands follow the Task menu's High, Medium and Low items.
    if (priority <= 0) return TDLocalizedString("No priority");
    // The bands are 1 to 3 High, 4 to 6 Medium and 7 upward Low, so 5 gives "Medium priority (5)"
    // and 9 gives "Low priority (9)".
    if (priority <= 3) return TDLocalizedString("High priority (%1)").arg(priority);
    if (priority <= 6) return TDLocalizedString("Medium priority (%1)").arg(priority);
    return TDLocalizedString("Low priority (%1)").arg(priority);
}

QString TDSpokenTaskState(const TDTaskRowFacts& facts, const TDSpokenSubtasks& subtasks) {
    QStringList parts;
    if (facts.canceled)
        parts << TDLocalizedString("Canceled");
    else
        parts << (facts.completed ? TDLocalizedString("Completed") : TDLocalizedString("Not completed"));
    // Urgency is spoken only for open tasks: a completed task that is past due says "Completed"
    // with no "overdue".
    const bool open = !facts.completed && !facts.canceled;
    // When both flags are set, overdue wins and due soon is not spoken.
    if (open && facts.pastDue)
        parts << TDLocalizedString("overdue");
    else if (open && facts.dueSoon)
        parts << TDLocalizedString("due soon");
    if (facts.priority > 0) parts << TDSpokenPriority(facts.priority);
    if (!facts.notes.trimmed().isEmpty()) parts << TDLocalizedString("has notes");
    if (facts.recurring) parts << TDLocalizedString("repeats");
    if (subtasks.count > 0) {
        const QString count = subtasks.count == 1 ? TDLocalizedString("1 sub-task")
                                                  : TDLocalizedString("%1 sub-tasks").arg(subtasks.count);
        // Sub-tasks that cannot fold are spoken as a bare count, "3 sub-tasks", with no shown or
        // hidden state.
        if (!subtasks.foldable)
            parts << count;
        else
            parts << (subtasks.shown ? TDLocalizedString("%1 shown").arg(count)
                                     : TDLocalizedString("%1 hidden").arg(count));
    }
    return parts.join(QLatin1String(", "));
}

QString TDSpokenCellName(TDTaskColumn column, const QVariant& shown) {
    // Priority is handled before the blank test because its value is a number; 0 speaks "No
    // priority" rather than an empty name.
    if (column == TDTaskColumn::Priority) return TDSpokenPriority(shown.toLongLong());
    const QString text = shown.toString().trimmed();
    if (!text.isEmpty()) return text;
    switch (column) {
        case TDTaskColumn::List:
            return TDLocalizedString("No list");
        case TDTaskColumn::Task:
            return TDLocalizedString("Untitled task");
        case TDTaskColumn::Start:
            return TDLocalizedString("No start date");
        case TDTaskColumn::Due:
            return TDLocalizedString("No due date");
        case TDTaskColumn::Estimate:
            return TDLocalizedString("No estimate");
        // Priority has already returned above; it is listed so the switch names the column.
        case TDTaskColumn::Priority:
            break;
    }
    // Reached for any column value the switch does not name, giving an empty name.
    return {};
}
