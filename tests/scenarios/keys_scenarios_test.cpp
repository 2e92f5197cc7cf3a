// The outline's keys in the running program: tasks reordered, indented, completed and deleted from the
// keyboard, and a note typed after moving into it from its title, each judged by what was saved.

#include "app/gui/dark_button.h"
#include "app/gui/hints_command_view_controller.h"
#include "app/gui/main_window.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

namespace scenario {
namespace {

using KeysScenario = ScenarioTest;

QString parentOf(const StoredLibrary& stored, const QString& title) {
    const std::optional<StoredTask> task = stored.task(title);
    return task ? task->parent : QStringLiteral("(missing)");
}

QString statusOf(const StoredLibrary& stored, const QString& title) {
    const std::optional<StoredTask> task = stored.task(title);
    return task ? task->status : QStringLiteral("(missing)");
}

TEST_F(KeysScenario, WMovesATaskUpAndTabIndentsTwoUnderTheTaskAbove) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        for (const QString& title : {QStringLiteral("Post letter"), QStringLiteral("Bank"),
                                     QStringLiteral("Buy stamps"), QStringLiteral("Water plants")})
            seed.task(errands, title);
    });
    launch();
    clickGroup(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));

    // w moves it up a row; Shift+j takes the row below into the selection; Tab indents both.
    press(Qt::Key_W);
    press(Qt::Key_J, Qt::ShiftModifier);
    press(Qt::Key_Tab);
    waitForSave();
    StoredLibrary stored = storedLibrary();
    EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Post letter"), QStringLiteral("Buy stamps"),
                           QStringLiteral("Bank"), QStringLiteral("Water plants")}));
    EXPECT_EQ(parentOf(stored, QStringLiteral("Buy stamps")), QStringLiteral("Post letter"));
    EXPECT_EQ(parentOf(stored, QStringLiteral("Bank")), QStringLiteral("Post letter"));
    EXPECT_EQ(shownTasks(), (QStringList{QStringLiteral("Post letter"), QStringLiteral("  Buy stamps"),
                                         QStringLiteral("  Bank"), QStringLiteral("Water plants")}));
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));

    // Shift+Tab outdents both again; Alt+s takes them to the bottom of the list.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_S, Qt::AltModifier);
    waitForSave();
    stored = storedLibrary();
    EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Post letter"), QStringLiteral("Water plants"),
                           QStringLiteral("Buy stamps"), QStringLiteral("Bank")}));
    EXPECT_EQ(parentOf(stored, QStringLiteral("Buy stamps")), QString());
    EXPECT_EQ(parentOf(stored, QStringLiteral("Bank")), QString());
}

// Tab is the key of the Actions bar's Edit button: over one selected task it edits its title; over none
// it moves the keyboard on, and Shift+Tab leaves the outline backwards whatever is selected.
TEST_F(KeysScenario, TabEditsTheOneSelectedTaskAsTheActionsBarsEditButtonSays) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Bank"));
        seed.task(errands, QStringLiteral("Buy stamps"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    TDDarkButton* edit = window().hintsCommandViewController().button(TDHintsCommandViewController::Edit);
    ASSERT_TRUE(edit && edit->isVisible());
    EXPECT_EQ(edit->keyEquivalentText() + QLatin1Char(' ') + edit->text(), QStringLiteral("tab Edit"));

    // Over no task Tab goes on to the bar's first button that acts without one, and Shift+Tab back.
    ASSERT_EQ(focusedWidget(), &outline());
    ASSERT_TRUE(outline().selectedItems().isEmpty());
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedWidget(), edit);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedWidget(), &outline());

    click(QStringLiteral("Bank"));
    press(Qt::Key_Tab);
    ASSERT_TRUE(qobject_cast<TDTaskTitleTextView*>(focusedWidget())) << focusedWidgetName().toStdString();
    type(QStringLiteral("Bank run"));
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Bank run"), QStringLiteral("Buy stamps")}));
    ASSERT_EQ(focusedWidget(), &outline());

    // Shift+Tab leaves the outline backwards over a selected task.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(focusedWidget(), &outline());
    EXPECT_FALSE(qobject_cast<TDTaskTitleTextView*>(focusedWidget())) << focusedWidgetName().toStdString();
}

