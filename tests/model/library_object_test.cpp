/*
 * Tests that library objects in the object store are stamped and journalled correctly. Insertion
 * gives each object a UID and creation and modification dates, and only some edits re-stamp the
 * modification date and record the object's UID in the sync journal. Restore and sync modes
 * suppress both, and journal items merged in from another context's save are found again. Further
 * tests cover sync-token comparison, the context's UID lookup cache and stored fetch-request
 * templates. The fixture helpers bring each task to a quiet state first, so any later stamp or
 * journal item comes only from the edit under test.
 */
#include "tests/model/library_fixture.h"

#include "model/uid.h"
#include "platform/notifications/notification_center.h"
#include "platform/objectstore/object_model.h"
#include "platform/predicates/predicate_parser.h"

namespace {

using modeltest::LibraryTest;
using platform::ManagedObject;

class LibraryObjectTest : public LibraryTest {
protected:
    // Order matters here. The save comes before the journal is cleared, so the insertion's own
    // item is removed. The clock then moves 60 seconds on, so a re-stamped modifiedDate differs
    // from the insertion time.
    ManagedObject* savedTask(const QString& title) {
        ManagedObject* task = insert(QStringLiteral("Task"));
        task->setValue(QStringLiteral("title"), title);
        saveAll();
        clearJournal();
        clock->advanceSeconds(60);
        return task;
    }
    void clearJournal() {
        // Items are deleted in the journal's own context, and the save afterwards makes the
        // deletions final.
        for (TDSyncSetItem* item : journal->items()) journalContext->deleteObject(item);
        saveAll();
    }
    // Returns the UIDs of live journal items. Items that items() still lists but that are marked
    // deleted are skipped, so a deletion waiting for a save does not count as journalled.
    QStringList journalled() const {
        QStringList uids;
        for (TDSyncSetItem* item : journal->items())
            if (!item->isDeleted()) uids << item->itemUID();
        return uids;
    }
};

// The clock has not moved since the insertion, so both dates must equal clock->now(). The UID is
// expected to be 16 characters long.
TEST_F(LibraryObjectTest, InsertionGivesAUIDAndBothDates) {
    ManagedObject* task = insert(QStringLiteral("Task"));
    auto* object = static_cast<TDLibraryObject*>(task);
    EXPECT_EQ(object->uid().size(), 16);
    EXPECT_EQ(task->value(QStringLiteral("createdDate")).toDateTime(), clock->now());
    EXPECT_EQ(object->modifiedDate(), clock->now());
}

// The object of a sync record takes the record's UID and dates; the next insertion is ordinary again.
TEST_F(LibraryObjectTest, AnObjectOfARecordWakesWithItsUIDAndNoDates) {
    auto* fromRecord = static_cast<TDLibraryObject*>(
        context->insertObjectWithUID(QStringLiteral("Task"), QStringLiteral("00000000000000AB")));
    EXPECT_EQ(fromRecord->uid(), QStringLiteral("00000000000000AB"));
    EXPECT_FALSE(fromRecord->value(QStringLiteral("createdDate")).isValid());
    EXPECT_FALSE(fromRecord->modifiedDate().isValid());
    // The indexed lookup by UID must find the record's object and nothing else.
    const auto found =
        context->objectsWithIndexedValue(QStringLiteral("Task"), QStringLiteral("00000000000000AB"));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, QList<ManagedObject*>{fromRecord});

    // The fixed UID must not carry over: a plain insertion afterwards gets a different UID and a
    // stamped modification date.
    auto* next = static_cast<TDLibraryObject*>(insert(QStringLiteral("Task")));
    EXPECT_NE(next->uid(), fromRecord->uid());
    EXPECT_EQ(next->modifiedDate(), clock->now());
}

