/*
 * Drives two libraries, A and B, through the fake sync service and checks that they converge after
 * edits, moves, deletions, notes, tags, recurrences, completions, smart-folder rules and
 * conflicting changes. Each test makes changes on one or both sides and saves explicitly. It then
 * either syncs single sides in a chosen order or lets expectConverged sync both until nothing
 * moves. expectConverged is the shared check: both sides must end with identical sync forms, empty
 * journals and no unsaved changes. Where a test needs one version to be later than another, it
 * advances the shared test clock between the writes.
 */
#include "tests/sync/merge_fixture.h"

#include "model/comparison_rule.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/recurrence.h"
#include "model/recurrence_rule.h"
#include "model/smart_folder.h"
#include "model/sync_set.h"
#include "model/tag.h"
#include "model/task.h"
#include "model/task_notes.h"
#include "platform/defaults/user_defaults.h"

namespace synctest {
namespace {

// Wraps a Latin-1 literal as a QString so expectations compare against the same type the model
// returns.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// Reads the comparison value of a smart folder's rule as a std::string for readable assertion
// output. A UID that is not a smart folder, or a rule that is not a single comparison rule, gives
// "(no rule)", so the expectation fails instead of dereferencing null.
std::string ruleValueIn(TDLibrary* library, const QString& uid) {
    const auto* folder = TDSmartFolder::from(library->groupWithUID(uid));
    const auto leaf = folder ? std::dynamic_pointer_cast<TRComparisonRule>(folder->rule()) : nullptr;
    return leaf ? leaf->value().toString().toStdString() : "(no rule)";
}

// An interval of 1 gives a rule that repeats every day; value() unwraps the result directly.
TDRecurrenceRule dailyRule() {
    return TDRecurrenceRule::initDailyRecurrenceWithInterval(1).value();
}

// Adds the two sides to the MergeTest fixture. converge syncs sides in the order they were added,
// so within a round A syncs before B, which decides whose upload is later when both touched the
// same object.
class MergeConvergenceTest : public MergeTest {
protected:
    // The base SetUp must run first: it installs the clock and delegate and prepares the temp
    // folder before addSide creates the library files there.
    void SetUp() override {
        MergeTest::SetUp();
        a = &addSide(QStringLiteral("A"));
        b = &addSide(QStringLiteral("B"));
    }

    // Syncs until a round moves nothing, then compares the two sides object by object. Keys are
    // compared first as one joined string, so a missing or extra object shows up as a single
    // readable difference; values are then compared per key, with the key as the failure message.
    // Empty journals mean nothing is left waiting to upload, and no pending changes means nothing
    // the merge applied was left unsaved.
    void expectConverged() {
        // ASSERT returns early, so no comparison runs when six rounds did not settle.
        ASSERT_TRUE(converge());
        const QMap<QString, QString> formsA = syncForms(a->library);
        const QMap<QString, QString> formsB = syncForms(b->library);
        EXPECT_EQ(formsA.keys().join(QLatin1Char(' ')).toStdString(),
                  formsB.keys().join(QLatin1Char(' ')).toStdString());
        // A key present only on A gives an empty string from formsB.value, so that entry also
        // fails here.
        for (auto it = formsA.cbegin(); it != formsA.cend(); ++it)
            EXPECT_EQ(it.value().toStdString(), formsB.value(it.key()).toStdString())
                << it.key().toStdString();
        EXPECT_TRUE(journalledUIDs(*a).isEmpty());
        EXPECT_TRUE(journalledUIDs(*b).isEmpty());
        EXPECT_FALSE(a->context()->hasChanges());
        EXPECT_FALSE(b->context()->hasChanges());
    }

    // Tests compare the result with nullptr to check that a task was deleted.
    static TDTask* taskIn(TDLibrary* library, const QString& uid) { return library->taskWithUID(uid); }