TEST_F(KeysScenario, SpaceCompletesAndDeleteRemovesATaskAndSelectsTheOneBelow) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        for (const QString& title :
             {QStringLiteral("Post letter"), QStringLiteral("Bank"), QStringLiteral("Buy stamps")})
            seed.task(errands, title);
    });
    launch();
    clickGroup(QStringLiteral("Errands"));
    click(QStringLiteral("Post letter"));
    press(Qt::Key_Space);
    waitForSave();
    EXPECT_EQ(statusOf(storedLibrary(), QStringLiteral("Post letter")), QStringLiteral("C"));

    // Forward Delete takes the task and leaves the row below selected: Space completes that one.
    click(QStringLiteral("Bank"));
    press(Qt::Key_Delete);
    press(Qt::Key_Space);
    waitForSave();
    const StoredLibrary stored = storedLibrary();
    EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Post letter"), QStringLiteral("Buy stamps")}));
    EXPECT_EQ(statusOf(stored, QStringLiteral("Buy stamps")), QStringLiteral("C"));
}

TEST_F(KeysScenario, DownFromATitleEntersItsNoteAndWhatIsTypedThereIsSaved) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* family = seed.list(QStringLiteral("Family"));
        seed.task(family, QStringLiteral("Call mum"))->setNotesString(QStringLiteral("Birthday"));
        seed.task(family, QStringLiteral("Dentist"));
    });
    launch();
    clickGroup(QStringLiteral("Family"));
    click(QStringLiteral("Call mum"));
    press(Qt::Key_Enter);  // edits the title
    press(Qt::Key_Down);
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDNotesTextView"));
    press(Qt::Key_End);
    type(QStringLiteral(", bring cake"));
    press(Qt::Key_Escape);
    waitForSave();
    const std::optional<StoredTask> task = storedLibrary().task(QStringLiteral("Call mum"));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->notes, QStringLiteral("Birthday, bring cake"));
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
}

// Down and k through a list longer than the window keep the selected task in sight, so the task Space
// completes is the one the person sees selected.
TEST_F(KeysScenario, TheArrowsAndJAndKKeepTheSelectedTaskInSightInALongList) {
    QStringList titles;
    for (int i = 1; i <= 40; ++i) titles << QStringLiteral("Errand %1").arg(i);
    seedLibrary([&titles](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        for (const QString& title : titles) seed.task(errands, title);
    });
    launch();
    clickGroup(QStringLiteral("Errands"));
    click(titles.first());
    TDTasksView& tasks = outline();
    const auto selectedTitle = [&tasks] {
        const auto* task = tasks.selectedItem().data(TDTaskTreeModel::TaskRole).value<TDTask*>();
        return task ? task->title() : QString();
    };
    const auto selectedRowInSight = [&tasks] {
        const QRect row = tasks.rectOfRow(tasks.rowForItem(tasks.selectedItem()));
        return !row.isEmpty() && tasks.viewport()->rect().contains(row);
    };
    for (int i = 1; i <= 30; ++i) {
        press(i % 2 ? Qt::Key_Down : Qt::Key_J);
        ASSERT_EQ(selectedTitle(), titles[i]);
        EXPECT_TRUE(selectedRowInSight()) << "after " << i << " steps down";
    }
    screenshot(QStringLiteral("keys_selection_in_sight_down"));
    press(Qt::Key_Space);
    waitForSave();
    EXPECT_EQ(statusOf(storedLibrary(), titles[30]), QStringLiteral("C"));
    for (int i = 1; i <= 30; ++i) {
        press(i % 2 ? Qt::Key_Up : Qt::Key_K);
        ASSERT_EQ(selectedTitle(), titles[30 - i]);
        EXPECT_TRUE(selectedRowInSight()) << "after " << i << " steps up";
    }
    screenshot(QStringLiteral("keys_selection_in_sight_up"));
    press(Qt::Key_Space);
    waitForSave();
    EXPECT_EQ(statusOf(storedLibrary(), titles.first()), QStringLiteral("C"));
}

}  // namespace
}  // namespace scenario
