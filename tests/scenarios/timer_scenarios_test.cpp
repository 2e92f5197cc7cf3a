#include "app/desktop_requests.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/timer_window.h"
#include "auxiliary/timer_window_controller.h"
#include "model/group.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/plist/property_list.h"
#include "store/library_manager.h"
#include "taskviews/gui/single_task_view.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/support/recording_sound_sink.h"
#include "tests/support/standard_error_capture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <optional>

namespace scenario {
namespace {

void seedErrands(LibrarySeed& seed) {
    TDGroup* errands = seed.list(QStringLiteral("Errands"));
    seed.task(errands, QStringLiteral("Buy stamps"));
    seed.task(errands, QStringLiteral("Write report"));
}

class TimerScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        TDClock::setShared(&clock);
    }
    void TearDown() override {
        ScenarioTest::TearDown();
        TDClock::setShared(nullptr);
    }

    // The timer's panel when it is shown.
    TDTimerWindow* shownPanel() const {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<TDTimerWindow*>(window); panel && panel->isWindowVisible())
                return panel;
        return nullptr;
    }

    // The Errands list shown and its task timed from the Task menu.
    void beginTiming(const QString& taskTitle) {
        clickGroup(QStringLiteral("Errands"));
        click(taskTitle);
        chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Begin Timing"));
    }

    // Ordello started on the Errands library and "Write report" timed.
    void launchTimingTheReport() {
        seedLibrary(seedErrands);
        launch();
        beginTiming(QStringLiteral("Write report"));
        ASSERT_NE(shownPanel(), nullptr);
    }

    // "Write report" was punched out once, after 90 seconds at `stamped`: the stored time and stamp,
    // no word of a second punch-out in `logged`, no time log left in the library's options file.
    void expectTheReportTimedOnce(const QString& logged, const QDateTime& stamped);

    TDTestClock clock{QDateTime(QDate(2026, 12, 9), QTime(9, 0))};
};

TEST_F(TimerScenario, BeginTimingShowsThePanelAndStopSavesTheTimeSpent) {
    seedLibrary(seedErrands);
    launch();
    beginTiming(QStringLiteral("Write report"));

    TDTimerWindow* panel = shownPanel();
    ASSERT_NE(panel, nullptr) << "Begin Timing shows the timer";
    ASSERT_NE(panel->taskView().task(), nullptr);
    EXPECT_EQ(panel->taskView().task()->title(), QStringLiteral("Write report"));
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"))
        << "the panel leaves the keyboard where it was";

    // Hidden, the timer goes on counting; shown again, it is the same timer.
    chooseMenuItem(QStringLiteral("Window"), QStringLiteral("Hide Timer"));
    EXPECT_EQ(shownPanel(), nullptr);
    clock.advanceSeconds(125);
    chooseMenuItem(QStringLiteral("Window"), QStringLiteral("Show Timer"));
    EXPECT_EQ(shownPanel(), panel);

    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Stop Timing"));
    waitForSave();
    EXPECT_EQ(shownPanel(), nullptr);
    const std::optional<StoredTask> stored = storedLibrary().task(QStringLiteral("Write report"));
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ(stored->actualTime, 125);
    EXPECT_DOUBLE_EQ(storedLibrary().task(QStringLiteral("Buy stamps"))->actualTime, 0);
}

TEST_F(TimerScenario, CompletingTheTimedTaskStopsTheTimerAndSavesItsTime) {
    seedLibrary(seedErrands);
    launch();
    beginTiming(QStringLiteral("Buy stamps"));
    ASSERT_NE(shownPanel(), nullptr);
    clock.advanceSeconds(40);

    press(Qt::Key_K, Qt::ControlModifier);
    waitForSave();
    EXPECT_EQ(shownPanel(), nullptr);
    const std::optional<StoredTask> stored = storedLibrary().task(QStringLiteral("Buy stamps"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(stored->actualTime, 40);
}

// A task whose subtasks carry the time is refused with the alert and nothing changes; with the timer
// hidden, the next task is timed without the panel.
TEST_F(TimerScenario, BeginTimingOfAParentBeepsAndAHiddenTimerTimesWithoutItsPanel) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        TDTask* trip = seed.task(errands, QStringLiteral("Plan trip"));
        seed.task(errands, QStringLiteral("Book train"), trip);
        seed.task(errands, QStringLiteral("Write report"));
    });
    testsupport::RecordingSoundSink sounds;
    launch();
    beginTiming(QStringLiteral("Plan trip"));
    EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
    EXPECT_EQ(shownPanel(), nullptr);

    defaults().setValue(QStringLiteral("timerWindowHidden"), true);
    click(QStringLiteral("Write report"));
    sounds.played.clear();
    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Begin Timing"));
    EXPECT_TRUE(sounds.played.isEmpty());
    EXPECT_EQ(shownPanel(), nullptr) << "the hidden timer stays hidden";
    clock.advanceSeconds(30);
    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Stop Timing"));
    waitForSave();
    const StoredLibrary stored = storedLibrary();
    EXPECT_DOUBLE_EQ(stored.task(QStringLiteral("Write report"))->actualTime, 30);
    EXPECT_EQ(stored.task(QStringLiteral("Write report"))->start, clock.now().date())
        << "timing starts a task today";
    EXPECT_FALSE(stored.task(QStringLiteral("Plan trip"))->start.isValid())
        << "the refused task is as it was";
    EXPECT_DOUBLE_EQ(stored.task(QStringLiteral("Plan trip"))->actualTime, 0);
}

