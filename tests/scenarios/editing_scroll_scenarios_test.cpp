// Up and Down while a title is edited: a row that lies out of sight comes to the middle of the outline,
// so the rows after it show too, instead of being edited on the outline's edge.

#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QScrollBar>

#include <cstdlib>

namespace scenario {
namespace {

class EditingScrollScenario : public ScenarioTest {
protected:
    QString titleOfRow(int row) const {
        const TDTask* task = outline().itemAtRow(row).data(TDTaskTreeModel::TaskRole).value<TDTask*>();
        return task ? task->title() : QString();
    }
    // The first or the last row the outline shows whole.
    int edgeRowInSight(bool last) const {
        const QRect visible = outline().viewport()->rect();
        int found = -1;
        for (int row = 0; row < outline().numberOfRows(); ++row) {
            if (!visible.contains(outline().rectOfRow(row))) continue;
            if (!last) return row;
            found = row;
        }
        return found;
    }
};

TEST_F(EditingScrollScenario, UpAndDownIntoARowOutOfSightBringItToTheMiddle) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* rows = seed.list(QStringLiteral("Rows"));
        for (int i = 1; i <= 80; ++i) seed.task(rows, QStringLiteral("Row %1").arg(i));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Rows"));
    struct Move {
        const char* name;
        Qt::Key key;
    };
    for (const Move move : {Move{"down", Qt::Key_Down}, Move{"up", Qt::Key_Up}}) {
        SCOPED_TRACE(move.name);
        const bool down = move.key == Qt::Key_Down;
        // Down from the last row in sight; Up from the first, the list scrolled to its end.
        outline().verticalScrollBar()->setValue(down ? 0 : outline().verticalScrollBar()->maximum());
        settle();
        const int from = edgeRowInSight(down);
        ASSERT_GT(from, 0);
        click(titleOfRow(from));
        press(Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(qobject_cast<TDTaskTitleTextView*>(focusedWidget())) << focusedWidgetName().toStdString();
        press(move.key);

        ASSERT_TRUE(qobject_cast<TDTaskTitleTextView*>(focusedWidget())) << focusedWidgetName().toStdString();
        const int to = from + (down ? 1 : -1);
        EXPECT_EQ(outline().rowForItem(outline().selectedItem()), to);
        const QRect row = outline().rectOfRow(to);
        const int middle = outline().viewport()->rect().center().y();
        EXPECT_LE(std::abs(row.center().y() - middle), row.height())
            << titleOfRow(to).toStdString() << " is edited at " << row.y() << " of "
            << outline().viewport()->height();
        const QRect editor(focusedWidget()->mapToGlobal(QPoint(0, 0)), focusedWidget()->size());
        EXPECT_TRUE(editor.intersects(QRect(outline().viewport()->mapToGlobal(row.topLeft()), row.size())))
            << "the editor is not on its row";
        screenshot(QStringLiteral("editing_%1_into_a_row_out_of_sight").arg(QLatin1String(move.name)));
        press(Qt::Key_Escape);
    }
}

}  // namespace
}  // namespace scenario
