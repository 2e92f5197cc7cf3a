#include "taskviews/gui/tasks_view.h"

#include "language/natural_language_value_transformers.h"
#include "model/folder.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task_notes.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_drag_picture.h"
#include "taskviews/gui/tasks_header_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/gui/tasks_view_row_heights.h"
#include "taskviews/gui/tasks_window.h"
#include "taskviews/task_row_facts.h"
#include "taskviews/task_tree_model.h"
#include "tests/support/standard_error_capture.h"
#include "tests/taskviews/gui/outline_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using taskviewstest::TasksControllerTest;

class TasksViewTest : public taskviewstest::OutlineTest<> {
protected:
    void SetUp() override {
        OutlineTest::SetUp();
        registerNaturalLanguageValueTransformers();
        openOutline(&window);
        view->resize(720, 420);
        view->show();
    }

    void show(TDGroup* group) {
        controller->setGroup(group);
        settle();
    }

    void settle() { settleOutline(); }

    QModelIndex indexOf(TDTask* task, int column = TDTaskTreeModel::TaskColumn) const {
        return model->indexForItem(TDTaskRowItem::task(task)).siblingAtColumn(column);
    }

    QPoint checkboxCenter(TDTask* task) const {
        const QModelIndex index = indexOf(task);
        QStyleOptionViewItem option;
        option.rect = view->visualRect(index);
        option.widget = view.get();
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        auto* cell = qobject_cast<TDTaskCell*>(view->itemDelegateForColumn(TDTaskTreeModel::TaskColumn));
        return cell->rowLayout(option, index).checkboxFrame.center().toPoint();
    }

    // The scroll position as text, so that a failure says where the view stood.
    QString scrollText() const {
        const QVariantMap scroll = view->scrollPositionState().toMap();
        QStringList parts;
        for (auto it = scroll.cbegin(); it != scroll.cend(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value().toString();
        return parts.join(QLatin1Char(' '));
    }

    // A folder whose one list holds more tasks than the grouping limit shows, so its section ends in
    // a footer with a link to the list.
    struct ListPastTheLimit {
        TDList* list = nullptr;
        TDTask* first = nullptr;
        QModelIndex footer;
    };
    ListPastTheLimit showListPastTheLimit() {
        defaults().setValue(QStringLiteral("defaultGroupingLimit"), 2);
        TDFolder* folder = library()->createFolder(QStringLiteral("Work"), library()->foldersGroup());
        ListPastTheLimit shown;
        shown.list = newList(QStringLiteral("Reports"), folder);
        for (int i = 0; i < 5; ++i) {
            TDTask* task = addTask(shown.list, QStringLiteral("Report %1").arg(i));
            if (!shown.first) shown.first = task;
        }
        processChanges();
        show(folder);
        for (QModelIndex item = model->index(0, 0); item.isValid(); item = view->indexBelow(item))
            if (item.data(TDTaskTreeModel::ItemKindRole).toInt() == int(TDTaskRowItem::Kind::Footer))
                shown.footer = item;
        return shown;
    }

    QStringList selectedTitles() const {
        QStringList titles;
        for (const TDTaskRowItem& item : view->selectedItems()) titles << item.task()->title();
        return titles;
    }
};

TEST_F(TasksViewTest, ARightClickSelectsTheClickedRowAloneAndOpensTheTaskMenu) {
    TDList* list = newList(QStringLiteral("Errands"));
    TDTask* milk = addTask(list, QStringLiteral("Milk"));
    TDTask* bread = addTask(list, QStringLiteral("Bread"));
    TDTask* eggs = addTask(list, QStringLiteral("Eggs"));
    processChanges();
    show(list);
    select({milk, bread});

    // On a selected row the selection stays.
    QMenu* menu = view->menuForPosition(view->visualRect(indexOf(bread)).center());
    ASSERT_TRUE(menu);
    EXPECT_EQ(selectedTitles(), (QStringList{QStringLiteral("Milk"), QStringLiteral("Bread")}));
    EXPECT_EQ(menu->title(), QStringLiteral("Task"));
    EXPECT_FALSE(menu->actions().isEmpty());

    // On another row it is selected alone, also by a real right click.
    const QPoint point = view->visualRect(indexOf(eggs)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
    QApplication::sendEvent(view->viewport(), &click);
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("Eggs")});
    menu->close();

    // On the header row, which cannot be selected: the columns menu.
    const QModelIndex header = model->index(0, 0);
    ASSERT_EQ(model->itemForIndex(header).kind, TDTaskRowItem::Kind::Header);
    std::unique_ptr<QMenu> columns(view->menuForPosition(view->visualRect(header).center()));
    ASSERT_TRUE(columns);
    EXPECT_NE(columns.get(), menu);
    EXPECT_TRUE(columns->actions().first()->isCheckable());
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("Eggs")});
}

TEST_F(TasksViewTest, TheStripOnTheTaskColumnsEdgeResizesTheListColumn) {
    show(library()->todayGroup());
    ASSERT_FALSE(view->isColumnHidden(TDTaskTreeModel::ListColumn));
    const QRect strip = view->listColumnResizeRect();
    ASSERT_EQ(strip.width(), 4);
    EXPECT_EQ(strip.center().x() + 1, view->columnViewportPosition(TDTaskTreeModel::TaskColumn));
    const int listWidth = view->columnWidth(TDTaskTreeModel::ListColumn);
    const int taskWidth = view->columnWidth(TDTaskTreeModel::TaskColumn);

    const QPoint start(strip.center().x(), 40);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(view->viewport(), start + QPoint(40, 5));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start + QPoint(40, 5));
    EXPECT_EQ(view->columnWidth(TDTaskTreeModel::ListColumn), listWidth + 40);
    EXPECT_EQ(view->columnWidth(TDTaskTreeModel::TaskColumn), taskWidth - 40);

    // A double click fits the list column to its lists, whatever its width was.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       QPoint(view->listColumnResizeRect().center().x(), 40));
    const int fitted = view->columnWidth(TDTaskTreeModel::ListColumn);
    view->setColumnWidth(TDTaskTreeModel::ListColumn, 260);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       QPoint(view->listColumnResizeRect().center().x(), 40));
    EXPECT_EQ(view->columnWidth(TDTaskTreeModel::ListColumn), fitted);

    // A list shows no list column: no strip.
    TDList* list = newList(QStringLiteral("Errands"));
    processChanges();
    show(list);
    EXPECT_TRUE(view->listColumnResizeRect().isEmpty());
}

