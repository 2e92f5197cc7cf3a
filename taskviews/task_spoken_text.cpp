#include "taskviews/task_spoken_text.h"

#include "taskviews/task_row_facts.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TDSpokenText", text);
}

}  // namespace

QString TDSpokenPriority(qint64 priority) {
    // Priority 1 is the most urgent; the bands follow the Task menu's High, Medium and Low items.
    if (priority <= 0) return tr("No priority");
    if (priority <= 3) return tr("High priority (%1)").arg(priority);
    if (priority <= 6) return tr("Medium priority (%1)").arg(priority);
    return tr("Low priority (%1)").arg(priority);
}

QString TDSpokenTaskState(const TDTaskRowFacts& facts, const TDSpokenSubtasks& subtasks) {
    QStringList parts;
    if (facts.canceled)
        parts << tr("Canceled");
    else
        parts << (facts.completed ? tr("Completed") : tr("Not completed"));
    const bool open = !facts.completed && !facts.canceled;
    if (open && facts.pastDue)
        parts << tr("overdue");
    else if (open && facts.dueSoon)
        parts << tr("due soon");
    if (facts.priority > 0) parts << TDSpokenPriority(facts.priority);
    if (!facts.notes.trimmed().isEmpty()) parts << tr("has notes");
    if (facts.recurring) parts << tr("repeats");
    if (subtasks.count > 0) {
        const QString count = subtasks.count == 1 ? tr("1 sub-task") : tr("%1 sub-tasks").arg(subtasks.count);
        if (!subtasks.foldable)
            parts << count;
        else
            parts << (subtasks.shown ? tr("%1 shown").arg(count) : tr("%1 hidden").arg(count));
    }
    return parts.join(QLatin1String(", "));
}

QString TDSpokenCellName(TDTaskColumn column, const QVariant& shown) {
    if (column == TDTaskColumn::Priority) return TDSpokenPriority(shown.toLongLong());
    const QString text = shown.toString().trimmed();
    if (!text.isEmpty()) return text;
    switch (column) {
        case TDTaskColumn::List:
            return tr("No list");
        case TDTaskColumn::Task:
            return tr("Untitled task");
        case TDTaskColumn::Start:
            return tr("No start date");
        case TDTaskColumn::Due:
            return tr("No due date");
        case TDTaskColumn::Estimate:
            return tr("No estimate");
        case TDTaskColumn::Priority:
            break;
    }
    return {};
}
