/*
 * Tests when and how a library manager saves. They cover autosave coalescing, rescheduling while
 * the store coordinator is held, failed saves and closing, the files a save writes beside the
 * store, packages moved or deleted while open, a store kept aside after replacement, and editors
 * ending or keeping their editing around saves. They also cover how window-state options move
 * between user defaults and the library's options file. Each test builds a library through the
 * fixture, changes its object context, saves through one of the manager's entry points, and checks
 * files, delegate errors and the save count.
 */
#include "tests/store/library_manager_fixture.h"

#include "model/library.h"
#include "model/managed_object_context.h"
#include "platform/defaults/user_defaults.h"
#include "platform/objectstore/persistent_store_coordinator.h"
#include "platform/plist/property_list.h"
#include "store/group_view_options.h"
#include "store/library_backup.h"
#include "store/library_opening_errors.h"
#include "tests/support/core/counting_editor.h"
#include "tests/support/core/store_holder.h"
#include "tests/support/immutable_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace storetest {
namespace {

using LibrarySavingTest = LibraryManagerTest;

// Inserts a List with the given title without processing pending changes. Callers process them
// themselves where the test needs the change noticed.
platform::ManagedObject* insertList(TDLibraryManager& manager, const QString& title) {
    platform::ManagedObject* list = manager.managedObjectContext()->insertObject(QStringLiteral("List"));
    list->setValue(QStringLiteral("title"), title);
    return list;
}

TEST_F(LibrarySavingTest, AutosaveCoalescesABurstIntoOneSave) {
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), kShortAutosaveDelay);
    createLibrary();
    startCountingSaves();
    platform::ManagedObject* list = insertList(*manager, QStringLiteral("0"));
    // Each of the ten edits processes its changes and leaves a save scheduled, yet none of them
    // saves: the timer gathers them into the one save awaited below.
    for (int i = 1; i <= 10; ++i) {
        list->setValue(QStringLiteral("title"), QString::number(i));
        manager->managedObjectContext()->processPendingChanges();
        EXPECT_TRUE(manager->isSaveScheduled());
    }
    EXPECT_EQ(saves, 0);
    ASSERT_TRUE(testsupport::spinUntil([this] { return saves > 0; }));
    // With nothing left to save and no save due, no second save can follow.
    testsupport::drainEvents();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
    EXPECT_FALSE(manager->isSaveScheduled());
}

TEST_F(LibrarySavingTest, NoTriggerFlagStartsNoTimerButAnExplicitSaveStillSaves) {
    createLibrary();
    startCountingSaves();
    // With this flag set, processing a change schedules nothing, though saveLibrary() still
    // writes.
    manager->setDontTriggerSaveOnChange(true);
    insertList(*manager, QStringLiteral("Quiet"));
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(manager->isSaveScheduled());
    EXPECT_TRUE(manager->saveLibrary());
    EXPECT_EQ(saves, 1);
}

TEST_F(LibrarySavingTest, ASaveWithNothingChangedWritesNothing) {
    createLibrary();
    const QString info = manager->infoDictionaryPath();
    // Removing the info dictionary first makes any write visible; after a save with no changes the
    // file is still missing.
    ASSERT_TRUE(QFile::remove(info));
    EXPECT_TRUE(manager->saveLibrary());
    EXPECT_FALSE(QFile::exists(info));
}

TEST_F(LibrarySavingTest, SaveWhileAnOperationHoldsTheCoordinatorIsRescheduled) {
    createLibrary();
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), kShortAutosaveDelay);
    startCountingSaves();
    // The holder keeps the coordinator locked through the sync operation queue, as a running
    // operation would.
    testsupport::StoreHolder holder(*manager->syncOperationQueue(), *manager->persistentStoreCoordinator());

    insertList(*manager, QStringLiteral("Busy"));
    // A save against the held lock reports Rescheduled and leaves the changes in the context.
    // saveLibrary() against the same lock returns false.
    EXPECT_EQ(manager->saveLibraryOrReschedule(), TDLibrarySaveOutcome::Rescheduled);
    EXPECT_FALSE(manager->saveLibrary()) << "nothing was written";
    EXPECT_TRUE(manager->isSaveScheduled());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(manager->managedObjectContext()->hasChanges());

    // The autosave timer's retries meet the lock again, and each schedules the next.
    auto* autosave = manager->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(autosave, nullptr);
    int retries = 0;
    QObject counting;
    // The counting object is the connection's context, so Qt removes the connection when that
    // object goes out of scope at the end of the test.
    QObject::connect(autosave, &QTimer::timeout, &counting, [&retries] { ++retries; });
    // Two timeouts with still no save show that each retry met the lock and scheduled another
    // retry.
    ASSERT_TRUE(testsupport::spinUntil([&retries] { return retries >= 2; }));
    EXPECT_TRUE(manager->isSaveScheduled());
    EXPECT_EQ(saves, 0);
    // After the lock is released, a save goes through exactly once and leaves no changes behind.
    holder.release();
    ASSERT_TRUE(testsupport::spinUntil([this] { return saves == 1; }));
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());
    EXPECT_TRUE(delegate.errors.isEmpty());
}

