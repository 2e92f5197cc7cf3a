#include "foundation/default_settings.h"
#include "tests/scenarios/wayland/wayland_session.h"
#include "tests/support/graphics_drivers.h"
#include "tests/support/test_main.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv) {
    testsupport::setDefaultsRegistration(
        [](platform::UserDefaults& defaults) { registerDefaultSettings(defaults); });
    // Windows draw into shared memory, not through EGL: the EGL driver a machine has (Mesa's software one
    // unloads itself before the leak check and leaks on the way) must not decide whether the tier passes.
    // No integration has this name, so Qt warns once that it loaded none and falls back to shared memory.
    setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 0);
    ::testing::AddGlobalTestEnvironment(new testsupport::NoGraphicsDriverEnvironment);
    // Without a compositor the tests only say why they skip.
    return testsupport::runTests<QApplication>(
        argc, argv, waylandtest::unavailableReason().isEmpty() ? "wayland" : "offscreen");
}
