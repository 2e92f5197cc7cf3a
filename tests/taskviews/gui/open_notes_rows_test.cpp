// Rows of open notes in a shown outline: long notes are laid out once for each width of the task
// column, a row never gets taller than the tree can hold (the notes then run on under the title to the
// row's end), and once shown the outline stays idle.
#include "model/task.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_row_heights.h"
#include "taskviews/task_row_layout.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/gui/outline_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Paints of a widget while it lives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override { m_widget->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }

private:
    QWidget* m_widget;
};

class OpenNotesRowsTest : public taskviewstest::OutlineTest<> {
protected:
    void SetUp() override {
        OutlineTest::SetUp();
        openOutline();
        view->resize(720, 420);
        view->setExpandAllNotes(true);
        view->show();
    }

    QModelIndex cellOf(TDTask* task) const {
        return model->indexForItem(TDTaskRowItem::task(task)).siblingAtColumn(TDTaskTreeModel::TaskColumn);
    }
    TDTaskCell& taskCell() const {
        return *static_cast<TDTaskCell*>(view->itemDelegateForColumn(TDTaskTreeModel::TaskColumn));
    }
    // Plain notes of that many short lines.
    static QString notesOfLines(int lines) {
        QStringList plan;
        for (int line = 1; line <= lines; ++line) plan << QStringLiteral("Line %1: posts and wire").arg(line);
        return plan.join(QLatin1Char('\n'));
    }
    // Lets the event loop run for a while, as a window does with nobody at it.
    static void idle(int milliseconds) {
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

TEST_F(OpenNotesRowsTest, LongNotesAreLaidOutOnceForEachWidth) {
    TDList* list = newList(QStringLiteral("Fencing"));
    TDTask* fence = addTask(list, QStringLiteral("Mend the fence"));
    fence->setNotesString(notesOfLines(400));
    TDTask* gate = addTask(list, QStringLiteral("Hang the gate"));
    gate->setNotesString(QStringLiteral("Hinges from the farm shop"));
    processChanges();
    controller->setGroup(list);
    settleOutline();
    // Shown, the rows make the scroll bar come, which narrows the task column: the notes may have been
    // set for the width before it too.
    idle(100);
    QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&picture);
    EXPECT_GT(view->visualRect(cellOf(fence)).height(), 400 * 10);
    const qint64 settled = taskCell().noteLayoutCount();
    EXPECT_GE(settled, 1);

    // Scrolled a page at a time through the notes, painted again and again: nothing is set anew.
    for (int page = 0; page < 5; ++page) {
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        view->render(&picture);
    }
    idle(100);
    EXPECT_EQ(taskCell().noteLayoutCount(), settled);

    // A narrower column sets them again, once.
    view->resize(500, view->height());
    idle(100);
    view->render(&picture);
    view->render(&picture);
    EXPECT_EQ(taskCell().noteLayoutCount(), settled + 1);
}

// Notes needing some 80,000 points: more than twice what a row's height can hold, so that a row as tall
// as the notes would come back from the tree shorter than its notes, by a height it can hold.
TEST_F(OpenNotesRowsTest, ARowStopsAtTheTallestARowCanBeAndTheOutlineStaysIdle) {
    TDList* list = newList(QStringLiteral("Fencing"));
    TDTask* fence = addTask(list, QStringLiteral("Mend the fence"));
    const int lines = int(80000 / QFontMetricsF(TDTaskCell::noteFont()).lineSpacing());
    fence->setNotesString(notesOfLines(lines));
    TDTask* gate = addTask(list, QStringLiteral("Hang the gate"));
    processChanges();
    controller->setGroup(list);
    settleOutline();
    idle(200);
    const qint64 settled = taskCell().noteLayoutCount();

    const QRect cell = view->visualRect(cellOf(fence));
    EXPECT_EQ(cell.height(), TDTasksViewRowHeights::kTallestRow);
    EXPECT_EQ(view->heightOfRow(cellOf(fence)), TDTasksViewRowHeights::kTallestRow);
    const TDTaskRowLayout layout = view->taskRowLayout(cellOf(fence), cell);
    EXPECT_GT(layout.noteFrame.height(), 2 * TDTasksViewRowHeights::kTallestRow) << "the notes are whole";
    EXPECT_EQ(layout.noteFrame.top(), layout.titleFrame.bottom() + 1) << "under the title";
    // The next row follows the row's end, and the scroll range ends with the last row.
    EXPECT_EQ(view->visualRect(cellOf(gate)).top(), cell.bottom() + 1);
    view->scrollToBottom();
    idle(100);
    EXPECT_EQ(view->visualRect(cellOf(gate)).bottom(), view->viewport()->height() - 1);

    // Nobody at the window: nothing is painted again.
    const PaintCounter counter(view->viewport());
    idle(500);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(taskCell().noteLayoutCount(), settled);
}

}  // namespace
