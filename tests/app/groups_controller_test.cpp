/*
 * Drives the groups controller and its source-list model through library edits, clicks, history,
 * task counts, renames and kept state, and checks the rows the model shows as text. Each test
 * builds groups, lists and tags with the fixture's helpers and calls processChanges so pending
 * library changes reach the model before rows() is read. In the expected row lists, headers are
 * capitals, each level of nesting indents two spaces, " [x]" marks the shown group and a trailing
 * number is a task count. GroupsControllerRowsTest puts a fatal QAbstractItemModelTester on every
 * model and counts modelReset, so edits must arrive as row-level signals.
 */
#include "tests/app/groups_controller_fixture.h"

#include "model/ordered_collection.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace apptest {
namespace {

// Every test's model is checked by Qt's tester; a change that resets it fails the test on its own.
class GroupsControllerRowsTest : public GroupsControllerTest {
protected:
    // The tester is made only after the base SetUp, once model() exists. In Fatal mode the first
    // inconsistent signal or index aborts the test at once.
    void SetUp() override {
        GroupsControllerTest::SetUp();
        tester = std::make_unique<QAbstractItemModelTester>(
            model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        resets = std::make_unique<QSignalSpy>(model(), &QAbstractItemModel::modelReset);
    }
    // The spy and the tester are released before the base TearDown, so neither is still attached
    // when the fixture's controller and model are torn down.
    void TearDown() override {
        resets.reset();
        tester.reset();
        GroupsControllerTest::TearDown();
    }

    // Selects the row as a click on it would.
    void click(TDGroup* group, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The modifiers are set only while the current index changes, so the controller reads them
        // as this click's. Clearing them afterwards makes later selections act as plain clicks.
        groups->setEventModifiers(modifiers);
        // ClearAndSelect with Rows replaces the whole selection with the group's row, the way a
        // mouse click on it would.
        groups->selectionModel()->setCurrentIndex(
            model()->indexForGroup(group), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        groups->setEventModifiers(Qt::NoModifier);
    }

    // Checks every signal and index the model gives out for as long as it lives.
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Counts modelReset emissions; the tests expect 0 after each edit.
    std::unique_ptr<QSignalSpy> resets;
};

// The starter library shows no Tags section and no Archive section, and Today is the shown group.
TEST_F(GroupsControllerRowsTest, StarterLibraryShowsItsSectionsButNeitherTagsNorAnEmptyArchive) {
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("INBOX"), QStringLiteral("  Inbox"),
                                   QStringLiteral("ORDELLOS"), QStringLiteral("  Today [x]"),
                                   QStringLiteral("  Upcoming"), QStringLiteral("FOLDERS"),
                                   QStringLiteral("  Projects"), QStringLiteral("  On Hold")}));
    EXPECT_EQ(tasks->group(), library()->todayGroup());

    // An archived list brings the archive's section in, as one more top row.
    TDList* done = list(QStringLiteral("Done"));
    // The new list's row is flushed into the model first, so topRows already counts it and the
    // archive step changes only the section rows.
    processChanges();
    const int topRows = model()->rowCount();
    done->archive();
    processChanges();
    // Archiving the only archived list adds the Archive section as one more top row. Unarchiving
    // it removes the section again.
    EXPECT_EQ(model()->rowCount(), topRows + 1);
    EXPECT_TRUE(rows().endsWith(QStringLiteral("ARCHIVE")));
    done->unarchive();
    processChanges();
    EXPECT_EQ(model()->rowCount(), topRows);
    // No resets here means the Archive section was inserted and removed as rows, not by rebuilding
    // the model.
    EXPECT_EQ(resets->count(), 0);
}

