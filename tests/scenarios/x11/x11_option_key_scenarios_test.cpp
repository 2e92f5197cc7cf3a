// Alt held with Shift through a real X server: the server names the left Alt key Meta while Shift is
// down, and the program must still see Alt go down and come up, or the views that follow it keep their
// Alt look after the person let go.

#include "app/groups_controller.h"
#include "app/gui/main_window.h"
#include "foundation/option_key_notifications.h"
#include "platform/notifications/notification_center.h"
#include "tests/scenarios/x11/x11_scenario.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <vector>

namespace scenario {
namespace {

struct ChordStep {
    bool press;
    xcb_keysym_t key;
};

struct OptionChordCase {
    const char* name;
    std::vector<ChordStep> steps;
};

void PrintTo(const OptionChordCase& chord, std::ostream* out) {
    *out << chord.name;
}

constexpr ChordStep kAltDown{true, XKB_KEY_Alt_L};
constexpr ChordStep kAltUp{false, XKB_KEY_Alt_L};
constexpr ChordStep kShiftDown{true, XKB_KEY_Shift_L};
constexpr ChordStep kShiftUp{false, XKB_KEY_Shift_L};

class X11OptionKeyScenario : public X11ScenarioTest, public ::testing::WithParamInterface<OptionChordCase> {};

TEST_P(X11OptionKeyScenario, AltWithShiftGoesDownOnceAndComesUpOnce) {
    seedLibrary(
        [](LibrarySeed& seed) { seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Milk")); });
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());

    QObject observer;
    QStringList announced;
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const QString& name : {TDOptionKeyDown, TDOptionKeyUp})
        center.addObserver(&observer, name, nullptr,
                           [&announced](const platform::Notification& note) { announced << note.name; });

    for (const ChordStep& step : GetParam().steps) {
        if (step.press)
            keyboard.pressKey(step.key);
        else
            keyboard.releaseKey(step.key);
        pauseAsAPerson();
    }
    ASSERT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the keys never reached Ordello";

    EXPECT_EQ(announced, (QStringList{TDOptionKeyDown, TDOptionKeyUp}));
    EXPECT_FALSE(window().groupsController().isOptionKeyDown()) << "the source list keeps its Alt look";
}

INSTANTIATE_TEST_SUITE_P(
    Chords, X11OptionKeyScenario,
    ::testing::Values(OptionChordCase{"AltShiftLetGoAltFirst", {kAltDown, kShiftDown, kAltUp, kShiftUp}},
                      OptionChordCase{"AltShiftLetGoShiftFirst", {kAltDown, kShiftDown, kShiftUp, kAltUp}},
                      OptionChordCase{"ShiftAltLetGoAltFirst", {kShiftDown, kAltDown, kAltUp, kShiftUp}},
                      OptionChordCase{"ShiftAltLetGoShiftFirst", {kShiftDown, kAltDown, kShiftUp, kAltUp}},
                      OptionChordCase{"AltAlone", {kAltDown, kAltUp}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenario
