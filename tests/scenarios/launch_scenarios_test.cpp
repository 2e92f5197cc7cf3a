/*
 * Starts the program as a person would on a first start and judges it by the window, the prompts
 * and what was stored after quitting. One test starts with no library at all. The other hands the
 * program a library through a file link.
 */
#include "app/gui/main_window.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/stored_library.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace scenario {
namespace {

using LaunchScenario = ScenarioTest;

TEST_F(LaunchScenario, AFirstStartCreatesTheLibraryShowsTodayAndQuitsCleanly) {
    launch();
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(QFileInfo::exists(QDir(packagePath()).filePath(QStringLiteral("library.sqlite3"))));
    EXPECT_EQ(shownGroup(), QStringLiteral("Today"));
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    // The streamed message is built only when the expectation fails, so first() is read only when
    // something was shown.
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.shown.first().messageText.toStdString();
    EXPECT_EQ(chooser.asked, 0);

    EXPECT_EQ(quit(), 0);
    const StoredLibrary stored = storedLibrary();
    EXPECT_TRUE(stored.groupTitles(QStringLiteral("list")).contains(QStringLiteral("Inbox")));
    EXPECT_FALSE(stored.tasks.isEmpty()) << "a first library starts with its guide";
}

// Started on a first start by a double-click on a library in the file manager (a file link): that
// library shows at once, the person's task goes into it, and no library is made at the default place.
TEST_F(LaunchScenario, ALibraryOpenedFromTheFileManagerIsTheOneShownAndNoOtherIsMade) {
    const QString handed = QDir(tempPath()).filePath(QStringLiteral("Work.odllibrary"));
    // The library is seeded at the handed path, so the default package path stays absent unless
    // the program itself makes one.
    seedLibrary(
        [](LibrarySeed& seed) {
            seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
        },
        handed);
    // A file URL is passed, as a file manager would pass it, rather than a plain path.
    launchArguments = {QUrl::fromLocalFile(handed).toString()};
    launch();
    EXPECT_TRUE(prompter.shown.isEmpty()) << prompter.shown.first().messageText.toStdString();
    EXPECT_EQ(chooser.asked, 0);
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    EXPECT_EQ(shownTasks(), QStringList{QStringLiteral("Buy stamps")});
    press(Qt::Key_N, Qt::ControlModifier);
    type(QStringLiteral("Post the letter"));
    press(Qt::Key_Return);

    EXPECT_EQ(quit(), 0);
    // This is checked after quitting, so a library made during shutdown would also fail the test.
    EXPECT_FALSE(QFileInfo::exists(packagePath())) << "no library made at the default place";
    // The handed file is read directly, since that is where the new task must land.
    const StoredLibrary stored = readStoredLibrary(handed);
    ASSERT_TRUE(stored.error.isEmpty()) << stored.error.toStdString();
    QStringList titles;
    // Only the tasks in Errands are compared, and they are sorted first, so the check holds
    // wherever the new task was placed.
    for (const StoredTask& task : stored.tasks)
        if (task.list == QStringLiteral("Errands")) titles << task.title;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Post the letter")}));
}

}  // namespace
}  // namespace scenario
