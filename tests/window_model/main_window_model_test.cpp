#include "app/main_window_model.h"
#include "app/command_bar_state.h"
#include "app/file_to_group_controller.h"
#include "app/goto_controller.h"
#include "app/group_tabs.h"
#include "app/groups_controller.h"
#include "app/main_window_controller.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "store/editor_registry.h"
#include "taskviews/task_info_controller.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"
#include "tests/app/group_library_fixture.h"
#include "tests/taskviews/tasks_controller_fixture.h"

#include <QAbstractItemModelTester>
#include <QDir>

namespace windowmodeltest {
namespace {

using Kind = TDCommandKind;

// The window's side of the model as plain values: the widgets' answers, the command bar's motions
// ending at once, and the source list's visibility go-to and filing ask about.
class FakeWindowView : public TDMainWindowView,
                       public TDCommandBarPresentation,
                       public TDGotoWindow,
                       public TDFileToGroupWindow {
public:
    // TDMainWindowView
    bool isWindowKey() const override { return true; }
    bool isTasksViewEditing() const override { return false; }
    bool isEditingGroupTitle() const override { return false; }
    void focusTasksView() override { ++focusReturns; }
    void showWindow() override { ++shown; }
    void closeWindow() override { ++closed; }
    bool isTitleFilterFieldFirstResponder() const override { return false; }
    // TDCommandBarPresentation
    void showCommand(Kind kind) override { commands = {kind}; }
    void slideInCommand(Kind kind, TDCommandSlide, bool, bool) override { commands << kind; }
    void slideBackTo(Kind, bool) override { commands.removeLast(); }
    void openBar(bool) override {
        barOpen = true;
        bar->animationDidStop();
    }
    void closeBar(bool) override {
        barOpen = false;
        commands.clear();
        bar->animationDidStop();
    }
    void focusInitialFirstResponder() override { ++focusReturns; }
    // TDGotoWindow and TDFileToGroupWindow
    bool isSourceListHidden() const override { return sourceListHidden; }
    void toggleSourceList() override { sourceListHidden = !sourceListHidden; }
    void closeGotoView() override { bar->closeGoto(true); }
    void shake() override {}
    void closePanel() override {}

    TDCommandBarState* bar = nullptr;
    QList<Kind> commands;
    bool barOpen = false;
    bool sourceListHidden = false;
    int focusReturns = 0;
    int shown = 0;
    int closed = 0;
};

// The real window model over a library with two lists, shown through the fake view and a fake outline,
// its saved tabs and command bar restored as the window restores them.
class MainWindowModelTest : public apptest::GroupLibraryTest {
protected:
    void SetUp() override {
        GroupLibraryTest::SetUp();
        work = list(QStringLiteral("Work"));
        home = list(QStringLiteral("Home"));
        report = addTask(work, QStringLiteral("Write report"));
        addTask(home, QStringLiteral("Water plants"));
        settle();
        // The bar starts closed, as on a first start.
        defaults().setValue(TDCommandBarState::ModeKey, int(TDCommandBarState::ClosedMode));
        makeModel();
    }
    void TearDown() override {
        dropModel();
        GroupLibraryTest::TearDown();
    }
    void makeModel() {
        model = std::make_unique<TDMainWindowModel>(*manager, defaults());
        tester = std::make_unique<QAbstractItemModelTester>(
            &model->treeModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
        view.bar = &model->commandBar();
        model->attach({&view, &view, nullptr, &outline, nullptr});
        model->commandBar().setAnimates(false);
        // As an outline's selection goes with its rows when they are reloaded.
        QObject::connect(&model->treeModel(), &QAbstractItemModel::modelReset, &model->treeModel(),
                         [this] { outline.deselectAll(); });
        model->controller().restoreState();
        model->commandBar().restore();
    }
    // As the window lets go of it before the model goes.
    void dropModel() {
        if (!model) return;
        model->detach();
        tester.reset();
        model.reset();
    }
    // Into a group, or under a task.
    template <typename Parent>
    TDTask* addTask(Parent* parent, const QString& title) {
        TDTask* task = library()->createOrphanTask();
        task->setTitle(title);
        EXPECT_TRUE(parent->orderedTasks()->addObject(task).ok());
        return task;
    }
    QStringList tabTitles() const {
        QStringList titles;
        for (int i = 0; i < tabs().numberOfTabs(); ++i) titles << tabs().titleAtTabIndex(i);
        return titles;
    }
    TDGroupTabs& tabs() const { return model->tabs(); }
    TDTasksController& tasks() const { return model->tasks(); }
    TDGroupsController& groups() const { return model->groups(); }
    TDCommandBarState& bar() const { return model->commandBar(); }

    TDList* work = nullptr;
    TDList* home = nullptr;
    TDTask* report = nullptr;
    FakeWindowView view;
    taskviewstest::FakePresentation outline;
    std::unique_ptr<TDMainWindowModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(MainWindowModelTest, TabsShowTheirGroupsInTheTaskListAndComeBackAfterARestart) {
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("Today")});
    EXPECT_EQ(tasks().group(), library()->todayGroup());

