// The task outline as a screen reader follows it: the focus lands on each task's title with its state in
// words, and completing or folding a task is announced; the source list and the outline are named trees.
#include "app/gui/groups_view.h"
#include "app/gui/main_window.h"
#include "app/gui/source_list_pane.h"
#include "model/group.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/accessibility/accessible_tree.h"
#include "tests/accessibility/heard_events.h"
#include "tests/scenarios/scenario_test.h"

#include <QHeaderView>

namespace a11ytest {
namespace {

// Seeds one list and reads the task outline only through Qt's accessibility interfaces, through
// its table and cell interfaces, as a screen reader would.
class OutlineSpeechTest : public scenario::ScenarioTest {
protected:
    void seedErrands() {
        seedLibrary([](scenario::LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            // Priority 2 and notes are what make this task's description begin "High priority (2),
            // has notes"; the next task is passed the parcel, which gives the parcel its "1
            // sub-task".
            TDTask* parcel = seed.task(errands, QStringLiteral("Post the parcel"));
            parcel->setPriority(2);
            parcel->setNotesString(QStringLiteral("Ask for tracking"));
            seed.task(errands, QStringLiteral("Find the address"), parcel);
            seed.task(errands, QStringLiteral("Water the plants"));
        });
    }
    static QAccessibleInterface* accessible(QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget);
    }
    bool isShown(const QString& title) const {
        // Each shown line is trimmed before the comparison, so surrounding spaces in a line do not
        // stop a title from matching.
        for (const QString& line : shownTasks())
            if (line.trimmed() == title) return true;
        return false;
    }
    // The titles of the outline's columns a person sees, from left to right.
    QStringList shownColumnTitles() const {
        QStringList titles;
        const QHeaderView* header = outline().header();
        // The header is walked in visual order and mapped back through logicalIndex to model
        // columns, so a moved column is listed where it is drawn.
        for (int visual = 0; visual < header->count(); ++visual)
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                titles << TDTaskTreeModel::columnTitle(header->logicalIndex(visual));
        return titles;
    }
    // The names of the table's cells in one row, the header being row -1.
    static QStringList rowNames(QAccessibleInterface* tree, int row) {
        QStringList names;
        QAccessibleTableInterface* table = tree->tableInterface();
        for (int column = 0; column < table->columnCount(); ++column) {
            // The header cells are the tree's first columnCount children, which is why row -1
            // reads tree->child(column); a missing cell reads "(none)" so the gap shows in a
            // failure message.
            QAccessibleInterface* cell = row < 0 ? tree->child(column) : table->cellAt(row, column);
            names << (cell ? cell->text(QAccessible::Name) : QStringLiteral("(none)"));
        }
        return names;
    }
    // The table's row whose title cell has the name; -1 when none.
    int rowOf(QAccessibleInterface* tree, const QString& title) const {
        QAccessibleTableInterface* table = tree->tableInterface();
        // The table holds only the shown columns, in shown order, so the title column's table
        // index is the position of "Task" among the shown titles.
        const int titles = int(shownColumnTitles().indexOf(QStringLiteral("Task")));
        for (int row = 0; row < table->rowCount(); ++row)
            if (QAccessibleInterface* cell = table->cellAt(row, titles);
                cell && cell->text(QAccessible::Name) == title)
                return row;
        return -1;
    }
    // Every child of the table is found again by its number, at its row and column.
    static void expectChildrenNumberedInPlace(QAccessibleInterface* tree) {
        QAccessibleTableInterface* table = tree->tableInterface();
        const int columns = table->columnCount();
        ASSERT_GT(columns, 0);
        // One header row plus every data row: with 4 rows and 5 columns there are 25 children, and
        // child 7 sits at row 7/5-1 = 0, column 7%5 = 2.
        ASSERT_EQ(tree->childCount(), (table->rowCount() + 1) * columns);
        for (int index = 0; index < tree->childCount(); ++index) {
            QAccessibleInterface* child = tree->child(index);
            ASSERT_TRUE(child && child->tableCellInterface()) << index;
            EXPECT_EQ(tree->indexOfChild(child), index);
            EXPECT_EQ(child->role(), index < columns ? QAccessible::ColumnHeader : QAccessible::TreeItem);
            EXPECT_EQ(child->tableCellInterface()->columnIndex(), index % columns) << index;
            if (index >= columns) {
                EXPECT_EQ(child->tableCellInterface()->rowIndex(), index / columns - 1) << index;
                EXPECT_EQ(table->cellAt(index / columns - 1, index % columns), child) << index;
            }
        }
    }
};

TEST_F(OutlineSpeechTest, DownTakesTheFocusToTheNextTasksTitleWithItsStateInWords) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    QAccessibleInterface* tree = accessible(&outline());
    ASSERT_TRUE(tree);
    click(QStringLiteral("Buy stamps"));
    QAccessibleInterface* focused = focusedElement(tree);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Buy stamps"));
    EXPECT_EQ(focused->text(QAccessible::Description), QStringLiteral("Not completed"));
    EXPECT_TRUE(focused->state().checkable);
    EXPECT_FALSE(focused->state().checked);
    EXPECT_FALSE(focused->state().expandable);

