/*
 * Tests how a TDLibraryManager creates, opens, reopens and refuses a library package, checking the
 * package on disk, the Info.plist version keys, the emitted signals and the error codes and texts.
 * The fixture supplies newManager, createLibrary, packagePath, a settable clock and a delegate
 * that records errors and recoveries. After newManager, the tests read the fixture's manager as
 * the one it just made. The helpers hash every package file so a refused opening can be shown to
 * leave the bytes unchanged, write an Info.plist with a chosen version, and list the titles of
 * non-starter lists.
 */
#include "tests/store/library_manager_fixture.h"

#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/notifications/notification_center.h"
#include "platform/plist/property_list.h"
#include "store/library_opening_errors.h"
#include "store/library_version.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <unistd.h>

namespace storetest {
namespace {

// Every file of the package with a hash of its content, so a refused library can be shown untouched.
QMap<QString, QByteArray> packageSnapshot(const QString& package) {
    // Keys are bare file names and only top-level files are listed, so subdirectories are not
    // compared; a file that cannot be opened is left out of the map instead of failing the test.
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(package).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(QDir(package).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return files;
}

// Replaces Info.plist with an application version and, only for a valid QVariant, a
// TDLibraryVersion of whatever type is given; the ASSERT inside this void helper ends only the
// helper, not the calling test.
void writeInfoVersion(const QString& package, const QVariant& version) {
    QVariantMap info{{QStringLiteral("TDApplicationVersion"), QStringLiteral("9.9")}};
    if (version.isValid()) info.insert(QStringLiteral("TDLibraryVersion"), version);
    ASSERT_TRUE(
        platform::writePropertyListFile(QDir(package).filePath(QStringLiteral("Info.plist")), info).ok());
}

// The list is inserted into the context but not saved; a later close or save is what writes it.
platform::ManagedObject* insertList(TDLibraryManager& manager, const QString& title) {
    platform::ManagedObject* list = manager.managedObjectContext()->insertObject(QStringLiteral("List"));
    list->setValue(QStringLiteral("title"), title);
    return list;
}

// The lists every new library starts with.
bool isStarterList(const platform::ManagedObject* list) {
    // Starter lists are matched by title alone, so a user list titled Inbox would also be dropped.
    static const QStringList starter{QStringLiteral("Inbox"), QStringLiteral("Learn Ordello"),
                                     QStringLiteral("Someday")};
    return starter.contains(list->value(QStringLiteral("title")).toString());
}

QStringList listTitles(TDLibraryManager& manager) {
    QStringList titles;
    const auto lists =
        manager.managedObjectContext()->execute(platform::FetchRequest(QStringLiteral("List")));
    for (platform::ManagedObject* list : *lists)
        if (!isStarterList(list)) titles << list->value(QStringLiteral("title")).toString();
    // Sorted so comparisons do not depend on the order the fetch returns.
    titles.sort();
    return titles;
}

TEST(LibraryVersionTest, ComparesAtFiveDecimals) {
    // Versions compare at five decimals: 1.000001 differs from 1.0 below the fifth decimal and
    // counts as equal, while 1.00001 differs at the fifth and is lower for 1.0.
    EXPECT_EQ(compareLibraryVersions(1.0, 1.000001), 0);
    EXPECT_EQ(compareLibraryVersions(1.0, 1.00001), -1);
    EXPECT_EQ(compareLibraryVersions(1.00001, 1.0), 1);
    // True when the second version is newer than the first.
    EXPECT_TRUE(libraryVersionIsNewer(0.903, 0.91));
    EXPECT_FALSE(libraryVersionIsNewer(0.91, 0.903));
    // 0.000005 scaled by 100000 is 0.5, which rounds to 1.
    EXPECT_EQ(scaledLibraryVersion(0.000005), 1);  // half away from zero
}

using LibraryOpeningTest = LibraryManagerTest;

TEST_F(LibraryOpeningTest, CreateOpenAndReopenKeepTheSameLibrary) {
    QObject observer;
    int loaded = 0;
    // The observer is the connection's context, so every connection made here is dropped when the
    // test ends; only loads with a non-null library are counted.
    const auto countLoads = [&](TDLibraryManager& loading) {
        QObject::connect(&loading, &TDLibraryManager::libraryDidLoad, &observer,
                         [&loaded](TDLibrary* library) { loaded += library != nullptr; });
    };

    TDLibraryManager& creating = newManager();
    countLoads(creating);
    const Result<TDLibrary*> created = creating.createLibrary();
    ASSERT_TRUE(created.ok()) << created.error().detailedDescription().toStdString();
    TDLibrary* library = *created;
    EXPECT_EQ(loaded, 1);
    // After creation the context has left its creating state and holds no unsaved changes.
    EXPECT_FALSE(manager->managedObjectContext()->isCreatingLibrary());
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
    EXPECT_TRUE(QFile::exists(packagePath() + QStringLiteral("/library.sqlite3")));
    const auto info = platform::readPropertyListFile(packagePath() + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(info.ok());
    EXPECT_DOUBLE_EQ(info->toMap().value(QStringLiteral("TDLibraryVersion")).toDouble(), 1.0);
    EXPECT_TRUE(info->toMap().contains(QStringLiteral("TDApplicationVersion")));
    EXPECT_TRUE(info->toMap().contains(QStringLiteral("TDApplicationShortVersion")));
    EXPECT_TRUE(info->toMap().contains(QStringLiteral("TDSavedDate")));
    const QString uid = library->uid();
    EXPECT_FALSE(uid.isEmpty());
    // Creating over an existing library is refused.
    EXPECT_FALSE(TDLibraryManager(packagePath()).createLibrary().ok());

    // Added after creation and written by close, so every reopening must show exactly this one
    // list.
    insertList(*manager, QStringLiteral("Errands"));
    ASSERT_TRUE(manager->close().ok());
    EXPECT_EQ(manager->library(), nullptr);

    // Two reopenings each emit one load, so with the creation the count reaches 3.
    for (int pass = 0; pass < 2; ++pass) {
        TDLibraryManager& reopening = newManager();
        countLoads(reopening);
        auto opened = reopening.loadLibrary();
        ASSERT_TRUE(opened.ok()) << opened.error().detailedDescription().toStdString();
        EXPECT_EQ((*opened)->uid(), uid);
        EXPECT_DOUBLE_EQ(manager->openedLibraryVersion(), 1.0);
        EXPECT_EQ(listTitles(*manager), QStringList{QStringLiteral("Errands")});
        EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
        // Loading must leave undo registration turned back on.
        EXPECT_TRUE(manager->undoManager()->isUndoRegistrationEnabled());
        ASSERT_TRUE(manager->close().ok());
    }
    EXPECT_EQ(loaded, 3);
    EXPECT_TRUE(delegate.errors.isEmpty());
}

TEST_F(LibraryOpeningTest, OpeningRemovesTheObsoleteClassificationFile) {
    createLibrary();
    ASSERT_TRUE(manager->close().ok());
    // An empty file is enough; opening must remove it whatever it holds.
    QFile obsolete(packagePath() + QStringLiteral("/task_classification.plist"));
    ASSERT_TRUE(obsolete.open(QIODevice::WriteOnly));
    obsolete.close();
    ASSERT_TRUE(newManager().loadLibrary().ok());
    EXPECT_FALSE(obsolete.exists());
}

// A quit asked for at a step of the opening, from where the interruption answers true: a library this
// small is asked once at each step (before its rows, after them, before and after the windows are told
// of it). Before the windows are told the opening fails; after, the library comes back without its day's
// upkeep and is ended writing nothing, even what changed meanwhile.
TEST_F(LibraryOpeningTest, AQuitAtEachStepOfTheOpeningStopsItWritingNothing) {
    createLibrary();
    ASSERT_TRUE(manager->close().ok());
    const QString upkeepKey = QStringLiteral("lastDateDependentDataChangedDate");
    const QDateTime lastUpkeep = manager->optionForKey(upkeepKey).toDateTime();
    // The next opening is on another day: its upkeep would change the library and its options.
    clock->advanceSeconds(24 * 60 * 60);
    // Taken after the clock moves but before any opening; every case below must leave these exact
    // bytes.
    const QMap<QString, QByteArray> before = packageSnapshot(packagePath());
    struct Case {
        const char* name;
        int stoppingCall;
        bool windowsTold;
    };
    // stoppingCall is the call from which the interruption answers true; only the fourth comes
    // after libraryDidLoad, so only that case ends with a loaded library.
    const Case cases[] = {
        {"before the rows", 1, false},
        {"after the rows", 2, false},
        {"before the windows are told", 3, false},
        {"once the windows were told", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDLibraryManager& opening = newManager();
        int calls = 0;
        // calls starts at 0 in each case, so the stop falls at the case's own checkpoint.
        opening.setLoadInterruption([&calls, &c] { return ++calls >= c.stoppingCall; });
        QSignalSpy told(&opening, &TDLibraryManager::libraryDidLoad);
        QSignalSpy ending(&opening, &TDLibraryManager::activeLibraryWillChange);
        // As the delegate does while everything lets go of the library: what it saves then is not written.
        QObject::connect(&opening, &TDLibraryManager::activeLibraryWillChange, &opening, [&opening] {
            EXPECT_TRUE(opening.saveLibrary());
            opening.saveOptionsDictionary();
        });
        const Result<TDLibrary*> loaded = opening.loadLibrary();
        // The interruption holds a reference to calls, which ends with this iteration while the
        // manager it is set on outlives it.
        opening.setLoadInterruption({});
        EXPECT_EQ(told.count(), c.windowsTold ? 1 : 0);
        if (c.windowsTold) {
            ASSERT_TRUE(loaded.ok()) << loaded.error().detailedDescription().toStdString();
            // Stopped after the windows were told, the day's upkeep was skipped, so the option
            // still holds the earlier date.
            EXPECT_EQ(opening.optionForKey(upkeepKey).toDateTime(), lastUpkeep);
            insertList(opening, QStringLiteral("Never saved"));
            opening.setOption(true, QStringLiteral("neverWritten"));
            // This must emit activeLibraryWillChange once; the saves run by the handler above must
            // write nothing, as the snapshot check shows.
            opening.closeWithoutWriting();
            EXPECT_EQ(ending.count(), 1);
        } else {
            ASSERT_FALSE(loaded.ok());
            EXPECT_TRUE(loaded.error().isInDomain(TDErrorLibraryOpeningInterrupted))
                << loaded.error().detailedDescription().toStdString();
        }
        // Every case, stopped or closed, ends with no library held.
        EXPECT_EQ(opening.library(), nullptr);
        EXPECT_EQ(packageSnapshot(packagePath()), before);
    }
    // Opened to its end afterwards, the library holds nothing of the stopped openings.
    TDLibraryManager& opened = newManager();
    int calls = 0;
    // Counting without stopping shows this library reaches exactly four checkpoints.
    opened.setLoadInterruption([&calls] {
        ++calls;
        return false;
    });
    ASSERT_TRUE(opened.loadLibrary().ok());
    EXPECT_EQ(calls, 4);
    // Neither the unsaved list nor the option reached disk, and the upkeep now runs because the
    // day moved on.
    EXPECT_TRUE(listTitles(opened).isEmpty());
    EXPECT_FALSE(opened.optionForKey(QStringLiteral("neverWritten")).isValid());
    EXPECT_GT(opened.optionForKey(upkeepKey).toDateTime(), lastUpkeep);
    EXPECT_TRUE(delegate.errors.isEmpty());
}

struct VersionCase {
    const char* name;
    // A string such as "none" is still a valid QVariant and is written as a version.
    QVariant version;  // invalid: no Info.plist
    int expectedCode;  // 0: opens
};

class LibraryVersionOpeningTest : public LibraryManagerTest,
                                  public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LibraryVersionOpeningTest, OpensOrRefusesLeavingTheLibraryUntouched) {
    createLibrary();
    ASSERT_TRUE(manager->close().ok());
    manager.reset();
    QFile::remove(packagePath() + QStringLiteral("/Info.plist"));
    // Info.plist is always removed first, so the NoInfo case opens with no Info.plist at all.
    if (GetParam().version.isValid()) writeInfoVersion(packagePath(), GetParam().version);
    // Snapshot after Info.plist is in place; a refusal must leave all of it unchanged.
    const auto before = packageSnapshot(packagePath());

    const auto opened = newManager().loadLibrary();
    // Cases that open return here and are not compared with the snapshot.
    if (GetParam().expectedCode == 0) {
        EXPECT_TRUE(opened.ok());
        return;
    }
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().isInDomain(GetParam().expectedCode));
    // An older library goes to the migration, whose error says why it failed (this store is no 0.903 store).
    if (GetParam().expectedCode != TDErrorMigrationFailed) {
        EXPECT_EQ(opened.error().description, QStringLiteral("Cannot open library"));
    }
    // A refused opening leaves the manager without a context.
    EXPECT_EQ(manager->managedObjectContext(), nullptr);
    EXPECT_EQ(packageSnapshot(packagePath()), before);
}

// RoundsToCurrent matches 1.0 at five decimals and opens; Newer is higher by one in the fifth
// decimal and is refused; a non-numeric version goes to the migration like an older one.
INSTANTIATE_TEST_SUITE_P(
    Versions, LibraryVersionOpeningTest,
    ::testing::Values(VersionCase{"NoInfo", QVariant(), 0}, VersionCase{"Current", 1.0, 0},
                      VersionCase{"RoundsToCurrent", 1.000001, 0},
                      VersionCase{"Newer", 1.00001, TDErrorLibraryNewerVersion},
                      VersionCase{"MuchNewer", 2.5, TDErrorLibraryNewerVersion},
                      VersionCase{"Older", 0.903, TDErrorMigrationFailed},
                      VersionCase{"VersionMissing", QStringLiteral("none"), TDErrorMigrationFailed}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST_F(LibraryOpeningTest, NewerLibraryOffersUpgradeAndQuitThroughTheDelegate) {
    createLibrary();
    ASSERT_TRUE(manager->close().ok());
    writeInfoVersion(packagePath(), 3.0);
    const auto opened = newManager().loadLibrary();
    ASSERT_FALSE(opened.ok());
    // Index 0 is the upgrade and index 1 is Quit, the one the prompter below picks.
    EXPECT_EQ(opened.error().recoveryOptions,
              (QStringList{QStringLiteral("Upgrade Ordello"), QStringLiteral("Quit")}));
    EXPECT_TRUE(opened.error().recoverySuggestion.contains(QStringLiteral("newer version of Ordello")));

    // Scripted to answer with option 1, Quit.
    ScriptedAlertPrompter quit({1});
    EXPECT_FALSE(presentError(opened.error(), quit));
    ASSERT_EQ(quit.shown.size(), 1);
    EXPECT_EQ(quit.shown.first().messageText, QStringLiteral("Cannot open library"));
    // The delegate records the chosen recovery as the error code and the option index.
    EXPECT_EQ(delegate.recoveries, (QList<QPair<int, int>>{{TDErrorLibraryNewerVersion, 1}}));
}

TEST_F(LibraryOpeningTest, MissingCorruptOrEmptyStoresGiveError102) {
    // Missing.
    auto opened = newManager().loadLibrary();
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().isInDomain(TDErrorLibraryCannotOpen));
    EXPECT_TRUE(opened.error().recoverySuggestion.contains(QStringLiteral("corrupted or invalid")));
    EXPECT_EQ(opened.error().recoveryOptions, QStringList{QStringLiteral("Quit")});

    // Not a store: refused and left as it was, beside a copy of it and the lock file.
    ASSERT_TRUE(QDir().mkpath(packagePath()));
    QFile garbage(packagePath() + QStringLiteral("/library.sqlite3"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not a database, so the store cannot be read.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    const auto before = packageSnapshot(packagePath());
    opened = newManager().loadLibrary();
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().isInDomain(TDErrorLibraryCannotOpen));
    EXPECT_TRUE(opened.error().recoverySuggestion.contains(QStringLiteral("corrupted or invalid")));
    auto after = packageSnapshot(packagePath());
    // The kept-aside copy is named in the error; taking it out of the map, then the lock file,
    // must leave exactly the files there before.
    const QStringList kept = opened.error().userInfo.value(QStringLiteral("TDKeptAsideFiles")).toStringList();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(after.take(QFileInfo(kept.first()).fileName()),
              before.value(QStringLiteral("library.sqlite3")));
    after.remove(QStringLiteral("library.lock"));
    EXPECT_EQ(after, before);

    // A store without its library object.
    ASSERT_TRUE(QFile::remove(garbage.fileName()));
    {
        TDLibraryManager maker(packagePath());
        ASSERT_TRUE(maker.createLibrary().ok());
        // Closing saves the deletion, leaving a store with no Library object.
        maker.managedObjectContext()->deleteObject(maker.library());
        ASSERT_TRUE(maker.close().ok());
    }
    opened = newManager().loadLibrary();
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().isInDomain(TDErrorLibraryCannotOpen));

    // A store with two library objects.
    ASSERT_TRUE(QDir(packagePath()).removeRecursively());
    {
        TDLibraryManager maker(packagePath());
        ASSERT_TRUE(maker.createLibrary().ok());
        // Saved on close beside the one createLibrary made, giving two.
        maker.managedObjectContext()->insertObject(QStringLiteral("Library"));
        ASSERT_TRUE(maker.close().ok());
    }
    opened = newManager().loadLibrary();
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().recoverySuggestion.contains(QStringLiteral("corrupted or invalid")));
}

TEST_F(LibraryOpeningTest, AnUnreadableInfoFileDefersToTheStoreAndIsWrittenAgain) {
    createLibrary();
    ASSERT_TRUE(manager->close().ok());
    QFile info(packagePath() + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // A truncated plist that cannot be parsed.
    info.write("<plist><dict><key>TDLibraryVersion");
    info.close();
    // Opening succeeds from the store alone despite the unreadable Info.plist.
    ASSERT_TRUE(newManager().loadLibrary().ok());
    // A change gives the save something to write; the save writes Info.plist again with the
    // current version.
    manager->managedObjectContext()->insertObject(QStringLiteral("List"));
    ASSERT_TRUE(manager->saveLibrary());
    const auto rewritten = platform::readPropertyListFile(info.fileName());
    ASSERT_TRUE(rewritten.ok());
    EXPECT_DOUBLE_EQ(rewritten->toMap().value(QStringLiteral("TDLibraryVersion")).toDouble(), 1.0);
}

TEST_F(LibraryOpeningTest, UnreadableStoreGivesThePermissionError) {
    // The super-user can still write a read-only file, so the check would not happen.
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the super-user";
    createLibrary();
    ASSERT_TRUE(manager->close().ok());
    const QString store = packagePath() + QStringLiteral("/library.sqlite3");
    // The owner can read but not write the store.
    ASSERT_TRUE(QFile::setPermissions(store, QFileDevice::ReadOwner));
    // A newer version would otherwise give the newer-version error, so seeing the permission error
    // shows the order of the checks.
    writeInfoVersion(packagePath(), 5.0);  // the permission check comes before the version check
    const auto opened = newManager().loadLibrary();
    // Restored before any ASSERT can end the test, so the package can still be changed or removed
    // afterwards.
    QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().isInDomain(TDErrorLibraryCannotOpen));
    EXPECT_TRUE(opened.error().recoverySuggestion.contains(QStringLiteral("permission")));
}

TEST_F(LibraryOpeningTest, DateDependentRefreshRunsOncePerDay) {
    createLibrary();
    // Creation already ran the upkeep once and stored its date.
    const QVariant first = manager->optionForKey(QStringLiteral("lastDateDependentDataChangedDate"));
    ASSERT_TRUE(first.toDateTime().isValid());
    // An hour later the refresh must leave the stored date as it was.
    clock->advanceSeconds(3600);
    manager->changeObjectsAfterDateChangeIfNecessary();
    EXPECT_EQ(manager->optionForKey(QStringLiteral("lastDateDependentDataChangedDate")), first);

    clock->advanceSeconds(24 * 3600);
    // A day later the date-change notification alone runs the refresh, which stores the clock's
    // current time.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("TDDateChangedNotification"));
    EXPECT_EQ(manager->optionForKey(QStringLiteral("lastDateDependentDataChangedDate")).toDateTime(),
              TDClock::currentDateTime());
}

// A library opened on a new day and closed unedited keeps that day's upkeep done.
TEST_F(LibraryOpeningTest, TheDaysUpkeepIsRememberedWithoutAnEdit) {
    createLibrary();
    ASSERT_TRUE(manager->close().ok());
    // Moving a day ahead makes the next opening run its upkeep.
    clock->advanceSeconds(24 * 3600);
    {
        TDLibraryManager& opened = newManager();
        ASSERT_TRUE(opened.loadLibrary().ok());
        // Closed with no edit, yet the upkeep date must be written.
        ASSERT_TRUE(opened.close().ok());
    }
    TDLibraryManager& reopened = newManager();
    EXPECT_EQ(reopened.optionForKey(QStringLiteral("lastDateDependentDataChangedDate")).toDateTime(),
              TDClock::currentDateTime());
}

// A long chain of sub-tasks under a task completed today is all in Today, beside an open task due today:
// reopened, Today sums every tree once and counts each task once, however deep the chain.
TEST_F(LibraryOpeningTest, TodaysSumsOverADeepChainUnderACompletedTaskAreRightAfterOpening) {
    constexpr int kDepth = 500;
    TDLibrary* library = createLibrary();
    ASSERT_TRUE(library);
    TDList* list = library->createList(QStringLiteral("Deep"), library->foldersGroup());
    TDTask* top = library->createTask();
    // Only the top task is placed in the list; each step hangs under the one before it.
    top->setObject(QStringLiteral("parentList"), list);
    TDTask* parent = top;
    for (int i = 0; i < kDepth; ++i) {
        TDTask* step = library->createTask();
        step->setTitle(QStringLiteral("Step %1").arg(i));
        parent->addSubtasks({step});
        parent = step;
    }
    // Completing the top task today puts the whole chain in Today: 500 steps plus the top, plus
    // the due task, give kDepth + 2.
    top->setCompleted(true);
    TDTask* due = library->createTask();
    due->setTitle(QStringLiteral("Due today"));
    due->setEstimatedTime(60);
    due->setDueDate(TDClock::currentDateTime());
    due->setObject(QStringLiteral("parentList"), list);
    // Pending changes are processed and events drained so Today has counted the tasks before the
    // check.
    manager->managedObjectContext()->processPendingChanges();
    // Today hears of the changes once the event loop runs.
    testsupport::drainEvents();
    ASSERT_EQ(library->todayGroup()->taskCount(), kDepth + 2);
    ASSERT_TRUE(manager->close().ok());

    TDLibraryManager& reopened = newManager();
    const Result<TDLibrary*> loaded = reopened.loadLibrary();
    ASSERT_TRUE(loaded.ok()) << loaded.error().detailedDescription().toStdString();
    const TDAggregates today = (*loaded)->todayGroup()->aggregates();
    EXPECT_EQ(today.taskCount, kDepth + 2);
    // One action matches the single open task, and only that task's 60 of estimated time is
    // summed.
    EXPECT_EQ(today.actionCount, 1);
    EXPECT_EQ(today.totalEstimatedTime, 60);
}

}  // namespace
}  // namespace storetest
