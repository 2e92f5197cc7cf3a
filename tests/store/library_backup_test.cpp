/*
 * Tests exporting, restoring and pruning library backups. The fixture class builds a saved library
 * through the inherited manager and test clock, exports it with TDPropertyListExportOperation and
 * reads the plist back, and restores a file with TDPropertyListLibraryRestoreOperation while a
 * RecordingOperationDelegate records how it ended. strayItems() scans the folder that holds the
 * package for temporary or set-aside leftovers after each run. Pruning tests write files named by
 * TDBackupFileName into the package's backup folder, run TDLibraryBackupOrganizeOperation and
 * compare what is left and where the Latest link points. A successful restore closes the manager's
 * library, so tests reload it with newManager().loadLibrary() before they export or inspect it
 * again.
 */
#include "tests/store/library_manager_fixture.h"

#include "foundation/data_additions.h"
#include "model/comparison_rule.h"
#include "model/library.h"
#include "model/library_model.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/rule_archiving.h"
#include "model/smart_folder.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/objectstore/entity_description.h"
#include "platform/objectstore/object_model.h"
#include "platform/operations/operation_queue.h"
#include "platform/plist/property_list.h"
#include "store/import_progress.h"
#include "store/library_backup.h"
#include "store/library_backup_organize_operation.h"
#include "store/library_maintenance.h"
#include "store/property_list_export_operation.h"
#include "store/property_list_library_restore_operation.h"
#include "tests/support/core/recording_operation_delegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

#include <sys/inotify.h>
#include <unistd.h>

namespace storetest {
namespace {

// The bytes of a small backup that reads back whole, compressed or not.
QByteArray wholeBackupBytes(bool compressed) {
    // A minimal XML property list with an empty root dictionary; the pruning tests use it only as
    // a file that reads back, and never compare its contents.
    const QByteArray plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n";
    // The compressed form dereferences the Result from gzipCompressedData, so callers always get
    // the raw bytes.
    return compressed ? *gzipCompressedData(plist) : plist;
}

// Writes the bytes, replacing any file already at the path.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_* in a void helper returns from this helper only, so the calling test goes on after a
    // failed open or write.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A short write is caught by comparing the count written with the size.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Adds helpers over LibraryManagerTest, whose manager, clock, delegate, packagePath() and
// tempPath() these tests use.
class LibraryBackupTest : public LibraryManagerTest {
protected:
    // A library with a folder of lists, tasks with sub-tasks, tags, far dates and numbers, saved.
    TDLibrary* createFixtureLibrary() {
        TDLibrary* library = createLibrary();
        if (!library) return nullptr;
        // The injected clock moves an hour past the library's creation before any object is added.
        clock->advanceSeconds(3600);
        TDList* list =
            library->createList(QStringLiteral("Errands"), library->groupWithUID(TDLibrary::FoldersGroupUID));
        TDTag* home = library->createTagWithTitle(QStringLiteral("home"));
        TDTag* phone = library->createTagWithTitle(QStringLiteral("phone"));
        // The callback sets the values of each new task by its index i, and the tasks go into the
        // list before the library is saved.
        addTasksAndSave(*library, list, 6, [&](TDTask& task, int i) {
            // The title holds XML markup characters and a non-ASCII letter, so escaping and UTF-8
            // text are both exercised.
            task.setTitle(QStringLiteral("Task %1 <&> ü").arg(i));
            // Priorities cycle 0, 1, 2 and are stored as 64-bit integers.
            task.setValue(QStringLiteral("priority"), qint64(i % 3));
            // Multiples of 0.1 give doubles that are not exact in binary (0.1 * 3 is
            // 0.30000000000000004), which must round-trip.
            task.setValue(QStringLiteral("estimatedTime"), 0.1 * i);
            // A due date far in the future; the export test later looks for a due date in the year
            // 2100.
            if (i == 2) task.setDueDate(QDateTime(QDate(2100, 3, 1), QTime(9, 0), QTimeZone::utc()));
            // A start date before 1970 gives a negative offset from the epoch.
            if (i == 3) task.setStartDate(QDateTime(QDate(1920, 5, 4), QTime(8, 0), QTimeZone::utc()));
            // Each task gets one tag: odd indices get home and even indices get phone.
            task.addObjects(QStringLiteral("tags"),
                            {i % 2 ? static_cast<platform::ManagedObject*>(home) : phone});
        });
        return library;
    }

    // Backups go into the same folder that strayItems() scans, so files named here must end in a
    // backup or .txt suffix to count as expected.
    QString backupPath(const QString& name) const { return QDir(tempPath()).filePath(name); }

    // Exports the package's saved library to a file, on the calling thread.
    QVariantMap exportedBackup(const QString& path) {
        // start() runs the export on the calling thread, so the file is complete before it is
        // read.
        auto exporter = std::make_shared<TDPropertyListExportOperation>(packagePath(), path);
        exporter->start();
        // The read is bounded at 1 << 30 bytes (1 GiB).
        const Result<QVariant> read = platform::readPropertyListFile(path, 1 << 30);
        EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().description.toStdString());
        // On a failed read the result is an empty map, so the caller's comparisons fail instead of
        // reading a missing value.
        return read.ok() ? read->toMap() : QVariantMap();
    }

    // How a restore ended: the finished count and the errors the recording delegate received.
    struct Outcome {
        int finished = 0;
        QList<TDError> errors;
    };

    // Restores the file over the open library on the calling thread.
    Outcome restore(const QString& path) {
        // The recorder lives on the stack; start() runs on this thread, so all delegate calls
        // arrive before the function returns.
        testsupport::RecordingOperationDelegate recorder;
        auto restore = std::make_shared<TDPropertyListLibraryRestoreOperation>(path, packagePath());
        // The restore is given the manager so it can close the open library; after a successful
        // restore manager->library() is null.
        restore->setLibraryManager(manager.get());
        restore->setDelegate(&recorder);
        restore->start();
        // finished is read through load(), so the count is an atomic value.
        return {recorder.finished.load(), recorder.errors};
    }

    // Temporary or set-aside items left in the package's folder: hidden names, and files that are
    // neither backups nor notes (a half-written save file).
    QStringList strayItems() const {
        // A directory that is not hidden and has no "before restore" in its name is not stray, so
        // the package itself and other folders pass.
        QStringList stray;
        const QDir dir(tempPath());
        for (const QFileInfo& item :
             dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString name = item.fileName();
            // For example "out-1.odlbackup" and "notes.txt" pass, while ".partial" or
            // "in-1.odlbackup.Ab12" are stray.
            if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("before restore")) ||
                (item.isFile() && !name.endsWith(QLatin1String(".odlbackup")) &&
                 !name.endsWith(QLatin1String(".odlbackup.gz")) && !name.endsWith(QLatin1String(".txt"))))
                stray.append(name);
        }
        return stray;
    }
};

// QVariant::toMap gives an empty map when the key is missing or its value is not a dictionary, so
// callers get no objects instead of an error.
QVariantMap entitiesOf(const QVariantMap& backup) {
    return backup.value(TDBackupEntitiesKey).toMap();
}

