/*
 * Checks that the Edit menu's task actions, built into a main window around an outline tasks view,
 * receive keys pressed in the outline and validate themselves when the menu opens. It also checks
 * that Find, Find Next and Find Previous walk through the matches on the find overlay without
 * editing anything. The fixture builds the tree model, the window, the view and the menu, and only
 * then gives the view to the controller as its presentation. TearDown undoes this in reverse
 * order.
 */
#include "taskviews/gui/task_edit_menu.h"

#include "language/natural_language_value_transformers.h"
#include "model/ordered_collection.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_view_find_highlight.h"
#include "taskviews/pasteboard_types.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/tasks_controller_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using taskviewstest::TasksControllerTest;

class TaskEditMenuTest : public TasksControllerTest {
protected:
    void SetUp() override {
        TasksControllerTest::SetUp();
        registerNaturalLanguageValueTransformers();
        model = std::make_unique<TDTaskTreeModel>(controller.get());
        window = std::make_unique<QMainWindow>();
        // The window owns the view as its parent, so TearDown resets only the window.
        view = new TDTasksView(*controller, *model, window.get());
        window->setCentralWidget(view);
        edit = window->menuBar()->addMenu(QStringLiteral("Edit"));
        TDAddTaskEditActions(edit, *controller);
        TDAddTaskFindActions(edit, *view);
        controller->setPresentation(view);
        controller->setMode(TDTasksMode::Outline);
        window->resize(720, 420);
        window->show();
        // Making the window active and focusing the view lets QTest key clicks reach the outline
        // and the window's menu shortcuts.
        QApplication::setActiveWindow(window.get());
        view->setFocus();
    }

    void TearDown() override {
        // The presentation is cleared before the window, and with it the view, is destroyed, so
        // the controller is not left holding a deleted view.
        controller->setPresentation(nullptr);
        window.reset();
        model.reset();
        TasksControllerTest::TearDown();
    }

    QAction* item(const QString& title) const {
        // The match is on the exact visible text, so "Find..." needs its ellipsis. It returns
        // nullptr when no action has that title.
        for (QAction* action : edit->actions())
            if (action->text() == title) return action;
        return nullptr;
    }

    std::unique_ptr<TDTaskTreeModel> model;
    std::unique_ptr<QMainWindow> window;
    TDTasksView* view = nullptr;
    QMenu* edit = nullptr;
};

TEST_F(TaskEditMenuTest, KeysInTheOutlineReachTheTaskCommands) {
    TDList* list = newList(QStringLiteral("Errands"));
    TDTask* milk = addTask(list, QStringLiteral("Milk"));
    processChanges();
    controller->setGroup(list);
    processChanges();
    QCoreApplication::processEvents();
    select({milk});
    QGuiApplication::clipboard()->clear();

    // The outline's own Ctrl+C would copy a row's text; the menu's copies the task
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->hasFormat(TDPasteboardTypes::TaskPlist));

    // Ctrl+D duplicates the selected task, leaving two tasks in the list and one undo step named
    // Duplicate.
    QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(list->orderedTasks()->count(), 2);
    EXPECT_EQ(undoName(), QStringLiteral("Duplicate"));

    // Validated as the menu opens: nothing selected, nothing to copy
    select({});
    // Emitting the signal directly validates the actions without popping the menu up. Once the
    // menu hides, Copy is enabled again even with nothing selected.
    Q_EMIT edit->aboutToShow();
    EXPECT_FALSE(item(QStringLiteral("Copy"))->isEnabled());
    EXPECT_TRUE(item(QStringLiteral("Paste"))->isEnabled());
    Q_EMIT edit->aboutToHide();
    EXPECT_TRUE(item(QStringLiteral("Copy"))->isEnabled());
}

TEST_F(TaskEditMenuTest, FindAsksForTheTextAndFindNextAndPreviousGoOnFromTheMatch) {
    TDList* list = newList(QStringLiteral("Errands"));
    TDTask* buy = addTask(list, QStringLiteral("Buy milk"));
    addTask(list, QStringLiteral("Call Bob"));
    TDTask* shake = addTask(list, QStringLiteral("Milkshake"));
    processChanges();
    controller->setGroup(list);
    processChanges();
    QCoreApplication::processEvents();
    select({buy});
    // Without a text, Find Next has nothing to look for.
    item(QStringLiteral("Find Next"))->trigger();
    EXPECT_FALSE(view->editing().isEditing());

    EXPECT_EQ(item(QStringLiteral("Find..."))->shortcut(), QKeySequence(QKeySequence::Find));
    // trigger returns while the dialog is still open, which is why findChild can reach it and the
    // test accepts it itself.
    item(QStringLiteral("Find..."))->trigger();
    auto* dialog = window->findChild<QInputDialog*>();
    ASSERT_TRUE(dialog);
    // "MILK" matches "Buy milk" and "Milkshake" regardless of case, but not "Call Bob".
    dialog->setTextValue(QStringLiteral("MILK"));
    dialog->accept();
    // The match is shown on the find overlay; nothing is edited.
    auto found = [this] {
        const TDTasksViewFindHighlight* overlay = view->editing().findHighlight();
        return overlay && overlay->isShown() ? overlay->matchedTask() : nullptr;
    };
    EXPECT_EQ(found(), buy);

    // Starting from "Buy milk", Next goes to "Milkshake", Next again wraps round to "Buy milk",
    // and Previous wraps back to "Milkshake".
    item(QStringLiteral("Find Next"))->trigger();
    EXPECT_EQ(found(), shake);
    item(QStringLiteral("Find Next"))->trigger();
    EXPECT_EQ(found(), buy);
    item(QStringLiteral("Find Previous"))->trigger();
    EXPECT_EQ(found(), shake);
    EXPECT_FALSE(view->editing().isEditing());
}

}  // namespace