// Each case names one edit to a saved, journal-cleared task, with whether it should move
// modifiedDate and whether it should put the task's UID in the journal.
TEST_F(LibraryObjectTest, StampingAndJournalRules) {
    struct Case {
        const char* what;
        std::function<void(ManagedObject*)> change;
        bool stamps;
        bool records;
    };
    // The tag is saved once and shared by the "a tag added" case. Every case works on a fresh task
    // of its own.
    ManagedObject* tag = insert(QStringLiteral("Tag"));
    saveAll();
    // Setting the title savedTask already gave it counts as no change. createdDate and
    // calendarStoreUID are exempt from both stamping and journalling. A new title or an added
    // to-many member triggers both.
    const Case cases[] = {
        {"a new title", [](ManagedObject* t) { t->setValue(QStringLiteral("title"), QStringLiteral("new")); },
         true, true},
        {"the same title",
         [](ManagedObject* t) { t->setValue(QStringLiteral("title"), QStringLiteral("first")); }, false,
         false},
        {"the creation date",
         [](ManagedObject* t) {
             t->setValue(QStringLiteral("createdDate"), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
         },
         false, false},
        {"a task's calendar link",
         [](ManagedObject* t) { t->setValue(QStringLiteral("calendarStoreUID"), QStringLiteral("cal-1")); },
         false, false},
        {"a tag added", [tag](ManagedObject* t) { t->addObject(QStringLiteral("tags"), tag); }, true, true},
    };
    for (const Case& c : cases) {
        ManagedObject* task = savedTask(QStringLiteral("first"));
        const QDateTime before = static_cast<TDLibraryObject*>(task)->modifiedDate();
        c.change(task);
        // The comparison only works because savedTask advanced the clock, so any new stamp differs
        // from before.
        const bool stamped = static_cast<TDLibraryObject*>(task)->modifiedDate() != before;
        EXPECT_EQ(stamped, c.stamps) << c.what;
        EXPECT_EQ(journalled().contains(static_cast<TDLibraryObject*>(task)->uid()), c.records) << c.what;
    }
}

// Both modes run through the same member-function pointer, so each faces the same edit and
// deletion. The mode is switched off again before the checks, so the next iteration starts in
// normal mode.
TEST_F(LibraryObjectTest, RestoringOrSyncingStampsAndRecordsNothing) {
    for (auto setMode :
         {&TDManagedObjectContext::setRestoringLibrary, &TDManagedObjectContext::setSyncingLibrary}) {
        ManagedObject* task = savedTask(QStringLiteral("first"));
        const QDateTime before = static_cast<TDLibraryObject*>(task)->modifiedDate();
        (context.get()->*setMode)(true);
        task->setValue(QStringLiteral("title"), QStringLiteral("changed"));
        context->deleteObject(task);
        (context.get()->*setMode)(false);
        EXPECT_EQ(static_cast<TDLibraryObject*>(task)->modifiedDate(), before);
        EXPECT_TRUE(journalled().isEmpty());
    }
}

// A second edit 30 seconds after the first must renew the task's single journal item rather than
// add another. Its addedDate becomes the later time, and its entityType is the task's entity name.
TEST_F(LibraryObjectTest, RecordingTwiceRenewsOneItemAndDeletionIsRecorded) {
    ManagedObject* task = savedTask(QStringLiteral("first"));
    const QString uid = static_cast<TDLibraryObject*>(task)->uid();
    task->setValue(QStringLiteral("title"), QStringLiteral("second"));
    clock->advanceSeconds(30);
    task->setValue(QStringLiteral("title"), QStringLiteral("third"));
    ASSERT_EQ(journalled(), QStringList{uid});
    EXPECT_EQ(journal->items().first()->addedDate(), clock->now());
    EXPECT_EQ(journal->items().first()->entityType(), QStringLiteral("Task"));
    clearJournal();
    // Once the journal is cleared, deleting the task must put its UID back in.
    context->deleteObject(task);
    EXPECT_EQ(journalled(), QStringList{uid});

    // With adding disabled, neither the new task's insertion nor its edit may appear.
    journal->setAddingDisabled(true);
    ManagedObject* other = savedTask(QStringLiteral("other"));
    other->setValue(QStringLiteral("title"), QStringLiteral("unrecorded"));
    EXPECT_TRUE(journalled().isEmpty());
}

// The journal finds an object's item by its uid; items that come and go through another context's save
// (the sync's own context records and clears entries) must be found or forgotten all the same.
TEST_F(LibraryObjectTest, JournalFindsItemsMergedFromAnotherContext) {
    ManagedObject* recorded = savedTask(QStringLiteral("recorded"));
    ManagedObject* mergedIn = savedTask(QStringLiteral("merged in"));
    const QString recordedUID = static_cast<TDLibraryObject*>(recorded)->uid();
    const QString mergedUID = static_cast<TDLibraryObject*>(mergedIn)->uid();
    // Only the first task is edited, so after the save the journal holds just its item.
    recorded->setValue(QStringLiteral("title"), QStringLiteral("changed"));
    saveAll();

    // A second context on the same coordinator plays the sync's part. It adds an item for
    // mergedIn, deletes the item for recorded, and saves once. That single did-save notification
    // is captured and merged into the journal's context.
    TDManagedObjectContext other(coordinator.get());
    ASSERT_TRUE(other.loadAllObjects().ok());
    QList<platform::Notification> saves;
    QObject owner;
    platform::NotificationCenter::defaultCenter().addObserver(
        &owner, platform::ManagedObjectContextDidSaveNotification, &other,
        [&saves](const platform::Notification& n) { saves.append(n); });
    // The journal is fetched by objectID, so the new item joins the same SyncSet as seen from the
    // other context.
    auto* otherJournal = static_cast<TDSyncSet*>(other.objectWithID(journal->objectID()));
    ManagedObject* added = other.insertObject(QStringLiteral("SyncSetItem"));
    added->setValue(QStringLiteral("entityType"), QStringLiteral("Task"));
    added->setValue(QStringLiteral("itemUID"), mergedUID);
    added->setObject(QStringLiteral("syncSet"), otherJournal);
    for (TDSyncSetItem* item : otherJournal->items())
        if (item->itemUID() == recordedUID) other.deleteObject(item);
    ASSERT_TRUE(other.save().ok());
    ASSERT_EQ(saves.size(), 1);
    journalContext->mergeChangesFromContextDidSave(saves.first());
    // After the merge, the added item must be visible and the deleted one forgotten.
    ASSERT_EQ(journalled(), QStringList{mergedUID});

    // A minute later, both tasks are edited. mergedIn's merged item must be renewed and recorded
    // must get a new item. Both lists are sorted, so item order does not matter.
    clock->advanceSeconds(60);
    mergedIn->setValue(QStringLiteral("title"), QStringLiteral("renewed"));
    recorded->setValue(QStringLiteral("title"), QStringLiteral("recorded again"));
    QStringList uids = journalled();
    uids.sort();
    QStringList expected{mergedUID, recordedUID};
    expected.sort();
    EXPECT_EQ(uids, expected);
    for (TDSyncSetItem* item : journal->items()) {
        if (!item->isDeleted()) {
            EXPECT_EQ(item->addedDate(), clock->now());
        }
    }
}

// The table's expectations are as follows. A server token one number ahead gives 1. An equal
// token, or a local one ahead, gives 0. A different prefix gives 2. A local "lib-0", a non-numeric
// server number or the "a-b-5" case gives -1, and so does a non-string local token.
TEST(SyncToken, Comparison) {
    const struct {
        const char* local;
        const char* server;
        int expected;
    } cases[] = {
        {"lib-5", "lib-6", 1},  {"lib-6", "lib-6", 0},  {"lib-7", "lib-6", 0}, {"lib-5", "other-9", 2},
        {"lib-0", "lib-6", -1}, {"lib-5", "lib-x", -1}, {"a-b-5", "a-6", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            TDSyncSet::compareLastSyncToken(QString::fromLatin1(c.local), QString::fromLatin1(c.server)),
            c.expected)
            << c.local << " " << c.server;
    EXPECT_EQ(TDSyncSet::compareLastSyncToken(QVariant(5), QStringLiteral("lib-6")), -1);
}

// cacheObject does nothing until initializeObjectLookupCache is called. Once caching is on,
// deleting an object drops its entry. destroyObjectLookupCache then drops every entry, the
// library's included.
TEST_F(LibraryObjectTest, ContextCacheAndRecalculation) {
    ManagedObject* task = insert(QStringLiteral("Task"));
    const QString uid = static_cast<TDLibraryObject*>(task)->uid();
    context->cacheObject(task, uid);
    EXPECT_EQ(context->cachedObjectForUID(uid), nullptr);  // not caching yet
    context->initializeObjectLookupCache();
    context->cacheObject(task, uid);
    EXPECT_EQ(context->cachedObjectForUID(uid), task);
    context->deleteObject(task);
    EXPECT_EQ(context->cachedObjectForUID(uid), nullptr);
    context->cacheObject(library, library->uid());
    context->destroyObjectLookupCache();
    EXPECT_EQ(context->cachedObjectForUID(library->uid()), nullptr);
}

}  // namespace

namespace {

// The groupTitled template needs its TITLE substitution, and an unknown template name fails
// outright.
TEST_F(LibraryObjectTest, StoredRequestsPredicatesAndSorting) {
    for (const char* title : {"Home", "Work", "home"}) {
        ManagedObject* list = insert(QStringLiteral("List"));
        list->setValue(QStringLiteral("title"), QString::fromLatin1(title));
    }
    const auto& model = context->model();
    auto request = model.fetchRequestFromTemplate(QStringLiteral("groupTitled"),
                                                  {{QStringLiteral("TITLE"), QStringLiteral("Work")}});
    ASSERT_TRUE(request.ok());
    auto found = context->execute(*request);
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->first()->value(QStringLiteral("title")).toString(), QStringLiteral("Work"));
    EXPECT_FALSE(model.fetchRequestFromTemplate(QStringLiteral("groupTitled")).ok());  // TITLE missing
    EXPECT_FALSE(model.fetchRequestFromTemplate(QStringLiteral("noSuchRequest")).ok());

    auto libraries = model.fetchRequestFromTemplate(QStringLiteral("library"));
    ASSERT_TRUE(libraries.ok());
    // The library template must find exactly one object.
    EXPECT_EQ(context->execute(*libraries)->size(), 1);

    // Three titles match: case-insensitive BEGINSWITH 'h' picks Home and home, and equality picks
    // Work. Sorted descending, the expected order is home, Work, Home, so a fetch limit of 2
    // leaves Home out.
    platform::FetchRequest sorted(
        QStringLiteral("Group"),
        *platform::predicateWithFormat(QStringLiteral("title BEGINSWITH[c] 'h' OR title == 'Work'")),
        {platform::SortDescriptor(QStringLiteral("title"), false)});
    sorted.fetchLimit = 2;
    auto result = context->execute(sorted);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result->size(), 2);
    EXPECT_EQ(result->at(0)->value(QStringLiteral("title")).toString(), QStringLiteral("home"));
    EXPECT_EQ(result->at(1)->value(QStringLiteral("title")).toString(), QStringLiteral("Work"));
}

}  // namespace
