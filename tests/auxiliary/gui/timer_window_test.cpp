/*
 * Tests the timer's floating panel, its LCD display, the tray icon and menu, and a task's drag
 * picture, using the TimerTest fixture's clock and timer. The fixture installs a panel maker, so
 * the panel the timer creates on beginTiming is captured in window. Time moves only through
 * clock.advanceSeconds followed by timerFired, so every display check follows an explicit tick.
 * Settings are changed through defaults(), and the tests expect the panel to react at once.
 * Screenshots are taken with animations frozen at a fixed progress so the pictures stay the same
 * between runs.
 */
#include "auxiliary/gui/timer_window.h"
#include "auxiliary/gui/timer_lcd_view.h"
#include "auxiliary/gui/timer_status_item.h"
#include "auxiliary/gui/timer_window_controls.h"
#include "controls/gui/floating_panel.h"
#include "controls/main_window_layout.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/gui/single_task_view.h"
#include "tests/auxiliary/timer_fixture.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace timertest {
namespace {

// Key for the display mode: 0 shows ELAPSED and 1 shows REMAINING, as the captions checked below
// confirm.
const QString kDisplayMode = QStringLiteral("timerDisplayMode");

// Creates the folder on each call, so any test can be the first to save.
QString screenshotPath(const QString& name) {
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

// The timer with its real panel.
class TimerWindowTest : public TimerTest {
protected:
    void SetUp() override {
        TimerTest::SetUp();
        // Blinking is off so the colon's opacity does not depend on the second a screenshot is
        // taken.
        defaults().setValue(QStringLiteral("blinkTimerDots"), false);
        // Keeps a raw pointer while returning ownership to the timer. window stays null until a
        // timing begins, which is why tests assert it first.
        timer->setPanelMaker([this](TDTimerWindowController& controller) {
            auto made = std::make_unique<TDTimerWindow>(controller, defaults());
            window = made.get();
            return made;
        });
    }

    // The panel on a plain dark desktop, as a person sees it; a frozen pulse is caught a quarter in.
    void shoot(const QString& name, bool freezeAnimations = true) {
        QCoreApplication::processEvents();
        if (freezeAnimations) window->lcdView().setAnimationProgressForTesting(0.25);
        // Leaves a 12-pixel margin on every side. Rendering at (12, 12) on the grey keeps the
        // panel's edges visible.
        QImage picture(window->size() + QSize(24, 24), QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(0x6b, 0x7b, 0x8c));
        QPainter painter(&picture);
        window->render(&painter, QPoint(12, 12), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter.end();
        EXPECT_TRUE(picture.save(screenshotPath(name)));
    }

    TDTimerWindow* window = nullptr;
};

TEST_F(TimerWindowTest, ThePanelShowsTheTimedTaskAndItsTime) {
    // The estimate is in seconds: 45 minutes.
    TDTask* task = makeTask(QStringLiteral("Write the quarterly report /work"), 45 * 60);
    timer->beginTiming(task);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->taskView().task(), task);
    EXPECT_EQ(window->taskView().style(), 0);
    // 75 minutes and 20 seconds show as 75 whole minutes.
    clock.advanceSeconds(75 * 60 + 20);
    timer->timerFired();
    EXPECT_EQ(window->lcdView().digits().totalMinutes, 75u);
    EXPECT_EQ(window->pauseButton().glyph(), TDTimerButton::Glyph::Pause);
    shoot(QStringLiteral("timer_panel_running"));

    defaults().setValue(kDisplayMode, 1);
    // At 75 minutes against a 45-minute estimate, the remaining view is 30 minutes past the
    // estimate and is drawn tinted.
    EXPECT_TRUE(window->lcdView().digits().tinted) << "30 minutes past the estimate";
    EXPECT_EQ(window->lcdView().modeCaption(), QStringLiteral("REMAINING"));
    shoot(QStringLiteral("timer_panel_past_estimate"));
    defaults().setValue(kDisplayMode, 0);

    window->pauseButton().click();
    EXPECT_TRUE(timer->isPaused());
    EXPECT_EQ(window->pauseButton().glyph(), TDTimerButton::Glyph::Play);
    EXPECT_TRUE(window->lcdView().isPulsing());
    shoot(QStringLiteral("timer_panel_paused_narrow"));
    defaults().setValue(QStringLiteral("taskTimerWindowWidth"), 420.0);
    // From the narrow width this expands to the stored 420.
    window->toggleWidth();
    EXPECT_EQ(window->width(), 420);
    shoot(QStringLiteral("timer_panel_paused_wide"));
}

// Screen readers hear the time as the display shows it: elapsed, remaining, or past the estimate.
TEST_F(TimerWindowTest, TheTimeIsNamedAsTheDisplayShowsIt) {
    timer->beginTiming(makeTask(QStringLiteral("estimated"), 45 * 60));
    ASSERT_NE(window, nullptr);
    const struct {
        int advanceMinutes;
        int mode;
        const char* name;
    } cases[] = {
        {0, 0, "Elapsed time: less than a minute"}, {0, 1, "Remaining time: 45 minutes"},
        {2, 1, "Remaining time: 43 minutes"},       {44, 1, "Past the estimate by 1 minute"},
        {0, 0, "Elapsed time: 46 minutes"},
    };
    // All cases share one clock, so advances add up: 0, 0, 2, then 44 make 46 minutes. Remaining
    // is 45 at first, then 45 − 2 = 43, then past the estimate by 1 at 46. The last row switches
    // back to elapsed at 46.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clock.advanceSeconds(c.advanceMinutes * 60);
        defaults().setValue(kDisplayMode, c.mode);
        // Ticks after the mode change, so the name reflects both the mode and the time.
        timer->timerFired();
        EXPECT_EQ(window->lcdView().accessibleName().toStdString(), c.name);
    }
    // Restores the elapsed mode for whatever follows.
    defaults().setValue(kDisplayMode, 0);
}

TEST_F(TimerWindowTest, SpaceTogglesThePauseAndEscStops) {
    TDTask* task = makeTask(QStringLiteral("timed"));
    timer->beginTiming(task);
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(timer->isPaused());
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(timer->isTimingTask(task));
    // A space with Ctrl is ignored.
    QTest::keyClick(window, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(timer->isTimingTask(task)) << "only a plain space pauses";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(timer->task(), nullptr);
}

TEST_F(TimerWindowTest, TheWidthTogglesBetweenTheMinimumAndTheRememberedWidthOnTheScreen) {
    TDTask* task = makeTask(QStringLiteral("timed"));
    timer->beginTiming(task);
    ASSERT_NE(window, nullptr);
    const QRect screen = window->screen()->geometry();
    const int minimum = TDTimerWindow::kMinimumWidth;
    const struct {
        const char* what;
        int stored;
        int x;
        int width;
        int expectedX;
        int expectedWidth;
    } cases[] = {
        {"never stored: the expansion keeps the minimum", 0, 100, minimum, 100, minimum},
        {"expands to the remembered width", 400, 100, minimum, 100, 400},
        {"expanding near the right edge shifts left", 400, screen.right() - 300, minimum,
         screen.right() + 1 - 400, 400},
        {"collapsing remembers and keeps the left edge", 0, 100, 380, 100, minimum},
        {"collapsing at the right edge stays there", 0, screen.right() + 1 - 380, 380,
         screen.right() + 1 - minimum, minimum},
    };
    // Cases run in turn on one window; a width is stored only when the case gives one. Near the
    // right edge, expanding to 400 from x = right − 300 would overrun by 100 pixels, so x becomes
    // right + 1 − 400 and the right edge lies flush with the screen. A flush-right panel that
    // collapses keeps its right edge: x = right + 1 − minimum.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored) defaults().setValue(QStringLiteral("taskTimerWindowWidth"), double(c.stored));
        window->setGeometry(c.x, 100, c.width, window->height());
        window->toggleWidth();
        EXPECT_EQ(window->x(), c.expectedX);
        EXPECT_EQ(window->width(), c.expectedWidth);
        // Only collapsing from a wider panel records its width.
        if (c.width > minimum) {
            EXPECT_EQ(defaults().real(QStringLiteral("taskTimerWindowWidth")), c.width);
        }
    }
}

// A double click on the task's row or on the grip toggles the width; one on the panel's background
// elsewhere does not.
TEST_F(TimerWindowTest, ADoubleClickOnTheRowOrTheGripTogglesTheWidth) {
    timer->beginTiming(makeTask(QStringLiteral("timed")));
    ASSERT_NE(window, nullptr);
    defaults().setValue(QStringLiteral("taskTimerWindowWidth"), 400.0);
    window->setGeometry(100, 100, TDTimerWindow::kMinimumWidth, window->height());
    // The grip is whatever child lies 3 pixels in from the right edge at mid-height.
    QWidget* grip = window->childAt(QPoint(window->width() - 3, window->height() / 2));
    ASSERT_NE(grip, nullptr);
    const struct {
        const char* what;
        QWidget* target;
        QPoint at;
        bool toggles;
    } cases[] = {
        {"the task's row", &window->taskView(), window->taskView().rect().center(), true},
        {"the grip", grip, grip->rect().center(), true},
        {"the background", window, QPoint(window->width() - 40, window->height() - 6), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = window->width();
        // A double click lands at the centre of the row or the grip, or at a background point near
        // the bottom right.
        QTest::mouseDClick(c.target, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_EQ(window->width() != before, c.toggles) << window->width();
    }
}

// Each further hour digit widens the panel by one digit to the left, the task's row keeping its width; at
// the screen's left edge the panel grows to the right instead.
TEST_F(TimerWindowTest, MoreHourDigitsWidenThePanelToTheLeft) {
    // Positions are taken relative to the primary screen's left edge.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    timer->beginTiming(makeTask(QStringLiteral("long")));
    ASSERT_NE(window, nullptr);
    window->setGeometry(screen.left() + 300, 100, TDTimerWindow::kMinimumWidth, window->height());
    const int rowWidth = window->taskView().width();
    const struct {
        const char* what;
        int hours;
        int x;  // where the panel stands before, from the screen's left edge
        qsizetype digits;
        int expectedX;
    } steps[] = {
        {"100 hours, room on the left", 100, 300, 5, 285},
        {"1000 hours, at the screen's left edge", 1000, 0, 6, 0},
    };
    // Hours are cumulative, so the clock advances by the difference: 100 hours, then 900 more.
    int hours = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        window->move(screen.left() + step.x, 100);
        clock.advanceSeconds(double(step.hours - hours) * 3600);
        hours = step.hours;
        timer->timerFired();
        // Example: 100 hours need three hour digits plus two minute digits, five in all, one more
        // than four. The panel widens by 15 and moves from 300 to 285. At 1000 hours there are six
        // digits (+30), and at x = 0 the panel stays put and grows to the right.
        EXPECT_EQ(window->lcdView().digits().digits.size(), step.digits);
        EXPECT_EQ(window->x(), screen.left() + step.expectedX);
        EXPECT_EQ(window->width(), TDTimerWindow::kMinimumWidth + 15 * int(step.digits - 4));
        EXPECT_EQ(window->taskView().width(), rowWidth);
    }
}

// A left-button drag in one move, as the window system reports it: the positions are global.
void drag(QWidget* widget, const QPoint& from, const QPoint& by) {
    // sendEvent delivers synchronously, so geometry can be checked right after. The global
    // position is shifted by the same offset as the local one.
    const QPoint global = widget->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, from + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, from + by, global + by, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The grip sets the width from the panel's fixed left edge; the background moves the panel. Either way
// the frame is kept under "timer" at once, and the panel opens there the next time.
TEST_F(TimerWindowTest, TheGripWidensThePanelItsBackgroundMovesItAndTheFrameIsKept) {
    TDTask* task = makeTask(QStringLiteral("timed"));
    timer->beginTiming(task);
    ASSERT_NE(window, nullptr);
    const int minimum = window->minimumWidth();
    const int height = window->height();
    window->setGeometry(200, 150, minimum, height);
    auto* grip = window->findChild<TDTimerWindowResizeHandle*>();
    ASSERT_NE(grip, nullptr);
    // A point of the background: no control lies under it.
    QPoint background(-1, -1);
    // Takes the first point with no child under it, staying 12 pixels clear of the right edge so
    // the grip is never chosen.
    for (int y = 1; y < height - 1 && background.x() < 0; ++y)
        for (int x = 1; x < window->width() - 12 && background.x() < 0; ++x)
            if (!window->childAt(x, y)) background = QPoint(x, y);
    ASSERT_GE(background.x(), 0);
    const QPoint gripMiddle = grip->rect().center();

    const struct {
        const char* what;
        QWidget* dragged;
        QPoint at;
        QPoint by;
        QRect expected;
    } steps[] = {
        {"the grip dragged right widens the panel",
         grip,
         gripMiddle,
         {120, 7},
         {200, 150, minimum + 120, height}},
        {"the grip dragged left narrows it", grip, gripMiddle, {-40, 0}, {200, 150, minimum + 80, height}},
        {"never below the minimum", grip, gripMiddle, {-300, 0}, {200, 150, minimum, height}},
        {"the background moves it, its size kept",
         window,
         background,
         {-50, 40},
         {150, 190, minimum, height}},
    };
    // Steps build on each other. +120 gives minimum + 120, and −40 gives minimum + 80. −300 would
    // go below the minimum, so the width stops at the minimum. The grip ignores the vertical 7.
    // The background drag moves (200, 150) by (−50, 40) to (150, 190).
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        drag(step.dragged, step.at, step.by);
        EXPECT_EQ(window->geometry(), step.expected);
        // The stored frame string, parsed back, must equal the geometry after every step.
        EXPECT_EQ(TDMainWindowLayout::frameFromString(defaults().string(TDTimerWindow::FrameKey)),
                  step.expected);
    }
    EXPECT_EQ(defaults().real(QStringLiteral("taskTimerWindowWidth")), 0)
        << "only a collapse remembers a width";

    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_EQ(timer->task(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 60000));
    // After the panel hides, it is moved away so that reopening can only restore the stored frame.
    window->setGeometry(0, 0, minimum, height);
    timer->beginTiming(task);
    EXPECT_EQ(window->geometry(), QRect(150, 190, minimum, height));
}

// A task started today draws its title in the past-start font, which has no colour of its own: running
// or paused it reads in the text colour, as in the outline, not in the row's faint frame line.
TEST_F(TimerWindowTest, APastStartTitleReadsInTheTextColourRunningAndPaused) {
    TDTask* task = makeTask(QStringLiteral("Call the plumber about the boiler"));
    timer->beginTiming(task);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(task->isPastStart());
    // Indexed by the paused flag: 0 is running and 1 is paused.
    QImage pictures[2];
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        // Clicks only when the current state differs from the case.
        if (paused != timer->isPaused()) window->pauseButton().click();
        QImage row(window->taskView().size(), QImage::Format_ARGB32_Premultiplied);
        row.fill(Qt::white);
        {
            QPainter painter(&row);
            window->taskView().render(&painter);
        }
        // The title cell clipped to the row image. Its darkest grey must fall below 80, which
        // means text colour rather than a faint line.
        const QRect title = window->taskView().cellFrame().intersected(row.rect());
        int darkest = 255;
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x)
                darkest = std::min(darkest, qGray(row.pixel(x, y)));
        EXPECT_LT(darkest, 80);
        QCoreApplication::processEvents();
        window->lcdView().setAnimationProgressForTesting(0.25);
        pictures[paused] = window->grab().toImage();
    }
    // Running above paused, on the desktop's grey.
    QImage both(pictures[0].width() + 24, pictures[0].height() * 2 + 36, QImage::Format_ARGB32_Premultiplied);
    both.fill(QColor(0x6b, 0x7b, 0x8c));
    QPainter painter(&both);
    painter.drawImage(12, 12, pictures[0]);
    painter.drawImage(12, pictures[0].height() + 24, pictures[1]);
    painter.end();
    EXPECT_TRUE(both.save(screenshotPath(QStringLiteral("timer_panel_running_and_paused"))));
}

