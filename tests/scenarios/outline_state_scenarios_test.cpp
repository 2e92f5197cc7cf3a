/*
 * Checks that tasks opened in the outline come back opened after a quit and a fresh launch. Four
 * cases vary which group shows the tasks, the list "Garden" or its folder "Outdoors", and whether
 * that group is still shown at quit or "Household" is shown instead. When "Household" is shown at
 * quit, the relaunch must first show "Household", and the test then picks the group again. Each
 * run seeds the garden, opens "Plant beds" and then "Buy seeds", checks the rows against
 * kExpanded, quits and compares again after the relaunch.
 */
#include "tests/scenarios/scenario_test.h"

#include <ostream>

namespace scenario {
namespace {

// "Plant beds" holds "Buy seeds", which holds "Tomatoes", and also holds "Dig"; "Tidy the shed"
// holds "Oil the tools". "Household" is an empty top-level list that serves as the other list
// shown at quit.
void seedGarden(LibrarySeed& seed) {
    TDGroup* outdoors = seed.folder(QStringLiteral("Outdoors"));
    TDGroup* garden = seed.list(QStringLiteral("Garden"), outdoors);
    TDTask* beds = seed.task(garden, QStringLiteral("Plant beds"));
    TDTask* seeds = seed.task(garden, QStringLiteral("Buy seeds"), beds);
    seed.task(garden, QStringLiteral("Tomatoes"), seeds);
    seed.task(garden, QStringLiteral("Dig"), beds);
    TDTask* shed = seed.task(garden, QStringLiteral("Tidy the shed"));
    seed.task(garden, QStringLiteral("Oil the tools"), shed);
    seed.list(QStringLiteral("Household"));
}

// Two spaces of indent per depth. "Oil the tools" is absent because "Tidy the shed" is never
// opened, so its row must stay closed after the restart too.
const QStringList kExpanded{QStringLiteral("Plant beds"), QStringLiteral("  Buy seeds"),
                            QStringLiteral("    Tomatoes"), QStringLiteral("  Dig"),
                            QStringLiteral("Tidy the shed")};

struct Restart {
    const char* name;
    // The group whose tasks are opened: the list, or its folder (which shows them under the list's section).
    const char* group;
    // Whether it is still shown at quit; else another list is, and the group is chosen after the start.
    bool shownAtQuit;
};

// gtest prints a parameter through this overload, so failures name the case rather than dumping
// the struct's bytes.
void PrintTo(const Restart& restart, std::ostream* out) {
    *out << restart.name;
}

class OutlineStateAfterRestart : public ScenarioTest, public ::testing::WithParamInterface<Restart> {};

TEST_P(OutlineStateAfterRestart, ExpandedTasksComeBackExpanded) {
    const Restart& restart = GetParam();
    const QString group = QLatin1String(restart.group);
    seedLibrary(seedGarden);
    launch();
    chooseGroupFromKeyboard(group);
    // Right opens the selected task.
    click(QStringLiteral("Plant beds"));
    press(Qt::Key_Right);
    click(QStringLiteral("Buy seeds"));
    press(Qt::Key_Right);
    ASSERT_EQ(shownTasks(), kExpanded);
    // Switching away before quitting means the opened state must be kept per group, not only for
    // the group on screen.
    if (!restart.shownAtQuit) clickGroup(QStringLiteral("Household"));
    ASSERT_EQ(quit(), 0);

    launch();
    if (!restart.shownAtQuit) {
        EXPECT_EQ(shownGroup(), QStringLiteral("Household"));
        chooseGroupFromKeyboard(group);
    }
    EXPECT_EQ(shownGroup(), group);
    EXPECT_EQ(shownTasks(), kExpanded);
}

INSTANTIATE_TEST_SUITE_P(Shown, OutlineStateAfterRestart,
                         ::testing::Values(Restart{"ListShownAtQuit", "Garden", true},
                                           Restart{"OtherListShownAtQuit", "Garden", false},
                                           Restart{"FolderShownAtQuit", "Outdoors", true},
                                           Restart{"OtherListShownAfterTheFolder", "Outdoors", false}),
                         [](const ::testing::TestParamInfo<Restart>& info) {
                             // The case name becomes the test's suffix, for example
                             // Shown/OutlineStateAfterRestart.ExpandedTasksComeBackExpanded/FolderShownAtQuit.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scenario
