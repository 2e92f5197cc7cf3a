/*
 * Drives TDTimerWindowController against the fixture's still clock, fake panel and fake status
 * item, and checks what it writes to tasks and to the library. Time moves only when a test
 * advances or sets the clock, and ticks come only when a test calls timerFired or
 * pausedTimerFired, so each expected actualTime follows from those calls. Punching in leaves a
 * timeLogEntry option and makes the task the library's activeTask. Stopping, pausing, switching,
 * quitting or the library's end punch out, which writes the exact elapsed total and clears the
 * entry. Other tests cover the remaining-time mode, the tray title, and changes to the timed task
 * made elsewhere.
 */
#include "app/app_delegate.h"
#include "auxiliary/timer_status_title.h"
#include "model/library.h"
#include "model/library_notifications.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "tests/auxiliary/timer_fixture.h"
#include "tests/support/recording_sound_sink.h"
#include "tests/support/standard_error_capture.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace timertest {
namespace {

// The defaults key the controller follows for its display: 0 shows elapsed time and 1 shows
// remaining time, as the later checks show.
const QString kDisplayMode = QStringLiteral("timerDisplayMode");

// Returns empty bytes when the file cannot be opened.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// No tick fires here, so the 95 seconds, which is not a whole minute, come wholly from the
// punch-out at the stop.
TEST_F(TimerTest, BeginTimingShowsThePanelAndStopPunchesOutTheExactTotal) {
    TDTask* task = makeTask(QStringLiteral("write report"));
    timer->beginTiming(task);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->visible);
    EXPECT_EQ(panel->shownTask, task);
    EXPECT_TRUE(timer->isTimerActive());
    EXPECT_TRUE(timer->isTimingTask(task));
    // beginTiming punches in at once, and the entry holds the task's uid while it runs.
    EXPECT_EQ(timeLogEntry().value(QStringLiteral("taskUID")), task->uid());

    clock.advanceSeconds(95);
    timer->stopAndClose();
    EXPECT_EQ(timer->task(), nullptr);
    EXPECT_FALSE(panel->visible);
    EXPECT_FALSE(timer->isTimerActive());
    EXPECT_DOUBLE_EQ(task->actualTime(), 95) << "the punch-out writes the exact total, not the minute";
    EXPECT_TRUE(timeLogEntry().isEmpty());
    EXPECT_FALSE(task->isTiming());
}

// Begin Timing tells the person of a task that cannot be timed with the alert sound, and touches neither
// the task nor the panel; an open task without start date starts today.
TEST_F(TimerTest, BeginTimingRefusesWithTheAlertAndStartsTheRestToday) {
    // The sink records each sound played while it lives, so each refusal can be checked to beep
    // exactly once.
    testsupport::RecordingSoundSink sounds;
    TDTask* completed = makeTask(QStringLiteral("completed"));
    completed->setCompleted(true);
    TDTask* canceled = makeTask(QStringLiteral("canceled"));
    canceled->setCanceled(true);
    TDTask* parent = makeTask(QStringLiteral("parent"));
    TDTask* child = makeTask(QStringLiteral("child"));
    parent->addSubtasks({child});
    manager->managedObjectContext()->processPendingChanges();

    // A completed task, a canceled task and a parent task are each refused. panel stays null
    // because no panel was ever made.
    for (TDTask* task : {completed, canceled, parent}) {
        SCOPED_TRACE(task->title().toStdString());
        sounds.played.clear();
        EXPECT_FALSE(timer->beginTiming(task));
        EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
        EXPECT_FALSE(task->isTiming());
        EXPECT_EQ(timer->task(), nullptr);
        EXPECT_EQ(panel, nullptr);
        EXPECT_FALSE(task->startDate().isValid());
    }
    EXPECT_TRUE(timeLogEntry().isEmpty());

    sounds.played.clear();
    EXPECT_TRUE(timer->beginTiming(child));
    EXPECT_TRUE(sounds.played.isEmpty());
    EXPECT_TRUE(timer->isTimingTask(child));
    // The child had no start date, so it gets midnight of the clock's current day.
    EXPECT_EQ(child->startDate(), QDateTime(clock.now().date(), QTime(0, 0)));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->visible);
}