TEST_F(TimerWindowTest, AlwaysOnTopFollowsTheSettingAtOnce) {
    timer->beginTiming(makeTask(QStringLiteral("timed")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowLevel(), TDFloatingPanel::WindowLevel::Floating);
    defaults().setValue(QStringLiteral("timerAlwaysOnTop"), false);
    EXPECT_EQ(window->windowLevel(), TDFloatingPanel::WindowLevel::Normal);
    // Changing the window level must leave the panel shown.
    EXPECT_TRUE(window->isVisible()) << "shown again after the change of flags";
    defaults().setValue(QStringLiteral("timerAlwaysOnTop"), true);
    EXPECT_EQ(window->windowLevel(), TDFloatingPanel::WindowLevel::Floating);
}

TEST_F(TimerWindowTest, TheCheckboxCompletesAndRenamingRedrawsTheRow) {
    TDTask* task = makeTask(QStringLiteral("timed"));
    timer->beginTiming(task);
    ASSERT_NE(window, nullptr);
    task->setTitle(QStringLiteral("renamed"));
    // Delivers the pending change, so the panel sees the rename before the check.
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_EQ(window->taskView().task(), task);
    QTest::mouseClick(&window->checkboxButton(), Qt::LeftButton);
    manager->managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(task->isCompleted());
    // Completing the task ends the timing and empties the row.
    EXPECT_EQ(timer->task(), nullptr);
    EXPECT_EQ(window->taskView().task(), nullptr);
}

// A title too long for the row ends in an ellipsis, and nothing of the cell's own title is left above it.
TEST_F(TimerWindowTest, ALongTitleOfATaskWithNotesEndsInAnEllipsis) {
    TDTask* task =
        makeTask(QStringLiteral("Write the quarterly report for the board with every figure of the "
                                "last three months and the outlook /work"),
                 45 * 60);
    task->setNotesString(QStringLiteral("Figures from the spreadsheet\nhttps://example.com/q3"));
    timer->beginTiming(task);
    ASSERT_NE(window, nullptr);
    shoot(QStringLiteral("timer_panel_long_title_notes"));

    // Across the middle of the row, the rows holding ink form one band: the elided line, nothing above.
    QImage row(window->taskView().size(), QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::white);
    {
        QPainter painter(&row);
        window->taskView().render(&painter);
    }
    QList<int> inkedRows;
    // Clear of the frame's edges.
    for (int y = 3; y < row.height() - 3; ++y)
        for (int x = row.width() * 3 / 10; x < row.width() * 6 / 10; ++x)
            if (row.pixelColor(x, y).lightnessF() < 0.5) {
                inkedRows << y;
                break;
            }
    ASSERT_FALSE(inkedRows.isEmpty()) << "no title drawn";
    // The band has no gaps only if its span equals the number of inked rows; for example, rows 10
    // to 20 need 11 entries.
    EXPECT_EQ(inkedRows.last() - inkedRows.first() + 1, inkedRows.size())
        << "ink from row " << inkedRows.first() << " to " << inkedRows.last() << " with gaps";
}

// A quick click on the display switches the mode; a task without an estimate refuses, and the display
// says why.
TEST_F(TimerWindowTest, AQuickClickOnTheDisplaySwitchesTheModeOrWarns) {
    // The estimate is 600 seconds.
    TDTask* estimated = makeTask(QStringLiteral("estimated"), 600);
    timer->beginTiming(estimated);
    ASSERT_NE(window, nullptr);
    TDTimerLCDView& lcd = window->lcdView();
    QTest::mouseClick(&lcd, Qt::LeftButton);
    EXPECT_EQ(timer->displayMode(), 1);
    EXPECT_EQ(lcd.modeCaption(), QStringLiteral("REMAINING"));
    QTest::mouseClick(&lcd, Qt::LeftButton);
    EXPECT_EQ(timer->displayMode(), 0);
    EXPECT_EQ(lcd.modeCaption(), QStringLiteral("ELAPSED"));
    // A press held for 250 ms is not a quick click.
    QTest::mousePress(&lcd, Qt::LeftButton);
    QTest::qWait(250);
    QTest::mouseRelease(&lcd, Qt::LeftButton);
    EXPECT_EQ(timer->displayMode(), 0) << "a held press does not switch";

    // The same display now times a task without an estimate. The refused switch keeps mode 0 but
    // shows REMAINING while warning, then returns to ELAPSED.
    timer->beginTiming(makeTask(QStringLiteral("no estimate")));
    QTest::mouseClick(&lcd, Qt::LeftButton);
    EXPECT_EQ(timer->displayMode(), 0);
    EXPECT_TRUE(lcd.isShowingWarning());
    EXPECT_EQ(lcd.modeCaption(), QStringLiteral("REMAINING"));
    // Animations are not frozen, so the warning is captured as it is.
    shoot(QStringLiteral("timer_panel_no_estimate"), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lcd.isShowingWarning(); }, 60000));
    EXPECT_EQ(lcd.modeCaption(), QStringLiteral("ELAPSED"));
}

