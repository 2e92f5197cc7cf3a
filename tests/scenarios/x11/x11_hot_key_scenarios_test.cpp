#include "tests/scenarios/scenario_test.h"

#include "app/gui/hot_key_manager.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "auxiliary/quick_entry_window_controller.h"
#include "model/library.h"
#include "platform/defaults/user_defaults.h"
#include "platform/desktop/hotkeys/hot_key_center.h"
#include "platform/desktop/hotkeys/x11_hot_key_backend.h"
#include "tests/scenarios/x11/x11_keyboard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>

namespace scenario {
namespace {

// Another program on the same X server: it can hold a key combination and type with XTest.
class OtherX11Program {
public:
    OtherX11Program() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~OtherX11Program() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    xcb_keycode_t keycode(xcb_keysym_t keysym) const {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    // Ctrl+Alt+Space held for itself.
    bool grabCtrlAltSpace() {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_connection, 1, m_root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                 keycode(XKB_KEY_space), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return !error;
    }
    // Ctrl+Alt+Space held down as long as it takes the keyboard to repeat Space several times (the
    // server's auto-repeat), then let go.
    void holdCtrlAltSpace(int milliseconds) {
        const xcb_keycode_t keys[] = {keycode(XKB_KEY_Control_L), keycode(XKB_KEY_Alt_L),
                                      keycode(XKB_KEY_space)};
        for (xcb_keycode_t key : keys)
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
        QTest::qWait(milliseconds);
        for (int i = 2; i >= 0; --i)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, keys[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }
    // Space alone held for itself; false when another program holds it.
    bool grabBareSpace() {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            m_connection, 1, m_root, 0, keycode(XKB_KEY_space), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return !error;
    }
    // Ctrl+Alt+Space pressed and let go, as a person types it.
    void typeCtrlAltSpace() {
        const xcb_keycode_t keys[] = {keycode(XKB_KEY_Control_L), keycode(XKB_KEY_Alt_L),
                                      keycode(XKB_KEY_space)};
        for (xcb_keycode_t key : keys)
            xcb_test_fake_input(m_connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (int i = 2; i >= 0; --i)
            xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, keys[i], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

class X11HotKeyScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server: run under xvfb-run";
        useSessionHotKeys = true;
        defaults().setValue(TDShortcutDefaultPrefix + TDQuickEntryHotKeyIdentifier,
                            QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_Space)},
                                        {QStringLiteral("modifierFlags"), 0x100000 | 0x80000}});
    }
    TDQuickEntryWindow* panel() const { return ordello().quickEntryWindow(); }
};

TEST_F(X11HotKeyScenario, TheGrabbedComboOpensThePanelAndFilesWhatWasTyped) {
    seedLibrary([](LibrarySeed& seed) { seed.task(seed.library().inboxGroup(), QStringLiteral("earlier")); });
    launch();
    ASSERT_NE(ordello().hotKeys().center().hotKeyWithIdentifier(TDQuickEntryHotKeyIdentifier), nullptr);
    EXPECT_EQ(ordello().hotKeys().center().backend()->name(), QStringLiteral("X11"));

    OtherX11Program keyboard;
    keyboard.typeCtrlAltSpace();
    ASSERT_TRUE(testsupport::spinUntil([this] {
        QWidget* focus = QApplication::focusWidget();
        return panel() && panel()->isPanelVisible() && focus && panel()->isAncestorOf(focus);
    })) << focusedWidgetName().toStdString();
    ASSERT_TRUE(
        testsupport::spinUntil([this] { return focusedWidgetName() != QLatin1String("TDTasksView"); }));
    type(QStringLiteral("From the desk"));

    // The same combination again files it.
    keyboard.typeCtrlAltSpace();
    waitForSave();
    EXPECT_TRUE(testsupport::spinUntil([this] { return !panel()->isPanelVisible(); }));
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Inbox")),
              (QStringList{QStringLiteral("From the desk"), QStringLiteral("earlier")}));
}

// The presses (or releases) of one key as the X server sends them to Ordello, repeats included.
class KeyEventsSeen final : public QAbstractNativeEventFilter {
public:
    KeyEventsSeen(xcb_keycode_t key, uint8_t type) : m_key(key), m_type(type) {
        qApp->installNativeEventFilter(this);
    }
    ~KeyEventsSeen() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) == m_type &&
            reinterpret_cast<const xcb_key_press_event_t*>(event)->detail == m_key)
            ++count;
        return false;
    }
    int count = 0;

