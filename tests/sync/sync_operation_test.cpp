/*
 * Syncs two libraries, A and B, of one account over HTTPS through the loopback server and checks
 * what reaches each side and the server. The server's faults are queued per path prefix and used
 * up in request order. That lets a test fail, drop, stall, hold or truncate chosen answers, then
 * compare a side's Snapshot before and after. syncWhileHeld lets a test edit a side between the
 * server handling its request and the answer arriving. Most tests end with
 * expectConvergedOverNetwork, so a failed sync must leave behind changes the next syncs can still
 * carry across.
 */
#include "tests/sync/sync_operation_fixture.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/sync_set.h"
#include "model/tag.h"
#include "model/task.h"
#include "model/task_notes.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "sync/corvane_errors.h"
#include "tests/support/store_file_write_lock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <random>

namespace synctest {
namespace {

using Fault = LoopbackSyncServer::Fault;

QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// Two sides of the one account, each its own node, both made in SetUp before every test.
class TwoSidedSyncTest : public SyncOperationTest {
protected:
    void SetUp() override {
        SyncOperationTest::SetUp();
        a = &addSide(QStringLiteral("A"));
        b = &addSide(QStringLiteral("B"));
    }

    TDTask* addTask(SyncSide& side, const QString& title) {
        TDTask* task = side.library->createTask();
        task->setTitle(title);  // at the top of the Inbox
        return task;
    }

    // Runs `during` on this thread once the server holds the answer to the side's sync, then lets it go.
    Status syncWhileHeld(SyncSide& side, const std::function<void()>& during) {
        // Only the first request to /sync/library/ is held: the upload's PUT if the side has
        // changes, else its download GET.
        server->injectFault(QStringLiteral("/sync/library/"), Fault::of(Fault::Kind::Hold));
        // The poll fires while syncOverNetwork is still waiting, so the operation must turn this
        // thread's events while it waits.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (server->heldAnswerCount() == 0) return;
            poll.stop();
            // The clock steps a second first, so the edits in `during` are later than the time the
            // sync started at.
            clock->advanceSeconds(1);
            during();
            // The answer goes out only after `during` returns, so the merge meets the edits
            // already made.
            server->releaseHeldAnswers();
        });
        poll.start();
        return syncOverNetwork(side);
    }

    SyncSide* a = nullptr;
    SyncSide* b = nullptr;
};

TEST_F(TwoSidedSyncTest, TwoLibrariesConvergeOverTheNetworkAfterEditsMovesDeletionsNotesAndTags) {
    // The fresh libraries converge first, so both sides hold a token and an empty journal before
    // the edits.
    expectConvergedOverNetwork();

    TDList* garden = a->library->createList(text("Garden"), a->library->foldersGroup());
    TDTask* seeds = a->library->createTask();
    seeds->setTitle(text("Buy seeds"));
    ASSERT_TRUE(garden->orderedTasks()->addObject(seeds).ok());
    seeds->setNotesString(text("Tomatoes, beans"));
    TDTask* soil = a->library->createTask();
    soil->setTitle(text("Order soil"));
    ASSERT_TRUE(seeds->orderedTasks()->addObject(soil).ok());
    seeds->addTagsObject(a->library->createTagWithTitle(text("home")));
    TDTask* doomed = addTask(*b, text("Soon gone"));
    // The UIDs are kept because each side has its own objects; B's copies are looked up by UID.
    const QString gardenUID = garden->uid(), seedsUID = seeds->uid(), soilUID = soil->uid(),
                  doomedUID = doomed->uid();
    ASSERT_TRUE(a->manager->saveLibrary() && b->manager->saveLibrary());
    expectConvergedOverNetwork();
    ASSERT_NE(b->library->taskWithUID(soilUID), nullptr);
    EXPECT_EQ(b->library->taskWithUID(soilUID)->parentTask(), b->library->taskWithUID(seedsUID));
    EXPECT_EQ(b->library->allTags().size(), 1);

    // An edit on each side, a move, a deletion and new notes.
    b->library->taskWithUID(seedsUID)->setTitle(text("Buy seeds early"));
    // Inserting Soil at index 0 of B's Inbox takes it out from under Seeds, which is the move A
    // must receive.
    ASSERT_TRUE(
        b->library->inboxGroup()->orderedTasks()->insertObject(b->library->taskWithUID(soilUID), 0).ok());
    a->library->taskWithUID(doomedUID)->deleteObject();
    a->library->taskWithUID(soilUID)->setNotesString(text("Ten bags"));
    ASSERT_TRUE(a->manager->saveLibrary() && b->manager->saveLibrary());
    expectConvergedOverNetwork();
    // Each side must end with B's edit and move and A's deletion and notes, whichever side made
    // them.
    for (TDLibrary* library : {a->library, b->library}) {
        EXPECT_EQ(library->taskWithUID(doomedUID), nullptr);
        EXPECT_EQ(library->taskWithUID(seedsUID)->title(), text("Buy seeds early"));
        EXPECT_EQ(library->taskWithUID(soilUID)->parentList(), library->inboxGroup());
        EXPECT_NE(library->taskWithUID(soilUID)->notes(), nullptr);
    }

    // Deleting the list on A must take it from B as well after the rounds.
    a->library->groupWithUID(gardenUID)->deleteObject();
    ASSERT_TRUE(a->manager->saveLibrary());
    expectConvergedOverNetwork();
    EXPECT_EQ(b->library->groupWithUID(gardenUID), nullptr);
}