TEST(TimerLCDView, DigitsChangeOnlyWithTheMinuteAndTheColonBlinks) {
    // A standalone display on the standard defaults; the key is removed at the end.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setValue(QStringLiteral("blinkTimerDots"), true);
    TDTimerLCDView lcd(defaults);
    lcd.resize(lcd.sizeHint());
    // The colon's opacity is checked at 59:58, at 59:59 and at 1:00:00. The digits stay the same
    // until the minute turns.
    lcd.setTime(59 * 60 + 58);
    const TDTimerLCDDigits before = lcd.digits();
    EXPECT_EQ(lcd.colonOpacity(), 0.25);
    lcd.setTime(59 * 60 + 59);
    EXPECT_EQ(lcd.colonOpacity(), 0.0) << "odd seconds hide the colon";
    EXPECT_EQ(lcd.digits().digits, before.digits);
    lcd.setTime(3600);
    EXPECT_EQ(lcd.colonOpacity(), 1.0);
    EXPECT_TRUE(lcd.digits().digits.at(2).lit);
    defaults.setValue(QStringLiteral("blinkTimerDots"), false);
    lcd.setTime(3601);
    EXPECT_EQ(lcd.colonOpacity(), 1.0) << "steady without blinking";

    int added = 0;
    // Sums the width of each digit added. Going from four to six digits at 15 each gives 30, and
    // the minimum width grows from 86 to 116.
    QObject::connect(&lcd, &TDTimerLCDView::digitAdded, &lcd, [&](int width) { added += width; });
    lcd.setTime(1000.0 * 3600);
    EXPECT_EQ(lcd.digits().digits.size(), 6);
    EXPECT_EQ(added, 30) << "two more hour digits widen the display by two";
    EXPECT_EQ(lcd.minimumSizeHint().width(), 86 + 30);
    defaults.removeValue(QStringLiteral("blinkTimerDots"));
}