// A run that ended without punching out leaves its time log behind; the next start times the task on.
TEST_F(TimerScenario, TheTimerOfAnEndedRunResumesAtTheNextStart) {
    seedLibrary([](LibrarySeed& seed) {
        TDTask* task = seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Write report"));
        task->setActualTime(60);
        task->timeLogPunchIn();
    });
    clock.advanceSeconds(300);
    launch();
    TDTimerWindow* panel = shownPanel();
    ASSERT_NE(panel, nullptr) << "the timer is back";
    ASSERT_NE(panel->taskView().task(), nullptr);
    EXPECT_EQ(panel->taskView().task()->title(), QStringLiteral("Write report"));

    clock.advanceSeconds(20);
    ASSERT_TRUE(quit());
    EXPECT_DOUBLE_EQ(storedLibrary().task(QStringLiteral("Write report"))->actualTime, 380)
        << "the time while Ordello was away and after it came back";
}

QString inUTC(const QDateTime& moment) {
    return moment.toUTC().toString(Qt::ISODate);
}

// What the library's options file holds, read afresh from disk.
QVariantMap storedOptions(const QString& path) {
    const Result<QVariant> options = platform::readPropertyListFile(path);
    EXPECT_TRUE(options.ok()) << path.toStdString();
    return options.ok() ? options->toMap() : QVariantMap();
}

void TimerScenario::expectTheReportTimedOnce(const QString& logged, const QDateTime& stamped) {
    EXPECT_FALSE(logged.contains(QStringLiteral("Did not find time log entry"))) << logged.toStdString();
    const std::optional<StoredTask> stored = storedLibrary().task(QStringLiteral("Write report"));
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ(stored->actualTime, 90);
    EXPECT_EQ(inUTC(stored->modified), inUTC(stamped)) << "stamped again as the library closed";
    EXPECT_FALSE(storedOptions(QDir(packagePath()).filePath(TDLibraryOptionsFileName))
                     .contains(QStringLiteral("timeLogEntry")));
}

// Quitting while the timer runs punches the task out once, before the final save: the time and the stamp
// of that moment are saved, no time log is left behind, and the library's end does not punch out again.
TEST_F(TimerScenario, QuittingWhileTimingRecordsTheTimeOnce) {
    ASSERT_NO_FATAL_FAILURE(launchTimingTheReport());
    clock.advanceSeconds(90);

    testsupport::StandardErrorCapture log;
    ASSERT_EQ(quit(), 0);
    expectTheReportTimedOnce(log.text(), clock.now());
}

// A pause punches the task out; opening another library afterwards finds nothing left to punch out: the
// paused task keeps the time and the stamp of its pause.
TEST_F(TimerScenario, PausingThenOpeningAnotherLibraryRecordsTheTimeOnce) {
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary"));
    seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Garden")); }, other);
    ASSERT_NO_FATAL_FAILURE(launchTimingTheReport());
    clock.advanceSeconds(90);
    chooseMenuItem(QStringLiteral("Window"), QStringLiteral("Pause Timing"));
    const QDateTime paused = clock.now();
    waitForSave();
    clock.advanceSeconds(600);

    testsupport::StandardErrorCapture log;
    ordello().requests().open({other});
    settle();
    const QString logged = log.text();
    ASSERT_EQ(ordello().manager().libraryPath(), other);
    expectTheReportTimedOnce(logged, paused);
    EXPECT_EQ(shownPanel(), nullptr) << "the timer goes with its library";
    EXPECT_EQ(quit(), 0);
}

// The panel as drawn, three times its size, into the screenshots.
void panelScreenshot(TDTimerWindow& panel, const QString& name) {
    const int scale = 3;
    QImage picture(panel.size() * scale, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 200, 200));
    QPainter painter(&picture);
    painter.scale(scale, scale);
    panel.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