// Both directions page: the upload in PUTs of at most 500 records with "more" on all but the last, the
// download through the server's bookmarks; the token arrives with the last page only.
TEST_F(TwoSidedSyncTest, ALargeChangePagesBothWays) {
    expectConvergedOverNetwork();
    // 1,100 tasks upload as pages of 500, 500 and 100, hence three PUTs with "more" on the first
    // two only.
    for (int index = 0; index < 1100; ++index) addTask(*a, QStringLiteral("Task %1").arg(index));
    ASSERT_TRUE(a->manager->saveLibrary());
    server->clearRequests();
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    QList<bool> more;
    for (const LoopbackSyncServer::RecordedRequest& request : server->requests())
        if (request.method == "PUT") {
            const QJsonObject body = request.json();
            more << body.value(QStringLiteral("more")).toBool();
            EXPECT_LE(body.value(QStringLiteral("changes"))
                          .toObject()
                          .value(QStringLiteral("Task"))
                          .toObject()
                          .size(),
                      500);
            // Every page of the one upload carries the client's eight-character putsession.
            EXPECT_EQ(body.value(QStringLiteral("putsession")).toString().size(), 8);
        }
    EXPECT_EQ(more, (QList<bool>{true, true, false}));

    server->clearRequests();
    // B has nothing to send, so its sync is downloads only. At 500 records a page the tasks fill
    // three pages, and only the two after the first GET carry a bookmark.
    ASSERT_TRUE(syncOverNetwork(*b).ok());
    int bookmarkedGets = 0;
    for (const LoopbackSyncServer::RecordedRequest& request : server->requests())
        if (request.method == "GET" && !request.queryValue(QStringLiteral("bookmark")).isEmpty())
            ++bookmarkedGets;
    EXPECT_EQ(bookmarkedGets, 2);
    EXPECT_EQ(syncForms(a->library), syncForms(b->library));
}

