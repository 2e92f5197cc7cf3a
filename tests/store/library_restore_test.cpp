// Restoring backups written by someone else, damaged object graphs, newer versions, oversized values,
// and a large library's own backups.
#include "tests/store/library_manager_fixture.h"

#include "foundation/data_additions.h"
#include "model/folder.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "model/task_lsm_classifier.h"
#include "platform/lsm/semantic_map.h"
#include "platform/plist/property_list.h"
#include "store/library_backup.h"
#include "store/library_files_aside.h"
#include "store/library_maintenance.h"
#include "store/library_maintenance_support.h"
#include "store/property_list_export_operation.h"
#include "store/property_list_library_restore_operation.h"
#include "tests/support/core/recording_operation_delegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <functional>

namespace storetest {
namespace {

const QString kMissing = QStringLiteral("00000000DEADBEEF");

// Put in place of every reference that the ReferencesToObjectsItLacks damage breaks.
class LibraryRestoreTest : public LibraryManagerTest {
public:
    // The library: Folders > "Outer" > "Inner" > list "Deep" with a task "deep task"; list "Errands"
    // with "first", "second" and "third", and "step" below "first". Saved and exported.
    void SetUp() override {
        // Each test starts from this library and its exported backup, which it then edits in
        // memory, writes out and restores through TDPropertyListLibraryRestoreOperation.
        LibraryManagerTest::SetUp();
        TDLibrary* library = createLibrary();
        ASSERT_TRUE(library);
        TDFolder* outer = library->createFolder(QStringLiteral("Outer"), library->foldersGroup());
        TDFolder* inner = library->createFolder(QStringLiteral("Inner"), outer);
        TDList* deep = library->createList(QStringLiteral("Deep"), inner);
        TDList* errands = library->createList(QStringLiteral("Errands"), library->foldersGroup());
        makeTask(QStringLiteral("deep task"), deep);
        TDTask* first = makeTask(QStringLiteral("first"), errands);
        makeTask(QStringLiteral("second"), errands);
        makeTask(QStringLiteral("third"), errands);
        TDTask* step = library->createOrphanTask();
        step->setTitle(QStringLiteral("step"));
        first->addSubtasks({step});
        // Work queued by the save is finished before the package is exported.
        ASSERT_TRUE(manager->saveLibrary());
        manager->finishPendingOperations();
        const QString exported = QDir(tempPath()).filePath(QStringLiteral("out.odlbackup"));
        std::make_shared<TDPropertyListExportOperation>(packagePath(), exported)->start();
        // The exported file is read back as a property list, and its top-level map becomes
        // `backup`, the base that each test damages or edits.
        const Result<QVariant> read = platform::readPropertyListFile(exported, 1 << 30);
        ASSERT_TRUE(read.ok());
        backup = read->toMap();
        // Sorted, this is "deep task", "first", "second", "step", "third"; each successful restore
        // must give back exactly this list.
        titles = allTitles(library);
    }

    // The task is created unattached and then appended to the list's ordered tasks; EXPECT_TRUE is
    // used because ASSERT_TRUE can only return from void functions.
    TDTask* makeTask(const QString& title, TDGroup* list) {
        TDTask* task = manager->library()->createOrphanTask();
        task->setTitle(title);
        EXPECT_TRUE(list->orderedTasks()->addObject(task).ok());
        return task;
    }

    // Deleted tasks are skipped and the result is sorted, so comparisons ignore the order of
    // allTasks; duplicates are kept, so a task restored twice would make the lists differ.
    static QStringList allTitles(TDLibrary* library) {
        QStringList all;
        for (TDTask* task : library->allTasks())
            if (!task->isDeleted()) all.append(task->title());
        all.sort();
        return all;
    }

    // The UID of the object of `entity` titled `title`.
    QString uidOf(const QString& entity, const QString& title) const {
        // The first form with a matching title wins; titles are unique in SetUp. If none matches,
        // a non-fatal failure is recorded and an empty string is returned.
        const QVariantMap objects = backup.value(TDBackupEntitiesKey).toMap().value(entity).toMap();
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            if (it.value().toMap().value(QStringLiteral("title")) == title) return it.key();
        ADD_FAILURE() << "no " << entity.toStdString() << " titled " << title.toStdString();
        return {};
    }

