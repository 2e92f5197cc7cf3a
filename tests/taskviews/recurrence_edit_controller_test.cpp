/*
 * Tests the recurrence editor's controller: loading a task, editing the rule text, end mode,
 * count, due-date gap and repeat-after-completion, and confirming with okay(). Each test adds an
 * inbox task, gives it a rule with giveRule, settles, then points an Editor at it with setTask;
 * okay() writes the edit back and leaves the editor with no task. Stored rules are read back with
 * ruleOf and compared with the rule parsed from the expected text, and undoSteps() checks that
 * confirming records one "Edit Recurrence" step or none. The last test goes through the tasks
 * controller, which requests the editor only for a single selected task.
 */
#include "taskviews/recurrence_edit_controller.h"
#include "language/date_additions.h"
#include "tests/support/recording_sound_sink.h"
#include "tests/taskviews/recurrence_fixture.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using taskviewstest::RecurrenceTest;
using Editor = TDRecurrenceEditViewController;

class RecurrenceEditControllerTest : public RecurrenceTest {
protected:
    // Midnight a given number of days from a fixed date; the end-on-date case expects day(0) as
    // the editor's end date for today.
    QDateTime day(int offset) const { return QDateTime(QDate(2026, 12, 9).addDays(offset), QTime(0, 0)); }
};

