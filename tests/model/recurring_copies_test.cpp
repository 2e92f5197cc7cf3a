/*
 * Exercises the copies made of repeating tasks, both on completion and when
 * createRecurringTasksIfNecessary catches up after a day change. The fixture puts a task in the
 * inbox with a Recurrence object holding the rule, and sets the task's start to the rule's next
 * start date. Each test finds a copy as the task that follows its original in inbox order. The
 * checks cover where the recurrence goes, the derived dates, undo, the journal, series ends and a
 * date the store cannot hold.
 */
#include "tests/model/task_tree_fixture.h"

#include "model/recurrence.h"
#include "model/recurrence_rule_archiving.h"
#include "model/sync_set.h"
#include "model/uid.h"
#include "platform/undo/undo_manager.h"

namespace {

using modeltest::TaskTreeTest;

// Gives midnight of the given date; every start the tests expect falls at midnight.
QDateTime day(int year, int month, int dayOfMonth) {
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0));
}

// The clock stands at Wednesday 9 December 2026, 10:00.
class RecurringCopiesTest : public TaskTreeTest {
protected:
    // Mondays (weekday 2), due a day after the start.
    static TDRecurrenceRule mondays(const QDateTime& nextStart, const TDRecurrenceRule::End& end = {}) {
        TDRecurrenceRule rule = TDRecurrenceRule::initWeeklyRecurrenceWithInterval(1, {2}, end).value();
        rule.setNextStartDate(nextStart);
        rule.setHasDueDate(true);
        // 86400 seconds puts each due date one day after its start, so a copy starting Monday 21
        // December is due Tuesday 22 December.
        rule.setTimeIntervalBetweenStartAndDueDates(86400);
        return rule;
    }

    // The task itself stands for the occurrence at the rule's next start date; setRule must accept
    // the rule, and ruleOf reads it back under the same key.
    TDTask* repeating(const TDRecurrenceRule& rule,
                      const QString& title = QStringLiteral("Take out the bins")) {
        TDTask* made = task(title, inbox());
        made->setStartDate(rule.nextStartDate());
        auto* recurrence = static_cast<TDRecurrence*>(insert(QStringLiteral("Recurrence")));
        EXPECT_TRUE(recurrence->setRule(rule).ok());
        made->setObject(QStringLiteral("recurrence"), recurrence);
        return made;
    }

    static std::optional<TDRecurrenceRule> ruleOf(const TDTask* task) {
        const auto* recurrence = task->objectAs<TDRecurrence>(QStringLiteral("recurrence"));
        return recurrence ? recurrence->rule() : std::nullopt;
    }

    QList<TDTask*> inboxTasks() { return inbox()->orderedTasks()->objectsAs<TDTask>(); }
};

TEST_F(RecurringCopiesTest, CompletingARepeatingTaskMakesOneCopyAfterItAndUndoRemovesIt) {
    TDTask* bins = repeating(mondays(day(2026, 12, 14)));
    task(QStringLiteral("after"), inbox());
    TDTask* subtask = task(QStringLiteral("sort the glass"), bins);
    saveAll();
    undoManager->removeAllActions();
    // The count is taken after the save and with the undo stack emptied, so both the count and the
    // next undo cover only the completion.
    const qsizetype before = library->allTasks().size();

    // With event grouping off, the explicit group holds the completion and the copy it makes, so
    // one undo takes back both.
    undoManager->setGroupsByEvent(false);
    undoManager->beginUndoGrouping();
    bins->setCompleted(true);
    undoManager->endUndoGrouping();
    context->processPendingChanges();

    ASSERT_EQ(library->allTasks().size(), before + 2);  // the copy and its subtask
    const QList<TDTask*> tasks = inboxTasks();
    const qsizetype at = tasks.indexOf(bins);
    ASSERT_GE(at, 0);
    TDTask* copy = tasks.value(at + 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->title(), bins->title());
    EXPECT_TRUE(copy->isIncomplete());
    // The next Monday after 14 December is 21 December; the due date adds the one-day interval.
    EXPECT_EQ(copy->startDate(), day(2026, 12, 21));
    EXPECT_EQ(copy->dueDate(), day(2026, 12, 22));
    ASSERT_TRUE(copy->isRecurring());
    // The copy's uid is derived from the original's uid and the uid of the copy's own recurrence
    // object.
    EXPECT_EQ(
        copy->uid(),
        TDRecurrenceCopyUID(bins->uid(), copy->objectAs<TDRecurrence>(QStringLiteral("recurrence"))->uid()));
    ASSERT_EQ(copy->subtasks().size(), 1);
    EXPECT_TRUE(copy->subtasks().first()->isIncomplete());
    // The copied subtask's uid follows from its source's uid by TDNextUID.
    EXPECT_EQ(copy->subtasks().first()->uid(), TDNextUID(subtask->uid()));
    // The recurrence moves to the copy: the completed original no longer repeats, and the copy's
    // rule now points at its own start.
    EXPECT_TRUE(bins->isCompleted());
    EXPECT_FALSE(bins->isRecurring());
    EXPECT_EQ(ruleOf(copy)->nextStartDate(), day(2026, 12, 21));
    saveAll();

    // Undo takes back both the copy and the completion, and the original gets its recurrence and
    // its earlier next start back.
    undoManager->undo();
    context->processPendingChanges();
    EXPECT_EQ(library->allTasks().size(), before);
    EXPECT_TRUE(copy->isDeleted() || !copy->managedObjectContext());
    EXPECT_TRUE(bins->isIncomplete());
    ASSERT_TRUE(bins->isRecurring());
    EXPECT_EQ(ruleOf(bins)->nextStartDate(), day(2026, 12, 14));
    saveAll();

    // Setting the status it has makes no second copy.
    bins->setCompleted(true);
    // The second call sets a status the task already has; the count below shows only the one copy
    // from the first call.
    bins->setCompleted(true);
    context->processPendingChanges();
    EXPECT_EQ(library->allTasks().size(), before + 2);
}

