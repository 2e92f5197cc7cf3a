/*
 * Tests that tie the source list, the group tabs and the task list together through a
 * TDMainWindowController, with a fake window standing in for the widgets. Each test starts from
 * the base fixture's library plus two lists, Work and Home, each holding one task, and a
 * controller that has restored its state into a fresh set of tabs. The tests drive the groups and
 * the controller, then check which group the task list, the selected tab and the source list each
 * show. Modifier keys are set on the groups object around a selection and reset right after, so
 * one test's Ctrl never leaks into the next call.
 */
#include "app/main_window_controller.h"
#include "app/command_bar_state.h"
#include "app/goto_controller.h"
#include "tests/app/groups_controller_fixture.h"
#include "tests/taskviews/tasks_controller_fixture.h"

namespace apptest {
namespace {

// Reports a key window in which nothing is being edited, and counts the focus and close requests
// the controller sends it.
class FakeMainWindow : public TDMainWindowView {
public:
    bool isWindowKey() const override { return true; }
    bool isTasksViewEditing() const override { return false; }
    bool isEditingGroupTitle() const override { return false; }
    void focusTasksView() override { ++focused; }
    void showWindow() override {}
    bool isTitleFilterFieldFirstResponder() const override { return false; }
    void closeWindow() override { ++closed; }
    int focused = 0;
    int closed = 0;
};

// The source list, the tabs and the task list tied together by the controller, without widgets.
class MainWindowControllerTest : public GroupsControllerTest {
protected:
    // The lists and tasks are made and their changes processed before the controller exists, so it
    // starts over a library that already holds them.
    void SetUp() override {
        GroupsControllerTest::SetUp();
        work = list(QStringLiteral("Work"));
        home = list(QStringLiteral("Home"));
        report = addTask(work, QStringLiteral("Write report"));
        addTask(home, QStringLiteral("Water plants"));
        processChanges();
        makeController();
    }
    // The controller goes first because it was built over the tabs, and both go before the base
    // fixture tears down the groups and tasks they use.
    void TearDown() override {
        controller.reset();
        tabs.reset();
        GroupsControllerTest::TearDown();
    }
    // Each call builds new tabs and a new controller that read back whatever saveState last wrote
    // to defaults(); calling it a second time stands in for a restart.
    void makeController() {
        controller.reset();
        tabs = std::make_unique<TDGroupTabs>(defaults());
        controller = std::make_unique<TDMainWindowController>(*manager, *groups, *tabs, *tasks);
        controller->setView(&view);
        controller->restoreState();
    }
    // Titles in tab order, so a test can check both which tabs exist and how they are ordered.
    QStringList tabTitles() const {
        QStringList titles;
        for (int i = 0; i < tabs->numberOfTabs(); ++i) titles << tabs->titleAtTabIndex(i);
        return titles;
    }

    TDList* work = nullptr;
    TDList* home = nullptr;
    TDTask* report = nullptr;
    FakeMainWindow view;
    std::unique_ptr<TDGroupTabs> tabs;
    std::unique_ptr<TDMainWindowController> controller;
};

TEST_F(MainWindowControllerTest, AFirstStartShowsTodayInOneTab) {
    EXPECT_EQ(tabs->numberOfTabs(), 1);
    EXPECT_EQ(tabs->selectedGroup(), library()->todayGroup());
    EXPECT_EQ(tasks->group(), library()->todayGroup());
    EXPECT_EQ(groups->selectedGroup(), library()->todayGroup());
}

TEST_F(MainWindowControllerTest, ChoosingAGroupShowsItsTasksAndSetsItOnTheSelectedTab) {
    ASSERT_TRUE(groups->selectGroup(work));
    EXPECT_EQ(tasks->group(), work);
    EXPECT_EQ(tabs->selectedGroup(), work);
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("Work")});
    EXPECT_EQ(controller->selectedTabGroupUID(), work->uid());
}

