/*
 * Tests how the merge treats downloads against one library that has synced once. Malformed answers
 * must leave the library, journal, token and sync date as they were. Records of objects edited
 * here after the upload, or still being typed, give way to the local state. Remote deletions take
 * unchanged children, while objects live on one side move to the Inbox. The tests also cover
 * orphaned notes, tags that share a title, a commit that fails and a background merge carried into
 * the main context. Most tests build their download by hand and drive TDCorvaneLibrarySync through
 * prepareUpload, addDownloadPage and mergeAndCommit, in that order.
 */
#include "tests/sync/merge_fixture.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/sync_set.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/key_change.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_merge.h"

#include <QJsonArray>

namespace synctest {
namespace {

// Every literal the tests pass through this is plain ASCII, so Latin-1 reads it unchanged.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// The object's sync form as JSON, in the same shape the fake service holds and sends back.
QJsonObject recordOf(const TDLibraryObject* object) {
    return QJsonObject::fromVariantMap(object->syncDictionaryRepresentation());
}

// Only the "contents" part; tests edit it and send it back as a remote record, and a record
// without contents gives an empty object.
QJsonObject contentsOf(const TDLibraryObject* object) {
    return recordOf(object).value(QStringLiteral("contents")).toObject();
}

// Wraps contents into a live record; a record with neither contents nor deleted_time is one of the
// malformed cases below.
QJsonObject withContents(QJsonObject contents) {
    return {{QStringLiteral("contents"), contents}};
}

// A remote deletion record shared by the tests that delete; the time is a fixed value that no test
// checks.
const QJsonObject kDeleted{{QStringLiteral("deleted_time"), 820000000}};

// One library that has synced once, with a list holding two tasks; the test hands it downloads.
class MergeMendsTest : public MergeTest {
protected:
    // Every ASSERT here is fatal, so a failure skips the test body. When SetUp ends, the list and
    // both tasks have been sent, the journal is empty, and each test starts from a synced state.
    void SetUp() override {
        MergeTest::SetUp();
        side = &addSide(QStringLiteral("A"));
        // The list sits in the folders group, apart from the Inbox, so tests can see tasks being
        // moved to the Inbox.
        list = side->library->createList(text("Errands"), side->library->foldersGroup());
        first = side->library->createTask();
        first->setTitle(text("Post the letter"));
        ASSERT_TRUE(list->orderedTasks()->addObject(first).ok());
        second = side->library->createTask();
        second->setTitle(text("Buy stamps"));
        ASSERT_TRUE(list->orderedTasks()->addObject(second).ok());
        // Saved before the sync; the empty journal after it confirms that the upload covered
        // everything.
        ASSERT_TRUE(side->manager->saveLibrary());
        ASSERT_TRUE(sync(*side).ok());
        ASSERT_TRUE(journalledUIDs(*side).isEmpty());
    }

    // One sync of the side whose download is the given answers.
    Status syncWith(const QList<QJsonObject>& answers, const std::function<void()>& meanwhile = {}) {
        // Works like MergeTest::sync, but the download comes from the test instead of
        // FakeSyncService. The clock steps a second before prepareUpload and again after it, so
        // edits made in `meanwhile` carry a later time than anything uploaded.
        clock->advanceSeconds(1);
        TDCorvaneLibrarySync sync(side->library, TDCorvaneSyncType::Incremental, side->manager.get());
        // A failed upload preparation ends the sync before any page is added.
        if (const Status prepared = sync.prepareUpload(); !prepared) return prepared;
        clock->advanceSeconds(1);
        // Runs between upload and download, playing an edit made while the server holds its
        // answer.
        if (meanwhile) meanwhile();
        // Pages are added in order. The first page refused returns its error and mergeAndCommit is
        // never reached, so nothing is merged.
        for (const QJsonObject& answer : answers)
            if (const Status added = sync.addDownloadPage(answer); !added) return added;
        // The token of the last page is the one committed; every caller passes at least one page,
        // which last() requires.
        return sync.mergeAndCommit(answers.last().value(QStringLiteral("token")).toString());
    }
    // A single-page download with a fixed token, which the test of changes made meanwhile checks
    // was stored.
    Status syncWithChanges(const QJsonObject& changes, const std::function<void()>& meanwhile = {}) {
        return syncWith(QList<QJsonObject>{QJsonObject{{QStringLiteral("changes"), changes},
                                                       {QStringLiteral("token"), text("LIB-50")}}},
                        meanwhile);
    }

