// Two tasks dragged with the mouse over another row of their list: the picture by the pointer says
// what goes (their count and titles) and stands clear of the row the pointer is over; Escape takes
// the drag back and leaves the list as it was.

#include "app/gui/main_window.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QDir>
#include <QDrag>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTimer>

namespace scenario {
namespace {

class DragTasksScenario : public ScenarioTest {
protected:
    QRect rowRect(const QString& title) const {
        for (QModelIndex row = outline().treeModel().index(0, 0); row.isValid();
             row = outline().indexBelow(row)) {
            const auto* task = row.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
            if (task && task->title() == title) {
                const QRect cell = outline().visualRect(row.siblingAtColumn(TDTaskTreeModel::TaskColumn));
                return {0, cell.top(), outline().viewport()->width(), cell.height()};
            }
        }
        return {};
    }
};

TEST_F(DragTasksScenario, TwoDraggedTasksShowWhatGoesBesideTheDropTarget) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        for (const char* title : {"Buy stamps", "Water plants", "Post the letter", "Mend the gate"})
            seed.task(errands, QString::fromLatin1(title));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    click(QStringLiteral("Water plants"), -1, Qt::ShiftModifier);
    ASSERT_EQ(outline().selectedItems().size(), 2);

    QWidget* viewport = outline().viewport();
    const QPoint from = rowRect(QStringLiteral("Water plants")).center();
    // Just under the top edge of the last row: the drop goes above it.
    const QRect target = rowRect(QStringLiteral("Mend the gate"));
    const QPoint over(from.x(), target.top() + 2);

    bool dragged = false;
    QTimer::singleShot(0, viewport, [&] {
        // The drag runs: the pointer moves over the target row.
        QTest::mouseMove(viewport, over);
        const QList<QDrag*> drags = outline().findChildren<QDrag*>();
        ASSERT_FALSE(drags.isEmpty());
        const QDrag* drag = drags.last();
        dragged = true;
        const QImage picture = drag->pixmap().toImage();
        ASSERT_FALSE(picture.isNull());
        const QSize size = drag->pixmap().deviceIndependentSize().toSize();
        const QRect pictureInViewport(over - drag->hotSpot(), size);
        EXPECT_FALSE(pictureInViewport.intersects(target)) << "the picture hides the row under the pointer";
        EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 3, picture.height() / 2)), 255) << "a blank picture";

        // What the person sees: the window with the drag's picture where the pointer is.
        QImage shot = window().grab().toImage();
        QPainter painter(&shot);
        painter.drawPixmap(viewport->mapTo(&window(), pictureInViewport.topLeft()), drag->pixmap());
        painter.setPen(QPen(Qt::black, 2));
        const QPoint pointer = viewport->mapTo(&window(), over);
        painter.drawLine(pointer, pointer + QPoint(0, 14));
        painter.drawLine(pointer, pointer + QPoint(10, 10));
        painter.end();
        QDir().mkpath(QStringLiteral(ORDELLO_SCREENSHOT_DIR));
        EXPECT_TRUE(shot.save(QDir(QStringLiteral(ORDELLO_SCREENSHOT_DIR))
                                  .filePath(QStringLiteral("drag_two_tasks_over_the_target.png"))));
        // Escape takes the drag back.
        QTest::keyClick(viewport, Qt::Key_Escape);
    });
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(0, 12));
    settle();
    ASSERT_TRUE(dragged) << "no drag started";

    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, over);
    settle();
    EXPECT_EQ(shownTasks(),
              (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Water plants"),
                           QStringLiteral("Post the letter"), QStringLiteral("Mend the gate")}));
    EXPECT_EQ(outline().selectedItems().size(), 2);
}

}  // namespace
}  // namespace scenario