TEST_F(GroupsControllerRowsTest, EditsChangeOnlyTheirRowsAndTheSelectionStays) {
    TDGroup* projects = group(QStringLiteral("Projects"));
    TDList* work = list(QStringLiteral("Work"), projects);
    processChanges();
    // Projects is expanded so Work's row exists in the model. Then the click makes Work the shown
    // group.
    groups->expandGroup(projects);
    click(work);
    EXPECT_EQ(tasks->group(), work);

    struct Step {
        const char* what;
        std::function<void()> change;
        // Only the rows below the FOLDERS header are compared, so each step checks just the
        // section it edits.
        QStringList folders;  // the rows below FOLDERS
    };
    // It is captured by reference: the first step sets it and the last step deletes it, so the
    // steps must run in this order.
    TDList* alpha = nullptr;
    const QList<Step> steps{
        {"insert above",
         [&] {
             alpha = list(QStringLiteral("Alpha"));
             (void)projects->orderedSubgroups()->insertObject(alpha, 0);
         },
         {QStringLiteral("  Projects"), QStringLiteral("    Alpha"), QStringLiteral("    Learn Ordello"),
          QStringLiteral("    Work [x]"), QStringLiteral("  On Hold")}},
        {"rename",
         [&] { work->setTitle(QStringLiteral("Job")); },
         {QStringLiteral("  Projects"), QStringLiteral("    Alpha"), QStringLiteral("    Learn Ordello"),
          QStringLiteral("    Job [x]"), QStringLiteral("  On Hold")}},
        {"move to a folder",
         [&] { (void)group(QStringLiteral("On Hold"))->orderedSubgroups()->addObject(work); },
         {QStringLiteral("  Projects"), QStringLiteral("    Alpha"), QStringLiteral("    Learn Ordello"),
          QStringLiteral("  On Hold"), QStringLiteral("    Someday"), QStringLiteral("    Job [x]")}},
        {"delete",
         [&] { alpha->deleteObject(); },
         {QStringLiteral("  Projects"), QStringLiteral("    Learn Ordello"), QStringLiteral("  On Hold"),
          QStringLiteral("    Someday"), QStringLiteral("    Job [x]")}},
    };
    // Each change is flushed before it is checked. The shown group must stay Work through a
    // sibling insert, a rename, a move into another folder and a sibling's deletion.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        processChanges();
        const QStringList shown = rows();
        // mid(indexOf + 1) keeps the rows after the FOLDERS header. If the header were absent,
        // indexOf gives -1, mid(0) keeps every row, and the comparison fails with the full list
        // printed.
        EXPECT_EQ(shown.mid(shown.indexOf(QStringLiteral("FOLDERS")) + 1), step.folders);
        EXPECT_EQ(tasks->group(), work);
    }
    // None of the four edits may reset the model.
    EXPECT_EQ(resets->count(), 0);
}

TEST_F(GroupsControllerRowsTest, TagsModeSortsByTitleWhateverTheCaseAndFollowsRenames) {
    tag(QStringLiteral("beta"));
    tag(QStringLiteral("Alpha"));
    tag(QStringLiteral("@home"));
    TDFolder* places = library()->createFolder(QStringLiteral("Places"), library()->tagsGroup());
    tag(QStringLiteral("zeta"), places);
    tag(QStringLiteral("Office"), places);
    processChanges();
    // Switching the mode is allowed to reset the model. The spy is cleared here so only resets
    // caused by the later rename count.
    groups->setMode(TDSourceListModel::TagsMode);
    resets->clear();
    // Loose tags are sorted by title ignoring case, so "Alpha" comes before "beta", and "@home"
    // comes before both. The Places bundle follows as the header PLACES, with its own tags sorted
    // the same way.
    EXPECT_EQ(rows(),
              (QStringList{QStringLiteral("@home"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                           QStringLiteral("PLACES"), QStringLiteral("  Office"), QStringLiteral("  zeta")}));
    // A bundle's header row cannot be selected.
    EXPECT_FALSE(groups->canSelectGroup(places));

    // Renaming "beta" to "Aardvark" moves it from third to second place. That must come through as
    // exactly one rowsMoved and no reset.
    QSignalSpy moves(model(), &QAbstractItemModel::rowsMoved);
    group(QStringLiteral("beta"))->setTitle(QStringLiteral("Aardvark"));
    processChanges();
    EXPECT_EQ(rows().mid(0, 3),
              (QStringList{QStringLiteral("@home"), QStringLiteral("Aardvark"), QStringLiteral("Alpha")}));
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(resets->count(), 0);
}

TEST_F(GroupsControllerRowsTest, ClicksShowTheGroupInTheTasksViewTheTabAndTheHistory) {
    TDList* work = list(QStringLiteral("Work"));
    processChanges();
    QSignalSpy shown(groups.get(), &TDGroupsController::shownGroupChanged);
    click(work);
    EXPECT_EQ(tasks->group(), work);
    EXPECT_EQ(groups->selectedGroup(), work);
    // Tabs are recorded as group uids. A plain click replaces the current tab's group, so only one
    // tab remains, showing Work.
    EXPECT_EQ(window.tabs, QStringList{work->uid()});
    EXPECT_EQ(shown.count(), 1);
    // History now holds Today and then Work, so going back is possible.
    EXPECT_TRUE(groups->canGoBack());

    // Headers are never selected: a click there changes nothing.
    TDGroup* folders = library()->foldersGroup();
    // The Folders header is refused by every route: canSelectGroup, selectGroup and the item
    // flags. The shown group stays Work.
    EXPECT_FALSE(groups->canSelectGroup(folders));
    EXPECT_FALSE(groups->selectGroup(folders));
    EXPECT_FALSE(model()->flags(model()->indexForGroup(folders)).testFlag(Qt::ItemIsSelectable));
    EXPECT_EQ(tasks->group(), work);
}

// A modifier set for a click and whether it should open a new tab. name becomes the test's name.
struct ClickCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool opensTab;
};

