// The recurrence editor's pop-up at a row of the outline: every way out confirms.
#include "taskviews/gui/recurrence_edit_view.h"
#include "controls/gui/balloon_panel.h"
#include "controls/gui/wrapping_text_field.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/recurrence_edit_controller.h"
#include "taskviews/task_tree_model.h"
#include "tests/taskviews/gui/outline_fixture.h"
#include "tests/taskviews/recurrence_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

namespace {

// The fixture stacks the outline over the recurrence fixture. SetUp gives the task its daily rule
// and settles it before the outline opens, so the first rows the view builds already carry the
// rule. It shows the view at 500 by 300 and settles it, so every test starts with a laid-out row
// to open the editor at.
class RecurrenceEditViewTest : public taskviewstest::OutlineTest<taskviewstest::RecurrenceTest> {
protected:
    void SetUp() override {
        OutlineTest::SetUp();
        list = newList(QStringLiteral("Home"));
        task = addTask(list, QStringLiteral("Water the plants"));
        giveRule(task, QStringLiteral("every day"));
        settle();
        openOutline();
        controller->setGroup(list);
        view->resize(500, 300);
        view->show();
        settleOutline();
    }

    // Selects only this task and has the controller open the editor. The editor is then fetched
    // from the view. EXPECT_TRUE records a failure but does not stop the test, so the pointer the
    // view gave is returned either way.
    TDRecurrenceEditView* open() {
        select({task});
        controller->editRecurrence();
        TDRecurrenceEditView* editor = view->recurrenceEditView();
        EXPECT_TRUE(editor && editor->isVisible());
        return editor;
    }

    // Clears the field, then types the text as key events, so the field reacts as it would to
    // typing. An empty text only clears it; the tests that need the field to hear of an empty rule
    // emit textEdited themselves.
    void typeRule(TDRecurrenceEditView* editor, const QString& text) {
        editor->ruleField()->clear();
        QTest::keyClicks(editor->ruleField(), text);
    }

    TDList* list = nullptr;
    TDTask* task = nullptr;
};

// The end-type button showing after the typing shows the text parsed as a rule. Escape then hides
// the editor and writes Weekly with an interval of 2, as a single undo step named "Edit
// Recurrence".
TEST_F(RecurrenceEditViewTest, EscConfirmsTheRuleTyped) {
    TDRecurrenceEditView* editor = open();
    EXPECT_FALSE(editor->ruleField()->text().isEmpty()) << "the rule's own text";
    typeRule(editor, QStringLiteral("every 2 weeks"));
    EXPECT_TRUE(editor->endTypePopUpButton()->isVisibleTo(editor));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    ASSERT_TRUE(ruleOf(task));
    EXPECT_EQ(ruleOf(task)->recurrenceType(), TDRecurrenceRule::Weekly);
    EXPECT_EQ(ruleOf(task)->recurrenceInterval(), 2u);
    EXPECT_EQ(undoSteps(), QStringList{QStringLiteral("Edit Recurrence")});
}

// setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand as a click
// would. The view's didBecomeFirstResponder stands for the click back into the list. A gap of 5
// days is kept as 5 × 86400 = 432000 seconds.
TEST_F(RecurrenceEditViewTest, ClickingBackIntoTheListConfirms) {
    TDRecurrenceEditView* editor = open();
    typeRule(editor, QStringLiteral("every month"));
    editor->dueDatePopUpButton()->setCurrentIndex(1);
    Q_EMIT editor->dueDatePopUpButton()->activated(1);
    // What the gap field holds counts although it was never left.
    editor->startDueGapDaysField()->clear();
    QTest::keyClicks(editor->startDueGapDaysField(), QStringLiteral("5"));
    Q_EMIT view->didBecomeFirstResponder();
    EXPECT_FALSE(editor->isVisible());
    ASSERT_TRUE(ruleOf(task));
    EXPECT_EQ(ruleOf(task)->recurrenceType(), TDRecurrenceRule::Monthly);
    EXPECT_TRUE(ruleOf(task)->hasDueDate());
    EXPECT_EQ(ruleOf(task)->timeIntervalBetweenStartAndDueDates(), 5 * 86400.0);
    EXPECT_EQ(undoSteps(), QStringList{QStringLiteral("Edit Recurrence")});
}

// Escape with the rule untouched leaves the undo list empty and the rule still Daily. After the
// editor is reopened, an emptied field hides the end options, and okay() removes the rule with one
// undo step.
TEST_F(RecurrenceEditViewTest, ConfirmingWithoutAChangeRecordsNothing) {
    TDRecurrenceEditView* editor = open();
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(undoSteps(), QStringList{});
    ASSERT_TRUE(ruleOf(task));
    EXPECT_EQ(ruleOf(task)->recurrenceType(), TDRecurrenceRule::Daily);

    // Clearing the text removes the repetition, as one step.
    editor = open();
    editor->ruleField()->clear();
    Q_EMIT editor->ruleField()->textEdited(QString());
    EXPECT_FALSE(editor->endTypePopUpButton()->isVisibleTo(editor));
    editor->okay();
    EXPECT_FALSE(ruleOf(task));
    EXPECT_EQ(undoSteps(), QStringList{QStringLiteral("Edit Recurrence")});
}

// The balloon is the editor's parent. Emptying the rule hides the options, and once the resize
// animation ends the balloon is shorter with the same y. Typing a rule back brings it to the
// height it had before.
TEST_F(RecurrenceEditViewTest, TheBalloonGrowsAndShrinksWithTheOptions) {
    TDRecurrenceEditView* editor = open();
    auto* balloon = qobject_cast<TDBalloonPanel*>(editor->parentWidget());
    ASSERT_TRUE(balloon && balloon->isVisible()) << "the editor is a balloon's content";
    const int withOptions = balloon->height();
    typeRule(editor, QString());
    Q_EMIT editor->ruleField()->textEdited(QString());
    const int top = balloon->y();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !balloon->isResizing(); }));
    const int withoutOptions = balloon->height();
    EXPECT_EQ(balloon->y(), top) << "the arrow's edge stays";
    EXPECT_LT(withoutOptions, withOptions);
    EXPECT_TRUE(balloon->boxFrame().toRect().contains(editor->geometry()));
    typeRule(editor, QStringLiteral("every 2 weeks"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !balloon->isResizing(); }));
    EXPECT_EQ(balloon->height(), withOptions);
    editor->okay();
    EXPECT_FALSE(balloon->isVisible());
}