// Checks the root keys of an export, that each object sits under its own entity, and that the
// export is the same from run to run.
TEST_F(LibraryBackupTest, ExportWritesTheSixKeysAndEveryObjectUnderItsOwnEntity) {
    ASSERT_TRUE(createFixtureLibrary());
    const QVariantMap backup = exportedBackup(backupPath(QStringLiteral("out-1.odlbackup")));
    // QVariantMap keys come out sorted, so this list is in sorted order and also shows that no
    // other root key is written.
    EXPECT_EQ(backup.keys(), (QStringList{TDBackupApplicationShortVersionKey, TDBackupApplicationVersionKey,
                                          TDBackupEntitiesKey, TDBackupLibraryVersionKey,
                                          TDBackupSaveIdentifierKey, TDBackupSavedDateKey}));
    // A newly created library exports as version 1.0.
    EXPECT_EQ(backup.value(TDBackupLibraryVersionKey).toDouble(), 1.0);
    // The save identifier is exactly 16 uppercase hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$"))
                    .match(backup.value(TDBackupSaveIdentifierKey).toString())
                    .hasMatch());
    const QVariantMap entities = entitiesOf(backup);
    // Exactly one Library object, and as many Tag objects as the open library fetches.
    EXPECT_EQ(entities.value(QStringLiteral("Library")).toMap().size(), 1);
    EXPECT_EQ(entities.value(QStringLiteral("Tag")).toMap().size(),
              manager->library()->fetch(QStringLiteral("Tag"))->size());
    const auto model = TDLibraryObjectModel();
    // Every entity written must not be marked excluded from the plist in the model's user info,
    // and no entity is written with an empty object dictionary.
    for (auto it = entities.cbegin(); it != entities.cend(); ++it) {
        EXPECT_NE((*model)->entity(it.key())->userInfoValue(TDExcludeFromPlistKey), QStringLiteral("YES"))
            << it.key().toStdString();
        EXPECT_FALSE(it.value().toMap().isEmpty()) << it.key().toStdString();
    }
    // A task due in 2100 does not stop the backup.
    bool far = false;
    // At least one task's dueDate must read back as a date in the year 2100.
    for (const QVariant& task : entities.value(QStringLiteral("Task")).toMap())
        far = far || task.toMap().value(QStringLiteral("dueDate")).toDateTime().date().year() == 2100;
    EXPECT_TRUE(far);

    // A second export differs only in its date and identifier.
    clock->advanceSeconds(10);
    QVariantMap again = exportedBackup(backupPath(QStringLiteral("out-2.odlbackup")));
    EXPECT_NE(again.value(TDBackupSaveIdentifierKey), backup.value(TDBackupSaveIdentifierKey));
    EXPECT_NE(again.value(TDBackupSavedDateKey), backup.value(TDBackupSavedDateKey));
    // With the date and identifier copied over from the first export, the two maps must be equal,
    // so nothing else in an export depends on the moment it runs.
    again.insert(TDBackupSaveIdentifierKey, backup.value(TDBackupSaveIdentifierKey));
    again.insert(TDBackupSavedDateKey, backup.value(TDBackupSavedDateKey));
    EXPECT_EQ(again, backup);
}

// The rolling backups are compressed as they are made: inflated, they are the plain export byte for
// byte but for the save's identifier, and the backup reader takes every object from them.
TEST_F(LibraryBackupTest, ACompressedExportInflatesToThePlainExport) {
    // A compressed and a plain export of the same library are compared byte for byte once the
    // compressed one is inflated.
    ASSERT_TRUE(createFixtureLibrary());
    const QString plainPath = backupPath(QStringLiteral("same.odlbackup"));
    const QString gzipPath = backupPath(QStringLiteral("same.odlbackup.gz"));
    // Each export runs synchronously on a temporary shared pointer and is finished when its
    // statement ends.
    std::make_shared<TDPropertyListExportOperation>(packagePath(), plainPath)->start();
    std::make_shared<TDPropertyListExportOperation>(packagePath(), gzipPath, TDBackupCompression::Gzip)
        ->start();
    QFile plainFile(plainPath);
    QFile gzipFile(gzipPath);
    ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(gzipFile.open(QIODevice::ReadOnly));
    const QByteArray plain = plainFile.readAll();
    const QByteArray compressed = gzipFile.readAll();
    // Every gzip stream begins with the magic bytes 1f 8b.
    ASSERT_TRUE(compressed.startsWith("\x1f\x8b"));
    // The compressed file must be under half the size of the plain one.
    EXPECT_LT(compressed.size(), plain.size() / 2);
    const Result<QByteArray> inflated = gzipDecompressedData(compressed);
    ASSERT_TRUE(inflated.ok());

    const auto model = TDLibraryObjectModel();
    // Both files are summarised against the library's object model.
    const TDLibraryBackupSummary plainSummary = TDReadLibraryBackupSummary(plainPath, **model);
    const TDLibraryBackupSummary gzipSummary = TDReadLibraryBackupSummary(gzipPath, **model);
    ASSERT_TRUE(gzipSummary.problem.ok()) << gzipSummary.problem.error().description.toStdString();
    // Each export draws its own save identifier, so the gzip export's identifier is replaced by
    // the plain export's before the bytes are compared.
    const QByteArray plainIdentifier =
        plainSummary.header.value(TDBackupSaveIdentifierKey).toString().toUtf8();
    const QByteArray gzipIdentifier = gzipSummary.header.value(TDBackupSaveIdentifierKey).toString().toUtf8();
    // An empty identifier would make the replace below meaningless, so the test stops first.
    ASSERT_FALSE(gzipIdentifier.isEmpty());
    EXPECT_EQ(QByteArray(*inflated).replace(gzipIdentifier, plainIdentifier), plain);

    // Both summaries must list the same object identifiers.
    EXPECT_EQ(gzipSummary.identifiers, plainSummary.identifiers);
    qsizetype objectsRead = 0;
    // The object reader calls back once per object; the count must equal the summary's
    // objectCount.
    const Status read =
        TDReadLibraryBackupObjects(gzipPath, {}, [&](const QString&, const QString&, const QVariantMap&) {
            ++objectsRead;
            return Status();
        });
    ASSERT_TRUE(read.ok()) << read.error().description.toStdString();
    EXPECT_EQ(objectsRead, gzipSummary.objectCount);
    // More than 20 objects shows the fixture produced many objects, not just a few.
    EXPECT_GT(objectsRead, 20);
}

// Neither a cancelled export nor a failed one may touch an existing output file or leave a
// temporary file behind.
TEST_F(LibraryBackupTest, ACancelledOrFailedExportLeavesTheOutputAsItWasAndNoTemporaryFile) {
    ASSERT_TRUE(createFixtureLibrary());
    const QString path = backupPath(QStringLiteral("out-kept.odlbackup"));
    // The output path already holds the three bytes "old", which must survive.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    auto exporter = std::make_shared<TDPropertyListExportOperation>(packagePath(), path);
    // Cancelled before it starts, the export must leave the existing file unchanged.
    exporter->cancel();
    exporter->start();
    // Into a folder that is not there.
    auto failing = std::make_shared<TDPropertyListExportOperation>(packagePath(), path);
    // exportLibrary into a folder that does not exist returns false.
    EXPECT_FALSE(failing->exportLibrary(QDir(tempPath()).filePath(QStringLiteral("missing/x.odlbackup"))));
    QFile check(path);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    // The file still holds exactly "old", and no temporary file is left beside it.
    EXPECT_EQ(check.readAll(), QByteArray("old"));
    EXPECT_EQ(strayItems(), QStringList());
}