TEST_F(MainWindowControllerTest, TabsShowTheirOwnGroupsWhenSwitched) {
    groups->selectGroup(work);
    // With Ctrl held, choosing Home opens it in a second tab instead of replacing Work on the
    // selected one.
    groups->setEventModifiers(Qt::ControlModifier);
    groups->selectGroup(home);
    groups->setEventModifiers(Qt::NoModifier);
    ASSERT_EQ(tabTitles(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
    EXPECT_EQ(tabs->selectedTabIndex(), 1);
    EXPECT_EQ(tasks->group(), home);

    controller->selectNextTab();  // wraps around
    EXPECT_EQ(tabs->selectedTabIndex(), 0);
    EXPECT_EQ(tasks->group(), work);
    EXPECT_EQ(groups->selectedGroup(), work);

    controller->selectPreviousTab();
    EXPECT_EQ(tasks->group(), home);
}

TEST_F(MainWindowControllerTest, SwitchingTabsWithCtrlHeldStaysInPlace) {
    // The new tab is selected, so the Today tab is at index 0 and Home is at index 1.
    groups->openInNewTab(home);
    ASSERT_EQ(tabs->numberOfTabs(), 2);
    // Ctrl+Tab leaves Ctrl held: the tab's group must not open a third tab.
    groups->setEventModifiers(Qt::ControlModifier);
    // From index 1 the next tab wraps to the Today tab at index 0.
    controller->selectNextTab();
    groups->setEventModifiers(Qt::NoModifier);
    EXPECT_EQ(tabs->numberOfTabs(), 2);
    EXPECT_EQ(tasks->group(), library()->todayGroup());
}

// Go-to open over one tab while another is selected: go-to gives the tab being left its group back
// first, so Escape afterwards changes nothing and each tab keeps its own group.
TEST_F(MainWindowControllerTest, SelectingATabClosesGotoSoEachTabKeepsItsGroup) {
    groups->selectGroup(work);
    groups->openInNewTab(home);
    controller->selectPreviousTab();
    ASSERT_EQ(tasks->group(), work);

    TDCommandBarState bar(defaults());
    controller->setCommandBar(&bar);
    TDGotoController gotoController(*groups, *tasks);
    // Switching tabs closes the bar, and this connection is how the go-to controller hears of it.
    QObject::connect(&bar, &TDCommandBarState::gotoClosing, &gotoController,
                     [&gotoController] { gotoController.windowClosesGoto(); });
    bar.openGoto();
    gotoController.viewDidOpen();
    // Typing "hom" previews Home in the task list under an overlay before anything is chosen.
    gotoController.completionsForString(QStringLiteral("hom"));
    ASSERT_EQ(tasks->group(), home);
    ASSERT_TRUE(tasks->drawsOverlay());

    controller->selectNextTab();
    EXPECT_FALSE(bar.isGotoOpen());
    EXPECT_FALSE(tasks->drawsOverlay());
    EXPECT_EQ(tasks->group(), home);
    gotoController.cancel();  // Escape in a field that has gone
    EXPECT_EQ(tasks->group(), home);
    EXPECT_EQ(tabs->groupAtTabIndex(0), work);
    EXPECT_EQ(tabs->groupAtTabIndex(1), home);
    controller->selectPreviousTab();
    EXPECT_EQ(tasks->group(), work);
    controller->setCommandBar(nullptr);
}

// Reveal in List from a tag's tab, twice: the list's tab is made once and selected each time, and the
// tag keeps its own tab.
TEST_F(MainWindowControllerTest, RevealInListFromATagTabKeepsOneTabPerGroupAndSelectsIt) {
    TDTag* urgent = tag(QStringLiteral("urgent"));
    report->addTagsObject(urgent);
    processChanges();
    // The fake presentation is set only for this test and removed before it goes out of scope.
    taskviewstest::FakePresentation outline;
    tasks->setPresentation(&outline);
    ASSERT_TRUE(groups->selectGroup(urgent));
    // The second round shows that revealing again selects the existing Work tab rather than adding
    // a third one.
    for (int round = 0; round < 2; ++round) {
        tasks->setSelection({report});
        tasks->revealInList();
        EXPECT_EQ(tabTitles(), (QStringList{QStringLiteral("urgent"), QStringLiteral("Work")}));
        EXPECT_EQ(tabs->selectedTabIndex(), 1);
        EXPECT_EQ(tasks->group(), work);
        EXPECT_EQ(tasks->selection(), QList<TDTask*>{report});
        controller->selectPreviousTab();
        ASSERT_EQ(tasks->group(), urgent);
    }
    tasks->setPresentation(nullptr);
}

TEST_F(MainWindowControllerTest, ClosingTheLastTabClosesTheWindow) {
    groups->openInNewTab(work);
    // Closing the Work tab leaves Today; the next close meets the last tab, which stays open while
    // the window is asked to close.
    controller->closeTab();
    EXPECT_EQ(tabs->numberOfTabs(), 1);
    EXPECT_EQ(view.closed, 0);
    EXPECT_EQ(tasks->group(), library()->todayGroup());
    controller->closeTab();
    EXPECT_EQ(tabs->numberOfTabs(), 1);
    EXPECT_EQ(view.closed, 1);
}

TEST_F(MainWindowControllerTest, TabsAndTheirGroupsComeBackAfterARestart) {
    groups->selectGroup(work);
    groups->openInNewTab(home);
    // Saves Work and Home with the second tab selected, which the rebuilt controller must bring
    // back exactly.
    controller->saveState();

    makeController();
    EXPECT_EQ(tabTitles(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
    EXPECT_EQ(tabs->selectedTabIndex(), 1);
    EXPECT_EQ(tasks->group(), home);
}

TEST_F(MainWindowControllerTest, AFreshLibraryStartsFromOneTodayTab) {
    groups->openInNewTab(work);
    controller->clearTabsToToday();
    EXPECT_EQ(tabs->numberOfTabs(), 1);
    EXPECT_EQ(tasks->group(), library()->todayGroup());
}

}  // namespace
}  // namespace apptest
