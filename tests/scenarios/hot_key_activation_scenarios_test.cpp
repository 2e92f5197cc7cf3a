#include "tests/scenarios/scenario_test.h"

#include "app/gui/hot_key_manager.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "platform/defaults/user_defaults.h"
#include "platform/desktop/hotkeys/hot_key_center.h"
#include "tests/support/gui/fake_hot_key_backend.h"

namespace scenario {
namespace {

// The desktop's hot key as a Wayland desktop's portal reports it: a press with the compositor's token,
// which the panel needs to be let in front, then the release.
class HotKeyActivationScenario : public ScenarioTest {};

TEST_F(HotKeyActivationScenario, ThePortalsActivationTokenGoesWithThePanelsActivation) {
    defaults().setValue(TDShortcutDefaultPrefix + TDQuickEntryHotKeyIdentifier,
                        QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_Space)},
                                    {QStringLiteral("modifierFlags"), 0x100000 | 0x80000}});
    launch();
    const platform::PTHotKey* hotKey =
        ordello().hotKeys().center().hotKeyWithIdentifier(TDQuickEntryHotKeyIdentifier);
    ASSERT_NE(hotKey, nullptr);
    const quint64 number = hotKey->registrationNumber();

    desktopHotKeys->sendRaw(number, true, QStringLiteral("compositor-token-1"));
    TDQuickEntryWindow* panel = ordello().quickEntryWindow();
    ASSERT_TRUE(testsupport::spinUntil([&panel, this] {
        panel = ordello().quickEntryWindow();
        return panel && panel->isPanelVisible();
    }));
    EXPECT_EQ(panel->lastActivationToken(), QStringLiteral("compositor-token-1"));
    desktopHotKeys->sendRaw(number, false);
    settle();

    // Held and repeated, the key closes the panel once and does not open it again.
    desktopHotKeys->sendRaw(number, true);
    desktopHotKeys->sendRaw(number, true);
    desktopHotKeys->sendRaw(number, true);
    settle();
    EXPECT_FALSE(panel->isPanelVisible());
    desktopHotKeys->sendRaw(number, false);
}

}  // namespace
}  // namespace scenario