// Backs up, changes the library, restores, re-exports and compares every object of every entity.
TEST_F(LibraryBackupTest, ABackedUpAndRestoredLibraryIsEqualObjectByObject) {
    ASSERT_TRUE(createFixtureLibrary());
    // The restore reads a .gz file made by compressing the plain export.
    const QString path = backupPath(QStringLiteral("in-fixture.odlbackup.gz"));
    const QVariantMap before = exportedBackup(backupPath(QStringLiteral("out-before.odlbackup")));
    QFile plain(backupPath(QStringLiteral("out-before.odlbackup")));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    QFile gz(path);
    ASSERT_TRUE(gz.open(QIODevice::WriteOnly));
    gz.write(*gzipCompressedData(plain.readAll()));
    gz.close();

    // Changes after the backup are undone by the restore.
    manager->library()->createTask()->setTitle(QStringLiteral("After the backup"));
    ASSERT_TRUE(manager->saveLibrary());
    manager->finishPendingOperations();
    // The clock moves an hour between the save and the restore.
    clock->advanceSeconds(3600);

    const Outcome outcome = restore(path);
    // The streamed message is built only when the assertion fails, which is when the list has an
    // entry to read.
    ASSERT_TRUE(outcome.errors.isEmpty())
        << outcome.errors.first().userInfo.value(QStringLiteral("underlyingError")).toString().toStdString();
    EXPECT_EQ(outcome.finished, 1);
    // A successful restore leaves the manager with no open library.
    EXPECT_EQ(manager->library(), nullptr);  // closed for the swap
    EXPECT_EQ(strayItems(), QStringList());
    // The old package goes to the Trash under the test's XDG data home, and exactly one directory
    // must arrive there.
    const QStringList trashed = QDir(QDir(tempPath()).filePath(QStringLiteral("xdg_data_home/Trash/files")))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(trashed.size(), 1);
    // The trashed package's name marks it as from before the restore, followed by the clock's
    // date.
    EXPECT_TRUE(trashed.first().startsWith(QLatin1String("Ordello Library (before restore 2026-12-09-")))
        << trashed.first().toStdString();

    // The restored package is loaded by a fresh manager before it is exported again.
    ASSERT_TRUE(newManager().loadLibrary().ok());
    const QVariantMap after = exportedBackup(backupPath(QStringLiteral("out-after.odlbackup")));
    // The entities are compared one object at a time, so a failure names the entity and the
    // object's key.
    const QVariantMap a = entitiesOf(before);
    const QVariantMap b = entitiesOf(after);
    EXPECT_EQ(a.keys(), b.keys());
    for (auto entity = a.cbegin(); entity != a.cend(); ++entity) {
        const QVariantMap objects = entity.value().toMap();
        const QVariantMap restored = b.value(entity.key()).toMap();
        EXPECT_EQ(objects.keys(), restored.keys()) << entity.key().toStdString();
        for (auto object = objects.cbegin(); object != objects.cend(); ++object)
            EXPECT_EQ(object.value(), restored.value(object.key()))
                << entity.key().toStdString() << " " << object.key().toStdString();
    }
    // Info.plist takes the current library version and the saved date recorded in the backup.
    const QVariantMap info =
        platform::readPropertyListFile(QDir(packagePath()).filePath(QStringLiteral("Info.plist")))->toMap();
    EXPECT_EQ(info.value(TDBackupLibraryVersionKey).toDouble(), 1.0);
    EXPECT_EQ(info.value(TDBackupSavedDateKey), before.value(TDBackupSavedDateKey));
}

// Writes a backup file from a root dictionary.
void writeBackup(const QString& path, const QVariant& root) {
    // ASSERT_TRUE here ends only this helper, not the calling test.
    ASSERT_TRUE(platform::writePropertyListFile(path, root).ok());
}

// A smart folder comes back with the rule it was backed up with and nothing beside it for the
// library's repair to find, whether the backup holds the rule's own object or only the folder's copy.
TEST_F(LibraryBackupTest, ARestoredSmartFolderKeepsItsRuleAndLeavesNoSpareRuleObject) {
    // Builds a list with two tasks and a smart folder whose rule matches titles containing
    // "stamps".
    TDLibrary* library = createLibrary();
    ASSERT_TRUE(library);
    TDList* errands = library->createList(QStringLiteral("Errands"), library->foldersGroup());
    for (const QString& title : {QStringLiteral("Buy stamps"), QStringLiteral("Call the bank")}) {
        // Orphan tasks are created outside any list and then added to the ordered tasks of
        // Errands.
        TDTask* task = library->createOrphanTask();
        task->setTitle(title);
        ASSERT_TRUE(errands->orderedTasks()->addObject(task).ok());
    }
    // from() is checked because it can return null; the later calls depend on a real smart folder.
    auto* stamps = TDSmartFolder::from(library->createSmartFolder());
    ASSERT_TRUE(stamps);
    stamps->setTitle(QStringLiteral("Stamps"));
    auto rule = std::make_shared<TRComparisonRule>(TRRuleTypeString);
    rule->setKeyPath(QStringLiteral("title"));
    rule->setConditionType(TRConditionContains);
    rule->setValue(QStringLiteral("stamps"));
    stamps->setRule(rule);
    // Adding the folder to the folders group places it among the library's groups.
    ASSERT_TRUE(library->foldersGroup()->orderedSubgroups()->addObject(stamps).ok());
    const QString folderUID = stamps->uid();
    ASSERT_TRUE(manager->saveLibrary());
    manager->finishPendingOperations();
    const QVariantMap exported = exportedBackup(backupPath(QStringLiteral("out-smart.odlbackup")));
    // The export holds exactly one SmartFolderRule object, and its smartFolder value is the
    // folder's UID.
    const QVariantMap ruleObjects = entitiesOf(exported).value(QStringLiteral("SmartFolderRule")).toMap();
    ASSERT_EQ(ruleObjects.size(), 1);
    EXPECT_EQ(ruleObjects.first().toMap().value(QStringLiteral("smartFolder")), folderUID);
    // The folder's own entry also carries a copy of the rule under "rule", so the rule is written
    // twice.
    const QVariant backedUpRule = entitiesOf(exported)
                                      .value(QStringLiteral("SmartFolder"))
                                      .toMap()
                                      .value(folderUID)
                                      .toMap()
                                      .value(QStringLiteral("rule"));
    ASSERT_TRUE(backedUpRule.isValid());

    // A second backup drops the SmartFolderRule entity entirely, leaving only the folder's copy of
    // the rule.
    QVariantMap folderOnly = exported;
    QVariantMap entities = entitiesOf(folderOnly);
    entities.remove(QStringLiteral("SmartFolderRule"));
    folderOnly.insert(TDBackupEntitiesKey, entities);
    const struct {
        const char* name;
        QVariantMap backup;
        QString ruleUID;  // empty: any
    } cases[] = {
        {"as exported", exported, ruleObjects.firstKey()},
        {"rule only in the folder", folderOnly, QString()},
    };
    // Each pass restores one backup, reloads, and checks the rule, what the folder shows, and that
    // the library holds one rule object.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful restore closes the library, so a pass loads one only when none is open.
        if (!manager->library()) ASSERT_TRUE(newManager().loadLibrary().ok());
        const QString path = backupPath(QStringLiteral("in-smart.odlbackup"));
        writeBackup(path, c.backup);
        // stderr is captured so the test can show that nothing about a smart folder rule was
        // logged during the restore.
        testing::internal::CaptureStderr();
        const Outcome outcome = restore(path);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(outcome.errors.isEmpty());
        EXPECT_EQ(log.find("smart folder rule"), std::string::npos) << log;

        ASSERT_TRUE(newManager().loadLibrary().ok());
        TDLibrary* restored = manager->library();
        auto* folder = TDSmartFolder::from(restored->smartFolderWithUID(folderUID));
        ASSERT_TRUE(folder);
        ASSERT_TRUE(folder->rule());
        // The restored rule, archived again, must equal the value the backup held.
        EXPECT_EQ(QVariant(*TRArchivedRuleData(*folder->rule())), backedUpRule);
        QStringList shown;
        // Only "Buy stamps" contains "stamps", so the folder must show that task alone.
        for (platform::ManagedObject* task : folder->objects(QStringLiteral("tasks")))
            shown.append(TDTask::from(task)->title());
        EXPECT_EQ(shown, QStringList{QStringLiteral("Buy stamps")});
        // Exactly one SmartFolderRule object must exist, and it must be the one the folder points
        // to.
        const auto rules = restored->fetch(QStringLiteral("SmartFolderRule"));
        ASSERT_TRUE(rules.ok());
        ASSERT_EQ(rules->size(), 1);
        EXPECT_EQ(rules->first(), folder->object(QStringLiteral("smartFolderRule")));
        // When the backup held the rule object, its UID is kept; when it did not, any UID is
        // accepted.
        if (!c.ruleUID.isEmpty()) EXPECT_EQ(rules->first()->value(QStringLiteral("uid")), c.ruleUID);
        // The library validates, and the repair reports zero changes.
        EXPECT_TRUE(TDValidateLibrary(restored));
        EXPECT_EQ(TDFixLibrary(restored), 0u);
    }
}

