#include "tests/scenarios/scenario_test.h"

#include "app/gui/main_window.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"

#include <QApplication>

#include <QTest>
#include <QTextEdit>

#include <functional>

namespace scenario {
namespace {

void seedFindErrands(LibrarySeed& seed) {
    TDGroup* errands = seed.list(QStringLiteral("Errands"));
    seed.task(errands, QStringLiteral("Buy stamps"));
    seed.task(errands, QStringLiteral("Buy milk"));
    seed.task(errands, QStringLiteral("Post the letter"));
    seed.task(errands, QStringLiteral("Fetch milk and more milk"));
}

const QStringList kFindTitles{QStringLiteral("Buy stamps"), QStringLiteral("Buy milk"),
                              QStringLiteral("Post the letter"), QStringLiteral("Fetch milk and more milk")};

// A find from the Edit menu, then Find Next `more` times, then one key in the outline: the key does what
// it does on the found row without a find, and every title stays as it was.
struct FindCase {
    const char* name;
    const char* startAt;  // the row clicked first
    int more;
    const char* found;  // the title the last find shows
    int at;             // where its match begins
    int key;
    std::function<void(const StoredLibrary&)> check;
};

void PrintTo(const FindCase& find, std::ostream* out) {
    *out << find.name;
}

class FindScenario : public ScenarioTest, public ::testing::WithParamInterface<FindCase> {
protected:
    QTextEdit* overlay() const { return outline().findChild<QTextEdit*>(QStringLiteral("findHighlight")); }
};

TEST_P(FindScenario, TheKeyAfterAFindActsOnTheFoundRow) {
    const FindCase& find = GetParam();
    seedLibrary(seedFindErrands);
    launch();
    clickGroup(QStringLiteral("Errands"));
    click(QString::fromUtf8(find.startAt));
    press(Qt::Key_F, Qt::ControlModifier);
    type(QStringLiteral("milk"));
    press(Qt::Key_Return);
    // The desktop hands the keyboard back to the main window as the dialog closes.
    if (!QApplication::activeWindow()) window().activateWindow();
    settle();
    for (int step = 0; step < find.more; ++step)
        chooseMenuItem(QStringLiteral("Edit"), QStringLiteral("Find Next"));

    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    ASSERT_TRUE(overlay() && overlay()->isVisible());
    EXPECT_EQ(overlay()->toPlainText(), QString::fromUtf8(find.found));
    EXPECT_EQ(overlay()->textCursor().selectionStart(), find.at);
    EXPECT_EQ(overlay()->textCursor().selectedText().toLower(), QStringLiteral("milk"));
    screenshot(QStringLiteral("find-%1").arg(QString::fromUtf8(find.name)));

    press(find.key);
    EXPECT_FALSE(overlay()->isVisible());
    ASSERT_EQ(quit(), 0);
    find.check(storedLibrary());
}

const FindCase kFindCases[] = {
    {"Letter", "Buy stamps", 0, "Buy milk", 4, Qt::Key_W,
     [](const StoredLibrary& library) {
         // w moves the found task up a row.
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")),
                   (QStringList{kFindTitles[1], kFindTitles[0], kFindTitles[2], kFindTitles[3]}));
     }},
    {"Space", "Buy stamps", 0, "Buy milk", 4, Qt::Key_Space,
     [](const StoredLibrary& library) {
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")), kFindTitles);
         ASSERT_TRUE(library.task(kFindTitles[1]));
         EXPECT_EQ(library.task(kFindTitles[1])->status, QStringLiteral("C"));
     }},
    {"Delete", "Buy stamps", 0, "Buy milk", 4, Qt::Key_Delete,
     [](const StoredLibrary& library) {
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")),
                   (QStringList{kFindTitles[0], kFindTitles[2], kFindTitles[3]}));
     }},
    // Find Next goes on in the title shown before it moves to another.
    {"AgainInTheSameTitle", "Post the letter", 1, "Fetch milk and more milk", 20, Qt::Key_Space,
     [](const StoredLibrary& library) {
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")), kFindTitles);
         ASSERT_TRUE(library.task(kFindTitles[3]));
         EXPECT_EQ(library.task(kFindTitles[3])->status, QStringLiteral("C"));
     }},
    // From the last title's last match round to the first title that holds the text.
    {"WrapsAround", "Fetch milk and more milk", 2, "Buy milk", 4, Qt::Key_Delete,
     [](const StoredLibrary& library) {
         EXPECT_EQ(library.titlesIn(QStringLiteral("Errands")),
                   (QStringList{kFindTitles[0], kFindTitles[2], kFindTitles[3]}));
     }},
};

