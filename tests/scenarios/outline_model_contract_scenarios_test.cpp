// The outline's item model tells its views of every row it inserts, removes or moves, under the parent
// that holds the row at that moment. Here Today's sections trade tasks as they are completed, and a child
// is then added to a task that came back to its section: the model tester (on throughout the scenarios)
// and Qt's own warnings judge the signals, and the rows the outline shows are the model's rows.
#include "app/gui/main_window.h"
#include "model/group.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"
#include "tests/scenarios/scenario_test.h"

#include <algorithm>

namespace scenario {
namespace {

class OutlineModelContractScenario : public ScenarioTest {
protected:
    TDTasksController& tasks() const { return window().tasksViewController().tasksController(); }
    static QStringList titles(const QList<TDTask*>& tasks) {
        QStringList titles;
        for (const TDTask* task : tasks) titles << task->title();
        return titles;
    }
    // The rows the outline lays out, top to bottom, as shownRows() names them from the model.
    QStringList laidOutRows() const {
        QStringList lines;
        const TDTasksView& view = outline();
        const TDTaskTreeModel& model = view.treeModel();
        for (QModelIndex index = view.indexAt(QPoint(1, 1)); index.isValid();
             index = view.indexBelow(index)) {
            const QModelIndex row = index.siblingAtColumn(0);
            int level = 0;
            for (QModelIndex above = row.parent(); above.isValid(); above = above.parent())
                if (model.itemForIndex(above).kind == TDTaskRowItem::Kind::Task) ++level;
            lines << shownRowLine(row, level);
        }
        return lines;
    }
};

// Typed into Today's outline, a title is a run of its keys: Space completes the selected task, w and s
// move it, k goes up, l opens it. Both tasks end up in "Completed today"; Shift+Return then gives the
// selected one a child, which brings it back to "Due today". Its old row under "Due today" had gone
// with the section, yet the model kept following its subtasks from there and told of the new child
// under a row it no longer held: Qt warned "endInsertRows: Invalid index" and the rows below shifted.
TEST_F(OutlineModelContractScenario, AChildAddedToATaskThatChangedSectionsIsTheOnlyNewRow) {
    seedLibrary([](LibrarySeed& seed) {
        TDTask* shirts =
            seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Pick up the shirts"));
        shirts->setDueDate(QDateTime(QDate(2026, 12, 9), QTime(0, 0)));
        TDGroup* reports = seed.list(QStringLiteral("Reports"));
        TDTask* summary = seed.task(reports, QStringLiteral("Write the summary"));
        summary->setStartDate(QDateTime(QDate(2026, 12, 8), QTime(0, 0)));
        summary->setDueDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
        seed.task(reports, QStringLiteral("Check the figures"), summary);
    });
    launch();
    press(Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(shownGroup(), QStringLiteral("Today"));
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    ASSERT_EQ(shownRows(),
              (QStringList{QStringLiteral("## Due today"), QStringLiteral("Pick up the shirts"),
                           QStringLiteral("## Still working on"), QStringLiteral("Write the summary")}));

    type(QStringLiteral("Read: Weekly notes"));
    QStringList completed = shownRows();
    std::sort(completed.begin(), completed.end());
    EXPECT_EQ(completed,
              (QStringList{QStringLiteral("## Completed today"), QStringLiteral("Pick up the shirts"),
                           QStringLiteral("Write the summary")}));
    EXPECT_EQ(titles(tasks().selection()), QStringList{QStringLiteral("Pick up the shirts")});
    EXPECT_EQ(takeModelReports(), QStringList()) << "while typing into the outline";

    press(Qt::Key_Escape);
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(takeModelReports(), QStringList()) << "when the child was added";
    const QStringList rows{QStringLiteral("## Due today"), QStringLiteral("Pick up the shirts"),
                           QStringLiteral("  "), QStringLiteral("## Completed today"),
                           QStringLiteral("Write the summary")};
    EXPECT_EQ(shownRows(), rows);
    EXPECT_EQ(laidOutRows(), rows) << "the outline lays out other rows than the model holds";

    type(QStringLiteral("Fold them"));
    press(Qt::Key_Return);
    waitForSave();
    const std::optional<StoredTask> child = storedLibrary().task(QStringLiteral("Fold them"));
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(child->parent, QStringLiteral("Pick up the shirts"));
    EXPECT_EQ(takeModelReports(), QStringList());
}

}  // namespace
}  // namespace scenario