// Both libraries give one task notes before either syncs. In either upload order the later upload's
// notes stay: one text on both sides, and on the server the only live notes of the task.
TEST_F(TwoSidedSyncTest, NotesWrittenOnBothSidesEndAsOneTextEverywhereInEitherUploadOrder) {
    expectConvergedOverNetwork();
    // Each order starts from a new task, so notes from the first pass do not meet the second.
    for (const bool aUploadsFirst : {true, false}) {
        SCOPED_TRACE(aUploadsFirst ? "A uploads first" : "B uploads first");
        const QString taskUID = addTask(*a, text("Plan the party"))->uid();
        ASSERT_TRUE(a->manager->saveLibrary());
        expectConvergedOverNetwork();
        a->library->taskWithUID(taskUID)->setNotesString(text("Cake"));
        b->library->taskWithUID(taskUID)->setNotesString(text("Candles"));
        ASSERT_TRUE(a->manager->saveLibrary() && b->manager->saveLibrary());
        SyncSide& first = aUploadsFirst ? *a : *b;
        SyncSide& second = aUploadsFirst ? *b : *a;
        // Read before either sync: the second uploader's own text is the one that must stay.
        const QString expected = second.library->taskWithUID(taskUID)->notesString();
        ASSERT_TRUE(syncOverNetwork(first).ok());
        ASSERT_TRUE(syncOverNetwork(second).ok());
        expectConvergedOverNetwork();

        // After convergence both sides hold one notes object for the task; its UID is the one the
        // server must keep live.
        const QString notesUID = a->library->taskWithUID(taskUID)->notes()->uid();
        for (TDLibrary* library : {a->library, b->library})
            EXPECT_EQ(library->taskWithUID(taskUID)->notesString(), expected);
        // Deleted notes records stay on the server with deleted_time, so only entries without it
        // and pointing at this task are counted.
        QStringList liveOnServer;
        for (const SyncRecordStore::Entry& entry :
             serverStore().entries().value(QStringLiteral("TaskNotes"))) {
            const QJsonObject contents = entry.record.value(QStringLiteral("contents")).toObject();
            if (!entry.record.contains(QStringLiteral("deleted_time")) &&
                contents.value(QStringLiteral("task")).toString() == taskUID) {
                liveOnServer.append(entry.uid);
                EXPECT_EQ(contents.value(QStringLiteral("string")).toString(), expected);
            }
        }
        EXPECT_EQ(liveOnServer, QStringList{notesUID});
    }
}

// An upload cut off after the server took its first page leaves its session open there, and the server
// answers any other session of the account with 409 until it ends. The machine's next sync goes on
// under the same session, and goes through.
TEST_F(TwoSidedSyncTest, AnUploadCutOffAfterItsFirstPageGoesOnUnderItsSession) {
    expectConvergedOverNetwork();
    // 600 tasks make two PUT pages, 500 and 100.
    for (int index = 0; index < 600; ++index) addTask(*a, QStringLiteral("Task %1").arg(index));
    ASSERT_TRUE(a->manager->saveLibrary());
    // The first page's answer comes whole; the second page is never answered, and the client gives up
    // as at its time-out.
    server->injectFault(QStringLiteral("/sync/library/"), Fault::of(Fault::Kind::Drop, qint64(1) << 40));
    server->injectFault(QStringLiteral("/sync/library/"), Fault::of(Fault::Kind::Stall));
    server->clearRequests();
    // A shared_ptr, so the stall observer can hold the operation.
    const std::shared_ptr<TDCorvaneSyncOperation> cutOff = makeOperation(*a);
    // The observer runs on the server's thread; the queued call runs the time-out on the
    // application's thread, this one, while start() waits.
    server->setStallObserver([cutOff] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [cutOff] { cutOff->connection().timeOutWaitingRequest(); },
            Qt::QueuedConnection);
    });
    cutOff->start();
    // Observer and leftover faults are cleared so the syncs that follow meet the server's ordinary
    // answers.
    server->setStallObserver({});
    server->clearFaults();
    ASSERT_TRUE(cutOff->error());
    EXPECT_EQ(cutOff->error()->code, TDCorvaneErrorCommunication);
    // Both pages reached the server and both carry the one session.
    ASSERT_EQ(server->requests().size(), 2);
    const QString session = server->requests().first().json().value(QStringLiteral("putsession")).toString();
    for (const LoopbackSyncServer::RecordedRequest& request : server->requests())
        EXPECT_EQ(request.json().value(QStringLiteral("putsession")).toString(), session);

    // What a new session meets meanwhile.
    addTask(*b, text("From B"));
    ASSERT_TRUE(b->manager->saveLibrary());
    // B opens a new putsession while A's has pages pending on the server, so the server answers
    // 409 and the client reports a locked library.
    const Status locked = syncOverNetwork(*b);
    ASSERT_FALSE(locked.ok());
    EXPECT_EQ(locked.error().code, TDCorvaneErrorLibraryLocked);

    server->clearRequests();
    // A's next sync resumes under the cut-off session: both of its PUTs carry it, and the server
    // accepts them.
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    QStringList sessions;
    for (const LoopbackSyncServer::RecordedRequest& request : server->requests())
        if (request.method == "PUT")
            sessions << request.json().value(QStringLiteral("putsession")).toString();
    EXPECT_EQ(sessions, (QStringList{session, session}));
    expectConvergedOverNetwork();
    EXPECT_EQ(b->library->allTasks().size(), a->library->allTasks().size());

    // A finished upload leaves no session behind: the next one has its own.
    addTask(*a, text("After"));
    ASSERT_TRUE(a->manager->saveLibrary());
    server->clearRequests();
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    ASSERT_FALSE(server->requests().isEmpty());
    EXPECT_NE(server->requests().first().json().value(QStringLiteral("putsession")).toString(), session);
}

