/*
 * Drives TDCalendarSyncPreferencesController against the fixture's store and library. A scripted
 * host records every sheet it is shown and answers from a queue, and it returns a preset backup
 * folder when asked. Each test changes the pane through its public calls and checks the rows, the
 * stored options or what a following sync pass writes. SetUp adds an Errands calendar beside the
 * fixture's Chores before the pane is built. TearDown waits for any running backup to end before
 * the pane goes, then lets the sync manager go idle before the fixture tears down.
 */
#include "model/calendar_store_sync_settings.h"
#include "model/folder.h"
#include "model/library.h"
#include "model/list.h"
#include "model/task.h"
#include "sync/calendar_sync_preferences_controller.h"
#include "tests/sync/calendar_sync_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace synctest {
namespace {

class ScriptedCalendarPaneHost : public TDCalendarSyncPaneHost {
public:
    // Answers are used in order and give 0 once the queue is empty. In the switching tests, 0
    // confirms and 1 cancels.
    int runSheet(const TDAlert& alert) override {
        sheets << alert;
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
    // With no folder set this returns nullopt, as if the person cancelled the folder picker.
    std::optional<QString> chooseBackupFolder() override { return folder; }

    QList<TDAlert> sheets;
    QList<int> answers;
    std::optional<QString> folder;
};

class CalendarPaneTest : public CalendarSyncTest {
protected:
    void SetUp() override {
        CalendarSyncTest::SetUp();
        const Result<platform::Calendar> made = store->createCalendar(QStringLiteral("Errands"));
        ASSERT_TRUE(made.ok());
        errands = *made;
        // The pane is built after Errands exists, so its calendar rows hold both Chores and
        // Errands.
        pane = std::make_unique<TDCalendarSyncPreferencesController>(*manager, syncManager.get(), host);
    }
    void TearDown() override {
        // The backup runs off the main thread, so the pane must not be destroyed while it is still
        // running.
        ASSERT_TRUE(testsupport::spinUntil([this] { return !pane->isBackingUp(); }));
        pane.reset();
        syncManager->waitUntilIdle();
        CalendarSyncTest::TearDown();
    }

    // Rows are looked up by uid each time because their indices change when calendars are added or
    // moved. It returns -1 when the calendar is absent.
    int rowOf(const platform::Calendar& calendar) const {
        const auto rows = pane->calendarRows();
        for (int row = 0; row < rows.size(); ++row)
            if (rows[row].calendar.uid() == calendar.uid()) return row;
        return -1;
    }
    // A group that is not offered yields a default row with an empty uid, which the Archive and
    // Tags checks rely on.
    TDCalendarSyncPreferencesController::GroupRow groupRow(const TDGroup* group) const {
        for (const auto& row : pane->groupRows())
            if (row.uid == group->uid()) return row;
        return {};
    }