// The tick writes actualTime only when the shown minute changes, quietly: no undo step, no autosave.
TEST_F(TimerTest, TheMinuteWritesAreQuietAndOnlyOnAChangeOfMinute) {
    // The estimate is 3600 s and 120 s are recorded before timing starts. setTask and startTiming
    // are called separately here rather than beginTiming.
    TDTask* task = makeTask(QStringLiteral("write report"), 3600);
    task->setActualTime(120);
    settle();
    timer->setTask(task);
    timer->startTiming();
    settle();
    // The clock counts on from the time recorded before: two minutes, as the inspector reads them.
    EXPECT_DOUBLE_EQ(panel->time, 120);
    EXPECT_EQ(TDTimerMinuteForSeconds(panel->time), 2);
    // The autosave is scheduled from the change notice, unless changes are said to trigger no save.
    QList<bool> triggeringChanges;
    // For each change notice from this context, the observer records whether that change may
    // trigger an autosave.
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, TDLibraryMOCDidChangeNotification, manager->managedObjectContext(),
        [&](const platform::Notification&) {
            triggeringChanges.append(!manager->dontTriggerSaveOnChange());
        });

    const struct {
        qint64 advance;
        double actualTime;
        const char* why;
    } steps[] = {
        {30, 120, "no write inside the minute"},
        {29, 120, "still the minute of the start"},
        {1, 180, "a new minute writes the running total"},
        {59, 180, "no write until the next minute"},
        {61, 300, "a skipped minute writes the total all the same"},
    };
    // Trace from 120 s, minute 2: +30 gives 150 and +29 gives 179, still minute 2, so nothing is
    // written. +1 gives 180, minute 3, so 180 is written. +59 gives 239, no write. +61 gives 300,
    // minute 5, skipping minute 4, so 300 is written.
    for (const auto& step : steps) {
        clock.advanceSeconds(step.advance);
        timer->timerFired();
        EXPECT_DOUBLE_EQ(task->actualTime(), step.actualTime) << step.why;
        EXPECT_DOUBLE_EQ(panel->time, task->totalTimedInterval()) << "the display shows every second";
    }
    EXPECT_FALSE(manager->undoManager()->canUndo()) << "the minute writes are no undo steps";
    // The two writes, at 180 and 300, send two notices, and each is flagged as not triggering a
    // save.
    EXPECT_EQ(triggeringChanges, QList<bool>({false, false}))
        << "two minute writes, neither do not wake the autosave";

    // A change of the display mode writes at once, the elapsed total in both modes.
    clock.advanceSeconds(10);
    // Switching to remaining time writes at once: 300 + 10 = 310. The panel shows 3600 − 310 =
    // 3290, and 3290 / 60 truncates to 54 minutes.
    defaults().setValue(kDisplayMode, 1);
    EXPECT_DOUBLE_EQ(task->actualTime(), 310);
    EXPECT_DOUBLE_EQ(panel->time, 3600 - 310.0);
    EXPECT_EQ(timer->minutes(), (3600 - 310) / 60);
    defaults().setValue(kDisplayMode, 0);
}

// With groupsByEvent off, the title edit is one hand-made undo group. The minute write at 125 s
// neither joins it nor adds a step, so the single undo restores the title, keeps 125 s and leaves
// nothing more to undo.
TEST_F(TimerTest, UndoOfAnUnrelatedEditKeepsTheRecordedTime) {
    TDTask* task = makeTask(QStringLiteral("timed"));
    TDTask* other = makeTask(QStringLiteral("before"));
    settle();
    platform::UndoManager* undo = manager->undoManager();
    undo->setGroupsByEvent(false);
    timer->setTask(task);
    timer->startTiming();

    undo->beginUndoGrouping();
    other->setTitle(QStringLiteral("after"));
    manager->managedObjectContext()->processPendingChanges();
    undo->endUndoGrouping();
    clock.advanceSeconds(125);
    timer->timerFired();
    ASSERT_DOUBLE_EQ(task->actualTime(), 125);

    undo->undo();
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_EQ(other->title(), QStringLiteral("before"));
    EXPECT_DOUBLE_EQ(task->actualTime(), 125) << "undo does not take back the clock";
    EXPECT_FALSE(undo->canUndo());
    EXPECT_TRUE(timer->isTimingTask(task));
}

