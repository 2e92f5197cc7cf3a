// A library and settings kept from a person's run, opening on an Upcoming tab shown as cards: typing,
// clicks and go-to to a context from there, judged by what the window, the library's tree and the store
// hold at each step and after a restart.
#include "app/gui/goto_view_controller.h"
#include "app/gui/main_window.h"
#include "language/gui/abbreviation_complete_field.h"
#include "model/group.h"
#include "model/library.h"
#include "model/task.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/stored_library.h"

#include <QSet>
#include <QTest>

namespace scenario {
namespace {

class UpcomingCardsGotoScenario : public ScenarioTest {
protected:
    // A click at a place given as a fraction of the main window's inside, on the widget drawn there.
    void clickAt(double x, double y, bool twice) {
        TDMainWindow& main = window();
        const QPoint at(int(4 + x * (main.width() - 8)), int(4 + y * (main.height() - 8)));
        QWidget* target = main.childAt(at);
        ASSERT_NE(target, nullptr) << "nothing is drawn at " << at.x() << "," << at.y();
        const QPoint local = target->mapFrom(&main, at);
        if (twice)
            QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, local);
        else
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
        settle();
    }

    // Every task the library holds that is not deleted, and the tasks its root group's tree reaches
    // (what the scripting bus lists for it).
    qsizetype tasksHeld() {
        qsizetype held = 0;
        for (TDTask* task : runningLibrary().allTasks()) held += task->isDeleted() ? 0 : 1;
        return held;
    }
    qsizetype tasksInTree() {
        const QList<TDTask*> tree = runningLibrary().rootGroup()->allTasksInTree();
        return QSet<TDTask*>(tree.cbegin(), tree.cend()).size();
    }
};

// Go-to to a context from the cards: the abbreviation typed after the context marker stays in the
// field (the outline the context shows in does not take the keyboard from go-to), Return keeps the
// context, and no task is made. Whatever was made on the way is in a list at once, in the window, the
// tree and the store, and the same after a restart.
TEST_F(UpcomingCardsGotoScenario, GotoAContextFromTheCardsKeepsTheTypingAndEveryTaskInAList) {
    startFromKeptRun(QStringLiteral("upcoming-cards"));
    launch();
    const qsizetype atStart = tasksHeld();
    ASSERT_EQ(tasksInTree(), atStart);

    type(QStringLiteral("Éé 漢字"));
    clickAt(0.726, 0.837, true);
    clickAt(0.223, 0.039, false);
    press(Qt::Key_G, Qt::ControlModifier);
    type(QStringLiteral("@ho"));
    EXPECT_TRUE(window().commandBar().isGotoOpen()) << "go-to ended while the abbreviation was typed";
    EXPECT_EQ(focusedWidget(), window().gotoViewController().searchField())
        << focusedWidgetName().toStdString();
    press(Qt::Key_Return);
    EXPECT_FALSE(window().commandBar().isGotoOpen());

    const qsizetype made = tasksHeld();
    EXPECT_EQ(made, atStart) << "go-to's keys made a task";
    EXPECT_EQ(tasksInTree(), made) << "a task is in no list";
    waitForSave();
    EXPECT_EQ(readStoredLibrary(packagePath()).tasks.size(), made);

    ASSERT_EQ(quit(), 0);
    launch();
    EXPECT_EQ(tasksHeld(), made);
    EXPECT_EQ(tasksInTree(), made);
}

}  // namespace
}  // namespace scenario
