/*
 * Checks that an incremental upload sends each kind of library object in its expected record form.
 * The test first builds a folder, a list, a smart folder, a tag and three tasks on one side and
 * syncs them. It then deletes one task, marks the remaining objects and both sets of notes in the
 * sync set, and prepares an upload without sending it. For each case it looks up the record by
 * entity name and UID in the upload's changes. The record's top-level keys must match the expected
 * list exactly, and unnamedRecordKeys must find nothing in that record or in any other record of
 * the upload.
 */
#include "tests/sync/merge_fixture.h"

#include "model/folder.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "model/task.h"
#include "model/task_notes.h"
#include "tests/sync/support/record_keys.h"

namespace synctest {
namespace {

using RecordFormsTest = MergeTest;

// Every form an upload sends has only the top-level keys a service keeps: an object's "contents", the
// completion time of a completed task and of its notes, and a deletion's time.
TEST_F(RecordFormsTest, EveryUploadedFormHasOnlyTheKeysAServiceKeeps) {
    SyncSide& side = addSide(QStringLiteral("A"));
    ASSERT_TRUE(sync(side).ok());
    TDLibrary* library = side.library;
    TDFolder* folder = library->createFolder(QStringLiteral("Home"), library->foldersGroup());
    TDList* list = library->createList(QStringLiteral("Errands"), folder);
    TDGroup* smart = library->createSmartFolder();
    smart->setTitle(QStringLiteral("Soon"));
    // A smart folder is only placed in the library once it joins the folders group's ordered
    // subgroups, so the returned status is asserted like every other insertion.
    ASSERT_TRUE(library->foldersGroup()->orderedSubgroups()->addObject(smart).ok());
    TDTag* tag = library->createTagWithTitle(QStringLiteral("post"));
    TDTask* open = library->createTask();
    open->setTitle(QStringLiteral("Post the letter"));
    open->setNotesString(QStringLiteral("Stamps in the drawer"));
    open->addTagsObject(tag);
    TDTask* completed = library->createTask();
    completed->setTitle(QStringLiteral("Buy stamps"));
    completed->setNotesString(QStringLiteral("Ten"));
    completed->setCompleted(true);
    TDTask* deleted = library->createTask();
    deleted->setTitle(QStringLiteral("Call the bank"));
    for (TDTask* task : {open, completed, deleted}) ASSERT_TRUE(list->orderedTasks()->addObject(task).ok());
    ASSERT_TRUE(side.manager->saveLibrary());
    // This sync runs after all three tasks exist, so the task deleted below is one the service
    // already holds.
    ASSERT_TRUE(sync(side).ok());
    // The UID is read before deleteObject, so the case table never has to touch the deleted task.
    const QString deletedUID = deleted->uid();
    deleted->deleteObject();
    // Only these objects are marked for the incremental upload; the deleted task is left out and
    // is still expected to appear, in the deletion form.
    for (TDLibraryObject* object : std::initializer_list<TDLibraryObject*>{
             folder, list, smart, tag, open, completed, open->notes(), completed->notes()})
        side.syncSet()->addObject(object);
    ASSERT_TRUE(side.manager->saveLibrary());

    TDCorvaneLibrarySync upload(library, TDCorvaneSyncType::Incremental, side.manager.get());
    // upload() is read only after prepareUpload succeeds; its changes map an entity name to UIDs,
    // and each UID to its record.
    ASSERT_TRUE(upload.prepareUpload().ok());
    const TDCorvaneRecords& records = upload.upload().changes;
    const QStringList contents{QStringLiteral("contents")};
    // QJsonObject::keys returns keys in sorted order, so the expected lists are written
    // alphabetically for the EXPECT_EQ below to compare them.
    const QStringList completedForm{QStringLiteral("completed_time"), QStringLiteral("contents")};
    struct FormCase {
        const char* what;
        QString entity;
        QString uid;
        QStringList keys;
    };
    const FormCase cases[] = {
        {"folder", QStringLiteral("Folder"), folder->uid(), contents},
        {"list", QStringLiteral("List"), list->uid(), contents},
        {"smart folder", QStringLiteral("SmartFolder"), smart->uid(), contents},
        {"tag", QStringLiteral("Tag"), tag->uid(), contents},
        {"open task", QStringLiteral("Task"), open->uid(), contents},
        {"completed task", QStringLiteral("Task"), completed->uid(), completedForm},
        {"notes of an open task", QStringLiteral("TaskNotes"), open->notes()->uid(), contents},
        {"notes of a completed task", QStringLiteral("TaskNotes"), completed->notes()->uid(), completedForm},
        {"deletion", QStringLiteral("Task"), deletedUID, {QStringLiteral("deleted_time")}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        // ASSERT ends the whole test at the first missing record, before value() would yield an
        // empty object that could pass a later check by accident.
        ASSERT_TRUE(records.value(c.entity).contains(c.uid));
        const QJsonObject record = records.value(c.entity).value(c.uid);
        EXPECT_EQ(record.keys(), c.keys);
        // The loopback server refuses a whole upload when this helper finds a key in any record,
        // so the client's side is held to the same rule, with the offending keys printed.
        EXPECT_TRUE(unnamedRecordKeys(record).isEmpty())
            << unnamedRecordKeys(record).join(u',').toStdString();
    }
    // Nothing else went up with them, in any form.
    for (auto entity = records.cbegin(); entity != records.cend(); ++entity)
        for (auto record = entity->cbegin(); record != entity->cend(); ++record)
            EXPECT_TRUE(unnamedRecordKeys(*record).isEmpty()) << record.key().toStdString();
}

}  // namespace
}  // namespace synctest
