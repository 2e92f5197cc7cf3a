/*
 * Tests the time log on tasks: punching in records an entry in the library manager's options and
 * writes it to the options file on disk. Punching out, or punching in another task, adds the
 * elapsed clock time to that task's actual time and clears the entry. The fixture gives each test
 * a library with two saved-state tasks and can read the entry both from memory and from disk.
 * Other tests cover a clock set back, an entry naming no task, two libraries open at once, reading
 * and writing actual time as text, and the refusals given before timing starts.
 */
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/plist/property_list.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "tests/store/library_manager_fixture.h"
#include "tests/support/recording_sound_sink.h"

#include <QDir>

namespace {

using storetest::LibraryManagerTest;

class TaskTimingTest : public LibraryManagerTest {
protected:
    void SetUp() override {
        LibraryManagerTest::SetUp();
        library = createLibrary();
        first = library->createTask();
        first->setTitle(QStringLiteral("first"));
        second = library->createTask();
        second->setTitle(QStringLiteral("second"));
        // Folds the two insertions into the context, so the tests start from settled tasks.
        manager->managedObjectContext()->processPendingChanges();
    }
    QVariantMap entry() { return manager->optionForKey(QStringLiteral("timeLogEntry")).toMap(); }
    // Reads the options file itself, so a test can tell an entry written to disk from one held
    // only in memory; if the read fails, the result is an empty map.
    QVariantMap entryOnDisk() {
        const auto options = platform::readPropertyListFile(manager->optionsDictionaryPath());
        return options.ok() ? options->toMap().value(QStringLiteral("timeLogEntry")).toMap() : QVariantMap();
    }

