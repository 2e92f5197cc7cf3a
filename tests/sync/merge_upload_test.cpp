/*
 * Tests the upload side of a sync: what prepareUpload collects from the journal and how
 * TDCorvaneUploadPager splits records into request bodies. The first group covers which entities
 * travel, deletion times, notes too long to send, and a library never synced becoming a full
 * merge. Tests that go beyond prepareUpload end with an empty download page and mergeAndCommit,
 * then check that the journal empties and the token and date are stored. The pager tests feed
 * built records and check page counts, byte sizes, the "more" flag and that no UID repeats.
 */
#include "tests/sync/merge_fixture.h"

#include "model/group.h"
#include "model/json_friendly.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/recurrence.h"
#include "model/sync_set.h"
#include "model/task.h"
#include "model/task_notes.h"
#include "sync/corvane_errors.h"

#include <QJsonDocument>

namespace synctest {
namespace {

// Every literal passed here is plain ASCII.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

using MergeUploadTest = MergeTest;

// The first sync, before anything is created, makes the later one incremental.
TEST_F(MergeUploadTest, OnlyTheSixEntitiesTravelAndEveryItemReadIsCommitted) {
    SyncSide& side = addSide(QStringLiteral("A"));
    ASSERT_TRUE(sync(side).ok());
    TDTask* kept = side.library->createTask();
    kept->setTitle(text("Kept"));
    TDTask* gone = side.library->createTask();
    gone->setTitle(text("Gone"));
    ASSERT_TRUE(side.manager->saveLibrary());
    ASSERT_TRUE(sync(side).ok());
    const QString keptUID = kept->uid(), goneUID = gone->uid();
    kept->setTitle(text("Kept, edited"));
    gone->deleteObject();
    // A recurrence, the library and the Inbox join the sync set, yet only Task appears in the
    // upload's changes.
    auto* recurrence = side.context()->insertObject<TDRecurrence>(QStringLiteral("Recurrence"));
    side.syncSet()->addObject(recurrence);
    side.syncSet()->addObject(side.library);
    side.syncSet()->addObject(side.library->inboxGroup());
    ASSERT_TRUE(side.manager->saveLibrary());
    clock->advanceSeconds(1);

    TDCorvaneLibrarySync sync(side.library, TDCorvaneSyncType::Incremental, side.manager.get());
    ASSERT_EQ(sync.syncType(), TDCorvaneSyncType::Incremental);
    ASSERT_TRUE(sync.prepareUpload().ok());
    const TDCorvaneUpload& upload = sync.upload();
    EXPECT_EQ(upload.changes.keys(), QStringList{text("Task")});
    // Two records: the edit of kept and the deletion of gone.
    EXPECT_EQ(upload.count, 2);
    const QJsonObject sent = upload.changes.value(text("Task")).value(keptUID);
    EXPECT_EQ(sent.value(QStringLiteral("contents")).toObject().value(QStringLiteral("title")).toString(),
              text("Kept, edited"));
    // The deletion time is the stopped clock's time in seconds since the reference date, floored
    // to a whole second.
    EXPECT_EQ(upload.changes.value(text("Task")).value(goneUID),
              (QJsonObject{{QStringLiteral("deleted_time"),
                            std::floor(TDTimeIntervalSinceReferenceDate(clock->now()))}}));
    // Sync set items include every item read, whether or not it travels: at least the two tasks,
    // the recurrence, the library and the Inbox.
    EXPECT_GE(upload.syncSetItems.size(), 5);

    // An empty download lets the commit run with nothing to merge.
    ASSERT_TRUE(sync.addDownloadPage({{QStringLiteral("changes"), QJsonObject()}}).ok());
    ASSERT_TRUE(sync.mergeAndCommit(text("LIB-9")).ok());
    EXPECT_TRUE(journalledUIDs(side).isEmpty());
    EXPECT_EQ(side.syncSet()->lastSyncToken(), QVariant(text("LIB-9")));
    // The stored sync date is the stopped clock's current time.
    EXPECT_EQ(side.syncSet()->lastSyncDate(), clock->now());
}

// The service refuses notes over 30,000 characters: they stay here, journalled and committed, while
// their task and notes up to that size travel.
TEST_F(MergeUploadTest, NotesOverThirtyThousandCharactersStayHere) {
    SyncSide& side = addSide(QStringLiteral("A"));
    ASSERT_TRUE(sync(side).ok());
    TDTask* fits = side.library->createTask();
    fits->setTitle(text("Fits"));
    TDTask* tooLong = side.library->createTask();
    tooLong->setTitle(text("Too long"));
    ASSERT_TRUE(side.manager->saveLibrary());
    ASSERT_TRUE(sync(side).ok());
    // This line is 37 characters. 30,000 / 37 gives 810 repeats, or 29,970 characters, and 30,000
    // % 37 = 30 x's pads it to exactly 30,000; tooLong gets one x more, 30,001.
    const QString line = QStringLiteral("Fence posts at https://fence.example\n");
    fits->setNotesString(line.repeated(30'000 / line.size()) + QString(30'000 % line.size(), u'x'));
    tooLong->setNotesString(line.repeated(30'000 / line.size()) + QString(30'000 % line.size() + 1, u'x'));
    ASSERT_EQ(fits->notesString().size(), 30'000);
    ASSERT_TRUE(side.manager->saveLibrary());
    clock->advanceSeconds(1);

    TDCorvaneLibrarySync sync(side.library, TDCorvaneSyncType::Incremental, side.manager.get());
    ASSERT_TRUE(sync.prepareUpload().ok());
    const TDCorvaneUpload& upload = sync.upload();
    // Only the longer notes are skipped.
    EXPECT_EQ(upload.skippedItemIDs, QList<platform::ObjectID>{tooLong->notes()->objectID()});
    EXPECT_TRUE(upload.changes.value(text("TaskNotes")).contains(fits->notes()->uid()));
    EXPECT_FALSE(upload.changes.value(text("TaskNotes")).contains(tooLong->notes()->uid()));
    // The task of the skipped notes still travels.
    EXPECT_TRUE(upload.changes.value(text("Task")).contains(tooLong->uid()));
    ASSERT_TRUE(sync.addDownloadPage({{QStringLiteral("changes"), QJsonObject()}}).ok());
    ASSERT_TRUE(sync.mergeAndCommit(text("LIB-10")).ok());
    // The skipped notes are committed with the rest, so the journal is empty.
    EXPECT_TRUE(journalledUIDs(side).isEmpty());
}

TEST_F(MergeUploadTest, ALibraryThatNeverSyncedUploadsEverythingAsAFullMerge) {
    SyncSide& side = addSide(QStringLiteral("A"));
    TDCorvaneLibrarySync sync(side.library, TDCorvaneSyncType::Incremental, side.manager.get());
    // With no sync behind it, the requested incremental sync becomes a full merge.
    EXPECT_EQ(sync.syncType(), TDCorvaneSyncType::FullMerge);
    ASSERT_TRUE(sync.prepareUpload().ok());
    // The upload holds one record for each object that travels.
    EXPECT_EQ(sync.upload().count, syncForms(side.library).size());
}

// Makes count records with UIDs built like uidOfNew: every third one (i % 3 == 0) is a Folder and
// the others are Tasks. For example, count 3 gives one Folder and two Tasks.
TDCorvaneRecords recordsOf(qsizetype count, qsizetype titleLength) {
    TDCorvaneRecords records;
    for (qsizetype i = 0; i < count; ++i) {
        const QString uid = QStringLiteral("%1").arg(i + 1, 16, 16, QLatin1Char('0')).toUpper();
        records[i % 3 == 0 ? text("Folder") : text("Task")].insert(
            uid, {{QStringLiteral("contents"),
                   QJsonObject{{QStringLiteral("title"), QString(titleLength, QLatin1Char('x'))}}}});
    }
    return records;
}

TEST_F(MergeUploadTest, PagesHoldAtMost500RecordsAndStayWithinTheLargestBody) {
    struct Case {
        const char* what;
        qsizetype records;
        qsizetype titleLength;
        qsizetype largestBody;
        QList<qsizetype> pageSizes;  // empty: only check the bounds
    };
    // 1,200 records split 500, 500, 200. Records with 1,000-character titles under a 20,000-byte
    // bound hold fewer than 20 a page, so at least seven pages. A 1,500-byte bound fits one record
    // a page.
    const Case cases[] = {
        {"1,200 small records", 1200, 10, TDCorvaneUploadPager::kLargestBody, {500, 500, 200}},
        {"exactly 500", 500, 10, TDCorvaneUploadPager::kLargestBody, {500}},
        {"one", 1, 10, TDCorvaneUploadPager::kLargestBody, {1}},
        {"large records end pages early", 120, 1000, 20'000, {}},
        {"a body that fits one record only", 3, 1000, 1500, {1, 1, 1}},
    };
    // These parameters are copied into every body; the test checks node_id.
    const QJsonObject parameters{{QStringLiteral("node_id"), text("0123456789ABCDEF")},
                                 {QStringLiteral("putsession"), text("AbCd1234")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDCorvaneUploadPager pager(recordsOf(c.records, c.titleLength), parameters, c.largestBody);
        QList<qsizetype> sizes;
        QSet<QString> seen;
        while (!pager.atEnd()) {
            const Result<QJsonObject> body = pager.nextPage();
            ASSERT_TRUE(body.ok());
            // The compact JSON of the body stays within the largest body.
            EXPECT_LE(QJsonDocument(*body).toJson(QJsonDocument::Compact).size(), c.largestBody);
            EXPECT_EQ(body->value(QStringLiteral("node_id")), parameters.value(QStringLiteral("node_id")));
            // "more" is present exactly when pages remain, and then it is true.
            EXPECT_EQ(body->contains(QStringLiteral("more")), !pager.atEnd());
            if (!pager.atEnd()) {
                EXPECT_EQ(body->value(QStringLiteral("more")), QJsonValue(true));
            }
            qsizetype inPage = 0;
            const QJsonObject changes = body->value(QStringLiteral("changes")).toObject();
            // No entity in a page is empty, and no UID is sent twice across pages.
            for (auto entity = changes.begin(); entity != changes.end(); ++entity) {
                EXPECT_FALSE(entity->toObject().isEmpty());
                for (const QString& uid : entity->toObject().keys()) {
                    EXPECT_FALSE(seen.contains(uid));
                    seen.insert(uid);
                    ++inPage;
                }
            }
            EXPECT_LE(inPage, TDCorvaneUploadPager::kPageSize);
            sizes.append(inPage);
            // sent() counts the records handed out so far.
            EXPECT_EQ(pager.sent(), seen.size());
        }
        EXPECT_EQ(seen.size(), c.records);
        EXPECT_EQ(pager.total(), c.records);
        if (c.pageSizes.isEmpty()) {
            // Without expected sizes, the test only requires more than two pages.
            EXPECT_GT(sizes.size(), 2);
        } else {
            EXPECT_EQ(sizes, c.pageSizes);
        }
    }
}

TEST_F(MergeUploadTest, ARecordTooLargeForAnyBodyIsRequestTooBig) {
    // Each record's 5,000-character title is over the 4,000-byte bound by itself, so the first
    // page already fails.
    TDCorvaneUploadPager pager(recordsOf(2, 5000), {}, 4000);
    const Result<QJsonObject> body = pager.nextPage();
    ASSERT_FALSE(body.ok());
    EXPECT_TRUE(body.error().isInDomain(TDCorvaneErrorRequestTooBig));
}

}  // namespace
}  // namespace synctest
