/*
 * Tests the groups controller's commands on a library that holds one group of each kind. The tests
 * check when each command is enabled, how the menus are laid out, where new groups land, and what
 * renaming, duplicating, archiving and deleting do. Each command test first snapshots the whole
 * group tree as text. It then performs the command, checks the undo action name, and has undo and
 * redo bring back the exact snapshots. The fixture clears the undo history after building the
 * library, so undo only reaches the test's own changes. A model tester stays attached throughout
 * and fails the test at once on any inconsistent model signal.
 */
#include "app/group_menu.h"
#include "model/comparison_rule.h"
#include "model/ordered_collection.h"
#include "model/smart_folder.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "tests/app/groups_controller_fixture.h"
#include "tests/support/core/scripted_alert_prompter.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>

namespace apptest {
namespace {

using Command = TDGroupsController::Command;

// A library with groups of every kind:
//   FOLDERS: Projects (starter), On Hold (starter), Work (list), Area (folder: Sub), Smart (smart folder)
//   ARCHIVE: Old
//   TAGS: home, Places (bundle: @office)
class GroupCommandsTest : public GroupsControllerTest {
protected:
    // The base set-up runs first because it creates the manager and controllers that the groups
    // below are created in.
    void SetUp() override {
        GroupsControllerTest::SetUp();
        work = list(QStringLiteral("Work"));
        area = folder(QStringLiteral("Area"));
        sub = list(QStringLiteral("Sub"), area);
        smart = smartFolder(QStringLiteral("Smart"));
        old = list(QStringLiteral("Old"));
        // Old is archived right after it is created, so the archive section holds it before the
        // changes are processed.
        old->archive();
        home = tag(QStringLiteral("home"));
        // A folder created under the tags group acts as a bundle in the tags tree, and @office is
        // created inside it.
        places = folder(QStringLiteral("Places"), library()->tagsGroup());
        office = tag(QStringLiteral("@office"), places);
        processChanges();
        // Pending changes are processed before the history is cleared, so none of the set-up can
        // be undone by a test.
        manager->undoManager()->removeAllActions();
        groups->setPrompter(&prompter);
        // The tester is attached last, so its checks run over the filled model and every change a
        // test makes.
        tester = std::make_unique<QAbstractItemModelTester>(
            model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override {
        // The tester goes before the base teardown destroys the controllers whose model it
        // watches.
        tester.reset();
        GroupsControllerTest::TearDown();
    }

    // The whole group tree with the tasks of each group, for comparing before and after.
    std::string tree() const {
        // Each group gives one line: two spaces of indent per depth, then uid, type, title and its
        // sorted task titles in brackets. For example, a list Work at depth 2 with tasks plan and
        // call gives "    <uid> <type> Work [call,plan]". Because uids are included, undo has to
        // restore the same objects, not just lookalikes.
        QStringList lines;
        // The walk is held in a std::function so the lambda can call itself.
        const std::function<void(TDGroup*, int)> walk = [&](TDGroup* group, int depth) {
            QStringList tasks;
            // Only non-folder groups list their tasks, so a folder's line always ends in empty
            // brackets.
            if (!group->isFolder())
                for (const TDTask* task : group->tasks()) tasks << task->title();
            // Sorting makes the comparison ignore task order, which undo and redo are not required
            // to keep.
            tasks.sort();
            lines << QStringLiteral("%1%2 %3 %4 [%5]")
                         .arg(QString(depth * 2, QLatin1Char(' ')), group->uid(), group->type(),
                              group->title(), tasks.join(QLatin1Char(',')));
            // Children are visited in their stored order, so moving a group changes the text even
            // when its parent stays the same.
            for (TDGroup* child : group->orderedSubgroups()->objectsAs<TDGroup>()) walk(child, depth + 1);
        };
        walk(library()->rootGroup(), 0);
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    QStringList childTitles(TDGroup* folder) const {
        QStringList titles;
        for (const TDGroup* child : folder->orderedSubgroups()->objectsAs<TDGroup>())
            titles << child->title();
        return titles;
    }
    // The tree before a command, with the set-up's changes out of the undo history.
    std::string treeBeforeCommand() {
        // The event is ended before clearing, so pending set-up changes are folded into an undo
        // group that then gets removed.
        endEvent();
        manager->undoManager()->removeAllActions();
        return tree();
    }
    // Ends the event, as returning to the event loop does: the undo group closes.
    void endEvent() {
        // Changes are processed before the queued events are drained, so the undo group can close
        // over everything the command changed.
        processChanges();
        testsupport::drainEvents();
    }
    // Undo gives the tree before, redo the tree after.
    void expectUndoAndRedoRestore(const std::string& before) {
        // The event is ended first, so the command's undo group is closed and the after-snapshot
        // includes all of its changes.
        endEvent();
        const std::string after = tree();
        manager->undoManager()->undo();
        endEvent();
        EXPECT_EQ(tree(), before);
        // Redo runs after undo, so on return the command is applied again; tests that need the
        // earlier state call undo once more.
        manager->undoManager()->redo();
        endEvent();
        EXPECT_EQ(tree(), after);
    }
    void select(TDGroup* group) { ASSERT_TRUE(groups->selectGroup(group)); }

    // Alerts are answered from its answers list, and each alert shown is recorded in shown.
    testsupport::ScriptedAlertPrompter prompter;
    std::unique_ptr<QAbstractItemModelTester> tester;
    TDList* work = nullptr;
    TDFolder* area = nullptr;
    TDList* sub = nullptr;
    // This is held as a TDGroup because the smartFolder helper returns one; TDSmartFolder::from
    // reaches its rule.
    TDGroup* smart = nullptr;
    TDList* old = nullptr;
    TDTag* home = nullptr;
    TDFolder* places = nullptr;
    TDTag* office = nullptr;
};

// --- Validation

struct ValidationCase {
    const char* name;
    // When a group is selected, its parent is expanded first so its row exists to be selected.
    const char* selected;  // a group's title; nullptr: nothing selected
    // When set, the clicked row is what the command is judged on, instead of the selection.
    const char* clicked;   // the row a context menu is on; nullptr: none
    Command command;
    // This is the value validate must return.
    bool enabled;
};

class GroupCommandValidation : public GroupCommandsTest,
                               public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(GroupCommandValidation, EnablesTheCommandForTheClickedOrSelectedGroup) {
    const ValidationCase& item = GetParam();
    if (item.selected) {
        TDGroup* selected = group(QString::fromUtf8(item.selected));
        ASSERT_NE(selected, nullptr);
        // Sub sits inside Area, which is collapsed after set-up, so its row can only be selected
        // once the parent is expanded.
        groups->expandGroup(selected->parentGroup());
        select(selected);
    } else {
        // Clearing removes the Today selection that the fixture's first tab made.
        groups->selectionModel()->clear();
    }
    if (item.clicked) {
        TDGroup* clicked = group(QString::fromUtf8(item.clicked));
        ASSERT_NE(clicked, nullptr);
        groups->setClickedGroup(clicked);
    }
    // In DeleteTheClickedNotTheSelected, Today is selected and Work is clicked, so RemoveGroup is
    // judged on Work and comes out enabled.
    EXPECT_EQ(groups->validate(item.command), item.enabled);
}

// The table shows the rules. An archived list can be deleted or renamed, but not duplicated or
// archived again. Tags and bundles cannot be duplicated. New lists are refused on the Inbox, tags
// and the archive, while new folders are allowed on the archive. A new tab needs a clicked row
// that is not a bundle. Previous is off from the Inbox but next is on.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupCommandValidation,
    ::testing::Values(
        ValidationCase{"DeleteAList", "Work", nullptr, Command::RemoveGroup, true},
        ValidationCase{"DeleteNothing", nullptr, nullptr, Command::RemoveGroup, false},
        ValidationCase{"DeleteTheInbox", "Inbox", nullptr, Command::RemoveGroup, false},
        ValidationCase{"DeleteTheClickedNotTheSelected", "Today", "Work", Command::RemoveGroup, true},
        ValidationCase{"DeleteAnArchivedList", "Old", nullptr, Command::RemoveGroup, true},
        ValidationCase{"DeleteATag", "home", nullptr, Command::RemoveGroup, true},
        ValidationCase{"RenameAnArchivedList", "Old", nullptr, Command::RenameGroup, true},
        ValidationCase{"RenameToday", "Today", nullptr, Command::RenameGroup, false},
        ValidationCase{"RenameABundle", nullptr, "Places", Command::RenameGroup, true},
        ValidationCase{"DuplicateAList", "Work", nullptr, Command::DuplicateGroup, true},
        ValidationCase{"DuplicateASmartFolder", "Smart", nullptr, Command::DuplicateGroup, true},
        ValidationCase{"DuplicateATag", "home", nullptr, Command::DuplicateGroup, false},
        ValidationCase{"DuplicateABundle", nullptr, "Places", Command::DuplicateGroup, false},
        ValidationCase{"DuplicateAnArchivedList", "Old", nullptr, Command::DuplicateGroup, false},
        ValidationCase{"ArchiveAList", "Work", nullptr, Command::ArchiveList, true},
        ValidationCase{"ArchiveAListInAFolder", "Sub", nullptr, Command::ArchiveList, true},
        ValidationCase{"ArchiveAFolder", nullptr, "Area", Command::ArchiveList, false},
        ValidationCase{"ArchiveAnArchivedList", "Old", nullptr, Command::ArchiveList, false},
        ValidationCase{"ArchiveTheInbox", "Inbox", nullptr, Command::ArchiveList, false},
        ValidationCase{"SubfolderOfAFolder", nullptr, "Area", Command::AddSubfolder, true},
        ValidationCase{"SubfolderOfToday", "Today", nullptr, Command::AddSubfolder, false},
        ValidationCase{"SubbundleOfABundle", nullptr, "Places", Command::AddTagSubbundle, true},
        ValidationCase{"NewListWithoutAClick", "Today", nullptr, Command::AddList, true},
        ValidationCase{"NewListOnAList", "Today", "Work", Command::AddList, true},
        ValidationCase{"NewListOnTheInbox", "Today", "Inbox", Command::AddList, false},
        ValidationCase{"NewListOnATag", "Today", "home", Command::AddList, false},
        ValidationCase{"NewListOnTheArchive", "Today", "Old", Command::AddList, false},
        ValidationCase{"NewFolderOnTheArchive", "Today", "Old", Command::AddFolder, true},
        ValidationCase{"NewTagAnywhere", "Inbox", "Work", Command::AddTag, true},
        ValidationCase{"NewTabOnAList", "Today", "Work", Command::OpenInNewTab, true},
        ValidationCase{"NewTabOnABundle", "Today", "Places", Command::OpenInNewTab, false},
        ValidationCase{"NewTabWithoutAClick", "Today", nullptr, Command::OpenInNewTab, false},
        ValidationCase{"BackWithoutHistory", "Today", nullptr, Command::GoBack, false},
        ValidationCase{"PreviousFromTheInbox", "Inbox", nullptr, Command::SelectPreviousGroup, false},
        ValidationCase{"NextFromTheInbox", "Inbox", nullptr, Command::SelectNextGroup, true}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

// This checks that the actions menu is exactly the full menu after its second separator, and that
// no two shortcuts repeat.
TEST(GroupMenu, TheActionsMenuIsWhatFollowsTheSecondSeparatorAndKeysAreDistinct) {
    const QList<TDGroupsController::MenuEntry> all = TDGroupMenuEntries();
    // This stays -1 unless a second separator is found, and the ASSERT below then stops the test.
    qsizetype second = -1;
    for (qsizetype i = 0, separators = 0; i < all.size() && second < 0; ++i)
        if (!all.at(i) && ++separators == 2) second = i;
    ASSERT_GT(second, 0);
    const QList<TDGroupsController::MenuEntry> actions = TDGroupActionsMenuEntries();
    EXPECT_EQ(actions, all.mid(second + 1));
    // Later separators come along; the navigation stays in the menu bar only.
    EXPECT_TRUE(actions.contains(std::nullopt));
    for (Command command : {Command::AddList, Command::AddFolder, Command::AddTag, Command::RenameGroup,
                            Command::ArchiveList, Command::RemoveGroup})
        EXPECT_TRUE(actions.contains(command)) << int(command);
    for (Command command : {Command::GoBack, Command::GoForward, Command::SelectNextGroup})
        EXPECT_FALSE(actions.contains(command)) << int(command);

    QList<QKeySequence> keys;
    for (const TDGroupsController::MenuEntry& entry : all) {
        // Separators carry no command and so have no shortcut.
        if (!entry) continue;
        const QKeySequence key = TDGroupMenuShortcut(*entry);
        // Entries without a shortcut are skipped, so only shortcuts that are actually set must be
        // distinct.
        if (key.isEmpty()) continue;
        EXPECT_FALSE(keys.contains(key)) << key.toString().toStdString();
        keys << key;
    }
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)));
}

TEST_F(GroupCommandsTest, TheContextMenuFollowsTheModeAndTheClickedRow) {
    using Entry = TDGroupsController::MenuEntry;
    // This is the common ending shared by list and folder rows in folders mode.
    const QList<Entry> tail{Command::RenameGroup, Command::DuplicateGroup, Command::ArchiveList,
                            Command::RemoveGroup};
    // A section header row gets no menu at all, which is different from an empty menu.
    EXPECT_FALSE(groups->contextMenuEntries(library()->foldersGroup()).has_value());
    EXPECT_EQ(*groups->contextMenuEntries(work),
              QList<Entry>({Command::OpenInNewTab, std::nullopt, Command::AddList, Command::AddFolder,
                            Command::AddSmartFolder, std::nullopt}) +
                  tail);
    // A folder row offers AddSubfolder where a list row offers AddFolder.
    EXPECT_EQ(*groups->contextMenuEntries(area),
              QList<Entry>({Command::OpenInNewTab, std::nullopt, Command::AddList, Command::AddSubfolder,
                            Command::AddSmartFolder, std::nullopt}) +
                  tail);
    // A smart folder offers its sheet in place of the new groups.
    EXPECT_EQ(
        *groups->contextMenuEntries(smart),
        QList<Entry>({Command::OpenInNewTab, std::nullopt, Command::EditSmartFolder, std::nullopt}) + tail);
    // Below the rows.
    EXPECT_EQ(groups->contextMenuEntries(nullptr)->value(2), Entry(Command::AddList));

    // In tags mode the menus drop ArchiveList and the smart-folder entry.
    groups->setMode(TDSourceListModel::TagsMode);
    EXPECT_EQ(
        *groups->contextMenuEntries(places),
        QList<Entry>({Command::OpenInNewTab, std::nullopt, Command::AddTag, Command::AddTagSubbundle,
                      std::nullopt, Command::RenameGroup, Command::DuplicateGroup, Command::RemoveGroup}));
    // On a plain tag, index 3 offers a new bundle, where a bundle row offers a subbundle.
    EXPECT_EQ(groups->contextMenuEntries(home)->value(3), Entry(Command::AddTagBundle));
}

// --- New groups

struct NewGroupCase {
    const char* name;
    const char* selected;
    const char* clicked;
    Command command;
    // This is the undo action name expected after the command.
    const char* undoName;
    const char* parent;  // the new group's parent
    // For example, if a folder ends with five subgroups, -1 expects index 4.
    int index;           // and its place there; -1: the last
    // This is the controller mode expected afterwards: the cases use 1 after tag and bundle
    // commands and 0 after list and folder ones.
    int mode;
};

class NewGroupPlacement : public GroupCommandsTest, public ::testing::WithParamInterface<NewGroupCase> {};

TEST_P(NewGroupPlacement, PlacesSelectsAndOpensTheTitleAndUndoesWhole) {
    const NewGroupCase& item = GetParam();
    if (item.selected) select(group(QString::fromUtf8(item.selected)));
    if (item.clicked) groups->setClickedGroup(group(QString::fromUtf8(item.clicked)));
    const std::string before = treeBeforeCommand();
    // The new group is found as the one missing from this list that is not deleted.
    const QList<TDGroup*> existing = library()->allGroups();

    ASSERT_TRUE(groups->validate(item.command));
    groups->perform(item.command);
    // The click is cleared so that the undo and redo steps that follow are not judged against a
    // stale row.
    groups->setClickedGroup(nullptr);

    TDGroup* made = nullptr;
    for (TDGroup* candidate : library()->allGroups())
        if (!existing.contains(candidate) && !candidate->isDeleted()) made = candidate;
    ASSERT_NE(made, nullptr);
    TDGroup* parent = group(QString::fromUtf8(item.parent));
    ASSERT_EQ(made->parentGroup(), parent);
    const QList<TDGroup*> siblings = parent->orderedSubgroups()->objectsAs<TDGroup>();
    // In ListAfterTheSelectedList, the folders section holds Projects, On Hold, Work, Area and
    // Smart. Work is at index 2, so the new list must be at index 3.
    EXPECT_EQ(siblings.indexOf(made), item.index < 0 ? siblings.size() - 1 : item.index);
    EXPECT_EQ(manager->undoManager()->undoActionName(), QString::fromUtf8(item.undoName));
    EXPECT_EQ(groups->mode(), item.mode);
    // Selected when it can be (a bundle is a header), and its title open for editing.
    EXPECT_EQ(groups->selectedGroup() == made, groups->canSelectGroup(made));
    // sourceList.edited is the index the fake presentation was asked to open for editing.
    EXPECT_EQ(model()->groupForIndex(sourceList.edited), made);
    expectUndoAndRedoRestore(before);
}

// More worked cases. FolderAfterTheClickedList has Sub at index 0 in Area, so the new folder goes
// to 1. TagAfterTheSelectedTag has home first under Tags, so the new tag is at 1. ListFromTagsMode
// starts in tags mode because home is selected, and the new list moves the controller back to mode
// 0.
INSTANTIATE_TEST_SUITE_P(
    Table, NewGroupPlacement,
    ::testing::Values(
        NewGroupCase{"ListAfterTheSelectedList", "Work", nullptr, Command::AddList, "New List", "Folders", 3,
                     0},
        NewGroupCase{"ListFirstInTheClickedFolder", "Today", "Area", Command::AddList, "New List", "Area", 0,
                     0},
        NewGroupCase{"ListAtTheEndOutsideTheFolders", "Inbox", nullptr, Command::AddList, "New List",
                     "Folders", -1, 0},
        NewGroupCase{"ListFromTagsMode", "home", nullptr, Command::AddList, "New List", "Folders", -1, 0},
        NewGroupCase{"FolderAfterTheClickedList", "Today", "Sub", Command::AddFolder, "New Folder", "Area", 1,
                     0},
        NewGroupCase{"FolderAtTheEnd", "Today", nullptr, Command::AddFolder, "New Folder", "Folders", -1, 0},
        NewGroupCase{"Subfolder", "Today", "Area", Command::AddSubfolder, "New Folder", "Area", 0, 0},
        NewGroupCase{"TagAtTheEndFromFoldersMode", "Work", nullptr, Command::AddTag, "New Tag", "Tags", -1,
                     1},
        NewGroupCase{"TagFirstInTheClickedBundle", "home", "Places", Command::AddTag, "New Tag", "Places", 0,
                     1},
        NewGroupCase{"TagAfterTheSelectedTag", "home", nullptr, Command::AddTag, "New Tag", "Tags", 1, 1},
        NewGroupCase{"Bundle", "Today", nullptr, Command::AddTagBundle, "New Tag Bundle", "Tags", -1, 1},
        NewGroupCase{"Subbundle", "home", "Places", Command::AddTagSubbundle, "New Tag Bundle", "Places", 0,
                     1}),
    [](const ::testing::TestParamInfo<NewGroupCase>& info) { return std::string(info.param.name); });

// --- Renaming, duplicating, archiving, deleting

TEST_F(GroupCommandsTest, RenameOpensTheClickedOrSelectedTitleAndAsksForTheSourceListWhenHidden) {
    // This counts requests to reveal a hidden source list; a rename asks for one only while the
    // list is hidden.
    QSignalSpy showRequests(groups.get(), &TDGroupsController::sourceListShowRequested);
    // Work is visible, so the edit opens in place and no reveal is requested.
    select(work);
    groups->renameGroup();
    EXPECT_EQ(model()->groupForIndex(sourceList.edited), work);
    EXPECT_EQ(showRequests.count(), 0);

    platform::UserDefaults::standard().setValue(QStringLiteral("hideSourceList"), true);
    // The clicked Sub wins over the selected Work.
    groups->setClickedGroup(sub);
    groups->perform(Command::RenameGroup);
    EXPECT_EQ(model()->groupForIndex(sourceList.edited), sub);
    EXPECT_EQ(showRequests.count(), 1);
    // The folder opened to show the row being edited.
    EXPECT_TRUE(model()->isExpanded(model()->indexForGroup(area)));

    // Committing the edit names the change and undoes it.
    const std::string before = treeBeforeCommand();
    // The surrounding spaces are trimmed from the committed title.
    ASSERT_TRUE(model()->setData(sourceList.edited, QStringLiteral(" Subtle ")));
    EXPECT_EQ(sub->title(), QStringLiteral("Subtle"));
    // The undo name says Folder even for a list, following the folders mode rather than the
    // group's kind.
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Rename Folder"));
    expectUndoAndRedoRestore(before);
}

TEST_F(GroupCommandsTest, DuplicateCopiesAListWithItsTasksAndASmartFolderWithItsRule) {
    addTask(work, QStringLiteral("plan"));
    addTask(work, QStringLiteral("call"));
    processChanges();
    select(work);
    std::string before = treeBeforeCommand();

    groups->perform(Command::DuplicateGroup);
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Duplicate"));
    // The copy lands right after the original, with " copy" added to the title.
    EXPECT_EQ(childTitles(library()->foldersGroup()),
              (QStringList{QStringLiteral("Projects"), QStringLiteral("On Hold"), QStringLiteral("Work"),
                           QStringLiteral("Work copy"), QStringLiteral("Area"), QStringLiteral("Smart")}));
    TDGroup* copy = group(QStringLiteral("Work copy"));
    ASSERT_NE(copy, nullptr);
    QStringList copied;
    for (const TDTask* task : copy->orderedTasks()->objectsAs<TDTask>()) copied << task->title();
    // The copy's tasks keep the original's order.
    EXPECT_EQ(copied, (QStringList{QStringLiteral("plan"), QStringLiteral("call")}));
    EXPECT_NE(copy->uid(), work->uid());
    expectUndoAndRedoRestore(before);

    auto rule = std::make_shared<TRComparisonRule>(TRRuleTypeString);
    rule->setKeyPath(QStringLiteral("title"));
    rule->setConditionType(TRConditionContains);
    rule->setValue(QStringLiteral("plan"));
    TDSmartFolder::from(smart)->setRule(rule);
    before = treeBeforeCommand();
    // After the redo above, Work copy also holds a "plan" task, so the rule matches two tasks: the
    // one in Work and the one in Work copy.
    ASSERT_EQ(smart->tasks().size(), 2);
    groups->setClickedGroup(smart);
    groups->perform(Command::DuplicateGroup);
    groups->setClickedGroup(nullptr);
    const QList<TDGroup*> children = library()->foldersGroup()->orderedSubgroups()->objectsAs<TDGroup>();
    // A smart folder's copy goes last, right after Smart, and keeps its title unchanged.
    TDGroup* smartCopy = children.last();
    EXPECT_EQ(children.at(children.size() - 2), smart);
    EXPECT_EQ(smartCopy->title(), QStringLiteral("Smart"));
    ASSERT_TRUE(smartCopy->isSmartFolder());
    ASSERT_NE(TDSmartFolder::from(smartCopy)->rule(), nullptr);
    // Changes are processed first, so the copy's rule has been evaluated before its matches are
    // read.
    processChanges();
    const QList<TDTask*> matches = smart->tasks();
    const QList<TDTask*> copiedMatches = smartCopy->tasks();
    // The matches are compared as sets because their order is not checked.
    EXPECT_EQ(QSet<TDTask*>(copiedMatches.cbegin(), copiedMatches.cend()),
              QSet<TDTask*>(matches.cbegin(), matches.cend()));
    expectUndoAndRedoRestore(before);
}

TEST_F(GroupCommandsTest, ArchivingAsksOnlyWhenTheListHasOpenTasks) {
    // With only a completed task, the list counts as having no open tasks, so no alert is shown.
    TDTask* done = addTask(work, QStringLiteral("done"));
    done->setCompleted(true);
    processChanges();
    select(work);
    std::string before = treeBeforeCommand();
    groups->perform(Command::ArchiveList);
    EXPECT_TRUE(prompter.shown.isEmpty());
    EXPECT_TRUE(work->isArchived());
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Archive List"));
    // The selection went on to the next row, which stays in view.
    EXPECT_EQ(groups->selectedGroup(), area);
    expectUndoAndRedoRestore(before);
    // The helper leaves the archive redone, so undoing once more brings Work back unarchived for
    // the next part.
    manager->undoManager()->undo();
    endEvent();

    addTask(sub, QStringLiteral("open"));
    processChanges();
    // Area is expanded so the Sub row can be selected.
    groups->expandGroup(area);
    select(sub);
    // The answer picks the second button, Cancel, so the list must stay unarchived.
    prompter.answers = {1};
    groups->perform(Command::ArchiveList);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Archive List?"));
    EXPECT_EQ(prompter.shown.first().informativeText,
              QStringLiteral("You have incomplete tasks in your list. Archiving will cancel those tasks."));
    EXPECT_EQ(prompter.shown.first().buttons,
              (QStringList{QStringLiteral("Archive List"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(sub->isArchived());

    // The answer picks the first button, Archive List.
    prompter.answers = {0};
    groups->perform(Command::ArchiveList);
    EXPECT_TRUE(sub->isArchived());
}

TEST_F(GroupCommandsTest, DeletingMovesTheSelectionOnAndNamesTheUndoByMode) {
    select(work);
    std::string before = treeBeforeCommand();
    groups->perform(Command::RemoveGroup);
    EXPECT_TRUE(work->isDeleted());
    EXPECT_EQ(groups->selectedGroup(), area);
    // The tasks controller follows the new selection.
    EXPECT_EQ(tasks->group(), groups->selectedGroup());
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Delete Folder"));
    expectUndoAndRedoRestore(before);
    manager->undoManager()->undo();
    endEvent();
    EXPECT_FALSE(work->isDeleted());

    // A click on another row deletes that row's group and leaves the selection alone.
    select(work);
    // Area is clicked while Work stays selected, so Area is deleted along with its child Sub.
    groups->setClickedGroup(area);
    groups->perform(Command::RemoveGroup);
    groups->setClickedGroup(nullptr);
    EXPECT_TRUE(area->isDeleted());
    EXPECT_TRUE(sub->isDeleted());
    EXPECT_EQ(groups->selectedGroup(), work);
    manager->undoManager()->undo();
    endEvent();
    EXPECT_FALSE(sub->isDeleted());
    // Undo puts Sub back under Area, not just back into the library.
    EXPECT_EQ(sub->parentGroup(), area);
}

TEST_F(GroupCommandsTest, DeletingTheLastTagGoesBackToTodayInFoldersMode) {
    // Removing the bundle and its tag leaves home as the only tag.
    office->deleteObject();
    places->deleteObject();
    processChanges();
    select(home);
    // Selecting a tag switches the controller to tags mode.
    ASSERT_EQ(groups->mode(), TDSourceListModel::TagsMode);
    const std::string before = treeBeforeCommand();
    groups->perform(Command::RemoveGroup);
    EXPECT_TRUE(home->isDeleted());
    EXPECT_EQ(groups->mode(), TDSourceListModel::FoldersMode);
    EXPECT_EQ(groups->selectedGroup(), library()->todayGroup());
    // Although the command starts in tags mode, the undo name here is Delete Folder too, and it is
    // read once the mode is back to folders.
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Delete Folder"));
    expectUndoAndRedoRestore(before);
}

}  // namespace
}  // namespace apptest
