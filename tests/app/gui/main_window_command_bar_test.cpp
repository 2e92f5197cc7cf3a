/*
 * Tests the whole main window made by TDMakeMainWindow: the toolbar's limit chooser and completed
 * toggle, which end on column 2 of the task list, the history arrows and the view-mode switch, and
 * the command bar, where hints, go-to and the tag filter open, stack and close. SetUp resets the
 * base fixture's groups and tasks controllers; the tests use the window's own. It then builds a
 * Clients folder of two lists, two more lists and tagged tasks, and shows and activates the window
 * at 1000 by 640 with Clients expanded. The command bar's mode is saved in user defaults under
 * TDCommandBarState::ModeKey and read back by the next window. Screenshots are saved under
 * ORDELLO_SCREENSHOT_DIR.
 */
#include "app/command_bar_state.h"
#include "app/gui/command_bar_submenu_view.h"
#include "app/gui/dark_button.h"
#include "app/gui/goto_view_controller.h"
#include "app/gui/hints_command_view_controller.h"
#include "app/gui/main_window.h"
#include "app/gui/main_window_with_model.h"
#include "app/gui/tag_filter_view_controller.h"
#include "app/gui/toolbar_controls.h"
#include "app/gui/toolbar_view_controller.h"
#include "controls/gui/function_bar.h"
#include "controls/gui/pop_up_button.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/tasks_controller.h"
#include "tests/app/groups_controller_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace apptest {
namespace {

// The main window with its toolbar and command bar over a library with a folder of lists, tagged
// tasks and a few more lists.
class MainWindowCommandBarTest : public GroupsControllerTest {
protected:
    void SetUp() override {
        GroupsControllerTest::SetUp();
        // From here on the tests reach groups and tasks only through the window's own controllers.
        groups.reset();
        tasks.reset();
        clients = folder(QStringLiteral("Clients"));
        website = list(QStringLiteral("Website Redesign"), clients);
        report = list(QStringLiteral("Quarterly Report"), clients);
        work = list(QStringLiteral("Work"));
        home = list(QStringLiteral("Household"));
        TDTag* phone = tag(QStringLiteral("@phone"));
        TDTag* errands = tag(QStringLiteral("errands"));
        TDTag* waiting = tag(QStringLiteral("waiting"));
        TDTag* anna = tag(QStringLiteral("Anna"));
        TDTag* urgent = tag(QStringLiteral("urgent"));
        const struct {
            TDList* list;
            const char* title;
            QList<TDTag*> tags;
        } items[] = {
            {website, "Draft the home page", {urgent}},     {website, "Pick the colours", {anna}},
            {website, "Review with Anna", {anna, phone}},   {report, "Collect the figures", {waiting}},
            {report, "Write the summary", {urgent}},        {home, "Call the plumber", {phone, urgent}},
            {home, "Buy light bulbs", {errands}},           {home, "Water the plants", {}},
            {work, "Send the invoice", {errands, waiting}},
        };
        for (const auto& item : items)
            addTask(item.list, QString::fromLatin1(item.title))->addTags(item.tags);
        processChanges();
        // The window is made after processChanges, so it opens on the finished library.
        mainWindow = TDMakeMainWindow(*manager);
        mainWindow->showMainWindow();
        mainWindow->resize(1000, 640);
        // The window must be active for the focus checks and the simulated keys.
        QApplication::setActiveWindow(mainWindow.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
        // Expanded so the folder's lists are rows that go-to and the toolbar can reach.
        mainWindow->groupsController().expandGroup(clients);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        mainWindow.reset();
        GroupsControllerTest::TearDown();
    }

    TDTasksController& tasksController() const { return mainWindow->tasksViewController().tasksController(); }
    TDToolbarViewController& toolbar() const { return mainWindow->toolbarController(); }
    TDCommandBarSubmenuView& bar() const { return mainWindow->commandBarView(); }
    // Processing events lets the toolbar and task list catch up with the new group before the test
    // checks them.
    void show(TDGroup* group) {
        ASSERT_TRUE(mainWindow->groupsController().selectGroup(group));
        QCoreApplication::processEvents();
    }
    // Column 2's right edge in the task list's container.
    int column2RightEdge() const {
        // The section's viewport position plus its width is one past its last pixel: a section at
        // 300 that is 200 wide ends at 500.
        const QHeaderView* header = mainWindow->tasksViewController().tasksView().header();
        const int right = header->sectionViewportPosition(2) + header->sectionSize(2);
        // Mapped into the tasks view controller's widget, the same space rightEdgeInContainer
        // uses, so the two values can be compared.
        return header->viewport()->mapTo(&mainWindow->tasksViewController(), QPoint(right, 0)).x();
    }
    int rightEdgeInContainer(const QWidget* widget) const {
        // Like the column edge, (width, 0) is one past the widget's last pixel, so equal values
        // mean the two end flush.
        return widget->mapTo(&mainWindow->tasksViewController(), QPoint(widget->width(), 0)).x();
    }
    QStringList checkedModeButtons() const {
        // Titles of the checked mode buttons, in the order go-to, hints, tag filter.
        QStringList checked;
        for (TDFunctionButton* button :
             {&mainWindow->gotoButton(), &mainWindow->hintsButton(), &mainWindow->tagFilterButton()})
            if (button->isChecked()) checked << button->text();
        return checked;
    }
    void shoot(const QString& name) {
        // Events are processed first so the grab shows the finished layout; mkpath creates the
        // folder when it is missing.
        QCoreApplication::processEvents();
        const QImage picture = mainWindow->grab().toImage();
        const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
    }

    TDFolder* clients = nullptr;
    TDList* website = nullptr;
    TDList* report = nullptr;
    TDList* work = nullptr;
    TDList* home = nullptr;
    TDMainWindowWithModel mainWindow;
};

TEST_F(MainWindowCommandBarTest, TheLimitChooserEndsOnColumnTwoForEveryLimit) {
    show(clients);
    // A folder shows the limit chooser and hides the completed toggle.
    ASSERT_EQ(tasksController().displayMode(), int(TDTasksController::FolderMode));
    EXPECT_FALSE(toolbar().limitChooseView()->isHidden());
    EXPECT_TRUE(toolbar().toggleCompletedView()->isHidden());
    const struct {
        qint64 limit;
        const char* leading;
        const char* trailing;
    } cases[] = {
        {0, "Show", "tasks from each list"},
        {1, "Show top", "task from each list"},
        {5, "Show top", "tasks from each list"},
    };
    // 0 has no "top" and 1 takes the singular "task". In every case the chooser ends on column 2
    // and starts no further left than the view-mode control's right edge.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        tasksController().changeGroupingLimit(c.limit);
        EXPECT_EQ(toolbar().limitLeadingLabel()->text(), QLatin1String(c.leading));
        EXPECT_EQ(toolbar().limitTrailingLabel()->text(), QLatin1String(c.trailing));
        EXPECT_EQ(toolbar().limitPopUp()->currentData().toLongLong(), c.limit);
        EXPECT_EQ(rightEdgeInContainer(toolbar().limitChooseView()), column2RightEdge());
        EXPECT_GE(toolbar().limitChooseView()->x(), toolbar().viewModeSegmentedControl()->geometry().right());
    }
    // The task column takes the window's width: a narrower window takes the chooser along.
    const int before = column2RightEdge();
    // The task column follows the window's width, so 80 pixels fewer move column 2's edge, and the
    // chooser with it.
    mainWindow->resize(mainWindow->width() - 80, mainWindow->height());
    QCoreApplication::processEvents();
    EXPECT_LT(column2RightEdge(), before);
    EXPECT_EQ(rightEdgeInContainer(toolbar().limitChooseView()), column2RightEdge());