TEST_F(TasksViewTest, TheDragPictureOfSeveralTasksNamesThemBesideThePointer) {
    QDir().mkpath(QStringLiteral(ORDELLO_SCREENSHOT_DIR));
    struct Case {
        int count;
        const char* screenshot;
    };
    for (const Case c :
         {Case{2, "two"}, Case{5, "five"}, Case{100, "hundred"}, Case{100000, "hundred_thousand"}}) {
        QStringList titles;
        for (int i = 1; i <= c.count; ++i) titles << QStringLiteral("Errand number %1").arg(i);
        const TDTasksDragPicture picture = TDTasksDragPictureFor(titles);
        const QImage image = picture.pixmap.toImage();
        const QRect frame(-picture.hotSpot, image.size());
        // The row under the pointer stays in sight: the picture starts below it, right of the pointer.
        EXPECT_GE(frame.top(), 26) << c.count;
        EXPECT_GT(frame.left(), 0) << c.count;
        EXPECT_LT(image.width(), 320) << c.count;
        // Opaque where it stands: nothing shows through the card, whatever draws the drag.
        for (const QPoint inside :
             {QPoint(4, image.height() / 2), QPoint(image.width() / 2, image.height() - 4),
              QPoint(image.width() / 3, image.height() / 2)})
            EXPECT_EQ(qAlpha(image.pixel(inside)), 255) << c.count;
        ASSERT_TRUE(image.save(
            QDir(QStringLiteral(ORDELLO_SCREENSHOT_DIR))
                .filePath(QStringLiteral("drag_picture_%1.png").arg(QLatin1String(c.screenshot)))));
    }
}

TEST_F(TasksViewTest, StateSurvivesReloadsAndGroupSwitches) {
    TDList* errands = newList(QStringLiteral("Errands"));
    TDList* other = newList(QStringLiteral("Other"));
    addTask(other, QStringLiteral("elsewhere"));
    TDTask* party = addTask(errands, QStringLiteral("Plan the party"));
    addSubtask(party, QStringLiteral("Invite friends"));
    for (int i = 0; i < 60; ++i) addTask(errands, QStringLiteral("Errand %1").arg(i));
    TDTask* picked = addTask(errands, QStringLiteral("Buy stamps"));
    processChanges();
    show(errands);
    view->expand(indexOf(party, 0));
    controller->setSelection({picked});
    view->verticalScrollBar()->setValue(400);
    const QString scroll = scrollText();
    ASSERT_FALSE(scroll.isEmpty());

    // A reload of the same rows keeps everything where it was.
    controller->p_groupByAttribute(QString(), false, true);
    settle();
    EXPECT_TRUE(view->isExpanded(indexOf(party, 0)));
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("Buy stamps")});
    EXPECT_EQ(scrollText(), scroll);

    // Another group and back: its view options bring expansion, selection and the scroll position
    // it was left at back, as the person scrolled it; restoring the selection does not scroll.
    const QVariantMap scrolled = view->scrollPositionState().toMap();
    show(other);
    EXPECT_FALSE(view->expansion().isRemembered(party));
    const QVariantMap left = manager->optionForKey(QStringLiteral("groupViewOptions"))
                                 .toMap()
                                 .value(errands->uid())
                                 .toMap()
                                 .value(QStringLiteral("scrollPositionState"))
                                 .toMap();
    ASSERT_EQ(left, scrolled);
    show(errands);
    EXPECT_TRUE(view->isExpanded(indexOf(party, 0)));
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("Buy stamps")});
    EXPECT_EQ(view->scrollPositionState().toMap(), left) << scrollText().toStdString();
}

TEST_F(TasksViewTest, ExpansionUnderACollapsedParentIsRemembered) {
    TDList* list = newList(QStringLiteral("Projects"));
    TDTask* house = addTask(list, QStringLiteral("House"));
    TDTask* kitchen = addSubtask(house, QStringLiteral("Kitchen"));
    addSubtask(kitchen, QStringLiteral("Tiles"));
    processChanges();
    show(list);

    view->expand(indexOf(house, 0));
    view->expand(indexOf(kitchen, 0));
    view->collapse(indexOf(house, 0));
    // Hidden, yet still expanded: the saved state names it and it opens with its parent.
    EXPECT_EQ(view->expandedState().toStringList(), QStringList{kitchen->uid()});
    view->expand(indexOf(house, 0));
    EXPECT_TRUE(view->isExpanded(indexOf(kitchen, 0)));

    // A saved state naming a task under a collapsed parent leaves it closed but remembers it.
    view->setExpandedState(QStringList{kitchen->uid()});
    EXPECT_FALSE(view->isExpanded(indexOf(house, 0)));
    EXPECT_FALSE(view->isExpanded(indexOf(kitchen, 0)));
    EXPECT_TRUE(view->expansion().isRemembered(kitchen));
    view->expand(indexOf(house, 0));
    EXPECT_TRUE(view->isExpanded(indexOf(kitchen, 0)));

    // Collapsing with the children forgets them all.
    view->expansion().collapseItem(indexOf(house, 0), true);
    EXPECT_FALSE(view->expansion().isRemembered(kitchen));
    view->expand(indexOf(house, 0));
    EXPECT_FALSE(view->isExpanded(indexOf(kitchen, 0)));
}

