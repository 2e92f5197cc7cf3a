// A long note pasted into a short list's task: the outline grows a scroll bar, its task column
// narrows, and the notes editor keeps wrapping inside that column, so no line end hides under the
// Start column.

#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>

namespace scenario {
namespace {

class PastedNoteWrapScenario : public ScenarioTest {};

TEST_F(PastedNoteWrapScenario, TheNotesEditorWrapsInsideTheTaskColumnAfterALongPaste) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* fencing = seed.list(QStringLiteral("Fencing"));
        seed.task(fencing, QStringLiteral("Fence"));
        seed.task(fencing, QStringLiteral("Gate"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Fencing"));
    ASSERT_FALSE(outline().verticalScrollBar()->isVisible()) << "two tasks fit the window";
    click(QStringLiteral("Fence"));
    press(Qt::Key_Apostrophe, Qt::ControlModifier);
    TDNotesTextView* editor = outline().notes().editor();
    ASSERT_EQ(focusedWidget(), editor);

    // Long lines, more of them than the window holds.
    QStringList plan;
    for (int line = 1; line <= 80; ++line)
        plan << QStringLiteral(
                    "Line %1: posts, wire mesh and gate hinges from the yard, then the "
                    "concrete, the gravel and the long ladder from the shed behind the barn")
                    .arg(line);
    QApplication::clipboard()->setText(plan.join(QLatin1Char('\n')));
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(outline().verticalScrollBar()->isVisible())
        << "the note made the list taller than the window";

    // The editor and its lines end where the Start column begins.
    const int startColumn = outline().header()->sectionViewportPosition(TDTaskTreeModel::StartColumn);
    EXPECT_LE(editor->geometry().right(), startColumn);
    EXPECT_LE(editor->lineWrapColumnOrWidth(), editor->width());
    EXPECT_LE(editor->document()->idealWidth(), editor->viewport()->width());
    screenshot(QStringLiteral("pasted_note_wraps_in_its_column"));
    press(Qt::Key_Escape);
    waitForSave();
    EXPECT_EQ(storedLibrary().task(QStringLiteral("Fence"))->notes, plan.join(QLatin1Char('\n')));
}

}  // namespace
}  // namespace scenario