    // Choosing a limit in the pop-up limits the lists.
    toolbar().limitPopUp()->setCurrentIndex(toolbar().limitPopUp()->findData(1));
    // The test emits activated itself after setting the index, as a user's choice in the pop-up
    // would.
    Q_EMIT toolbar().limitPopUp()->activated(toolbar().limitPopUp()->currentIndex());
    EXPECT_EQ(tasksController().groupingLimit(), 1u);
}

TEST_F(MainWindowCommandBarTest, AListShowsTheCompletedToggleAndTheHistoryEnablesTheArrows) {
    show(home);
    // A list shows the completed toggle instead of the limit chooser, ending on column 2 as well.
    EXPECT_TRUE(toolbar().limitChooseView()->isHidden());
    EXPECT_FALSE(toolbar().toggleCompletedView()->isHidden());
    EXPECT_EQ(rightEdgeInContainer(toolbar().toggleCompletedView()), column2RightEdge());
    QTest::mouseClick(toolbar().toggleCompletedButton(), Qt::LeftButton);
    // Checked means old completed tasks are shown, so the tasks controller's flag is its inverse.
    EXPECT_EQ(tasksController().hideOldCompletedTasks(), !toolbar().toggleCompletedButton()->isChecked());

    TDToolbarSegmentedControl* arrows = toolbar().backAndForwardSegmentedControl();
    // The history already holds a group from before home, so Back is on; Forward stays off until
    // Back is used.
    EXPECT_TRUE(arrows->isSegmentEnabled(0));
    EXPECT_FALSE(arrows->isSegmentEnabled(1));
    QTest::mouseClick(arrows, Qt::LeftButton, {}, arrows->segmentRect(0).center());
    EXPECT_NE(tasksController().group(), home);
    EXPECT_TRUE(arrows->isSegmentEnabled(1));

    // The view-mode switch hands the mode to the tasks controller.
    TDToolbarSegmentedControl* modes = toolbar().viewModeSegmentedControl();
    // Segment 1 picks Cards and segment 0 Outline, and the control keeps the picked segment
    // selected.
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(1).center());
    EXPECT_EQ(tasksController().mode(), TDTasksMode::Cards);
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(0).center());
    EXPECT_EQ(tasksController().mode(), TDTasksMode::Outline);
    EXPECT_EQ(modes->selectedSegment(), 0);
}

