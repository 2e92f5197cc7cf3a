#include "foundation/default_settings.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace {

// QTest's double click leaves its button down as far as the application knows, so the next test's pointer
// moves would arrive as drags: every test ends with no button down, whatever order the tests run in.
class ButtonsUpAtTestEnd final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        const Qt::MouseButtons down = QGuiApplication::mouseButtons();
        if (down == Qt::NoButton) return;
        QWidget target;
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            if (down.testFlag(button)) QTest::mouseRelease(&target, button);
    }
};

}  // namespace

int main(int argc, char** argv) {
    testsupport::setDefaultsRegistration(
        [](platform::UserDefaults& defaults) { registerDefaultSettings(defaults); });
    return testsupport::runTests<QApplication>(argc, argv, "offscreen",
                                               std::make_unique<ButtonsUpAtTestEnd>());
}