// Counts how often the tree recomputes its geometry, which sums the heights of every shown row.
class GeometryCountingTasksView : public TDTasksView {
public:
    using TDTasksView::TDTasksView;
    int geometryUpdates = 0;

protected:
    void updateGeometries() override {
        ++geometryUpdates;
        TDTasksView::updateGeometries();
    }
};

TEST_F(TasksViewTest, ARestoredExpansionLaysTheRowsOutOnce) {
    controller->setPresentation(nullptr);
    view = std::make_unique<GeometryCountingTasksView>(*controller, *model);
    controller->setPresentation(view.get());
    view->resize(720, 420);
    view->show();
    TDList* list = newList(QStringLiteral("Projects"));
    QList<TDTask*> projects;
    for (int i = 0; i < 8; ++i) {
        projects << addTask(list, QStringLiteral("Project %1").arg(i));
        addSubtask(addSubtask(projects.last(), QStringLiteral("Step %1").arg(i)), QStringLiteral("Detail"));
    }
    processChanges();
    show(list);
    view->expand(indexOf(projects[0], 0));

    QStringList wanted;
    for (int i : {1, 3, 4, 6}) wanted << projects[i]->uid();
    wanted << projects[2]->subtasks().first()->uid();  // under a collapsed parent: only remembered
    auto& counting = static_cast<GeometryCountingTasksView&>(*view);
    counting.geometryUpdates = 0;
    view->setExpandedState(wanted);
    (void)view->scrollPositionState();
    EXPECT_LE(counting.geometryUpdates, 1);
    for (int i = 0; i < projects.size(); ++i)
        EXPECT_EQ(view->isExpanded(indexOf(projects[i], 0)), i == 1 || i == 3 || i == 4 || i == 6) << i;
    EXPECT_FALSE(view->isExpanded(indexOf(projects[2]->subtasks().first(), 0)));
    EXPECT_TRUE(view->expansion().isRemembered(projects[2]->subtasks().first()));
    EXPECT_EQ(view->numberOfRealRows(), 8 + 4);
}

TEST_F(TasksViewTest, CheckboxClicksToggleCompletionWithUndo) {
    TDList* list = newList(QStringLiteral("Home"));
    TDTask* laundry = addTask(list, QStringLiteral("Laundry"));
    processChanges();
    show(list);
    platform::UndoManager* undo = manager->undoManager();

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, checkboxCenter(laundry));
    settle();
    EXPECT_TRUE(laundry->isCompleted());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, checkboxCenter(laundry));
    settle();
    EXPECT_FALSE(laundry->isCompleted());

    undo->undo();
    settle();
    EXPECT_TRUE(laundry->isCompleted());
    // A click beside the checkbox changes nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, checkboxCenter(laundry) + QPoint(120, 0));
    settle();
    EXPECT_TRUE(laundry->isCompleted());
}

TEST_F(TasksViewTest, PriorityMenuAssignsToTheClickedRow) {
    TDTag* home = tag(QStringLiteral("home"));
    TDTask* paint = addTask(library()->inboxGroup(), QStringLiteral("Paint the fence"));
    paint->addTags({home});
    paint->setPriority(5);
    processChanges();
    show(home);
    const QRect cell = view->visualRect(indexOf(paint, TDTaskTreeModel::PriorityColumn));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(cell.width() / 2, 14));
    QMenu* menu = nullptr;
    for (QMenu* candidate : view->findChildren<QMenu*>())
        if (candidate->isVisible()) menu = candidate;
    ASSERT_NE(menu, nullptr);
    QAction* two = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("2")) two = action;
    ASSERT_NE(two, nullptr);
    two->trigger();
    settle();
    EXPECT_EQ(paint->priority(), 2);
    EXPECT_EQ(undoName(), QStringLiteral("Change Priority"));
}

TEST_F(TasksViewTest, FooterLinkAsksTheWindowToSelectItsList) {
    const auto [reports, first, footer] = showListPastTheLimit();
    ASSERT_TRUE(footer.isValid());
    const QRect link = view->footerLinkRect(footer);
    ASSERT_FALSE(link.isEmpty());

    // Pressed on the link and released away from it: nothing.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, link.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, link.center() + QPoint(link.width(), 0));
    EXPECT_TRUE(window.selectedGroups.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, link.center());
    ASSERT_EQ(window.selectedGroups.size(), 1);
    EXPECT_EQ(window.selectedGroups.first(), reports);
}

TEST_F(TasksViewTest, ThePointerIsAHandOverFooterLinksAndNowhereElse) {
    const auto [reports, first, footer] = showListPastTheLimit();
    ASSERT_TRUE(footer.isValid());
    const QRect link = view->footerLinkRect(footer);
    const QRect footerRow = view->visualRect(footer.siblingAtColumn(TDTaskTreeModel::TaskColumn));
    ASSERT_LT(link.right() + 40, footerRow.right());

    const auto pointerAt = [&](QPoint point) {
        QTest::mouseMove(view->viewport(), point);
        const QWidget* area = view->viewport();
        return area->testAttribute(Qt::WA_SetCursor) ? area->cursor().shape() : Qt::ArrowCursor;
    };
    EXPECT_EQ(pointerAt(link.center()), Qt::PointingHandCursor);
    EXPECT_EQ(pointerAt(QPoint(link.right() + 30, link.center().y())), Qt::ArrowCursor);
    EXPECT_EQ(pointerAt(link.center()), Qt::PointingHandCursor);
    EXPECT_EQ(pointerAt(view->visualRect(indexOf(first)).center()), Qt::ArrowCursor);

    // Scrolled under a pointer that stays put, the link moves away and the hand goes with it.
    view->resize(view->width(), view->header()->height() + footerRow.bottom() / 2);
    settle();
    view->scrollToBottom();
    const QRect shownLink = view->footerLinkRect(footer);
    ASSERT_TRUE(view->viewport()->rect().contains(shownLink.center()));
    EXPECT_EQ(pointerAt(shownLink.center()), Qt::PointingHandCursor);
    view->scrollToTop();
    ASSERT_FALSE(view->footerLinkRect(footer).contains(shownLink.center()));
    const QWidget* area = view->viewport();
    EXPECT_FALSE(area->testAttribute(Qt::WA_SetCursor) && area->cursor().shape() == Qt::PointingHandCursor);
}

