#include "app/desktop_requests.h"
#include "app/gui/ordello_composition.h"
#include "platform/plist/property_list.h"
#include "store/library_manager.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QDir>
#include <QHeaderView>
#include <QTest>

namespace scenario {
namespace {

class ColumnAutosaveScenario : public ScenarioTest {
protected:
    // Drags the column's right edge in the header by `by` points, as a person's hand does.
    void dragRightEdge(int column, int by) {
        QHeaderView* header = outline().header();
        const QPoint edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                          header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(header->viewport(), edge + QPoint(by * step / 4, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(by, 0));
        settle();
    }
    // The header's "Columns" menu, opened by a right click on its band, and the column's item in it.
    void toggleFromColumnsMenu(const QString& item) {
        QHeaderView* header = outline().header();
        chooseFromContextMenu(header->viewport(), QPoint(5, header->height() / 2), item);
    }
};

// The widths a person drags and the columns they hide through the header's Columns menu are as they
// left them after a quit and a new start, and the library's options carry them.
TEST_F(ColumnAutosaveScenario, DraggedWidthsAndHiddenColumnsComeBackAfterARestart) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* garden = seed.list(QStringLiteral("Garden"));
        seed.task(garden, QStringLiteral("Dig the beds"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Garden"));
    const int start = TDTaskTreeModel::StartColumn;
    const int due = TDTaskTreeModel::DueColumn;
    const int startWidth = outline().columnWidth(start);
    dragRightEdge(start, 40);
    const int dragged = outline().columnWidth(start);
    ASSERT_GE(dragged, startWidth + 30) << "the drag did not widen the Start column";
    ASSERT_FALSE(outline().isColumnHidden(due));
    toggleFromColumnsMenu(QStringLiteral("Due"));
    ASSERT_TRUE(outline().isColumnHidden(due)) << "the Columns menu did not hide the Due column";
    ASSERT_EQ(quit(), 0);

    const auto options =
        platform::readPropertyListFile(packagePath() + QStringLiteral("/") + TDLibraryOptionsFileName);
    ASSERT_TRUE(options.ok());
    EXPECT_TRUE(options->toMap().contains(QStringLiteral("NSTableView Columns Tasks")));
    // A list shows no list column either.
    EXPECT_EQ(options->toMap().value(QStringLiteral("NSTableView Hidden Columns Tasks")).toStringList(),
              (QStringList{QStringLiteral("list"), QStringLiteral("due")}));

    launch();
    chooseGroupFromKeyboard(QStringLiteral("Garden"));
    EXPECT_EQ(outline().columnWidth(start), dragged);
    EXPECT_TRUE(outline().isColumnHidden(due));
    // The list's own columns as ever: no list column, the wide priority box.
    EXPECT_TRUE(outline().isColumnHidden(TDTaskTreeModel::ListColumn));
    EXPECT_EQ(outline().columnWidth(TDTaskTreeModel::PriorityColumn), 35);
    screenshot(QStringLiteral("columns_after_restart"));
}

// Each library keeps its own widths in its options: a switch shows those of the library switched to.
TEST_F(ColumnAutosaveScenario, ASwitchShowsTheWidthsOfTheLibrarySwitchedTo) {
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary"));
    seedLibrary(
        [](LibrarySeed& seed) { seed.task(seed.list(QStringLiteral("Shed")), QStringLiteral("Oil")); },
        other);
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Garden")), QStringLiteral("Dig the beds"));
    });
    launch();
    const QString first = ordello().manager().libraryPath();
    chooseGroupFromKeyboard(QStringLiteral("Garden"));
    const int start = TDTaskTreeModel::StartColumn;
    dragRightEdge(start, 60);
    const int wide = outline().columnWidth(start);

    ordello().requests().open({other});
    settle();
    ASSERT_EQ(ordello().manager().libraryPath(), other);
    chooseGroupFromKeyboard(QStringLiteral("Shed"));
    dragRightEdge(start, -40);
    const int narrow = outline().columnWidth(start);
    ASSERT_LE(narrow, wide - 30) << "the drag did not narrow the Start column";

    ordello().requests().open({first});
    settle();
    ASSERT_EQ(ordello().manager().libraryPath(), first);
    EXPECT_EQ(outline().columnWidth(start), wide);
    ordello().requests().open({other});
    settle();
    EXPECT_EQ(outline().columnWidth(start), narrow);
    EXPECT_EQ(quit(), 0);
}

}  // namespace
}  // namespace scenario