TEST(TimerLCDView, WithoutADelegateEverySwitchIsRefused) {
    // Without a delegate, every switch is refused and the stored mode stays 0.
    TDTimerLCDView lcd(platform::UserDefaults::standard());
    lcd.toggleDisplayMode();
    EXPECT_TRUE(lcd.isShowingWarning());
    EXPECT_EQ(platform::UserDefaults::standard().integer(kDisplayMode), 0);
    // Caught halfway through its first flash, dimmed to a quarter.
    lcd.setAnimationProgressForTesting(0.5);
    const double dimmed = lcd.warningOpacity();
    ASSERT_NEAR(dimmed, 0.25, 0.01);
    lcd.toggleDisplayMode();
    EXPECT_TRUE(lcd.isShowingWarning());
    EXPECT_DOUBLE_EQ(lcd.warningOpacity(), dimmed) << "a second refusal does not start the warning again";
    EXPECT_EQ(lcd.modeCaption(), QStringLiteral("REMAINING"));
}

TEST(TimerTrayIcon, TheMinutesAreDrawnIntoTheIcon) {
    const struct {
        double seconds;
        const char* name;
    } cases[] = {{5 * 60, "5m"}, {59 * 60, "59m"}, {60 * 60, "1h00"}, {-60, "minus_1m"}};
    // Four 52-pixel cells. Each 44-pixel icon sits 4 pixels in from its cell's corner.
    QImage sheet(4 * 52, 52, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x30, 0x30, 0x33));
    QPainter painter(&sheet);
    for (int i = 0; i < 4; ++i) {
        const TDTimerStatusTitle title = TDTimerStatusTitleForSeconds(cases[i].seconds);
        const QImage icon = TDTrayTimerStatusItem::iconImage(title);
        EXPECT_EQ(icon.size(), QSize(44, 44));
        // Every title draws something different from an empty title.
        EXPECT_NE(icon, TDTrayTimerStatusItem::iconImage({})) << cases[i].name;
        EXPECT_TRUE(icon.save(screenshotPath(QStringLiteral("timer_tray_") + QLatin1String(cases[i].name))));
        painter.drawImage(QPoint(i * 52 + 4, 4), icon);
    }
    painter.end();
    EXPECT_TRUE(sheet.save(screenshotPath(QStringLiteral("timer_tray_icons"))));
    // Same figures, with only the flag different, must still give a different icon.
    EXPECT_NE(TDTrayTimerStatusItem::iconImage(TDTimerStatusTitleForSeconds(-60)),
              TDTrayTimerStatusItem::iconImage({QStringLiteral("-1′"), false}))
        << "past the estimate the figures turn dark red";
}