// Another process holds the store's write lock when the merge commits: the merge waits out no busy
// time-out and repairs nothing; it takes back what it applied, and the next sync merges it again.
TEST_F(TwoSidedSyncTest, AMergeMeetingTheStoreLockedElsewhereIsTakenBackWithoutARepair) {
    // A's task reaches the server first, so B's sync has a download to merge.
    addTask(*a, text("Sent from A"));
    ASSERT_TRUE(a->manager->saveLibrary());
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    const Snapshot before = snapshot(*b);
    Status synced;
    QString log;
    {
        // The lock is held only inside this scope; at the brace it is released, so the retry below
        // finds the store free.
        testsupport::StoreFileWriteLock lock(b->manager->persistentStoreCoordinator()->storePath());
        ASSERT_TRUE(lock.isHeld());
        // Stderr is captured to see whether the merge logged a library repair.
        testing::internal::CaptureStderr();
        synced = syncOverNetwork(*b);
        log = QString::fromStdString(testing::internal::GetCapturedStderr());
    }
    ASSERT_FALSE(synced.ok());
    // The locked store ends the sync as busy, reported to the caller as TDErrorLibraryBusy.
    EXPECT_EQ(synced.error().code, TDErrorLibraryBusy) << synced.error().description.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Fixing library"))) << log.toStdString();
    // The merge was taken back: forms, journal and token equal those before the sync.
    EXPECT_TRUE(snapshot(*b) == before);

    // The retry downloads A's task again from the same token and merges it.
    ASSERT_TRUE(syncOverNetwork(*b).ok());
    const QList<TDTask*> tasks = b->library->allTasks();
    EXPECT_TRUE(std::any_of(tasks.cbegin(), tasks.cend(), [](const TDTask* task) {
        return task->title() == QStringLiteral("Sent from A");
    }));
}

TEST_F(TwoSidedSyncTest, NothingNewIsASuccessThatCommitsNothing) {
    expectConvergedOverNetwork();
    const Snapshot before = snapshot(*b);
    server->clearRequests();
    int finished = 0;
    // Every finish notice is counted, and none may carry an error.
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, TDSyncDidFinish, nullptr, [&](const platform::Notification& note) {
            EXPECT_FALSE(note.userInfo.contains(TDSyncError));
            ++finished;
        });
    ASSERT_TRUE(syncOverNetwork(*b).ok());
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(snapshot(*b) == before);
    // One incremental GET: the last token, no synctype. A sent nothing new, and B's own changes
    // are not sent back, so the server answers 304 with no body.
    ASSERT_EQ(server->requests().size(), 1);
    const LoopbackSyncServer::RecordedRequest only = server->requests().front();
    EXPECT_EQ(only.method, QByteArray("GET"));
    EXPECT_EQ(only.queryValue(QStringLiteral("token")), before.token.toString());
    EXPECT_TRUE(only.queryValue(QStringLiteral("synctype")).isEmpty());
}