// The controller's states: no task, set, running, paused; and the switch to another task.
TEST_F(TimerTest, TheStateMachine) {
    TDTask* first = makeTask(QStringLiteral("first"));
    TDTask* second = makeTask(QStringLiteral("second"));
    // The task held, isRunning, isPaused, and the task the library logs as active. logged is null
    // whenever the clock is not running.
    struct State {
        TDTask* task;
        bool running;
        bool paused;
        TDTask* logged;
    };
    const struct {
        const char* step;
        std::function<void()> act;
        State expected;
    } steps[] = {
        {"start without a task changes nothing",
         [&] { timer->startTiming(); },
         {nullptr, false, false, nullptr}},
        {"pause without a task changes nothing",
         [&] { timer->pauseOrResume(); },
         {nullptr, false, false, nullptr}},
        {"set", [&] { timer->setTask(first); }, {first, false, false, nullptr}},
        {"start", [&] { timer->startTiming(); }, {first, true, false, first}},
        {"pause", [&] { timer->pauseOrResume(); }, {first, false, true, nullptr}},
        {"resume", [&] { timer->pauseOrResume(); }, {first, true, false, first}},
        {"setting the same task changes nothing",
         [&] { timer->setTask(first); },
         {first, true, false, first}},
        {"switching punches the old task out",
         [&] { timer->setTask(second); },
         {second, false, true, nullptr}},
        {"start the new task", [&] { timer->startTiming(); }, {second, true, false, second}},
        {"stop", [&] { timer->stopAndClose(); }, {nullptr, false, false, nullptr}},
        {"stopping again does nothing", [&] { timer->stopAndClose(); }, {nullptr, false, false, nullptr}},
    };
    for (const auto& step : steps) {
        // Each step first moves the clock 60 s, so time is counted only across steps that start in
        // a running state.
        clock.advanceSeconds(60);
        step.act();
        SCOPED_TRACE(step.step);
        EXPECT_EQ(timer->task(), step.expected.task);
        EXPECT_EQ(timer->isRunning(), step.expected.running);
        EXPECT_EQ(timer->isPaused(), step.expected.paused);
        EXPECT_EQ(library->activeTask(), step.expected.logged);
        if (step.expected.task) {
            EXPECT_EQ(timer->isTimingTask(step.expected.task), step.expected.running);
        }
        EXPECT_EQ(first->isTiming(), step.expected.logged == first);
        EXPECT_EQ(second->isTiming(), step.expected.logged == second);
        // The panel's paused flag is compared only once a panel exists and a task is held.
        if (panel && timer->task()) {
            EXPECT_EQ(panel->paused, timer->isPaused());
        }
    }
    // first runs from the start to the pause (60 s), then from the resume to the switch (120 s),
    // 180 s in all. second runs from its start to the stop, 60 s.
    EXPECT_DOUBLE_EQ(first->actualTime(), 3 * 60) << "two minutes running before the pause, one after";
    EXPECT_DOUBLE_EQ(second->actualTime(), 60);
}

// Deleting, completing or cancelling the timed task anywhere (the outline, the cards, the bus all
// change the library) stops timing and closes the panel; renaming only redraws the row.
TEST_F(TimerTest, AChangeOfTheTimedTaskStopsOrRedraws) {
    const struct {
        const char* change;
        std::function<void(TDTask*)> act;
        bool stops;
    } cases[] = {
        {"delete", [](TDTask* task) { task->managedObjectContext()->deleteObject(task); }, true},
        {"complete", [](TDTask* task) { task->toggleCompletion(); }, true},
        {"cancel", [](TDTask* task) { task->setCanceled(true); }, true},
        {"rename", [](TDTask* task) { task->setTitle(QStringLiteral("renamed")); }, false},
    };
    // Each case times a fresh task for 70 s before the change, and processing the pending changes
    // delivers the change before the checks.
    for (const auto& change : cases) {
        SCOPED_TRACE(change.change);
        TDTask* task = makeTask(QStringLiteral("timed"));
        timer->beginTiming(task);
        clock.advanceSeconds(70);
        const int reloads = panel->reloads;
        change.act(task);
        manager->managedObjectContext()->processPendingChanges();
        if (change.stops) {
            EXPECT_EQ(timer->task(), nullptr);
            EXPECT_FALSE(panel->visible);
            EXPECT_FALSE(timer->isRunning());
            EXPECT_TRUE(timeLogEntry().isEmpty()) << "no entry is left to resume after a restart";
            // A deleted task is not read. The others must hold the 70 s punched out at the stop.
            if (!task->isDeleted()) {
                EXPECT_DOUBLE_EQ(task->actualTime(), 70);
            }
        } else {
            EXPECT_EQ(timer->task(), task);
            EXPECT_TRUE(timer->isTimingTask(task));
            // The reload count is compared with the count taken just before the rename.
            EXPECT_GT(panel->reloads, reloads);
            // Stopping here leaves no timed task for the next case.
            timer->stopAndClose();
        }
    }
}

