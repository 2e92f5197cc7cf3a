// Coming back to a list shows it where it was left, also when the selected task's notes are taller
// than the window: the person sees the part of the note they were reading, not its end.

#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "tests/scenarios/scenario_test.h"

#include <QFontMetricsF>
#include <QScrollBar>

namespace scenario {
namespace {

class ScrollReturnScenario : public ScenarioTest {};

TEST_F(ScrollReturnScenario, AListComesBackWhereItWasLeftAboveATallSelectedNote) {
    // Some 6,000 points of notes: many windows tall, well below the tallest row.
    const int lines = int(6000 / QFontMetricsF(TDTaskCell::noteFont()).lineSpacing());
    QStringList plan;
    for (int line = 1; line <= lines; ++line)
        plan << QStringLiteral("Line %1 of the plan: posts, wire mesh and gate hinges").arg(line);
    seedLibrary([&plan](LibrarySeed& seed) {
        TDGroup* fencing = seed.list(QStringLiteral("Fencing"));
        for (int i = 1; i <= 5; ++i) seed.task(fencing, QStringLiteral("Post %1").arg(i));
        seed.task(fencing, QStringLiteral("Fence"))->setNotesString(plan.join(QLatin1Char('\n')));
        seed.task(fencing, QStringLiteral("Gate"));
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
    });
    launch();
    ASSERT_TRUE(showEveryTasksNotesFromPreferences());
    ASSERT_TRUE(outline().notes().expandAll());

    struct Place {
        const char* name;
        // Page Down presses after the click on the tall task: 0 is the list's top, where the title is.
        int pagesDown;
    };
    for (const Place place : {Place{"top", 0}, Place{"inside_the_note", 3}}) {
        SCOPED_TRACE(place.name);
        chooseGroupFromKeyboard(QStringLiteral("Fencing"));
        // The tall row's middle is out of sight: the row above it, then Down.
        click(QStringLiteral("Post 5"));
        press(Qt::Key_Down);
        // Back to the top with the wheel, then a few pages down it.
        outline().verticalScrollBar()->setValue(0);
        for (int page = 0; page < place.pagesDown; ++page)
            QTest::keyClick(outline().verticalScrollBar(), Qt::Key_PageDown);
        settle();
        const int left = outline().verticalScrollBar()->value();
        ASSERT_LT(left, outline().verticalScrollBar()->maximum() / 2) << "far above the note's end";
        screenshot(QStringLiteral("scroll_return_%1_left").arg(QLatin1String(place.name)));

        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        chooseGroupFromKeyboard(QStringLiteral("Fencing"));
        EXPECT_EQ(outline().verticalScrollBar()->value(), left);
        screenshot(QStringLiteral("scroll_return_%1_back").arg(QLatin1String(place.name)));
    }
}

}  // namespace
}  // namespace scenario
