// The windows the outline opens at a cell: balloons that leave the keyboard with the editor are tooltips,
// panels that type take it as pop-ups, and each is a transient of the outline's window, so a desktop
// that does not let windows place themselves still shows it at the cell.
#include "controls/gui/balloon_panel.h"
#include "controls/gui/date_completion_view_controller.h"
#include "controls/gui/wrapping_text_field.h"
#include "language/natural_language_value_transformers.h"
#include "taskviews/gui/recurrence_edit_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/gui/outline_fixture.h"
#include "tests/taskviews/recurrence_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Derives from OutlineTest over RecurrenceTest, so each test has both the outline's view,
// controller and settling helpers and the recurrence helpers; SetUp leaves the outline shown,
// active and grouped on the single list "Errands" with the one task "Fix".
class BalloonWindowsTest : public taskviewstest::OutlineTest<taskviewstest::RecurrenceTest> {
protected:
    void SetUp() override {
        OutlineTest::SetUp();
        // Registered before the outline opens, so every cell editor the tests open later finds the
        // natural-language transformers already in place.
        registerNaturalLanguageValueTransformers();
        list = newList(QStringLiteral("Errands"));
        task = addTask(list, QStringLiteral("Fix"));
        // Both tags begin with "ho", so typing " /ho" in the title gives a completion list of
        // exactly two rows: row 0 "home" and row 1 "house repairs".
        tag(QStringLiteral("home"));
        tag(QStringLiteral("house repairs"));
        settle();
        openOutline(&window);
        controller->setGroup(list);
        view->resize(760, 420);
        view->show();
        // The focus and transient-parent checks need the outline to be the active window; if it
        // never becomes active, the ASSERT fails SetUp and gtest skips the test body.
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settleOutline();
    }

    TDTasksViewEditing& editing() const { return view->editing(); }

    // Types at the end of the cell's text; a date or estimate balloon opens at once.
    void type(int column, const QString& text) {
        // An ASSERT here returns only from this helper, and the caller goes on. A failed edit then
        // shows up as the returned window being null or hidden in the caller's own checks.
        ASSERT_TRUE(editing().editTask(task, column, false));
        // The caret goes to the end, so typing appends to the cell's text: " /ho" in the title
        // cell gives "Fix /ho".
        editing().currentEditor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editing().currentEditor(), text);
        // Fires the pop-up delay at once, so the balloon is already shown when the caller asks the
        // editor for its panel.
        editing().firePopUpTimer();
    }

    // Used by two cases in the loop, so the date balloon is opened twice: before and after the
    // recurrence editor has been shown in it.
    QWidget* dateBalloon() {
        type(TDTaskTreeModel::DueColumn, QStringLiteral("tomorrow"));
        return editing().datePanel();
    }

    TDList* list = nullptr;
    TDTask* task = nullptr;
};