TEST_F(LibrarySavingTest, AFailingSaveIsReportedAndClosingKeepsTheLibrary) {
    TDLibrary* library = createLibrary();
    // The library's version is required: without it the store refuses the save.
    library->setValue(QStringLiteral("version"), QVariant());
    EXPECT_FALSE(manager->saveLibrary());
    ASSERT_EQ(delegate.errors.size(), 1);
    EXPECT_EQ(delegate.errors.first().second, QStringLiteral("Could not save library"));
    EXPECT_TRUE(manager->persistentStoreCoordinator()->tryLock());  // the lock was let go
    manager->persistentStoreCoordinator()->unlock();

    // Closing tries to save, fails the same way, reports a second error, and leaves the library
    // open with its changes.
    const Status closed = manager->close();
    EXPECT_FALSE(closed.ok());
    EXPECT_EQ(delegate.errors.size(), 2);
    EXPECT_EQ(manager->library(), library);  // still open, changes kept
    // Restoring the version lets the next close save and succeed.
    library->setValue(QStringLiteral("version"), 1.0);
    EXPECT_TRUE(manager->close().ok());
}

TEST_F(LibrarySavingTest, SaveWritesInfoAndOptionsAndStampsThePackage) {
    createLibrary();
    // setOption takes the value first and the key second.
    manager->setOption(QStringLiteral("quick"), QStringLiteral("quickEntryTargetGroupUID"));
    // Backdated, so the stamp shows however soon the save follows.
    const time_t anHourAgo = ::time(nullptr) - 3600;
    // utimes takes the access time and then the modification time; both are set an hour back.
    const timeval backdated[2] = {{anHourAgo, 0}, {anHourAgo, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(packagePath()).constData(), backdated), 0);
    const QDateTime stamped = QFileInfo(packagePath()).lastModified();
    insertList(*manager, QStringLiteral("Written"));
    ASSERT_TRUE(manager->saveLibrary());
    const auto options = platform::readPropertyListFile(manager->optionsDictionaryPath());
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options->toMap().value(QStringLiteral("quickEntryTargetGroupUID")), QStringLiteral("quick"));
    EXPECT_TRUE(QFile::exists(manager->infoDictionaryPath()));
    // The package's modification time is now later than the backdated one, so the save stamped the
    // package.
    EXPECT_GT(QFileInfo(packagePath()).lastModified(), stamped);
}

