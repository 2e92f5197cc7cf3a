// The application menu's commands that need no window: their enabling, the backup command and the help
// and web pages they open.
#include "app/application_menu_validation.h"
#include "app/help_pages.h"
#include "app/library_backup_now.h"
#include "app/web_pages.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "tests/app/app_delegate_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace apptest {
namespace {

using Command = TDApplicationCommand;

// One row of the table below; its name also becomes the test's name, so names must be unique and
// contain only letters, digits and underscores.
struct ValidationCase {
    const char* name;
    Command command;
    TDApplicationMenuState state;
    bool enabled;
};

// Baseline for most rows: the main window is shown and key, and every other flag stays as a
// default-constructed state has it.
TDApplicationMenuState keyWindow() {
    TDApplicationMenuState state;
    state.mainWindowKey = true;
    state.mainWindowVisible = true;
    return state;
}

// Takes the state by value and a pointer to one of its bool fields, so a row can be built as one
// expression from a base without changing that base; for example, with(keyWindow(),
// &TDApplicationMenuState::tasksShown, true) is a key, visible window that shows tasks.
TDApplicationMenuState with(TDApplicationMenuState state, bool TDApplicationMenuState::*flag, bool value) {
    state.*flag = value;
    return state;
}

// The main window is still visible but another window is key, which some commands tolerate and
// others refuse.
TDApplicationMenuState behindAnotherWindow() {
    return with(keyWindow(), &TDApplicationMenuState::mainWindowKey, false);
}

// Sync needs the sync flag on; the Sync rows start from here so that each failing row differs from
// the passing one in a single flag.
TDApplicationMenuState syncReady() {
    return with(keyWindow(), &TDApplicationMenuState::syncEnabled, true);
}

// Parameterized over ValidationCase; the fixture adds no state of its own.
class MenuValidationTest : public testing::TestWithParam<ValidationCase> {};

TEST_P(MenuValidationTest, EnabledByState) {
    const ValidationCase& c = GetParam();
    // Only the return value is checked: each row asks whether its command is enabled in its state
    // and compares that with the expected flag.
    EXPECT_EQ(TDIsApplicationCommandEnabled(c.command, c.state), c.enabled);
}

// Rows come in contrasting pairs. Print needs tasks shown and the main window key. Fix Library
// works from a default state (window hidden) but not when the window is visible behind another.
// Backup is refused under a sheet yet allowed behind another window. Help and Debug stay on under
// a sheet, but nothing, even Help, Debug or Sync, is enabled while upgrading after a load error.
// The lambda at the end turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Commands, MenuValidationTest,
    testing::Values(
        ValidationCase{"PrintAShownList", Command::Print,
                       with(keyWindow(), &TDApplicationMenuState::tasksShown, true), true},
        ValidationCase{"PrintAnEmptyList", Command::Print, keyWindow(), false},
        ValidationCase{"PrintBehindAnotherWindow", Command::Print,
                       with(behindAnotherWindow(), &TDApplicationMenuState::tasksShown, true), false},
        ValidationCase{"FixLibraryBringsTheHiddenWindowUp", Command::FixLibrary, TDApplicationMenuState{},
                       true},
        ValidationCase{"FixLibraryBehindAnotherWindow", Command::FixLibrary, behindAnotherWindow(), false},
        ValidationCase{"GotoFromTheKeyWindow", Command::GotoGroup, keyWindow(), true},
        ValidationCase{"BackupWithASheet", Command::BackupLibrary,
                       with(keyWindow(), &TDApplicationMenuState::sheetInFront, true), false},
        ValidationCase{"RestoreWhileRestoring", Command::RestoreLibrary,
                       with(keyWindow(), &TDApplicationMenuState::restoringLibrary, true), false},
        ValidationCase{"BackupBehindAnotherWindow", Command::BackupLibrary, behindAnotherWindow(), true},
        ValidationCase{"SyncReady", Command::Sync, syncReady(), true},
        ValidationCase{"SyncSwitchedOff", Command::Sync, keyWindow(), false},
        ValidationCase{"SyncWhileSyncing", Command::Sync,
                       with(syncReady(), &TDApplicationMenuState::syncing, true), false},
        ValidationCase{"SyncWithASheet", Command::Sync,
                       with(syncReady(), &TDApplicationMenuState::sheetInFront, true), false},
        ValidationCase{"HelpWithASheet", Command::Help,
                       with(keyWindow(), &TDApplicationMenuState::sheetInFront, true), true},
        ValidationCase{"DebugBehindAnotherWindow", Command::Debug, behindAnotherWindow(), true},
        ValidationCase{"DebugWithASheet", Command::Debug,
                       with(keyWindow(), &TDApplicationMenuState::sheetInFront, true), true},
        ValidationCase{"DebugWhileRestoring", Command::Debug,
                       with(keyWindow(), &TDApplicationMenuState::restoringLibrary, true), true},
        // The Debug menu's XML import replaces the library as a restore does.
        ValidationCase{"ImportXMLBehindAnotherWindow", Command::ImportXML, behindAnotherWindow(), true},
        ValidationCase{"ImportXMLWithASheet", Command::ImportXML,
                       with(keyWindow(), &TDApplicationMenuState::sheetInFront, true), false},
        ValidationCase{"ImportXMLWhileRestoring", Command::ImportXML,
                       with(keyWindow(), &TDApplicationMenuState::restoringLibrary, true), false},
        // Nothing at all while the program upgrades after a library failed to load.
        ValidationCase{"NothingWhileUpgrading", Command::Help,
                       with(keyWindow(), &TDApplicationMenuState::upgradingAfterLibraryLoadError, true),
                       false},
        ValidationCase{"NoDebugWhileUpgrading", Command::Debug,
                       with(keyWindow(), &TDApplicationMenuState::upgradingAfterLibraryLoadError, true),
                       false},
        ValidationCase{"NoSyncWhileUpgrading", Command::Sync,
                       with(syncReady(), &TDApplicationMenuState::upgradingAfterLibraryLoadError, true),
                       false}),
    [](const testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// The proposed name is a fixed prefix, the date as year-month-day with a single-digit month and
// day zero-padded, and the backup extension; the second call shows the date is all that varies.
TEST(BackupNowTest, ProposesTodaysName) {
    EXPECT_EQ(TDBackupNowFileName(QDate(2026, 3, 7)), QStringLiteral("Ordello 2026-03-07.odlbackup"));
    EXPECT_EQ(TDBackupNowFileName(QDate(2027, 12, 31)), QStringLiteral("Ordello 2027-12-31.odlbackup"));
}

// A launched delegate with a library open.
class BackupRestoreTest : public AppDelegateTest {
protected:
    // Creates a library package, records it as the location to open and launches; a launch that
    // returns anything but nullopt has failed, and the ASSERTs stop the test there before a body
    // runs without a library.
    void SetUp() override {
        AppDelegateTest::SetUp();
        const QString path = packagePath(QStringLiteral("Open"));
        createLibraryAt(path);
        storeLocation(path);
        ASSERT_EQ(launch(), std::nullopt);
        ASSERT_TRUE(manager->library());
    }

    // Every task and group in its dictionary form, by uid.
    QVariantMap dictionaryForms() const {
        // Keyed by uid so that tasks and groups are matched across the restore whatever order they
        // come back in; objects marked deleted are left out, so only live ones are compared.
        QVariantMap forms;
        TDLibrary* library = manager->library();
        for (TDTask* task : library->allTasks())
            if (!task->isDeleted()) forms.insert(task->uid(), task->propertyListRepresentation());
        for (TDGroup* group : library->allGroups())
            if (!group->isDeleted()) forms.insert(group->uid(), group->propertyListRepresentation());
        return forms;
    }

    // A backup keeps dates to the second.
    static bool sameValue(const QVariant& a, const QVariant& b) {
        // Date-times are compared by whole seconds since the epoch, so a value with a fraction of
        // a second and the same value truncated count as equal; every other type uses QVariant
        // equality.
        if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
            return a.toDateTime().toSecsSinceEpoch() == b.toDateTime().toSecsSinceEpoch();
        return a == b;
    }

    // "uid key: before -> after" for every value that differs, objects missing on either side included.
    static QStringList differencesBetween(const QVariantMap& before, const QVariantMap& after) {
        QStringList differences;
        // The union of both sides' uids, so an object present on only one side is still visited;
        // its missing map is empty and each of its keys is reported against an empty value.
        QStringList uids = before.keys() + after.keys();
        uids.removeDuplicates();
        for (const QString& uid : uids) {
            const QVariantMap was = before.value(uid).toMap();
            const QVariantMap is = after.value(uid).toMap();
            // Keys are merged the same way, so a property that appears or disappears is reported
            // too.
            QStringList keys = was.keys() + is.keys();
            keys.removeDuplicates();
            for (const QString& key : keys)
                if (!sameValue(was.value(key), is.value(key)))
                    differences << QStringLiteral("%1 %2: %3 -> %4")
                                       .arg(uid, key, was.value(key).toString(), is.value(key).toString());
        }
        return differences;
    }
};

// Builds a list with two saved tasks plus one unsaved Inbox task, snapshots everything, backs up,
// changes and saves that task, restores, and expects the snapshot back.
TEST_F(BackupRestoreTest, BackupNowThenRestoreGivesAnEqualLibrary) {
    TDLibrary* library = manager->library();
    TDGroup* list = library->createList(QStringLiteral("Errands"), library->foldersGroup());
    for (const QString& title : {QStringLiteral("Buy stamps"), QStringLiteral("Call the plumber")}) {
        TDTask* task = library->createOrphanTask();
        task->setTitle(title);
        ASSERT_TRUE(list->orderedTasks()->addObject(task).ok());
    }
    // Saving here leaves the pending task below as the only edit that exists just in memory when
    // the backup runs.
    ASSERT_TRUE(manager->saveLibrary());
    // An edit that is only in memory when the command runs: the backup holds it too.
    TDTask* pending = library->createOrphanTask();
    pending->setTitle(QStringLiteral("Edited just before the backup"));
    ASSERT_TRUE(library->inboxGroup()->orderedTasks()->addObject(pending).ok());
    const QVariantMap before = dictionaryForms();

    // Named as the command would propose it, in the fixture's temporary folder.
    const QString backup = QDir(tempPath()).filePath(TDBackupNowFileName(QDate(2026, 3, 7)));
    QObject receiver;
    std::optional<bool> written;
    // The result arrives through the callback, not as a return value; spinUntil below runs the
    // event loop until the lambda has stored it in written.
    TDBackupLibraryNow(*manager, backup, &receiver, [&](bool ok) { written = ok; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return written.has_value(); }));
    EXPECT_TRUE(*written);
    ASSERT_TRUE(QFileInfo(backup).isFile());

    // Changes after the backup are what the restore takes away.
    pending->setTitle(QStringLiteral("Changed after the backup"));
    // Saved, so the restore has to replace the saved library and not merely drop unsaved edits.
    ASSERT_TRUE(manager->saveLibrary());
    prompter.answers = {0, 0};
    // The restore only starts here; the wait below lasts until the delegate no longer reports a
    // restore in progress.
    ASSERT_TRUE(delegate->restoreFromBackupAtPath(backup));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !delegate->isRestoringLibrary(); }));
    ASSERT_TRUE(manager->library());
    // The changed title would show up here as a difference, since the snapshot holds the title
    // from before the backup.
    const QStringList differences = differencesBetween(before, dictionaryForms());
    EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
}