    // Changes the form of one object of the backup.
    void edit(const QString& entity, const QString& uid, const std::function<void(QVariantMap&)>& change) {
        // toMap hands back copies, so each level is taken out, changed and put back from the
        // innermost outward; changing only `form` would leave `backup` as it was.
        QVariantMap entities = backup.value(TDBackupEntitiesKey).toMap();
        QVariantMap objects = entities.value(entity).toMap();
        QVariantMap form = objects.value(uid).toMap();
        change(form);
        objects.insert(uid, form);
        entities.insert(entity, objects);
        backup.insert(TDBackupEntitiesKey, entities);
    }

    // Writes the current `backup` as an XML property list, gzip-compressed when `compressed` is
    // set; callers give `name` a ".gz" ending to match.
    QString write(const QString& name, bool compressed = false) const {
        const QString path = QDir(tempPath()).filePath(name);
        const Result<QByteArray> xml = platform::writePropertyList(backup);
        EXPECT_TRUE(xml.ok());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(compressed ? *gzipCompressedData(*xml) : *xml);
        return path;
    }

    // `finished` is the delegate's count of finishes, and `errors` holds each error the operation
    // reported.
    struct Outcome {
        int finished = 0;
        QList<TDError> errors;
    };

    // Default limits are used unless a test passes its own; the recorder lives only for this call,
    // so its counts are copied out once start() returns.
    Outcome restore(const QString& path, const TDLibraryBackupLimits& limits = {}) {
        testsupport::RecordingOperationDelegate recorder;
        auto operation = std::make_shared<TDPropertyListLibraryRestoreOperation>(path, packagePath());
        operation->setLibraryManager(manager.get());
        operation->setDelegate(&recorder);
        operation->setLimits(limits);
        operation->start();
        return {recorder.finished.load(), recorder.errors};
    }

    // An empty array is returned when the store can't be opened, so two reads of a missing store
    // compare equal.
    QByteArray storeBytes() const {
        QFile store(QDir(packagePath()).filePath(QStringLiteral("library.sqlite3")));
        return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
    }

