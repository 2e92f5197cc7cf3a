#include "app/gui/main_window.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/support/test_environment.h"

#include <QSignalSpy>

namespace {

// File ▸ Close Window and its key close the main window as its title bar's button does, which ends
// Ordello after saving what was typed.
class CloseWindowScenario : public scenario::ScenarioTest {
protected:
    // A task typed into the Inbox and not saved yet.
    void launchWithATypedTask() {
        launch();
        chooseGroupFromKeyboard(QStringLiteral("Inbox"));
        press(Qt::Key_Return);
        type(QStringLiteral("Answer the letter"));
        press(Qt::Key_Return);
    }
    void expectClosedSaving(const QSignalSpy& closing) {
        ASSERT_TRUE(testsupport::spinUntil([this] { return !isRunning(); }))
            << "still running; focus in " << focusedWidgetName().toStdString();
        EXPECT_EQ(closing.count(), 1);
        EXPECT_EQ(quit(), 0);
        EXPECT_TRUE(storedLibrary().task(QStringLiteral("Answer the letter")));
    }
};

TEST_F(CloseWindowScenario, TheFileMenuItemClosesTheWindow) {
    launchWithATypedTask();
    QSignalSpy closing(&window(), &TDMainWindow::closeRequested);
    chooseMenuItem(QStringLiteral("File"), QStringLiteral("Close Window"));
    expectClosedSaving(closing);
}

// With one tab Ctrl+W closes the window; with a second one Ctrl+W closes the tab and Ctrl+Shift+W the
// window, as the preferences say.
TEST_F(CloseWindowScenario, CtrlWClosesTheWindowOfOneTab) {
    launchWithATypedTask();
    QSignalSpy closing(&window(), &TDMainWindow::closeRequested);
    press(Qt::Key_W, Qt::ControlModifier);
    expectClosedSaving(closing);
}

TEST_F(CloseWindowScenario, CtrlShiftWClosesTheWindowOfTwoTabs) {
    launchWithATypedTask();
    press(Qt::Key_T, Qt::ControlModifier);
    QSignalSpy closing(&window(), &TDMainWindow::closeRequested);
    press(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    expectClosedSaving(closing);
}

}  // namespace