TEST_F(TimerTest, QuitRecordsTheExactTotalBeforeTheFinalSave) {
    TDTask* task = makeTask(QStringLiteral("timed"));
    timer->beginTiming(task);
    clock.advanceSeconds(100);
    // 100 s crosses a minute, so the tick writes 100. The notice 7 s later writes the exact 107
    // and clears the entry, but it pauses rather than stops.
    timer->timerFired();
    ASSERT_DOUBLE_EQ(task->actualTime(), 100);

    clock.advanceSeconds(7);
    platform::NotificationCenter::defaultCenter().post(TDApplicationWillSaveBeforeTerminating);
    EXPECT_DOUBLE_EQ(task->actualTime(), 107);
    EXPECT_TRUE(timeLogEntry().isEmpty());
    EXPECT_TRUE(timer->isPaused());
    EXPECT_EQ(timer->task(), task) << "quitting pauses; the panel stays as it was";
    EXPECT_TRUE(panel->visible);
}

TEST_F(TimerTest, ALibraryAboutToEndStopsItsTimer) {
    TDTask* task = makeTask(QStringLiteral("timed"));
    timer->beginTiming(task);
    clock.advanceSeconds(30);
    // Unlike a quit, the library's end punches out the 30 s and drops the task.
    timer->libraryWillEnd();
    EXPECT_DOUBLE_EQ(task->actualTime(), 30);
    EXPECT_TRUE(timeLogEntry().isEmpty());
    EXPECT_EQ(timer->task(), nullptr) << "the next library's tasks are not this one's";
}

// The library's end after a stop that came first (the quit's own, before its final save; a pause,
// then a switch) punches out no more: the time is recorded once, and nothing is stamped after the save.
TEST_F(TimerTest, TheLibrarysEndAfterAStopRecordsTheTimeOnce) {
    const struct {
        const char* ending;
        std::function<void()> stop;
    } endings[] = {
        {"quit while timing",
         [] { platform::NotificationCenter::defaultCenter().post(TDApplicationWillSaveBeforeTerminating); }},
        {"pause, then switch", [this] { timer->pauseOrResume(); }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.ending);
        TDTask* task = makeTask(QStringLiteral("timed"));
        settle();
        timer->beginTiming(task);
        clock.advanceSeconds(90);
        // Both endings stop the clock at 90 s and stamp modifiedDate with that moment, and settle
        // then saves. Sixty seconds later, libraryWillEnd must find nothing to punch out: no
        // missing-entry line on standard error, actualTime still 90, modifiedDate and the context
        // unchanged, and the options file neither rewritten nor touched.
        ending.stop();
        const QDateTime stopped = clock.now();
        ASSERT_EQ(task->modifiedDate(), stopped);
        settle();
        const QFileInfo options(manager->optionsDictionaryPath());
        ASSERT_TRUE(options.exists());
        const QDateTime optionsWritten = options.lastModified();
        const QByteArray optionsBytes = readFile(options.filePath());

        clock.advanceSeconds(60);
        // The capture collects standard error only while libraryWillEnd runs.
        testsupport::StandardErrorCapture log;
        timer->libraryWillEnd();
        const QString logged = log.text();

        EXPECT_FALSE(logged.contains(QStringLiteral("Did not find time log entry"))) << logged.toStdString();
        EXPECT_DOUBLE_EQ(task->actualTime(), 90);
        // Both times are compared as UTC ISO strings, to the second.
        EXPECT_EQ(task->modifiedDate().toUTC().toString(Qt::ISODate), stopped.toUTC().toString(Qt::ISODate))
            << "stamped after the final save";
        EXPECT_FALSE(manager->managedObjectContext()->hasChanges()) << "left a change after the final save";
        EXPECT_EQ(QFileInfo(options.filePath()).lastModified(), optionsWritten);
        EXPECT_EQ(readFile(options.filePath()), optionsBytes);
        EXPECT_TRUE(timeLogEntry().isEmpty());
        EXPECT_EQ(timer->task(), nullptr);
    }
}

