/*
 * Drives the source list pane as a user would, in a real shown window: clicks, double-clicks,
 * keys, context menus and the actions pop-up, then checks the groups controller's selection, the
 * window's tabs, titles and undo names. Before each test the fixture adds the lists "Work" and
 * "Home", settles the changes, then builds, shows and activates the pane over the groups
 * controller. Alerts go to a scripted prompter that records them instead of showing them. The
 * parameterised and standalone tests at the end check the cell layout maths, checkbox tinting and
 * count-badge colours without a window.
 */
#include "app/gui/groups_view.h"
#include "app/gui/item_count_cell.h"
#include "app/gui/option_key_watcher.h"
#include "app/gui/source_list_cell.h"
#include "app/gui/source_list_pane.h"
#include "controls/gui/function_pop_up_button.h"
#include "controls/gui/source_list_gradient_bar_segmented_cell.h"
#include "controls/outline_item_roles.h"
#include "model/ordered_collection.h"
#include "platform/undo/undo_manager.h"
#include "tests/app/groups_controller_fixture.h"
#include "tests/support/core/scripted_alert_prompter.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

namespace apptest {
namespace {

// The source list in a window of its own, clicked and typed at as a person would.
class SourceListViewTest : public GroupsControllerTest {
protected:
    void SetUp() override {
        GroupsControllerTest::SetUp();
        work = list(QStringLiteral("Work"));
        home = list(QStringLiteral("Home"));
        // Changes are settled before the pane exists, so both new lists are already in place when
        // it first reads the groups.
        processChanges();
        pane = std::make_unique<TDSourceListPane>(*groups, &prompter);
        pane->resize(230, 480);
        pane->show();
        // An active, exposed window receives the synthetic mouse and key events, and forcing the
        // item layout gives real row rectangles before the first click.
        QApplication::setActiveWindow(pane.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        view()->doItemsLayout();
    }
    void TearDown() override {
        // The pane is built on the groups controller, so it is destroyed before the base fixture
        // tears that down.
        pane.reset();
        GroupsControllerTest::TearDown();
    }

    TDGroupsView* view() const { return pane->groupsView(); }
    // The centre of the group's row in viewport coordinates, which is why clicks go to the
    // viewport and not to the view.
    QPoint centreOf(const TDGroup* group) const {
        return view()->visualRect(model()->indexForGroup(group)).center();
    }
    void click(const TDGroup* group, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, centreOf(group));
    }
    QLineEdit* editor() const { return view()->viewport()->findChild<QLineEdit*>(); }
    // A double-click opens the inline editor, and selectAll makes the typed text replace the old
    // title instead of being appended to it.
    void rename(const TDGroup* group, const QString& title) {
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(group));
        ASSERT_TRUE(view()->isEditingTitle());
        ASSERT_NE(editor(), nullptr);
        editor()->selectAll();
        QTest::keyClicks(editor(), title);
        QTest::keyClick(editor(), Qt::Key_Return);
        // The editor commits on the next turn of the event loop.
        testsupport::drainEvents();
    }