// The target folder does not exist, so the write fails; the callback still runs and reports false
// rather than never being called.
TEST_F(BackupRestoreTest, ABackupThatCannotBeWrittenSaysSo) {
    const QString backup = QDir(tempPath()).filePath(QStringLiteral("missing folder/backup.odlbackup"));
    QObject receiver;
    std::optional<bool> written;
    TDBackupLibraryNow(*manager, backup, &receiver, [&](bool ok) { written = ok; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return written.has_value(); }));
    EXPECT_FALSE(*written);
}

// Before the help folder exists no valid URL is returned. Once an index page with an element
// carrying the anchor as its id is written, the URL is that page as a local file with the anchor
// as its fragment. An anchor the page lacks, or one made of quotes and markup, still gives the
// page but with no fragment.
TEST(HelpPagesTest, OpensTheInstalledPageAtAKnownAnchor) {
    const QTemporaryDir root;
    // The executables folder is never created; only the help folder derived from it is.
    const QString executables = QDir(root.path()).filePath(QStringLiteral("bin"));
    EXPECT_FALSE(TDHelpURL(executables, QStringLiteral("repeating_tasks")).isValid()) << "not installed";
    QDir().mkpath(TDHelpFolder(executables));
    QFile page(QDir(TDHelpFolder(executables)).filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<h2 id=\"repeating_tasks\">Repeating tasks</h2>");
    page.close();
    const QUrl url = TDHelpURL(executables, QStringLiteral("repeating_tasks"));
    EXPECT_EQ(url.toLocalFile(), QFileInfo(page).absoluteFilePath());
    EXPECT_EQ(url.fragment(), QStringLiteral("repeating_tasks"));
    // An anchor the pages lack opens the start of the help.
    EXPECT_TRUE(TDHelpURL(executables, QStringLiteral("no_such_anchor")).fragment().isEmpty());
    EXPECT_TRUE(TDHelpURL(executables, QStringLiteral("\"><script>")).fragment().isEmpty());
}