TEST_F(TasksViewTest, ADoubleClickOnASectionHeaderByListOpensThatList) {
    TDList* home = newList(QStringLiteral("Home"));
    TDList* work = newList(QStringLiteral("Work"));
    TDTag* phone = tag(QStringLiteral("phone"));
    addTask(work, QStringLiteral("call boss"))->addTags({phone});
    addTask(home, QStringLiteral("call mum"))->addTags({phone});
    TDFolder* folder = library()->createFolder(QStringLiteral("Chores"), library()->foldersGroup());
    TDList* garden = newList(QStringLiteral("Garden"), folder);
    addTask(garden, QStringLiteral("mow"));
    processChanges();
    const auto sectionHeader = [&](const QString& title) {
        for (QModelIndex item = model->index(0, 0); item.isValid(); item = view->indexBelow(item)) {
            TDOrderedCollection* section = model->itemForIndex(item).collection();
            if (model->itemForIndex(item).kind != TDTaskRowItem::Kind::Section) continue;
            // A folder's sections show their list's title.
            const QString shown =
                section->title().isEmpty() ? TDGroup::from(section->object())->title() : section->title();
            if (shown == title)
                return view->visualRect(item.siblingAtColumn(TDTaskTreeModel::TaskColumn)).center();
        }
        ADD_FAILURE() << "no section " << qPrintable(title);
        return QPoint();
    };

    // A tag shows its tasks by list: a single click on a header opens nothing, a double click does.
    show(phone);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, sectionHeader(QStringLiteral("Work")));
    EXPECT_TRUE(window.selectedGroups.isEmpty());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, sectionHeader(QStringLiteral("Work")));
    EXPECT_EQ(window.selectedGroups, QList<TDGroup*>{work});

    // A folder's sections are its lists.
    window.selectedGroups.clear();
    show(folder);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, sectionHeader(QStringLiteral("Garden")));
    EXPECT_EQ(window.selectedGroups, QList<TDGroup*>{garden});

    // Sections by priority name no list: nothing opens.
    window.selectedGroups.clear();
    show(phone);
    controller->sortBy(QStringLiteral("Priority"), false);
    settle();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, sectionHeader(QStringLiteral("No Priority")));
    EXPECT_TRUE(window.selectedGroups.isEmpty());
    EXPECT_EQ(view->editedRow(), -1);
}

TEST_F(TasksViewTest, EmptyListsShowTheirInstructions) {
    TDList* list = newList(QStringLiteral("Empty"));
    processChanges();
    show(list);
    EXPECT_EQ(view->instructionMessage(),
              QStringLiteral("You don't have any tasks here. Hit “return” to create one."));
    EXPECT_EQ(view->numberOfRealRows(), 0);
    controller->setTitleFilterString(QStringLiteral("nothing like it"));
    settle();
    EXPECT_EQ(view->instructionMessage(), QStringLiteral("No matching tasks found."));
}

// The message of an empty list follows every change of the rows, a change of their layout too, and
// while it shows nothing selected under it is acted on.
TEST_F(TasksViewTest, TheEmptyListsMessageFollowsEveryChangeOfTheRows) {
    TDList* list = newList(QStringLiteral("Errands"));
    processChanges();
    show(list);
    ASSERT_FALSE(view->instructionMessage().isEmpty());

    // A row the outline was not told of, laid out under the message that says there is none.
    TDTask* stamps = nullptr;
    {
        const QSignalBlocker untold(model.get());
        stamps = addTask(list, QStringLiteral("stamps"));
        processChanges();
    }
    view->doItemsLayout();
    select({stamps});
    EXPECT_TRUE(controller->selection().isEmpty());

    Q_EMIT model->layoutAboutToBeChanged();
    Q_EMIT model->layoutChanged();
    EXPECT_TRUE(view->instructionMessage().isEmpty());
    EXPECT_EQ(taskTitles(controller->selection()), QStringList{QStringLiteral("stamps")});
}

// Sections have no disclosure: a section folded opens again, and its selected task stays seen and
// selected.
TEST_F(TasksViewTest, SectionsStayOpen) {
    TDList* list = newList(QStringLiteral("Errands"));
    addTask(list, QStringLiteral("stamps"))->setPriority(1);
    TDTask* milk = addTask(list, QStringLiteral("milk"));
    processChanges();
    show(list);
    controller->sortBy(QStringLiteral("Priority"), false);
    settle();
    ASSERT_TRUE(controller->isGrouping());
    select({milk});
    const QModelIndex section = indexOf(milk, 0).parent();
    ASSERT_EQ(section.data(TDTaskTreeModel::ItemKindRole).toInt(), int(TDTaskRowItem::Kind::Section));

    view->collapse(section);
    settle();
    EXPECT_TRUE(view->isExpanded(section));
    EXPECT_EQ(selectedTitles(), QStringList{QStringLiteral("milk")});
}