// After a crash the time log's entry survives; timing the task again counts the time since its punch-in.
TEST_F(TimerTest, ASurvivingTimeLogEntryResumesWithTheTimeSinceItsPunchIn) {
    TDTask* task = makeTask(QStringLiteral("timed"));
    task->setActualTime(600);
    // Punching in directly, without the controller, leaves an entry as a crash would. 300 s later,
    // resumeTiming adds them to the 600 recorded, giving 900, and 60 s more give 960 at the stop.
    task->timeLogPunchIn();
    clock.advanceSeconds(300);
    ASSERT_EQ(library->activeTask(), task);

    timer->resumeTiming(library->activeTask());
    EXPECT_DOUBLE_EQ(task->actualTime(), 900);
    EXPECT_TRUE(panel->visible);
    EXPECT_TRUE(timer->isTimingTask(task));
    clock.advanceSeconds(60);
    timer->stopAndClose();
    EXPECT_DOUBLE_EQ(task->actualTime(), 960);
}

// Remaining time: the estimate less the total, negative past it; the shown minute truncates toward zero.
TEST_F(TimerTest, RemainingTimePastTheEstimate) {
    // With the menu bar timer enabled, the controller makes a status item.
    defaults().setValue(QStringLiteral("menubarTimerEnabled"), true);
    TDTask* task = makeTask(QStringLiteral("estimated"), 600);
    timer->beginTiming(task);
    timer->showRemainingTime();
    ASSERT_EQ(timer->displayMode(), 1);
    ASSERT_NE(statusItem, nullptr);
    EXPECT_TRUE(statusItem->shown);

    const struct {
        qint64 elapsed;
        double shown;
        std::int64_t minute;
        const char* title;
        bool red;
    } cases[] = {
        {0, 600, 10, "10′", false}, {541, 59, 0, "0′", false},   {600, 0, 0, "0′", false},
        {659, -59, 0, "0′", false}, {660, -60, -1, "-1′", true}, {725, -125, -2, "-2′", true},
    };
    // Remaining = 600 − elapsed, and the minute truncates toward zero, so 59 and −59 both show 0′.
    // Red starts at −60. For example, at 725 s, 600 − 725 = −125 and −125 / 60 truncates to −2,
    // shown in red.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        // Each case sets an absolute time from the fixture's starting moment instead of advancing,
        // so elapsed is counted from the start.
        clock.setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 0)).addSecs(c.elapsed));
        timer->timerFired();
        EXPECT_DOUBLE_EQ(panel->time, c.shown);
        EXPECT_EQ(timer->minutes(), c.minute);
        EXPECT_EQ(statusItem->title().text, QString::fromUtf8(c.title));
        EXPECT_EQ(statusItem->title().overEstimate, c.red);
        EXPECT_DOUBLE_EQ(task->totalTimedInterval(), double(c.elapsed));
    }

    // On the open menu's highlight the red would not read: the title loses it while the menu is open, ticks
    // included, and takes it back as it closes. Paused, the title shows while the menu is open.
    timer->setStatusMenuOpen(true);
    // Opening the menu redraws the current title without red at once.
    EXPECT_EQ(statusItem->title(), (TDTimerStatusTitle{QStringLiteral("-2′"), false}));
    timer->timerFired();
    EXPECT_FALSE(statusItem->title().overEstimate);
    timer->setStatusMenuOpen(false);
    EXPECT_EQ(statusItem->title(), (TDTimerStatusTitle{QStringLiteral("-2′"), true}));
    // Pausing blanks the title, and opening the menu shows it again without red.
    timer->pauseOrResume();
    ASSERT_TRUE(statusItem->title().isEmpty());
    timer->setStatusMenuOpen(true);
    EXPECT_EQ(statusItem->title(), (TDTimerStatusTitle{QStringLiteral("-2′"), false}));
    timer->setStatusMenuOpen(false);
}

// The new task has no estimate, so beginning it in remaining mode turns the display to elapsed and
// refuses remaining. It also punches the estimated task out.
TEST_F(TimerTest, ATaskWithoutAnEstimateIsShownAsElapsedOnly) {
    TDTask* estimated = makeTask(QStringLiteral("estimated"), 600);
    TDTask* open = makeTask(QStringLiteral("no estimate"));
    timer->beginTiming(estimated);
    timer->showRemainingTime();
    ASSERT_EQ(timer->displayMode(), 1);

    timer->beginTiming(open);
    EXPECT_EQ(timer->displayMode(), 0) << "setting a task without an estimate turns the display to elapsed";
    EXPECT_FALSE(timer->canSwitchToRemainingTimeDisplayMode());
    EXPECT_FALSE(timer->shouldSwitchToMode(1));
    EXPECT_TRUE(timer->shouldSwitchToMode(0));
    timer->showRemainingTime();
    EXPECT_EQ(timer->displayMode(), 0);
    EXPECT_FALSE(estimated->isTiming());
}