TEST_F(MainWindowCommandBarTest, GotoSlidesOverTheHintsAndGivesWayAgain) {
    // Starts from a closed bar, with no mode button checked.
    mainWindow->closeCommandBar();
    EXPECT_FALSE(mainWindow->submenuSplitter().isSubviewOpen(1));
    EXPECT_TRUE(checkedModeButtons().isEmpty());

    QTest::mouseClick(&mainWindow->hintsButton(), Qt::LeftButton);
    EXPECT_TRUE(mainWindow->commandBar().isTaskSubmenuOpen());
    // The hints open the splitter's second subview at the bar's standard height.
    EXPECT_EQ(mainWindow->submenuSplitter().subviewLength(1), TDCommandBarState::kBarHeight);
    EXPECT_EQ(bar().topCommandController(), &mainWindow->hintsCommandViewController());
    EXPECT_EQ(checkedModeButtons(), QStringList{mainWindow->hintsButton().text()});

    QTest::mouseClick(&mainWindow->gotoButton(), Qt::LeftButton);
    TDGotoViewController& gotoView = mainWindow->gotoViewController();
    // Go-to is stacked over the hints, not swapped for them, and only its own button shows as
    // checked.
    EXPECT_EQ(bar().commandViewControllers().size(), 2);
    EXPECT_EQ(bar().topCommandController(), &gotoView);
    EXPECT_EQ(checkedModeButtons(), QStringList{mainWindow->gotoButton().text()});
    EXPECT_TRUE(gotoView.searchField()->hasFocus());
    // Go-to covers the whole container and takes the keyboard at once.
    EXPECT_EQ(gotoView.view()->geometry(), bar().containerView()->rect());

    QTest::keyClicks(gotoView.searchField(), QStringLiteral("wrk"));
    EXPECT_EQ(tasksController().group(), work);
    QTest::keyClick(gotoView.searchField(), Qt::Key_Return);
    // Return keeps the browsed group and takes go-to off the stack, leaving the hints as the only
    // view and their button checked again.
    EXPECT_EQ(tasksController().group(), work);
    EXPECT_TRUE(mainWindow->commandBar().isTaskSubmenuOpen());
    EXPECT_EQ(bar().commandViewControllers().size(), 1);
    EXPECT_EQ(checkedModeButtons(), QStringList{mainWindow->hintsButton().text()});

    // Go-to again, cancelled with Escape: the group of before comes back.
    mainWindow->openGotoView();
    QTest::keyClicks(gotoView.searchField(), QStringLiteral("hou"));
    EXPECT_EQ(tasksController().group(), home);
    QTest::keyClick(gotoView.searchField(), Qt::Key_Escape);
    EXPECT_EQ(tasksController().group(), work);
    EXPECT_TRUE(mainWindow->commandBar().isTaskSubmenuOpen());

    // The bar's button closes it.
    QTest::mouseClick(&mainWindow->hintsButton(), Qt::LeftButton);
    EXPECT_FALSE(mainWindow->submenuSplitter().isSubviewOpen(1));
    // Closing the bar stores mode 0, so the next window starts with the bar closed.
    EXPECT_EQ(platform::UserDefaults::standard().integer(TDCommandBarState::ModeKey), 0);
}