    // Owned by the fixture's sides list; valid until TearDown clears it.
    SyncSide* a = nullptr;
    SyncSide* b = nullptr;
};

TEST_F(MergeConvergenceTest, TwoLibrariesConvergeAfterEditsMovesDeletionsNotesTagsRecurrencesAndConflicts) {
    // Both start from their own new library: the first syncs are full merges.
    expectConverged();

    // A builds a list with notes, a subtask and a tag; B makes a tag of the same title and a daily task.
    TDList* garden = a->library->createList(text("Garden"), a->library->foldersGroup());
    TDTask* seeds = a->library->createTask();
    seeds->setTitle(text("Buy seeds"));
    ASSERT_TRUE(garden->orderedTasks()->addObject(seeds).ok());
    seeds->setNotesString(text("Tomatoes, beans"));
    TDTask* soil = a->library->createTask();
    soil->setTitle(text("Order soil"));
    ASSERT_TRUE(seeds->orderedTasks()->addObject(soil).ok());
    TDTag* homeA = a->library->createTagWithTitle(text("home"));
    seeds->addTagsObject(homeA);
    TDTask* doomed = a->library->createTask();
    doomed->setTitle(text("Soon gone"));
    ASSERT_TRUE(garden->orderedTasks()->addObject(doomed).ok());
    // B makes its own "home" tag independently, so the first merge sees two tags with the same
    // title and different UIDs.
    TDTag* homeB = b->library->createTagWithTitle(text("home"));
    TDTask* water = b->library->createTask();
    water->setTitle(text("Water the plants"));
    water->addTagsObject(homeB);
    // Inserted straight into B's context and attached through the generic "recurrence"
    // relationship, then given a daily rule.
    auto* recurrence = b->context()->insertObject<TDRecurrence>(QStringLiteral("Recurrence"));
    ASSERT_TRUE(recurrence->setRule(dailyRule()).ok());
    water->setObject(QStringLiteral("recurrence"), recurrence);
    const QString gardenUID = garden->uid(), seedsUID = seeds->uid(), soilUID = soil->uid(),
                  doomedUID = doomed->uid(), waterUID = water->uid();
    // The test expects the merged tag to keep the smaller of the two UIDs, compared as strings, so
    // this is the UID looked up on both sides afterwards.
    const QString smallestHome = qMin(homeA->uid(), homeB->uid());
    // Explicit saves are needed because the fixture moves autosave a day away.
    ASSERT_TRUE(a->manager->saveLibrary() && b->manager->saveLibrary());
    expectConverged();
    for (TDLibrary* library : {a->library, b->library}) {
        EXPECT_EQ(library->allTags().size(), 1);
        ASSERT_NE(library->tagWithUID(smallestHome), nullptr);
        // Two tasks: seeds from A and water from B, both now tagged with the one remaining tag.
        EXPECT_EQ(library->tagWithUID(smallestHome)->tasks().size(), 2);
        ASSERT_NE(taskIn(library, soilUID), nullptr);
        EXPECT_EQ(taskIn(library, soilUID)->parentTask(), taskIn(library, seedsUID));
        ASSERT_NE(taskIn(library, seedsUID)->notes(), nullptr);
        EXPECT_TRUE(taskIn(library, waterUID)->isRecurring());
    }

    // Edits on both sides, one of them on the same task (the last upload wins), a move, a deletion, new
    // notes, a completed recurring task and a calendar link that stays on its side.
    taskIn(a->library, seedsUID)->setTitle(text("Buy seeds early"));
    // The test expects this value to stay on A and never reach B, while expectConverged still
    // passes, so the value is not part of the compared sync forms.
    taskIn(a->library, seedsUID)->setValue(QStringLiteral("calendarStoreUID"), text("CAL-A"));
    // A retitles and B reprioritises the same task. converge syncs B after A, so B's upload is the
    // later one and priority 3 is expected on both sides.
    taskIn(b->library, seedsUID)->setPriority(3);
    // Inserting at index 0 of the inbox moves the subtask out from under its parent task, which
    // parentList checks below.
    ASSERT_TRUE(b->library->inboxGroup()->orderedTasks()->insertObject(taskIn(b->library, soilUID), 0).ok());
    taskIn(b->library, doomedUID)->deleteObject();
    taskIn(b->library, soilUID)->setNotesString(text("Ten bags"));
    // The completed recurring task is expected to end completed and no longer recurring on both
    // sides.
    taskIn(a->library, waterUID)->toggleCompletion();
    ASSERT_TRUE(a->manager->saveLibrary() && b->manager->saveLibrary());
    expectConverged();
    for (TDLibrary* library : {a->library, b->library}) {
        EXPECT_EQ(taskIn(library, doomedUID), nullptr);
        EXPECT_EQ(taskIn(library, soilUID)->parentList(), library->inboxGroup());
        ASSERT_NE(taskIn(library, soilUID)->notes(), nullptr);
        EXPECT_EQ(taskIn(library, seedsUID)->priority(), 3);
        EXPECT_TRUE(taskIn(library, waterUID)->isCompleted());
        EXPECT_FALSE(taskIn(library, waterUID)->isRecurring());
        EXPECT_NE(library->groupWithUID(gardenUID), nullptr);
    }
    EXPECT_EQ(taskIn(a->library, seedsUID)->primitiveValue(QStringLiteral("calendarStoreUID")).toString(),
              text("CAL-A"));
    EXPECT_TRUE(taskIn(b->library, seedsUID)
                    ->primitiveValue(QStringLiteral("calendarStoreUID"))
                    .toString()
                    .isEmpty());

    // Deleting the list takes its tasks on both sides.
    a->library->groupWithUID(gardenUID)->deleteObject();
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConverged();
    // Only B is checked here, since A deleted the list locally.
    EXPECT_EQ(b->library->groupWithUID(gardenUID), nullptr);
    EXPECT_EQ(taskIn(b->library, seedsUID), nullptr);
}

TEST_F(MergeConvergenceTest, EditsMadeBetweenUploadAndDownloadSurviveAndReachTheOtherSide) {
    // The first converge settles the two new libraries before anything is added.
    expectConverged();
    TDList* list = b->library->createList(text("Errands"), b->library->foldersGroup());
    TDTask* edited = b->library->createTask();
    edited->setTitle(text("Post the letter"));
    ASSERT_TRUE(list->orderedTasks()->addObject(edited).ok());
    TDTask* parent = b->library->createTask();
    parent->setTitle(text("Groceries"));
    ASSERT_TRUE(list->orderedTasks()->addObject(parent).ok());
    TDTask* deleted = b->library->createTask();
    deleted->setTitle(text("Call the bank"));
    ASSERT_TRUE(list->orderedTasks()->addObject(deleted).ok());
    const QString editedUID = edited->uid(), parentUID = parent->uid(), deletedUID = deleted->uid();
    ASSERT_TRUE(b->manager->saveLibrary());
    expectConverged();

    // A changes two of them; its versions come down to B while B edits them again and adds a subtask.
    taskIn(a->library, editedUID)->setTitle(text("Post the letter (A)"));
    taskIn(a->library, deletedUID)->setTitle(text("Call the bank (A)"));
    ASSERT_TRUE(a->manager->saveLibrary());
    ASSERT_TRUE(sync(*a).ok());
    QString subtaskUID;
    // The callback runs after B's upload and before the downloaded page is merged, so these edits
    // land between the two halves of B's sync.
    const Status synced = sync(*b, [&] {
        // Conflicts with A's incoming title for the same task.
        taskIn(b->library, editedUID)->setTitle(text("Post the letter (B)"));
        TDTask* subtask = b->library->createTask();
        subtask->setTitle(text("Milk"));
        ASSERT_TRUE(taskIn(b->library, parentUID)->orderedTasks()->addObject(subtask).ok());
        subtaskUID = subtask->uid();
        // Deletes a task whose edited version from A is in the pending download.
        taskIn(b->library, deletedUID)->deleteObject();
    });
    ASSERT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();

    // B's own versions stayed and are still to be sent; what B did not touch came from A.
    EXPECT_EQ(taskIn(b->library, editedUID)->title(), text("Post the letter (B)"));
    ASSERT_NE(taskIn(b->library, subtaskUID), nullptr);
    EXPECT_EQ(taskIn(b->library, subtaskUID)->parentTask(), taskIn(b->library, parentUID));
    EXPECT_EQ(taskIn(b->library, deletedUID), nullptr);
    // Journalled means each is still waiting to be uploaded on B's next sync.
    for (const QString& uid : {editedUID, subtaskUID, deletedUID})
        EXPECT_TRUE(journalledUIDs(*b).contains(uid));

    expectConverged();
    // The next converge carries B's kept versions to A.
    EXPECT_EQ(taskIn(a->library, editedUID)->title(), text("Post the letter (B)"));
    ASSERT_NE(taskIn(a->library, subtaskUID), nullptr);
    EXPECT_EQ(taskIn(a->library, subtaskUID)->parentTask(), taskIn(a->library, parentUID));
    EXPECT_EQ(taskIn(a->library, deletedUID), nullptr);
}

TEST_F(MergeConvergenceTest, AListDeletedThereComesBackWhenATaskWasAddedToItHere) {
    expectConverged();
    TDList* list = a->library->createList(text("Trip"), a->library->foldersGroup());
    TDTask* known = a->library->createTask();
    known->setTitle(text("Pack"));
    ASSERT_TRUE(list->orderedTasks()->addObject(known).ok());
    const QString listUID = list->uid(), knownUID = known->uid();
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConverged();

    // B deletes the list and syncs first; A, not knowing, adds a task to it: A's upload of the list
    // is the later one.
    b->library->groupWithUID(listUID)->deleteObject();
    ASSERT_TRUE(b->manager->saveLibrary());
    ASSERT_TRUE(sync(*b).ok());
    TDTask* added = a->library->createTask();
    added->setTitle(text("Passport"));
    // A still has the list and adds a task to it. converge syncs A first, so A's upload of the
    // list comes after B's deletion.
    ASSERT_TRUE(a->library->groupWithUID(listUID)->orderedTasks()->addObject(added).ok());
    const QString addedUID = added->uid();
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConverged();
    for (TDLibrary* library : {a->library, b->library}) {
        ASSERT_NE(library->groupWithUID(listUID), nullptr);
        // Only the list and the new task come back; the task that was already in the list stays
        // deleted.
        EXPECT_EQ(taskIn(library, knownUID), nullptr);
        ASSERT_NE(taskIn(library, addedUID), nullptr);
        // The returned task sits in the restored list on both sides.
        EXPECT_EQ(taskIn(library, addedUID)->parentList(), library->groupWithUID(listUID));
    }
}

// A list deleted on one machine while the other edits one of its tasks and adds a sub-task under it:
// whichever syncs first, both end with the same tasks, the sub-task among them, and the tasks nobody
// touched gone with the list.
TEST_F(MergeConvergenceTest, AParentDeletedThereWhileAChildGetsASubtaskHereEndsTheSameEverywhere) {
    // Both orders run on the same two libraries. Each pass makes its own list and tasks, and the
    // first pass ends converged before the second begins.
    for (const bool deletingSideFirst : {true, false}) {
        SCOPED_TRACE(deletingSideFirst ? "the deleting side syncs first" : "the editing side syncs first");
        TDList* list = a->library->createList(text("Move"), a->library->foldersGroup());
        TDTask* child = a->library->createTask();
        child->setTitle(text("Book the van"));
        TDTask* untouched = a->library->createTask();
        untouched->setTitle(text("Count boxes"));
        for (TDTask* task : {child, untouched}) ASSERT_TRUE(list->orderedTasks()->addObject(task).ok());
        const QString listUID = list->uid(), childUID = child->uid(), untouchedUID = untouched->uid();
        ASSERT_TRUE(a->manager->saveLibrary());
        expectConverged();

        // A deletes the list and saves but does not sync yet, so both changes wait on their own
        // sides.
        a->library->groupWithUID(listUID)->deleteObject();
        ASSERT_TRUE(a->manager->saveLibrary());
        TDTask* edited = taskIn(b->library, childUID);
        edited->setTitle(text("Book the big van"));
        // B adds a subtask under the task that A's deletion is about to remove.
        TDTask* subtask = b->library->createTask();
        subtask->setTitle(text("Ask for a trolley"));
        ASSERT_TRUE(edited->orderedTasks()->addObject(subtask).ok());
        const QString subtaskUID = subtask->uid();
        ASSERT_TRUE(b->manager->saveLibrary());
        // The two explicit syncs fix which change reaches the server first; converge then settles
        // whatever remains.
        ASSERT_TRUE(sync(deletingSideFirst ? *a : *b).ok());
        ASSERT_TRUE(sync(deletingSideFirst ? *b : *a).ok());
        expectConverged();

        for (TDLibrary* library : {a->library, b->library}) {
            EXPECT_EQ(library->groupWithUID(listUID), nullptr);
            // The task nobody edited goes with the list in both orders.
            EXPECT_EQ(taskIn(library, untouchedUID), nullptr);
            ASSERT_NE(taskIn(library, subtaskUID), nullptr) << "nothing made on either side is lost";
            EXPECT_EQ(taskIn(library, subtaskUID)->title(), text("Ask for a trolley"));
        }
        // Edited after the deletion reached the server, the task stays with its sub-task.
        if (deletingSideFirst) {
            for (TDLibrary* library : {a->library, b->library}) {
                ASSERT_NE(taskIn(library, childUID), nullptr);
                EXPECT_EQ(taskIn(library, childUID)->title(), text("Book the big van"));
                EXPECT_EQ(taskIn(library, subtaskUID)->parentTask(), taskIn(library, childUID));
            }
        }
    }
}

// Both machines give one task notes before either syncs. The notes that the server's record of the task
// names win, which is the later upload of the task, whoever wrote later: both sides and the server end
// with one live notes object for the task, the same one.
TEST_F(MergeConvergenceTest, NotesWrittenOnBothSidesEndAsTheLaterUploadsEverywhere) {
    // laterWriterIsB picks who writes the notes second by the clock; firstUploaderIsA picks who
    // syncs first. The four cases cross the two, so the later writer is also the later uploader in
    // two cases and not in the other two.
    struct Case {
        const char* what;
        bool laterWriterIsB;
        bool firstUploaderIsA;
    };
    const Case cases[] = {{"B writes later, A uploads first", true, true},
                          {"B writes later, B uploads first", true, false},
                          {"A writes later, A uploads first", false, true},
                          {"A writes later, B uploads first", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case adds a fresh task on A; tasks from earlier cases stay in both libraries,
        // already converged.
        TDTask* task = a->library->createTask();
        task->setTitle(text("Plan the party"));
        const QString taskUID = task->uid();
        ASSERT_TRUE(a->manager->saveLibrary());
        expectConverged();

        SyncSide& earlierWriter = c.laterWriterIsB ? *a : *b;
        SyncSide& laterWriter = c.laterWriterIsB ? *b : *a;
        taskIn(earlierWriter.library, taskUID)
            ->setNotesString(QStringLiteral("Cake from %1").arg(QString::fromLatin1(c.what)));
        ASSERT_TRUE(earlierWriter.manager->saveLibrary());
        // Thirty seconds apart, so the later writer's notes carry a later time than the earlier
        // writer's.
        clock->advanceSeconds(30);
        taskIn(laterWriter.library, taskUID)
            ->setNotesString(QStringLiteral("Candles from %1").arg(QString::fromLatin1(c.what)));
        ASSERT_TRUE(laterWriter.manager->saveLibrary());
        SyncSide& firstUploader = c.firstUploaderIsA ? *a : *b;
        SyncSide& laterUploader = c.firstUploaderIsA ? *b : *a;
        // Read before syncing, from the side that will upload last, because after the merge both
        // sides hold the same text.
        const QString expected = taskIn(laterUploader.library, taskUID)->notesString();
        ASSERT_TRUE(sync(firstUploader).ok());
        ASSERT_TRUE(sync(laterUploader).ok());
        expectConverged();

        // Read from A after convergence; every side and the server must name this same notes
        // object.
        const QString notesUID = taskIn(a->library, taskUID)->notes()->uid();
        for (TDLibrary* library : {a->library, b->library}) {
            TDTask* settled = taskIn(library, taskUID);
            ASSERT_NE(settled->notes(), nullptr);
            EXPECT_EQ(settled->notesString(), expected);
            EXPECT_EQ(settled->notes()->uid(), notesUID);
            EXPECT_EQ(settled->primitiveValue(QStringLiteral("notesUID")).toString(), notesUID);
            // Counting the non-deleted TaskNotes that point at the task catches a second notes
            // object left behind by the losing side.
            const auto notes = TDManagedObjectContext::of(library)->execute(
                platform::FetchRequest(QStringLiteral("TaskNotes")));
            ASSERT_TRUE(notes.ok());
            qsizetype ofTask = 0;
            for (const platform::ManagedObject* object : *notes)
                if (!object->isDeleted() && dynamic_cast<const TDTaskNotes*>(object)->task() == settled)
                    ++ofTask;
            EXPECT_EQ(ofTask, 1);
        }
        // Same check on the server: records without deleted_time whose contents name the task.
        // Exactly one must remain, and the server's task record must name it.
        QStringList liveOnServer;
        const QJsonObject held = service.held(QStringLiteral("TaskNotes"));
        for (auto it = held.begin(); it != held.end(); ++it) {
            const QJsonObject record = it->toObject();
            if (!record.contains(QStringLiteral("deleted_time")) &&
                record.value(QStringLiteral("contents")).toObject().value(QStringLiteral("task")) == taskUID)
                liveOnServer.append(it.key());
        }
        EXPECT_EQ(liveOnServer, QStringList{notesUID});
        const QJsonObject taskOnServer = service.held(QStringLiteral("Task")).value(taskUID).toObject();
        EXPECT_EQ(taskOnServer.value(QStringLiteral("contents")).toObject().value(QStringLiteral("notesUID")),
                  notesUID);
    }
}

// Notes rewritten on one machine stamp their task there only: the other takes the text and the task's
// time as they came, so both end with the same task.
TEST_F(MergeConvergenceTest, NotesRewrittenOnOneSideArriveWithTheirTaskTimeUnchanged) {
    TDTask* task = a->library->createTask();
    task->setTitle(text("Call the plumber"));
    task->setNotesString(text("Before noon"));
    const QString taskUID = task->uid();
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConverged();

    // Moves the clock so the rewrite gets a time distinct from the first save.
    clock->advanceSeconds(30);
    taskIn(a->library, taskUID)->setNotesString(text("Before noon, about the boiler"));
    // Captured on A after the rewrite; B is expected to end with exactly this time.
    const QDateTime written = taskIn(a->library, taskUID)->modifiedDate();
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConverged();
    for (TDLibrary* library : {a->library, b->library}) {
        EXPECT_EQ(taskIn(library, taskUID)->notesString(), text("Before noon, about the boiler"));
        EXPECT_EQ(taskIn(library, taskUID)->modifiedDate(), written);
    }
}

// Notes deleted with their task on one machine while the other edits the task: the edit brings the task
// back, the notes stay deleted, and no side keeps a notes UID naming notes that are gone.
TEST_F(MergeConvergenceTest, NotesDeletedWithTheirTaskWhileTheOtherEditsItLeaveNoNotesUIDBehind) {
    TDTask* task = a->library->createTask();
    task->setTitle(text("Water the plants"));
    task->setNotesString(text("Twice a week"));
    const QString taskUID = task->uid();
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConverged();

    // B deletes the task and syncs first, so the deletion is on the server before A edits.
    taskIn(b->library, taskUID)->deleteObject();
    ASSERT_TRUE(b->manager->saveLibrary());
    ASSERT_TRUE(sync(*b).ok());
    // A's title edit is later than the deletion by the clock, and converge uploads it after the
    // deletion.
    clock->advanceSeconds(30);
    taskIn(a->library, taskUID)->setTitle(text("Water the plants on Sunday"));
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConverged();

    for (TDLibrary* library : {a->library, b->library}) {
        TDTask* kept = taskIn(library, taskUID);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->title(), text("Water the plants on Sunday"));
        // The task comes back without its notes, and the notesUID attribute is cleared to match.
        EXPECT_EQ(kept->notes(), nullptr);
        EXPECT_TRUE(kept->primitiveValue(QStringLiteral("notesUID")).toString().isEmpty());
    }
}

// A task whose title is being typed here while the other machine deletes it, or the task or list
// holding it: the deletions of everything under it are held back with its own (its notes, its
// sub-tasks at every depth and theirs), the whole tree is journalled, and the sync after the typing
// brings it all back to the deleting machine.
TEST_F(MergeConvergenceTest, ATaskTypedHereWhileDeletedThereComesBackWholeWithNotesAndSubtasks) {
    // On B the deletion happens at the typed task or above it: the task itself, its parent task,
    // or the list.
    enum class Deleted { TheTask, ItsParentTask, ItsList };
    struct Case {
        const char* what;
        Deleted deleted;
    };
    for (const Case& c : {Case{"the task deleted there", Deleted::TheTask},
                          Case{"its parent task deleted there", Deleted::ItsParentTask},
                          Case{"its list deleted there", Deleted::ItsList}}) {
        SCOPED_TRACE(c.what);
        TDList* list = a->library->createList(text("Move house"), a->library->foldersGroup());
        // Adds under the given parent task, or directly to the list when parent is null. EXPECT is
        // used because ASSERT_TRUE cannot appear in a lambda that returns a value.
        const auto addTask = [&](const char* title, TDTask* parent) {
            TDTask* task = a->library->createTask();
            task->setTitle(text(title));
            EXPECT_TRUE((parent ? parent->orderedTasks() : list->orderedTasks())->addObject(task).ok());
            return task;
        };
        // Builds list > Pack > Book the van (with notes) > Ask for a trolley (with notes) >
        // Measure the door, so the typed task has a subtree two levels deep.
        TDTask* parent = addTask("Pack", nullptr);
        TDTask* typed = addTask("Book the van", parent);
        typed->setNotesString(text("Before Friday"));
        TDTask* subtask = addTask("Ask for a trolley", typed);
        subtask->setNotesString(text("Two wheels"));
        TDTask* subSubtask = addTask("Measure the door", subtask);
        const QString listUID = list->uid(), parentUID = parent->uid(), typedUID = typed->uid(),
                      subtaskUID = subtask->uid(), subSubtaskUID = subSubtask->uid(),
                      notesUID = typed->notes()->uid(), subtaskNotesUID = subtask->notes()->uid();
        ASSERT_TRUE(a->manager->saveLibrary());
        expectConverged();

        switch (c.deleted) {
            case Deleted::TheTask:
                taskIn(b->library, typedUID)->deleteObject();
                break;
            case Deleted::ItsParentTask:
                taskIn(b->library, parentUID)->deleteObject();
                break;
            case Deleted::ItsList:
                b->library->groupWithUID(listUID)->deleteObject();
                break;
        }
        ASSERT_TRUE(b->manager->saveLibrary());
        // B's deletion is on the server before A syncs.
        ASSERT_TRUE(sync(*b).ok());
        {
            // The editor lives until the block closes, so this sync and the title write happen
            // while it exists, and A's next sync happens after it is gone.
            TypingEditor editor(a->manager->editorRegistry(), {typedUID});
            const Status synced = sync(*a);
            ASSERT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();
            // A's copy of the typed task and its subtree must survive the download of B's
            // deletion.
            for (const QString& uid : {typedUID, subtaskUID, subSubtaskUID})
                ASSERT_NE(taskIn(a->library, uid), nullptr) << "the typed task's tree was cut";
            EXPECT_EQ(taskIn(a->library, subSubtaskUID)->parentTask(), taskIn(a->library, subtaskUID));
            EXPECT_EQ(taskIn(a->library, subtaskUID)->notesString(), text("Two wheels"));
            EXPECT_EQ(taskIn(a->library, typedUID)->notesString(), text("Before Friday"));
            // All three tasks and both sets of notes must be journalled so that the next sync
            // uploads them back.
            const QStringList journalled = journalledUIDs(*a);
            for (const QString& uid : {typedUID, notesUID, subtaskUID, subtaskNotesUID, subSubtaskUID})
                EXPECT_TRUE(journalled.contains(uid)) << "not journalled: " << uid.toStdString();
            // The typing ends: the title is written.
            taskIn(a->library, typedUID)->setTitle(text("Book the big van"));
            ASSERT_TRUE(a->manager->saveLibrary());
        }
        // A uploads the held tree, then B downloads it.
        ASSERT_TRUE(sync(*a).ok());
        ASSERT_TRUE(sync(*b).ok());

        for (TDLibrary* library : {a->library, b->library}) {
            SCOPED_TRACE(library == a->library ? "A" : "B");
            TDTask* kept = taskIn(library, typedUID);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->title(), text("Book the big van"));
            EXPECT_EQ(kept->notesString(), text("Before Friday"));
            ASSERT_NE(taskIn(library, subtaskUID), nullptr);
            EXPECT_EQ(taskIn(library, subtaskUID)->parentTask(), kept);
            EXPECT_EQ(taskIn(library, subtaskUID)->notesString(), text("Two wheels"));
            ASSERT_NE(taskIn(library, subSubtaskUID), nullptr);
            EXPECT_EQ(taskIn(library, subSubtaskUID)->parentTask(), taskIn(library, subtaskUID));
            // When only the task was deleted, its parent task still exists and the task returns
            // under it; when the parent task or the list was deleted, the task is expected in the
            // inbox.
            if (c.deleted == Deleted::TheTask)
                EXPECT_EQ(kept->parentTask(), taskIn(library, parentUID));
            else
                EXPECT_EQ(kept->parentList(), library->inboxGroup());
        }
        // Each case ends settled, so the next case starts from converged libraries.
        expectConverged();
    }
}

// Completing the last open sub-task closes its parent: the other machine takes the parent as closed
// there, with the same date, and neither side stamps it again.
TEST_F(MergeConvergenceTest, AParentClosedByItsLastSubtaskThereIsClosedAlikeOnBothSides) {
    // With this default on, completing the last open subtask also completes the parent, as
    // asserted on B right after.
    defaults().setValue(QStringLiteral("autoCompleteParentTask"), true);
    TDTask* parent = a->library->createTask();
    parent->setTitle(text("Paint the shed"));
    TDTask* done = a->library->createTask();
    done->setTitle(text("Buy paint"));
    TDTask* last = a->library->createTask();
    last->setTitle(text("Paint"));
    for (TDTask* subtask : {done, last}) ASSERT_TRUE(parent->orderedTasks()->addObject(subtask).ok());
    // Completing the first subtask here leaves last as the only open one.
    done->setCompleted(true);
    const QString parentUID = parent->uid(), lastUID = last->uid();
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConverged();

    // Sixty seconds on, so B's completion time differs from anything stamped at creation.
    clock->advanceSeconds(60);
    taskIn(b->library, lastUID)->setCompleted(true);
    ASSERT_TRUE(taskIn(b->library, parentUID)->isCompleted());
    ASSERT_TRUE(b->manager->saveLibrary());
    // Moving the clock again means any re-stamp during converge would give a different completion
    // date, which the final comparison would catch.
    clock->advanceSeconds(60);
    expectConverged();
    for (TDLibrary* library : {a->library, b->library})
        EXPECT_TRUE(taskIn(library, parentUID)->isCompleted());
    EXPECT_EQ(taskIn(a->library, parentUID)->completedDate(), taskIn(b->library, parentUID)->completedDate());
}

// A smart folder's rule travels beside its properties: made there it arrives with the new folder, and
// changed there it reaches the folder here.
TEST_F(MergeConvergenceTest, ASmartFolderRuleArrivesWithTheFolderAndWithEachChange) {
    // createSmartFolder returns a group; TDSmartFolder::from gives the smart-folder view used to
    // set the title and rule.
    auto* soon = TDSmartFolder::from(a->library->createSmartFolder());
    soon->setTitle(text("Seeds"));
    // Placed among the folders group's subgroups so it is part of the library's tree.
    ASSERT_TRUE(a->library->foldersGroup()->orderedSubgroups()->addObject(soon).ok());
    // Builds a single string comparison rule that matches tasks whose title contains the given
    // text.
    const auto titleContains = [](const QString& value) {
        auto rule = std::make_shared<TRComparisonRule>(TRRuleTypeString);
        rule->setKeyPath(QStringLiteral("title"));
        rule->setConditionType(TRConditionContains);
        rule->setValue(value);
        return rule;
    };
    soon->setRule(titleContains(text("seed")));
    const QString uid = soon->uid();
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConverged();
    // B received the folder together with its rule.
    EXPECT_EQ(ruleValueIn(b->library, uid), "seed");

    // The change is made on B a minute later and saved; the next minute separates it from the
    // converge that carries it.
    clock->advanceSeconds(60);
    TDSmartFolder::from(b->library->groupWithUID(uid))->setRule(titleContains(text("soil")));
    ASSERT_TRUE(b->manager->saveLibrary());
    clock->advanceSeconds(60);
    expectConverged();
    // A picked up B's changed rule.
    EXPECT_EQ(ruleValueIn(a->library, uid), "soil");
}

}  // namespace
}  // namespace synctest