// A backup of an older library version restores, and Info.plist then states the current version.
TEST_F(LibraryBackupTest, AnOlderBackupKeepsItsVersionWhileInfoSaysTheStoreIsCurrent) {
    ASSERT_TRUE(createFixtureLibrary());
    QVariantMap backup = exportedBackup(backupPath(QStringLiteral("out-old.odlbackup")));
    // Version 0.95 is below the current 1.0, and the saved date is removed from the backup.
    backup.insert(TDBackupLibraryVersionKey, 0.95);
    backup.remove(TDBackupSavedDateKey);
    const QString path = backupPath(QStringLiteral("in-old.odlbackup"));
    writeBackup(path, backup);
    const Outcome outcome = restore(path);
    ASSERT_TRUE(outcome.errors.isEmpty());
    const QVariantMap info =
        platform::readPropertyListFile(QDir(packagePath()).filePath(QStringLiteral("Info.plist")))->toMap();
    // Info.plist states 1.0 rather than the backup's 0.95, and carries no saved date because the
    // backup had none.
    EXPECT_EQ(info.value(TDBackupLibraryVersionKey).toDouble(), 1.0);
    EXPECT_FALSE(info.contains(TDBackupSavedDateKey));
    const auto loaded = newManager().loadLibrary();
    ASSERT_TRUE(loaded.ok()) << loaded.error().detailedDescription().toStdString();
}

// 1.00001 is newer than 1.0 at the fifth decimal and is refused, while 1.000001 matches 1.0 to
// five decimals and restores.
TEST_F(LibraryBackupTest, VersionsAreComparedAtFiveDecimals) {
    ASSERT_TRUE(createFixtureLibrary());
    QVariantMap backup = exportedBackup(backupPath(QStringLiteral("out-v.odlbackup")));
    backup.insert(TDBackupLibraryVersionKey, 1.00001);
    writeBackup(backupPath(QStringLiteral("in-newer.odlbackup")), backup);
    const Outcome newer = restore(backupPath(QStringLiteral("in-newer.odlbackup")));
    // A refused newer backup reports one error with code 101, the file's name in the recovery
    // suggestion, and the library left open.
    ASSERT_EQ(newer.errors.size(), 1);
    EXPECT_EQ(newer.errors.first().code, 101);
    EXPECT_EQ(newer.errors.first().description, QStringLiteral("Can not restore from backup"));
    EXPECT_EQ(
        newer.errors.first().recoverySuggestion,
        QStringLiteral(
            "The backup file 'in-newer.odlbackup' was created from a newer version of the application."));
    EXPECT_NE(manager->library(), nullptr);

    backup.insert(TDBackupLibraryVersionKey, 1.000001);
    writeBackup(backupPath(QStringLiteral("in-same.odlbackup")), backup);
    EXPECT_EQ(restore(backupPath(QStringLiteral("in-same.odlbackup"))).finished, 1);
}

