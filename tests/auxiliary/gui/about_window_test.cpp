/*
 * Tests the About window through its controller, which creates the window and shows it. The
 * credits crawl, a scroll that runs by itself, is paused and resumed with Space. Each crawlStep
 * moves the scroll by one, forward or backward, and showing the window again leaves its place and
 * crawl state as they were. Escape closes the window, and a last test saves a screenshot partway
 * through the credits.
 */
#include "auxiliary/gui/about_window.h"
#include "auxiliary/gui/about_window_controller.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

class AboutWindowTest : public testsupport::TempFoldersTest {
protected:
    // The controller and its window go before the base class tears down its folders.
    void TearDown() override {
        controller.reset();
        TempFoldersTest::TearDown();
    }
    // Reuses an existing controller, so calling it twice shows the same window.
    TDAboutWindow& open() {
        if (!controller) controller = std::make_unique<TDAboutWindowController>();
        controller->showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&controller->window()));
        return controller->window();
    }
    bool isOpen() const { return controller && controller->window().isVisible(); }

    std::unique_ptr<TDAboutWindowController> controller;
};

TEST_F(AboutWindowTest, SpacePausesAndResumesTheCrawlWhereItStoodAndOnlySpaceAloneDoes) {
    TDAboutWindow& window = open();
    EXPECT_TRUE(window.isCrawling());
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_FALSE(window.isCrawling());
    const double position = window.creditView().scrollPosition();
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(window.isCrawling());
    // Toggling itself moves nothing: the position is the same after pausing and resuming.
    EXPECT_EQ(window.creditView().scrollPosition(), position) << "no step was taken by the toggling";
    // Space with any modifier held leaves the crawl running.
    for (Qt::KeyboardModifiers held :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        QTest::keyClick(&window, Qt::Key_Space, held);
        EXPECT_TRUE(window.isCrawling()) << int(held);
    }
}

TEST_F(AboutWindowTest, TheCrawlTicksOnItsOwnAndBackwardsWithAlt) {
    TDAboutWindow& window = open();
    const double start = window.creditView().scrollPosition();
    // Waits for the crawl's own ticks to move it more than one step before stopping it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return window.creditView().scrollPosition() > start + 1; }));
    window.stopCrawl();
    const double reached = window.creditView().scrollPosition();
    // Each step shows the position the last one moved to.
    const struct {
        bool reverse;
        double shown;
    } steps[] = {{false, reached + 1}, {true, reached + 2}, {true, reached + 1}, {true, reached}};
    for (const auto& step : steps) {
        window.crawlStep(step.reverse);
        EXPECT_EQ(window.creditView().scrollPosition(), step.shown);
    }
}

TEST_F(AboutWindowTest, OpeningAgainLeavesTheWindowAsItIsAndEscapeClosesIt) {
    TDAboutWindow& window = open();
    // The version label is looked up by its object name.
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("versionDescription"))
                    ->text()
                    .startsWith(QStringLiteral("Version ")));
    window.move(window.pos() + QPoint(30, 0));
    const QPoint moved = window.pos();
    window.stopCrawl();
    controller->showWindow();
    EXPECT_EQ(window.pos(), moved);
    EXPECT_FALSE(window.isCrawling()) << "the crawl is not restarted";

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(isOpen());
    // Escape already hid the window above; this waits until it stays closed.
    ASSERT_TRUE(testsupport::spinUntil([this] { return !isOpen(); }));
}

TEST_F(AboutWindowTest, Screenshot) {
    TDAboutWindow& window = open();
    window.stopCrawl();
    // 170 forward steps bring the credits partway in before the grab.
    for (int step = 0; step < 170; ++step) window.crawlStep(false);
    // Lets pending paints finish so the grab shows the stepped position.
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    // Creates the screenshot folder if it is missing, so the save can succeed.
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().toImage().save(QDir(folder).filePath(QStringLiteral("about_window.png"))));
}

}  // namespace