INSTANTIATE_TEST_SUITE_P(Keys, FindScenario, ::testing::ValuesIn(kFindCases),
                         [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// A row above the match that opens or closes by its arrow moves the found row, the selection left as it
// is: the overlay never stays where the row was, over another task's title.
struct RowAboveCase {
    const char* name;
    bool planOpen;  // "Plan trip" shows its sub-tasks before the find
};

void PrintTo(const RowAboveCase& change, std::ostream* out) {
    *out << change.name;
}

class FindOverlayScenario : public ScenarioTest, public ::testing::WithParamInterface<RowAboveCase> {
protected:
    QTextEdit* overlay() const { return outline().findChild<QTextEdit*>(QStringLiteral("findHighlight")); }
    QModelIndex taskCell(const QString& title) const {
        for (QModelIndex row = outline().treeModel().index(0, 0); row.isValid();
             row = outline().indexBelow(row)) {
            const auto* task = row.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
            if (task && task->title() == title) return row.siblingAtColumn(TDTaskTreeModel::TaskColumn);
        }
        return {};
    }
    // A click on the arrow before the task's title, which leaves the selection as it is.
    void clickArrow(const QString& title) {
        const QRect cell = outline().visualRect(taskCell(title));
        ASSERT_TRUE(cell.isValid()) << title.toStdString();
        QTest::mouseClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(cell.left() - outline().indentation() / 2, cell.center().y()));
        settle();
    }
};

TEST_P(FindOverlayScenario, TheOverlayGoesWhenARowAboveTheMatchMoves) {
    const RowAboveCase& change = GetParam();
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* trip = seed.list(QStringLiteral("Trip"));
        TDTask* plan = seed.task(trip, QStringLiteral("Plan trip"));
        for (const char* step : {"Book the train", "Pack the bags", "Water the plants"})
            seed.task(trip, QString::fromUtf8(step), plan);
        seed.task(trip, QStringLiteral("Buy milk"));
    });
    launch();
    clickGroup(QStringLiteral("Trip"));
    if (change.planOpen) clickArrow(QStringLiteral("Plan trip"));
    click(QStringLiteral("Plan trip"));
    press(Qt::Key_F, Qt::ControlModifier);
    type(QStringLiteral("milk"));
    press(Qt::Key_Return);
    if (!QApplication::activeWindow()) window().activateWindow();
    settle();
    ASSERT_TRUE(overlay() && overlay()->isVisible());
    ASSERT_EQ(overlay()->toPlainText(), QStringLiteral("Buy milk"));
    const QPersistentModelIndex milk = taskCell(QStringLiteral("Buy milk"));
    ASSERT_TRUE(outline().visualRect(milk).contains(overlay()->geometry().center()));

    clickArrow(QStringLiteral("Plan trip"));
    ASSERT_EQ(shownTasks().size(), change.planOpen ? 2 : 5);
    ASSERT_EQ(outline().selectedItems().size(), 1);
    ASSERT_EQ(outline().selectedItems().first().task()->title(), QStringLiteral("Buy milk"));
    const QRect milkRow = outline().visualRect(milk);
    screenshot(QStringLiteral("find-row-above-%1").arg(QString::fromUtf8(change.name)));
    if (overlay()->isVisible())
        EXPECT_TRUE(milkRow.contains(overlay()->geometry().center()))
            << "the overlay stands at y " << overlay()->geometry().center().y() << ", its row spans "
            << milkRow.top() << " to " << milkRow.bottom();
}

const RowAboveCase kRowAboveCases[] = {{"Expanded", false}, {"Collapsed", true}};

INSTANTIATE_TEST_SUITE_P(RowsAbove, FindOverlayScenario, ::testing::ValuesIn(kRowAboveCases),
                         [](const ::testing::TestParamInfo<RowAboveCase>& info) { return info.param.name; });

}  // namespace
}  // namespace scenario