// The field's text wraps as it grows. The test checks that the balloon grows by exactly what the
// field grows: a field going from 20 to 40 points adds 20 to the balloon. A shorter rule brings
// both back to their one-line heights.
TEST_F(RecurrenceEditViewTest, TheRuleFieldAndItsBalloonGrowWithALongRule) {
    TDRecurrenceEditView* editor = open();
    auto* balloon = qobject_cast<TDBalloonPanel*>(editor->parentWidget());
    ASSERT_TRUE(balloon && balloon->isVisible());
    TDWrappingTextField* field = editor->ruleField();
    // The options follow the typing after a pause, then the balloon moves.
    const auto settleBalloon = [&] {
        // The fixed 400 ms wait covers the pause before the options follow the typing. Only after
        // it does the wait for the end of resizing mean anything.
        QTest::qWait(400);
        return QTest::qWaitFor([&] { return !balloon->isResizing(); });
    };
    // Both rules show the same options: only the lines of the text differ.
    const QString shortRule = QStringLiteral("every 2 weeks on monday");
    typeRule(editor, shortRule);
    ASSERT_TRUE(settleBalloon());
    const int oneLine = field->height();
    const int shortBalloon = balloon->height();
    EXPECT_GE(oneLine, field->fontMetrics().lineSpacing());

    typeRule(editor,
             QStringLiteral("every 2 weeks on monday, tuesday, wednesday, thursday, friday and saturday"));
    ASSERT_TRUE(settleBalloon());
    EXPECT_TRUE(editor->endTypePopUpButton()->isVisibleTo(editor)) << "the long text is a rule";
    EXPECT_GT(field->height(), oneLine) << "a long rule wraps onto more lines";
    EXPECT_GE(field->viewport()->height(), int(field->document()->size().height())) << "every line shows";
    EXPECT_EQ(balloon->height() - shortBalloon, field->height() - oneLine) << "the balloon grows as much";
    EXPECT_TRUE(balloon->boxFrame().toRect().contains(editor->geometry()));

    typeRule(editor, shortRule);
    ASSERT_TRUE(settleBalloon());
    EXPECT_EQ(field->height(), oneLine);
    EXPECT_EQ(balloon->height(), shortBalloon);

    // Return confirms the rule rather than breaking the line.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(balloon->isVisible());
    ASSERT_TRUE(ruleOf(task));
    EXPECT_EQ(ruleOf(task)->recurrenceInterval(), 2u);
}

// The handler on finished calls okay() on both the view and its controller again while the editor
// is closing. The rule must already be the task's when finished fires, and there must be a single
// undo step. If there is no rule at that moment, intervalWhenFinished stays empty and the
// comparison with 3 fails.
TEST_F(RecurrenceEditViewTest, ConfirmingAgainAsTheBalloonClosesAppliesTheRuleOnce) {
    TDRecurrenceEditView* editor = open();
    auto* balloon = qobject_cast<TDBalloonPanel*>(editor->parentWidget());
    ASSERT_TRUE(balloon && balloon->isVisible());
    typeRule(editor, QStringLiteral("every 3 days"));
    // Whatever hears of the end (the balloon closing, the list taking the focus) may confirm again.
    std::optional<unsigned> intervalWhenFinished;
    QObject::connect(&editor->controller(), &TDRecurrenceEditViewController::finished, editor, [&] {
        if (ruleOf(task)) intervalWhenFinished = unsigned(ruleOf(task)->recurrenceInterval());
        editor->okay();
        editor->controller().okay();
    });

    editor->okay();

    EXPECT_EQ(intervalWhenFinished, 3u) << "the rule is the task's before the end is announced";
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(undoSteps(), QStringList{QStringLiteral("Edit Recurrence")});
    ASSERT_TRUE(ruleOf(task));
    EXPECT_EQ(ruleOf(task)->recurrenceInterval(), 3u);
}

}  // namespace
