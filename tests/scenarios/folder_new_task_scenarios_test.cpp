// New Task where a folder is shown: the outline's empty area takes a double click while one of the
// folder's tasks is selected.

#include "tests/scenarios/scenario_test.h"
#include "tests/support/recording_sound_sink.h"

namespace scenario {
namespace {

using FolderNewTaskScenario = ScenarioTest;

// A folder holds no tasks of its own, and New Task is no item of its menu: the double click beeps,
// makes no task, and the edit goes on as before.
TEST_F(FolderNewTaskScenario, ADoubleClickBelowAFoldersRowsMakesNoTask) {
    testsupport::RecordingSoundSink sounds;
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* home = seed.folder(QStringLiteral("Home"));
        seed.task(seed.list(QStringLiteral("Errands"), home), QStringLiteral("Buy stamps"));
    });
    launch();
    clickGroup(QStringLiteral("Home"));
    click(QStringLiteral("Buy stamps"));
    const QStringList rows = shownRows();
    sounds.played.clear();

    doubleClickEmptyArea();
    EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
    EXPECT_EQ(shownRows(), rows);
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));

    ASSERT_EQ(quit(), 0);
    launch();
    EXPECT_EQ(runningLibrary().allTasks().size(), 1);
    const StoredLibrary stored = storedLibrary();
    ASSERT_EQ(stored.tasks.size(), 1);
    EXPECT_EQ(stored.tasks.first().title, QStringLiteral("Buy stamps"));
}

}  // namespace
}  // namespace scenario
