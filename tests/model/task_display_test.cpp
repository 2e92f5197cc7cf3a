/*
 * Checks the display helpers of TDTask against fixed case tables. These cover the two-way mapping
 * between display strings and attribute names, priority labels, checkbox state codes, the task
 * link and its notes accessors, and the choice of completion sound from task titles. Each test
 * builds its tasks in the inbox through the TaskTreeTest fixture. The last test records sounds
 * while the model changes task status by itself (recurrence catch-up, reopening, automatic parent
 * completion, sync) and expects nothing to be played.
 */
#include "model/recurrence.h"
#include "model/task_notes.h"
#include "tests/model/task_tree_fixture.h"
#include "tests/support/recording_sound_sink.h"

namespace {

using modeltest::TaskTreeTest;

// The using-declarations make these helpers public. A lambda holding only a TaskDisplayTest& can
// then call them; protected access through that reference would be refused from the derived class
// that each TEST_F body belongs to.
class TaskDisplayTest : public TaskTreeTest {
public:
    // For the case tables' lambdas.
    using TaskTreeTest::inbox;
    using TaskTreeTest::insert;
    using TaskTreeTest::task;
};

TEST_F(TaskDisplayTest, AttributeNamesBothWays) {
    struct Case {
        const char* display;
        const char* key;  // nullptr: no attribute
    };
    // Several display strings share a key: "By Due" and "Due" both give dueDate. The mapping is
    // therefore not one-to-one, and the reverse table below checks separately which display string
    // each key comes back as.
    const Case toKey[] = {
        {"Today", "dueOrStartDate"},    {"By Due", "dueDate"},       {"Due", "dueDate"},
        {"Upcoming", "nextActionDate"}, {"By Added", "createdDate"}, {"List", "list"},
        {"Manual Order", nullptr},      {"Act On", nullptr},         {"Whatever", nullptr},
    };
    // Streaming c.display after the expectation names the failing row in the test output.
    for (const Case& c : toKey)
        EXPECT_EQ(TDTask::attributeNameForDisplayString(QString::fromUtf8(c.display)),
                  c.key ? QString::fromUtf8(c.key) : QString())
            << c.display;
    // In the reverse direction nextActionDate gives "Act On", although "Act On" maps to no key
    // above. createdDate gives "Added", not "By Added", and a null key gives "Manual Order".
    const Case toDisplay[] = {
        {"Act On", "nextActionDate"},
        {"Added", "createdDate"},
        {"Estimated Time", "totalEstimatedTime"},
        {"Manual Order", nullptr},
    };
    for (const Case& c : toDisplay)
        EXPECT_EQ(TDTask::displayStringForAttributeName(c.key ? QString::fromUtf8(c.key) : QString()),
                  QString::fromUtf8(c.display))
            << c.display;
    // An attribute with no display string yields a null QString, not just an empty one.
    EXPECT_TRUE(TDTask::displayStringForAttributeName(QStringLiteral("title")).isNull());
    // Priority 0 reads as "No Priority"; any other level is shown as "Priority n", here 3.
    EXPECT_EQ(TDTask::displayStringForPriority(0), QStringLiteral("No Priority"));
    EXPECT_EQ(TDTask::displayStringForPriority(3), QStringLiteral("Priority 3"));
    EXPECT_TRUE(TDTask::isDateAttribute(QStringLiteral("nextActionDate")));
    EXPECT_FALSE(TDTask::isDateAttribute(QStringLiteral("actualTime")));
    EXPECT_TRUE(TDTask::isTimeAttribute(QStringLiteral("estimatedTime")));
    EXPECT_FALSE(TDTask::isTimeAttribute(QStringLiteral("dueDate")));
}

TEST_F(TaskDisplayTest, CheckboxStates) {
    // One day before the fixture clock's now, so a due date set to it is past due.
    const QDateTime yesterday = clock->now().addDays(-1);
    struct Case {
        const char* what;
        std::function<TDTask*(TaskDisplayTest&)> make;
        qint64 state;
    };
    // Expected codes as these rows pin them: 0 open, 1 completed, 2 canceled, 3 timing, 4 past
    // due, 5 recurring, and -1 for a parent with a completed task below it. Where two conditions
    // hold, the row shows which one wins.
    const Case cases[] = {
        {"open", [](TaskDisplayTest& t) { return t.task(QStringLiteral("t"), t.inbox()); }, 0},
        {"completed",
         [](TaskDisplayTest& t) {
             TDTask* made = t.task(QStringLiteral("t"), t.inbox());
             made->setCompleted(true);
             return made;
         },
         1},
        {"canceled",
         [](TaskDisplayTest& t) {
             TDTask* made = t.task(QStringLiteral("t"), t.inbox());
             made->setCanceled(true);
             return made;
         },
         2},
        {"timing beats past due",
         [yesterday](TaskDisplayTest& t) {
             TDTask* made = t.task(QStringLiteral("t"), t.inbox());
             made->setDueDate(yesterday);
             // Timing is set on a past-due task, and the expected 3 rather than 4 shows that
             // timing takes precedence.
             made->setTiming(true);
             return made;
         },
         3},
        {"past due and recurring shows past due",
         [yesterday](TaskDisplayTest& t) {
             TDTask* made = t.task(QStringLiteral("t"), t.inbox());
             made->setDueDate(yesterday);
             // A bare Recurrence object with no rule is enough to count as recurring. Together
             // with a past due date it expects 4, so past due outranks recurring (5).
             made->setObject(QStringLiteral("recurrence"), t.insert(QStringLiteral("Recurrence")));
             return made;
         },
         4},
        {"recurring",
         [](TaskDisplayTest& t) {
             TDTask* made = t.task(QStringLiteral("t"), t.inbox());
             made->setObject(QStringLiteral("recurrence"), t.insert(QStringLiteral("Recurrence")));
             return made;
         },
         5},
        {"a completed grandchild marks the parent",
         [](TaskDisplayTest& t) {
             TDTask* parent = t.task(QStringLiteral("parent"), t.inbox());
             TDTask* child = t.task(QStringLiteral("child"), parent);
             // An open sibling below the child does not stop the parent from showing -1. One
             // completed task two levels down is enough.
             t.task(QStringLiteral("open"), child);
             t.task(QStringLiteral("grandchild"), child)->setCompleted(true);
             return parent;
         },
         -1},
        {"canceled subtasks do not count",
         [](TaskDisplayTest& t) {
             TDTask* parent = t.task(QStringLiteral("parent"), t.inbox());
             // A canceled child alone leaves the parent at 0, so a canceled subtask is not counted
             // the way a completed one is.
             t.task(QStringLiteral("child"), parent)->setCanceled(true);
             return parent;
         },
         0},
    };
    // Each row builds fresh tasks in the shared inbox, but checks only the task its lambda
    // returns.
    for (const Case& c : cases) EXPECT_EQ(c.make(*this)->checkboxState(), c.state) << c.what;
}

TEST_F(TaskDisplayTest, LinkAndNotes) {
    TDTask* made = task(QStringLiteral("t"), inbox());
    // The link is a fixed scheme prefix followed by the task's uid, and URL() parses back to that
    // same scheme.
    EXPECT_EQ(made->URLString(), QStringLiteral("ordello:///") + made->uid());
    EXPECT_EQ(made->URL().scheme(), QStringLiteral("ordello"));

    EXPECT_FALSE(made->hasNotes());
    // Setting notes on a task without any creates a notes object and records its uid under the
    // task's notesUID value.
    made->setNotesString(QStringLiteral("call back\nafter lunch"));
    TDTaskNotes* notes = made->notes();
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(made->value(QStringLiteral("notesUID")).toString(), notes->uid());
    EXPECT_EQ(made->notesString(), QStringLiteral("call back\nafter lunch"));
    EXPECT_TRUE(made->hasNotes());
    ASSERT_TRUE(made->attributedNotes());
    EXPECT_EQ(made->attributedNotes()->toPlainText(), made->notesString());

    // A second set edits the existing notes object in place instead of replacing it.
    made->setNotesString(QStringLiteral("changed"));
    EXPECT_EQ(made->notes(), notes) << "the notes object is kept";
    EXPECT_EQ(made->notesString(), QStringLiteral("changed"));

    // Whitespace-only text counts as no notes. Once pending changes are processed, the notes
    // object is deleted.
    made->setNotesString(QStringLiteral("  \n\t "));
    context->processPendingChanges();
    EXPECT_TRUE(notes->isDeleted());
    EXPECT_FALSE(made->hasNotes());
    // A null string on a task that already has no notes leaves hasNotes() false.
    made->setNotesString(QString());
    EXPECT_FALSE(made->hasNotes());
}

TEST_F(TaskDisplayTest, CompletionSounds) {
    struct Case {
        QStringList titles;
        const char* first;
        const char* second;
    };
    // Titles choose the sound. A title matched as space ("Launch the boat", "Rocket", "Space
    // Ship") wins over one matched as party, even when it comes later in the list. One match
    // anywhere in the list sets the sound for all of them. No match, or no tasks at all, gives the
    // plain completed sound.
    const Case cases[] = {
        {{QStringLiteral("Launch the boat")}, "space1.oga", "space2.oga"},
        {{QStringLiteral("Buy birthday cake")}, "party1.oga", "party2.oga"},
        {{QStringLiteral("Moonlight walk")}, "task_completed.oga", "task_completed.oga"},
        {{QStringLiteral("Birthdays"), QStringLiteral("Rocket"), QStringLiteral("Birthday")},
         "space1.oga",
         "space2.oga"},
        {{QStringLiteral("plain"), QStringLiteral("Space Ship")}, "space1.oga", "space2.oga"},
        {{}, "task_completed.oga", "task_completed.oga"},
    };
    for (const Case& c : cases) {
        QList<TDTask*> tasks;
        for (const QString& title : c.titles) tasks << task(title, inbox());
        // The bool selects the first or second file of the chosen pair; the plain sound is the
        // same for both.
        EXPECT_EQ(TDTask::taskCompletedSoundName(tasks, true), QString::fromUtf8(c.first)) << c.first;
        EXPECT_EQ(TDTask::taskCompletedSoundName(tasks, false), QString::fromUtf8(c.second)) << c.second;
    }
}

// The completion sound is the presentation's, played once for the person's command: the model's own
// status changes make none, however many tasks they touch.
TEST_F(TaskDisplayTest, StatusChangesMakeNoSound) {
    // Records whatever would be played from here on; it is checked empty at the end.
    testsupport::RecordingSoundSink sounds;

    // A repeating parent: its subtasks close and its next occurrence is made.
    TDTask* weekly = task(QStringLiteral("Water the plants"), inbox());
    task(QStringLiteral("the fern"), weekly);
    // value() unwraps the result of making a weekly rule with interval 1.
    TDRecurrenceRule rule = TDRecurrenceRule::initWeeklyRecurrenceWithInterval(1).value();
    rule.setNextStartDate(QDateTime(QDate(2026, 11, 2), QTime(0, 0)));  // weeks behind: copies catch up
    auto* recurrence = static_cast<TDRecurrence*>(insert(QStringLiteral("Recurrence")));
    ASSERT_TRUE(recurrence->setRule(rule).ok());
    weekly->setObject(QStringLiteral("recurrence"), recurrence);
    // Counted before completing, so the copies made by catch-up can be measured.
    const qsizetype before = library->allTasks().size();
    weekly->toggleCompletion();
    // More than two new tasks appear, so completing a rule that is weeks behind made several
    // occurrences, not a single next copy.
    ASSERT_GT(library->allTasks().size(), before + 2);

    // Reopening, and completing again from canceled.
    weekly->toggleCompletion();
    EXPECT_FALSE(weekly->isCompleted());
    weekly->setCanceled(true);
    // toggleCompletion on a canceled task completes it rather than leaving it canceled.
    weekly->toggleCompletion();
    EXPECT_TRUE(weekly->isCompleted());

    // Status changes the program makes.
    TDTask* parent = task(QStringLiteral("parent"), inbox());
    TDTask* last = task(QStringLiteral("last step"), parent);
    last->setCompleted(true);  // completes the parent automatically when that is on
    TDTask* synced = task(QStringLiteral("synced"), inbox());
    // Between setSyncingLibrary(true) and (false), status is written the way sync writes it; the
    // raw "C" value then reads back as completed.
    context->setSyncingLibrary(true);
    synced->setStatus(QStringLiteral("C"));
    context->setSyncingLibrary(false);
    library->createRecurringTasksIfNecessary();
    EXPECT_TRUE(synced->isCompleted());
    // The played names are joined into the failure message, so a failing run shows which sounds
    // were made.
    EXPECT_TRUE(sounds.played.isEmpty()) << sounds.played.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
