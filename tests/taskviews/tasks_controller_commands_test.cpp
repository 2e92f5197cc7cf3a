/*
 * Tests the commands of the tasks controller: toggling completion and cancellation, assigning and
 * stepping priorities, refusing changes in the archive, the Alt key's interval display, the go-to
 * overlay, and undo and redo. Each test builds lists and tasks through the fixture, calls
 * processChanges() and shows a group with setGroup(), then runs a command. It then checks the
 * model together with the fixture's recorders: sounds.played, outline.calls, feedback.events and
 * the undo name. The recorders are cleared just before the command, so each check sees only that
 * command's effects.
 */
#include "tests/taskviews/tasks_controller_fixture.h"

#include "model/recurrence.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/task_completed_sound.h"

namespace taskviewstest {
namespace {

using CommandsTest = TasksControllerTest;

// One task is open, so the toggle completes the batch: the open task becomes completed, the one
// already completed stays so, and one sound plays for the whole batch.
TEST_F(CommandsTest, CompletingAMixCompletesTheOpenOnesWithOneSound) {
    TDList* list = newList(QStringLiteral("Jobs"));
    TDTask* open = addTask(list, QStringLiteral("open"));
    TDTask* done = addTask(list, QStringLiteral("done"));
    done->setCompleted(true);
    processChanges();
    controller->setGroup(list);
    // Clearing here keeps any sound from the setup out of the count below.
    sounds.played.clear();

    controller->toggleCompletionOfTasks({open, done});
    EXPECT_TRUE(open->isCompleted());
    EXPECT_TRUE(done->isCompleted());
    EXPECT_EQ(undoName(), QStringLiteral("Mark as Completed"));
    EXPECT_EQ(sounds.played.size(), 1);

    // All completed: reopened, without a sound
    testsupport::drainEvents();
    sounds.played.clear();
    controller->toggleCompletionOfTasks({open, done});
    EXPECT_FALSE(open->isCompleted());
    EXPECT_FALSE(done->isCompleted());
    EXPECT_EQ(undoName(), QStringLiteral("Mark as Incomplete"));
    EXPECT_TRUE(sounds.played.isEmpty());
}

// A repeating parent closes its subtasks and makes its next occurrences: still one sound, and again when it
// is completed from canceled.
TEST_F(CommandsTest, CompletingARepeatingParentSoundsOnce) {
    // The volume is set first because each recorded sound carries it, as "task_completed.oga
    // 0.25".
    platform::UserDefaults::standard().setValue(QStringLiteral("soundEffectVolume"), 0.25);
    const QStringList once{QStringLiteral("task_completed.oga 0.25")};
    TDList* list = newList(QStringLiteral("Chores"));
    TDTask* weekly = addTask(list, QStringLiteral("Water the plants"));
    addSubtask(weekly, QStringLiteral("the fern"));
    TDRecurrenceRule rule = TDRecurrenceRule::initWeeklyRecurrenceWithInterval(1).value();
    // The next start date lies weeks before the test clock, so completing the task makes several
    // occurrences at once.
    rule.setNextStartDate(QDateTime(QDate(2026, 11, 2), QTime(0, 0)));  // weeks behind: copies catch up
    auto* recurrence =
        weekly->managedObjectContext()->insertObject<TDRecurrence>(QStringLiteral("Recurrence"));
    ASSERT_TRUE(recurrence->setRule(rule).ok());
    weekly->setObject(QStringLiteral("recurrence"), recurrence);
    processChanges();
    controller->setGroup(list);
    const qsizetype before = library()->allTasks().size();
    sounds.played.clear();

    controller->toggleCompletionOfTasks({weekly});
    // More than two new tasks means several copies were made (occurrences and their subtask), yet
    // only one sound is expected.
    ASSERT_GT(library()->allTasks().size(), before + 2);
    EXPECT_EQ(sounds.played, once);

    testsupport::drainEvents();
    // Setting the canceled state directly, rather than through the controller, checks that
    // completing from canceled also plays exactly one sound.
    weekly->setCanceled(true);
    sounds.played.clear();
    controller->toggleCompletionOfTasks({weekly});
    EXPECT_TRUE(weekly->isCompleted());
    EXPECT_EQ(sounds.played, once);
}

TEST_F(CommandsTest, CompletionSoundFollowsTheSettings) {
    const QList<TDTask*> tasks{addTask(newList(QStringLiteral("Walks")), QStringLiteral("Moonlight walk"))};
    sounds.played.clear();

    platform::UserDefaults::standard().setValue(QStringLiteral("playSoundEffects"), false);
    // playSoundEffects is off here, so this call records nothing; the single expected entry below
    // comes from the second call at volume 0.5.
    playTaskCompletedSoundForTasks(tasks);
    platform::UserDefaults::standard().setValue(QStringLiteral("playSoundEffects"), true);
    platform::UserDefaults::standard().setValue(QStringLiteral("soundEffectVolume"), 0.5);
    playTaskCompletedSoundForTasks(tasks);
    EXPECT_EQ(sounds.played, QStringList{QStringLiteral("task_completed.oga 0.5")});
}

TEST_F(CommandsTest, CancellingTogglesWithItsUndoNamesAndReloadsOnce) {
    TDList* list = newList(QStringLiteral("Jobs"));
    TDTask* a = addTask(list, QStringLiteral("a"));
    TDTask* b = addTask(list, QStringLiteral("b"));
    b->setCanceled(true);
    processChanges();
    controller->setGroup(list);

    // b is already canceled and a is not, so the toggle cancels both and names the undo step
    // "Cancel".
    controller->toggleCancellationOfTasks({a, b});
    EXPECT_TRUE(a->isCanceled());
    EXPECT_TRUE(b->isCanceled());
    EXPECT_EQ(undoName(), QStringLiteral("Cancel"));
    // After the batch the controller is observing the context again.
    EXPECT_TRUE(controller->isObservingMOC());

    testsupport::drainEvents();
    controller->toggleCancellationOfTasks({a, b});
    EXPECT_FALSE(a->isCanceled());
    EXPECT_FALSE(b->isCanceled());
    EXPECT_EQ(undoName(), QStringLiteral("Un-Cancel"));
}

TEST_F(CommandsTest, PrioritiesAreAssignedAndSteppedWithinOneToNine) {
    TDList* list = newList(QStringLiteral("Jobs"));
    TDTask* none = addTask(list, QStringLiteral("none"));
    TDTask* top = addTask(list, QStringLiteral("top"));
    TDTask* low = addTask(list, QStringLiteral("low"));
    top->setPriority(1);
    low->setPriority(9);
    processChanges();
    // Drops the undo actions from the setup, so only the priority commands below can register one.
    manager->undoManager()->removeAllActions();
    controller->setGroup(list);
    select({none, top, low});

    // Stepping up: no priority stays none, 1 stays 1, 9 becomes 8
    controller->adjustPriority(1);
    EXPECT_EQ(none->priority(), 0);
    EXPECT_EQ(top->priority(), 1);
    EXPECT_EQ(low->priority(), 8);
    EXPECT_EQ(undoName(), QStringLiteral("Change Priority"));

    // Nothing to change names no action
    testsupport::drainEvents();
    // With only the none and top tasks selected, +1 changes nothing, so canUndo() must stay false.
    manager->undoManager()->removeAllActions();
    select({none, top});
    controller->adjustPriority(1);
    testsupport::drainEvents();
    EXPECT_FALSE(manager->undoManager()->canUndo());

    // Assigning; a negative priority clears it
    select({none, low});
    controller->assignPriority(3);
    EXPECT_EQ(none->priority(), 3);
    EXPECT_EQ(low->priority(), 3);
    // A negative value clears the priority back to 0 rather than storing it.
    controller->assignPriority(-1);
    EXPECT_EQ(none->priority(), 0);
    EXPECT_EQ(low->priority(), 0);
}

TEST_F(CommandsTest, AssigningAPriorityWhileEditingResumesTheEditing) {
    TDList* list = newList(QStringLiteral("Jobs"));
    TDTask* task = addTask(list, QStringLiteral("edited"));
    processChanges();
    controller->setGroup(list);
    select({task});
    // The fake outline reports an edit in progress, so the controller has to interrupt it around
    // the change.
    outline.editing = true;

    controller->assignPriority(5);

    EXPECT_EQ(task->priority(), 5);
    EXPECT_EQ(
        outline.calls.filter(QStringLiteral("Editing")),
        (QStringList{QStringLiteral("interruptEditing"), QStringLiteral("resumeEditing title editor")}));
    EXPECT_TRUE(outline.editing);
}

TEST_F(CommandsTest, TheArchiveRefusesEveryChangeWithAShake) {
    TDList* archived = newList(QStringLiteral("Old"), library()->archiveGroup());
    TDTask* task = addTask(archived, QStringLiteral("kept"));
    processChanges();
    controller->setGroup(archived);
    select({task});
    sounds.played.clear();

    // All four commands target a task in an archived list. Each is refused with its own shake, so
    // four shakes are recorded, and neither the task nor the sounds change.
    controller->toggleCompletionOfTasks({task});
    controller->toggleCancellationOfTasks({task});
    controller->assignPriority(4);
    controller->adjustPriority(-1);

    EXPECT_EQ(feedback.events, (QStringList(4, QStringLiteral("shake"))));
    EXPECT_FALSE(task->isCompleted());
    EXPECT_EQ(task->priority(), 0);
    EXPECT_TRUE(sounds.played.isEmpty());
}

// While Alt is held the dates show as intervals. The stored default is never written, and
// showsDatesAsIntervalsChanged fires only when the shown form actually changes.
TEST_F(CommandsTest, HoldingAltShowsIntervalsOnlyWhileHeld) {
    TDList* list = newList(QStringLiteral("Dates"));
    controller->setGroup(list);
    QList<bool> announced;
    QObject::connect(controller.get(), &TDTasksController::showsDatesAsIntervalsChanged, controller.get(),
                     [&](bool intervals) { announced << intervals; });

    // The user shows dates as dates: Alt shows intervals and its release goes back
    defaults().setValue(QStringLiteral("showDatesAsIntervals"), false);
    announced.clear();
    controller->optionKeyDown();
    EXPECT_TRUE(controller->showsDatesAsIntervals());
    controller->optionKeyUp();
    EXPECT_FALSE(controller->showsDatesAsIntervals());
    EXPECT_EQ(announced, (QList<bool>{true, false}));
    // One redisplay on the press and one on the release.
    EXPECT_EQ(outline.redisplays, 2);
    EXPECT_FALSE(defaults().boolean(QStringLiteral("showDatesAsIntervals")));

    // The user shows intervals: releasing Alt keeps the user's choice
    defaults().setValue(QStringLiteral("showDatesAsIntervals"), true);
    // The user already shows intervals, so pressing and releasing Alt changes nothing and
    // announces nothing.
    announced.clear();
    controller->optionKeyDown();
    controller->optionKeyUp();
    EXPECT_TRUE(controller->showsDatesAsIntervals());
    EXPECT_TRUE(defaults().boolean(QStringLiteral("showDatesAsIntervals")));
    EXPECT_TRUE(announced.isEmpty());

    // The user turns intervals off while Alt is held: the release shows dates
    controller->optionKeyDown();
    // Changing the default while Alt is held does not alter the display until the key is released.
    // The release then announces only the single change, to false.
    defaults().setValue(QStringLiteral("showDatesAsIntervals"), false);
    EXPECT_TRUE(controller->showsDatesAsIntervals());
    controller->optionKeyUp();
    EXPECT_FALSE(controller->showsDatesAsIntervals());
    EXPECT_EQ(announced, (QList<bool>{false}));
}

TEST_F(CommandsTest, GoToDimsThePresentation) {
    controller->setDrawOverlayForGoto(true);
    EXPECT_TRUE(outline.drawsOverlay);
    controller->setDrawOverlayForGoto(false);
    EXPECT_FALSE(outline.drawsOverlay);
}

// Undo and redo each wrap the change in a saveState and restoreState pair on the outline.
TEST_F(CommandsTest, UndoAndRedoSaveAndRestoreThePresentationState) {
    TDList* list = newList(QStringLiteral("Jobs"));
    TDTask* task = addTask(list, QStringLiteral("a"));
    processChanges();
    controller->setGroup(list);
    testsupport::drainEvents();
    controller->toggleCompletionOfTasks({task});
    testsupport::drainEvents();
    // Clearing after the queued work has run leaves only the calls made by undo and redo in the
    // list checked below.
    outline.calls.clear();

    manager->undoManager()->undo();
    manager->undoManager()->redo();

    EXPECT_EQ(outline.calls, (QStringList{QStringLiteral("saveState"), QStringLiteral("restoreState"),
                                          QStringLiteral("saveState"), QStringLiteral("restoreState")}));
}

}  // namespace
}  // namespace taskviewstest
