// With every task's notes shown, a note pasted far taller than a row of the outline can be: its row
// ends where the outline's rows must, the title stands at the top of it and the notes are drawn from
// under the title down, never over it, and the store holds the note whole.
#include "model/task.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/task_row_layout.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>

#include <algorithm>

namespace scenario {
namespace {

class EveryNoteShownScenario : public ScenarioTest {
protected:
    QModelIndex taskCell(const QString& title) const {
        for (QModelIndex row = outline().treeModel().index(0, 0); row.isValid();
             row = outline().indexBelow(row)) {
            const auto* task = row.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
            if (task && task->title() == title) return row.siblingAtColumn(TDTaskTreeModel::TaskColumn);
        }
        return {};
    }
};

// Text ink, of the title or of the notes: a grey dark enough, never a tint of the paper.
bool isInk(QRgb pixel) {
    const int lightest = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int darkest = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return lightest - darkest <= 40 && qGray(pixel) < 160;
}

int inkIn(const QImage& picture, const QRect& area) {
    int ink = 0;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (isInk(picture.pixel(x, y))) ++ink;
    return ink;
}

TEST_F(EveryNoteShownScenario, ANoteTallerThanARowCanBeIsDrawnBelowItsTitle) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* fencing = seed.list(QStringLiteral("Fencing"));
        seed.task(fencing, QStringLiteral("Fence"));
        seed.task(fencing, QStringLiteral("Gate"));
    });
    launch();
    ASSERT_TRUE(showEveryTasksNotesFromPreferences());
    ASSERT_TRUE(outline().notes().expandAll());

    chooseGroupFromKeyboard(QStringLiteral("Fencing"));
    click(QStringLiteral("Fence"));
    // Some 80,000 points of notes, two and a half times the tallest row.
    const int lines = int(80000 / QFontMetricsF(TDTaskCell::noteFont()).lineSpacing());
    QStringList plan;
    for (int line = 1; line <= lines; ++line)
        plan << QStringLiteral("Line %1 of the plan: posts, wire mesh and gate hinges")
                    .arg(line, 4, 10, QLatin1Char('0'));
    const QString notes = plan.join(QLatin1Char('\n'));
    press(Qt::Key_Apostrophe, Qt::ControlModifier);
    ASSERT_EQ(focusedWidget(), outline().notes().editor());
    QApplication::clipboard()->setText(notes);
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Escape);
    waitForSave();
    EXPECT_EQ(storedLibrary().task(QStringLiteral("Fence"))->notes, notes);
    screenshot(QStringLiteral("every_note_shown_tall_note"));

    const QModelIndex fence = taskCell(QStringLiteral("Fence"));
    ASSERT_TRUE(fence.isValid());
    const QRect cell = outline().visualRect(fence);
    ASSERT_GE(cell.top(), 0) << "the row's top is in sight";
    const TDTaskRowLayout layout = outline().taskRowLayout(fence, cell);
    EXPECT_EQ(layout.noteFrame.top(), layout.titleFrame.bottom() + 1);
    EXPECT_GT(layout.noteFrame.height(), cell.height()) << "the row ends before the notes do";

    // What the window shows: the title alone on its line, the notes' first line under it.
    const QImage picture = outline().viewport()->grab().toImage();
    const QRect title = layout.titleFrame.toAlignedRect();
    const QRect rightOfTitle(title.left() + 120, title.top(), title.width() - 120, title.height() - 2);
    EXPECT_EQ(inkIn(picture, rightOfTitle), 0) << "nothing but the title on the title's line";
    EXPECT_GT(inkIn(picture, QRect(title.left(), title.top(), 110, title.height())), 0) << "the title";
    const int lineHeight = int(QFontMetricsF(TDTaskCell::noteFont()).lineSpacing());
    EXPECT_GT(inkIn(picture, QRect(title.left(), int(layout.noteFrame.top()), 300, lineHeight)), 50)
        << "the notes' first line under the title";
}

}  // namespace
}  // namespace scenario