    // Created after the click, so only the events caused by the Down press are caught.
    HeardEvents heard;
    press(Qt::Key_Down);
    focused = focusedElement(tree);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Post the parcel"));
    // Only the start is compared, since more words can follow, such as whether the sub-tasks are
    // shown or hidden.
    EXPECT_TRUE(focused->text(QAccessible::Description)
                    .startsWith(QStringLiteral("Not completed, High priority (2), has notes, 1 sub-task")))
        << focused->text(QAccessible::Description).toStdString();
    EXPECT_TRUE(focused->state().focused);
    EXPECT_TRUE(focused->state().expandable);
    // The seed does not fix whether the parcel is open, so expanded must agree with whether its
    // sub-task is shown.
    EXPECT_EQ(focused->state().expanded, isShown(QStringLiteral("Find the address")));
    // The bridge hears of the move by the number of the cell it is to read.
    const QList<HeardEvent> focusEvents = heard.take(QAccessible::Focus);
    ASSERT_EQ(focusEvents.size(), 1);
    // The focus event names the focused cell by its child index in the tree, the number the bridge
    // asks the tree for.
    EXPECT_EQ(focusEvents.first().child, tree->indexOfChild(focused));
    EXPECT_EQ(focusEvents.first().name, QStringLiteral("Post the parcel"));
    EXPECT_EQ(focusEvents.first().description, focused->text(QAccessible::Description));

    // Completed, its checkbox is checked and its state says so.
    press(Qt::Key_K, Qt::ControlModifier);
    focused = focusedElement(tree);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Post the parcel"));
    EXPECT_TRUE(focused->state().checked);
    EXPECT_TRUE(focused->text(QAccessible::Description).startsWith(QStringLiteral("Completed")))
        << focused->text(QAccessible::Description).toStdString();
}

TEST_F(OutlineSpeechTest, TheTableHoldsTheShownColumnsOnlyInTheirOrder) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    QAccessibleInterface* tree = accessible(&outline());
    ASSERT_TRUE(tree && tree->tableInterface());
    // A list's outline hides the List column: every row would say "Errands" in it.
    ASSERT_TRUE(outline().isColumnHidden(TDTaskTreeModel::ListColumn));
    ASSERT_TRUE(shownColumnTitles().contains(QStringLiteral("Priority")));
    EXPECT_EQ(tree->tableInterface()->columnCount(), shownColumnTitles().size());
    EXPECT_EQ(rowNames(tree, -1), shownColumnTitles());
    // The row found here is reused after the Priority column is hidden, since hiding a column only
    // removes cells from each row.
    const int parcel = rowOf(tree, QStringLiteral("Post the parcel"));
    ASSERT_GE(parcel, 0);
    EXPECT_FALSE(rowNames(tree, parcel).contains(QStringLiteral("Errands")))
        << rowNames(tree, parcel).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rowNames(tree, parcel).contains(QStringLiteral("High priority (2)")));
    expectChildrenNumberedInPlace(tree);

    // Hidden from the header's menu, the Priority column leaves the table too.
    chooseFromContextMenu(outline().header()->viewport(), QPoint(5, outline().header()->height() / 2),
                          QStringLiteral("Priority"));
    ASSERT_FALSE(shownColumnTitles().contains(QStringLiteral("Priority")));
    EXPECT_EQ(rowNames(tree, -1), shownColumnTitles());
    EXPECT_FALSE(rowNames(tree, parcel).contains(QStringLiteral("High priority (2)")))
        << rowNames(tree, parcel).join(QLatin1Char('|')).toStdString();
    expectChildrenNumberedInPlace(tree);

    // The focus still lands on the title, now at another column of the table.
    click(QStringLiteral("Post the parcel"));
    QAccessibleInterface* focused = focusedElement(tree);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Post the parcel"));
    // With Priority gone the title column's index changes, and the focus must follow it there.
    EXPECT_EQ(focused->tableCellInterface()->columnIndex(),
              shownColumnTitles().indexOf(QStringLiteral("Task")));
}

