#pragma once

#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/x11/x11_keyboard.h"

#include <QGuiApplication>
#include <QWindow>

namespace scenario {

// A scenario on the X server, its keys typed through it as a person's are; skipped without one.
class X11ScenarioTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server: run under xvfb-run";
        // Hands off the keyboard: no key still held from an earlier test's typing.
        keyboard.releaseAll();
    }

    // Starts Ordello and waits for its main window to have the X server's keyboard.
    void launchWithTheKeyboard() {
        launch();
        ASSERT_TRUE(testsupport::spinUntil([this] {
            return QGuiApplication::focusWindow() == window().windowHandle();
        })) << "the main window never got the X server's keyboard";
    }

    X11Keyboard keyboard;
};

}  // namespace scenario
