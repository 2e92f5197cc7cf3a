/*
 * Checks which part of a task row the outline's pointer tracking reports as the pointer moves, and
 * that the painted viewport agrees with it. The fixture shows a list of three tasks in an outline
 * inside an active window. Helpers turn a task into its model index, its checkbox frame as the
 * task cell lays it out, and its priority cell rectangle. shown() grabs the viewport and reads
 * pixels inside two of those rectangles to decide what is drawn. The first test walks a table of
 * pointer positions; the second shows that an inactive window tracks nothing.
 */
#include "language/natural_language_value_transformers.h"
#include "model/task.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/tasks_controller_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using taskviewstest::TasksControllerTest;

// A list with a past-due task, a timed task and a plain one without priority, shown in a real outline
// in an active window; the pointer is moved over it as a person would.
class TasksViewTrackingTest : public TasksControllerTest {
protected:
    void SetUp() override {
        TasksControllerTest::SetUp();
        registerNaturalLanguageValueTransformers();
        TDList* list = newList(QStringLiteral("Chores"));
        late = addTask(list, QStringLiteral("Pay the rent"));
        late->setDueDate(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        timing = addTask(list, QStringLiteral("Write the report"));
        timing->setTiming(true);
        plain = addTask(list, QStringLiteral("Sort the post"));
        // The pending changes are processed before the model is built, so the model starts from a
        // list that already holds all three tasks with their due date and timing.
        processChanges();
        model = std::make_unique<TDTaskTreeModel>(controller.get());
        view = std::make_unique<TDTasksView>(*controller, *model);
        view->setWindowContext(&window);
        controller->setPresentation(view.get());
        controller->setMode(TDTasksMode::Outline);
        controller->setGroup(list);
        // Presentation, mode and group are all set before this second pass, so the outline is
        // filled in one go.
        processChanges();
        view->resize(720, 420);
        view->show();
        view->activateWindow();
        // Tracking depends on the window being active, as the second test shows, so the fixture
        // stops here if activation never happens.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // Forces the layout now, so that visualRect returns laid-out rectangles rather than empty
        // ones.
        view->doItemsLayout();
    }

    void TearDown() override {
        // The controller is detached from the view before the view is destroyed, and the view goes
        // before the model it shows, so neither one outlives what it points at.
        controller->setPresentation(nullptr);
        view.reset();
        model.reset();
        TasksControllerTest::TearDown();
    }

    QModelIndex indexOf(TDTask* task, int column) const {
        // The model indexes the task's row; siblingAtColumn moves that index to the requested
        // column on the same row.
        return model->indexForItem(TDTaskRowItem::task(task)).siblingAtColumn(column);
    }

    // Asks the task column's delegate for the row layout with the same rectangle and widget the
    // cell is painted with, so the frame is exactly where the checkbox is drawn.
    QRect checkboxFrame(TDTask* task) const {
        const QModelIndex index = indexOf(task, TDTaskTreeModel::TaskColumn);
        QStyleOptionViewItem option;
        option.rect = view->visualRect(index);
        option.widget = view.get();
        auto* cell = qobject_cast<TDTaskCell*>(view->itemDelegateForColumn(TDTaskTreeModel::TaskColumn));
        return cell->rowLayout(option, index).checkboxFrame.toRect();
    }

    QRect priorityCell(TDTask* task) const {
        return view->visualRect(indexOf(task, TDTaskTreeModel::PriorityColumn));
    }

    // What the viewport shows: the late task's checkbox as its box (not the red icon), and the plain
    // task's empty priority cell with its grey "!" outline.
    struct Shown {
        bool lateBox;
        bool plainPriorityHint;
    };
    // The checkbox test takes the largest red-minus-green gap over the late task's frame; a pixel
    // of (220, 40, 40) gives 180, so any strongly red pixel pushes it past 40 and means the icon
    // is drawn instead of the box. The priority cell is shrunk by 1 pixel on the left, 2 at the
    // top, 1 on the right and 3 at the bottom, and more than 10 pixels whose red is below 200
    // count as the outline being drawn.
    Shown shown() const {
        const QImage image = view->viewport()->grab().toImage();
        int colourful = 0;
        const QRect box = checkboxFrame(late);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                colourful = qMax(colourful, qAbs(pixel.red() - pixel.green()));
            }
        int dark = 0;
        const QRect cell = priorityCell(plain).adjusted(1, 2, -1, -3);
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (image.pixelColor(x, y).red() < 200) ++dark;
        return {colourful<40, dark> 10};
    }

    TDTask* late = nullptr;
    TDTask* timing = nullptr;
    TDTask* plain = nullptr;
    std::unique_ptr<TDTaskTreeModel> model;
    std::unique_ptr<TDTasksView> view;
};