// A package moved or deleted while open: the person is told once, where it went when that can be told;
// nothing is written at the old place, not even by the backup, and the store's saves follow the move.
TEST_F(LibrarySavingTest, APackageGoneWhileOpenIsToldOnceAndNothingIsMadeAtItsOldPlace) {
    struct Case {
        const char* name;
        bool deleted;  // else moved
    };
    // Each case starts from a freshly emptied Elsewhere folder, so the rename has a parent to land
    // in and nothing is left over from the previous case.
    for (const Case& c : {Case{"moved", false}, Case{"deleted", true}}) {
        SCOPED_TRACE(c.name);
        const QString moved = QDir(tempPath()).filePath(QStringLiteral("Elsewhere/Moved.odllibrary"));
        QDir(QFileInfo(moved).path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
        ASSERT_TRUE(createLibrary());
        // Work pending from creation is finished and its errors cleared, so the only error counted
        // is the one about the package.
        manager->finishPendingOperations();
        delegate.errors.clear();
        if (c.deleted)
            ASSERT_TRUE(QDir(packagePath()).removeRecursively());
        else
            ASSERT_TRUE(QDir().rename(packagePath(), moved));
        // The file system's news tells of it before any save.
        EXPECT_TRUE(testsupport::spinUntil([this] { return manager->hasLostItsPackage(); }));
        insertList(*manager, QStringLiteral("After the move"));
        EXPECT_TRUE(manager->saveLibrary()) << "the store's own file takes the save";
        insertList(*manager, QStringLiteral("Later still"));
        EXPECT_TRUE(manager->saveLibrary());
        // Both saves succeed, and the loss is still reported once rather than once per save.
        manager->finishPendingOperations();
        EXPECT_TRUE(manager->hasLostItsPackage());
        ASSERT_EQ(delegate.errors.size(), 1) << "told once";
        const TDError& told = delegate.errors.first().first;
        EXPECT_EQ(told.code, TDErrorLibraryMoved);
        // The suggestion always names the old place, and it names the new place only when the
        // package was moved; a deletion leaves no new place to name.
        EXPECT_TRUE(told.recoverySuggestion.contains(packagePath())) << told.recoverySuggestion.toStdString();
        EXPECT_EQ(told.recoverySuggestion.contains(moved), !c.deleted)
            << told.recoverySuggestion.toStdString();
        ASSERT_TRUE(manager->close().ok());
        // Closing, with its final save, does not recreate the package at the old path.
        EXPECT_FALSE(QFileInfo::exists(packagePath())) << "made anew at the old place";
        if (c.deleted) continue;
        // Reopening at the new place shows that the saves made after the move reached the moved
        // store.
        TDLibraryManager reopened(moved);
        const Result<TDLibrary*> loaded = reopened.loadLibrary();
        ASSERT_TRUE(loaded.ok()) << loaded.error().detailedDescription().toStdString();
        const auto lists =
            reopened.managedObjectContext()->execute(platform::FetchRequest(QStringLiteral("List")));
        ASSERT_TRUE(lists.ok());
        QStringList titles;
        for (const platform::ManagedObject* list : *lists)
            titles << list->primitiveValue(QStringLiteral("title")).toString();
        EXPECT_TRUE(titles.contains(QStringLiteral("Later still")))
            << titles.join(QStringLiteral(", ")).toStdString();
        reopened.closeDiscardingChanges();
    }
}

// Returns the titles of every List in the context, sorted. A failed fetch gives an empty list
// rather than failing the caller.
QStringList listTitles(TDLibraryManager& manager) {
    QStringList titles;
    const auto lists =
        manager.managedObjectContext()->execute(platform::FetchRequest(QStringLiteral("List")));
    if (lists.ok())
        for (const platform::ManagedObject* list : *lists)
            titles << list->primitiveValue(QStringLiteral("title")).toString();
    titles.sort();
    return titles;
}

// After a move the library is where it went: the path the quit's messages name, and the error of a save
// that fails, say its new place.
TEST_F(LibrarySavingTest, AfterAMoveTheLibrarysPathAndAFailedSavesErrorNameItsNewPlace) {
    const QString moved = QDir(tempPath()).filePath(QStringLiteral("Elsewhere/Moved.odllibrary"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
    ASSERT_TRUE(createLibrary());
    manager->finishPendingOperations();
    // The library path follows the package: it is the old path before the move and the new one
    // once the loss is noticed.
    EXPECT_EQ(manager->libraryPath(), packagePath());
    ASSERT_TRUE(QDir().rename(packagePath(), moved));
    ASSERT_TRUE(testsupport::spinUntil([this] { return manager->hasLostItsPackage(); }));
    EXPECT_EQ(manager->libraryPath(), moved);
    {
        // While readOnly is alive the store file refuses writes; leaving the block makes it
        // writable again.
        const testsupport::ImmutableStore readOnly(QDir(moved).filePath(QStringLiteral("library.sqlite3")));
        if (!readOnly.made()) GTEST_SKIP() << "no way to make the store read-only here";
        insertList(*manager, QStringLiteral("Refused"));
        EXPECT_FALSE(manager->saveLibrary());
    }
    // The two errors are the one for the move and the one for the refused save.
    ASSERT_EQ(delegate.errors.size(), 2) << "the move, then the save";
    EXPECT_EQ(delegate.errors.last().second, QStringLiteral("Could not save library"));
    const QString told = delegate.errors.last().first.detailedDescription();
    EXPECT_TRUE(told.contains(moved)) << told.toStdString();
    // The save error names the store at its new place, never the old package path.
    EXPECT_FALSE(told.contains(packagePath())) << told.toStdString();
    EXPECT_TRUE(manager->saveLibrary()) << "the store takes the save once it can be written";
    ASSERT_TRUE(manager->close().ok());
}

// A store replaced under the library is kept, with every save, in a package of its own beside it, which
// becomes a whole library: its Info.plist, options and backups go with its saves, and it opens as one.
TEST_F(LibrarySavingTest, AStoreKeptAsideAfterAReplacementIsAWholeLibrary) {
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Other copy.odllibrary"));
    {
        // A second, separate library whose store file will replace this library's store.
        TDLibraryManager copy(other);
        ASSERT_TRUE(copy.createLibrary().ok());
        ASSERT_TRUE(copy.close().ok());
    }
    ASSERT_TRUE(createLibrary());
    insertList(*manager, QStringLiteral("Before"));
    ASSERT_TRUE(manager->saveLibrary());
    manager->finishPendingOperations();
    // std::rename moves the other library's store file over this library's store file, replacing
    // it while the manager still has the library open.
    ASSERT_EQ(
        std::rename(QFile::encodeName(QDir(other).filePath(QStringLiteral("library.sqlite3"))).constData(),
                    QFile::encodeName(manager->storePath()).constData()),
        0);
    manager->setOption(QStringLiteral("quick"), QStringLiteral("quickEntryTargetGroupUID"));
    insertList(*manager, QStringLiteral("After"));
    // The save after the replacement goes into a new package beside the original instead of into
    // the replaced file.
    ASSERT_TRUE(manager->saveLibrary());
    const QFileInfo package(packagePath());
    // The pattern matches a folder named like the package with " (kept …)" before the extension;
    // for example, "Name.odllibrary" gives "Name (kept *).odllibrary". Exactly one such folder
    // must exist.
    const QStringList kept = package.dir().entryList(
        {package.completeBaseName() + QStringLiteral(" (kept *).") + package.suffix()}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    const QString keptPath = package.dir().filePath(kept.first());
    // The open store's package and the library path both point at the kept package now.
    EXPECT_EQ(manager->openStorePackagePath(), keptPath);
    EXPECT_EQ(manager->libraryPath(), keptPath);
    ASSERT_TRUE(manager->close().ok());

    const QDir keptCopy(keptPath);
    // The kept package has its own Info.plist, options holding the option set after the
    // replacement, and a gzip backup from the save.
    EXPECT_TRUE(keptCopy.exists(QStringLiteral("Info.plist")));
    const auto options = platform::readPropertyListFile(keptCopy.filePath(TDLibraryOptionsFileName));
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(options->toMap().value(QStringLiteral("quickEntryTargetGroupUID")), QStringLiteral("quick"));
    EXPECT_FALSE(QDir(keptCopy.filePath(TDBackupFolderName))
                     .entryList({QStringLiteral("*.gz")}, QDir::Files)
                     .isEmpty())
        << "the save's backup";

    TDLibraryManager reopened(keptPath);
    const Result<TDLibrary*> loaded = reopened.loadLibrary();
    ASSERT_TRUE(loaded.ok()) << loaded.error().detailedDescription().toStdString();
    const QStringList titles = listTitles(reopened);
    // The kept store holds both the list saved before the replacement and the one saved after it,
    // so it carries this library's own data, not the other copy's.
    EXPECT_TRUE(titles.contains(QStringLiteral("Before"))) << titles.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("After"))) << titles.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(reopened.close().ok());
}

TEST_F(LibrarySavingTest, EditorsEndEditingBeforeTheSave) {
    // A test editor whose commitEditing writes "typed" into the list's title and succeeds when
    // accept is set, and refuses otherwise; writeEditing does nothing.
    struct Editor : TDEditor {
        platform::ManagedObject* list = nullptr;
        bool accept = true;
        bool commitEditing() override {
            if (accept) list->setValue(QStringLiteral("title"), QStringLiteral("typed"));
            return accept;
        }
        void writeEditing() override {}
    } editor;
    createLibrary();
    editor.list = insertList(*manager, QStringLiteral("old"));
    const TDEditorRegistration registration = manager->editorRegistry().registerEditor(&editor);
    // A refusing editor stops the save: saveLibrary() returns false and the insertion stays
    // unsaved.
    editor.accept = false;
    EXPECT_FALSE(manager->saveLibrary());
    EXPECT_TRUE(manager->managedObjectContext()->hasChanges());
    editor.accept = true;
    EXPECT_TRUE(manager->saveLibrary());
    // The committed title is "typed", so the editor's commit ran before the save wrote the list.
    EXPECT_EQ(editor.list->committedValues().value(QStringLiteral("title")), QStringLiteral("typed"));
}

// A person typing a title when the autosave or a sync's save comes keeps typing: such a save saves
// what the model holds, and the typed text is saved once its editing ends.
TEST_F(LibrarySavingTest, SavesOfTheProgramsOwnLeaveEditingOpenWhereAnExplicitSaveEndsIt) {
    testsupport::CountingEditor editor;
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), kShortAutosaveDelay);
    createLibrary();
    startCountingSaves();
    const TDEditorRegistration registration = manager->editorRegistry().registerEditor(&editor);
    insertList(*manager, QStringLiteral("Changed"));
    manager->managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(testsupport::spinUntil([this] { return saves > 0; }));
    // The autosave saved the change without asking the editor to commit.
    EXPECT_EQ(editor.commits, 0);
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());

    // The saves the program makes on its own otherwise (a sync's, a network report) leave it too.
    insertList(*manager, QStringLiteral("Merged"));
    // Leave saves what the model holds, without committing or writing the editor's text.
    EXPECT_EQ(manager->saveLibraryOrReschedule(TDLibraryManager::EditingOnSave::Leave),
              TDLibrarySaveOutcome::Saved);
    insertList(*manager, QStringLiteral("Downloaded"));
    EXPECT_TRUE(manager->saveLibraryWithoutSyncing(TDLibraryManager::EditingOnSave::Leave));
    EXPECT_EQ(editor.commits, 0);
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());

    EXPECT_EQ(editor.writes, 0);

    // A script's Save writes what is typed so far and leaves the editing open.
    insertList(*manager, QStringLiteral("Scripted"));
    // Write asks the editor to write its text once, without ending the editing by a commit.
    EXPECT_EQ(manager->saveLibraryOrReschedule(TDLibraryManager::EditingOnSave::Write),
              TDLibrarySaveOutcome::Saved);
    EXPECT_EQ(editor.writes, 1);
    EXPECT_EQ(editor.commits, 0);
    EXPECT_FALSE(manager->managedObjectContext()->hasChanges());

    // saveLibrary() and saveLibraryWithoutSyncing(), called with their default, each ask the
    // editor to commit.
    EXPECT_TRUE(manager->saveLibrary());
    EXPECT_EQ(editor.commits, 1);
    EXPECT_TRUE(manager->saveLibraryWithoutSyncing());
    EXPECT_EQ(editor.commits, 2);
}