    // Set in SetUp; the side is owned by the fixture's sides and outlives the test body.
    SyncSide* side = nullptr;
    TDList* list = nullptr;
    TDTask* first = nullptr;
    TDTask* second = nullptr;
};

// Each malformed download must fail in the Unexpected domain and change nothing, not even when a
// good record precedes the fault in the same page.
TEST_F(MergeMendsTest, MalformedDownloadsLeaveLibraryJournalAndTokenUntouched) {
    // A journalled edit, so that the journal has something to keep.
    first->setTitle(text("Post the letter today"));
    ASSERT_TRUE(side->manager->saveLibrary());
    // UIDs captured once; the case table below is built from them.
    const QString taskUID = first->uid(), secondUID = second->uid(), listUID = list->uid();
    // UIDs of no object here, used for records of new objects.
    const QString newA = text("00000000000000A1"), newB = text("00000000000000B2");
    // A valid record of the second task with a new title. Each faulty task record starts from it,
    // so its only fault is the one key that task() sets.
    QJsonObject renamed = contentsOf(second);
    renamed.insert(QStringLiteral("title"), text("Renamed"));
    // For example, task("title", 12) gives {"Task": {secondUID: {"contents": {...renamed, "title":
    // 12}}}}.
    const auto task = [&](const QString& key, const QJsonValue& value) {
        QJsonObject contents = renamed;
        contents.insert(key, value);
        return QJsonObject{{QStringLiteral("Task"), QJsonObject{{secondUID, withContents(contents)}}}};
    };
    const auto folder = [](const QString& title, const QJsonValue& parent) {
        return withContents({{QStringLiteral("title"), title},
                             {QStringLiteral("type"), text("folder")},
                             {QStringLiteral("parentGroup"), parent}});
    };
    // The same rename with no fault; the bookmark case and the final check use it.
    const QJsonObject goodRename{{QStringLiteral("Task"), QJsonObject{{secondUID, withContents(renamed)}}}};
    // With the default null bookmark a page holds only changes and token; any string bookmark is
    // added as "bookmark".
    const auto page = [](const QJsonValue& changes, const QJsonValue& bookmark = QJsonValue()) {
        QJsonObject answer{{QStringLiteral("changes"), changes}, {QStringLiteral("token"), text("LIB-99")}};
        if (!bookmark.isNull()) answer.insert(QStringLiteral("bookmark"), bookmark);
        return answer;
    };
    // A smart folder record built from a valid folder, so that its only fault is a rule the merge
    // cannot read.
    QJsonObject badRule = folder(text("Rules"), TDLibrary::FoldersGroupUID);
    QJsonObject badRuleContents = badRule.value(QStringLiteral("contents")).toObject();
    badRuleContents.insert(QStringLiteral("type"), text("smart"));
    badRuleContents.insert(QStringLiteral("rule"), text("bm90IGFuIGFyY2hpdmU="));
    badRule.insert(QStringLiteral("contents"), badRuleContents);

    // Each case names its fault for SCOPED_TRACE and holds the pages of one download.
    struct Case {
        const char* what;
        QList<QJsonObject> pages;
    };
    // The cases cover faults of JSON type, keys that are not UIDs, empty records, bad dates and
    // base64, a UID that does not match, parent cycles, a task as its own parent, special groups
    // deleted or moved, a repeated bookmark, and a fault that follows good changes.
    const Case cases[] = {
        {"changes that are not an object", {page(QJsonArray{1})}},
        {"an entity that is not an object", {page(QJsonObject{{QStringLiteral("Task"), QJsonArray()}})}},
        {"a record that is not an object",
         {page(QJsonObject{{QStringLiteral("Task"), QJsonObject{{secondUID, 5}}}})}},
        {"a key that is not a UID",
         {page(QJsonObject{{QStringLiteral("Task"), QJsonObject{{text("second"), withContents(renamed)}}}})}},
        {"a deletion time that is text",
         {page(QJsonObject{
             {QStringLiteral("Task"),
              QJsonObject{{secondUID, QJsonObject{{QStringLiteral("deleted_time"), text("now")}}}}}})}},
        {"a record with neither contents nor deletion",
         {page(QJsonObject{{QStringLiteral("Task"), QJsonObject{{secondUID, QJsonObject()}}}})}},
        {"a title that is a number", {page(task(QStringLiteral("title"), 12))}},
        {"a parent that is a number", {page(task(QStringLiteral("parentList"), 7))}},
        {"tags that are not all UIDs", {page(task(QStringLiteral("tags"), QJsonArray{listUID, 3}))}},
        {"contents naming another UID", {page(task(QStringLiteral("uid"), taskUID))}},
        {"a date that is text", {page(task(QStringLiteral("dueDate"), text("tomorrow")))}},
        {"notes that are not base64",
         {page(QJsonObject{
             {QStringLiteral("TaskNotes"),
              QJsonObject{{newA, withContents({{QStringLiteral("webArchiveData"), text("%%%")}})}}}})}},
        {"two folders that are each other's parent",
         {page(QJsonObject{{QStringLiteral("Folder"), QJsonObject{{newA, folder(text("A"), newB)},
                                                                  {newB, folder(text("B"), newA)}}}})}},
        {"a task below itself", {page(task(QStringLiteral("parentTask"), secondUID))}},
        {"a special group deleted",
         {page(QJsonObject{{QStringLiteral("List"), QJsonObject{{TDLibrary::InboxListUID, kDeleted}}}})}},
        {"a special group moved",
         {page(QJsonObject{{QStringLiteral("Folder"),
                            QJsonObject{{TDLibrary::ArchiveGroupUID, folder(text("Archive"), listUID)}}}})}},
        {"a bookmark that comes again",
         {page(goodRename, text("page-2")), page(QJsonObject(), text("page-2"))}},
        {"a smart folder whose rule does not read, after a good change",
         {page(QJsonObject{{QStringLiteral("Task"), QJsonObject{{secondUID, withContents(renamed)}}},
                           {QStringLiteral("Folder"),
                            QJsonObject{{newB, folder(text("Kept out"), TDLibrary::FoldersGroupUID)}}},
                           {QStringLiteral("SmartFolder"), QJsonObject{{newA, badRule}}}})}},
    };

    // Snapshot taken before any case. Each case compares against it, so a case that left something
    // changed would also fail every case after it.
    const QMap<QString, QString> forms = syncForms(side->library);
    const QStringList journal = journalledUIDs(*side);
    const QVariant token = side->syncSet()->lastSyncToken();
    const QDateTime lastSync = side->syncSet()->lastSyncDate();
    // All cases run in turn on the same library.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Status synced = syncWith(c.pages);
        // The test stops at the first download that is accepted, since later comparisons would be
        // against a changed library.
        ASSERT_FALSE(synced.ok());
        EXPECT_TRUE(synced.error().isInDomain(TDCorvaneErrorUnexpected))
            << synced.error().detailedDescription().toStdString();
        EXPECT_EQ(syncForms(side->library), forms);
        EXPECT_EQ(journalledUIDs(*side), journal);
        EXPECT_EQ(side->syncSet()->lastSyncToken(), token);
        EXPECT_EQ(side->syncSet()->lastSyncDate(), lastSync);
        // No unsaved objects remain in the context from the refused merge.
        EXPECT_FALSE(side->context()->hasChanges());
        // Smart folders follow context changes again after the failure.
        EXPECT_FALSE(side->library->smartFoldersShouldIgnoreMOCChange());
    }
    // The same download without its fault goes through.
    ASSERT_TRUE(syncWithChanges(goodRename).ok());
    // The rename reached the task, so the cases above failed for their faults and not because of
    // the rename.
    EXPECT_EQ(side->library->taskWithUID(secondUID)->title(), text("Renamed"));
}

// The first task is edited here after the upload, so its remote record must give way, while the
// second task's record applies as usual.
TEST_F(MergeMendsTest, RecordsOfObjectsChangedHereSinceTheUploadAreNotApplied) {
    QJsonObject remote = contentsOf(first);
    remote.insert(QStringLiteral("title"), text("Remote title"));
    QJsonObject remoteSecond = contentsOf(second);
    remoteSecond.insert(QStringLiteral("title"), text("Remote second"));
    // The edit in meanwhile is a second later by the clock than the upload.
    const Status synced = syncWithChanges(
        QJsonObject{{QStringLiteral("Task"), QJsonObject{{first->uid(), withContents(remote)},
                                                         {second->uid(), withContents(remoteSecond)}}}},
        [&] { first->setTitle(text("Local title")); });
    ASSERT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();
    EXPECT_EQ(first->title(), text("Local title"));
    EXPECT_EQ(second->title(), text("Remote second"));
    // Only the first task stays journalled, so the next sync sends its local title up.
    EXPECT_EQ(journalledUIDs(*side), QStringList{first->uid()});
    EXPECT_EQ(side->syncSet()->lastSyncToken(), QVariant(text("LIB-50")));
}

// Of a large download's faults the first is reported, and a good one merges every record but those of
// objects changed here meanwhile.
TEST_F(MergeMendsTest, ALargeDownloadReportsItsFirstFaultOrMergesEveryRecordNotChangedHere) {
    // Far more records than the largest index probed below.
    constexpr int kCount = 3000;
    // Builds i + 1 as 16 uppercase hex digits, zero-padded: i = 0 gives 0000000000000001, and i =
    // 1500 gives 00000000000005DD.
    const auto uidOfNew = [](int i) {
        return QStringLiteral("%1").arg(i + 1, 16, 16, QLatin1Char('0')).toUpper();
    };
    QJsonObject tasks;
    for (int i = 0; i < kCount; ++i)
        tasks.insert(uidOfNew(i), withContents({{QStringLiteral("title"), QStringLiteral("Task %1").arg(i)},
                                                {QStringLiteral("parentList"), list->uid()}}));
    QJsonObject remoteFirst = contentsOf(first);
    remoteFirst.insert(QStringLiteral("title"), text("Remote title"));
    // The download also carries the first task, which the second run edits meanwhile.
    tasks.insert(first->uid(), withContents(remoteFirst));
    const QMap<QString, QString> forms = syncForms(side->library);

    // uidOfNew(1500) ends in 5DD and uidOfNew(2700) ends in A8D. QJsonObject keeps its keys
    // sorted, so the title fault comes first.
    QJsonObject faulty = tasks;
    // Replaces that UID's good record with one whose date is text.
    faulty.insert(uidOfNew(2700), withContents({{QStringLiteral("dueDate"), text("tomorrow")}}));
    faulty.insert(uidOfNew(1500), withContents({{QStringLiteral("title"), 12}}));
    const Status failed = syncWithChanges(QJsonObject{{QStringLiteral("Task"), faulty}});
    ASSERT_FALSE(failed.ok());
    const QString said = failed.error().detailedDescription();
    // Only the first fault by key order is reported; the second is not named.
    EXPECT_TRUE(said.contains(uidOfNew(1500))) << said.toStdString();
    EXPECT_FALSE(said.contains(uidOfNew(2700))) << said.toStdString();
    // The refused download changed nothing.
    EXPECT_EQ(syncForms(side->library), forms);

    // The good download, with the first task edited while the server holds it.
    const Status synced = syncWithChanges(QJsonObject{{QStringLiteral("Task"), tasks}},
                                          [&] { first->setTitle(text("Local title")); });
    ASSERT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();
    EXPECT_EQ(first->title(), text("Local title"));
    // Indices on each side of 512 and 1024, both ends, and the index that was faulty above.
    for (const int i : {0, 511, 512, 1023, 1024, 1500, kCount - 1}) {
        const TDTask* task = side->library->taskWithUID(uidOfNew(i));
        ASSERT_TRUE(task) << i;
        EXPECT_EQ(task->title(), QStringLiteral("Task %1").arg(i));
        EXPECT_EQ(task->parentList(), list) << i;
    }
    // The 3,000 new tasks join the list's two from SetUp; the first task's record changes no
    // membership.
    EXPECT_EQ(list->orderedTasks()->count(), kCount + 2);
}

// A list deleted there takes with it the tasks not changed here since the last sync (so that deleted
// history stays deleted); a task added to it here stays, in the Inbox, and goes up. A downloaded task
// whose list is nowhere here is live on the server: it stays too, in the Inbox, and goes up.
TEST_F(MergeMendsTest, ARemoteDeletionTakesUnchangedChildrenAndKeepsWhatIsLiveOnOneSide) {
    // A task added to the list here after the last sync, so it is unknown to the server.
    TDTask* local = side->library->createTask();
    local->setTitle(text("Stay"));
    ASSERT_TRUE(list->orderedTasks()->addObject(local).ok());
    ASSERT_TRUE(side->manager->saveLibrary());
    // A task UID of no object here, whose record names a list that is also nowhere here.
    const QString stray = text("00000000000000C3");
    // Built from the second task's contents so its other keys are valid, with only uid and
    // parentList replaced.
    QJsonObject strayContents = contentsOf(second);
    strayContents.insert(QStringLiteral("uid"), stray);
    strayContents.insert(QStringLiteral("parentList"), text("00000000000000D4"));
    const QString listUID = list->uid(), firstUID = first->uid(), secondUID = second->uid();
    const QString localUID = local->uid();
    // A single download deletes the list and the first task and brings the stray task.
    ASSERT_TRUE(syncWithChanges(
                    QJsonObject{{QStringLiteral("List"), QJsonObject{{listUID, kDeleted}}},
                                {QStringLiteral("Task"),
                                 QJsonObject{{firstUID, kDeleted}, {stray, withContents(strayContents)}}}})
                    .ok());
    EXPECT_EQ(side->library->groupWithUID(listUID), nullptr);
    EXPECT_EQ(side->library->taskWithUID(firstUID), nullptr);
    EXPECT_EQ(side->library->taskWithUID(secondUID), nullptr) << "unchanged here: it goes with its list";
    // Both the local task and the stray one are moved to the Inbox and journalled.
    for (const QString& uid : {localUID, stray}) {
        TDTask* kept = side->library->taskWithUID(uid);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->parentList(), side->library->inboxGroup());
        EXPECT_TRUE(journalledUIDs(*side).contains(uid));
    }
    // The second task went with its list, so nothing of it is left to send.
    EXPECT_FALSE(journalledUIDs(*side).contains(secondUID));
    // The mending is committed, not left unsaved.
    EXPECT_FALSE(side->context()->hasChanges());
}

