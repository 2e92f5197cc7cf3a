#include "tests/scenarios/scenario_test.h"

#include "controls/gui/balloon_panel.h"
#include "platform/desktop/compositing.h"
#include "tests/scenarios/x11/x11_screen_shot.h"
#include "tests/scenarios/x11/x11_state_limit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace scenario {
namespace {

// The X server of xvfb-run runs no compositing manager: transparent pixels show black there.
class X11CompositorScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "no X server";
    }

    static TDBalloonPanel* shownBalloon() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* balloon = qobject_cast<TDBalloonPanel*>(top); balloon && balloon->isVisible())
                return balloon;
        return nullptr;
    }
};

TEST_F(X11CompositorScenario, ABalloonTakesItsRoundedShapeWithoutBlackCorners) {
    ASSERT_FALSE(TDIsCompositing()) << "a compositing manager runs on the test's X server";
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Post the letter"));
    });
    launch();
    clickGroup(QStringLiteral("Errands"));
    click(QStringLiteral("Post the letter"));
    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Edit Due Date"));
    // The calendar opens a short pause after the cell's editing starts.
    ASSERT_TRUE(QTest::qWaitFor([] { return shownBalloon() != nullptr; }, kStateLimit))
        << "no date balloon opened";
    TDBalloonPanel* balloon = shownBalloon();
    settle();
    EXPECT_FALSE(balloon->mask().isEmpty()) << "the balloon is a rectangle with transparent corners";

    // Just inside the corner of the balloon's rectangle, outside its rounded box: the window below shows.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QPoint corner = balloon->mapToGlobal(QPoint(1, 1)) * screen.devicePixelRatio();
    EXPECT_NE(screen.pixelColor(corner), QColor(Qt::black));
    EXPECT_TRUE(screenShot(QStringLiteral("balloon_without_compositor")));
}

}  // namespace
}  // namespace scenario
