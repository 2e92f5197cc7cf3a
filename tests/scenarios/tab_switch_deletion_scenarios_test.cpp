// A library and settings kept from a person's run: three tabs (the Inbox twice, then the tag "@home",
// shown last), where the Inbox tabs keep a task and its subtask expanded, with a subtask of that one
// below, and those three rows selected. Deleting right after coming back to such a tab deletes what it
// selected, then the rows above, one BackSpace at a time.
#include "taskviews/gui/tasks_view.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/stored_library.h"

#include <QSet>

namespace scenario {
namespace {

class TabSwitchDeletionScenario : public ScenarioTest {
protected:
    QSet<QString> storedUIDs() {
        QSet<QString> uids;
        for (const StoredTask& task : storedTasks()) uids.insert(task.uid);
        return uids;
    }
    static QStringList sorted(const QSet<QString>& uids) {
        QStringList list(uids.cbegin(), uids.cend());
        list.sort();
        return list;
    }
};

// The current row of the restored selection is the deepest subtask; deleting its grandparent takes its
// row, its parent's and the nodes behind them, and the selection moves up to the row above.
TEST_F(TabSwitchDeletionScenario, BackSpaceAfterCtrlPageDownDeletesTheTabsSelectionThenTheRowsAbove) {
    startFromKeptRun(QStringLiteral("tab-switch-backspace"));
    launch();
    ASSERT_EQ(shownGroup(), QStringLiteral("@home"));
    const QSet<QString> before = storedUIDs();

    press(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(shownGroup(), QStringLiteral("Inbox")) << "past the last tab comes the first";
    ASSERT_EQ(outline().selectedItems().size(), 3) << "the tab brings back its selection";

    // The task, its subtask and that one's subtask, then the untitled task above them, then the task
    // above that one, with its own subtask.
    const QSet<QString> deleted{QStringLiteral("EA0571B86EBEE5B5"), QStringLiteral("1A37F4E88EB86B18"),
                                QStringLiteral("453753B8B5D78A37"), QStringLiteral("F20CC71E230F052A"),
                                QStringLiteral("CBCEFB9D6DA1BB6C"), QStringLiteral("D8663AE8D26D32E0")};
    for (int times = 0; times < 3; ++times) press(Qt::Key_Backspace);
    EXPECT_EQ(outline().selectedItems().size(), 1) << "the row above the last one deleted";
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));

    waitForSave();
    EXPECT_EQ(sorted(storedUIDs()), sorted(before - deleted));
}

}  // namespace
}  // namespace scenario