// A task a person is typing outlives a deletion there, of itself or of its list, journalled so that the
// next sync sends it whole; the records that change it otherwise are applied as ever.
TEST_F(MergeMendsTest, ATaskBeingEditedOutlivesDeletionsThereAndGoesUpWhole) {
    // The lease on the first task is held until endEditing clears it.
    TypingEditor editor(side->manager->editorRegistry(), {first->uid()});
    const QString firstUID = first->uid(), secondUID = second->uid(), listUID = list->uid();

    // A completion made there while the title is being typed here.
    QJsonObject completed = contentsOf(first);
    completed.insert(QStringLiteral("status"), text("C"));
    ASSERT_TRUE(syncWithChanges(
                    QJsonObject{{QStringLiteral("Task"), QJsonObject{{firstUID, withContents(completed)}}}})
                    .ok());
    EXPECT_TRUE(first->isCompleted()) << "a change there to the edited task was not applied";
    // Applied from the server, so it is not journalled.
    EXPECT_FALSE(journalledUIDs(*side).contains(firstUID));

    // The list's deletion removes the second task and moves the first, still edited, to the Inbox.
    ASSERT_TRUE(
        syncWithChanges(QJsonObject{{QStringLiteral("List"), QJsonObject{{listUID, kDeleted}}}}).ok());
    EXPECT_EQ(side->library->groupWithUID(listUID), nullptr);
    EXPECT_EQ(side->library->taskWithUID(secondUID), nullptr) << "not edited: it goes with its list";
    ASSERT_EQ(side->library->taskWithUID(firstUID), first) << "the edited task went with its list";
    EXPECT_EQ(first->parentList(), side->library->inboxGroup());
    EXPECT_TRUE(journalledUIDs(*side).contains(firstUID));

    // A deletion of the edited task itself; the task survives and is the only journalled UID.
    ASSERT_TRUE(
        syncWithChanges(QJsonObject{{QStringLiteral("Task"), QJsonObject{{firstUID, kDeleted}}}}).ok());
    ASSERT_EQ(side->library->taskWithUID(firstUID), first) << "the edited task was deleted";
    EXPECT_FALSE(first->isDeleted());
    EXPECT_EQ(journalledUIDs(*side), QStringList{firstUID});
    EXPECT_FALSE(side->context()->hasChanges());

    // Once the editing is over, a deletion there is applied again.
    editor.endEditing();
    // With the lease gone, the same deletion record is applied.
    ASSERT_TRUE(
        syncWithChanges(QJsonObject{{QStringLiteral("Task"), QJsonObject{{firstUID, kDeleted}}}}).ok());
    EXPECT_EQ(side->library->taskWithUID(firstUID), nullptr);
}