    // Handed to the pane as its alert prompter; `shown` collects every alert it was asked to
    // raise.
    testsupport::ScriptedAlertPrompter prompter;
    std::unique_ptr<TDSourceListPane> pane;
    TDList* work = nullptr;
    TDList* home = nullptr;
};

// A plain click selects the group, opens it as the window's only tab and asks for keyboard focus
// to go back to the task list.
TEST_F(SourceListViewTest, ClicksSelectGroupsAndGiveTheKeyboardBack) {
    QSignalSpy focusReturns(view(), &TDGroupsView::focusReturnRequested);
    click(work);
    EXPECT_EQ(tasks->group(), work);
    EXPECT_EQ(window.tabs, QStringList{work->uid()});
    EXPECT_GE(focusReturns.count(), 1);

    // A header takes no click.
    click(library()->foldersGroup());
    EXPECT_EQ(tasks->group(), work);
    EXPECT_EQ(groups->selectedGroup(), work);

    // Ctrl-click: a new tab, in front.
    click(home, Qt::ControlModifier);
    // A Ctrl-click appends a tab for Home and selects it, index 1, so the task view follows Home.
    EXPECT_EQ(window.tabs, (QStringList{work->uid(), home->uid()}));
    EXPECT_EQ(window.selected, 1);
    EXPECT_EQ(tasks->group(), home);
}

// Segment 0 is the folders mode and segment 1 the tags mode, and the switch follows the mode both
// when it is clicked and when the mode is set in code.
TEST_F(SourceListViewTest, TheBarsSwitchChangesTheModeAndShowsTheChosenSegmentPressedIn) {
    TDSourceListGradientBarSegmentedCell& modes = pane->modeSwitch();
    EXPECT_EQ(modes.selectedSegment(), 0);
    QTest::mouseClick(&modes, Qt::LeftButton, {}, modes.segmentRect(1).center());
    EXPECT_EQ(groups->mode(), TDSourceListModel::TagsMode);
    EXPECT_EQ(modes.selectedSegment(), 1);
    groups->setMode(TDSourceListModel::FoldersMode);
    EXPECT_EQ(modes.selectedSegment(), 0);

    // The recess lies one point left of the selected segment, its dark wall just outside the segment;
    // the other segment has none.
    const QImage drawn = modes.grab().toImage();
    const QImage& recess = TDSourceListGradientBarSegmentedCell::highlightImage();
    const qreal scale = recess.devicePixelRatio();
    const QRect chosen = modes.segmentRect(0);
    const QRect other = modes.segmentRect(1);
    // Pixels are read two points above the bottom edge. The highlight image is sampled in device
    // pixels: for example, at a scale of 2 and a segment 20 high, y is 18 and the image's row 36
    // is read.
    const int y = chosen.height() - 2;
    const QColor wall = recess.pixelColor(0, int(y * scale));
    EXPECT_EQ(drawn.pixelColor(chosen.x() - 1, y), wall);
    EXPECT_EQ(drawn.pixelColor(chosen.right() + 1, y), wall);
    EXPECT_NE(drawn.pixelColor(other.right() + 1, y), wall);
    // The highlight image is two points wider than the segment, one point on each side, which is
    // why the wall colour appears just outside both edges.
    EXPECT_EQ(recess.size() / scale, QSize(chosen.width() + 2, chosen.height()));
}

// Each Down or Up key changes the task view's group straight away, and stepping down and back up
// shows that no row the keys can land on lies between Upcoming and Projects.
TEST_F(SourceListViewTest, ArrowKeysStepOverHeaders) {
    click(library()->inboxGroup());
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(tasks->group(), library()->todayGroup());
    QTest::keyClick(view(), Qt::Key_Down);
    QTest::keyClick(view(), Qt::Key_Down);
    EXPECT_EQ(tasks->group(), group(QStringLiteral("Projects")));
    QTest::keyClick(view(), Qt::Key_Up);
    EXPECT_EQ(tasks->group(), library()->upcomingGroup());
}

TEST_F(SourceListViewTest, TheTriangleOpensAFolderAndTheAlwaysOpenSectionsHaveNone) {
    TDGroup* projects = group(QStringLiteral("Projects"));
    const QModelIndex row = model()->indexForGroup(projects);
    const QRect cell = view()->visualRect(row);
    // The disclosure triangle sits in the indentation left of the row's visual rect, so the click
    // goes seven points left of the cell at its vertical centre.
    const QPoint triangle(cell.x() - 7, cell.center().y());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, triangle);
    EXPECT_TRUE(view()->isExpanded(row));
    EXPECT_TRUE(model()->isExpanded(row));
    // With Projects open, its child "Learn Ordello" has a model index.
    EXPECT_TRUE(model()->indexForGroup(group(QStringLiteral("Learn Ordello"))).isValid());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, triangle);
    // Expansion is tracked in both the view and the model, and a second click on the triangle
    // closes the folder again.
    EXPECT_FALSE(model()->isExpanded(row));
    // The click on the triangle selected nothing.
    EXPECT_EQ(tasks->group(), library()->todayGroup());

    // The Inbox's section cannot be closed from its row.
    const QModelIndex inboxSection = model()->indexForGroup(library()->inboxGroup()->parentGroup());
    // The same click beside the Inbox's section row leaves the section open.
    const QRect sectionCell = view()->visualRect(inboxSection);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(sectionCell.x() - 7, sectionCell.center().y()));
    EXPECT_TRUE(model()->isExpanded(inboxSection));
}