TEST_F(MainWindowCommandBarTest, FilterByTitleOpensTheTagFilterWithItsFieldReady) {
    mainWindow->closeCommandBar();
    show(home);
    mainWindow->filterByTitle();
    EXPECT_TRUE(mainWindow->commandBar().isTagFilterOpen());
    QLineEdit* field = mainWindow->tagFilterController().searchField();
    // Filtering opens the tag filter with its field focused, and the window reports that field as
    // first responder.
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_TRUE(mainWindow->controller().isTitleFilterFieldFirstResponder());
    QTest::keyClicks(field, QStringLiteral("plumb"));
    EXPECT_EQ(tasksController().titleFilterString(), QStringLiteral("plumb"));

    // With the hints open, their own field takes the keyboard.
    mainWindow->openTaskSubmenu();
    mainWindow->filterByTitle();
    // With the hints open, the hints field takes the keyboard instead of the tag filter's.
    EXPECT_EQ(QApplication::focusWidget(), mainWindow->hintsCommandViewController().searchField());
}

// Filter by Title while go-to browses: go-to is cancelled first (the group of before, no dimming), the
// bar it covered or the tag filter takes the typing, and the next go-to starts from what is shown then.
TEST_F(MainWindowCommandBarTest, FilterByTitleClosesGotoFirst) {
    struct Case {
        const char* name;
        bool hintsUnder;
    };
    // Each case starts from a closed bar and, for the second, opens the hints under go-to.
    for (const Case& c : {Case{"go-to alone", false}, Case{"go-to over the hints", true}}) {
        SCOPED_TRACE(c.name);
        mainWindow->closeCommandBar();
        if (c.hintsUnder) mainWindow->openTaskSubmenu();
        show(work);
        mainWindow->openGotoView();
        TDGotoViewController& gotoView = mainWindow->gotoViewController();
        QTest::keyClicks(gotoView.searchField(), QStringLiteral("hou"));
        // Browsing to home shows it dimmed under the overlay.
        ASSERT_EQ(tasksController().group(), home);
        ASSERT_TRUE(tasksController().drawsOverlay());

        mainWindow->filterByTitle();
        EXPECT_FALSE(mainWindow->commandBar().isGotoOpen());
        // Only the hints or the tag filter is left, and the group of before comes back without the
        // overlay.
        EXPECT_EQ(mainWindow->commandBarView().commandViewControllers().size(), 1);
        EXPECT_EQ(tasksController().group(), work);
        EXPECT_FALSE(tasksController().drawsOverlay());
        QLineEdit* field = c.hintsUnder ? mainWindow->hintsCommandViewController().searchField()
                                        : mainWindow->tagFilterController().searchField();
        EXPECT_EQ(QApplication::focusWidget(), field);
        // Escape in the filter field leaves it before the next round.
        QTest::keyClick(field, Qt::Key_Escape);

        // Go-to opened from home must cancel back to home, not to the work of the round before.
        show(home);
        mainWindow->openGotoView();
        QTest::keyClicks(gotoView.searchField(), QStringLiteral("wrk"));
        ASSERT_EQ(tasksController().group(), work);
        QTest::keyClick(gotoView.searchField(), Qt::Key_Escape);
        EXPECT_EQ(tasksController().group(), home);
        EXPECT_FALSE(tasksController().drawsOverlay());
    }
}

// The title filter fields show the filter in force: cleared by the filter indicator or by another group,
// set again by a group's saved filter.
TEST_F(MainWindowCommandBarTest, TheTitleFilterFieldsFollowTheFilter) {
    show(home);
    mainWindow->openTagFilter();
    mainWindow->hintsCommandViewController();
    QLineEdit* tagField = mainWindow->tagFilterController().searchField();
    QLineEdit* hintsField = mainWindow->hintsCommandViewController().searchField();
    mainWindow->filterByTitle();
    QTest::keyClicks(tagField, QStringLiteral("plumb"));
    ASSERT_EQ(tasksController().titleFilterString(), QStringLiteral("plumb"));
    // The typed filter is in force from the next turn of the event loop, and the other field follows it.
    EXPECT_FALSE(tasksController().isFilteringByTitle());
    QCoreApplication::processEvents();
    EXPECT_TRUE(tasksController().isFilteringByTitle());
    EXPECT_EQ(hintsField->text(), QStringLiteral("plumb"));

    // The filter indicator ends the filter and empties both fields.
    QTest::mouseClick(&mainWindow->filterIndicator(), Qt::LeftButton);
    EXPECT_FALSE(tasksController().isFilteringByTitle());
    EXPECT_TRUE(tagField->text().isEmpty());
    EXPECT_TRUE(hintsField->text().isEmpty());

    tasksController().setTitleFilterString(QStringLiteral("bulbs"));
    // A filter set on the controller shows in the field at once; moving to another group clears
    // both the field and the string.
    EXPECT_EQ(tagField->text(), QStringLiteral("bulbs"));
    show(work);
    EXPECT_TRUE(tagField->text().isEmpty());
    EXPECT_EQ(tasksController().titleFilterString(), QString());
}

