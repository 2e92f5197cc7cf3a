// An outline read as screen readers read it: a table of the shown columns in the order shown, whose
// focus is the current row's naming cell, told by the number the table gives that cell.
#include "controls/gui/accessibility_events.h"
#include "controls/gui/extended_outline_view.h"

#include <QAccessible>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds one row of the three columns Name, Tag and Size; the model or parent item it is appended
// to takes the items.
QList<QStandardItem*> row(const QString& name, const QString& tag, const QString& size) {
    return {new QStandardItem(name), new QStandardItem(tag), new QStandardItem(size)};
}

class OutlineAccessibleTest : public ::testing::Test {
protected:
    // The model holds Alpha, with its one child "Alpha one", and then Beta, so once expanded there
    // are three rows.
    void SetUp() override {
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Tag"), QStringLiteral("Size")});
        QList<QStandardItem*> alpha =
            row(QStringLiteral("Alpha"), QStringLiteral("red"), QStringLiteral("3"));
        alpha.first()->appendRow(
            row(QStringLiteral("Alpha one"), QStringLiteral("blue"), QStringLiteral("1")));
        model.appendRow(alpha);
        model.appendRow(row(QStringLiteral("Beta"), QStringLiteral("green"), QStringLiteral("2")));
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        view.activateWindow();
        view.setFocus();
        // Focus and the accessible focus child depend on an active window; a failed ASSERT here
        // stops SetUp and skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        tree = QAccessible::queryAccessibleInterface(&view);
        // Every test reads the view through its table interface, so without one the fixture fails
        // before any test runs.
        ASSERT_TRUE(tree && tree->tableInterface());
        table = tree->tableInterface();
    }

    // Row -1 reads the header: tree children 0 to width - 1 are the header cells, as the first
    // test checks. A missing cell reads "(none)", so a comparison fails with a readable list
    // instead of crashing.
    QStringList namesOfRow(int tableRow) const {
        QStringList names;
        for (int column = 0; column < table->columnCount(); ++column) {
            QAccessibleInterface* cell = tableRow < 0 ? tree->child(column) : table->cellAt(tableRow, column);
            names << (cell ? cell->text(QAccessible::Name) : QStringLiteral("(none)"));
        }
        return names;
    }
    // The search matches exact text at any depth, then moves to the given column of the same row;
    // an unknown name gives an invalid index.
    QModelIndex indexOf(const QString& name, int column = 0) const {
        const QList<QStandardItem*> found = model.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.first()->index().siblingAtColumn(column);
    }

    QStandardItemModel model;
    TDExtendedOutlineView view;
    QAccessibleInterface* tree = nullptr;
    QAccessibleTableInterface* table = nullptr;
};

// arrange changes the view's columns; header and firstRow list the expected names in shown order.
struct ColumnsCase {
    const char* what;
    std::function<void(TDExtendedOutlineView&)> arrange;
    QStringList header;
    QStringList firstRow;
};

TEST_F(OutlineAccessibleTest, TheTableHoldsTheShownColumnsInTheOrderShown) {
    const QList<ColumnsCase> cases{
        {"all shown",
         [](TDExtendedOutlineView&) {},
         {QStringLiteral("Name"), QStringLiteral("Tag"), QStringLiteral("Size")},
         {QStringLiteral("Alpha"), QStringLiteral("red"), QStringLiteral("3")}},
        {"the middle one hidden",
         [](TDExtendedOutlineView& outline) { outline.setColumnHidden(1, true); },
         {QStringLiteral("Name"), QStringLiteral("Size")},
         {QStringLiteral("Alpha"), QStringLiteral("3")}},
        {"the first hidden, the last moved to the front",
         [](TDExtendedOutlineView& outline) {
             outline.setColumnHidden(0, true);
             outline.header()->moveSection(2, 0);
         },
         {QStringLiteral("Size"), QStringLiteral("Tag")},
         {QStringLiteral("3"), QStringLiteral("red")}},
    };
    for (const ColumnsCase& columns : cases) {
        SCOPED_TRACE(columns.what);
        // Each case starts from every column shown at its own place, so one case's hiding or
        // moving cannot leak into the next.
        for (int column = 0; column < 3; ++column) view.setColumnHidden(column, false);
        // visualIndex takes a logical column, so each step moves logical column n back to visual
        // place n.
        for (int visual = 0; visual < 3; ++visual)
            view.header()->moveSection(view.header()->visualIndex(visual), visual);
        view.expandAll();
        columns.arrange(view);

        ASSERT_EQ(table->columnCount(), columns.header.size());
        // Expanded, the rows are Alpha, Alpha one and Beta, whatever columns are shown.
        ASSERT_EQ(table->rowCount(), 3);
        EXPECT_EQ(namesOfRow(-1), columns.header);
        EXPECT_EQ(namesOfRow(0), columns.firstRow);
        EXPECT_EQ(table->columnDescription(0), columns.header.first());
        // Each child is found again by its number, at its own row and column.
        const int width = table->columnCount();
        // One header row plus the body rows, each width cells wide; with the middle column hidden
        // that is (3 + 1) * 2 = 8 children.
        ASSERT_EQ(tree->childCount(), (table->rowCount() + 1) * width);
        for (int index = 0; index < tree->childCount(); ++index) {
            QAccessibleInterface* child = tree->child(index);
            ASSERT_TRUE(child && child->tableCellInterface()) << index;
            EXPECT_EQ(tree->indexOfChild(child), index);
            EXPECT_EQ(child->tableCellInterface()->columnIndex(), index % width) << index;
            if (index < width) continue;
            // Past the header, the row is index / width - 1: with width 2, child 5 is row 1, Alpha
            // one, in column 1.
            EXPECT_EQ(child->tableCellInterface()->rowIndex(), index / width - 1) << index;
            // Each body cell's first column header is the header child of the same column.
            EXPECT_EQ(child->tableCellInterface()->columnHeaderCells().value(0), tree->child(index % width));
            EXPECT_FALSE(child->rect().isEmpty()) << index;
        }
    }
}