    TDLibrary* library = nullptr;
    TDTask* first = nullptr;
    TDTask* second = nullptr;
};

TEST_F(TaskTimingTest, PunchingInAndOutAddsTheTimeSpent) {
    first->setActualTime(600);
    manager->managedObjectContext()->processPendingChanges();
    platform::UndoManager* undo = manager->undoManager();
    ASSERT_NE(undo, nullptr);
    undo->removeAllActions();
    first->timeLogPunchIn();
    EXPECT_TRUE(first->isTiming());
    EXPECT_EQ(first->checkboxState(), 3);
    EXPECT_EQ(library->activeTask(), first);
    EXPECT_EQ(entryOnDisk().value(QStringLiteral("taskUID")), first->uid()) << "the entry survives a restart";
    // The entry keeps the time recorded at punch-in, 600, so the total can be computed later as
    // 600 plus the elapsed time.
    EXPECT_EQ(entryOnDisk().value(QStringLiteral("actualTimeAtStart")).toDouble(), 600);

    clock->advanceSeconds(90);
    // 600 recorded plus 90 elapsed gives 690.
    EXPECT_EQ(first->totalTimedInterval(), 690);
    EXPECT_EQ(second->totalTimedInterval(), 0) << "another task shows its own actual time";
    EXPECT_EQ(first->actualTime(), 600) << "the running clock is not stored until punching out";

    first->timeLogPunchOut();
    EXPECT_EQ(first->actualTime(), 690);
    EXPECT_FALSE(first->isTiming());
    EXPECT_EQ(first->value(QStringLiteral("modifiedDate")).toDateTime(), clock->now());
    EXPECT_TRUE(entry().isEmpty());
    EXPECT_TRUE(entryOnDisk().isEmpty());
    EXPECT_EQ(library->activeTask(), nullptr);
    EXPECT_FALSE(undo->canUndo()) << "time-log changes are not undoable";
}

TEST_F(TaskTimingTest, PunchingInAnotherTaskClosesTheRunningEntry) {
    first->setActualTime(600);
    second->setActualTime(30);
    first->timeLogPunchIn();
    clock->advanceSeconds(120);
    second->timeLogPunchIn();
    // Punching in second closes first's entry: 600 plus 120 elapsed gives 720. Second's entry
    // starts at its own 30.
    EXPECT_EQ(first->actualTime(), 720);
    EXPECT_EQ(entry().value(QStringLiteral("taskUID")), second->uid());
    EXPECT_EQ(entry().value(QStringLiteral("actualTimeAtStart")).toDouble(), 30);
    // The clock has not moved since second punched in, so the entry's start equals now.
    EXPECT_EQ(entry().value(QStringLiteral("startDate")).toDateTime(), clock->now());

    // Punching out a task that is not running keeps its time and still clears the entry.
    first->timeLogPunchOut();
    EXPECT_EQ(first->actualTime(), 720);
    EXPECT_TRUE(entry().isEmpty());
}

TEST_F(TaskTimingTest, AnEntryFromTheFutureOrOfAMissingTaskChangesNoTask) {
    first->setActualTime(600);
    first->timeLogPunchIn();
    clock->advanceSeconds(-300);
    // Elapsed time is -300 seconds, which is counted as zero, so the total stays at the recorded
    // 600.
    EXPECT_EQ(first->totalTimedInterval(), 600) << "a clock set back counts no time";
    second->timeLogPunchIn();
    EXPECT_EQ(first->actualTime(), 600);

    // Replaces the entry with one whose taskUID matches no task, so no task is active and punching
    // in first adds time to no task.
    manager->setOption(QVariantMap{{QStringLiteral("taskUID"), QStringLiteral("gone")},
                                   {QStringLiteral("startDate"), clock->now().addSecs(-60)},
                                   {QStringLiteral("actualTimeAtStart"), 5.0}},
                       QStringLiteral("timeLogEntry"));
    EXPECT_EQ(library->activeTask(), nullptr);
    first->timeLogPunchIn();
    EXPECT_EQ(first->actualTime(), 600);
    EXPECT_EQ(second->actualTime(), 0);
    EXPECT_EQ(library->activeTask(), first);
}

// Two libraries open side by side: each task keeps its clock in the options of its own library, which
// the library's manager handed over when it opened it, whichever manager is installed as the shared one.
TEST_F(TaskTimingTest, TimingUsesTheOptionsOfTheTasksOwnLibrary) {
    EXPECT_EQ(library->options(), manager.get());
    TDLibraryManager other(QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary")));
    const Result<TDLibrary*> opened = other.createLibrary();
    ASSERT_TRUE(opened.ok());
    TDLibrary* otherLibrary = *opened;
    EXPECT_EQ(otherLibrary->options(), &other);
    TDTask* elsewhere = otherLibrary->createTask();
    elsewhere->setActualTime(60);
    const auto otherEntry = [&other] { return other.optionForKey(QStringLiteral("timeLogEntry")).toMap(); };

    elsewhere->timeLogPunchIn();
    EXPECT_EQ(otherEntry().value(QStringLiteral("taskUID")), elsewhere->uid());
    EXPECT_TRUE(entry().isEmpty()) << "the shared manager's library is not the task's";
    EXPECT_EQ(otherLibrary->activeTask(), elsewhere);
    EXPECT_EQ(library->activeTask(), nullptr);

    // Punching in here leaves the other library's clock running.
    first->timeLogPunchIn();
    clock->advanceSeconds(30);
    // Elsewhere had 60 recorded and has run 30 seconds, giving 90; first started from 0, giving
    // 30.
    EXPECT_EQ(elsewhere->totalTimedInterval(), 90);
    EXPECT_EQ(first->totalTimedInterval(), 30);
    elsewhere->timeLogPunchOut();
    EXPECT_EQ(elsewhere->actualTime(), 90);
    EXPECT_TRUE(otherEntry().isEmpty());
    EXPECT_EQ(entry().value(QStringLiteral("taskUID")), first->uid());
    EXPECT_EQ(library->activeTask(), first);
    ASSERT_TRUE(other.close().ok());
}

TEST_F(TaskTimingTest, ActualTimeAsText) {
    struct Case {
        const char* text;
        double before;
        double after;
    };
    // "1h 30m" is 3600 + 1800 = 5400 and "45m" is 2700; "0" and the empty text both clear the time
    // to 0.
    const Case cases[] = {
        {"1h 30m", 0, 5400},        {"45m", 600, 2700}, {"0", 600, 0}, {"", 600, 0},
        {"soonish", 600, 600},  // text that does not parse keeps the recorded time
        {"1h and a bit", 600, 600},
    };
    for (const Case& c : cases) {
        first->setActualTime(c.before);
        first->setActualTimeString(QString::fromUtf8(c.text));
        EXPECT_EQ(first->actualTime(), c.after) << c.text;
    }

    first->setActualTime(3600);
    first->setEstimatedTime(7200);
    // 3600 actual over 7200 estimated gives 0.5, which the display string shows as "(50%)".
    EXPECT_EQ(first->actualToEstimatedTimeRatio(), 0.5);
    const auto shown = first->actualTimeDisplayString();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toPlainText(), first->actualTimeString() + QStringLiteral(" (50%)"));
    // With no estimate the percentage is left out; with no actual time there is no display string
    // at all.
    first->setEstimatedTime(0);
    EXPECT_EQ(first->actualTimeDisplayString()->toPlainText(), first->actualTimeString());
    first->setActualTime(0);
    EXPECT_EQ(first->actualTimeDisplayString(), nullptr);
}

// The model times a task with no window and no sound device: it only says why it refuses, and whoever
// starts the clock tells the person. The recording sink catches any sound the model would make.
TEST_F(TaskTimingTest, TimingNeedsNoWindowAndMakesNoSound) {
    // Records every sound played while it exists, so the last check can show any sound the model
    // made.
    testsupport::RecordingSoundSink sounds;
    TDTask* parent = library->createTask();
    parent->setTitle(QStringLiteral("parent"));
    TDTask* child = library->createTask();
    parent->addSubtasks({child});
    TDTask* canceled = library->createTask();
    canceled->setTitle(QStringLiteral("canceled"));
    canceled->setCanceled(true);
    first->setCompleted(true);

    const struct {
        TDTask* task;
        TDTimingRefusal refusal;
    } refused[] = {
        {first, TDTimingRefusal::Closed},
        {canceled, TDTimingRefusal::Closed},
        {parent, TDTimingRefusal::HasSubtasks},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.task->title().toStdString());
        // A completed or canceled task is refused as Closed and a parent as HasSubtasks; none of
        // them gets a start date.
        EXPECT_EQ(c.task->prepareForTiming(), c.refusal);
        EXPECT_FALSE(c.task->startDate().isValid()) << "a refused task is left as it was";
        EXPECT_FALSE(c.task->isTiming());
    }
    EXPECT_TRUE(entry().isEmpty());

    ASSERT_EQ(child->prepareForTiming(), TDTimingRefusal::None);
    // Preparing an accepted task sets its start to midnight of the clock's current day.
    EXPECT_EQ(child->startDate(), QDateTime(clock->now().date(), QTime(0, 0)));
    EXPECT_FALSE(child->isTiming()) << "the clock starts with the punch-in, not before";
    child->timeLogPunchIn();
    EXPECT_TRUE(child->isTiming());
    EXPECT_EQ(entry().value(QStringLiteral("taskUID")), child->uid());
    clock->advanceSeconds(90);
    child->timeLogPunchOut();
    EXPECT_FALSE(child->isTiming());
    EXPECT_EQ(child->actualTime(), 90);
    EXPECT_TRUE(entry().isEmpty());
    EXPECT_TRUE(sounds.played.isEmpty()) << sounds.played.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