// Go-to is stacked over the tag filter when the layout is saved.
TEST_F(MainWindowCommandBarTest, QuittingWithGotoOverTheTagFilterReopensTheTagFilter) {
    mainWindow->openTagFilter();
    mainWindow->openGotoView();
    mainWindow->saveLayout();
    // Mode 2 is saved: the tag filter beneath, not go-to.
    EXPECT_EQ(platform::UserDefaults::standard().integer(TDCommandBarState::ModeKey), 2);
    // The old window is destroyed first, then a new one is built from the saved layout and reopens
    // only the tag filter.
    mainWindow.reset();
    mainWindow = TDMakeMainWindow(*manager);
    EXPECT_TRUE(mainWindow->commandBar().isTagFilterOpen());
    EXPECT_EQ(mainWindow->commandBarView().commandViewControllers().size(), 1);
}

TEST_F(MainWindowCommandBarTest, TheViewMenusTogglesAreCheckedWhileTheirViewIsOpen) {
    QAction* gotoItem = mainWindow->toggleGotoAction();
    QAction* hintsItem = mainWindow->toggleTaskSubmenuAction();
    QAction* filterItem = mainWindow->toggleTagFilterAction();
    ASSERT_TRUE(gotoItem && hintsItem && filterItem);
    // Also checks that each toggle is checkable, so a missing check mark fails here and not as a
    // wrong state.
    const auto checked = [&] {
        QStringList on;
        for (const QAction* item : {gotoItem, hintsItem, filterItem}) {
            EXPECT_TRUE(item->isCheckable()) << item->text().toStdString();
            if (item->isChecked()) on << item->text();
        }
        return on;
    };
    mainWindow->closeCommandBar();
    EXPECT_TRUE(checked().isEmpty());
    const struct {
        QAction* trigger;
        QAction* expected;
    } steps[] = {{hintsItem, hintsItem},
                 {filterItem, filterItem},
                 {gotoItem, gotoItem},
                 {gotoItem, filterItem},
                 {filterItem, nullptr}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.trigger->text().toStdString());
        step.trigger->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(checked(), step.expected ? QStringList{step.expected->text()} : QStringList());
    }
}

TEST_F(MainWindowCommandBarTest, AtTheDefaultWidthTheHintsShowEveryButton) {
    // The first window of a large screen, with the source list at its first width.
    mainWindow->resize(1050, 735);
    show(home);
    mainWindow->openTaskSubmenu();
    QCoreApplication::processEvents();
    TDHintsCommandViewController& hints = mainWindow->hintsCommandViewController();
    // Every button but File Task is shown and ends within the bar's width.
    for (int which = TDHintsCommandViewController::Complete; which <= TDHintsCommandViewController::Archive;
         ++which) {
        // File Task is the first to give way, and does at this width.
        if (which == TDHintsCommandViewController::FileTask) continue;
        const QWidget* button = hints.button(TDHintsCommandViewController::Button(which));
        EXPECT_FALSE(button->isHidden()) << which;
        EXPECT_LE(button->geometry().right(), hints.view()->width()) << which;
    }
    EXPECT_FALSE(hints.searchField()->isHidden());
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    // The bar alone is saved as well as the whole window.
    EXPECT_TRUE(bar().grab().save(QDir(folder).filePath(QStringLiteral("hints_bar_default_width.png"))));
    shoot(QStringLiteral("main_window_default_width_hints.png"));

    // Wider, File Task is shown too.
    mainWindow->resize(1400, 735);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hints.button(TDHintsCommandViewController::FileTask)->isHidden());
}

// Pictures of the window for a person to look at: go-to browsing, the hints and the tag filter.
TEST_F(MainWindowCommandBarTest, Screenshots) {
    // The folder view with the hints, then go-to browsing matches for "re", cancelled with Escape,
    // then the tag filter, each saved as a picture.
    show(clients);
    mainWindow->openTaskSubmenu();
    shoot(QStringLiteral("main_window_hints.png"));

    mainWindow->openGotoView();
    QTest::keyClicks(mainWindow->gotoViewController().searchField(), QStringLiteral("re"));
    shoot(QStringLiteral("main_window_goto.png"));
    QTest::keyClick(mainWindow->gotoViewController().searchField(), Qt::Key_Escape);

    mainWindow->openTagFilter();
    shoot(QStringLiteral("main_window_tag_filter.png"));
}

}  // namespace
}  // namespace apptest