// A list's look blends the match's grey 0.8 toward the pale yellow: where no glyph covers it, the
// highlight is that colour (which the row's own look has a little of too).
int titleFilterHighlightPixels(QWidget* viewport) {
    const QImage image = viewport->grab().toImage();
    const QColor match(224, 220, 194);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += std::abs(pixel.red() - match.red()) <= 2 &&
                     std::abs(pixel.green() - match.green()) <= 2 &&
                     std::abs(pixel.blue() - match.blue()) <= 2;
        }
    return count;
}

TEST_F(TasksViewTest, TheTitleFilterHighlightsItsMatchesInTheTitles) {
    TDList* list = newList(QStringLiteral("Groceries"));
    addTask(list, QStringLiteral("Buy milk and more milk"));
    processChanges();
    show(list);
    view->clearSelection();
    const int unfiltered = titleFilterHighlightPixels(view->viewport());
    controller->setTitleFilterString(QStringLiteral("MILK"));
    settle();
    // Two matches of four letters each, every one a block of highlighted background.
    EXPECT_GT(titleFilterHighlightPixels(view->viewport()), unfiltered + 40);
    controller->setTitleFilterString(QString());
    settle();
    EXPECT_EQ(titleFilterHighlightPixels(view->viewport()), unfiltered);
}

TEST_F(TasksViewTest, DisplayModesSetTheLookAndTheColumns) {
    TDList* list = newList(QStringLiteral("Groceries"));
    addTask(list, QStringLiteral("Milk"));
    processChanges();
    show(list);
    EXPECT_TRUE(view->isYellowLook());
    EXPECT_TRUE(view->isColumnHidden(TDTaskTreeModel::ListColumn));
    EXPECT_EQ(view->columnWidth(TDTaskTreeModel::PriorityColumn), 35);
    // Start is the first small column: tinted; due is not, estimate is.
    EXPECT_TRUE(view->isAlternateColumn(TDTaskTreeModel::StartColumn));
    EXPECT_FALSE(view->isAlternateColumn(TDTaskTreeModel::DueColumn));
    EXPECT_TRUE(view->isAlternateColumn(TDTaskTreeModel::EstimateColumn));
    // A width the person gave a column stays through the changes of list and look.
    view->setColumnWidth(TDTaskTreeModel::DueColumn, 140);
    show(library()->todayGroup());
    EXPECT_FALSE(view->isYellowLook());
    EXPECT_FALSE(view->isColumnHidden(TDTaskTreeModel::ListColumn));
    EXPECT_EQ(view->columnWidth(TDTaskTreeModel::PriorityColumn), 25);
    EXPECT_EQ(view->columnWidth(TDTaskTreeModel::DueColumn), 140);
    show(list);
    EXPECT_EQ(view->columnWidth(TDTaskTreeModel::PriorityColumn), 35);
    EXPECT_EQ(view->columnWidth(TDTaskTreeModel::DueColumn), 140);
}

// An outline named for autosaving keeps its columns for the next outline of that name; one whose tasks
// controller saves no options (quick entry, the print copy) neither writes nor reads them, and a stored
// width no column can take leaves the column as it is.
TEST_F(TasksViewTest, ColumnsAreKeptUnderTheAutosaveNameUnlessTheControllerSavesNoOptions) {
    TDList* list = newList(QStringLiteral("Groceries"));
    show(list);
    const int due = TDTaskTreeModel::DueColumn;
    const int estimate = TDTaskTreeModel::EstimateColumn;
    const int firstWidth = view->columnWidth(due);
    const QString key = QStringLiteral("NSTableView Columns Tasks");
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    view->setAutosaveName(QStringLiteral("Tasks"));
    view->setColumnWidth(due, 140);
    controller->toggleColumn(estimate);
    const QVariant kept = defaults.value(key);
    {
        TDTasksView next(*controller, *model);
        next.setAutosaveName(QStringLiteral("Tasks"));
        EXPECT_EQ(next.columnWidth(due), 140);
        EXPECT_TRUE(next.isColumnHidden(estimate));
    }

    controller->setSavesOptions(false);
    view->setColumnWidth(due, 60);
    controller->toggleColumn(estimate);
    EXPECT_EQ(defaults.value(key).toStringList(), kept.toStringList())
        << "an outline that saves no options wrote its columns";
    {
        TDTasksView copy(*controller, *model);
        controller->setPresentation(&copy);
        copy.setAutosaveName(QStringLiteral("Tasks"));
        EXPECT_EQ(copy.columnWidth(due), firstWidth);
        EXPECT_FALSE(copy.isColumnHidden(estimate));
        controller->setPresentation(view.get());
    }

    defaults.setValue(key, QVariantList{QStringLiteral("due"), QStringLiteral("0"), QStringLiteral("start"),
                                        QStringLiteral("99999")});
    TDTasksView damaged(*controller, *model);
    damaged.setAutosaveName(QStringLiteral("Tasks"));
    EXPECT_EQ(damaged.columnWidth(due), firstWidth);
    EXPECT_EQ(damaged.columnWidth(TDTaskTreeModel::StartColumn), firstWidth);
}