TEST_F(OutlineSpeechTest, TheFrontCardSaysWhatTheRowSays) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Post the parcel"));
    // The same shortcut is pressed again at the end of the test; in between, the cards view and
    // the card's title field are expected to exist.
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(
        accessible(window().findChild<QWidget*>(QStringLiteral("CardsView")))->text(QAccessible::Description),
        QStringLiteral("Post the parcel"));
    auto* title = window().findChild<QWidget*>(QStringLiteral("CardTitle"));
    ASSERT_TRUE(title && title->isVisible());
    QAccessibleInterface* field = accessible(title);
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Title"));
    EXPECT_EQ(field->text(QAccessible::Description),
              QStringLiteral("Not completed, High priority (2), has notes, 1 sub-task"));
    QStringList names;
    // The elements reachable from the card's title's parent take in the card's priority control
    // and its "Completed" checkbox.
    for (QAccessibleInterface* element : reachableElements(title->parentWidget()))
        names << element->text(QAccessible::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("High priority (2)")))
        << names.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Completed"))) << "the card's checkbox";
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
}

TEST_F(OutlineSpeechTest, FoldingSubTasksChangesWhatTheRowSaysAndTheTreesAreNamed) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    QAccessibleInterface* tree = accessible(&outline());
    QAccessibleInterface* lists = accessible(window().sourceListPane().groupsView());
    ASSERT_TRUE(tree && lists);
    EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("Tasks"));
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    EXPECT_EQ(lists->text(QAccessible::Name), QStringLiteral("Lists"));
    EXPECT_EQ(lists->role(), QAccessible::Tree);
    // A folder says whether it is open; the starter library's Projects folder is shut.
    QAccessibleInterface* projects = nullptr;
    // The folder is found among the tree's children by its name.
    for (int index = 0; index < lists->childCount(); ++index)
        if (lists->child(index)->text(QAccessible::Name) == QStringLiteral("Projects"))
            projects = lists->child(index);
    ASSERT_TRUE(projects);
    EXPECT_TRUE(projects->state().expandable);
    EXPECT_FALSE(projects->state().expanded);

    click(QStringLiteral("Post the parcel"));
    const auto description = [tree] {
        QAccessibleInterface* focused = focusedElement(tree);
        return focused ? focused->text(QAccessible::Description) : QStringLiteral("(no focus)");
    };
    // A description ending in "shown" means the sub-tasks are open, so Left folds them and Right
    // opens them; ending in "shown" beforehand, it must end in "hidden" afterwards, and the other
    // way round.
    const bool wasShown = description().endsWith(QStringLiteral("shown"));
    press(wasShown ? Qt::Key_Left : Qt::Key_Right);
    EXPECT_EQ(description().endsWith(QStringLiteral("shown")), !wasShown) << description().toStdString();
    EXPECT_EQ(description().endsWith(QStringLiteral("hidden")), wasShown) << description().toStdString();
}

}  // namespace
}  // namespace a11ytest
