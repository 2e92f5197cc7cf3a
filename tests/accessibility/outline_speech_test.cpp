// The task outline as a screen reader follows it: the focus lands on each task's title with its state in
// words, and completing or folding a task is announced; the source list and the outline are named trees.
#include "app/gui/groups_view.h"
#include "app/gui/main_window.h"
#include "app/gui/source_list_pane.h"
#include "model/group.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "tests/accessibility/accessible_tree.h"
#include "tests/scenarios/scenario_test.h"

namespace a11ytest {
namespace {

class OutlineSpeechTest : public scenario::ScenarioTest {
protected:
    void seedErrands() {
        seedLibrary([](scenario::LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            TDTask* parcel = seed.task(errands, QStringLiteral("Post the parcel"));
            parcel->setPriority(2);
            parcel->setNotesString(QStringLiteral("Ask for tracking"));
            seed.task(errands, QStringLiteral("Find the address"), parcel);
            seed.task(errands, QStringLiteral("Water the plants"));
        });
    }
    static QAccessibleInterface* accessible(QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget);
    }
};

TEST_F(OutlineSpeechTest, DownTakesTheFocusToTheNextTasksTitleWithItsStateInWords) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    QAccessibleInterface* tree = accessible(&outline());
    ASSERT_TRUE(tree);
    click(QStringLiteral("Buy stamps"));
    QAccessibleInterface* focused = focusedElement(tree);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Buy stamps"));
    EXPECT_EQ(focused->text(QAccessible::Description), QStringLiteral("Not completed"));
    EXPECT_TRUE(focused->state().checkable);
    EXPECT_FALSE(focused->state().checked);

    press(Qt::Key_Down);
    focused = focusedElement(tree);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Post the parcel"));
    EXPECT_TRUE(focused->text(QAccessible::Description)
                    .startsWith(QStringLiteral("Not completed, High priority (2), has notes, 1 sub-task")))
        << focused->text(QAccessible::Description).toStdString();

    // Completed, its checkbox is checked and its state says so.
    press(Qt::Key_K, Qt::ControlModifier);
    focused = focusedElement(tree);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Post the parcel"));
    EXPECT_TRUE(focused->state().checked);
    EXPECT_TRUE(focused->text(QAccessible::Description).startsWith(QStringLiteral("Completed")))
        << focused->text(QAccessible::Description).toStdString();
}

TEST_F(OutlineSpeechTest, TheFrontCardSaysWhatTheRowSays) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Post the parcel"));
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(
        accessible(window().findChild<QWidget*>(QStringLiteral("CardsView")))->text(QAccessible::Description),
        QStringLiteral("Post the parcel"));
    auto* title = window().findChild<QWidget*>(QStringLiteral("CardTitle"));
    ASSERT_TRUE(title && title->isVisible());
    QAccessibleInterface* field = accessible(title);
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Title"));
    EXPECT_EQ(field->text(QAccessible::Description),
              QStringLiteral("Not completed, High priority (2), has notes, 1 sub-task"));
    QStringList names;
    for (QAccessibleInterface* element : reachableElements(title->parentWidget()))
        names << element->text(QAccessible::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("High priority (2)")))
        << names.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Completed"))) << "the card's checkbox";
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
}

TEST_F(OutlineSpeechTest, FoldingSubTasksChangesWhatTheRowSaysAndTheTreesAreNamed) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    QAccessibleInterface* tree = accessible(&outline());
    QAccessibleInterface* lists = accessible(window().sourceListPane().groupsView());
    ASSERT_TRUE(tree && lists);
    EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("Tasks"));
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_EQ(lists->text(QAccessible::Name), QStringLiteral("Lists"));
    EXPECT_EQ(lists->role(), QAccessible::Tree);
    // A folder says whether it is open; the starter library's Projects folder is shut.
    QAccessibleInterface* projects = nullptr;
    for (int index = 0; index < lists->childCount(); ++index)
        if (lists->child(index)->text(QAccessible::Name) == QStringLiteral("Projects"))
            projects = lists->child(index);
    ASSERT_TRUE(projects);
    EXPECT_TRUE(projects->state().expandable);
    EXPECT_FALSE(projects->state().expanded);

    click(QStringLiteral("Post the parcel"));
    const auto description = [tree] {
        QAccessibleInterface* focused = focusedElement(tree);
        return focused ? focused->text(QAccessible::Description) : QStringLiteral("(no focus)");
    };
    const bool wasShown = description().endsWith(QStringLiteral("shown"));
    press(wasShown ? Qt::Key_Left : Qt::Key_Right);
    EXPECT_EQ(description().endsWith(QStringLiteral("shown")), !wasShown) << description().toStdString();
    EXPECT_EQ(description().endsWith(QStringLiteral("hidden")), wasShown) << description().toStdString();
}

}  // namespace
}  // namespace a11ytest