// A fault on /sync/library/ and the error a sync meeting it must report.
struct BadSyncCase {
    const char* name;
    Fault fault;
    // The remaining count is cleared after each case.
    int faultCount;  // the first requests to the path that get the fault
    int code;
    // What isImportantSyncError must say of the error; only the full-sync case is expected to say
    // true.
    bool important;
};

Fault answer(int status, const QByteArray& body = {}) {
    return Fault::answer(status, body);
}

// Bad statuses first, then bodies of the wrong shape or broken JSON, then answers cut short on the
// wire.
const BadSyncCase kBadSyncs[] = {
    {"locked", answer(409, R"({"code":40900})"), 1, TDCorvaneErrorLibraryLocked, false},
    {"full sync required", answer(410, R"({"code":41000})"), 1, TDCorvaneErrorFullSyncRequired, true},
    {"maintenance", answer(503), 1, TDCorvaneErrorMaintenance, false},
    {"server error", answer(500, "oops"), 1, TDCorvaneErrorUnexpected, false},
    {"changes not an object", answer(200, R"({"changes":[1],"token":"T-9"})"), 1, TDCorvaneErrorUnexpected,
     false},
    {"a record not an object", answer(200, R"({"changes":{"Task":{"X":3}},"token":"T-9"})"), 1,
     TDCorvaneErrorUnexpected, false},
    {"token a number", answer(200, R"({"changes":{},"token":9})"), 1, TDCorvaneErrorUnexpected, false},
    {"bookmark an object", answer(200, R"({"changes":{},"bookmark":{},"getsession":"s"})"), 1,
     TDCorvaneErrorUnexpected, false},
    {"malformed JSON", answer(200, R"({"changes":{)"), 1, TDCorvaneErrorUnexpected, false},
    {"truncated", Fault::of(Fault::Kind::Truncated), 5, TDCorvaneErrorCommunication, false},
    {"dropped", Fault::of(Fault::Kind::Drop, 0), 5, TDCorvaneErrorCommunication, false},
};

// A bad status or answer fails the sync with its error before anything is merged: the library, the
// journal and the token stay, and the same changes go up with the next sync.
TEST_F(TwoSidedSyncTest, BadStatusesAndAnswersLeaveLibraryJournalAndTokenUntouched) {
    expectConvergedOverNetwork();
    addTask(*a, text("From A"));
    ASSERT_TRUE(a->manager->saveLibrary());
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    addTask(*b, text("From B"));
    ASSERT_TRUE(b->manager->saveLibrary());
    const Snapshot before = snapshot(*b);
    ASSERT_FALSE(before.journal.isEmpty());
    // Nothing is merged in any case, so B's snapshot from before the loop holds for every row.
    for (const BadSyncCase& row : kBadSyncs) {
        SCOPED_TRACE(row.name);
        server->injectFault(QStringLiteral("/sync/library/"), row.fault, row.faultCount);
        std::optional<TDError> reported;
        auto observer = platform::NotificationCenter::defaultCenter().addObserver(
            nullptr, TDSyncDidFinish, nullptr, [&](const platform::Notification& note) {
                // The error the finish notice carries must match the one returned.
                if (note.userInfo.contains(TDSyncError))
                    reported = note.userInfo.value(TDSyncError).value<TDError>();
            });
        const Status synced = syncOverNetwork(*b);
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
        server->clearFaults();
        ASSERT_FALSE(synced.ok());
        EXPECT_EQ(synced.error().code, row.code) << synced.error().detailedDescription().toStdString();
        EXPECT_EQ(isImportantSyncError(synced.error()), row.important);
        ASSERT_TRUE(reported);
        EXPECT_EQ(reported->code, row.code);
        EXPECT_TRUE(snapshot(*b) == before);
    }
    // The journal kept through every failure goes up now, and both sides converge.
    expectConvergedOverNetwork();
}

