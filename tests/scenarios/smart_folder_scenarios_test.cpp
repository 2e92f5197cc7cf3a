#include "app/desktop_requests.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/smart_folder_edit_sheet.h"
#include "store/library_manager.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

namespace scenario {
namespace {

using SmartFolderScenario = ScenarioTest;

TEST_F(SmartFolderScenario, ANewSmartFolderFromTheSheetShowsTheMatchingTasksUnderTheTypedName) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy milk"));
        seed.task(errands, QStringLiteral("Post the letter"));
    });
    launch();
    clickGroup(QStringLiteral("Errands"));
    chooseFromGroupMenu(QStringLiteral("Errands"), QStringLiteral("New Smart Folder"));
    // The sheet starts on "All" with one "Title contains" rule: Tab to its text field.
    for (int tabs = 0; tabs < 8 && !qobject_cast<QLineEdit*>(focusedWidget()); ++tabs) press(Qt::Key_Tab);
    ASSERT_TRUE(qobject_cast<QLineEdit*>(focusedWidget())) << focusedWidgetName().toStdString();
    type(QStringLiteral("milk"));
    screenshot(QStringLiteral("scenario_smart_folder_sheet"));
    press(Qt::Key_Return);

    // OK made the folder, shows it and opens its title for the name.
    EXPECT_EQ(shownTasks(), QStringList{QStringLiteral("Buy milk")});
    type(QStringLiteral("Dairy"));
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_TRUE(storedLibrary().groupTitles(QStringLiteral("smart")).contains(QStringLiteral("Dairy")));
    EXPECT_EQ(shownGroup(), QStringLiteral("Dairy"));
}

// A field chosen from the keyboard takes the keyboard on to its amount, whole, so the number typed next
// replaces it: "Estimated Time is at most 3 hours" makes the folder of the short tasks.
TEST_F(SmartFolderScenario, AFieldChosenFromTheKeyboardTakesTheAmountTypedNext) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Quick call"))->setEstimatedTime(2 * 60);
        seed.task(errands, QStringLiteral("Paint the fence"))->setEstimatedTime(5 * 3600);
    });
    launch();
    clickGroup(QStringLiteral("Errands"));
    chooseFromGroupMenu(QStringLiteral("Errands"), QStringLiteral("New Smart Folder"));
    // Tab to the field of the "Title" rule, then type the first letter of "Estimated Time".
    const auto onTitleField = [this] {
        const auto* fields = qobject_cast<QComboBox*>(focusedWidget());
        return fields && fields->currentText() == QLatin1String("Title");
    };
    for (int tabs = 0; tabs < 8 && !onTitleField(); ++tabs) press(Qt::Key_Tab);
    ASSERT_TRUE(onTitleField()) << focusedWidgetName().toStdString();
    type(QStringLiteral("E"));
    ASSERT_TRUE(qobject_cast<QSpinBox*>(focusedWidget())) << focusedWidgetName().toStdString();
    type(QStringLiteral("3"));
    press(Qt::Key_Return);

    EXPECT_EQ(shownTasks(), QStringList{QStringLiteral("Quick call")});
    type(QStringLiteral("Short"));
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_TRUE(storedLibrary().groupTitles(QStringLiteral("smart")).contains(QStringLiteral("Short")));
}

// The file manager hands Ordello another library while the sheet is up: the sheet ends with the library
// it began on, and the folder typed in it is made in neither library.
TEST_F(SmartFolderScenario, ALibrarySwitchWhileTheSheetIsUpEndsItAndChangesNeitherLibrary) {
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary"));
    seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Garden")); }, other);
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy milk"));
    });
    const QStringList otherFolders = readStoredLibrary(other).groupTitles(QStringLiteral("smart"));
    const QStringList firstFolders = storedLibrary().groupTitles(QStringLiteral("smart"));
    launch();
    clickGroup(QStringLiteral("Errands"));
    chooseFromGroupMenu(QStringLiteral("Errands"), QStringLiteral("New Smart Folder"));
    for (int tabs = 0; tabs < 8 && !qobject_cast<QLineEdit*>(focusedWidget()); ++tabs) press(Qt::Key_Tab);
    ASSERT_TRUE(qobject_cast<QLineEdit*>(focusedWidget())) << focusedWidgetName().toStdString();
    type(QStringLiteral("milk"));
    const QPointer<QWidget> sheet = focusedWidget()->window();
    ASSERT_TRUE(qobject_cast<TDSmartFolderEditSheet*>(sheet.data()));

    ordello().requests().open({other});
    settle();

    EXPECT_TRUE(!sheet || !sheet->isVisible()) << "the sheet ended with its library";
    EXPECT_EQ(ordello().manager().libraryPath(), other);
    EXPECT_TRUE(sourceListRows().join(u'\n').contains(QStringLiteral("Garden")));
    // Return in the window the keyboard is back in makes no folder.
    if (!QApplication::activeWindow()) window().activateWindow();
    settle();
    press(Qt::Key_Return);
    quit();
    EXPECT_EQ(readStoredLibrary(other).groupTitles(QStringLiteral("smart")), otherFolders);
    EXPECT_EQ(storedLibrary().groupTitles(QStringLiteral("smart")), firstFolders);
}

}  // namespace
}  // namespace scenario