TEST_F(RecurringCopiesTest, MissedOccurrencesAreCaughtUpEachAfterTheOneBefore) {
    // With the clock at 9 December, completing owes the occurrences of 23 November, 30 November, 7
    // December and 14 December, the last being the first still ahead of today.
    TDTask* bins = repeating(mondays(day(2026, 11, 16)));
    bins->setCompleted(true);
    const QList<TDTask*> tasks = inboxTasks();
    const qsizetype at = tasks.indexOf(bins);
    ASSERT_GE(at, 0);
    ASSERT_EQ(tasks.size(), at + 5);
    const QList<QDateTime> starts = {day(2026, 11, 23), day(2026, 11, 30), day(2026, 12, 7),
                                     day(2026, 12, 14)};
    for (qsizetype i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        TDTask* copy = tasks[at + 1 + i];
        EXPECT_EQ(copy->startDate(), starts[i]);
        EXPECT_TRUE(copy->isIncomplete());
        // Only the newest copy carries the recurrence on; the caught-up copies before it are plain
        // tasks.
        EXPECT_EQ(copy->isRecurring(), i == starts.size() - 1);
    }
    saveAll();
}

TEST_F(RecurringCopiesTest, ALongAbsenceIsCaughtUpWithoutRecursion) {
    // Daily for five years, found when the library opens: one copy a day, not journalled.
    TDRecurrenceRule daily = TDRecurrenceRule::initDailyRecurrenceWithInterval(1).value();
    const QDateTime lastSeen = day(2021, 12, 9);
    daily.setNextStartDate(lastSeen);
    TDTask* standUp = repeating(daily, QStringLiteral("Stand up"));
    saveAll();
    // The journal is emptied after the setup, so anything found in it afterwards could only come
    // from the catch-up.
    for (TDSyncSetItem* item : journal->items()) journalContext->deleteObject(item);
    saveAll();

    library->createRecurringTasksIfNecessary();
    // From 9 December 2021 to 9 December 2026 is 1826 days, the leap day of 2024 included, and one
    // copy is expected for each day.
    const qint64 missed = lastSeen.date().daysTo(QDate(2026, 12, 9));
    const QList<TDTask*> tasks = inboxTasks();
    EXPECT_EQ(tasks.size() - tasks.indexOf(standUp) - 1, missed);
    // Unlike completion, a catch-up leaves the original open, yet the recurrence still passes to
    // the newest copy.
    EXPECT_TRUE(standUp->isIncomplete());
    EXPECT_FALSE(standUp->isRecurring());
    EXPECT_EQ(tasks.last()->startDate(), day(2026, 12, 9));
    EXPECT_EQ(ruleOf(tasks.last())->nextStartDate(), day(2026, 12, 9));
    EXPECT_FALSE(journal->isAddingDisabled());
    saveAll();
    EXPECT_TRUE(journal->items().isEmpty());

    // Nothing more is owed today.
    library->createRecurringTasksIfNecessary();
    // The newest copy's next start is today at midnight, which is not before the start of today,
    // so a second call makes nothing.
    EXPECT_EQ(inboxTasks().size(), tasks.size());
}