    QVariantMap backup;
    QStringList titles;
};

// What a backup may hold that the program never writes.
struct Damage {
    const char* name;
    std::function<void(LibraryRestoreTest&)> apply;
};
// gtest prints a parameter through this, so failure output and test names show the damage's name
// instead of raw bytes.
void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

class HostileBackupTest : public LibraryRestoreTest, public ::testing::WithParamInterface<Damage> {};

// Every task of `tasks` hangs below the next one in a loop, and nothing else holds them.
void loopTasks(LibraryRestoreTest& t, const QStringList& titles) {
    // The tasks are found by title in the backup, so SetUp's titles must be used.
    QStringList uids;
    for (const QString& title : titles) uids.append(t.uidOf(QStringLiteral("Task"), title));
    const QString errands = t.uidOf(QStringLiteral("List"), QStringLiteral("Errands"));
    // The looped tasks are dropped from Errands so that no list holds them any longer.
    t.edit(QStringLiteral("List"), errands, [&](QVariantMap& list) {
        QVariantList kept;
        for (const QVariant& uid : list.value(QStringLiteral("tasks")).toList())
            if (!uids.contains(uid.toString())) kept.append(uid);
        list.insert(QStringLiteral("tasks"), kept);
    });
    for (qsizetype i = 0; i < uids.size(); ++i) {
        // Each task hangs below the next one, wrapping around: for first, second and third, that
        // gives first under second, second under third and third under first. With one title, the
        // task is its own parent and its own subtask.
        const QString parent = uids.at((i + 1) % uids.size());
        t.edit(QStringLiteral("Task"), uids.at(i), [&](QVariantMap& task) {
            // The list parent is removed, so the task names only a task as its parent.
            task.remove(QStringLiteral("parentList"));
            task.insert(QStringLiteral("parentTask"), parent);
        });
        // The parent's subtasks get the child as well, so both sides of the link agree, as in a
        // backup the program writes.
        t.edit(QStringLiteral("Task"), parent, [&](QVariantMap& task) {
            QVariantList subtasks = task.value(QStringLiteral("subtasks")).toList();
            subtasks.append(uids.at(i));
            task.insert(QStringLiteral("subtasks"), subtasks);
        });
    }
}

TEST_P(HostileBackupTest, RestoresIntoAValidLibraryWithEveryTaskInAList) {
    GetParam().apply(*this);
    // Each damaged backup is written gzip-compressed.
    const Outcome outcome = restore(write(QStringLiteral("hostile.odlbackup.gz"), true));
    // The error's text is built only when the assertion fails, which is when `errors` is not
    // empty.
    ASSERT_TRUE(outcome.errors.isEmpty())
        << outcome.errors.first().userInfo.value(QStringLiteral("underlyingError")).toString().toStdString();
    EXPECT_EQ(outcome.finished, 1);

    // A fresh manager loads from the package, so the checks see what the restore wrote rather than
    // state kept in memory.
    ASSERT_TRUE(newManager().loadLibrary().ok());
    TDLibrary* library = manager->library();
    EXPECT_TRUE(TDValidateLibrary(library));
    // Every task must fall in the archived or the unarchived part of the partition; a task in
    // neither would be one that no list reaches.
    const librarymaintenance::ArchivePartition partition = librarymaintenance::archivePartition(library);
    for (TDTask* task : library->allTasks())
        EXPECT_TRUE(partition.unarchived.contains(task) || partition.archived.contains(task))
            << task->title().toStdString() << " is in no list";
    // Equal sorted titles mean no task was lost or duplicated while the damage was repaired.
    EXPECT_EQ(allTitles(library), titles);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, HostileBackupTest,
    ::testing::Values(
        Damage{"TaskItsOwnParent", [](LibraryRestoreTest& t) { loopTasks(t, {QStringLiteral("second")}); }},
        Damage{"TasksInALoop",
               [](LibraryRestoreTest& t) {
                   // This makes first go under second, second under third and third under first;
                   // "step" stays under "first" as well.
                   loopTasks(t, {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
               }},
        Damage{"FoldersInsideEachOther",
               [](LibraryRestoreTest& h) {
                   // Outer and Inner are made each other's parent, and Deep stays in Inner.
                   const QString outer = h.uidOf(QStringLiteral("Folder"), QStringLiteral("Outer"));
                   const QString inner = h.uidOf(QStringLiteral("Folder"), QStringLiteral("Inner"));
                   h.edit(QStringLiteral("Folder"), outer,
                          [&](QVariantMap& folder) { folder.insert(QStringLiteral("parentGroup"), inner); });
                   h.edit(QStringLiteral("Folder"), inner, [&](QVariantMap& folder) {
                       folder.insert(
                           QStringLiteral("subgroups"),
                           QVariantList{h.uidOf(QStringLiteral("List"), QStringLiteral("Deep")), outer});
                   });
                   // Once Outer leaves the folders group, the two folders can be reached only
                   // through each other.
                   h.edit(QStringLiteral("Folder"), TDLibrary::FoldersGroupUID, [&](QVariantMap& folder) {
                       QVariantList subgroups = folder.value(QStringLiteral("subgroups")).toList();
                       subgroups.removeAll(outer);
                       folder.insert(QStringLiteral("subgroups"), subgroups);
                   });
               }},
        Damage{"ReferencesToObjectsItLacks",
               [](LibraryRestoreTest& h) {
                   const QString third = h.uidOf(QStringLiteral("Task"), QStringLiteral("third"));
                   // "third" gets a missing list parent, tag, notes and subtask all at once, while
                   // line-level references elsewhere stay intact.
                   h.edit(QStringLiteral("Task"), third, [](QVariantMap& task) {
                       task.insert(QStringLiteral("parentList"), kMissing);
                       task.insert(QStringLiteral("tags"), QVariantList{kMissing});
                       task.insert(QStringLiteral("notes"), kMissing);
                       task.insert(QStringLiteral("notesUID"), kMissing);
                       task.insert(QStringLiteral("subtasks"), QVariantList{kMissing});
                   });
                   const QString errands = h.uidOf(QStringLiteral("List"), QStringLiteral("Errands"));
                   h.edit(QStringLiteral("List"), errands, [&](QVariantMap& list) {
                       QVariantList tasks = list.value(QStringLiteral("tasks")).toList();
                       // "third" also leaves Errands, so its only list reference is the missing
                       // one.
                       tasks.removeAll(third);
                       list.insert(QStringLiteral("tasks"), tasks);
                   });
                   const QString outer = h.uidOf(QStringLiteral("Folder"), QStringLiteral("Outer"));
                   // Outer points to a missing parent and is removed from the folders group below,
                   // so the Outer > Inner > Deep chain has no valid way up.
                   h.edit(QStringLiteral("Folder"), outer, [](QVariantMap& folder) {
                       folder.insert(QStringLiteral("parentGroup"), kMissing);
                   });
                   h.edit(QStringLiteral("Folder"), TDLibrary::FoldersGroupUID, [&](QVariantMap& folder) {
                       QVariantList subgroups = folder.value(QStringLiteral("subgroups")).toList();
                       subgroups.removeAll(outer);
                       folder.insert(QStringLiteral("subgroups"), subgroups);
                   });
               }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST_F(LibraryRestoreTest, TheRestoredLibraryLearnsTagPredictionsFromItsTasksWhenItFirstOpens) {
    const QString dataPath = QDir(packagePath()).filePath(TDTaskLSMClassifier::DataFileName);
    // The manager is closed before the restore replaces the package.
    ASSERT_TRUE(manager->close().ok());
    const Outcome outcome = restore(write(QStringLiteral("plain.odlbackup.gz"), true));
    ASSERT_TRUE(outcome.errors.isEmpty());
    // The old package's predictions went with it; the backup holds none.
    EXPECT_FALSE(QFileInfo::exists(dataPath));

    ASSERT_TRUE(newManager().loadLibrary().ok());
    EXPECT_EQ(allTitles(manager->library()), titles);
    // After the first load, the file exists and can be read as a semantic map.
    const Result<platform::SemanticMap> map = platform::SemanticMap::readFromFile(dataPath);
    ASSERT_TRUE(map.ok()) << map.error().description.toStdString();
    // A known task title must score against at least one entry, so the map was learned from the
    // restored tasks.
    const auto scores = map->evaluate(QStringLiteral("deep task"), 1);
    ASSERT_TRUE(scores.ok());
    EXPECT_FALSE(scores->isEmpty());
}

TEST_F(LibraryRestoreTest, AnOlderRestoredLibraryIsUpgradedWithNothingLeftToProcessAndOneArchive) {
    // Its data is brought up to date at the first open: a library of an older program, as it claims.
    const QVariantMap libraries =
        backup.value(TDBackupEntitiesKey).toMap().value(QStringLiteral("Library")).toMap();
    // The backup holds exactly one Library form, and that form's version is lowered.
    ASSERT_EQ(libraries.size(), 1);
    edit(QStringLiteral("Library"), libraries.firstKey(),
         [](QVariantMap& form) { form.insert(QStringLiteral("version"), 0.9); });
    ASSERT_TRUE(manager->close().ok());
    ASSERT_TRUE(restore(write(QStringLiteral("older.odlbackup.gz"), true)).errors.isEmpty());

    ASSERT_TRUE(newManager().loadLibrary().ok());
    TDLibrary* library = manager->library();
    // Every restored task noted as modified would make the first save process the whole library.
    EXPECT_TRUE(library->modifiedTasks().isEmpty());
    EXPECT_TRUE(library->modifiedGroups().isEmpty());
    const QList<TDGroup*> groups = library->allGroups();
    // Exactly one special group titled "Archive" must exist; an upgrade that added a second one
    // would fail here.
    EXPECT_EQ(
        std::count_if(groups.begin(), groups.end(),
                      [](TDGroup* g) { return g->isSpecial() && g->title() == QStringLiteral("Archive"); }),
        1);
    EXPECT_EQ(allTitles(library), titles);
}

TEST_F(LibraryRestoreTest, ABackupOfANewerVersionIsRefusedAsSuchWhateverElseItHolds) {
    // A newer program may write keys and entities this one does not know.
    backup.insert(TDBackupLibraryVersionKey, 2.0);
    backup.insert(QStringLiteral("TDSomethingNew"), QStringLiteral("new"));
    QVariantMap entities = backup.value(TDBackupEntitiesKey).toMap();
    entities.insert(QStringLiteral("Gadget"),
                    QVariantMap{{QStringLiteral("0000000000000001"), QVariantMap()}});
    backup.insert(TDBackupEntitiesKey, entities);
    // The store's bytes are taken before both attempts and compared after them, so neither attempt
    // may write to it.
    const QByteArray before = storeBytes();
    // The same backup is tried plain and gzip-compressed; both must give the same single error.
    for (const bool compressed : {false, true}) {
        const Outcome outcome = restore(
            write(QStringLiteral("newer.odlbackup") + (compressed ? QStringLiteral(".gz") : QString()),
                  compressed));
        ASSERT_EQ(outcome.errors.size(), 1);
        EXPECT_EQ(outcome.errors.first().code, 101);
        EXPECT_EQ(outcome.errors.first().description, QStringLiteral("Can not restore from backup"));
        EXPECT_EQ(outcome.finished, 0);
        // The loaded library stays in place after the refusal.
        EXPECT_NE(manager->library(), nullptr);
    }
    EXPECT_EQ(storeBytes(), before);
}

TEST_F(LibraryRestoreTest, ABackupBeyondTheBoundsIsRefusedClearlyAndTheLibraryIsUntouched) {
    const QString plain = write(QStringLiteral("big.odlbackup"));
    const QString compressed = write(QStringLiteral("big.odlbackup.gz"), true);
    // The number of objects is the sum of the forms across all entities.
    const qsizetype objects = [&] {
        qsizetype count = 0;
        for (const QVariant& forms : backup.value(TDBackupEntitiesKey).toMap()) count += forms.toMap().size();
        return count;
    }();
    struct Case {
        QString path;
        TDLibraryBackupLimits limits;
        QString says;
    };
    // As the expected messages show, the first limit is a value size in bytes and the second is an
    // object count. With 12 objects, for example, a limit of 11 refuses and a limit of 12
    // restores.
    const QList<Case> cases = {
        {compressed, {1 << 20, objects - 1}, QStringLiteral("more than %1 objects").arg(objects - 1)},
        {compressed, {64, 1 << 20}, QStringLiteral("a value in it takes more than 64 bytes")},
        {plain, {64, 1 << 20}, QStringLiteral("a value in it takes more than 64 bytes")},
    };
    const QByteArray before = storeBytes();
    for (const Case& c : cases) {
        const Outcome outcome = restore(c.path, c.limits);
        ASSERT_EQ(outcome.errors.size(), 1) << c.says.toStdString();
        EXPECT_EQ(outcome.errors.first().code, 200);
        EXPECT_TRUE(outcome.errors.first().recoverySuggestion.contains(c.says))
            << outcome.errors.first().recoverySuggestion.toStdString();
        EXPECT_EQ(outcome.finished, 0);
        EXPECT_NE(manager->library(), nullptr);
    }
    // No refused case may have changed the store, even though the last restore afterwards is
    // allowed to.
    EXPECT_EQ(storeBytes(), before);
    // Within them it restores.
    EXPECT_EQ(restore(compressed, {1 << 20, objects}).finished, 1);
}

// Text that compresses as little as what a person attaches: random letters and digits.
QString incompressibleText(qsizetype length, quint32 seed) {
    // The alphabet has 64 characters, so each 6-bit group picks one character.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QRandomGenerator random(seed);
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    // Each 32-bit draw fills 5 characters from its low 30 bits. For length 12, draws happen at i =
    // 0, 5 and 10, and the last draw writes only characters 10 and 11.
    for (qsizetype i = 0; i < length; i += 5) {
        quint32 bits = random.generate();
        for (qsizetype j = i; j < std::min(length, i + 5); ++j, bits >>= 6)
            out[j] = QLatin1Char(alphabet[bits & 63]);
    }
    return text;
}

// The library's own compressed backup, larger than 64 MiB, restores whole: the file is read a piece
// at a time, so its size alone refuses nothing.
TEST_F(LibraryRestoreTest, ALargeLibrarysOwnCompressedBackupRestores) {
    // 6 notes of 15 MiB characters make 90 MiB of text. At 6 bits of randomness per character,
    // compression can shrink it to about three quarters at best, roughly 67.5 MiB, which is above
    // 64 MiB.
    constexpr qsizetype kNoteLength = 15 * 1024 * 1024;
    constexpr int kTasks = 6;
    TDList* list =
        manager->library()->createList(QStringLiteral("Scans"), manager->library()->foldersGroup());
    for (int i = 0; i < kTasks; ++i)
        makeTask(QStringLiteral("scan %1").arg(i), list)
            ->setNotesString(incompressibleText(kNoteLength, quint32(i)));
    ASSERT_TRUE(manager->saveLibrary());
    manager->finishPendingOperations();
    // The save writes the library's own backup, and the newest one is what gets restored.
    const QString own = TDNewestLibraryBackupPath(packagePath());
    ASSERT_TRUE(own.endsWith(QStringLiteral(".gz"))) << own.toStdString();
    // The file must exceed 64 MiB so that the restore is shown to read past that size.
    ASSERT_GT(QFileInfo(own).size(), qint64(64) * 1024 * 1024);

    const Outcome outcome = restore(own);
    ASSERT_TRUE(outcome.errors.isEmpty()) << outcome.errors.first().detailedDescription().toStdString();
    EXPECT_EQ(outcome.finished, 1);
    ASSERT_TRUE(newManager().loadLibrary().ok());
    int restored = 0;
    for (TDTask* task : manager->library()->allTasks()) {
        if (!task->title().startsWith(QStringLiteral("scan "))) continue;
        // The seed is taken from the title: "scan 3".mid(5) is "3", so seed 3 regenerates the same
        // note.
        EXPECT_EQ(task->notesString(), incompressibleText(kNoteLength, task->title().mid(5).toUInt()));
        ++restored;
    }
    // Only all six tasks with full notes count as a whole restore.
    EXPECT_EQ(restored, kTasks);
}

}  // namespace
}  // namespace storetest