// Notes whose task is not here are deleted. Only when this machine deleted their task does the deletion
// go up; notes of a task the server keeps apart (a closed one) stay on the machine that wrote them.
TEST_F(MergeMendsTest, NotesWithoutTheirTaskGoHereOnlyUnlessThisMachineDeletedTheTask) {
    struct Case {
        const char* what;
        bool taskDeletedHere;
    };
    // Both runs share one library. The notes name a task absent here: one that was never here, or
    // one synced and then deleted here.
    for (const Case& c : {Case{"a task the server keeps apart", false}, Case{"a task deleted here", true}}) {
        SCOPED_TRACE(c.what);
        // A UID of no task here; the second case replaces it with the deleted task's UID.
        QString taskUID = text("00000000000000E5");
        if (c.taskDeletedHere) {
            TDTask* doomed = side->library->createTask();
            doomed->setTitle(text("Return the parcel"));
            ASSERT_TRUE(list->orderedTasks()->addObject(doomed).ok());
            ASSERT_TRUE(side->manager->saveLibrary());
            // Synced first, so the task exists on the server before it is deleted here.
            ASSERT_TRUE(sync(*side).ok());
            taskUID = doomed->uid();
            doomed->deleteObject();
            ASSERT_TRUE(side->manager->saveLibrary());
        }
        // Each case uses its own notes UID, so the first run's notes cannot match in the second.
        const QString notesUID = c.taskDeletedHere ? text("00000000000000F6") : text("00000000000000F7");
        const QJsonObject notes{{QStringLiteral("string"), text("Bring the receipt")},
                                {QStringLiteral("task"), taskUID}};
        ASSERT_TRUE(syncWithChanges(QJsonObject{{QStringLiteral("TaskNotes"),
                                                 QJsonObject{{notesUID, withContents(notes)}}}})
                        .ok());
        // Fetches every TaskNotes object, deleted ones included, and requires that none still live
        // carries this UID.
        const auto found = side->context()->execute(platform::FetchRequest(QStringLiteral("TaskNotes")));
        ASSERT_TRUE(found.ok());
        for (const platform::ManagedObject* object : *found)
            if (!object->isDeleted()) EXPECT_NE(static_cast<const TDLibraryObject*>(object)->uid(), notesUID);
        // The notes' deletion is journalled only when this machine deleted the task.
        EXPECT_EQ(journalledUIDs(*side), c.taskDeletedHere ? QStringList{notesUID} : QStringList());
        EXPECT_FALSE(side->context()->hasChanges());
        // Syncing at the end of each case empties the journal for the next one.
        ASSERT_TRUE(sync(*side).ok());
    }
}