// A server that keeps handing out bookmarks is followed only so far: the sync fails with 600 and
// nothing is merged.
TEST_F(TwoSidedSyncTest, EndlessDownloadPagesStopAtTheCapAsAnUnexpectedAnswer) {
    expectConvergedOverNetwork();
    addTask(*b, text("From B"));
    ASSERT_TRUE(b->manager->saveLibrary());
    const Snapshot before = snapshot(*b);
    // Three pages at most for this operation, set below.
    const int cap = 3;
    server->clearRequests();
    // Eight answers, each with a new bookmark, used up one request at a time: more pages than the
    // cap allows.
    for (int page = 0; page < cap + 5; ++page)
        server->injectFault(
            QStringLiteral("/sync/library/"),
            answer(200,
                   QStringLiteral(R"({"changes":{},"bookmark":"b%1","getsession":"s"})").arg(page).toUtf8()));
    const std::shared_ptr<TDCorvaneSyncOperation> operation = makeOperation(*b);
    operation->setMaximumDownloadPages(cap);
    operation->start();
    ASSERT_TRUE(operation->error());
    EXPECT_EQ(operation->error()->code, TDCorvaneErrorUnexpected);
    // B has a journalled change, so the first request is the PUT, whose answer is the first page.
    // Two GETs follow, and a fourth page would pass the cap.
    EXPECT_EQ(server->requests().size(), cap) << "the upload's answer and two more pages";
    EXPECT_TRUE(snapshot(*b) == before);
    // The five answers left over are dropped before the sides converge.
    server->clearFaults();
    expectConvergedOverNetwork();
}

// The connection drops at seeded bytes of the answer to the upload: the side is as before or wholly
// merged, and the next sync converges.
TEST_F(TwoSidedSyncTest, ADroppedConnectionLeavesTheSideAsBeforeOrFullyMerged) {
    expectConvergedOverNetwork();
    // A fixed seed gives the same drop points on every run.
    std::mt19937 random(32);
    constexpr int kDropPoints = 200;
    for (int point = 0; point < kDropPoints; ++point) {
        SCOPED_TRACE(point);
        addTask(*a, QStringLiteral("A edit %1").arg(point));
        ASSERT_TRUE(a->manager->saveLibrary());
        ASSERT_TRUE(syncOverNetwork(*a).ok());
        addTask(*b, QStringLiteral("B edit %1").arg(point));
        ASSERT_TRUE(b->manager->saveLibrary());
        const Snapshot before = snapshot(*b);
        // A's last answer, doubled, with a floor of 64 bytes. A 300-byte answer gives points 0 to
        // 600, and about half of them leave B's answer whole, so both outcomes are checked.
        const qint64 size = 2 * qMax<qint64>(server->lastAnswerSize(), 64);
        server->injectFault(
            QStringLiteral("/sync/library/"),
            Fault::of(Fault::Kind::Drop, std::uniform_int_distribution<qint64>(0, size)(random)), 5);
        const Status synced = syncOverNetwork(*b);
        server->clearFaults();
        const Snapshot after = snapshot(*b);
        // A whole merge: the journal was sent and the token moved on.
        if (synced.ok()) {
            EXPECT_TRUE(after.journal.isEmpty());
            EXPECT_NE(after.token, before.token);
        } else {
            // A cut answer: a communication error, and the side exactly as before.
            EXPECT_EQ(synced.error().code, TDCorvaneErrorCommunication);
            EXPECT_TRUE(after == before);
        }
        if (point % 20 == 19) expectConvergedOverNetwork();
    }
    expectConvergedOverNetwork();
}

