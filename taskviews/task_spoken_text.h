#pragma once

#include "taskviews/task_cell_values.h"

#include <QString>
#include <QVariant>

struct TDTaskRowFacts;

// What a screen reader says of the outline's and the cards' cells: a name for every cell, the empty
// ones included, and for a task's title its state in words, as the row's look shows it to the eye.

// How many sub-tasks a task has, and where they can fold, whether they are shown (expanded).
struct TDSpokenSubtasks {
    qsizetype count = 0;
    bool shown = false;
    bool foldable = true;
};

// "No priority", or the priority's band and number: "High priority (1)".
QString TDSpokenPriority(qint64 priority);
// "Not completed, overdue, High priority (2), has notes, repeats, 3 sub-tasks shown".
QString TDSpokenTaskState(const TDTaskRowFacts& facts, const TDSpokenSubtasks& subtasks);
// A cell's name from the value it shows: the priority in words, the title ("Untitled task" when
// blank), an empty date or estimate as "No due date" and so on.
QString TDSpokenCellName(TDTaskColumn column, const QVariant& shown);
