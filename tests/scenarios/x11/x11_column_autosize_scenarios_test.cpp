// A double click on a column's edge in the outline's header, with the X server's pointer: the column
// fits what its rows show and its title, as they are painted.

#include "app/gui/main_window.h"
#include "foundation/constants.h"
#include "language/date_additions.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_cell_values.h"
#include "taskviews/task_title_styling.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/x11/x11_pointer.h"
#include "tests/scenarios/x11/x11_scenario.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHeaderView>

#include <cmath>

namespace scenario {
namespace {

// The small columns' text as the rows and the header paint it.
QFont cellFont(bool bold) {
    const TDConstants& constants = TDConstants::shared();
    const QFont plain = constants.TDOtherColumnFont.value_or(QFont());
    return TDTitleFonts::rowFont(bold ? constants.TDOtherColumnBoldFont.value_or(plain) : plain);
}

QFont headerFont() {
    QFont font = cellFont(false);
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() - 1);
    else
        font.setPointSizeF(font.pointSizeF() - 1);
    return font;
}

int advance(const QFont& font, const QString& text) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

class X11ColumnAutosizeScenario : public X11ScenarioTest {
protected:
    // Double-clicks the right edge of the column in the header through the X server.
    void doubleClickRightEdge(int column) {
        QHeaderView* header = outline().header();
        const QPoint edge(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                          header->height() / 2);
        pointer.moveTo(header->viewport()->mapToGlobal(edge));
        pointer.press();
        pointer.release();
        pointer.press();
        pointer.release();
        ASSERT_TRUE(pointer.waitUntilTheClicksArrive()) << "the clicks never reached Ordello";
        settle();
    }

    // The widest text the outline's task rows show in the column, as it is painted there.
    int widestTaskText(int column) const {
        const QAbstractItemModel& model = outline().treeModel();
        int widest = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex cell = model.index(row, column);
            if (!cell.data(TDTaskTreeModel::TaskRole).value<TDTask*>()) continue;
            const TDCellDressings dressing(cell.data(TDTaskTreeModel::DressingRole).toInt());
            const bool bold = dressing & (TDCellDressing::PastDue | TDCellDressing::DueSoon);
            widest = qMax(widest, advance(cellFont(bold), cell.data().toString()));
        }
        return widest;
    }

    X11Pointer pointer;
};

TEST_F(X11ColumnAutosizeScenario, ADoubleClickOnAColumnsEdgeFitsItsWidestDateAndItsTitle) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* garden = seed.list(QStringLiteral("Garden"));
        const QDateTime today = dates::dateAtStartOfDay(TDClock::currentDateTime());
        seed.task(garden, QStringLiteral("Mend the fence"))->setDueDate(dates::dateByAddingDays(today, 1));
        // Far ahead: the date is written out in full, the widest of the column.
        seed.task(garden, QStringLiteral("Plant the hedge"))->setDueDate(dates::dateByAddingDays(today, 800));
        // Past due: bold.
        seed.task(garden, QStringLiteral("Cut the grass"))->setDueDate(dates::dateByAddingDays(today, -40));
        seed.task(garden, QStringLiteral("Rake the leaves"));
    });
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    chooseGroupFromKeyboard(QStringLiteral("Garden"));
    QHeaderView* header = outline().header();
    const int due = TDTaskTreeModel::DueColumn;
    const int start = TDTaskTreeModel::StartColumn;
    ASSERT_FALSE(header->isSectionHidden(due));
    const int widestDate = widestTaskText(due);
    ASSERT_GT(widestDate, 40) << "no written-out date shows";

    ASSERT_NO_FATAL_FAILURE(doubleClickRightEdge(due));
    const int dueWidth = header->sectionSize(due);
    // The text starts 4 in from the column's edge; the column fits, no more than a few points over.
    EXPECT_GE(dueWidth, widestDate + 4) << "the widest date is cut";
    EXPECT_GE(dueWidth, advance(headerFont(), TDTaskTreeModel::columnTitle(due)) + 4) << "the title is cut";
    EXPECT_LE(dueWidth, widestDate + 12);

    // No task has a start date: the column fits its title alone.
    ASSERT_NO_FATAL_FAILURE(doubleClickRightEdge(start));
    const int titleWidth = advance(headerFont(), TDTaskTreeModel::columnTitle(start));
    EXPECT_GE(header->sectionSize(start), titleWidth + 4) << "the title is cut";
    EXPECT_LE(header->sectionSize(start), titleWidth + 12);

    screenshot(QStringLiteral("x11_columns_autosized"));
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    EXPECT_TRUE(
        header->grab().save(QDir(folder).filePath(QStringLiteral("x11_columns_autosized_header.png"))));
}

}  // namespace
}  // namespace scenario
