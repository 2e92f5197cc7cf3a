// What a screen reader says of a task row: the state in words on the title cell, and a name for every
// cell, the empty ones included, read from the outline model's accessibility roles.
#include "taskviews/task_spoken_text.h"

#include "model/task.h"
#include "taskviews/task_row_facts.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/tasks_controller_fixture.h"

namespace {

// Builds row facts from positional values so each case fits on one line. The order is completed,
// canceled, pastDue, dueSoon, priority, notes, recurring. Any field not set here keeps what a
// default-constructed TDTaskRowFacts holds.
TDTaskRowFacts facts(bool completed, bool canceled, bool pastDue, bool dueSoon, qint64 priority,
                     const QString& notes, bool recurring) {
    TDTaskRowFacts made;
    made.completed = completed;
    made.canceled = canceled;
    made.pastDue = pastDue;
    made.dueSoon = dueSoon;
    made.priority = priority;
    made.notes = notes;
    made.recurring = recurring;
    return made;
}

TEST(TaskSpokenTextTest, TheStateSaysInWordsWhatTheRowShows) {
    // Each case pairs row facts and a sub-task summary with the exact phrase TDSpokenTaskState
    // must return for them.
    struct Case {
        TDTaskRowFacts facts;
        TDSpokenSubtasks subtasks;
        const char* spoken;
    };
    // Cases worth noting: notes of only spaces are not spoken as notes; a completed task that is
    // past due says nothing of being overdue; priority 0 adds no priority phrase while 2, 5 and 9
    // read High, Medium and Low; and with false as the third value of TDSpokenSubtasks the count
    // is spoken with neither "shown" nor "hidden".
    const Case cases[] = {
        {facts(false, false, false, false, 0, {}, false), {}, "Not completed"},
        {facts(false, false, true, true, 2, QStringLiteral("milk"), true),
         {3, true},
         "Not completed, overdue, High priority (2), has notes, repeats, 3 sub-tasks shown"},
        {facts(false, false, false, true, 5, QStringLiteral("  "), false),
         {1, false},
         "Not completed, due soon, Medium priority (5), 1 sub-task hidden"},
        // Done is done: a past due date is no longer news.
        {facts(true, false, true, false, 9, {}, false), {}, "Completed, Low priority (9)"},
        {facts(false, true, true, false, 0, {}, false), {2, false, false}, "Canceled, 2 sub-tasks"},
    };
    // Expected phrases are decoded as Latin-1, so they must keep to that character set.
    for (const Case& c : cases)
        EXPECT_EQ(TDSpokenTaskState(c.facts, c.subtasks), QString::fromLatin1(c.spoken));
}

// Each column has its own empty-cell phrase. A blank value counts as empty: priority 0, a null
// string, an invalid QVariant and a lone space all give a "No ..." name, while a date string that
// is not blank is spoken as it stands.
TEST(TaskSpokenTextTest, EveryCellHasANameEvenWhenItShowsNothing) {
    EXPECT_EQ(TDSpokenCellName(TDTaskColumn::Priority, 0), QStringLiteral("No priority"));
    EXPECT_EQ(TDSpokenCellName(TDTaskColumn::Priority, 1), QStringLiteral("High priority (1)"));
    EXPECT_EQ(TDSpokenCellName(TDTaskColumn::Task, QString()), QStringLiteral("Untitled task"));
    EXPECT_EQ(TDSpokenCellName(TDTaskColumn::Start, QVariant()), QStringLiteral("No start date"));
    EXPECT_EQ(TDSpokenCellName(TDTaskColumn::Due, QStringLiteral(" ")), QStringLiteral("No due date"));
    EXPECT_EQ(TDSpokenCellName(TDTaskColumn::Estimate, QString()), QStringLiteral("No estimate"));
    EXPECT_EQ(TDSpokenCellName(TDTaskColumn::Due, QStringLiteral("Dec 24, 2026")),
              QStringLiteral("Dec 24, 2026"));
}

// An empty subclass that only gives these model tests their own suite name over the shared
// controller fixture.
class TaskTreeModelSpeechTest : public taskviewstest::TasksControllerTest {};

TEST_F(TaskTreeModelSpeechTest, TheTitleCellCarriesTheTitleTheStateAndTheCheckbox) {
    TDList* work = newList(QStringLiteral("Work"));
    TDTask* report = addTask(work, QStringLiteral("Write report"));
    addSubtask(report, QStringLiteral("Outline"));
    TDTask* call = addTask(work, QStringLiteral("Call Sam"));
    call->setPriority(1);
    call->setCompleted(true);
    // The new tasks are processed before the controller is grouped on the list and before any
    // model is built over it.
    processChanges();
    controller->setGroup(work);
    TDTaskTreeModel model(controller.get());

    // siblingAtColumn pins the title column, whatever column indexForItem hands back.
    const QModelIndex reportTitle =
        model.indexForItem(TDTaskRowItem::task(report)).siblingAtColumn(TDTaskTreeModel::TaskColumn);
    const QModelIndex callTitle =
        model.indexForItem(TDTaskRowItem::task(call)).siblingAtColumn(TDTaskTreeModel::TaskColumn);
    // The accessible text is the bare title. The state in words goes in the description role
    // instead.
    EXPECT_EQ(reportTitle.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Write report"));
    // Whether the sub-tasks are shown is the outline's to say.
    EXPECT_EQ(reportTitle.data(Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("Not completed, 1 sub-task shown"));
    // Collapsing the report in the fixture's outline turns "shown" into "hidden" when the same
    // index is read again, with no new model and no processChanges, so the description is built at
    // each read.
    outline.collapsed.insert(report);
    EXPECT_EQ(reportTitle.data(Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("Not completed, 1 sub-task hidden"));
    EXPECT_EQ(callTitle.data(Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("Completed, High priority (1)"));
    // The title cell is checkable, and its check state follows completion: Checked for the
    // completed task, Unchecked for the open one.
    EXPECT_TRUE(model.flags(callTitle) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(callTitle.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(reportTitle.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // The other cells read their values, the list on every row, and what an empty one lacks.
    EXPECT_EQ(callTitle.siblingAtColumn(TDTaskTreeModel::PriorityColumn).data(Qt::AccessibleTextRole),
              QStringLiteral("High priority (1)"));
    EXPECT_EQ(callTitle.siblingAtColumn(TDTaskTreeModel::ListColumn).data(Qt::AccessibleTextRole),
              QStringLiteral("Work"));
    // The second task has no due date, so its due cell is named by the empty-cell phrase rather
    // than left blank.
    EXPECT_EQ(callTitle.siblingAtColumn(TDTaskTreeModel::DueColumn).data(Qt::AccessibleTextRole),
              QStringLiteral("No due date"));
    // The due cell has no check state at all, an invalid QVariant rather than Unchecked, and it is
    // not user checkable either.
    EXPECT_FALSE(callTitle.siblingAtColumn(TDTaskTreeModel::DueColumn).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model.flags(callTitle.siblingAtColumn(TDTaskTreeModel::DueColumn)) &
                 Qt::ItemIsUserCheckable);
}

}  // namespace