// The timed task's row is drawn outside an outline: its title and notes sit a point lower than in a row
// of the outline, a title beside notes is one line high, and each line of a title has 4 more under it.
TEST_F(TimerScenario, TheTimedTasksTitleAndNotesAreSetAsOutsideAnOutline) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.task(errands, QStringLiteral("Write report"))
            ->setNotesString(QStringLiteral("Figures from March, the printer's quote"));
    });
    launch();
    beginTiming(QStringLiteral("Write report"));
    TDTimerWindow* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    settle();
    const TDSingleTaskView& row = panel->taskView();
    ASSERT_EQ(row.task()->title(), QStringLiteral("Write report"));
    const QRectF cell = row.cellFrame();
    const TDTaskRowLayout noted = row.rowLayout();
    EXPECT_EQ(noted.titleFrame.top(), cell.top() + 5 + 1);
    EXPECT_EQ(noted.titleFrame.height(), 19) << "a title beside notes is one line high";
    EXPECT_EQ(noted.noteFrame.top(), noted.titleFrame.bottom() + 1);
    EXPECT_EQ(noted.noteFrame.left(), noted.titleFrame.left());
    panelScreenshot(*panel, QStringLiteral("scenario_timer_task_with_notes"));

    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Stop Timing"));
    beginTiming(QStringLiteral("Buy stamps"));
    panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    settle();
    ASSERT_EQ(panel->taskView().task()->title(), QStringLiteral("Buy stamps"));
    const QRectF cellAlone = panel->taskView().cellFrame();
    const TDTaskRowLayout alone = panel->taskView().rowLayout();
    EXPECT_EQ(alone.titleFrame.top(), cellAlone.top() + 5 + 1);
    EXPECT_EQ(alone.titleFrame.height(), TDMinimumTitleLineHeight + 4)
        << "its one line and the room under it";
    EXPECT_TRUE(alone.noteFrame.isNull());
    // Drawn a point lower, the descenders of "y" and "p" reach below the cell and still show.
    QImage drawn(panel->taskView().size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        panel->taskView().render(&painter);
    }
    int lowestInk = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = int(alone.titleFrame.left()); x < int(alone.titleFrame.right()); ++x)
            if (drawn.pixelColor(x, y).lightnessF() < 0.4) lowestInk = y;
    EXPECT_GE(lowestInk, cellAlone.bottom()) << "the descenders are cut off";
    EXPECT_LT(lowestInk, cellAlone.bottom() + 4);
    panelScreenshot(*panel, QStringLiteral("scenario_timer_task"));
}

// F1 reaches the help while the timer panel has the keyboard. Where no program opens the help, the alert
// that names its file floats as the panel does, so it never stands under it; the panel floats on.
TEST_F(TimerScenario, HelpFromTheTimerPanelShowsItsAlertAboveThePanel) {
    useMessageBoxes = true;
    seedLibrary(seedErrands);
    launch();
    workspace.opensNothing = true;
    beginTiming(QStringLiteral("Write report"));
    TDTimerWindow* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->windowLevel(), TDFloatingPanel::WindowLevel::Floating);
    // The desktop's window switching brings the panel forward; Tab enters it.
    QApplication::setActiveWindow(panel);
    settle();
    QTest::keyClick(panel, Qt::Key_Tab);
    settle();
    QWidget* inPanel = QApplication::focusWidget();
    ASSERT_TRUE(inPanel && panel->isAncestorOf(inPanel)) << focusedWidgetName().toStdString();

    QString alertText;
    bool alertFloats = false;
    int ticksUp = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A few turns of the loop after it shows, as a person reads it.
        if (!alert || !alert->isVisible() || ++ticksUp < 5) return;
        answer.stop();
        alertText = alert->text() + u'\n' + alert->informativeText();
        alertFloats = alert->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        screenshot(QStringLiteral("scenario_timer_help_alert_over_panel"));
        alert->accept();
    });
    answer.start(20);
    QTest::keyClick(inPanel, Qt::Key_F1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !answer.isActive(); }, 10000)) << "F1 showed no alert";

    EXPECT_TRUE(alertText.contains(QStringLiteral("The help could not be opened")))
        << alertText.toStdString();
    EXPECT_TRUE(alertText.contains(QStringLiteral("index.html"))) << "the alert names the help's file";
    EXPECT_TRUE(alertFloats) << "the alert stood under the floating panel";
    EXPECT_EQ(panel->windowLevel(), TDFloatingPanel::WindowLevel::Floating);
    EXPECT_TRUE(shownPanel()) << "the panel is still shown";
}

}  // namespace
}  // namespace scenario