// The header's Columns menu sends the controller's column command, as the menu bar's does: the edit
// ends first, and the controls laid over the columns follow.
TEST_F(TasksViewTest, TheHeadersColumnsMenuHidesAndShowsColumnsThroughTheController) {
    TDList* list = newList(QStringLiteral("Groceries"));
    TDTask* milk = addTask(list, QStringLiteral("Milk"));
    processChanges();
    show(list);
    auto* header = qobject_cast<TDTasksHeaderView*>(view->header());
    ASSERT_NE(header, nullptr);
    view->editItem(TDTaskRowItem::task(milk), TDTaskTreeModel::TaskColumn, false);
    ASSERT_GE(view->editedRow(), 0);
    std::unique_ptr<QMenu> menu(header->columnsMenu(nullptr));
    QAction* due = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == TDTasksHeaderView::columnTitle(TDTaskTreeModel::DueColumn)) due = action;
    ASSERT_NE(due, nullptr);
    const int layouts = window.toolbarLayouts;
    due->trigger();
    EXPECT_TRUE(view->isColumnHidden(TDTaskTreeModel::DueColumn));
    EXPECT_LT(view->editedRow(), 0) << "the edit went on";
    EXPECT_EQ(window.toolbarLayouts, layouts + 1);
    due->trigger();
    EXPECT_FALSE(view->isColumnHidden(TDTaskTreeModel::DueColumn));
}

// A press on the header checks that each shown column starts where the ones before it end, and says at
// the debug level which does not.
TEST_F(TasksViewTest, APressOnTheHeaderLogsColumnsOutOfPlaceAtTheDebugLevel) {
    TDList* list = newList(QStringLiteral("Groceries"));
    addTask(list, QStringLiteral("Milk"));
    processChanges();
    show(list);
    QHeaderView* header = view->header();
    const auto pressedLog = [&](int level) {
        setLogLevel(level);
        testsupport::StandardErrorCapture capture;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(40, header->height() / 2));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(40, header->height() / 2));
        const QString log = capture.text();
        setLogLevel(TDLogInfo);
        return log;
    };
    EXPECT_FALSE(pressedLog(TDLogDebug).contains(QStringLiteral("sanity"))) << "the columns are in place";

    // Due shown before Start: both stand elsewhere than their order puts them.
    const int start = TDTaskTreeModel::StartColumn;
    const int due = TDTaskTreeModel::DueColumn;
    header->moveSection(header->visualIndex(due), header->visualIndex(start));
    const qreal startEdge = header->sectionPosition(due);
    const QString expected = QStringLiteral(
                                 "column 3 fails sanity check\n.*right edge: %1\n.*  left edge: %2\n"
                                 ".*column 4 fails sanity check\n.*right edge: %3\n.*  left edge: %1\n")
                                 .arg(startEdge, 0, 'f', 6)
                                 .arg(qreal(header->sectionPosition(start)), 0, 'f', 6)
                                 .arg(startEdge + header->sectionSize(start), 0, 'f', 6);
    const QString log = pressedLog(TDLogDebug);
    EXPECT_TRUE(log.contains(QRegularExpression(expected))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("fails sanity check")), 2) << log.toStdString();
    EXPECT_FALSE(pressedLog(TDLogInfo).contains(QStringLiteral("sanity")));
}

// A press right of the last column looks for one a point further left at a time, saying so at the
// debug level; it starts no resize.
TEST_F(TasksViewTest, APressRightOfTheLastColumnLooksLeftForOne) {
    TDList* list = newList(QStringLiteral("Groceries"));
    addTask(list, QStringLiteral("Milk"));
    processChanges();
    show(list);
    QHeaderView* header = view->header();
    // The task column no longer fills the width: the columns end short of the header's right edge.
    header->setSectionResizeMode(TDTaskTreeModel::TaskColumn, QHeaderView::Interactive);
    header->resizeSection(TDTaskTreeModel::TaskColumn, 100);
    const int end = header->length();
    ASSERT_LT(end + 3, header->width());
    const QPoint point(end + 3, header->height() / 2);
    const auto pressedLog = [&](int level) {
        setLogLevel(level);
        testsupport::StandardErrorCapture capture;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseMove(header->viewport(), point + QPoint(-40, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, point + QPoint(-40, 0));
        const QString log = capture.text();
        setLogLevel(TDLogInfo);
        return log;
    };
    const QString log = pressedLog(TDLogDebug);
    QString expected;
    for (int x = end + 3; x >= end; --x)
        expected += QStringLiteral("no column at x: %1\n.*").arg(qreal(x), 0, 'f', 6);
    EXPECT_TRUE(log.contains(QRegularExpression(expected))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("no column at x")), 4) << log.toStdString();
    EXPECT_EQ(header->length(), end) << "no column was resized";
    EXPECT_FALSE(pressedLog(TDLogInfo).contains(QStringLiteral("no column")));
}

// While a column's edge is dragged the rows keep their heights; the release measures them again at the
// task column's new width.
TEST_F(TasksViewTest, RowsKeepTheirHeightsWhileAColumnIsResized) {
    TDList* list = newList(QStringLiteral("Long"));
    TDTask* wordy = addTask(list, QStringLiteral("A title long enough to wrap: ") +
                                      QStringLiteral("lorem ipsum dolor sit amet ").repeated(8));
    processChanges();
    show(list);
    QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&picture);
    const int before = view->visualRect(indexOf(wordy)).height();
    const int taskWidth = view->columnWidth(TDTaskTreeModel::TaskColumn);

    // The start column's right edge, dragged right: the task column gives up the room.
    QHeaderView* header = view->header();
    const int start = TDTaskTreeModel::StartColumn;
    const QPoint edge(header->sectionViewportPosition(start) + header->sectionSize(start) - 1,
                      header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    for (int moved : {40, 120, 200}) {
        QTest::mouseMove(header->viewport(), edge + QPoint(moved, 0));
        // The task column gives up its room when the header lays its stretched column out again.
        QCoreApplication::processEvents();
        view->render(&picture);
        EXPECT_EQ(view->visualRect(indexOf(wordy)).height(), before) << "dragged " << moved;
    }
    ASSERT_LT(view->columnWidth(TDTaskTreeModel::TaskColumn), taskWidth - 150);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(200, 0));
    view->render(&picture);
    EXPECT_GT(view->visualRect(indexOf(wordy)).height(), before);
}