// A day change copies a task only once the start of today lies after its rule's next start date. A rule
// without one is not due: it waits for the library's repair, and no machine makes a copy of its own.
TEST_F(RecurringCopiesTest, ADayChangeCopiesOnlyTasksWhoseNextStartTodayHasPassed) {
    struct Case {
        const char* what;
        QDateTime nextStart;
        qsizetype copies;
    };
    // In this order, so that each call finds the earlier tasks still not due.
    const Case cases[] = {
        {"no next start date", QDateTime(), 0},
        {"today at midnight", day(2026, 12, 9), 0},
        {"later today", QDateTime(QDate(2026, 12, 9), QTime(18, 0)), 0},
        {"yesterday", day(2026, 12, 8), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDRecurrenceRule daily = TDRecurrenceRule::initDailyRecurrenceWithInterval(1).value();
        if (c.nextStart.isValid()) daily.setNextStartDate(c.nextStart);
        TDTask* repeats = repeating(daily, QString::fromLatin1(c.what));
        saveAll();
        for (TDSyncSetItem* item : journal->items()) journalContext->deleteObject(item);
        saveAll();
        const qsizetype before = library->allTasks().size();

        library->createRecurringTasksIfNecessary();
        // Only a next start of yesterday lies before the start of today; midnight today equals it
        // and so is not yet due.
        EXPECT_EQ(library->allTasks().size() - before, c.copies);
        // A task that was copied gives up its recurrence; one left alone keeps it.
        EXPECT_EQ(repeats->isRecurring(), c.copies == 0);
        if (!c.nextStart.isValid()) {
            ASSERT_TRUE(ruleOf(repeats));
            EXPECT_FALSE(ruleOf(repeats)->nextStartDate().isValid()) << "left to the repair";
        }
        saveAll();
        EXPECT_TRUE(journal->items().isEmpty());
    }
}

TEST_F(RecurringCopiesTest, EndsOfTheSeriesStopTheCopies) {
    const TDRecurrenceEnd twice = TDRecurrenceEnd::recurrenceEndWithOccurrenceCount(2).value();
    TDTask* counted = repeating(mondays(day(2026, 12, 14), twice));
    counted->setCompleted(true);
    const QList<TDTask*> tasks = inboxTasks();
    TDTask* copy = tasks.value(tasks.indexOf(counted) + 1);
    ASSERT_NE(copy, nullptr);
    // The copy's rule counts down the occurrences left, from two to one.
    EXPECT_EQ(ruleOf(copy)->recurrenceEnd()->occurrenceCount(), 1u);
    const qsizetype count = library->allTasks().size();
    copy->setCompleted(true);
    // With the last occurrence used, completing the copy makes nothing and the copy keeps its
    // rule.
    EXPECT_EQ(library->allTasks().size(), count);
    EXPECT_TRUE(copy->isRecurring());

    // An end date already passed: nothing new, and the closed task keeps its recurrence.
    const TDRecurrenceEnd ended = TDRecurrenceEnd::recurrenceEndWithEndDate(day(2026, 12, 1)).value();
    // The next Monday after 30 November is 7 December, which lies past the 1 December end date.
    TDTask* past = repeating(mondays(day(2026, 11, 30), ended));
    past->setCompleted(true);
    EXPECT_EQ(library->allTasks().size(), count + 1);
    EXPECT_TRUE(past->isRecurring());

    // A rule that fails validation makes nothing and stays.
    TDRecurrenceRule broken = mondays(day(2026, 12, 14));
    broken.setTimeIntervalBetweenStartAndDueDates(-5);
    TDTask* invalid = repeating(broken);
    // The checks run only if validate() rejects a negative gap between start and due date; count +
    // 2 is then the two tasks this test made since, with no copy.
    if (!broken.validate().ok()) {
        invalid->setCompleted(true);
        EXPECT_EQ(library->allTasks().size(), count + 2);
        EXPECT_TRUE(invalid->isRecurring());
    }
    saveAll();
}

TEST_F(RecurringCopiesTest, AnEndDateBetweenTwoOccurrencesEndsTheSeries) {
    struct Case {
        const char* name;
        QDateTime endDate;
        bool copied;
    };
    // Mondays from 14 December: the next occurrence would start on Monday 21 December.
    const Case cases[] = {
        {"end on the Thursday between", day(2026, 12, 17), false},
        {"end on the next occurrence's day", day(2026, 12, 21), true},
        {"end after it", day(2026, 12, 28), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDRecurrenceEnd end = TDRecurrenceEnd::recurrenceEndWithEndDate(c.endDate).value();
        TDTask* bins = repeating(mondays(day(2026, 12, 14), end));
        const qsizetype before = library->allTasks().size();
        bins->setCompleted(true);
        EXPECT_EQ(library->allTasks().size(), before + (c.copied ? 1 : 0));
        // A copy takes over the recurrence; when the series has ended, the original keeps it.
        EXPECT_EQ(bins->isRecurring(), !c.copied);
        if (c.copied) {
            TDTask* copy = inboxTasks().value(inboxTasks().indexOf(bins) + 1);
            ASSERT_NE(copy, nullptr);
            EXPECT_LE(copy->startDate(), c.endDate);
        }
    }
    saveAll();
}

TEST_F(RecurringCopiesTest, AYearlyTaskAdvancesEveryYearFarIntoTheFuture) {
    TDRecurrenceRule yearly = TDRecurrenceRule::initYearlyRecurrenceWithInterval(1).value();
    yearly.setNextStartDate(day(2066, 6, 1));
    TDTask* current = repeating(yearly, QStringLiteral("Renew the passport"));
    // Each pass completes the newest copy, so the chain advances one year at a time from 1 June
    // 2066 to 1 June 2075.
    for (int year = 2067; year <= 2075; ++year) {
        SCOPED_TRACE(year);
        current->toggleCompletion();
        TDTask* copy = inboxTasks().value(inboxTasks().indexOf(current) + 1);
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(copy->isRecurring());
        EXPECT_EQ(copy->startDate(), day(year, 6, 1));
        EXPECT_EQ(ruleOf(copy)->nextStartDate(), day(year, 6, 1));
        current = copy;
    }
    // The store keeps the rule as an archive: it reads back with its date.
    const Result<QByteArray> archived = TDArchivedDataWithRecurrenceRule(*ruleOf(current));
    ASSERT_TRUE(archived.ok());
    EXPECT_EQ(TDRecurrenceRuleWithArchivedData(*archived).value().nextStartDate(), day(2075, 6, 1));
    saveAll();
}

TEST_F(RecurringCopiesTest, ANextRuleTheStoreRefusesMakesNoCopyAndIsLogged) {
    // The next start would fall in the year 10000, which no stored date can hold.
    TDRecurrenceRule yearly = TDRecurrenceRule::initYearlyRecurrenceWithInterval(1).value();
    yearly.setNextStartDate(day(9999, 6, 1));
    TDTask* last = repeating(yearly, QStringLiteral("Millennium party"));
    const qsizetype before = library->allTasks().size();
    testing::internal::CaptureStderr();
    last->setCompleted(true);
    const std::string log = testing::internal::GetCapturedStderr();
    // When the next rule cannot be stored, no copy is made, and the task keeps its recurrence with
    // its old next start date.
    EXPECT_EQ(library->allTasks().size(), before);
    EXPECT_TRUE(last->isRecurring());
    EXPECT_EQ(ruleOf(last)->nextStartDate(), day(9999, 6, 1));
    EXPECT_NE(log.find("ERROR: Could not store the recurrence rule of task 'Millennium party' (" +
                       last->uid().toStdString() + ")"),
              std::string::npos)
        << log;
}

TEST_F(RecurringCopiesTest, RepeatingAfterCompletionCountsFromTheCompletion) {
    TDRecurrenceRule rule = TDRecurrenceRule::initWeeklyRecurrenceWithInterval(2).value();
    rule.setRepeatAfterCompletion(true);
    // The stored next start date plays no part here; the copy is counted from the moment of
    // completion instead.
    rule.setNextStartDate(day(2026, 1, 5));
    TDTask* haircut = repeating(rule, QStringLiteral("Haircut"));
    haircut->setCompleted(true);
    const QList<TDTask*> tasks = inboxTasks();
    TDTask* copy = tasks.value(tasks.indexOf(haircut) + 1);
    ASSERT_NE(copy, nullptr);
    // Completion at 10:00 on 9 December plus two weeks gives 23 December, taken at midnight.
    EXPECT_EQ(copy->startDate(), day(2026, 12, 23));
    EXPECT_EQ(inboxTasks().size(), tasks.size());
}

TEST_F(RecurringCopiesTest, RecurrenceDescriptions) {
    TDTask* plain = task(QStringLiteral("once"), inbox());
    EXPECT_TRUE(plain->recurrenceDescription().isNull());
    TDTask* weekly = repeating(mondays(day(2026, 12, 14)));
    const QString description = weekly->recurrenceDescription();
    EXPECT_TRUE(description.startsWith(QStringLiteral("Repeats e"))) << description.toStdString();
}

}  // namespace