TEST_F(TimerTest, TheTrayTitleBlinksWhilePausedAndGoesWhenTurnedOff) {
    defaults().setValue(QStringLiteral("menubarTimerEnabled"), true);
    TDTask* task = makeTask(QStringLiteral("timed"));
    timer->beginTiming(task);
    clock.advanceSeconds(3600);
    timer->timerFired();
    ASSERT_NE(statusItem, nullptr);
    // From 3600 s, the title switches from minutes to hours and minutes.
    EXPECT_EQ(statusItem->title().text, QStringLiteral("1:00"));

    timer->pauseOrResume();
    EXPECT_TRUE(statusItem->title().isEmpty());
    // While paused, each blink tick toggles between the title and blank, starting from blank right
    // after the pause.
    timer->pausedTimerFired();
    EXPECT_EQ(statusItem->title().text, QStringLiteral("1:00"));
    timer->pausedTimerFired();
    EXPECT_TRUE(statusItem->title().isEmpty());

    timer->pauseOrResume();
    defaults().setValue(QStringLiteral("menubarTimerEnabled"), false);
    timer->timerFired();
    EXPECT_EQ(timer->statusItem(), nullptr) << "the item goes at the next tick";
}

// Hiding stores timerWindowHidden, and isTimerActive then reports false while timing goes on. A
// later beginTiming keeps the panel hidden but puts the new task in it.
TEST_F(TimerTest, AHiddenPanelKeepsTimingButTheTimerCountsAsInactive) {
    TDTask* task = makeTask(QStringLiteral("timed"));
    timer->beginTiming(task);
    timer->showOrHideWindow();
    EXPECT_TRUE(defaults().boolean(QStringLiteral("timerWindowHidden")));
    EXPECT_FALSE(timer->isTimerActive());
    EXPECT_TRUE(timer->isTimingTask(task));

    TDTask* next = makeTask(QStringLiteral("next"));
    timer->beginTiming(next);
    EXPECT_FALSE(panel->visible) << "a hidden timer stays hidden when timing starts";
    EXPECT_EQ(panel->shownTask, next);
    timer->showOrHideWindow();
    EXPECT_TRUE(panel->visible);
    EXPECT_FALSE(defaults().boolean(QStringLiteral("timerWindowHidden")));
}

TEST_F(TimerTest, TheCheckboxCompletesTheTaskAsOneNamedStep) {
    testsupport::RecordingSoundSink sounds;
    TDTask* task = makeTask(QStringLiteral("timed"));
    // Settling first leaves only the completion as the newest undo step, so its name can be
    // checked. The 42 s are punched out before the task is completed.
    settle();
    timer->beginTiming(task);
    clock.advanceSeconds(42);
    timer->toggleCompleted();
    EXPECT_EQ(sounds.played.size(), 1) << "the completion sounds once";
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(timer->task(), nullptr);
    EXPECT_DOUBLE_EQ(task->actualTime(), 42);
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Mark as Completed"));
}

// Non-negative seconds show whole minutes with ′ below an hour, and h:mm from an hour up. Negative
// seconds truncate toward zero, stay in minutes even at −3600, and turn red from −60.
TEST(TimerStatusTitle, MinutesThenHoursAndMinutes) {
    const struct {
        double seconds;
        const char* text;
        bool red;
    } cases[] = {
        {0, "0′", false},      {300, "5′", false},    {3599, "59′", false},
        {3600, "1:00", false}, {3900, "1:05", false}, {36000, "10:00", false},
        {-59, "0′", false},    {-60, "-1′", true},    {-3600, "-60′", true},
    };
    for (const auto& c : cases) {
        const TDTimerStatusTitle title = TDTimerStatusTitleForSeconds(c.seconds);
        EXPECT_EQ(title.text, QString::fromUtf8(c.text)) << c.seconds;
        EXPECT_EQ(title.overEstimate, c.red) << c.seconds;
    }
}

}  // namespace
}  // namespace timertest