TEST_F(TasksViewTest, RowHeightsAreCachedUntilTheTaskChanges) {
    TDList* list = newList(QStringLiteral("Notes"));
    TDTask* plain = addTask(list, QStringLiteral("Plain"));
    TDTask* noted = addTask(list, QStringLiteral("With notes"));
    processChanges();
    show(list);
    EXPECT_EQ(view->visualRect(indexOf(plain)).height(), 26);
    EXPECT_EQ(view->visualRect(indexOf(noted)).height(), 26);
    noted->setNotesString(QStringLiteral("Ask about the boiler"));
    settle();
    EXPECT_EQ(view->visualRect(indexOf(noted)).height(), 40);
    EXPECT_EQ(view->visualRect(indexOf(plain)).height(), 26);
}

TEST_F(TasksViewTest, RowsAreMeasuredWhenTheyComeIntoSight) {
    TDList* list = newList(QStringLiteral("Long"));
    TDTask* wordy = addTask(list, QStringLiteral("A title long enough to wrap: ") +
                                      QStringLiteral("lorem ipsum dolor sit amet ").repeated(12));
    QList<TDTask*> tasks;
    for (int i = 0; i < 300; ++i) tasks << addTask(list, QStringLiteral("Task %1").arg(i));
    TDTask* last = addTask(list, QStringLiteral("The last one, with notes"));
    last->setNotesString(QStringLiteral("Seen at the bottom"));
    processChanges();
    show(list);
    QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);
    const auto measured = [&](TDTask* task) {
        const QModelIndex index = indexOf(task);
        QStyleOptionViewItem option;
        option.widget = view.get();
        return view->itemDelegateForColumn(TDTaskTreeModel::TaskColumn)->sizeHint(option, index).height();
    };

    // Painted, the rows in sight have their laid-out heights; the rest wait for their turn.
    view->render(&picture);
    EXPECT_EQ(view->visualRect(indexOf(wordy)).height(), measured(wordy));
    EXPECT_GT(measured(wordy), 26 + 15);
    EXPECT_LT(view->rowHeights().measuredCount(), 100);
    EXPECT_EQ(view->visualRect(indexOf(tasks.first())).height(), 26);

    view->scrollToBottom();
    view->render(&picture);
    EXPECT_EQ(view->visualRect(indexOf(last)).height(), 40);
    // The bottom row ends at the bottom of the view: the scroll range follows the measured rows.
    EXPECT_EQ(view->visualRect(indexOf(last)).bottom(), view->viewport()->height() - 1);

    // A narrower task column measures the rows in sight again.
    view->resize(360, view->height());
    view->scrollToTop();
    view->render(&picture);
    EXPECT_EQ(view->visualRect(indexOf(wordy)).height(), measured(wordy));
}

// Notes left open close with the next click in the outline or the next context menu: a note of one
// line with the click itself, a taller one a moment later.
TEST_F(TasksViewTest, OpenNotesCloseAfterTheNextClick) {
    TDList* list = newList(QStringLiteral("Garden"));
    TDTask* shortNote = addTask(list, QStringLiteral("Mow the lawn"));
    shortNote->setNotesString(QStringLiteral("Before the rain"));
    TDTask* longNote = addTask(list, QStringLiteral("Plant the beds"));
    longNote->setNotesString(QStringLiteral("Tulips by the fence\nRoses by the gate\nHerbs by the door"));
    TDTask* plain = addTask(list, QStringLiteral("Sweep the path"));
    processChanges();
    show(list);
    QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);

    const auto click = [&] {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(indexOf(plain)).center());
    };
    const auto openContextMenu = [&] {
        const QPoint point = view->visualRect(indexOf(plain)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view->viewport(), &event);
    };
    for (const auto& [name, trigger] :
         {std::pair<const char*, std::function<void()>>{"click", click},
          std::pair<const char*, std::function<void()>>{"menu", openContextMenu}}) {
        SCOPED_TRACE(name);
        view->notes().setExpanded(shortNote);
        view->notes().setExpanded(longNote);
        view->render(&picture);
        ASSERT_TRUE(view->notes().isExpanded(shortNote));
        ASSERT_GT(view->visualRect(indexOf(longNote)).height(), 40);

        trigger();
        EXPECT_FALSE(view->notes().isExpanded(shortNote));
        EXPECT_TRUE(view->notes().isExpanded(longNote));
        QTRY_VERIFY(!view->notes().isExpanded(longNote));
        view->render(&picture);
        EXPECT_EQ(view->visualRect(indexOf(longNote)).height(), 40);
        EXPECT_EQ(view->visualRect(indexOf(shortNote)).height(), 40);
    }
}

// A row shows long notes from their start until they are opened: the summary still counts the links of
// the whole, and opened the notes are all there.
TEST_F(TasksViewTest, LongNotesAreReadWholeOnlyWhenOpened) {
    TDList* list = newList(QStringLiteral("Fencing"));
    TDTask* fence = addTask(list, QStringLiteral("Mend the fence"));
    fence->setNotesString(QStringLiteral("short for now"));
    const int lines = 2000;
    const QString whole = QStringLiteral("Posts and wire\n") +
                          QStringLiteral("Fence posts, wire mesh. Gate hinges.\n").repeated(lines) +
                          QStringLiteral("Order at https://fence.example or www.wire.example");
    // Stored as a library holds it, its rich text not yet built.
    fence->notes()->setString(whole);
    processChanges();
    show(list);
    QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&picture);
    EXPECT_FALSE(fence->notes()->isAttributedStringBuilt());
    EXPECT_EQ(TDTaskRowFacts::fromTask(fence).notesSummary,
              QStringLiteral("\uFFFC 2 links.  Posts and wire\u2026"));
    EXPECT_EQ(view->visualRect(indexOf(fence)).height(), 40);
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("tasks_view_long_notes_closed.png"))));

    view->notes().setExpanded(fence);
    view->render(&picture);
    ASSERT_TRUE(fence->notes()->isAttributedStringBuilt());
    EXPECT_EQ(fence->attributedNotes()->toPlainText(), whole);
    EXPECT_GT(view->visualRect(indexOf(fence)).height(), lines * 10);
    view->scrollToBottom();
    view->render(&picture);
    EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("tasks_view_long_notes_open_end.png"))));
}