// Double-clicking the Inbox opens no editor. A list renamed to "  Job " loses the surrounding
// spaces, and the undo step is named "Rename Folder".
TEST_F(SourceListViewTest, DoubleClickRenamesExceptSpecialGroups) {
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(library()->inboxGroup()));
    EXPECT_FALSE(view()->isEditingTitle());

    rename(work, QStringLiteral("  Job "));
    EXPECT_FALSE(view()->isEditingTitle());
    EXPECT_EQ(work->title(), QStringLiteral("Job"));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Rename Folder"));
}

TEST_F(SourceListViewTest, ATakenTagTitleIsRefusedAndTheEditorStaysOpen) {
    TDTag* urgent = tag(QStringLiteral("urgent"));
    tag(QStringLiteral("later"));
    processChanges();
    // The tag rows must be laid out before rename can find their rectangles.
    groups->setMode(TDSourceListModel::TagsMode);
    view()->doItemsLayout();

    rename(urgent, QStringLiteral("later"));
    // A title already used by another tag raises exactly one alert. The editor stays open with the
    // old title unchanged, so the user can type a free name straight away.
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("A tag named \"later\" already exists."));
    EXPECT_EQ(prompter.shown.first().informativeText, QStringLiteral("Please pick a different name."));
    EXPECT_TRUE(view()->isEditingTitle());
    EXPECT_EQ(urgent->title(), QStringLiteral("urgent"));

    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("soon"));
    QTest::keyClick(editor(), Qt::Key_Return);
    testsupport::drainEvents();
    EXPECT_FALSE(view()->isEditingTitle());
    EXPECT_EQ(urgent->title(), QStringLiteral("soon"));
    // The accepted rename raises no second alert.
    EXPECT_EQ(prompter.shown.size(), 1);
}

TEST_F(SourceListViewTest, TheContextMenuOffersTheCommandsAndRenamesInPlace) {
    const QPoint header = view()->visualRect(model()->indexForGroup(library()->foldersGroup())).center();
    // A header row gets no menu at all.
    EXPECT_EQ(view()->contextMenuAt(header), nullptr);

    std::unique_ptr<QMenu> menu = view()->contextMenuAt(centreOf(work));
    ASSERT_NE(menu, nullptr);
    // Separators become "-" and disabled commands get " (off)", so the whole menu is compared in
    // one list.
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator()
                      ? QStringLiteral("-")
                      : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("Open in New Tab"), QStringLiteral("-"), QStringLiteral("New List"),
                           QStringLiteral("New Folder"), QStringLiteral("New Smart Folder"),
                           QStringLiteral("-"), QStringLiteral("Rename"), QStringLiteral("Duplicate"),
                           QStringLiteral("Archive List"), QStringLiteral("Delete")}));
    // The clicked group holds the row under the menu for as long as the menu exists. Counting
    // separators, index 6 in the list above is Rename.
    EXPECT_EQ(groups->clickedGroup(), work);

    // Rename: the clicked row's title opens, and what is typed becomes the title.
    menu->actions().at(6)->trigger();
    // Destroying the menu clears the clicked group.
    menu.reset();
    EXPECT_EQ(groups->clickedGroup(), nullptr);
    ASSERT_TRUE(view()->isEditingTitle());
    ASSERT_NE(editor(), nullptr);
    // The editor opens with the current title selected, so the typed text replaces it.
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("Work"));
    QTest::keyClicks(editor(), QStringLiteral("Job"));
    QTest::keyClick(editor(), Qt::Key_Return);
    testsupport::drainEvents();
    EXPECT_FALSE(view()->isEditingTitle());
    EXPECT_EQ(work->title(), QStringLiteral("Job"));
    EXPECT_EQ(manager->undoManager()->undoActionName(), QStringLiteral("Rename Folder"));

    // New List: the new list's title opens for its name.
    menu = view()->contextMenuAt(centreOf(home));
    // Index 2 in the same menu is New List. It opens an editor for the new list's name.
    menu->actions().at(2)->trigger();
    menu.reset();
    ASSERT_TRUE(view()->isEditingTitle());
    QTest::keyClicks(editor(), QStringLiteral("Groceries"));
    QTest::keyClick(editor(), Qt::Key_Return);
    testsupport::drainEvents();
    TDGroup* groceries = group(QStringLiteral("Groceries"));
    ASSERT_NE(groceries, nullptr);
    // The new list becomes a sibling of the row that was clicked, and the task view switches to
    // it.
    EXPECT_EQ(groceries->parentGroup(), home->parentGroup());
    EXPECT_EQ(tasks->group(), groceries);
}