// Runs against the help pages built for the program, found two levels above the build-defined test
// output folder and then in app, and checks that every anchor the program opens exists there.
TEST(HelpPagesTest, TheProgramsOwnPagesHaveTheAnchorsItOpens) {
    const QString executables = QStringLiteral(ORDELLO_TEST_OUTPUT_DIR) + QStringLiteral("/../../app");
    for (const char* anchor :
         {"repeating_tasks", "prefs_general", "prefs_shortcuts", "prefs_online_sync", "prefs_ical_sync"})
        EXPECT_EQ(TDHelpURL(executables, QString::fromLatin1(anchor)).fragment(),
                  QString::fromLatin1(anchor));
}

// Supplies the defaults() store that the web page settings are read from and written to.
class WebPagesTest : public testsupport::TempFoldersTest {};

// Without a setting, the release notes URL uses the built-in host and ends with the version as its
// last path segment. A URL stored in the setting is returned unchanged. A setting holding a file
// URL gives an invalid URL instead.
TEST_F(WebPagesTest, AddressesAreSettingsWithPlaceholders) {
    const QUrl notes = TDWebPageURL(defaults(), TDWebPage::ReleaseNotes, QStringLiteral("1.0.0"));
    EXPECT_EQ(notes.host(), QStringLiteral("ordello.example.org"));
    EXPECT_TRUE(notes.path().endsWith(QStringLiteral("/1.0.0")));
    defaults().setValue(TDWebPageSettingKey(TDWebPage::UserForum),
                        QStringLiteral("https://forum.example.net/"));
    EXPECT_EQ(TDWebPageURL(defaults(), TDWebPage::UserForum, {}),
              QUrl(QStringLiteral("https://forum.example.net/")));
    // A setting never opens anything but a web page.
    defaults().setValue(TDWebPageSettingKey(TDWebPage::Website), QStringLiteral("file:///etc/passwd"));
    EXPECT_FALSE(TDWebPageURL(defaults(), TDWebPage::Website, {}).isValid());
}

}  // namespace
}  // namespace apptest