TEST_F(MergeMendsTest, OfTagsWithOneTitleTheSmallestUIDSurvivesJournalled) {
    // One remote UID sorts low and one sorts high, and each run creates a fresh local tag titled
    // "work". The test works out the survivor with qMin whichever side wins.
    for (const char* remoteUID : {"0000000000000001", "FFFFFFFFFFFFFFF0"}) {
        SCOPED_TRACE(remoteUID);
        // The local tag is put on the second task and synced before the remote one arrives.
        TDTag* local = side->library->createTagWithTitle(text("work"));
        second->addTagsObject(local);
        ASSERT_TRUE(side->manager->saveLibrary());
        ASSERT_TRUE(sync(*side).ok());
        const QString localUID = local->uid(), tagUID = text(remoteUID);
        // The remote tag copies the local tag's contents under another UID with no tasks; the
        // remote task names it in its tags and title.
        QJsonObject tag = contentsOf(local);
        tag.insert(QStringLiteral("uid"), tagUID);
        tag.insert(QStringLiteral("tasks"), QJsonArray());
        const QString taskUID = text("00000000000000E5");
        QJsonObject task = contentsOf(first);
        task.insert(QStringLiteral("uid"), taskUID);
        task.insert(QStringLiteral("title"), text("Call the office /work"));
        task.insert(QStringLiteral("tags"), QJsonArray{tagUID});
        // The task is copied from the first task, so its notes references are nulled to leave the
        // first task's notes with the first task.
        task.insert(QStringLiteral("notes"), QJsonValue());
        task.insert(QStringLiteral("notesUID"), QJsonValue());
        ASSERT_TRUE(
            syncWithChanges(QJsonObject{{QStringLiteral("Tag"), QJsonObject{{tagUID, withContents(tag)}}},
                                        {QStringLiteral("Task"), QJsonObject{{taskUID, withContents(task)}}}})
                .ok());
        // QString comparison is by text, so qMin picks the UID that sorts first.
        const QString survivorUID = qMin(localUID, tagUID), loserUID = qMax(localUID, tagUID);
        const QList<TDTag*> tags = side->library->allTags();
        ASSERT_EQ(tags.size(), 1);
        EXPECT_EQ(tags.first()->uid(), survivorUID);
        // The survivor carries the second task, from the local tag, and the new task, from the
        // remote one.
        EXPECT_EQ(tags.first()->tasks().size(), 2);
        const QStringList journal = journalledUIDs(*side);
        EXPECT_TRUE(journal.contains(survivorUID));
        EXPECT_TRUE(journal.contains(loserUID));
        // When the local tag loses, the second task's tag changed here, so it is journalled as
        // well.
        if (loserUID == localUID) {
            EXPECT_TRUE(journal.contains(second->uid()));
        }
        // Clean slate for the next case.
        tags.first()->deleteObject();
        // Removes the remote task too, so the next run starts with neither tag nor task.
        side->library->taskWithUID(taskUID)->deleteObject();
        ASSERT_TRUE(side->manager->saveLibrary());
        ASSERT_TRUE(sync(*side).ok());
    }
}