TEST_F(SourceListViewTest, TheActionsButtonOpensTheGroupCommandsAndMakesAListByClicks) {
    click(work);
    TDFunctionPopUpButton& button = pane->actionsButton();
    EXPECT_FALSE(button.isHidden());
    // The button sits flush with the pane's left edge.
    EXPECT_EQ(button.mapTo(pane.get(), QPoint(0, 0)).x(), 0);
    // The menu runs its own loop while it is open: look at it and choose from it there.
    QStringList items;
    // The click below blocks in the menu's own event loop, so this zero-delay timer fires inside
    // that loop. It reads the open pop-up and clicks its first item, New List. A failed ASSERT
    // here only leaves the lambda.
    QTimer::singleShot(0, pane.get(), [&items] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        for (const QAction* action : popup->actions())
            items << (action->isSeparator()
                          ? QStringLiteral("-")
                          : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        auto* menu = qobject_cast<QMenu*>(popup);
        ASSERT_NE(menu, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().first()).center());
    });
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("New List"), QStringLiteral("New Folder"),
                           QStringLiteral("New Smart Folder"), QStringLiteral("-"), QStringLiteral("New Tag"),
                           QStringLiteral("New Tag Bundle"), QStringLiteral("-"), QStringLiteral("Rename"),
                           QStringLiteral("Edit Smart Folder (off)"), QStringLiteral("Duplicate"),
                           QStringLiteral("Archive List"), QStringLiteral("Delete")}));

    // The new list, just after the selected one, opens its title for the name typed.
    testsupport::drainEvents();
    // The editor for the new list opens only after the events queued when the menu closed have
    // run.
    ASSERT_TRUE(view()->isEditingTitle());
    QTest::keyClicks(editor(), QStringLiteral("Groceries"));
    QTest::keyClick(editor(), Qt::Key_Return);
    testsupport::drainEvents();
    TDGroup* groceries = group(QStringLiteral("Groceries"));
    ASSERT_NE(groceries, nullptr);
    const QList<platform::ManagedObject*> siblings = work->parentGroup()->orderedSubgroups()->objects();
    // The new list is placed directly after the selected list among its parent's ordered
    // subgroups.
    EXPECT_EQ(siblings.indexOf(groceries), siblings.indexOf(work) + 1);
    EXPECT_EQ(tasks->group(), groceries);

    // With a special group selected, the commands that change it are off.
    click(library()->inboxGroup());
    // This time only the disabled, non-separator titles are collected, and Escape closes the menu
    // without choosing anything.
    QTimer::singleShot(0, pane.get(), [&items] {
        items.clear();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        for (const QAction* action : popup->actions())
            if (!action->isSeparator() && !action->isEnabled()) items << action->text();
        QTest::keyClick(popup, Qt::Key_Escape);
    });
    // With the Inbox selected, five commands are off.
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Rename"), QStringLiteral("Edit Smart Folder"),
                                  QStringLiteral("Duplicate"), QStringLiteral("Archive List"),
                                  QStringLiteral("Delete")}));
}