TEST_F(BalloonWindowsTest, EachWindowAtACellHasItsTypeAndTheOutlineWindowAsTransientParent) {
    // Each case has a label that tags failure messages, an opener that returns the window or
    // nullptr, and the window type the window must have.
    struct Case {
        const char* what;
        std::function<QWidget*()> open;
        Qt::WindowType type;
    };
    // The order matters. The last case reopens the date balloon after the previous case turned it
    // into the recurrence editor and closed it, to check that it is a tooltip again.
    const Case cases[] = {
        {"date balloon", [this] { return dateBalloon(); }, Qt::ToolTip},
        {"estimate balloon",
         [this] {
             type(TDTaskTreeModel::EstimateColumn, QStringLiteral("2h"));
             return editing().estimatePanel();
         },
         Qt::ToolTip},
        {"completion list",
         [this] {
             type(TDTaskTreeModel::TaskColumn, QStringLiteral(" /ho"));
             return editing().titleEditor()->completer()->popup();
         },
         Qt::ToolTip},
        {"recurrence editor",
         [this] {
             // The task must be selected before editRecurrence. The balloon is the edit view's
             // parent widget, and a missing view gives nullptr, which the loop's ASSERT reports.
             select({task});
             controller->editRecurrence();
             return view->recurrenceEditView() ? view->recurrenceEditView()->parentWidget() : nullptr;
         },
         Qt::Popup},
        {"recurrence editor in the date balloon",
         [this]() -> QWidget* {
             // A failed cast at either step returns nullptr, so a balloon without a calendar fails
             // the visibility assert rather than crashing here.
             auto* balloon = qobject_cast<TDBalloonPanel*>(dateBalloon());
             auto* calendar =
                 balloon ? qobject_cast<TDDateCompletionViewController*>(balloon->viewController()) : nullptr;
             if (!calendar) return nullptr;
             QTest::mouseClick(calendar->recurrenceToggleButton(), Qt::LeftButton);
             // The toggle swaps the balloon's view controller in place. The same balloon is
             // returned only if it now holds a recurrence edit view, and it is expected to have
             // become a Popup.
             return qobject_cast<TDRecurrenceEditView*>(balloon->viewController()) ? balloon : nullptr;
         },
         Qt::Popup},
        // The balloon that held the editor leaves the keyboard with the cell again.
        {"date balloon after the recurrence editor", [this] { return dateBalloon(); }, Qt::ToolTip},
    };
    for (const Case& c : cases) {
        QWidget* window = c.open();
        // An ASSERT in the loop stops the whole test at the first case whose window did not open,
        // because later checks dereference the window.
        ASSERT_TRUE(window && window->isVisible()) << c.what;
        EXPECT_EQ(window->windowType(), c.type) << c.what;
        ASSERT_TRUE(window->windowHandle()) << c.what;
        // Tooltips and pop-ups alike must name the outline window's handle as their transient
        // parent.
        EXPECT_EQ(window->windowHandle()->transientParent(), view->windowHandle()) << c.what;
        if (c.type == Qt::ToolTip) {
            // Typing goes on in the editor while the balloon shows.
            EXPECT_EQ(QApplication::focusWidget(), editing().currentEditor()) << c.what;
            EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) << c.what;
        } else {
            // Pop-up cases take the keyboard: the balloon must be the active pop-up and the
            // recurrence rule field must have focus.
            EXPECT_EQ(QApplication::activePopupWidget(), window) << c.what;
            auto* balloon = qobject_cast<TDBalloonPanel*>(window);
            auto* editor = balloon ? qobject_cast<TDRecurrenceEditView*>(balloon->viewController()) : nullptr;
            ASSERT_TRUE(editor) << c.what;
            EXPECT_EQ(QApplication::focusWidget(), editor->ruleField()) << c.what;
            // okay() must hide the balloon. Otherwise the last case would find the old pop-up
            // still open when it reopens the date balloon.
            editor->okay();
            EXPECT_FALSE(window->isVisible()) << c.what;
        }
        // Ends the cell edit between cases so that the next type() starts a fresh edit.
        // Reactivating the view gives back any activation a pop-up took.
        editing().endEditing(false);
        QApplication::setActiveWindow(view.get());
    }
}

TEST_F(BalloonWindowsTest, TheCompletionListTakesItsKeysThroughTheTitle) {
    type(TDTaskTreeModel::TaskColumn, QStringLiteral(" /ho"));
    TDTaskTitleTextView* title = editing().titleEditor();
    QAbstractItemView* list = title->completer()->popup();
    ASSERT_TRUE(list->isVisible());
    // The two rows are the tags "home" and "house repairs", added in SetUp.
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(QApplication::focusWidget(), title);

    // Down moves to the second choice and wraps back; Up wraps to the last.
    QTest::keyClick(title, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("house repairs"));
    // From row 1, a second Down wraps to row 0.
    QTest::keyClick(title, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 0);
    // From row 0, Up wraps to the last row, row 1.
    QTest::keyClick(title, Qt::Key_Up);
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("house repairs"));
    // Tab takes the current choice: " /ho" becomes " /house repairs/" in the edited text, and the
    // list closes.
    QTest::keyClick(title, Qt::Key_Tab);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(title->editedText(), QStringLiteral("Fix /house repairs/"));
    EXPECT_EQ(editing().editedColumn(), TDTaskTreeModel::TaskColumn) << "Tab took the choice, not the column";

    // Esc closes the list and keeps editing; the next Return ends it with the typed tag.
    QTest::keyClicks(title, QStringLiteral(" /hom"));
    ASSERT_TRUE(list->isVisible());
    // Escape is consumed by the list: it closes the list but leaves the cell editing.
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(editing().isEditing());
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_FALSE(editing().isEditing());
    // Return ends the edit with " /hom" stored exactly as typed; no completion is applied after
    // Escape.
    EXPECT_EQ(task->title(), QStringLiteral("Fix /house repairs/ /hom"));
}

TEST_F(BalloonWindowsTest, TheCompletionListClosesAsTheTitleLosesTheKeyboard) {
    type(TDTaskTreeModel::TaskColumn, QStringLiteral(" /ho"));
    QAbstractItemView* list = editing().titleEditor()->completer()->popup();
    ASSERT_TRUE(list->isVisible());
    // Moving focus to the view with a mouse reason closes the list and ends the edit. The title
    // keeps the half-typed tag, "Fix /ho".
    view->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(editing().isEditing()) << "the click elsewhere ends the edit";
    EXPECT_EQ(task->title(), QStringLiteral("Fix /ho"));
}

}  // namespace
