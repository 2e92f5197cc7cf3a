// The selection is always something the person sees: a collapse that hides a selected sub-task selects
// its parent, and after a switch between the outline and the cards the inspector shows the task the
// outline or the front card shows.
#include "tests/scenarios/scenario_test.h"

#include "app/gui/main_window.h"
#include "model/task.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/task_info_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_info_controller.h"
#include "taskviews/task_tree_model.h"

#include <QTest>

namespace scenario {
namespace {

// Fixture for an Errands list in which "Post the parcel" is a sub-task of "Buy stamps", with
// helpers that read the selection from the outline, the inspector and the front card.
class SelectionFollowsScenario : public ScenarioTest {
protected:
    void seedAndShowErrands() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            TDTask* stamps = seed.task(errands, QStringLiteral("Buy stamps"));
            // The third argument makes "Buy stamps" this task's parent, which is why it shows
            // indented under it once expanded.
            seed.task(errands, QStringLiteral("Post the parcel"), stamps);
            seed.task(errands, QStringLiteral("Pick up the shirts"));
        });
        launch();
        // The inspector must be shown before the list is chosen; otherwise inspected() finds no
        // inspector and returns an empty list.
        chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Task Information"));
        clickGroup(QStringLiteral("Errands"));
    }
    QStringList inspected() const {
        QStringList titles;
        // With no inspector window this yields an empty list, so a comparison fails instead of
        // crashing.
        if (const auto* inspector = window().findChild<TDTaskInfoView*>())
            for (TDTask* task : inspector->controller().selection()) titles << task->title();
        return titles;
    }
    QStringList selectedInOutline() const {
        QStringList titles;
        for (const TDTaskRowItem& item : outline().selectedItems()) titles << item.task()->title();
        return titles;
    }
    QString frontCard() const {
        TDCardsView* cards = window().tasksViewController().cardsView();
        // Each step tolerates a null, so an empty string means no cards view or no front card; the
        // relaunch check relies on that.
        TDCardView* front = cards ? cards->frontCardView() : nullptr;
        return front && front->task() ? front->task()->title() : QString();
    }
    // Shows the sub-task and selects it.
    void selectSubtask() {
        click(QStringLiteral("Buy stamps"));
        press(Qt::Key_Right);
        // shownTasks() marks a sub-task with two leading spaces, so this shows that Right expanded
        // the parent.
        ASSERT_EQ(shownTasks(),
                  (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("  Post the parcel"),
                               QStringLiteral("Pick up the shirts")}));
        click(QStringLiteral("Post the parcel"));
        ASSERT_EQ(inspected(), QStringList{QStringLiteral("Post the parcel")});
    }
    // Checks the state both collapse tests must reach, then completes with Ctrl+K and confirms the
    // stored parent has status "C" and stays collapsed.
    void expectParentSelectedAndCollapsed() {
        EXPECT_EQ(shownTasks(),
                  (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Pick up the shirts")}));
        EXPECT_EQ(selectedInOutline(), QStringList{QStringLiteral("Buy stamps")});
        EXPECT_EQ(inspected(), QStringList{QStringLiteral("Buy stamps")});
        // Completing acts on what is seen, and leaves the parent collapsed.
        press(Qt::Key_K, Qt::ControlModifier);
        waitForSave();
        EXPECT_EQ(storedLibrary().task(QStringLiteral("Buy stamps"))->status, QStringLiteral("C"));
        EXPECT_EQ(shownTasks(),
                  (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Pick up the shirts")}));
    }
};

TEST_F(SelectionFollowsScenario, CollapsingByTheParentsArrowSelectsTheParent) {
    seedAndShowErrands();
    // The helper's ASSERTs only leave the helper, so this wrapper is what stops the test when they
    // fail.
    ASSERT_NO_FATAL_FAILURE(selectSubtask());
    // The arrow stands in the indentation before the title's cell.
    const TDTaskTreeModel& rows = outline().treeModel();
    QModelIndex parent;
    // Only top-level rows are scanned, since no parent index is passed; the loop stops at the
    // first row titled "Buy stamps".
    for (int row = 0; row < rows.rowCount() && !parent.isValid(); ++row) {
        const QModelIndex index = rows.index(row, TDTaskTreeModel::TaskColumn);
        const auto* task = index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
        if (task && task->title() == QStringLiteral("Buy stamps")) parent = index;
    }
    ASSERT_TRUE(parent.isValid());
    const QRect cell = outline().visualRect(parent);
    // Half an indentation left of the title cell, at its vertical middle; with a cell left of 40
    // and an indentation of 20, the click lands at x = 30.
    QTest::mouseClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.left() - outline().indentation() / 2, cell.center().y()));
    settle();
    expectParentSelectedAndCollapsed();
}

TEST_F(SelectionFollowsScenario, LeftOnAParentSelectedWithItsSubtaskCollapsesAndSelectsIt) {
    seedAndShowErrands();
    ASSERT_NO_FATAL_FAILURE(selectSubtask());
    // Shift-click extends the selection from the sub-task up to the parent, so both are selected,
    // as the next line checks.
    click(QStringLiteral("Buy stamps"), -1, Qt::ShiftModifier);
    ASSERT_EQ(selectedInOutline().size(), 2);
    press(Qt::Key_Left);
    expectParentSelectedAndCollapsed();
}

// Ctrl+Alt+C switches between the outline and the cards here, as the checks after each press show.
TEST_F(SelectionFollowsScenario, TheInspectorShowsWhatTheOutlineOrTheCardShows) {
    seedAndShowErrands();
    click(QStringLiteral("Pick up the shirts"));
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_EQ(frontCard(), QStringLiteral("Pick up the shirts"));
    EXPECT_EQ(inspected(), QStringList{QStringLiteral("Pick up the shirts")});
    // Left brings up another card; the test only requires it to differ and the inspector to follow
    // it.
    press(Qt::Key_Left);
    const QString previous = frontCard();
    ASSERT_NE(previous, QStringLiteral("Pick up the shirts"));
    EXPECT_EQ(inspected(), QStringList{previous});
    // Back in the outline, the selection must be the card that was in front, not the task first
    // clicked.
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(outline().isVisible());
    EXPECT_EQ(selectedInOutline(), QStringList{previous});
    EXPECT_EQ(inspected(), QStringList{previous});

    // Back in cards, then started again: the list opens in cards with the inspector on the front card.
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    // A zero exit code is required before relaunching, so the shown group and the cards view are
    // read back from what was saved.
    ASSERT_EQ(quit(), 0);
    launch();
    ASSERT_EQ(shownGroup(), QStringLiteral("Errands"));
    ASSERT_FALSE(frontCard().isEmpty()) << "the list did not open in cards";
    EXPECT_EQ(inspected(), QStringList{frontCard()});
}

}  // namespace
}  // namespace scenario