private:
    xcb_keycode_t m_key;
    uint8_t m_type;
};

// Counts the times a window is shown.
class ShowingsSeen final : public QObject {
public:
    explicit ShowingsSeen(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++count;
        return false;
    }
    int count = 0;
};

TEST_F(X11HotKeyScenario, AHeldComboThatRepeatsOpensThePanelOnce) {
    launch();
    // The panel made beforehand, so that every opening and filing is seen.
    ordello().toggleQuickEntry(false);
    ASSERT_TRUE(panel());
    panel()->controller().cancel();
    ShowingsSeen showings(panel());
    int filings = 0;
    QObject::connect(&panel()->controller(), &TDQuickEntryWindowController::tasksFiled, panel(),
                     [&filings] { ++filings; });
    OtherX11Program keyboard;
    KeyEventsSeen spacePresses(keyboard.keycode(XKB_KEY_space), XCB_KEY_PRESS);
    // Control, which does not repeat, is let go last.
    KeyEventsSeen controlReleases(keyboard.keycode(XKB_KEY_Control_L), XCB_KEY_RELEASE);

    // Held past the keyboard's repeat delay: toggled by every repeat, the panel would open and close.
    keyboard.holdCtrlAltSpace(1500);
    ASSERT_TRUE(testsupport::spinUntil([this] { return panel()->isPanelVisible(); }));
    ASSERT_TRUE(testsupport::spinUntil([&controlReleases] { return controlReleases.count > 0; }))
        << "letting go of the combination never reached Ordello";
    ASSERT_GE(spacePresses.count, 3) << "the repeats reached Ordello";
    EXPECT_TRUE(panel()->isPanelVisible());
    EXPECT_EQ(showings.count, 1);
    EXPECT_EQ(filings, 0);

    // Let go, and pressed again a moment later as a person does, the combination works again: it files
    // and closes.
    pauseAsAPerson(300);
    keyboard.typeCtrlAltSpace();
    EXPECT_TRUE(testsupport::spinUntil([this] { return !panel()->isPanelVisible(); }));
    EXPECT_EQ(filings, 1);
}

TEST_F(X11HotKeyScenario, AStoredComboWithOnlyTheFunctionFlagGrabsNoBareKey) {
    defaults().setValue(TDShortcutDefaultPrefix + TDQuickEntryHotKeyIdentifier,
                        QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_Space)},
                                    {QStringLiteral("modifierFlags"), 0x800000}});
    launch();
    EXPECT_EQ(ordello().hotKeys().center().hotKeyWithIdentifier(TDQuickEntryHotKeyIdentifier), nullptr);
    // Space is still every program's to take.
    OtherX11Program other;
    EXPECT_TRUE(other.grabBareSpace());
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(X11HotKeyScenario, AComboAnotherProgramHoldsIsLeftToItWithoutACrash) {
    OtherX11Program other;
    ASSERT_TRUE(other.grabCtrlAltSpace());
    launch();
    // Refused by the server: logged, not shown, and nothing is held.
    EXPECT_EQ(ordello().hotKeys().center().hotKeyWithIdentifier(TDQuickEntryHotKeyIdentifier), nullptr);
    EXPECT_TRUE(prompter.shown.isEmpty());
    other.typeCtrlAltSpace();
    settle();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_TRUE(isRunning());
}

}  // namespace
}  // namespace scenario
