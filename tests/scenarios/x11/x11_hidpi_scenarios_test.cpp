/*
 * Checks that on a small high-DPI X screen the main window, status bar included, lies inside the
 * screen's available area, both on a first launch and when a frame saved from a larger screen is
 * restored. SetUp skips unless the platform is xcb and the screen is under 600 points high, and
 * expectWholeWindowOnScreen compares the frame and the bar's global rectangle with
 * availableGeometry.
 */
#include "tests/scenarios/scenario_test.h"

#include "app/gui/main_window.h"
#include "controls/gui/function_bar.h"
#include "platform/defaults/user_defaults.h"
#include "tests/scenarios/x11/x11_screen_shot.h"

#include <QGuiApplication>
#include <QScreen>

namespace scenario {
namespace {

// Run by the X11HiDpiScenarios test: a 1920x1080 X server at QT_SCALE_FACTOR=2, 960x540 points.
class X11HiDpiScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server";
        // 1080 pixels at a scale factor of 2 give 540 points, which passes; the same screen at a
        // factor of 1 is skipped.
        if (QGuiApplication::primaryScreen()->geometry().height() > 600)
            GTEST_SKIP() << "needs a screen under 600 points high (1920x1080 at a scale factor of 2)";
        keepFirstFrame = true;
    }

    // The whole window, with the bars at its foot, is on the screen.
    void expectWholeWindowOnScreen() {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(available.contains(window().frameGeometry()))
            << "frame " << window().frameGeometry().height() << " high at " << window().frameGeometry().y()
            << " on " << available.height();
        const TDFunctionBar& bar = window().statusBar();
        EXPECT_TRUE(bar.isVisible());
        // The bar's origin mapped to global coordinates, plus its size, gives its rectangle on the
        // screen, so a bar pushed past the screen's foot fails here.
        const QRect barOnScreen(bar.mapToGlobal(QPoint(0, 0)), bar.size());
        EXPECT_TRUE(available.contains(barOnScreen)) << "the status bar ends at " << barOnScreen.bottom();
    }
};

TEST_F(X11HiDpiScenario, TheFirstWindowFitsTheScreenWithItsBars) {
    launch();
    expectWholeWindowOnScreen();
    EXPECT_TRUE(screenShot(QStringLiteral("first_window_hidpi")));
}

TEST_F(X11HiDpiScenario, AFrameSavedOnALargerScreenIsHeldInsideThisOne) {
    // Stored before launch, so the window's first placement has to bring this saved frame inside
    // the 960x540-point screen.
    defaults().setValue(TDMainWindow::FrameKey, QStringLiteral("300 200 1050 735"));
    launch();
    expectWholeWindowOnScreen();
}

}  // namespace
}  // namespace scenario
