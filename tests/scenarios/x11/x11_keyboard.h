#pragma once

#include "tests/support/test_environment.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>

namespace scenario {

// About eleven keys a second, as a person types.
inline constexpr int kPersonsKeyInterval = 90;

// Lets the event loop run for a person's pause between two keys.
inline void pauseAsAPerson(int milliseconds = kPersonsKeyInterval) {
    testsupport::spinUntil([] { return false; }, milliseconds);
}

// A keyboard on the X server: its keys reach whichever window has the server's input focus, as a
// person's keys do, through the window system. It also watches the program's connection for its keys
// arriving, so that a test waits for them rather than for a while.
class X11Keyboard : private QAbstractNativeEventFilter {
public:
    X11Keyboard() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_symbols = xcb_key_symbols_alloc(m_connection);
        if (QCoreApplication* application = QCoreApplication::instance())
            application->installNativeEventFilter(this);
    }
    ~X11Keyboard() override {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    // The key pressed and let go while the modifiers (keysyms such as XK_Shift_L) are held.
    void tap(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> modifiers = {}) {
        for (xcb_keysym_t modifier : modifiers) send(XCB_KEY_PRESS, modifier);
        send(XCB_KEY_PRESS, key);
        send(XCB_KEY_RELEASE, key);
        for (auto it = modifiers.end(); it != modifiers.begin();) send(XCB_KEY_RELEASE, *--it);
        xcb_flush(m_connection);
    }

    // One key held down, or let go, alone: a chord built a key at a time, in a person's order.
    void pressKey(xcb_keysym_t key) {
        send(XCB_KEY_PRESS, key);
        xcb_flush(m_connection);
    }
    void releaseKey(xcb_keysym_t key) {
        send(XCB_KEY_RELEASE, key);
        xcb_flush(m_connection);
    }

    // The text one key every kPersonsKeyInterval ms, the event loop running meanwhile, capitals with Shift
    // held (lower-case letters, digits, the blank and "/" have their character's code as their keysym);
    // `halfway` runs once half of the text has gone, `afterEachKey` after every key. Ends once the
    // program has handled the last key, however long the machine takes.
    void typeAtAPersonsPace(const QString& text, const std::function<void()>& halfway = {},
                            const std::function<void()>& afterEachKey = {}) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (i == text.size() / 2 && halfway) halfway();
            const QChar character = text.at(i);
            if (character.isUpper())
                tap(xcb_keysym_t(character.toLower().unicode()), {XKB_KEY_Shift_L});
            else
                tap(xcb_keysym_t(character.unicode()));
            pauseAsAPerson();
            if (afterEachKey) afterEachKey();
        }
        waitUntilTheKeysArrive();
    }

    // Types on at a person's pace, through the text and round again from its start, until `until`
    // holds after a key (it is asked after each), then `keysAfter` keys more, as a person who does not
    // stop for what the program does meanwhile: however long the program takes, its act falls among the
    // keys. Gives up after `maximumKeys` keys in all. What was typed.
    QString typeAtAPersonsPaceUntil(const QString& text, const std::function<bool()>& until,
                                    int keysAfter = 0, int maximumKeys = 600) {
        QString typed;
        int after = -1;
        for (qsizetype i = 0; typed.size() < maximumKeys && after < keysAfter; ++i) {
            const QString key = text.at(i % text.size());
            typeAtAPersonsPace(key);
            typed += key;
            if (after >= 0)
                ++after;
            else if (until())
                after = 0;
        }
        return typed;
    }

    // Every key let go through this keyboard has reached the program's windows.
    bool keysArrived() const { return m_releasesArrived >= m_releasesSent; }

    // Lets the event loop run until every key typed through this keyboard has reached the program
    // and the program has handled it, however loaded the machine; false when one never came (the
    // program had no window with the server's focus), and the count starts again from here.
    bool waitUntilTheKeysArrive() {
        const bool arrived = testsupport::spinUntil([this] { return keysArrived(); }, 20000);
        QCoreApplication::processEvents();
        m_releasesArrived = m_releasesSent = 0;
        return arrived;
    }

    // Lets go of every key the server holds down, whatever an earlier program left pressed.
    void releaseAll() {
        xcb_query_keymap_reply_t* keymap =
            xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr);
        if (!keymap) return;
        for (int code = 8; code < 256; ++code)
            if (keymap->keys[code / 8] & (1 << (code % 8)))
                xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, xcb_keycode_t(code), XCB_CURRENT_TIME,
                                    XCB_NONE, 0, 0, 0);
        std::free(keymap);
        xcb_flush(m_connection);
    }

private:
    void send(uint8_t type, xcb_keysym_t keysym) {
        if (type == XCB_KEY_RELEASE) ++m_releasesSent;
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_RELEASE)
            ++m_releasesArrived;
        return false;
    }

    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols = nullptr;
    int m_releasesSent = 0;
    int m_releasesArrived = 0;
};

}  // namespace scenario