    ScriptedCalendarPaneHost host;
    platform::Calendar errands;
    std::unique_ptr<TDCalendarSyncPreferencesController> pane;
};

// Home is mapped to Chores by the fixture, and Work is unmapped.
TEST_F(CalendarPaneTest, TheEnablingRulesFollowTheSwitchTheSelectionAndTheMapping) {
    TDList* work = library->createList(QStringLiteral("Work"), library->foldersGroup());
    struct Case {
        const char* situation;
        bool syncOn;
        const platform::Calendar* selected;
        bool choresCheckable, errandsCheckable, groupsEnabled, homeEnabled, homeChecked, workEnabled;
    };
    // For example, with Errands selected, Home belongs to another calendar, so it is disabled and
    // unchecked while Work stays enabled. With sync off, Home is still shown checked, but nothing
    // is enabled.
    const Case cases[] = {
        {"on, Chores selected", true, &chores, true, false, true, true, true, true},
        {"on, Errands selected", true, &errands, true, false, true, false, false, true},
        {"on, nothing selected", true, nullptr, true, false, false, false, false, false},
        {"off, Chores selected", false, &chores, false, false, false, false, true, false},
    };
    // All cases run one after another on the same pane. SCOPED_TRACE names the case in any
    // failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        pane->setCalendarStoreSyncEnabled(c.syncOn);
        // -1 clears the selection.
        pane->setSelectedCalendarRow(c.selected ? rowOf(*c.selected) : -1);
        EXPECT_EQ(pane->calendarRows()[rowOf(chores)].checkable, c.choresCheckable);
        EXPECT_EQ(pane->calendarRows()[rowOf(errands)].checkable, c.errandsCheckable);
        EXPECT_EQ(pane->areGroupsEnabled(), c.groupsEnabled);
        EXPECT_EQ(groupRow(home).enabled, c.homeEnabled);
        EXPECT_EQ(groupRow(home).checked, c.homeChecked);
        EXPECT_EQ(groupRow(work).enabled, c.workEnabled);
    }
    // A group of another calendar says which one.
    pane->setCalendarStoreSyncEnabled(true);
    pane->setSelectedCalendarRow(rowOf(errands));
    EXPECT_EQ(groupRow(home).toolTip, QStringLiteral("Syncs with the calendar \"Chores\""));
    // Sections and folders have no check box; Archive and Tags are not offered.
    EXPECT_FALSE(groupRow(library->foldersGroup()).hasCheckbox);
    EXPECT_TRUE(groupRow(library->archiveGroup()).uid.isEmpty());
    EXPECT_TRUE(groupRow(library->tagsGroup()).uid.isEmpty());
}

// Each group comes right after its parent's earlier groups, one level below its parent, so the tree
// built from the rows nests as the library does.
TEST_F(CalendarPaneTest, CalendarsAnotherProgramAddsOrRenamesAreShownAtOnce) {
    // Errands is selected first so the test can check afterwards that the selection follows the
    // calendar, not the row index.
    pane->setSelectedCalendarRow(rowOf(errands));
    store->checkForExternalChanges();  // the first look only takes note
    // The spy is attached after the first look, so it counts only the change found later.
    QSignalSpy shown(pane.get(), &TDCalendarSyncPreferencesController::calendarsChanged);
    // A second store over the same root writes as another program would, without the watched store
    // knowing.
    platform::CalendarStore otherProgram(store->rootPath());
    const Result<platform::Calendar> garden = otherProgram.createCalendar(QStringLiteral("Garden"));
    ASSERT_TRUE(garden.ok());

    // Only this second check can see Garden, because the first one recorded the folder as it was.
    store->checkForExternalChanges();
    EXPECT_GE(shown.count(), 1);
    ASSERT_GE(rowOf(*garden), 0);
    EXPECT_EQ(pane->calendarRows()[rowOf(*garden)].calendar.title(), QStringLiteral("Garden"));
    EXPECT_EQ(pane->selectedCalendarRow(), rowOf(errands)) << "the selection stays on its calendar";
}

// Expected depths: the folders section is at 0, Home and On Hold are at 1, Someday inside On Hold
// is at 2, and the Errands list is back at 1 after On Hold's subtree. Rows outside the watched set
// are ignored.
TEST_F(CalendarPaneTest, TheGroupRowsFollowTheLibrarysNesting) {
    TDGroup* onHold = library->createFolder(QStringLiteral("On Hold"), library->foldersGroup());
    TDGroup* someday = library->createList(QStringLiteral("Someday"), onHold);
    TDGroup* errandsList = library->createList(QStringLiteral("Errands"), library->foldersGroup());
    const QList<TDGroup*> watched{library->foldersGroup(), home, onHold, someday, errandsList};
    QList<std::pair<TDGroup*, int>> shown;
    for (const auto& row : pane->groupRows())
        for (TDGroup* group : watched)
            if (group->uid() == row.uid) shown << std::pair{group, row.depth};
    const QList<std::pair<TDGroup*, int>> expected{
        {library->foldersGroup(), 0}, {home, 1}, {onHold, 1}, {someday, 2}, {errandsList, 1}};
    EXPECT_EQ(shown, expected);
}

TEST_F(CalendarPaneTest, MappingAGroupTurnsItsCalendarOnAndTheNextPassFillsIt) {
    TDList* work = library->createList(QStringLiteral("Work"), library->foldersGroup());
    addTask(work, QStringLiteral("Call the plumber"));
    pane->setSelectedCalendarRow(rowOf(errands));

    // With Errands selected, toggling Work maps it to Errands and checks the calendar.
    pane->toggleGroupSync(work->uid());

    EXPECT_TRUE(pane->calendarRows()[rowOf(errands)].checked);
    EXPECT_TRUE(groupRow(work).checked);
    // The mapping is stored under the library manager's option as a map from group uid to calendar
    // uid.
    const QVariantMap mapping =
        manager->optionForKey(QStringLiteral("groupToCalendarStoreCalendarMapping")).toMap();
    EXPECT_EQ(mapping.value(work->uid()).toString(), errands.uid());
    runPass();
    EXPECT_TRUE(calendarTasksByTitle(errands.uid()).contains(QStringLiteral("Call the plumber")));

    // Unmapping its last group turns the calendar off again.
    pane->toggleGroupSync(work->uid());
    EXPECT_FALSE(pane->calendarRows()[rowOf(errands)].checked);
}

// Over two calendar folders: the folder is changed only while sync is off; the change is stored and
// forgets the old folder's sync dates, and the next pass fills the new folder and deletes nothing in the
// library or the old folder.
TEST_F(CalendarPaneTest, TheCalendarFolderChangesOnlyWhileSyncIsOffAndTheNextPassFillsTheNewOne) {
    // One pass first, so the old folder holds one file for Home's task and sync dates exist to be
    // forgotten.
    addTask(home, QStringLiteral("Buy milk"));
    runPass();
    const QString oldFolder = store->rootPath();
    const QStringList oldFiles = modificationTimes(chores.uid()).keys();
    ASSERT_EQ(oldFiles.size(), 1);
    ASSERT_FALSE(TDCalendarStoreSyncSettings::calendarSyncDates().isEmpty());
    const QString newFolder = QDir(tempPath()).filePath(QStringLiteral("moved calendars"));
    // A folder named by Chores' uid is made in the new root, so the pass after the change has that
    // calendar to fill.
    ASSERT_TRUE(QDir().mkpath(newFolder + QLatin1Char('/') + chores.uid()));

    struct Case {
        const char* situation;
        bool syncOn;
        bool changes;
    };
    // The "sync on" case runs first: it is refused and stores nothing. The "sync off" case then
    // changes the folder, so the order matters.
    for (const Case& c : {Case{"sync on", true, false}, Case{"sync off", false, true}}) {
        SCOPED_TRACE(c.situation);
        pane->setCalendarStoreSyncEnabled(c.syncOn);
        EXPECT_EQ(pane->canChangeCalendarFolder(), c.changes);
        EXPECT_EQ(pane->setCalendarFolder(newFolder).ok(), c.changes);
        EXPECT_EQ(pane->calendarFolder(), c.changes ? newFolder : oldFolder);
        EXPECT_EQ(platform::UserDefaults::standard().string(QStringLiteral("calendarStoreRootPath")),
                  c.changes ? newFolder : QString());
    }
    // The sync dates were cleared by the accepted change.
    EXPECT_TRUE(TDCalendarStoreSyncSettings::calendarSyncDates().isEmpty());

    pane->setCalendarStoreSyncEnabled(true);
    runPass();
    EXPECT_TRUE(calendarTasksByTitle(chores.uid()).contains(QStringLiteral("Buy milk")));
    // The pass in the new folder neither duplicates the task nor deletes files in the old folder.
    EXPECT_EQ(tasksTitled(QStringLiteral("Buy milk")).size(), 1);
    for (const QString& file : oldFiles) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

TEST_F(CalendarPaneTest, ADraggedCalendarKeepsItsPlaceInTheStoredOrder) {
    const QStringList before = {pane->calendarRows()[0].calendar.uid(),
                                pane->calendarRows()[1].calendar.uid()};
    // Moving row 1 to row 0 swaps the two calendars, and the new order is stored as
    // orderedCalendarUIDs.
    ASSERT_TRUE(pane->moveCalendar(1, 0));
    EXPECT_EQ(manager->optionForKey(QStringLiteral("orderedCalendarUIDs")).toStringList(),
              QStringList({before[1], before[0]}));
    // A target row beyond the rows is refused.
    EXPECT_FALSE(pane->moveCalendar(0, 5));
    // A second controller, built without a sync manager, shows the order it reads back from the
    // stored option.
    TDCalendarSyncPreferencesController again(*manager, nullptr, host);
    EXPECT_EQ(again.calendarRows()[0].calendar.uid(), before[1]);
}

TEST_F(CalendarPaneTest, ChangingTheModeUnmapsTheSelectedCalendarsGroups) {
    // Chores is selected and mapped to Home in lists mode. Switching to tags mode drops that
    // mapping and unchecks Chores.
    pane->setSelectedCalendarRow(rowOf(chores));
    ASSERT_EQ(pane->mode(), TDCalendarSyncPreferencesController::ListsMode);
    pane->switchMode(TDCalendarSyncPreferencesController::TagsMode);
    EXPECT_FALSE(library->calendarStoreSyncSettings().calendarSyncingWithGroup(home).has_value());
    EXPECT_FALSE(pane->calendarRows()[rowOf(chores)].checked);
}

TEST_F(CalendarPaneTest, SwitchingOffAsksFirstAndCancelKeepsSyncOn) {
    // The first answer cancels the confirmation sheet; the second confirms it.
    host.answers = {1};
    pane->toggleCalendarStoreSync();
    EXPECT_EQ(host.sheets.first().messageText, QStringLiteral("Disable syncing with calendars?"));
    EXPECT_TRUE(pane->calendarStoreSyncEnabled());
    host.answers = {0};
    pane->toggleCalendarStoreSync();
    EXPECT_FALSE(pane->calendarStoreSyncEnabled());
}

TEST_F(CalendarPaneTest, SwitchingOnWritesTheBackupPackageOffTheMainThreadWithoutEarlierBackups) {
    pane->setCalendarStoreSyncEnabled(false);
    // An earlier backup package is planted inside the calendar folder to check that it is not
    // copied again.
    ASSERT_TRUE(QDir().mkpath(store->rootPath() + QStringLiteral("/Calendars Backup 2020-01-01.icbu")));
    host.folder = QDir(tempPath()).filePath(QStringLiteral("Backups/Calendars"));
    host.answers = {0};

    pane->toggleCalendarStoreSync();
    // Sync stays off while the backup runs and turns on only after it has finished.
    EXPECT_TRUE(pane->isBackingUp());
    EXPECT_FALSE(pane->calendarStoreSyncEnabled());
    ASSERT_TRUE(testsupport::spinUntil([this] { return !pane->isBackingUp(); }));
    // Spinning only waits for the backup to stop. Draining then runs the work the backup queued
    // for the main thread, which turns sync on.
    testsupport::drainEvents();

    // Exactly one package must appear, holding Info.plist and a copy of the calendar folder, but
    // not the planted earlier package.
    const QStringList packages = QDir(*host.folder).entryList({QStringLiteral("*.icbu")}, QDir::Dirs);
    ASSERT_EQ(packages.size(), 1);
    const QDir package(QDir(*host.folder).filePath(packages.first()));
    EXPECT_TRUE(package.exists(QStringLiteral("Info.plist")));
    EXPECT_TRUE(
        QDir(package.filePath(QStringLiteral("Calendars"))).exists(QFileInfo(calendarPath()).fileName()));
    EXPECT_TRUE(QDir(package.filePath(QStringLiteral("Calendars")))
                    .entryList({QStringLiteral("*.icbu")}, QDir::Dirs)
                    .isEmpty());
    EXPECT_TRUE(pane->calendarStoreSyncEnabled());
}

TEST_F(CalendarPaneTest, AFailedBackupLeavesSyncOffAndSaysWhy) {
    pane->setCalendarStoreSyncEnabled(false);
    // A plain file is given as the backup folder, so the backup cannot write there.
    QFile blocker(QDir(tempPath()).filePath(QStringLiteral("not a folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    host.folder = blocker.fileName();
    host.answers = {0};

    pane->toggleCalendarStoreSync();
    ASSERT_TRUE(testsupport::spinUntil([this] { return !pane->isBackingUp(); }));
    testsupport::drainEvents();

    // Two sheets are expected: the confirmation and then the failure.
    ASSERT_EQ(host.sheets.size(), 2);
    EXPECT_EQ(host.sheets.last().messageText, QStringLiteral("Calendar backup failed"));
    EXPECT_FALSE(pane->calendarStoreSyncEnabled());
}

}  // namespace
}  // namespace synctest
