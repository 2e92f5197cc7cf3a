// File Task as a person meets it: the balloon under the selected task, a few letters of a list's
// name, Return; the tasks land on top of that list in the store read afresh.
#include "app/gui/file_to_group_panel.h"
#include "app/gui/main_window.h"
#include "controls/gui/balloon_panel.h"
#include "language/gui/abbreviation_complete_field.h"
#include "model/group.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/tasks_controller.h"
#include "tests/scenarios/scenario_test.h"

#include <QPushButton>
#include <QToolButton>

namespace scenario {
namespace {

class FileToListScenario : public ScenarioTest {
protected:
    void seedErrandsAndGardens() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Buy seeds"));
            seed.task(errands, QStringLiteral("Return the library books"));
            TDGroup* garden = seed.list(QStringLiteral("Garden"));
            seed.task(garden, QStringLiteral("Mow the lawn"));
            seed.list(QStringLiteral("Garage"));
            seed.list(QStringLiteral("Gardening Club"));
            seed.smartFolder(QStringLiteral("Books"), QStringLiteral("books"));
        });
    }
    TDFileToGroupPanel& panel() const { return window().fileToGroupPanel(); }
};

TEST_F(FileToListScenario, TypingAnAbbreviationAndReturnFilesTheTasksOnTopOfThatList) {
    seedErrandsAndGardens();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Buy seeds"));
    click(QStringLiteral("Buy stamps"), -1, Qt::ShiftModifier);
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(panel().isVisible());
    ASSERT_EQ(focusedWidget(), panel().contentView()->searchField());

    type(QStringLiteral("gar"));
    EXPECT_EQ(panel().controller().markedGroup()->title(), QStringLiteral("Garden"));
    EXPECT_TRUE(panel().contentView()->arrowButton(0)->isEnabled());
    screenshot(QStringLiteral("file_to_list_balloon"));
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    type(QStringLiteral("arden"));
    press(Qt::Key_Return);
    waitForSave();

    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Garden")),
              (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Buy seeds"),
                           QStringLiteral("Mow the lawn")}));
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")),
              QStringList{QStringLiteral("Return the library books")});
    EXPECT_EQ(shownTasks(), QStringList{QStringLiteral("Return the library books")});
}

TEST_F(FileToListScenario, ADoubleClickOnTheListColumnOpensThePanelAndANewNameCreatesTheList) {
    seedErrandsAndGardens();
    launch();
    // A list's own view hides the list column; a smart folder shows it.
    chooseGroupFromKeyboard(QStringLiteral("Books"));
    doubleClick(QStringLiteral("Return the library books"), 0);
    ASSERT_TRUE(panel().isVisible());
    type(QStringLiteral("Library"));
    EXPECT_EQ(panel().contentView()->doneButton()->text(), QStringLiteral("Create List and Move"));
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Library")),
              QStringList{QStringLiteral("Return the library books")});

    // Escape closes the next opening without filing, the keyboard back in the task list.
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(panel().isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    EXPECT_EQ(shownTasks(), (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Buy seeds")}));
}

// Reopened, the panel offers the abbreviation last used, fully selected, with the list it filed to
// marked, and the arrows wait for the next keystroke even when the abbreviation matches several lists.
TEST_F(FileToListScenario, ReopenedWithAnAbbreviationOfSeveralListsTheArrowsWaitForTheNextKeystroke) {
    seedErrandsAndGardens();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(panel().isVisible());
    type(QStringLiteral("ga"));
    ASSERT_TRUE(panel().contentView()->arrowButton(0)->isEnabled());
    // Not the best match: the list filed to is the one stepped to.
    press(Qt::Key_Down);
    ASSERT_TRUE(panel().controller().markedGroup());
    const QString chosen = panel().controller().markedGroup()->title();
    press(Qt::Key_Return);
    ASSERT_FALSE(panel().isVisible());

    click(QStringLiteral("Buy seeds"));
    press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(panel().isVisible());
    TDAbbreviationCompleteField* field = panel().contentView()->searchField();
    EXPECT_EQ(field->typedString(), QStringLiteral("ga"));
    EXPECT_EQ(field->matchString(), chosen);
    EXPECT_EQ(field->selectedText(), field->text());
    ASSERT_TRUE(panel().controller().markedGroup());
    EXPECT_EQ(panel().controller().markedGroup()->title(), chosen);
    EXPECT_FALSE(panel().contentView()->arrowButton(0)->isEnabled());
    EXPECT_FALSE(panel().contentView()->arrowButton(1)->isEnabled());
    screenshot(QStringLiteral("file_to_list_reopened"));
    // Down does nothing while the arrows wait; the next letters typed wake them.
    press(Qt::Key_Down);
    EXPECT_EQ(panel().controller().markedGroup()->title(), chosen);
    type(QStringLiteral("ga"));
    EXPECT_TRUE(panel().contentView()->arrowButton(0)->isEnabled());
    EXPECT_TRUE(panel().contentView()->arrowButton(1)->isEnabled());

    press(Qt::Key_Escape);
    EXPECT_FALSE(panel().isVisible());
    waitForSave();
    EXPECT_EQ(storedLibrary().titlesIn(chosen).value(0), QStringLiteral("Buy stamps"));
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Buy seeds"), QStringLiteral("Return the library books")}));
}

// Each filing leaves the row that took the filed task's place selected: a person files one task after
// the other without leaving the keyboard.
TEST_F(FileToListScenario, FilingThreeTimesInARowFromTheKeyboardFilesTheTasksOneAfterTheOther) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        for (const char* title : {"Buy stamps", "Buy seeds", "Return the library books", "Call the plumber"})
            seed.task(errands, QString::fromLatin1(title));
        seed.task(seed.list(QStringLiteral("Garden")), QStringLiteral("Mow the lawn"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    for (int filing = 0; filing < 3; ++filing) {
        SCOPED_TRACE(filing);
        press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(panel().isVisible());
        type(QStringLiteral("garden"));
        press(Qt::Key_Return);
        ASSERT_FALSE(panel().isVisible());
        ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    }
    waitForSave();

    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Garden")),
              (QStringList{QStringLiteral("Return the library books"), QStringLiteral("Buy seeds"),
                           QStringLiteral("Buy stamps"), QStringLiteral("Mow the lawn")}));
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")),
              QStringList{QStringLiteral("Call the plumber")});
    const QList<TDTask*> selected = window().tasksViewController().tasksController().selection();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->title(), QStringLiteral("Call the plumber"));
}

}  // namespace
}  // namespace scenario