TEST_F(SourceListViewTest, TheSecondarySelectionAndTheSelectionAreApart) {
    click(work);
    // The secondary selected item is set apart from the selection, which stays on Work.
    view()->setSecondarySelectedItem(model()->indexForGroup(home));
    EXPECT_EQ(view()->secondarySelectedItem(), model()->indexForGroup(home));
    EXPECT_EQ(groups->selectedGroup(), work);
    const QImage picture = view()->viewport()->grab().toImage();
    // The outline's left edge at the home row is drawn in the outline colour, not the background.
    const QRect homeRow = view()->visualRect(model()->indexForGroup(home));
    // The pixel one point in from the viewport's left edge, at the Home row's centre, must differ
    // from the background, so an outline is drawn around the secondary item.
    EXPECT_NE(picture.pixelColor(1, homeRow.center().y()), view()->backgroundColor());
}

TEST_F(SourceListViewTest, HoldingAltShowsEveryCountUntilItComesUpOrTheProgramLosesFocus) {
    addTask(work, QStringLiteral("plan"));
    processChanges();
    // The watcher filters events for the whole application, so Alt is seen whichever widget
    // receives it.
    TDOptionKeyWatcher watcher;
    qApp->installEventFilter(&watcher);
    const QModelIndex workRow = model()->indexForGroup(work);
    // Work has one task, but its count reads 0 while Alt is up. It reads 1 only while Alt is held.
    EXPECT_EQ(workRow.data(TDSourceListModel::ItemCountRole).toLongLong(), 0);

    QTest::keyPress(view(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(groups->isOptionKeyDown());
    EXPECT_EQ(workRow.data(TDSourceListModel::ItemCountRole).toLongLong(), 1);
    QTest::keyRelease(view(), Qt::Key_Alt);
    EXPECT_FALSE(groups->isOptionKeyDown());
    EXPECT_EQ(workRow.data(TDSourceListModel::ItemCountRole).toLongLong(), 0);

    QTest::keyPress(view(), Qt::Key_Alt, Qt::AltModifier);
    // Deactivating the application clears the Alt state even though no key release arrives.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(groups->isOptionKeyDown());
    qApp->removeEventFilter(&watcher);
}

// One row of the badge layout table: `name` becomes the test's suffix, `badge` says whether a
// count badge is expected, and `widerThanMinimum` whether it is wider than 20 points.
struct BadgeCase {
    const char* name;
    qint64 count;
    bool badge;
    bool widerThanMinimum;
};

class SourceListCellLayout : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(SourceListCellLayout, TheBadgeSitsAtTheRightAndTheTitleEndsBeforeIt) {
    const BadgeCase& badge = GetParam();
    const QRectF frame(30, 40, 180, 20);
    // The last argument is the checkbox flag, off here.
    const auto layout =
        TDSourceListCell::layoutForFrame(frame, true, badge.count, TDItemCountCell::defaultFont(), false);
    // The image is 16 wide, starts three points in from the frame's x of 30, and takes the full
    // row height.
    EXPECT_EQ(layout.imageRect, QRectF(33, 40, 16, 20));
    if (!badge.badge) {
        EXPECT_TRUE(layout.countRect.isEmpty());
        // With a count of 0 there is no badge, and the title ends at 30 + 16 + 6 + 180 − 16 − 7 =
        // 209.
        EXPECT_EQ(layout.titleRect.right(), 30 + 16 + 6 + 180 - 16 - 7);
        return;
    }
    EXPECT_EQ(layout.countRect.height(), 14);
    EXPECT_EQ(layout.countRect.y(), 43);
    // The badge is 14 high and 3 below the frame's top, so its y is 43. Its right edge is 3 inside
    // the frame's right of 210, at 207.
    EXPECT_EQ(layout.countRect.right(), frame.right() - 3);
    // The width is never under 20. A count of 1 stays at that minimum, and 12345 makes it wider.
    EXPECT_EQ(layout.countRect.width() > 20, badge.widerThanMinimum);
    EXPECT_GE(layout.countRect.width(), 20);
    EXPECT_EQ(layout.titleRect.right(), layout.countRect.left());
    // The editor reaches over the badge.
    EXPECT_EQ(TDSourceListCell::titleRectForEditing(layout).right(), layout.countRect.right());
}

INSTANTIATE_TEST_SUITE_P(Table, SourceListCellLayout,
                         ::testing::Values(BadgeCase{"none", 0, false, false},
                                           BadgeCase{"one", 1, true, false},
                                           BadgeCase{"many", 12345, true, true}),
                         [](const ::testing::TestParamInfo<BadgeCase>& info) {
                             // The case names become readable test names such as
                             // Table/SourceListCellLayout.…/many.
                             return std::string(info.param.name);
                         });

TEST(SourceListCellLayoutTest, ACheckboxPushesTheImageAndTitleRight) {
    const QRectF frame(0, 0, 200, 20);
    const auto plain =
        TDSourceListCell::layoutForFrame(frame, true, 0, TDItemCountCell::defaultFont(), false);
    const auto checked =
        TDSourceListCell::layoutForFrame(frame, true, 0, TDItemCountCell::defaultFont(), true);
    ASSERT_FALSE(checked.checkboxRect.isEmpty());
    // The checkbox's right edge is how far the image and title move.
    const qreal shift = checked.checkboxRect.right();
    EXPECT_EQ(checked.imageRect.x(), plain.imageRect.x() + shift);
    EXPECT_EQ(checked.titleRect.x(), plain.titleRect.x() + shift);
    // The title keeps its right edge, so it narrows by the shift.
    EXPECT_EQ(checked.titleRect.right(), plain.titleRect.right());
    EXPECT_LE(checked.checkboxRect.bottom(), frame.bottom());
}

// The checkbox takes the item's tint, else the cell's, else it is the plain one.
TEST(SourceListCellTest, TheCheckboxTakesTheItemsTintElseTheCells) {
    // Row 0 has no tint of its own and row 1 carries one in TDOutlineCheckboxColorRole.
    QStandardItemModel model;
    for (const bool tinted : {false, true}) {
        auto* item = new QStandardItem(QStringLiteral("Calendar"));
        item->setCheckable(true);
        if (tinted) item->setData(QColor(40, 90, 220), TDOutlineCheckboxColorRole);
        model.appendRow(item);
    }
    // Each call paints a fresh cell onto a white image of one row's height, so no colour carries
    // over from an earlier call.
    const auto painted = [&](const QColor& cellColor, int row) {
        TDSourceListCell cell;
        cell.setCheckboxColor(cellColor);
        EXPECT_EQ(cell.checkboxColor(), cellColor);
        QImage image(160, TDSourceListCell::kRowHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled;
        cell.paint(&painter, option, model.index(row, 0));
        return image;
    };
    const QColor red(220, 40, 40);
    const QColor green(40, 200, 60);
    EXPECT_NE(painted(red, 0), painted(green, 0)) << "an item without a tint shows the cell's";
    EXPECT_NE(painted(red, 0), painted(QColor(), 0)) << "without any colour the checkbox is the plain one";
    // The item's own tint overrides whatever colour the cell is given.
    EXPECT_EQ(painted(red, 1), painted(green, 1)) << "the item's own tint wins";
}

// Each step changes one field of the look, and the steps build on each other. The last check is
// therefore a main window with a highlighted row in a view without focus.
TEST(ItemCountCellTest, ColoursFollowSelectionAndWindow) {
    TDItemCountCell::Look look;
    EXPECT_EQ(TDItemCountCell::fillColor(look), QColor(0x7e, 0x99, 0xaa));
    EXPECT_EQ(TDItemCountCell::textColor(look), QColor(Qt::white));
    look.windowIsMain = false;
    EXPECT_EQ(TDItemCountCell::fillColor(look), QColor::fromRgbF(0.6f, 0.6f, 0.6f));
    look.highlighted = true;
    EXPECT_EQ(TDItemCountCell::fillColor(look), QColor(Qt::white));
    look.viewHasFocus = false;
    EXPECT_EQ(TDItemCountCell::textColor(look), QColor::fromRgbF(0.53f, 0.53f, 0.53f));
    look.windowIsMain = true;
    EXPECT_EQ(TDItemCountCell::textColor(look), QColor(131, 160, 196));
}

}  // namespace
}  // namespace apptest