// Each malformed backup must be refused with one error, leave the library open and leave no
// leftovers; afterwards the store file must be byte-identical.
TEST_F(LibraryBackupTest, BrokenBackupsAreRefusedWithTheLibraryUntouched) {
    ASSERT_TRUE(createFixtureLibrary());
    const QString goodPath = backupPath(QStringLiteral("out-good.odlbackup"));
    const QVariantMap good = exportedBackup(goodPath);
    QFile goodFile(goodPath);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    // A compressed copy of the good export is the base for the cut and corrupted gzip cases.
    const QByteArray goodGzip = *gzipCompressedData(goodBytes);
    const QVariantMap entities = entitiesOf(good);
    // The first task's UID is the target of the single-task edits below.
    const QString someTask = entities.value(QStringLiteral("Task")).toMap().firstKey();

    // Copies the good root dictionary, applies one edit and serialises it as a property list.
    const auto edited = [&](const std::function<void(QVariantMap&)>& edit) {
        QVariantMap copy = good;
        edit(copy);
        return *platform::writePropertyList(copy);
    };
    // Edits only the Entities dictionary and writes it back into the root.
    const auto editedEntities = [&](const std::function<void(QVariantMap&)>& edit) {
        return edited([&](QVariantMap& root) {
            QVariantMap e = entitiesOf(root);
            edit(e);
            root.insert(TDBackupEntitiesKey, e);
        });
    };
    // Sets one key on someTask, keeping every other value as exported.
    const auto editedTask = [&](const QString& key, const QVariant& value) {
        return editedEntities([&](QVariantMap& e) {
            QVariantMap tasks = e.value(QStringLiteral("Task")).toMap();
            QVariantMap task = tasks.value(someTask).toMap();
            task.insert(key, value);
            tasks.insert(someTask, task);
            e.insert(QStringLiteral("Task"), tasks);
        });
    };

    // Each case is a name and the exact bytes written to the backup file; names starting with
    // "gzip" get a .gz suffix later.
    QList<QPair<QString, QByteArray>> cases = {
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("not xml"), QByteArray("hello")},
        {QStringLiteral("binary garbage"), QByteArray("bplist00\x01\x02", 10)},
        {QStringLiteral("root is an array"), *platform::writePropertyList(QVariantList{good})},
        {QStringLiteral("unknown root key"),
         edited([](QVariantMap& r) { r.insert(QStringLiteral("Extra"), 1); })},
        {QStringLiteral("version is text"),
         edited([](QVariantMap& r) { r.insert(TDBackupLibraryVersionKey, QStringLiteral("1.0")); })},
        {QStringLiteral("version negative"),
         edited([](QVariantMap& r) { r.insert(TDBackupLibraryVersionKey, -1.0); })},
        {QStringLiteral("version missing"),
         edited([](QVariantMap& r) { r.remove(TDBackupLibraryVersionKey); })},
        {QStringLiteral("entities missing"), edited([](QVariantMap& r) { r.remove(TDBackupEntitiesKey); })},
        {QStringLiteral("entities an array"),
         edited([](QVariantMap& r) { r.insert(TDBackupEntitiesKey, QVariantList()); })},
        {QStringLiteral("saved date is text"),
         edited([](QVariantMap& r) { r.insert(TDBackupSavedDateKey, QStringLiteral("today")); })},
        {QStringLiteral("no library"),
         editedEntities([](QVariantMap& e) { e.remove(QStringLiteral("Library")); })},
        {QStringLiteral("two libraries"), editedEntities([](QVariantMap& e) {
             QVariantMap libraries = e.value(QStringLiteral("Library")).toMap();
             // A second Library object beside the one that was exported.
             libraries.insert(QStringLiteral("0000000000000001"), QVariantMap());
             e.insert(QStringLiteral("Library"), libraries);
         })},
        {QStringLiteral("unknown entity"), editedEntities([](QVariantMap& e) {
             // An entity name the object model does not define.
             e.insert(QStringLiteral("Gadget"), QVariantMap{{QStringLiteral("A"), QVariantMap()}});
         })},
        {QStringLiteral("objects not a dictionary"),
         editedEntities([](QVariantMap& e) { e.insert(QStringLiteral("Task"), QVariantList{1}); })},
        {QStringLiteral("object not a dictionary"), editedEntities([&](QVariantMap& e) {
             QVariantMap tasks = e.value(QStringLiteral("Task")).toMap();
             tasks.insert(someTask, QStringLiteral("task"));
             e.insert(QStringLiteral("Task"), tasks);
         })},
        {QStringLiteral("uid disagrees"),
         editedTask(QStringLiteral("uid"), QStringLiteral("FFFFFFFFFFFFFFFF"))},
        {QStringLiteral("uid used twice"), editedEntities([&](QVariantMap& e) {
             QVariantMap tags = e.value(QStringLiteral("Tag")).toMap();
             // someTask's UID is reused under Tag, so one UID appears under two entities.
             tags.insert(someTask, QVariantMap());
             e.insert(QStringLiteral("Tag"), tags);
         })},
        {QStringLiteral("title a number"), editedTask(QStringLiteral("title"), 12)},
        {QStringLiteral("priority text"), editedTask(QStringLiteral("priority"), QStringLiteral("high"))},
        {QStringLiteral("due date a number"), editedTask(QStringLiteral("dueDate"), 3.5)},
        {QStringLiteral("subtasks not a list"), editedTask(QStringLiteral("subtasks"), QStringLiteral("A"))},
        {QStringLiteral("tags of numbers"), editedTask(QStringLiteral("tags"), QVariantList{1, 2})},
    };
    // XML truncated after 1 byte, after 20 bytes, at a third, at half, and 12 bytes short of the
    // end.
    for (const qsizetype cut :
         {qsizetype(1), qsizetype(20), goodBytes.size() / 3, goodBytes.size() / 2, goodBytes.size() - 12})
        cases.append({QStringLiteral("xml cut at %1").arg(cut), goodBytes.left(cut)});
    // Gzip truncated at i twelfths of its length, for i from 1 to 11.
    for (int i = 1; i < 12; ++i)
        cases.append({QStringLiteral("gzip cut %1").arg(i), goodGzip.left(goodGzip.size() * i / 12)});
    // The byte in the middle of the gzip stream is XORed with 0x55, corrupting it without changing
    // its length.
    QByteArray flipped = goodGzip;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    cases.append({QStringLiteral("gzip corrupt"), flipped});

    // The store file's bytes before any restore are the reference for the final check.
    const QByteArray storeBefore = [&] {
        QFile store(manager->storePath());
        store.open(QIODevice::ReadOnly);
        return store.readAll();
    }();
    int n = 0;
    for (const auto& [name, bytes] : cases) {
        // The file name must end in .gz for the gzip cases, so the name prefix decides the suffix.
        const bool gzip = name.startsWith(QLatin1String("gzip"));
        const QString path = backupPath(
            QStringLiteral("in-%1.odlbackup%2").arg(++n).arg(gzip ? QStringLiteral(".gz") : QString()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The manager's delegate is cleared on every pass; the Outcome is taken from a separate
        // recorder.
        delegate.errors.clear();
        const Outcome outcome = restore(path);
        // Every case must end unfinished with one error of code 200 and the same description, the
        // library still open and nothing left beside it.
        EXPECT_EQ(outcome.finished, 0) << name.toStdString();
        ASSERT_EQ(outcome.errors.size(), 1) << name.toStdString();
        EXPECT_EQ(outcome.errors.first().code, 200) << name.toStdString();
        EXPECT_EQ(outcome.errors.first().description, QStringLiteral("Could not restore from backup"));
        EXPECT_NE(manager->library(), nullptr) << name.toStdString();
        EXPECT_EQ(strayItems(), QStringList()) << name.toStdString();
    }
    QFile store(manager->storePath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    // No refused restore may have written to the store.
    EXPECT_EQ(store.readAll(), storeBefore);
    // Reloading without saving shows that the stored entities still equal the good export.
    manager->closeDiscardingChanges();
    ASSERT_TRUE(newManager().loadLibrary().ok());
    QVariantMap after = exportedBackup(backupPath(QStringLiteral("out-after.odlbackup")));
    EXPECT_EQ(entitiesOf(after), entities);
}

// A value read whole is bounded, in a plain backup as in what a compressed one inflates to; the file's
// size is not.
TEST_F(LibraryBackupTest, TheBoundOfAValueAppliesToPlainAndCompressedBackupsAlike) {
    // A value bound is checked against single values, not the file's size, both in a plain file
    // and in what a gzip file inflates to.
    ASSERT_TRUE(createFixtureLibrary());
    const QString plainPath = backupPath(QStringLiteral("out-cap.odlbackup"));
    exportedBackup(plainPath);
    QFile plain(plainPath);
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    const QByteArray bytes = plain.readAll();
    const QString gzPath = backupPath(QStringLiteral("out-cap.odlbackup.gz"));
    QFile gz(gzPath);
    ASSERT_TRUE(gz.open(QIODevice::WriteOnly));
    gz.write(*gzipCompressedData(bytes));
    gz.close();
    const auto model = TDLibraryObjectModel();
    // The first limit is the bound on a single value, as the refusal text below shows.
    const auto problem = [&](const QString& path, const TDLibraryBackupLimits& limits) {
        return TDReadLibraryBackupSummary(path, **model, limits).problem;
    };
    for (const QString& path : {plainPath, gzPath}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(problem(path, {}).ok());
        // The whole file is many times the bound: only a value larger than it is refused.
        EXPECT_TRUE(problem(path, {qsizetype(bytes.size() / 4), 1 << 20}).ok());
        // A bound of 32 bytes is exceeded by some value and is refused with that size in the
        // description.
        const Status refused = problem(path, {32, 1 << 20});
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(refused.error().description.contains(QStringLiteral("takes more than 32 bytes")))
            << refused.error().description.toStdString();
    }
}

// A restore cancelled from its own progress callback must report neither success nor an error.
TEST_F(LibraryBackupTest, ACancelledRestoreLeavesThePreviousLibraryAndNoTemporaryPackage) {
    ASSERT_TRUE(createFixtureLibrary());
    const QString path = backupPath(QStringLiteral("in-cancel.odlbackup"));
    exportedBackup(path);
    testsupport::RecordingOperationDelegate recorder;
    auto restore = std::make_shared<TDPropertyListLibraryRestoreOperation>(path, packagePath());
    restore->setLibraryManager(manager.get());
    restore->setDelegate(&recorder);
    // The handler cancels on the first progress report; restore is captured by reference so the
    // lambda reaches the shared pointer.
    restore->setProgressHandler([&restore](qint64, qint64) { restore->cancel(); });
    restore->start();
    // Cancelled, the restore calls neither finished nor an error, the library stays open, and no
    // temporary package is left.
    EXPECT_EQ(recorder.finished.load(), 0);
    EXPECT_TRUE(recorder.errors.isEmpty());
    EXPECT_NE(manager->library(), nullptr);
    EXPECT_EQ(strayItems(), QStringList());
}

// Backup file names made at the given UTC times.
QStringList namesAt(const QList<QDateTime>& times) {
    QStringList names;
    for (const QDateTime& time : times) names.append(TDBackupFileName(time) + QStringLiteral(".gz"));
    return names;
}

// Two backups a day for ten days, oldest first, are pruned to the rolling set.
TEST(LibraryBackupPruningTest, TwoBackupsOnEachOfTenDaysKeepTheLatestDaysAndTheNewestFive) {
    QList<QDateTime> times;
    const QDate today(2026, 12, 9);
    // Day counts down from 9, so names 0 and 1 are nine days ago and names 18 and 19 are today, at
    // 10:00 and 10:05.
    for (int day = 9; day >= 0; --day)
        for (const QTime& time : {QTime(10, 0), QTime(10, 5)})
            times.append(QDateTime(today.addDays(-day), time, QTimeZone::utc()));
    const QStringList names = namesAt(times);
    QStringList expected;
    // The newest five are names 15 to 19; the seven days before today's each keep their last name,
    // which adds indices 5, 7, 9, 11 and 13 (day 7 ago gives (9 - 7) * 2 + 1 = 5), for ten names
    // in all.
    for (int day = 7; day >= 2; --day) expected.append(names.at((9 - day) * 2 + 1));
    expected.append(names.mid(16));
    EXPECT_EQ(TDLibraryBackupOrganizeOperation::backupNamesToKeep(names), expected);
    EXPECT_EQ(expected.size(), 10);
    // An empty list keeps nothing, and three names, fewer than five, are all kept.
    EXPECT_EQ(TDLibraryBackupOrganizeOperation::backupNamesToKeep({}), QStringList());
    EXPECT_EQ(TDLibraryBackupOrganizeOperation::backupNamesToKeep(names.mid(0, 3)), names.mid(0, 3));
}

// File names use UTC, so two backups made during the repeated local hour still sort in the order
// they were made.
TEST(LibraryBackupPruningTest, NamesAreStampedInUtcSoTheRepeatedHourKeepsTheirOrder) {
    // 2026-10-25 in Berlin: 02:30 summer time, then 02:10 winter time, 40 minutes later.
    const QDateTime first(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc());
    // The second backup is 40 minutes after the first.
    const QDateTime second = first.addSecs(40 * 60);
    // Under the process's local zone the later instant reads as an earlier local time, which is
    // the case the test needs.
    ASSERT_GT(first.toLocalTime().time(), second.toLocalTime().time());
    EXPECT_LT(TDBackupFileName(first), TDBackupFileName(second));
    // The name is "backup-", the UTC date, the time as hours, minutes and seconds, then
    // milliseconds and ".odlbackup".
    EXPECT_EQ(TDBackupFileName(first), QStringLiteral("backup-2026-10-25-003000.000.odlbackup"));
    // The day of a backup is its UTC day.
    const QDateTime lateBerlin(QDate(2026, 12, 10), QTime(0, 30), QTimeZone(QByteArray("Europe/Berlin")));
    // Characters 7 to 16 are the date after "backup-"; 00:30 in Berlin in winter is 23:30 UTC on
    // the previous day.
    EXPECT_EQ(TDBackupFileName(lateBerlin).mid(7, 10), QStringLiteral("2026-12-09"));
}

// Fourteen days of saves, each followed by a pruning, must leave exactly the rolling set and a
// Latest link.
TEST_F(LibraryBackupTest, AFortnightOfSavesKeepsExactlyTheRollingSet) {
    const QString folder = QDir(packagePath()).filePath(TDBackupFolderName);
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto touch = [&](const QString& name) {
        writeFile(QDir(folder).filePath(name), wholeBackupBytes(true));
    };
    // notes.txt and a name starting with a capital B do not match the backup pattern and must
    // survive pruning.
    touch(QStringLiteral("notes.txt"));
    touch(QStringLiteral("Backup-capital.odlbackup.gz"));
    clock->setNow(QDateTime(QDate(2026, 11, 20), QTime(7, 0), QTimeZone::utc()));
    QStringList made;
    for (int day = 0; day < 14; ++day) {
        // Saves every 3 hours from 07:00 to 22:00, but none on the 5th and 9th day.
        for (int save = 0; save < 6; ++save) {
            if (day != 4 && day != 8) {
                const QString name = TDBackupFileName(clock->now()) + QStringLiteral(".gz");
                touch(name);
                made.append(name);
                // Pruning runs after every save, as it would after each real save.
                TDLibraryBackupOrganizeOperation(packagePath()).start();
            }
            clock->advanceSeconds(3 * 3600);
        }
        // Six steps of 3 hours from 07:00 end at 01:00 the next day, so the time is set back to
        // 07:00 on that new date.
        clock->setNow(QDateTime(clock->now().date(), QTime(7, 0), QTimeZone::utc()));
    }
    // The 5 newest (all of the last day, which had 6), and the last of each of the 7 latest days before
    // it that had backups: days 13..7, skipping day 8, reach back to day 5.
    QStringList expected;
    for (int day : {5, 6, 7, 9, 10, 11, 12}) {
        // The count of days with backups before this one: day 9 skips days 4 and 8, so 9 - 1 - 1 =
        // 7, and its last backup is made[7 * 6 + 5] = made[47].
        const int madeBefore = day - (day > 4) - (day > 8);
        expected.append(made.at(madeBefore * 6 + 5));
    }
    // The five newest names are the last five of the fourteen days' saves.
    expected.append(made.mid(made.size() - 5));
    // The Latest link and the two foreign files are removed from the listing before it is
    // compared.
    QStringList present = QDir(folder).entryList(QDir::Files | QDir::System);
    present.removeAll(TDLatestBackupLinkName);
    present.removeAll(QStringLiteral("notes.txt"));
    present.removeAll(QStringLiteral("Backup-capital.odlbackup.gz"));
    EXPECT_EQ(present, expected);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("notes.txt"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Backup-capital.odlbackup.gz"))));
    // The Latest link is relative and follows the package when it moves.
    const QFileInfo link(QDir(folder).filePath(TDLatestBackupLinkName));
    // The link must resolve to the last backup made.
    EXPECT_EQ(link.symLinkTarget(), QDir(folder).filePath(made.last()));
    // After the package is renamed the link still resolves, so its target is stored relative to
    // the folder.
    const QString moved = QDir(tempPath()).filePath(QStringLiteral("Moved.odllibrary"));
    ASSERT_TRUE(QDir().rename(packagePath(), moved));
    EXPECT_TRUE(
        QFileInfo(QDir(moved).filePath(TDBackupFolderName + QStringLiteral("/") + TDLatestBackupLinkName))
            .exists());
}

// A backup killed while exported or compressed leaves a temporary file, and a whole uncompressed one
// when killed between the two: the next pruning removes the temporary files and never links to one.
TEST_F(LibraryBackupTest, LeftoversOfAKilledBackupAreRemovedAndNeverLinked) {
    // A finished compressed backup, a whole uncompressed one, and two temporary files with random
    // suffixes are left as a killed backup would leave them.
    const QDir folder(QDir(packagePath()).filePath(TDBackupFolderName));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QDateTime first(QDate(2026, 12, 9), QTime(8, 0), QTimeZone::utc());
    const QString finished = TDBackupFileName(first) + QStringLiteral(".gz");
    const QString uncompressed = TDBackupFileName(first.addSecs(60));
    // A compression temporary: the uncompressed name plus ".gz." and a random suffix.
    const QString halfCompressed = uncompressed + QStringLiteral(".gz.Ab12Cd");
    // An export temporary: a backup name one minute later plus a random suffix.
    const QString halfExported = TDBackupFileName(first.addSecs(120)) + QStringLiteral(".Xy98Zw");
    writeFile(folder.filePath(finished), wholeBackupBytes(true));
    writeFile(folder.filePath(uncompressed), wholeBackupBytes(false));
    for (const QString& name : {halfCompressed, halfExported}) writeFile(folder.filePath(name), "x");
    TDLibraryBackupOrganizeOperation(packagePath()).start();
    // Both temporaries are removed; the listing is sorted by name.
    EXPECT_EQ(folder.entryList({QStringLiteral("backup-*")}, QDir::Files, QDir::Name),
              (QStringList{finished, uncompressed}));
    // The newer backup whose compression failed is kept, but the compressed link names a compressed one.
    EXPECT_EQ(QFileInfo(folder.filePath(TDLatestBackupLinkName)).symLinkTarget(), folder.filePath(finished));

    // With only uncompressed backups left, no link claims one.
    ASSERT_TRUE(QFile::remove(folder.filePath(finished)));
    TDLibraryBackupOrganizeOperation(packagePath()).start();
    EXPECT_FALSE(QFileInfo(folder.filePath(TDLatestBackupLinkName)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(uncompressed)));
}

// Backups cut short or emptied (as a full disk left them with an earlier version) are never kept nor
// linked: the newest that reads back is Latest, and older whole ones take the places of the bad ones.
TEST_F(LibraryBackupTest, PruningNeverKeepsNorLinksABackupThatDoesNotReadBack) {
    // Seven readable backups plus eleven newer unreadable ones are pruned.
    const QDir folder(QDir(packagePath()).filePath(TDBackupFolderName));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QDateTime first(QDate(2026, 12, 9), QTime(8, 0), QTimeZone::utc());
    QStringList whole;
    // Seven whole compressed backups one minute apart, all on one day.
    for (int i = 0; i < 7; ++i) {
        const QString name = TDBackupFileName(first.addSecs(60 * i)) + QStringLiteral(".gz");
        writeFile(folder.filePath(name), wholeBackupBytes(true));
        whole.append(name);
    }
    const QByteArray compressed = wholeBackupBytes(true);
    const QByteArray plain = wholeBackupBytes(false);
    // The trailer's checksum or stated length changed by one (its low byte is first).
    const auto trailerChanged = [&](qsizetype fromEnd, char by) {
        QByteArray changed = compressed;
        changed[changed.size() - fromEnd] = char(changed.at(changed.size() - fromEnd) + by);
        return changed;
    };
    // Each bad file is a name suffix with its bytes; none of them may be kept or linked.
    const QList<QPair<const char*, QByteArray>> bad = {
        {".gz", QByteArray()},                            // empty
        {".gz", compressed.left(compressed.size() - 6)},  // cut short before its checksum
        {".gz", compressed.left(10) + QByteArray(compressed.size() - 10, 'x')},  // damaged
        {".gz", compressed + "trailing"},                             // more than one backup's bytes
        {".gz", compressed + compressed.right(8)},                    // the same, ending as a trailer ends
        {".gz", trailerChanged(8, 1)},                                // wrong checksum
        {".gz", trailerChanged(4, -1)},                               // states a length too short
        {".gz", trailerChanged(4, 1)},                                // states a length too long
        {".gz", *gzipCompressedData(plain.left(plain.size() - 12))},  // an export cut short, compressed
        {"", plain.left(plain.size() - 12)},                          // the same, uncompressed
        {"", QByteArray()},
    };
    QStringList unreadable;
    for (qsizetype i = 0; i < bad.size(); ++i) {
        // The bad files are an hour newer than the whole ones, one minute apart, so they would be
        // the newest if they counted.
        const QString name =
            TDBackupFileName(first.addSecs(3600 + 60 * i)) + QString::fromLatin1(bad.at(i).first);
        writeFile(folder.filePath(name), bad.at(i).second);
        unreadable.append(name);
    }
    TDLibraryBackupOrganizeOperation(packagePath()).start();
    // The bad files are removed, and of the seven whole ones the newest five remain, so the first
    // two are pruned.
    EXPECT_EQ(folder.entryList({QStringLiteral("backup-*")}, QDir::Files, QDir::Name), whole.mid(2));
    // Latest names the newest backup that reads back, not any newer unreadable file.
    EXPECT_EQ(QFileInfo(folder.filePath(TDLatestBackupLinkName)).symLinkTarget(),
              folder.filePath(whole.last()));

    // With no backup that reads back, no link is left pointing at an unreadable one.
    for (const QString& name : whole.mid(2)) writeFile(folder.filePath(name), QByteArray());
    TDLibraryBackupOrganizeOperation(packagePath()).start();
    EXPECT_EQ(folder.entryList({QStringLiteral("backup-*")}, QDir::Files), QStringList());
    EXPECT_FALSE(QFileInfo(folder.filePath(TDLatestBackupLinkName)).isSymLink());
}

// The link to the newest backup is renamed over the old one: at no moment is the name missing, so a
// pruning killed half-way leaves a link. The folder's own events show every step the name went through.
TEST_F(LibraryBackupTest, TheLatestLinkIsReplacedInOneStepAndNeverMissing) {
    // A rename is watched with inotify to show that the Latest link is replaced in one step.
    const QDir folder(QDir(packagePath()).filePath(TDBackupFolderName));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QDateTime first(QDate(2026, 12, 9), QTime(8, 0), QTimeZone::utc());
    const QString older = TDBackupFileName(first) + QStringLiteral(".gz");
    const QString newer = TDBackupFileName(first.addSecs(60)) + QStringLiteral(".gz");
    // The first pruning creates the link to the older backup before any watch is set.
    writeFile(folder.filePath(older), wholeBackupBytes(true));
    TDLibraryBackupOrganizeOperation(packagePath()).start();
    ASSERT_EQ(QFileInfo(folder.filePath(TDLatestBackupLinkName)).symLinkTarget(), folder.filePath(older));
    writeFile(folder.filePath(newer), wholeBackupBytes(true));

    // Non-blocking, so read() returns -1 once the queued events are drained, which ends the loop
    // below.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // Only creation, deletion and both halves of a rename are watched in the folder.
    ASSERT_GE(::inotify_add_watch(watcher, QFile::encodeName(folder.path()).constData(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
              0);
    TDLibraryBackupOrganizeOperation(packagePath()).start();
    QList<uint32_t> linkEvents;
    // The buffer is aligned for inotify_event so events can be read from it in place.
    alignas(inotify_event) char buffer[16 * 1024];
    for (ssize_t length; (length = ::read(watcher, buffer, sizeof buffer)) > 0;) {
        // Events are packed with variable-length names, so each step skips the header plus len
        // bytes.
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Only events that carry the link's own name are kept, masked to the four watched
            // kinds.
            if (event->len > 0 && QFile::decodeName(event->name) == TDLatestBackupLinkName)
                linkEvents.append(event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO));
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watcher);
    // The link's name sees a single rename into place: it is never deleted or created directly, so
    // it is never missing.
    EXPECT_EQ(linkEvents, QList<uint32_t>{IN_MOVED_TO});
    EXPECT_EQ(QFileInfo(folder.filePath(TDLatestBackupLinkName)).symLinkTarget(), folder.filePath(newer));
    // The link's temporary name is gone.
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              3);
}

// Creating the fixture saves the library, and that save must leave only compressed backups and a
// Latest link to the newest one.
TEST_F(LibraryBackupTest, EverySaveEndsWithACompressedBackupAndTheLatestLink) {
    ASSERT_TRUE(createFixtureLibrary());
    const QDir folder(QDir(packagePath()).filePath(TDBackupFolderName));
    const QStringList backups = folder.entryList({QStringLiteral("backup-*")}, QDir::Files);
    ASSERT_FALSE(backups.isEmpty());
    for (const QString& name : backups)
        EXPECT_TRUE(name.endsWith(QLatin1String(".odlbackup.gz"))) << name.toStdString();
    const QFileInfo link(folder.filePath(TDLatestBackupLinkName));
    ASSERT_TRUE(link.isSymLink());
    // Names sort by their UTC stamp, so the last name is the newest backup.
    EXPECT_EQ(link.symLinkTarget(), folder.filePath(backups.last()));
    const auto model = TDLibraryObjectModel();
    const Status read = TDReadLibraryBackupSummary(link.symLinkTarget(), **model).problem;
    ASSERT_TRUE(read.ok()) << read.error().description.toStdString();
    // With hidden and system files listed, only the backups and the link are present, so no
    // temporary is left.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), backups.size() + 1);
}

// A second request while a backup chain is still queued adds nothing, so the queue never holds two
// chains.
TEST_F(LibraryBackupTest, ASaveWhileAChainIsQueuedQueuesNoOtherChain) {
    ASSERT_TRUE(createFixtureLibrary());
    platform::OperationQueue* queue = manager->exportOperationQueue();
    // A suspended queue keeps the operations queued so they can be counted.
    queue->setSuspended(true);
    manager->savePropertyListBackup();
    // One backup chain is two queued operations.
    EXPECT_EQ(queue->operationCount(), 2);
    manager->savePropertyListBackup();
    EXPECT_EQ(queue->operationCount(), 2);
    queue->setSuspended(false);
    manager->finishPendingOperations();
    manager->savePropertyListBackup();
    // After the queue drains, a new save may have queued a chain or finished it, so the count is
    // only checked to be a whole number of chains.
    EXPECT_EQ(queue->operationCount() % 2, 0);
    manager->finishPendingOperations();
}

// The progress model refuses unsupported files, reports a failed restore through the delegate or
// keeps it for the caller, and announces a finished restore.
TEST_F(LibraryBackupTest, TheProgressModelTellsHowTheRestoreEnded) {
    ASSERT_TRUE(createFixtureLibrary());
    testsupport::ScriptedAlertPrompter prompter;
    TDImportProgress progress(*manager, prompter);
    // A .txt path is refused before any restore begins, and no progress is shown.
    EXPECT_FALSE(progress.restoreLibraryFromBackupAtPath(backupPath(QStringLiteral("in-x.txt"))));
    EXPECT_FALSE(progress.isShown());

    const QString bad = backupPath(QStringLiteral("in-bad.odlbackup"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("nope");
    file.close();
    // A malformed .odlbackup is accepted for a restore, which then fails in the background.
    ASSERT_TRUE(progress.restoreLibraryFromBackupAtPath(bad));
    EXPECT_TRUE(progress.isShown());
    EXPECT_EQ(progress.headerText(), QStringLiteral("Restoring from backup..."));
    // The progress hides when the restore ends; the failure reaches the manager's delegate with
    // code 200, and the prompter shows nothing.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !progress.isShown(); }));
    ASSERT_EQ(delegate.errors.size(), 1);
    EXPECT_EQ(delegate.errors.first().first.code, 200);
    EXPECT_TRUE(prompter.shown.isEmpty());

    // Left to the caller, the failure is kept with its reason and presented to no one.
    ASSERT_TRUE(progress.restoreLibraryFromBackupAtPath(bad, TDRestoreFailureTelling::LeftToCaller));
    progress.waitUntilRestoreHasEnded();
    EXPECT_EQ(delegate.errors.size(), 1);
    ASSERT_TRUE(progress.restoreError());
    EXPECT_EQ(progress.restoreError()->code, 200);
    EXPECT_FALSE(progress.restoreError()->userInfo.value(TDRestoreFailureReasonKey).toString().isEmpty());
    EXPECT_FALSE(progress.isShown());

    const QString good = backupPath(QStringLiteral("in-good.odlbackup"));
    exportedBackup(good);
    // A good backup ends with an alert saying the old library went to the Trash, and clears the
    // kept error.
    ASSERT_TRUE(progress.restoreLibraryFromBackupAtPath(good));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !prompter.shown.isEmpty(); }));
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Finished restoring library"));
    EXPECT_EQ(prompter.shown.first().informativeText,
              QStringLiteral("Your old library was moved to the Trash."));
    EXPECT_FALSE(progress.isShown());
    EXPECT_FALSE(progress.restoreError());
}

// A restore cancelled while it builds (as a quit cancels it), or whose progress goes while it runs (as
// the program ends), ends without a word and leaves the old package whole, nothing beside it.
TEST_F(LibraryBackupTest, ARestoreCancelledOrLeftRunningEndsQuietlyWithTheOldPackageWhole) {
    // A restore cancelled after it starts building, or whose progress object is destroyed while it
    // runs, must leave the old package and its library unchanged.
    ASSERT_TRUE(createFixtureLibrary());
    const QString backup = backupPath(QStringLiteral("in-stopped.odlbackup"));
    exportedBackup(backup);
    // The library's UID and task titles are the reference for the unchanged library.
    const QString uid = manager->library()->uid();
    const QStringList titles = [this] {
        QStringList all;
        for (TDTask* task : manager->library()->allTasks()) all.append(task->title());
        return all;
    }();
    ASSERT_FALSE(titles.isEmpty());
    // A restored package would come without it, the old one in the Trash.
    const QString marker = QDir(packagePath()).filePath(QStringLiteral("old package.txt"));
    writeFile(marker, "old");

    // One pass cancels through the progress model, the other destroys the progress object while
    // the restore runs.
    for (const bool destroyWhileRunning : {false, true}) {
        SCOPED_TRACE(destroyWhileRunning ? "progress destroyed" : "cancelled");
        testsupport::ScriptedAlertPrompter prompter;
        auto progress = std::make_unique<TDImportProgress>(*manager, prompter);
        bool cancelled = false;
        TDImportProgress* watched = progress.get();
        // Cancels once, the first time the model reports a positive maximum, which is when the
        // objects are being built.
        QObject::connect(watched, &TDImportProgress::changed, watched, [&cancelled, watched] {
            // The objects are being built once the restore counts them.
            if (cancelled || watched->maximum() <= 0) return;
            cancelled = true;
            watched->cancelRestore();
        });
        ASSERT_TRUE(progress->restoreLibraryFromBackupAtPath(backup));
        if (destroyWhileRunning) {
            // Destroying the progress while the restore runs must end it as quietly as a cancel.
            progress.reset();
        } else {
            progress->waitUntilRestoreHasEnded();
            EXPECT_TRUE(cancelled);
            EXPECT_FALSE(progress->isShown());
            EXPECT_FALSE(progress->restoreError());
        }
        // Neither path shows an alert, reports an error or leaves anything beside the package.
        EXPECT_TRUE(prompter.shown.isEmpty());
        EXPECT_TRUE(delegate.errors.isEmpty());
        EXPECT_EQ(strayItems(), QStringList());
        EXPECT_TRUE(QFileInfo::exists(marker));
        // The library is loaded again if the stopped restore closed it.
        if (!manager->library()) ASSERT_TRUE(manager->loadLibrary().ok());
        // The same library UID and the same task titles show the old package was kept.
        EXPECT_EQ(manager->library()->uid(), uid);
        QStringList after;
        for (TDTask* task : manager->library()->allTasks()) after.append(task->title());
        EXPECT_EQ(after, titles);
    }
}

}  // namespace
}  // namespace storetest