// An edit, a new subtask and a deletion made while the server holds the answer stay on this side,
// stay journalled, and reach the other side with the next syncs.
TEST_F(TwoSidedSyncTest, EditsMadeWhileTheServerHoldsItsAnswerSurviveAndReachTheOtherSide) {
    TDTask* edited = addTask(*b, text("Post the letter"));
    TDTask* parent = addTask(*b, text("Groceries"));
    TDTask* deleted = addTask(*b, text("Call the bank"));
    const QString editedUID = edited->uid(), parentUID = parent->uid(), deletedUID = deleted->uid();
    ASSERT_TRUE(b->manager->saveLibrary());
    expectConvergedOverNetwork();

    // A edits two tasks and uploads them, so B's held answer carries both edits.
    a->library->taskWithUID(editedUID)->setTitle(text("Post the letter (A)"));
    a->library->taskWithUID(deletedUID)->setTitle(text("Call the bank (A)"));
    ASSERT_TRUE(a->manager->saveLibrary());
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    QString subtaskUID;
    // During the hold B edits the task A also edited, adds a subtask and deletes the task A
    // renamed.
    const Status synced = syncWhileHeld(*b, [&] {
        b->library->taskWithUID(editedUID)->setTitle(text("Post the letter (B)"));
        TDTask* subtask = b->library->createTask();
        subtask->setTitle(text("Milk"));
        ASSERT_TRUE(b->library->taskWithUID(parentUID)->orderedTasks()->addObject(subtask).ok());
        subtaskUID = subtask->uid();
        b->library->taskWithUID(deletedUID)->deleteObject();
    });
    ASSERT_TRUE(synced.ok()) << synced.error().detailedDescription().toStdString();
    ASSERT_FALSE(subtaskUID.isEmpty());
    // The merge of A's answer left B's later title and B's deletion in place.
    EXPECT_EQ(b->library->taskWithUID(editedUID)->title(), text("Post the letter (B)"));
    EXPECT_EQ(b->library->taskWithUID(deletedUID), nullptr);
    // All three changes stay journalled, since the held upload did not carry them.
    for (const QString& uid : {editedUID, subtaskUID, deletedUID})
        EXPECT_TRUE(journalledUIDs(*b).contains(uid));

    expectConvergedOverNetwork();
    // After the rounds A has B's title, the subtask under Groceries, and the deletion over its own
    // rename.
    EXPECT_EQ(a->library->taskWithUID(editedUID)->title(), text("Post the letter (B)"));
    ASSERT_NE(a->library->taskWithUID(subtaskUID), nullptr);
    EXPECT_EQ(a->library->taskWithUID(subtaskUID)->parentTask(), a->library->taskWithUID(parentUID));
    EXPECT_EQ(a->library->taskWithUID(deletedUID), nullptr);
}

// A cancel while the answer is awaited ends the sync silently: no finish notice, nothing merged. A
// stalled server is a time-out instead: an error, nothing merged either.
TEST_F(TwoSidedSyncTest, ACancelEndsSilentlyAndATimeOutFailsBothLeavingTheSideAlone) {
    expectConvergedOverNetwork();
    addTask(*a, text("From A"));
    ASSERT_TRUE(a->manager->saveLibrary());
    ASSERT_TRUE(syncOverNetwork(*a).ok());
    const Snapshot before = snapshot(*b);
    int finished = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, TDSyncDidFinish, nullptr, [&](const platform::Notification&) { ++finished; });

    // Five stalls: enough for the cancelled sync and the timed-out one below.
    server->injectFault(QStringLiteral("/sync/library/"), Fault::of(Fault::Kind::Stall), 5);
    const std::shared_ptr<TDCorvaneSyncOperation> cancelled = makeOperation(*b);
    // The single shot fires on this thread while start() waits for the stalled answer.
    QTimer::singleShot(100, [&] { cancelled->cancel(); });
    cancelled->start();
    // A cancel is no error, and no finish notice is posted.
    EXPECT_FALSE(cancelled->error());
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(snapshot(*b) == before);

    const std::shared_ptr<TDCorvaneSyncOperation> timedOut = makeOperation(*b);
    TDCorvaneConnection::Options options = connectionOptions();
    // A 300 ms time-out ends the wait on the stalled answer.
    options.timeoutMilliseconds = 300;
    timedOut->setConnectionOptions(options);
    timedOut->start();
    ASSERT_TRUE(timedOut->error());
    EXPECT_EQ(timedOut->error()->code, TDCorvaneErrorCommunication);
    // Unlike the cancel, the time-out posts a finish notice, the only one counted.
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(snapshot(*b) == before);
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    // The stalls left over are cleared so the rounds below can converge.
    server->clearFaults();
    expectConvergedOverNetwork();
}

}  // namespace
}  // namespace synctest