TEST_F(RecurrenceEditControllerTest, ConfirmingGivesTheRuleEditedAsOneUndoStep) {
    struct Case {
        const char* name;
        QString initialRule;
        std::function<void(Editor&)> edit;
        // An empty expectedRule means the task must end up with no rule at all.
        QString expectedRule;  // the rule's text; empty for none
        // Set only when the rule should end after a count; a date end or no end compares as empty.
        std::optional<quint64> expectedCount;
        bool expectsEndDate;
        // Either 1, meaning exactly one "Edit Recurrence" step, or 0, meaning no step.
        int undoSteps;
    } cases[] = {
        {"a new rule",
         {},
         [](Editor& e) { e.setRuleText(QStringLiteral("every 2 weeks")); },
         QStringLiteral("every 2 weeks"),
         {},
         false,
         1},
        {"another interval",
         QStringLiteral("every day"),
         [](Editor& e) { e.setRuleText(QStringLiteral("every 3 days")); },
         QStringLiteral("every 3 days"),
         {},
         false,
         1},
        {"the text cleared",
         QStringLiteral("every month"),
         [](Editor& e) { e.setRuleText(QString()); },
         {},
         {},
         false,
         1},
        {"only blanks left",
         QStringLiteral("every month"),
         [](Editor& e) { e.setRuleText(QStringLiteral("   ")); },
         {},
         {},
         false,
         1},
        {"words that name no repetition",
         QStringLiteral("every month"),
         [](Editor& e) {
             // Text that is not a rule, even after changeRecurrenceRule, keeps the stored "every
             // month" and records no undo step.
             e.setRuleText(QStringLiteral("evry mnth"));
             e.changeRecurrenceRule();
         },
         QStringLiteral("every month"),
         {},
         false,
         0},
        {"nothing changed",
         QStringLiteral("every week"),
         [](Editor&) {},
         QStringLiteral("every week"),
         {},
         false,
         0},
        {"ends after five times", QStringLiteral("every day"),
         [](Editor& e) {
             // The rule text is left as it was, so only the end changes: a count of 5 with the
             // same interval.
             e.setEndMode(Editor::EndAfterOccurrences);
             e.setOccurrenceCount(5);
         },
         QStringLiteral("every day"), 5, false, 1},
        {"ends on a date",
         QStringLiteral("every day"),
         [](Editor& e) { e.setEndMode(Editor::EndOnDate); },
         QStringLiteral("every day"),
         {},
         true,
         1},
        {"a count of 0 ends never again",
         QStringLiteral("every day"),
         [](Editor& e) {
             // A count of 0 stores no end, leaves "every day" as it was and records no step; the
             // later test shows that choosing a count end starts at 1.
             e.setEndMode(Editor::EndAfterOccurrences);
             e.setOccurrenceCount(0);
         },
         QStringLiteral("every day"),
         {},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own task, titled by the case's name, so no edit carries into the next
        // case.
        TDTask* task = addTask(library()->inboxGroup(), QString::fromLatin1(c.name));
        giveRule(task, c.initialRule);
        settle();
        Editor editor;
        editor.setTask(task);
        // The options show from the start only when the task already has a rule.
        EXPECT_EQ(editor.showsOptions(), !c.initialRule.isEmpty());
        c.edit(editor);
        editor.okay();
        EXPECT_EQ(editor.task(), nullptr) << "idle after confirming";

        const std::optional<TDRecurrenceRule> stored = ruleOf(task);
        ASSERT_EQ(stored.has_value(), !c.expectedRule.isEmpty());
        if (stored) {
            const TDRecurrenceRule expected = *rule(c.expectedRule);
            EXPECT_EQ(stored->recurrenceType(), expected.recurrenceType());
            EXPECT_EQ(stored->recurrenceInterval(), expected.recurrenceInterval());
            const TDRecurrenceRule::End& end = stored->recurrenceEnd();
            // The count is compared only when the end exists and is not a date end; "ends after
            // five times" gives 5, and every other case gives nothing.
            EXPECT_EQ(
                end && !end->usesEndDate() ? std::optional<quint64>(end->occurrenceCount()) : std::nullopt,
                c.expectedCount);
            EXPECT_EQ(end && end->usesEndDate(), c.expectsEndDate);
            if (c.expectsEndDate) {
                EXPECT_EQ(end->endDate(), day(0)) << "today at 00:00";
            }
        }
        EXPECT_EQ(undoSteps(),
                  c.undoSteps == 1 ? QStringList{QStringLiteral("Edit Recurrence")} : QStringList{});
    }
}

// A slip of typing, confirmed by any way out of the balloon, beeps and leaves the field showing the words
// that were not read.
TEST_F(RecurrenceEditControllerTest, WordsThatNameNoRepetitionStayInTheFieldAndBeepOnConfirming) {
    // The recording sink captures the sounds played, so the beep can be checked without audio.
    testsupport::RecordingSoundSink sounds;
    TDTask* task = addTask(library()->inboxGroup(), QStringLiteral("rent"));
    giveRule(task, QStringLiteral("every month"));
    settle();
    Editor editor;
    editor.setTask(task);
    editor.setRuleText(QStringLiteral("evry mnth"));
    editor.changeRecurrenceRule();
    EXPECT_EQ(editor.ruleText(), QStringLiteral("evry mnth"));
    // Applying unreadable text makes no sound; the beep comes only when it is confirmed, and the
    // old rule stays stored.
    EXPECT_TRUE(sounds.played.isEmpty());
    editor.okay();
    EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
    EXPECT_EQ(editor.task(), nullptr);
    ASSERT_TRUE(ruleOf(task).has_value());
}

TEST_F(RecurrenceEditControllerTest, DueDateFollowsTheStartByTheGap) {
    TDTask* task = addTask(library()->inboxGroup(), QStringLiteral("Water the plants"));
    giveRule(task, QStringLiteral("every week"));
    task->setStartDate(day(1));
    settle();
    Editor editor;
    editor.setTask(task);
    EXPECT_FALSE(editor.hasDueDate());
    editor.setHasDueDate(true);
    // The start is day(1); with a 3-day gap okay() sets the due date 3 days after it and stores
    // the gap as 3 × 86400 = 259200 seconds.
    EXPECT_EQ(editor.startDueGapDays(), 3) << "turning the due date on without a gap gives 3 days";
    editor.okay();
    EXPECT_EQ(task->dueDate(), dates::dateByAddingDays(task->startDate(), 3));
    ASSERT_TRUE(ruleOf(task));
    EXPECT_TRUE(ruleOf(task)->hasDueDate());
    EXPECT_EQ(ruleOf(task)->timeIntervalBetweenStartAndDueDates(), 3 * 86400.0);

    // A gap of a day and a half loads as one day; a negative one turns the due date off.
    TDRecurrenceRule halfDays = *ruleOf(task);
    // 1.5 × 86400 = 129600 seconds loads as a gap of 1 whole day.
    halfDays.setTimeIntervalBetweenStartAndDueDates(1.5 * 86400);
    // setRule reports success through ok(), and the test stops if the rule is refused.
    ASSERT_TRUE(task->objectAs<TDRecurrence>(QStringLiteral("recurrence"))->setRule(halfDays).ok());
    // setTask again reloads the editor from the changed rule.
    editor.setTask(task);
    EXPECT_EQ(editor.startDueGapDays(), 1);
    // A negative gap turns the due date off instead of placing it before the start.
    editor.setStartDueGapDays(-2);
    EXPECT_FALSE(editor.hasDueDate());
}

TEST_F(RecurrenceEditControllerTest, WhatTheEditorShowsFollowsTheRule) {
    TDTask* task = addTask(library()->inboxGroup(), QStringLiteral("Team meeting"));
    settle();
    Editor editor;
    editor.setTask(task);
    EXPECT_FALSE(editor.showsOptions()) << "without a rule only the rule field and its examples";

    editor.setRuleText(QStringLiteral("every 2 days"));
    EXPECT_TRUE(editor.showsOptions());
    EXPECT_TRUE(editor.showsRepeatAfterCompletion());
    EXPECT_TRUE(editor.nextStartDate().isValid()) << "the rule's next date from today";
    // Repeating after completion hides the next start date.
    editor.changeRepeatAfterCompletion(true);
    EXPECT_FALSE(editor.showsNextStartDate()) << "repeating after completion has no next start date";

    // Weekly on given weekdays cannot count from the completion: the option goes away and turns off.
    editor.setRuleText(QStringLiteral("every week on monday and thursday"));
    EXPECT_FALSE(editor.showsRepeatAfterCompletion());
    EXPECT_FALSE(editor.repeatAfterCompletion());
    EXPECT_TRUE(editor.showsNextStartDate());

    editor.setEndMode(Editor::EndAfterOccurrences);
    // Switching to a count end gives 1, never 0; the editor then shows the count and hides the end
    // date.
    EXPECT_EQ(editor.occurrenceCount(), 1) << "an end after 0 times cannot be";
    EXPECT_TRUE(editor.showsOccurrenceCount());
    EXPECT_FALSE(editor.showsEndDate());
    // Clearing the end date turns the end off entirely, even though the mode was a count end.
    editor.setEndDate({});
    EXPECT_EQ(editor.endMode(), int(Editor::EndNever));

    // Applying the text rewrites the field in its normalized form.
    editor.changeRecurrenceRule();
    EXPECT_EQ(editor.ruleText(),
              Editor::normalizedRuleText(QStringLiteral("every week on monday and thursday")));
    EXPECT_FALSE(editor.ruleText().isEmpty());
}

TEST_F(RecurrenceEditControllerTest, EditRecurrenceLoadsTheOneSelectedTask) {
    TDTask* first = addTask(library()->inboxGroup(), QStringLiteral("One"));
    TDTask* second = addTask(library()->inboxGroup(), QStringLiteral("Two"));
    giveRule(first, QStringLiteral("every day"));
    settle();
    QList<TDTask*> requested;
    // Records every task the controller asks the editor for, so the number of requests can be
    // checked.
    QObject::connect(controller.get(), &TDTasksController::recurrenceEditorRequested,
                     [&](TDTask* task) { requested << task; });
    select({first, second});
    controller->editRecurrence();
    // With two tasks selected no request is sent; with one, the controller's editor is loaded with
    // that task and shows its rule text.
    EXPECT_TRUE(requested.isEmpty()) << "two tasks: nothing to edit";
    select({first});
    controller->editRecurrence();
    ASSERT_EQ(requested, QList<TDTask*>{first});
    ASSERT_NE(controller->recurrenceEditor(), nullptr);
    EXPECT_EQ(controller->recurrenceEditor()->task(), first);
    EXPECT_FALSE(controller->recurrenceEditor()->ruleText().isEmpty());
}

}  // namespace
