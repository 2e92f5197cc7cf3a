// Another library opened while windows that work with the open one are up: they close with it, and the
// program goes on with the other library.
#include "app/desktop_requests.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/preferences_window.h"
#include "auxiliary/gui/support_window.h"
#include "store/library_manager.h"
#include "sync/gui/sync_skipped_window.h"
#include "sync/gui/sync_windows.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

namespace scenario {
namespace {

using LibrarySwitchScenario = ScenarioTest;

TEST_F(LibrarySwitchScenario, ThePreferencesSupportAndSkippedObjectsWindowsCloseWithTheLibrary) {
    // The second library is seeded at its own path, apart from the one launch() opens, so the
    // switch below has somewhere to go.
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary"));
    seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Garden")); }, other);
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy milk"));
    });
    launch();
    press(Qt::Key_Comma, Qt::ControlModifier);
    // The wait checks the controller, then its window, then visibility, because each can be null
    // before the shortcut has been handled.
    ASSERT_TRUE(testsupport::spinUntil([this] {
        return ordello().preferences() && ordello().preferences()->window() &&
               ordello().preferences()->window()->isVisible();
    }));
    // A QPointer turns null when its widget is deleted, which is how the final check tells that
    // the preferences window is gone.
    const QPointer<QWidget> preferences = ordello().preferences()->window();
    // The main window is made active again before the Help menu is used, because the preferences
    // window has just taken focus.
    window().activateWindow();
    settle();
    chooseMenuItem(QStringLiteral("Help"), QStringLiteral("Contact Support…"));
    ASSERT_TRUE(ordello().supportWindow());
    // A sync told of an object too large for the service.
    ordello().syncWindows().showSkippedObjects({});
    const QPointer<QWidget> skipped = ordello().syncWindows().skippedWindow();
    ASSERT_TRUE(skipped && skipped->isVisible());

    // The other library's path is handed over in the same way as a desktop request to open a file.
    ordello().requests().open({other});
    settle();

    EXPECT_EQ(ordello().manager().libraryPath(), other);
    // All four must clear: two controller accessors returning null and two QPointers emptied by
    // deletion. On failure, the message prints each one that remains as a 1.
    EXPECT_TRUE(testsupport::spinUntil([&] {
        return !ordello().preferences() && !ordello().supportWindow() && !skipped && !preferences;
    })) << "still open: "
        << bool(ordello().preferences()) << bool(ordello().supportWindow()) << !skipped.isNull();
    EXPECT_TRUE(window().isVisible());
    // The "Garden" row can come only from the other library, because the first library has just
    // Errands.
    EXPECT_TRUE(sourceListRows().join(u'\n').contains(QStringLiteral("Garden")));
    EXPECT_EQ(quit(), 0);
}

}  // namespace
}  // namespace scenario