// The tray's menu, as it reads when it opens.
TEST_F(TimerWindowTest, TheTrayMenuFollowsTheTimer) {
    TDTask* task = makeTask(QStringLiteral("no estimate"));
    timer->beginTiming(task);
    TDTrayTimerStatusItem tray(*timer);
    // Items by index: 0 pause/resume, 1 hide/show, 3 elapsed, 4 remaining. updateMenu runs before
    // each read because the menu is refreshed on opening.
    auto item = [&tray](int index) { return tray.menu().actions().at(index); };
    tray.updateMenu();
    EXPECT_EQ(item(0)->text(), QStringLiteral("Pause"));
    EXPECT_EQ(item(1)->text(), QStringLiteral("Hide Timer"));
    EXPECT_TRUE(item(3)->isChecked()) << "elapsed";
    EXPECT_FALSE(item(4)->isEnabled()) << "no remaining time without an estimate";

    item(0)->trigger();
    item(1)->trigger();
    tray.updateMenu();
    EXPECT_TRUE(timer->isPaused());
    EXPECT_EQ(item(0)->text(), QStringLiteral("Resume"));
    EXPECT_EQ(item(1)->text(), QStringLiteral("Show Timer"));
    EXPECT_TRUE(timer->task()) << "hiding the panel keeps the timer";
}

TEST_F(TimerTest, ADraggedTaskShowsItsRowAtSixtyPercent) {
    TDTask* task = makeTask(QStringLiteral("Buy a birthday present for Anna /shopping"));
    const QPixmap picture = TDSingleTaskView::dragPicture(task, 320);
    // 320 wide and 30 tall. The centre pixel must be partly transparent, neither fully clear nor
    // opaque.
    EXPECT_EQ(picture.size(), QSize(320, 30));
    const QImage image = picture.toImage();
    EXPECT_LT(qAlpha(image.pixel(160, 15)), 255) << "the picture lets what is below show through";
    EXPECT_GT(qAlpha(image.pixel(160, 15)), 0);
    // A 10-pixel white margin shows the transparency in the screenshot.
    QImage shown(image.size() + QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.drawImage(QPoint(10, 10), image);
    painter.end();
    EXPECT_TRUE(shown.save(screenshotPath(QStringLiteral("task_drag_picture"))));
}

}  // namespace
}  // namespace timertest
