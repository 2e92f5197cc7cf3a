// What a screen reader reads of the main window's controls that show no text of their own: the
// outline's column headers, the inspector's fields, the toolbar's icon buttons and the search field's
// clear button, each read through the accessibility interfaces Qt hands to assistive technology.
#include "app/gui/main_window.h"
#include "app/gui/main_window_with_model.h"
#include "app/gui/toolbar_controls.h"
#include "app/gui/toolbar_view_controller.h"
#include "controls/gui/dark_search_field.h"
#include "taskviews/gui/task_info_text_field.h"
#include "taskviews/gui/task_info_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"
#include "tests/app/groups_controller_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace apptest {
namespace {

// Returns the Name of the object's accessible interface. An object with no interface gives a
// placeholder, so the failure message shows it instead of the test dereferencing null.
QString nameOf(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(not accessible)");
}

// Names of the first count children, in order. A null child gives "(none)", so later names keep
// their positions.
QStringList childNames(QAccessibleInterface* accessible, int count) {
    QStringList names;
    for (int index = 0; index < count; ++index) {
        QAccessibleInterface* child = accessible->child(index);
        names << (child ? child->text(QAccessible::Name) : QStringLiteral("(none)"));
    }
    return names;
}

class AccessibleNamesTest : public GroupsControllerTest {
protected:
    void SetUp() override {
        GroupsControllerTest::SetUp();
        // The fixture's own controllers are dropped. The main window made below serves the library
        // through its own groups controller.
        groups.reset();
        tasks.reset();
        TDList* home = list(QStringLiteral("Household"));
        addTask(home, QStringLiteral("Water the plants"));
        processChanges();
        // The window is shown, sized, made active and waited on until exposed, so its widgets have
        // real geometry before their accessibility is read.
        mainWindow = TDMakeMainWindow(*manager);
        mainWindow->showMainWindow();
        mainWindow->resize(1000, 680);
        QApplication::setActiveWindow(mainWindow.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
        // Showing the list and running pending events fills the outline with the list's task.
        mainWindow->groupsController().selectGroup(home);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The window goes before the base TearDown, because it was built on the fixture's manager.
        mainWindow.reset();
        GroupsControllerTest::TearDown();
    }

    TDMainWindowWithModel mainWindow;
};

TEST_F(AccessibleNamesTest, TheOutlinesHeaderSectionsCarryTheirColumnTitles) {
    TDTasksView& outline = mainWindow->tasksViewController().tasksView();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&outline);
    ASSERT_TRUE(table);
    // The table interface is required, because the column count below comes from it.
    ASSERT_TRUE(table->tableInterface());
    // The header's cells of the shown columns come first among the outline's children; a list hides
    // the List column.
    ASSERT_TRUE(outline.isColumnHidden(TDTaskTreeModel::ListColumn));
    // Only the first columnCount children are read: the cells of the header for the visible
    // columns.
    EXPECT_EQ(childNames(table, table->tableInterface()->columnCount()),
              (QStringList{QStringLiteral("Priority"), QStringLiteral("Task"), QStringLiteral("Start"),
                           QStringLiteral("Due"), QStringLiteral("Estimate")}));
}

TEST_F(AccessibleNamesTest, TheToolbarsIconButtonsAreNamedAfterTheirActionsAndCanBePressed) {
    TDToolbarViewController& toolbar = mainWindow->toolbarController();
    QAccessibleInterface* history =
        QAccessible::queryAccessibleInterface(toolbar.backAndForwardSegmentedControl());
    QAccessibleInterface* modes = QAccessible::queryAccessibleInterface(toolbar.viewModeSegmentedControl());
    ASSERT_TRUE(history && modes);
    // Each segmented control is read as two button children.
    ASSERT_EQ(history->childCount(), 2);
    EXPECT_EQ(childNames(history, 2), (QStringList{QStringLiteral("Back"), QStringLiteral("Forward")}));
    EXPECT_EQ(history->child(0)->role(), QAccessible::Button);
    ASSERT_EQ(modes->childCount(), 2);
    EXPECT_EQ(childNames(modes, 2), (QStringList{QStringLiteral("Outline"), QStringLiteral("Cards")}));
    // Navigation must agree both ways: a child's index, parent and window lead back to the
    // control.
    EXPECT_EQ(modes->indexOfChild(modes->child(1)), 1);
    EXPECT_EQ(modes->child(1)->parent(), modes);
    EXPECT_EQ(modes->child(1)->window(), modes->window());
    // Outline is the checked mode at start.
    EXPECT_TRUE(modes->child(0)->state().checked);

    // Pressed through its action, the Cards button shows the cards as a click does.
    QAccessibleActionInterface* press = modes->child(1)->actionInterface();
    ASSERT_TRUE(press);
    // Pressing the Cards child through its action, then running events, should switch the tasks
    // controller to cards and move the check to that child.
    press->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(mainWindow->tasksViewController().tasksController().mode(), TDTasksMode::Cards);
    EXPECT_TRUE(modes->child(1)->state().checked);
}

TEST_F(AccessibleNamesTest, TheInspectorsFieldsAreNamedAfterTheirLabels) {
    auto* inspector = mainWindow->findChild<TDTaskInfoView*>();
    ASSERT_TRUE(inspector);
    QStringList names;
    // Each label names the field it stands for.
    for (TDInspectorTextField* label : inspector->findChildren<TDInspectorTextField*>())
        if (label->targetField()) names << nameOf(label->targetField());
    EXPECT_EQ(names, (QStringList{QStringLiteral("Start"), QStringLiteral("Due"), QStringLiteral("Estimate"),
                                  QStringLiteral("Actual")}));
    QStringList buttons;
    // Every push button's name is gathered. Only "Context" has to be among them.
    for (QPushButton* button : inspector->findChildren<QPushButton*>()) buttons << nameOf(button);
    EXPECT_TRUE(buttons.contains(QStringLiteral("Context"))) << buttons.join(QLatin1Char('|')).toStdString();
}

TEST_F(AccessibleNamesTest, TheSearchFieldsClearButtonIsNamed) {
    auto* field = mainWindow->findChild<TDDarkSearchField*>();
    ASSERT_TRUE(field) << "the actions bar's search field";
    // Text is typed first. Only tool buttons visible inside the field are read, and "Clear" must
    // be among their names.
    field->setText(QStringLiteral("plants"));
    QStringList names;
    for (QToolButton* button : field->findChildren<QToolButton*>())
        if (button->isVisibleTo(field)) names << nameOf(button);
    EXPECT_TRUE(names.contains(QStringLiteral("Clear"))) << names.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace apptest