// A commit that fails must undo the merge alone: an edit made here before the sync stays and has
// been saved.
TEST_F(MergeMendsTest, AFailedCommitRollsBackTheMergeOnlyAndSmartFoldersFollowAgain) {
    QJsonObject remote = contentsOf(second);
    remote.insert(QStringLiteral("title"), text("Remote title"));
    // An edit here that was never saved.
    first->setTitle(text("Unsaved edit"));
    ASSERT_TRUE(side->context()->hasChanges());
    // The merge's change of the second task breaks the library so that no save can succeed.
    QObject owner;
    // The observer breaks the library only while the context is syncing, so the save before the
    // merge still succeeds.
    second->addObserver(QStringLiteral("title"), &owner, [this](const platform::KeyChange&) {
        if (side->context()->isSyncingLibrary())
            side->library->setValue(QStringLiteral("version"), QVariant());
    });
    // Journal and token snapshots that the failed commit must leave as they were.
    const QStringList journalBefore = journalledUIDs(*side);
    const QVariant token = side->syncSet()->lastSyncToken();

    clock->advanceSeconds(1);
    // Built directly so this test can call the three steps itself, without syncWith.
    TDCorvaneLibrarySync sync(side->library, TDCorvaneSyncType::FullMerge, side->manager.get());
    ASSERT_TRUE(sync.prepareUpload().ok());
    // A page without a token; the token is given to mergeAndCommit instead.
    ASSERT_TRUE(sync.addDownloadPage({{QStringLiteral("changes"),
                                       QJsonObject{{QStringLiteral("Task"),
                                                    QJsonObject{{second->uid(), withContents(remote)}}}}}})
                    .ok());
    const Status committed = sync.mergeAndCommit(text("LIB-77"));
    ASSERT_FALSE(committed.ok());

    // The local edit was saved before the merge and stays; the merge is gone; nothing is left to save.
    EXPECT_EQ(first->title(), text("Unsaved edit"));
    EXPECT_EQ(second->title(), text("Buy stamps"));
    // Nothing is left to save, so the broken version value did not stay in the context.
    EXPECT_FALSE(side->context()->hasChanges());
    EXPECT_EQ(journalledUIDs(*side), journalBefore);
    EXPECT_EQ(side->syncSet()->lastSyncToken(), token);
    EXPECT_FALSE(side->library->smartFoldersShouldIgnoreMOCChange());
    const QString firstUID = first->uid(), secondUID = second->uid();
    // Closing without saving and reopening from disk shows what was committed: the edit made here,
    // and the second task without the merge.
    side->manager->closeDiscardingChanges();
    TDLibraryManager reopened(side->manager->libraryPath());
    auto loaded = reopened.loadLibrary();
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ((*loaded)->taskWithUID(firstUID)->title(), text("Unsaved edit"));
    EXPECT_EQ((*loaded)->taskWithUID(secondUID)->title(), text("Buy stamps"));
    reopened.closeDiscardingChanges();
}