TEST_F(TasksViewTrackingTest, OnlyTheCheckboxAndPriorityAreasTrackThePointer) {
    // The hidden list column keeps the column layout that the rectangles below are measured in.
    ASSERT_TRUE(view->isColumnHidden(TDTaskTreeModel::ListColumn));
    const QRect lateBox = checkboxFrame(late);
    // The frame is 23 by 18, yet the cases show that only its first 18 columns track: a point 17
    // columns in is tracked and one 18 columns in is not, though both lie inside the frame.
    ASSERT_EQ(lateBox.size(), QSize(23, 18));
    const QRect plainBox = checkboxFrame(plain);
    const QRect timingBox = checkboxFrame(timing);
    const QRect plainPriority = priorityCell(plain);
    const QRect latePriority = priorityCell(late);
    const QRect lateRow = view->visualRect(indexOf(late, TDTaskTreeModel::TaskColumn));
    const QRect due = view->visualRect(indexOf(plain, TDTaskTreeModel::DueColumn));

    struct Case {
        const char* where;
        QPoint point;
        // Cases with a null row always expect Area::None.
        TDTask* row;  // nullptr: nothing tracked
        TDTrackingArea area;
    };
    using Area = TDTrackingArea;
    // Points just outside the frame on each side track nothing. The plain task's checkbox tracks
    // nothing, while the late and timing ones do. Every corner of the plain priority cell tracks,
    // and so does the late one's.
    const Case cases[] = {
        {"late checkbox, centre", lateBox.center(), late, Area::Checkbox},
        {"late checkbox, top left", lateBox.topLeft(), late, Area::Checkbox},
        {"late checkbox, 18th column", lateBox.topLeft() + QPoint(17, 9), late, Area::Checkbox},
        {"late checkbox, past 18 points", lateBox.topLeft() + QPoint(18, 9), nullptr, Area::None},
        {"late checkbox, last line", QPoint(lateBox.center().x(), lateBox.bottom()), late, Area::Checkbox},
        {"below the late checkbox", QPoint(lateBox.center().x(), lateBox.bottom() + 1), nullptr, Area::None},
        {"above the late checkbox", QPoint(lateBox.center().x(), lateBox.top() - 1), nullptr, Area::None},
        {"left of the late checkbox", QPoint(lateBox.left() - 1, lateBox.center().y()), nullptr, Area::None},
        {"late title", QPoint(lateBox.right() + 60, lateBox.center().y()), nullptr, Area::None},
        {"timing checkbox", timingBox.center(), timing, Area::Checkbox},
        {"plain checkbox", plainBox.center(), nullptr, Area::None},
        {"plain priority, centre", plainPriority.center(), plain, Area::Priority},
        {"plain priority, top left", plainPriority.topLeft(), plain, Area::Priority},
        {"plain priority, bottom right", plainPriority.bottomRight(), plain, Area::Priority},
        {"late priority", latePriority.center(), late, Area::Priority},
        {"right of the priority cell", QPoint(plainPriority.right() + 1, plainPriority.center().y()), nullptr,
         Area::None},
        {"late row, task column edge", QPoint(lateRow.left(), lateRow.center().y()), nullptr, Area::None},
        {"due column", due.center(), nullptr, Area::None},
    };
    // The icon shows until the pointer is over the checkbox area; the "!" only over the priority cell.
    for (const Case& test : cases) {
        // The tracking is read straight after each move. The expected row is column 0 of the
        // task's row, whichever column the pointer is over.
        QTest::mouseMove(view->viewport(), test.point);
        const TDTaskRowTracking& tracking = view->tracking();
        EXPECT_EQ(tracking.area(), test.area) << test.where;
        const QModelIndex expectedRow =
            test.row ? indexOf(test.row, TDTaskTreeModel::TaskColumn).siblingAtColumn(0) : QModelIndex();
        EXPECT_EQ(tracking.row(), expectedRow) << test.where;
        const Shown looks = shown();
        // The box is drawn only while the late checkbox is tracked, and the hint only while the
        // plain priority is tracked, so hovering the late priority must not draw the plain hint.
        EXPECT_EQ(looks.lateBox, test.row == late && test.area == Area::Checkbox) << test.where;
        EXPECT_EQ(looks.plainPriorityHint, test.row == plain && test.area == Area::Priority) << test.where;
    }

    // Leaving the outline and the priority commands end the hover.
    QTest::mouseMove(view->viewport(), lateBox.center());
    // The leave event is sent directly rather than produced by moving the pointer out, so the
    // viewport's own leave handling alone has to clear the area.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view->viewport(), &leave);
    EXPECT_EQ(view->tracking().area(), Area::None);
    QTest::mouseMove(view->viewport(), plainPriority.center());
    ASSERT_EQ(view->tracking().area(), Area::Priority);
    // Ends the hover with the pointer still over the cell; the check on shown() confirms that the
    // hint is repainted away as well as the area cleared.
    view->clearTrackingRowAndColumn();
    EXPECT_EQ(view->tracking().area(), Area::None);
    EXPECT_FALSE(shown().plainPriorityHint);
}

TEST_F(TasksViewTrackingTest, NothingTracksWhileTheWindowIsInactive) {
    // Activating another window takes activity away from the view; moves over both hot spots must
    // then leave the area at None and draw neither the box nor the hint.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    for (const QPoint& point : {checkboxFrame(late).center(), priorityCell(plain).center()}) {
        QTest::mouseMove(view->viewport(), point);
        EXPECT_EQ(view->tracking().area(), TDTrackingArea::None);
        EXPECT_EQ(shown().lateBox, false);
        EXPECT_EQ(shown().plainPriorityHint, false);
    }
}

}  // namespace