class GroupsControllerClicks : public GroupsControllerRowsTest,
                               public ::testing::WithParamInterface<ClickCase> {};

TEST_P(GroupsControllerClicks, CtrlClickOpensANewTabOtherClicksSelectInPlace) {
    TDList* work = list(QStringLiteral("Work"));
    processChanges();
    // One click with the case's modifiers held.
    click(work, GetParam().modifiers);
    EXPECT_EQ(tasks->group(), work);
    if (GetParam().opensTab) {
        // A new tab is added after the starting Today tab and becomes the selected tab, index 1.
        EXPECT_EQ(window.tabs, (QStringList{library()->todayGroup()->uid(), work->uid()}));
        EXPECT_EQ(window.selected, 1);
    } else {
        EXPECT_EQ(window.tabs, QStringList{work->uid()});
    }
    // The modifiers of the click are not kept afterwards.
    EXPECT_FALSE(groups->ignoreCommandKey());
}

// Ctrl alone or with Shift opens a tab. Ctrl with Alt, Shift alone and no modifier select in
// place. Each case's name must be a valid identifier, because the lambda turns it into the test's
// name.
INSTANTIATE_TEST_SUITE_P(
    Table, GroupsControllerClicks,
    ::testing::Values(ClickCase{"plain", Qt::NoModifier, false}, ClickCase{"ctrl", Qt::ControlModifier, true},
                      ClickCase{"ctrlShift", Qt::ControlModifier | Qt::ShiftModifier, true},
                      ClickCase{"ctrlAlt", Qt::ControlModifier | Qt::AltModifier, false},
                      ClickCase{"shift", Qt::ShiftModifier, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(GroupsControllerRowsTest, SelectingATagSwitchesToTagsModeAndAListSwitchesBack) {
    TDTag* urgent = tag(QStringLiteral("urgent"));
    TDList* work = list(QStringLiteral("Work"));
    processChanges();
    QSignalSpy modes(groups.get(), &TDGroupsController::modeChanged);
    // Selecting a tag from folders mode switches the list to tags mode.
    ASSERT_TRUE(groups->selectGroup(urgent));
    EXPECT_EQ(groups->mode(), TDSourceListModel::TagsMode);
    EXPECT_EQ(groups->selectedGroup(), urgent);
    // The mode is kept in the manager's "sourceListMode" option, and tags mode is stored as 1.
    EXPECT_EQ(manager->optionForKey(QStringLiteral("sourceListMode")).toInt(), 1);
    ASSERT_TRUE(groups->selectGroup(work));
    EXPECT_EQ(groups->mode(), TDSourceListModel::FoldersMode);
    EXPECT_EQ(groups->selectedGroup(), work);
    // Two mode changes: folders to tags, then tags back to folders.
    EXPECT_EQ(modes.count(), 2);

    // Going back to the tag crosses the modes again.
    groups->goBack();
    // Going back from Work to the tag switches the mode to tags again before the tag is shown.
    EXPECT_EQ(groups->mode(), TDSourceListModel::TagsMode);
    EXPECT_EQ(tasks->group(), urgent);
}

TEST_F(GroupsControllerRowsTest, HistoryGoesBackAndForwardAndSkipsDeletedGroups) {
    TDList* a = list(QStringLiteral("A"));
    TDList* b = list(QStringLiteral("B"));
    TDList* c = list(QStringLiteral("C"));
    processChanges();
    // History after the three clicks is Today, A, B, C, with C current.
    for (TDList* each : {a, b, c}) click(each);
    groups->goBack();
    EXPECT_EQ(tasks->group(), b);
    EXPECT_EQ(groups->selectedGroup(), b);
    // Moving through history changes the current tab's group and opens no tab.
    EXPECT_EQ(window.tabs, QStringList{b->uid()});
    EXPECT_TRUE(groups->canGoForward());
    groups->goForward();
    EXPECT_EQ(tasks->group(), c);
    EXPECT_FALSE(groups->canGoForward());

    // Once B is deleted, going back from C skips it and lands on A. B's entry is also dropped from
    // the stored stack.
    b->deleteObject();
    processChanges();
    groups->goBack();
    EXPECT_EQ(tasks->group(), a);
    // The stored stack is Today, A, C: B is gone, and the entries after the current one are kept
    // for going forward.
    EXPECT_EQ(groups->groupHistoryState().value(QStringLiteral("stack")).toStringList(),
              (QStringList{library()->todayGroup()->uid(), a->uid(), c->uid()}));
    // Moving through history hands focus back to the window's tasks view.
    EXPECT_GT(window.focusReturns, 0);

    // A tab without a history of its own starts with its group alone.
    groups->setGroupHistoryState(QStringLiteral("not a history"));
    EXPECT_EQ(groups->groupHistoryState().value(QStringLiteral("stack")).toStringList(),
              QStringList{a->uid()});
    EXPECT_FALSE(groups->canGoBack());
    EXPECT_FALSE(groups->canGoForward());
}

TEST_F(GroupsControllerRowsTest, ADeletedGroupClosesItsTabsAndTheLastTurnsIntoToday) {
    TDList* work = list(QStringLiteral("Work"));
    processChanges();
    click(work);
    // Three tabs all show Work, and the last one is selected.
    window.tabs = {work->uid(), work->uid(), work->uid()};
    window.selected = 2;
    work->deleteObject();
    processChanges();
    // Every tab showing the deleted group closes. Since no tab would be left, one tab showing
    // Today remains, and Today becomes shown and selected.
    EXPECT_EQ(window.tabs, QStringList{library()->todayGroup()->uid()});
    EXPECT_EQ(tasks->group(), library()->todayGroup());
    EXPECT_EQ(groups->selectedGroup(), library()->todayGroup());
}

TEST_F(GroupsControllerRowsTest, CountsShowForTodayAndInboxAlwaysAndForEveryGroupOnRequest) {
    TDGroup* projects = group(QStringLiteral("Projects"));
    TDList* work = list(QStringLiteral("Work"), projects);
    addTask(library()->inboxGroup(), QStringLiteral("call"));
    addTask(library()->inboxGroup(), QStringLiteral("write"));
    QList<TDTask*> workTasks;
    for (const char* title : {"plan", "build", "ship"})
        workTasks << addTask(work, QString::fromLatin1(title));
    processChanges();
    // Inbox shows its count without being asked, here 2 for two tasks. Folders such as Projects
    // show none.
    EXPECT_TRUE(rows().contains(QStringLiteral("  Inbox 2")));
    EXPECT_TRUE(rows().contains(QStringLiteral("  Projects")));

    // Alt held: every count, the closed folder with its lists' sum.
    groups->optionKeyDown();
    EXPECT_TRUE(rows().contains(QStringLiteral("  Projects 3")))
        << rows().join(QLatin1Char('|')).toStdString();
    // Once the folder is opened it drops its sum, and Work shows its own 3.
    groups->expandGroup(projects);
    EXPECT_TRUE(rows().contains(QStringLiteral("  Projects")));
    EXPECT_TRUE(rows().contains(QStringLiteral("    Work 3")));

    // A completed task changes the row's count.
    QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
    // Completing one of Work's three tasks turns 3 into 2 through dataChanged on the row.
    workTasks.first()->setCompleted(true);
    processChanges();
    EXPECT_TRUE(rows().contains(QStringLiteral("    Work 2")));
    EXPECT_GT(changed.count(), 0);

    // Releasing Alt hides Work's count again. toggleTaskCount then stores showIncompleteTaskCount
    // and shows the counts without Alt.
    groups->optionKeyUp();
    EXPECT_TRUE(rows().contains(QStringLiteral("    Work")));
    groups->toggleTaskCount();
    EXPECT_TRUE(defaults().boolean(QStringLiteral("showIncompleteTaskCount")));
    EXPECT_TRUE(rows().contains(QStringLiteral("    Work 2")));

    // Alt means nothing while a title is being edited.
    groups->toggleTaskCount();
    sourceList.editing = true;
    groups->optionKeyDown();
    EXPECT_FALSE(groups->isOptionKeyDown());
    EXPECT_TRUE(rows().contains(QStringLiteral("    Work")));
}

TEST_F(GroupsControllerRowsTest, RenamingTrimsRefusesATakenTagTitleAndLeavesSpecialGroupsAlone) {
    TDTag* home = tag(QStringLiteral("home"));
    tag(QStringLiteral("office"));
    TDList* work = list(QStringLiteral("Work"));
    processChanges();
    groups->setMode(TDSourceListModel::TagsMode);
    const QModelIndex homeRow = model()->indexForGroup(home);
    QSignalSpy refused(model(), &TDSourceListModel::renameRefused);

    // " office " is trimmed to "office", which another tag already has. setData refuses it and
    // sends renameRefused with a TDError holding the message and the suggestion.
    EXPECT_FALSE(model()->setData(homeRow, QStringLiteral("  office ")));
    ASSERT_EQ(refused.count(), 1);
    // The first argument of the first signal caught.
    const auto error = refused.first().first().value<TDError>();
    EXPECT_EQ(error.description, QStringLiteral("A tag named \"office\" already exists."));
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Please pick a different name."));
    EXPECT_EQ(home->title(), QStringLiteral("home"));
    // Its own title with blanks around it is no clash.
    EXPECT_FALSE(model()->validateTitle(homeRow, QStringLiteral(" home  ")).has_value());
    // A trimmed, free title is accepted and recorded for undo as "Rename Tag".
    EXPECT_TRUE(model()->setData(homeRow, QStringLiteral(" house ")));
    EXPECT_EQ(home->title(), QStringLiteral("house"));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Rename Tag"));

    groups->setMode(TDSourceListModel::FoldersMode);
    // The trailing newline is trimmed. A list renamed in folders mode is recorded for undo as
    // "Rename Folder".
    EXPECT_TRUE(model()->setData(model()->indexForGroup(work), QStringLiteral("Job\n")));
    EXPECT_EQ(work->title(), QStringLiteral("Job"));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Rename Folder"));
    const QModelIndex inbox = model()->indexForGroup(library()->inboxGroup());
    // Inbox is not editable: its flags lack ItemIsEditable, setData refuses, and its title stays
    // "Inbox".
    EXPECT_FALSE(model()->flags(inbox).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model()->setData(inbox, QStringLiteral("Mail")));
    EXPECT_EQ(library()->inboxGroup()->title(), QStringLiteral("Inbox"));
}

// The capital form a header shows of "New Folder" coming back from its editor is no new title, nor is
// an empty one; on anything else, a tag included, the capitals are a title like any other.
TEST_F(GroupsControllerRowsTest, CommittedTitlesThatLeaveTheGroupAsItWas) {
    // after is the title expected once typed is committed. setData should report true exactly when
    // after differs from title.
    struct Case {
        const char* kind;
        const char* title;
        const char* typed;
        const char* after;
    };
    // "NEW FOLDER" on a folder titled "New Folder", or whitespace only, leaves it unchanged. "
    // Work " trims to its own title. The same capitals rename "Projects" and rename a tag titled
    // "New Folder".
    const Case cases[] = {
        {"folder", "New Folder", "NEW FOLDER", "New Folder"},
        {"folder", "New Folder", "  \n", "New Folder"},
        {"list", "Work", " Work ", "Work"},
        {"folder", "Projects", "NEW FOLDER", "NEW FOLDER"},
        {"tag", "New Folder", "NEW FOLDER", "NEW FOLDER"},
    };
    for (const Case& row : cases) {
        const QString kind = QString::fromLatin1(row.kind);
        const QString title = QString::fromLatin1(row.title);
        // The helper is picked by kind, and its result is cast to the common TDGroup base so all
        // three branches have one type.
        TDGroup* group = kind == QLatin1String("tag")      ? static_cast<TDGroup*>(tag(title))
                         : kind == QLatin1String("folder") ? static_cast<TDGroup*>(folder(title))
                                                           : static_cast<TDGroup*>(list(title));
        processChanges();
        // A tag's row exists only in tags mode, and a list's or folder's row only in folders mode.
        groups->setMode(kind == QLatin1String("tag") ? TDSourceListModel::TagsMode
                                                     : TDSourceListModel::FoldersMode);
        const QString after = QString::fromLatin1(row.after);
        EXPECT_EQ(model()->setData(model()->indexForGroup(group), QString::fromLatin1(row.typed)),
                  after != title)
            << row.kind << " " << row.title << " <- " << row.typed;
        EXPECT_EQ(group->title(), after) << row.kind << " " << row.title << " <- " << row.typed;
        // Each group is deleted after its case, so the next case can reuse a title such as "New
        // Folder" without it being taken.
        group->deleteObject();
        processChanges();
    }
}

TEST_F(GroupsControllerRowsTest, PreviousAndNextSkipHeadersAndGoToFindsTheSpecialGroups) {
    // Counted from zero so the checks below see only the returns caused by this test.
    window.focusReturns = 0;
    groups->gotoGroup(TDGroupsController::GotoInbox);
    EXPECT_EQ(tasks->group(), library()->inboxGroup());
    // A group chosen from the keyboard gives the keyboard to its tasks.
    EXPECT_EQ(window.focusReturns, 1);
    // From Inbox, next skips the section header and lands on Today. A keyboard move also returns
    // focus to the tasks.
    groups->selectNextGroup();
    EXPECT_EQ(tasks->group(), library()->todayGroup());
    EXPECT_EQ(window.focusReturns, 2);
    groups->selectNextGroup();
    // From Upcoming, next skips the FOLDERS header and lands on Projects. Previous then skips the
    // header back to Upcoming.
    groups->selectNextGroup();
    EXPECT_EQ(tasks->group(), group(QStringLiteral("Projects")));
    groups->selectPreviousGroup();
    EXPECT_EQ(tasks->group(), library()->upcomingGroup());
    groups->gotoGroup(TDGroupsController::GotoToday);
    EXPECT_EQ(tasks->group(), library()->todayGroup());
    groups->gotoGroup(7);
    EXPECT_EQ(tasks->group(), library()->todayGroup());
}

TEST_F(GroupsControllerRowsTest, ModeAndOpenFoldersComeBackForTheNextController) {
    TDGroup* projects = group(QStringLiteral("Projects"));
    groups->expandGroup(projects);
    groups->setMode(TDSourceListModel::TagsMode);
    // Saving writes the mode and the open folders to user defaults. The tester and the spy are
    // released because they watch the model of the controller about to be replaced.
    groups->saveStateToUserDefaults();
    tester.reset();
    resets.reset();
    // A new controller over the same manager reads the saved state when it is built.
    groups = std::make_unique<TDGroupsController>(*manager);
    EXPECT_EQ(groups->mode(), TDSourceListModel::TagsMode);
    // Folders mode is set back so the folder rows exist and their expansion can be checked. Only
    // Projects was opened.
    groups->setMode(TDSourceListModel::FoldersMode);
    EXPECT_TRUE(model()->isExpanded(model()->indexForGroup(projects)));
    EXPECT_FALSE(model()->isExpanded(model()->indexForGroup(group(QStringLiteral("On Hold")))));
}

TEST_F(GroupsControllerRowsTest, AKeptModeNumberThatIsNoModeReadsAsFolders) {
    // Each case replaces the controller, and with it the model these two would watch.
    tester.reset();
    resets.reset();
    // Only 1 reads as tags mode. 0, the out-of-range 2 and -1, and a string all read as folders
    // mode.
    const struct {
        QVariant kept;
        TDSourceListModel::Mode read;
    } cases[] = {
        {1, TDSourceListModel::TagsMode},
        {0, TDSourceListModel::FoldersMode},
        {2, TDSourceListModel::FoldersMode},
        {-1, TDSourceListModel::FoldersMode},
        {QStringLiteral("tags"), TDSourceListModel::FoldersMode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept.toString().toStdString());
        // The option is stored before the controller is built, because the controller reads it
        // when it is made.
        manager->setOption(c.kept, QStringLiteral("sourceListMode"));
        groups = std::make_unique<TDGroupsController>(*manager);
        EXPECT_EQ(groups->mode(), c.read);
        // The model is given the same mode the controller read.
        EXPECT_EQ(model()->mode(), c.read);
    }
}

TEST_F(GroupsControllerRowsTest, UndoEndsATitleEditFirst) {
    TDList* work = list(QStringLiteral("Work"));
    processChanges();
    // Clearing the undo stack makes the rename below the only action to undo.
    manager->undoManager()->removeAllActions();
    work->setTitle(QStringLiteral("Job"));
    processChanges();
    // With a title being edited, undo must first commit the edit, once, and then undo the rename,
    // so the title is back to "Work" in the library and in the row.
    sourceList.editing = true;
    manager->undoManager()->undo();
    processChanges();
    EXPECT_EQ(sourceList.commits, 1);
    EXPECT_EQ(work->title(), QStringLiteral("Work"));
    EXPECT_TRUE(rows().contains(QStringLiteral("  Work")));
}

}  // namespace
}  // namespace apptest