TEST_F(OutlineAccessibleTest, TheFocusIsTheCurrentRowsNamingCellAndItsNumberIsTold) {
    // Hiding Name makes Tag the first shown cell, so the focus reads the tag, "green" for Beta.
    view.setColumnHidden(0, true);
    QList<int> focusedChildren;
    // The old observer is kept to be put back at the end; the new one records the child number of
    // each Focus event.
    const TDAccessibilityEventObserver previous =
        TDSetAccessibilityEventObserver([&focusedChildren](QAccessibleEvent& event) {
            if (event.type() == QAccessible::Focus) focusedChildren << event.child();
        });

    // A click on another cell moves the focus to the row, read by its first shown cell.
    view.setCurrentIndex(indexOf(QStringLiteral("Beta"), 2));
    QAccessibleInterface* focused = tree->focusChild();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("green"));
    EXPECT_TRUE(focused->state().focused);
    ASSERT_EQ(focusedChildren.size(), 1);
    // The number sent with the event names the same child that focusChild returns.
    EXPECT_EQ(tree->child(focusedChildren.first()), focused);

    // Within the row nothing new is said.
    view.setCurrentIndex(indexOf(QStringLiteral("Beta"), 1));
    // A move to another column of the same row sends no new Focus event.
    EXPECT_EQ(focusedChildren.size(), 1);
    view.setCurrentIndex(indexOf(QStringLiteral("Alpha"), 2));
    ASSERT_EQ(focusedChildren.size(), 2);
    // A new row sends one, naming that row's first shown cell, "red" for Alpha.
    EXPECT_EQ(tree->child(focusedChildren.last())->text(QAccessible::Name), QStringLiteral("red"));
    TDSetAccessibilityEventObserver(previous);
}

TEST_F(OutlineAccessibleTest, TheNamingCellSaysWhetherItsRowHasChildrenShown) {
    // A row is found by the name in table column 0, which is Name here since nothing is hidden.
    // With no match it records a failure and returns an empty state so the test goes on.
    const auto stateOf = [this](const QString& name, int column) {
        for (int tableRow = 0; tableRow < table->rowCount(); ++tableRow)
            if (table->cellAt(tableRow, 0)->text(QAccessible::Name) == name)
                return table->cellAt(tableRow, column)->state();
        ADD_FAILURE() << "no row of " << name.toStdString();
        return QAccessible::State();
    };
    view.collapseAll();
    // Only Alpha has a child, so only its naming cell is expandable; collapsed, it is not
    // expanded.
    EXPECT_TRUE(stateOf(QStringLiteral("Alpha"), 0).expandable);
    EXPECT_FALSE(stateOf(QStringLiteral("Alpha"), 0).expanded);
    EXPECT_FALSE(stateOf(QStringLiteral("Alpha"), 1).expandable) << "only the naming cell folds";
    EXPECT_FALSE(stateOf(QStringLiteral("Beta"), 0).expandable);
    view.expand(indexOf(QStringLiteral("Alpha")));
    EXPECT_TRUE(stateOf(QStringLiteral("Alpha"), 0).expanded);
    // Expanding Alpha adds its child as a third row.
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_FALSE(stateOf(QStringLiteral("Alpha one"), 0).expandable);
}

TEST_F(OutlineAccessibleTest, CellsFollowTheRowsWhenTheModelChanges) {
    view.collapseAll();
    // After collapseAll the rows are Alpha and Beta.
    QAccessibleInterface* first = table->cellAt(0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Alpha"));
    // An inserted row at the top pushes Alpha down to row 1, and its cells follow it.
    model.insertRow(0, row(QStringLiteral("Aardvark"), QStringLiteral("grey"), QStringLiteral("9")));
    EXPECT_EQ(namesOfRow(0),
              (QStringList{QStringLiteral("Aardvark"), QStringLiteral("grey"), QStringLiteral("9")}));
    EXPECT_EQ(namesOfRow(1),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("red"), QStringLiteral("3")}));
    // Removing row 1 removes Alpha with its child, so Beta moves up to row 1.
    model.removeRow(1);
    EXPECT_EQ(namesOfRow(1),
              (QStringList{QStringLiteral("Beta"), QStringLiteral("green"), QStringLiteral("2")}));
    model.clear();
    EXPECT_EQ(table->rowCount(), 0);
    // A cleared model leaves no rows and no focus child.
    EXPECT_EQ(tree->focusChild(), nullptr);
}

}  // namespace