TEST_F(TasksViewTest, ExpandAllNotesOpensEveryNoteFromTheDefault) {
    TDList* list = newList(QStringLiteral("Garden"));
    TDTask* longNote = addTask(list, QStringLiteral("Plant the beds"));
    longNote->setNotesString(QStringLiteral("Tulips by the fence\nRoses by the gate\nHerbs by the door"));
    processChanges();
    // A new outline starts from the default.
    platform::UserDefaults::standard().setValue(QStringLiteral("expandNotes"), true);
    controller->setPresentation(nullptr);
    view.reset();
    view = std::make_unique<TDTasksView>(*controller, *model);
    EXPECT_TRUE(view->notes().expandAll());
    platform::UserDefaults::standard().removeValue(QStringLiteral("expandNotes"));
    view.reset();
    view = std::make_unique<TDTasksView>(*controller, *model);
    EXPECT_FALSE(view->notes().expandAll());
    view->setWindowContext(&window);
    controller->setPresentation(view.get());
    view->resize(720, 420);
    view->show();

    show(list);
    QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&picture);
    EXPECT_EQ(view->visualRect(indexOf(longNote)).height(), 40);
    view->setExpandAllNotes(true);
    view->render(&picture);
    EXPECT_TRUE(view->notes().isExpanded(longNote));
    EXPECT_GT(view->visualRect(indexOf(longNote)).height(), 40);
    // Opened for every task, notes do not close on a click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(indexOf(longNote)).center());
    QTest::qWait(TDTasksViewNotes::kClosingDelay * 2);
    EXPECT_TRUE(view->notes().isExpanded(longNote));
    view->setExpandAllNotes(false);
    view->render(&picture);
    EXPECT_EQ(view->visualRect(indexOf(longNote)).height(), 40);
}

class RecordingWindowDelegate : public TDTasksWindowDelegate {
public:
    void windowDidSetFirstResponder(QWidget* responder, bool changed) override {
        responders << qMakePair(responder, changed);
    }
    void keyDown(QKeyEvent* event) override { keys << QKeySequence(event->keyCombination()); }
    bool performKeyEquivalent(QKeyEvent* event) override {
        Q_UNUSED(event)
        return false;
    }

    QList<QPair<QWidget*, bool>> responders;
    QList<QKeySequence> keys;
};

TEST_F(TasksViewTest, TaskWindowHandsTabSwitchingToItsDelegate) {
    TDTasksWindow taskWindow;
    RecordingWindowDelegate delegate;
    taskWindow.setDelegate(&delegate);
    view->setParent(&taskWindow);
    taskWindow.setCentralWidget(view.get());
    taskWindow.show();
    QApplication::setActiveWindow(&taskWindow);
    ASSERT_TRUE(taskWindow.makeFirstResponder(view.get()));
    ASSERT_FALSE(delegate.responders.isEmpty());
    EXPECT_EQ(delegate.responders.last().first, view.get());

    QTest::keyClick(view.get(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(delegate.keys,
              (QList<QKeySequence>{QKeySequence(Qt::ControlModifier | Qt::Key_Tab),
                                   QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Backtab)}));
    EXPECT_EQ(QApplication::focusWidget(), view.get());
    // The window is gone before the view: take the view back.
    taskWindow.takeCentralWidget();
    view->setParent(nullptr);
}

// Each outline keeps its own heights: a second one over the same rows, shown and dropped while groups
// of the white look come and go, leaves the first one whole.
TEST_F(TasksViewTest, SecondOutlineOverTheSameRowsKeepsItsOwnHeights) {
    TDList* list = newList(QStringLiteral("Errands"));
    QList<TDTag*> tags;
    QList<TDTask*> tasks;
    for (int t = 0; t < 12; ++t) tags << tag(QStringLiteral("tag%1").arg(t));
    for (int i = 0; i < 40; ++i) {
        TDTask* task = addTask(list, QStringLiteral("Errand %1").arg(i));
        task->addTags({tags.at(i % tags.size())});
        tasks << task;
        if (i % 5 == 0) task->setNotesString(QStringLiteral("Note %1").arg(i));
    }
    processChanges();
    QImage picture(view->size(), QImage::Format_ARGB32_Premultiplied);
    auto second = std::make_unique<TDTasksView>(*controller, *model);
    second->resize(500, 300);
    second->show();
    for (qsizetype t = 0; t < tags.size(); ++t) {
        show(tags.at(t));
        second->doItemsLayout();
        view->render(&picture);
        second->render(&picture);
        const QModelIndex first = indexOf(tasks.at(t));
        ASSERT_TRUE(first.isValid()) << t;
        EXPECT_EQ(view->heightOfRow(first), second->heightOfRow(first)) << t;
    }
    second.reset();
    for (TDTag* shown : tags) {
        show(shown);
        view->render(&picture);
    }
    show(list);
    view->render(&picture);
    EXPECT_EQ(view->visualRect(indexOf(tasks.at(1))).height(), 26);
}

}  // namespace