TEST_F(MergeMendsTest, ABackgroundMergeCarriedIntoTheMainLibraryKeepsUnsavedLocalValues) {
    // A second context on the same store coordinator plays a merge done in the background.
    TDManagedObjectContext background(side->manager->persistentStoreCoordinator());
    ASSERT_TRUE(background.loadAllObjects().ok());
    // Its changes count as changes made by sync.
    background.setSyncingLibrary(true);
    auto* remote = dynamic_cast<TDTask*>(background.objectWithID(second->objectID()));
    ASSERT_NE(remote, nullptr);
    remote->setTitle(text("Remote title"));
    remote->setPriority(4);
    QList<platform::Notification> saves;
    int announced = 0;
    QObject owner;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Captures the background save notification, which is handed to the main-thread merge below.
    center.addObserver(&owner, platform::ManagedObjectContextDidSaveNotification,
                       static_cast<platform::ManagedObjectContext*>(&background),
                       [&saves](const platform::Notification& n) { saves.append(n); });
    // Counts announcements that a main-thread merge is starting.
    center.addObserver(&owner, TDSyncMainThreadMergeWillStart, nullptr,
                       [&announced](const platform::Notification&) { ++announced; });
    ASSERT_TRUE(background.save().ok());
    ASSERT_EQ(saves.size(), 1);

    // An unsaved local title set after the background save.
    second->setTitle(text("Local title"));
    const QStringList journal = journalledUIDs(*side);
    // Carrying the merge keeps the local title, brings the priority (not changed here), leaves the
    // journal alone and clears the syncing flag.
    TDCorvaneMergeMainThreadLibrary(*side->manager, saves.first());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(second->title(), text("Local title"));
    EXPECT_EQ(second->priority(), 4);
    EXPECT_EQ(journalledUIDs(*side), journal);
    EXPECT_FALSE(side->context()->isSyncingLibrary());
}

}  // namespace
}  // namespace synctest