// Options.

TEST(LibraryOptionKeysTest, OnlyTheSixPrefixesWithTheirBlankAreStateKeys) {
    // Keys are matched case-sensitively and need the blank after the prefix. The bare prefix, the
    // prefix joined to the next word, and a lower-case spelling are not state keys.
    const struct {
        const char* key;
        bool state;
    } cases[] = {{"NSWindow Frame main", true},
                 {"NSWindowFrame main", false},
                 {"NSWindow", false},
                 {"NSSplitView Subviews x", true},
                 {"TDSplitView Subview Lengths", true},
                 {"NSTableView Columns t", true},
                 {"NSOutlineView Items o", true},
                 {"TDTabControl tabs objects", true},
                 {"nswindow Frame", false},
                 {"groupViewOptions", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TDLibraryManager::shouldCopyOptionToAndFromUserDefaults(QString::fromLatin1(c.key)),
                  c.state)
            << c.key;
}

TEST_F(LibrarySavingTest, WindowStateTravelsBetweenUserDefaultsAndTheLibrary) {
    createLibrary();
    // Two state keys and one ordinary key are set in user defaults; saving the options copies only
    // the state keys into the library's options.
    defaults().setValue(QStringLiteral("NSWindow Frame main"), QStringLiteral("0 0 800 600"));
    defaults().setValue(QStringLiteral("TDTabControl tabs objects"), QStringLiteral("tabs"));
    defaults().setValue(QStringLiteral("firstLaunch"), false);
    manager->saveOptionsDictionary();
    EXPECT_EQ(manager->optionForKey(QStringLiteral("NSWindow Frame main")), QStringLiteral("0 0 800 600"));
    EXPECT_FALSE(manager->optionForKey(QStringLiteral("firstLaunch")).isValid());
    ASSERT_TRUE(manager->close().ok());

    // Another library's state is replaced by this library's at opening.
    defaults().removeValue(QStringLiteral("TDTabControl tabs objects"));
    defaults().setValue(QStringLiteral("NSWindow Frame main"), QStringLiteral("other"));
    defaults().setValue(QStringLiteral("NSSplitView Subviews other"), QStringLiteral("stale"));
    // A new manager copies the library's saved state back into user defaults. Changed values are
    // replaced, removed ones come back, and state keys the library does not hold are deleted,
    // while ordinary keys stay as they are.
    newManager().copyOptionsToUserDefaults();
    EXPECT_EQ(defaults().value(QStringLiteral("NSWindow Frame main")), QStringLiteral("0 0 800 600"));
    EXPECT_EQ(defaults().value(QStringLiteral("TDTabControl tabs objects")), QStringLiteral("tabs"));
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("NSSplitView Subviews other")));
    EXPECT_FALSE(defaults().value(QStringLiteral("firstLaunch")).toBool());

    // An invalid QVariant given as the value removes the option.
    manager->setOption(QVariant(), QStringLiteral("NSWindow Frame main"));
    EXPECT_FALSE(manager->optionForKey(QStringLiteral("NSWindow Frame main")).isValid());
}