    ASSERT_TRUE(groups().selectGroup(work));
    groups().openInNewTab(home);
    ASSERT_EQ(tabTitles(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
    EXPECT_EQ(tasks().group(), home);
    model->controller().selectNextTab();
    EXPECT_EQ(tasks().group(), work);
    EXPECT_EQ(groups().selectedGroup(), work);
    EXPECT_EQ(model->controller().selectedTabGroupUID(), work->uid());

    model->controller().saveState();
    dropModel();
    makeModel();
    EXPECT_EQ(tabTitles(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
    EXPECT_EQ(tabs().selectedTabIndex(), 0);
    EXPECT_EQ(tasks().group(), work);

    model->controller().closeTab();
    model->controller().closeTab();
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(view.closed, 1);
}

// Reveal in List from a tag's tab, twice: the list's tab is made once and selected each time; revealing
// a group brings the window forward in the tab that shows it.
TEST_F(MainWindowModelTest, RevealKeepsOneTabPerGroupAndSelectsIt) {
    TDTag* urgent = library()->createTagWithTitle(QStringLiteral("urgent"), library()->tagsGroup());
    report->addTagsObject(urgent);
    settle();
    ASSERT_TRUE(groups().selectGroup(urgent));
    for (int round = 0; round < 2; ++round) {
        tasks().setSelection({report});
        tasks().revealInList();
        EXPECT_EQ(tabTitles(), (QStringList{QStringLiteral("urgent"), QStringLiteral("Work")}));
        EXPECT_EQ(tabs().selectedTabIndex(), 1);
        EXPECT_EQ(tasks().selection(), QList<TDTask*>{report});
        model->controller().selectPreviousTab();
        ASSERT_EQ(tasks().group(), urgent);
    }

    model->controller().revealGroup(work);
    EXPECT_EQ(tabs().numberOfTabs(), 2);
    EXPECT_EQ(tabs().selectedTabIndex(), 1);
    EXPECT_EQ(tasks().group(), work);
    EXPECT_GE(view.shown, 1);
    model->controller().revealTask(report);
    EXPECT_EQ(tasks().selection(), QList<TDTask*>{report});
}

// Go-to shows the best match at once; switching tabs closes it through the bar, putting the group back
// for the tab being left, so each tab keeps its own group.
TEST_F(MainWindowModelTest, GotoShowsTheMatchAndATabSwitchClosesItThroughTheBar) {
    groups().selectGroup(work);
    groups().openInNewTab(home);
    model->controller().selectPreviousTab();
    ASSERT_EQ(tasks().group(), work);
    EXPECT_EQ(model->gotoControllerIfMade(), nullptr);

    bar().openGoto();
    ASSERT_TRUE(bar().isGotoOpen());
    EXPECT_EQ(view.commands, QList<Kind>{Kind::Goto});
    TDGotoController& gotoController = model->gotoController(view);
    EXPECT_EQ(model->gotoControllerIfMade(), &gotoController);
    gotoController.viewDidOpen();
    gotoController.completionsForString(QStringLiteral("hom"));
    EXPECT_EQ(tasks().group(), home);
    EXPECT_TRUE(tasks().drawsOverlay());

    model->controller().selectNextTab();
    EXPECT_FALSE(bar().isGotoOpen());
    EXPECT_FALSE(view.barOpen);
    EXPECT_FALSE(tasks().drawsOverlay());
    EXPECT_EQ(tabs().groupAtTabIndex(0), work);
    EXPECT_EQ(tabs().groupAtTabIndex(1), home);
    model->controller().selectPreviousTab();
    EXPECT_EQ(tasks().group(), work);

    // Typed and kept: the group stays and the bar closes.
    bar().openGoto();
    gotoController.viewDidOpen();
    gotoController.completionsForString(QStringLiteral("hom"));
    gotoController.done();
    bar().closeGoto(false);
    EXPECT_EQ(tasks().group(), home);
    EXPECT_FALSE(bar().isOpen());
}

// File Task asks the window's panel with the selected tasks; the filing controller made over the model's
// controllers moves them to the top of the typed list as one undo step.
TEST_F(MainWindowModelTest, FileTaskHandsTheSelectionToThePanelAndFilesIt) {
    QList<TDTask*> handed;
    TDTasksMode handedMode = TDTasksMode::Unset;
    model->controller().setFileToGroupHandler([&](const QList<TDTask*>& filed, TDTasksMode mode) {
        handed = filed;
        handedMode = mode;
    });
    groups().selectGroup(work);
    const int rows = model->treeModel().rowCount();
    tasks().setSelection({report});
    tasks().showFileToGroupWindow();
    ASSERT_EQ(handed, QList<TDTask*>{report});
    EXPECT_EQ(handedMode, TDTasksMode::Outline);

    TDFileToGroupController filing(groups(), tasks());
    filing.setWindow(&view);
    filing.setTasks(handed);
    filing.setMode(handedMode);
    filing.open();
    filing.completionsForString(QStringLiteral("hom"));
    ASSERT_TRUE(filing.done(QString()));
    settle();
    EXPECT_EQ(report->list(), home);
    EXPECT_EQ(home->orderedTasks()->objectAtIndex(0), report);
    EXPECT_EQ(tasks().group(), work);
    EXPECT_EQ(model->treeModel().rowCount(), rows - 1);
    model->controller().setFileToGroupHandler(nullptr);
}

// The bar comes back as it was left: the tag filter open again, go-to over it saved as the tag filter.
TEST_F(MainWindowModelTest, TheCommandBarComesBackAsItWasLeft) {
    bar().openTagFilter();
    bar().openGoto();
    ASSERT_EQ(view.commands, (QList<Kind>{Kind::TagFilter, Kind::Goto}));
    EXPECT_EQ(bar().mode(), TDCommandBarState::GotoMode);
    bar().saveMode();

    dropModel();
    view.commands.clear();
    view.barOpen = false;
    makeModel();
    EXPECT_TRUE(bar().isTagFilterOpen());
    EXPECT_TRUE(view.barOpen);
    EXPECT_EQ(view.commands, QList<Kind>{Kind::TagFilter});

    bar().toggleTagFilter();
    bar().saveMode();
    dropModel();
    view.barOpen = false;
    makeModel();
    EXPECT_FALSE(bar().isOpen());
    EXPECT_FALSE(view.barOpen);
}

// The library is replaced (switch, restore, full sync): told as its scope ends, the model lives on and
// shows the new library only; nothing it holds points into the old one, which the sanitizers would catch.
TEST_F(MainWindowModelTest, ALibraryReplacedLeavesNothingOfTheOldOneShown) {
    groups().selectGroup(work);
    groups().openInNewTab(home);
    groups().selectGroup(work);
    tasks().setSelection({report});
    model->taskInfo().reload();
    ASSERT_EQ(model->taskInfo().selection(), QList<TDTask*>{report});

    model->libraryWillEnd();
    manager->closeDiscardingChanges();
    manager->setLibraryPath(QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary")));
    ASSERT_TRUE(manager->createLibrary().ok());
    // As the composition root's beginning of a library tells it.
    model->libraryDidLoad();
    settle();
    QCoreApplication::processEvents();
    model->controller().clearTabsToToday();

    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("Today")});
    EXPECT_EQ(tasks().group(), library()->todayGroup());
    EXPECT_EQ(groups().selectedGroup(), library()->todayGroup());
    EXPECT_TRUE(model->taskInfo().selection().isEmpty());
    EXPECT_EQ(model->taskInfo().contextTitle(), QStringLiteral("No Selection"));
    ASSERT_TRUE(groups().selectGroup(library()->inboxGroup()));
    EXPECT_EQ(tasks().group(), library()->inboxGroup());
}

// A sync deletes Work, shown, while a person types in one of its tasks; the merge keeps the task's tree
// and puts its top task elsewhere. The view stays on Work until the editing ends, then shows where the
// task typed went, with it (and the other tasks selected there that live on in that list) selected.
struct KeptTaskCase {
    const char* name;
    bool subtaskTyped;  // the task typed is a subtask of Write report, else Write report itself
    bool keptInHome;    // the merge puts the kept tree in Home, else in the Inbox
};

class ListDeletedUnderTypingTest : public MainWindowModelTest,
                                   public ::testing::WithParamInterface<KeptTaskCase> {};

TEST_P(ListDeletedUnderTypingTest, TheViewLeavesForWhereTheTaskTypedWasKeptWithItSelected) {
    const KeptTaskCase& c = GetParam();
    TDTask* outlineTask = addTask(report, QStringLiteral("Outline"));
    TDTask* draft = addTask(work, QStringLiteral("Draft"));
    TDTask* stamps = addTask(work, QStringLiteral("Buy stamps"));
    settle();
    ASSERT_TRUE(groups().selectGroup(home));
    groups().openInNewTab(work);
    ASSERT_EQ(tabTitles(), (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));
    TDTask* typed = c.subtaskTyped ? outlineTask : report;
    tasks().setSelection({draft, typed, stamps});
    TDEditLease lease = manager->editorRegistry().lease(typed->uid());

    // The merge: Write report's tree and Buy stamps (changed here) are kept, Draft goes with Work.
    TDGroup* keptIn = c.keptInHome ? static_cast<TDGroup*>(home) : library()->inboxGroup();
    ASSERT_TRUE(keptIn->orderedTasks()->addObject(report).ok());
    ASSERT_TRUE(library()->inboxGroup()->orderedTasks()->addObject(stamps).ok());
    work->deleteObject();
    draft->deleteObject();
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(tasks().group(), work) << "the view left the list under the typing";

    lease.release(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(tasks().group(), keptIn);
    EXPECT_EQ(groups().selectedGroup(), keptIn);
    EXPECT_EQ(tabTitles(), (QStringList{QStringLiteral("Home"), keptIn->title()}));
    EXPECT_EQ(tabs().selectedTabIndex(), 1);
    const QList<TDTask*> expected = c.keptInHome ? QList<TDTask*>{typed} : QList<TDTask*>{typed, stamps};
    EXPECT_EQ(tasks().selection(), expected);
    EXPECT_TRUE(outline.scrolledToSelection);
}

INSTANTIATE_TEST_SUITE_P(KeptTasks, ListDeletedUnderTypingTest,
                         ::testing::Values(KeptTaskCase{"TaskToTheInbox", false, false},
                                           KeptTaskCase{"SubtaskToTheInbox", true, false},
                                           KeptTaskCase{"SubtaskWithItsTreeToAnotherList", true, true}),
                         [](const ::testing::TestParamInfo<KeptTaskCase>& info) {
                             return std::string(info.param.name);
                         });

// Nothing typed or selected there lives on: the view goes to Today, as for any deleted list shown.
TEST_F(MainWindowModelTest, AListDeletedUnderTypingWithNothingKeptLeavesForToday) {
    ASSERT_TRUE(groups().selectGroup(work));
    tasks().setSelection({report});
    // Quick entry's title, say: an editing elsewhere keeps the view on the list too.
    TDEditLease lease = manager->editorRegistry().lease(QStringLiteral("elsewhere"));
    work->deleteObject();
    report->deleteObject();
    settle();
    EXPECT_EQ(tasks().group(), work);
    lease.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(tasks().group(), library()->todayGroup());
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("Today")});
    EXPECT_TRUE(tasks().selection().isEmpty());
}

}  // namespace
}  // namespace windowmodeltest
