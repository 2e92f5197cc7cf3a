// Reveal in List as a person uses it from a tag's tab: the list gets one tab, selected each time.
#include "app/group_tabs.h"
#include "app/gui/main_window.h"
#include "app/gui/source_list_pane.h"
#include "app/main_window_controller.h"
#include "controls/gui/source_list_gradient_bar_segmented_cell.h"
#include "model/task.h"
#include "tests/scenarios/scenario_test.h"

#include <QTest>

namespace scenario {
namespace {

class RevealScenario : public ScenarioTest {};

// "Write report" belongs to the Work list and is tagged "urgent". From the tag's tab, Ctrl+Shift+R
// reveals it in Work. Two rounds show that the second reveal selects the tab the first one opened
// instead of adding a third: the count stays 2 and the selection stays at index 1.
TEST_F(RevealScenario, RevealInListFromATagTabTwiceKeepsOneTabForTheList) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* work = seed.list(QStringLiteral("Work"));
        seed.task(work, QStringLiteral("Write report"))->addTagsObject(seed.tag(QStringLiteral("urgent")));
        seed.task(work, QStringLiteral("File expenses"));
    });
    launch();
    // The source list's Tags, then the tag's row.
    TDSourceListGradientBarSegmentedCell& modes = window().sourceListPane().modeSwitch();
    QTest::mouseClick(&modes, Qt::LeftButton, Qt::NoModifier, modes.segmentRect(1).center());
    settle();
    clickGroup(QStringLiteral("urgent"));
    ASSERT_EQ(shownGroup(), QStringLiteral("urgent"));
    const TDGroupTabs& tabs = window().controller().tabs();
    for (int round = 0; round < 2; ++round) {
        // The tagged task's row text carries its tag after a slash, both in the tag's view and in
        // the list it is revealed in.
        click(QStringLiteral("Write report /urgent"));
        press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(tabs.numberOfTabs(), 2);
        EXPECT_EQ(tabs.selectedTabIndex(), 1);
        EXPECT_EQ(shownGroup(), QStringLiteral("Work"));
        EXPECT_EQ(shownTasks(),
                  (QStringList{QStringLiteral("Write report /urgent"), QStringLiteral("File expenses")}));
        // Ctrl+Shift+Backtab goes back to the tag's tab, so the next round reveals from the same
        // place as the first.
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(shownGroup(), QStringLiteral("urgent"));
    }
    // Taken after the loop, with the tag's tab selected again and the list's tab still open beside
    // it.
    screenshot(QStringLiteral("reveal_in_list_from_tag"));
}

}  // namespace
}  // namespace scenario