TEST_F(LibrarySavingTest, UnreadableOptionsFileGivesEmptyOptions) {
    createLibrary();
    ASSERT_TRUE(manager->close().ok());
    // Overwrites the closed library's options file with a truncated property list.
    QFile options(packagePath() + QStringLiteral("/options.plist"));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("<plist><dict><key>broken");
    options.close();
    // Loading still succeeds, and the options start out empty.
    ASSERT_TRUE(newManager().loadLibrary().ok());
    EXPECT_FALSE(manager->optionForKey(QStringLiteral("quickEntryTargetGroupUID")).isValid());
}

TEST_F(LibrarySavingTest, GroupSortingIsSavedPerGroupAndDeletedGroupsLoseTheirOptions) {
    createLibrary();
    platform::ManagedObject* kept = insertList(*manager, QStringLiteral("Kept"));
    platform::ManagedObject* doomed = insertList(*manager, QStringLiteral("Doomed"));
    // Group options are keyed by each group's uid.
    const QString keptUID = kept->value(QStringLiteral("uid")).toString();
    const QString doomedUID = doomed->value(QStringLiteral("uid")).toString();
    ASSERT_FALSE(keptUID.isEmpty());
    EXPECT_TRUE(TDGroupSavedSortingAttribute(*manager, keptUID).isNull());
    EXPECT_FALSE(TDGroupSavedReverseSort(*manager, keptUID));

    TDSetGroupSavedSorting(*manager, keptUID, QStringLiteral("dueDate"), true);
    TDSetGroupSavedSorting(*manager, doomedUID, QStringLiteral("title"), false);
    EXPECT_EQ(TDGroupSavedSortingAttribute(*manager, keptUID), QStringLiteral("dueDate"));
    EXPECT_TRUE(TDGroupSavedReverseSort(*manager, keptUID));
    const auto written = platform::readPropertyListFile(manager->optionsDictionaryPath());
    ASSERT_TRUE(written.ok());
    // Setting a sorting writes the options file at once, with one entry per group.
    EXPECT_EQ(written->toMap().value(QStringLiteral("groupViewOptions")).toMap().size(), 2);
    // An empty attribute clears the sorting, and the group's options read back empty. Its key
    // stays in groupViewOptions, which is why the map still counts two entries below.
    TDSetGroupSavedSorting(*manager, keptUID, QString(), false);
    EXPECT_TRUE(TDGroupSavedSortingAttribute(*manager, keptUID).isNull());
    EXPECT_TRUE(TDGroupViewOptions(*manager, keptUID).isEmpty());
    manager->managedObjectContext()->processPendingChanges();

    // Deleting something else leaves the options alone; deleting a group drops its entry once and
    // retrains the tag prediction, which writes its data again.
    const QString tagData = QDir(packagePath()).filePath(QStringLiteral("tag_autosuggest.data"));
    // The tag data file is removed first so that its reappearance shows the retraining happened.
    ASSERT_TRUE(QFile::remove(tagData));
    platform::ManagedObject* task = manager->managedObjectContext()->insertObject(QStringLiteral("Task"));
    manager->managedObjectContext()->processPendingChanges();
    manager->managedObjectContext()->deleteObject(task);
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(QFileInfo::exists(tagData));
    EXPECT_EQ(manager->optionForKey(QStringLiteral("groupViewOptions")).toMap().size(), 2);

    manager->managedObjectContext()->deleteObject(doomed);
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(QFileInfo::exists(tagData));
    // Only the kept group's entry remains once the deleted group's entry is dropped.
    EXPECT_EQ(manager->optionForKey(QStringLiteral("groupViewOptions")).toMap().keys(), QStringList{keptUID});
}

}  // namespace
}  // namespace storetest
