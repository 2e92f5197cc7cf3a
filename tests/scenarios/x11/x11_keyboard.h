#pragma once

#include "tests/scenarios/x11/x11_state_limit.h"
#include "tests/support/test_environment.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

namespace scenario {

// About eleven keys a second, as a person types.
inline constexpr int kPersonsKeyInterval = 90;
// A gap between two keys, beyond the one planned, that a person typing on does not leave: half the
// second after which the program reads the typing as stopped. A machine that holds the keys longer
// breaks a typing scenario's premise.
inline constexpr int kLongestUnplannedGap = 500;

// Lets the event loop run for a person's pause between two keys.
inline void pauseAsAPerson(int milliseconds = kPersonsKeyInterval) {
    testsupport::spinUntil([] { return false; }, milliseconds);
}

// A stretch of typing without a stop, on a person's clock: `first` once, then `then` round and round
// until `until` holds after one of its keys and `keysAfter` keys more, then `last`. A capital is typed
// with Shift held, "\n" is Return and "\x1b" Escape; lower-case letters, digits, the blank and "/" have
// their character's code as their keysym. A key that ends the typing belongs in the stretch: typed after
// it, it would wait for the stretch's keys to arrive, which a loaded program may take a second over.
struct TypingOn {
    QString first;
    // What happens meanwhile (the world, not the person) once `first` has gone, the keys going on.
    std::function<void()> afterFirst = {};
    QString then = {};
    std::function<bool()> until = {};
    int keysAfter = 0;
    QString last = {};
    // A look at the program as keys go: on the main thread, never holding the next key back, so it may
    // see several keys at once when the program was busy.
    std::function<void()> afterEachKey = {};
    // `then` gives up after this many keys of the whole stretch, about two minutes of typing.
    int maximumKeys = 1500;
    // The person stops to think before the key at this index, for this long from the key before: a gap
    // the stretch asks for.
    int pauseBefore = -1;
    int pauseMilliseconds = 0;
};

// A keyboard on the X server: its keys reach whichever window has the server's input focus, as a
// person's keys do, through the window system. A stretch of typing leaves from a thread of its own, on
// its own connection, at fixed times on a steady clock: a person does not wait for the program, so
// however long the program's main thread takes, the keys carry the times they were typed. It also
// watches the program's connection for its keys arriving, so that a test waits for them rather than for
// a while, and only where a person would look.
class X11Keyboard : private QAbstractNativeEventFilter {
public:
    X11Keyboard() : m_connection(xcb_connect(nullptr, nullptr)), m_typist(xcb_connect(nullptr, nullptr)) {
        m_symbols = xcb_key_symbols_alloc(m_connection);
        if (QCoreApplication* application = QCoreApplication::instance())
            application->installNativeEventFilter(this);
    }
    ~X11Keyboard() override {
        if (m_typistThread.joinable()) {
            m_thenEnds = 0;
            m_typistThread.join();
        }
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_typist);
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
        taken();
    }

    // One key held down, or let go, alone: a chord built a key at a time, in a person's order.
    void pressKey(xcb_keysym_t key) {
        send(XCB_KEY_PRESS, key);
        taken();
    }
    void releaseKey(xcb_keysym_t key) {
        send(XCB_KEY_RELEASE, key);
        taken();
    }

    // Types the stretch, the event loop running meanwhile, and ends once the program has handled its
    // last key (the person looks at what was typed). A stretch whose keys left with a gap it did not ask
    // for fails as such ("premise: ..."): the machine held the keys, and what the program made of them
    // says nothing. What was typed.
    QString typeOn(const TypingOn& typing) {
        bool afterFirstDone = typing.first.isEmpty();
        if (afterFirstDone && typing.afterFirst) typing.afterFirst();
        startTyping(typing);
        const int first = int(typing.first.size());
        int seen = 0;
        const bool ended = testsupport::spinUntil(
            [&] {
                const int gone = keysGone();
                if (gone == seen) return typingHasEnded();
                seen = gone;
                if (!afterFirstDone && gone >= first) {
                    afterFirstDone = true;
                    if (typing.afterFirst) typing.afterFirst();
                }
                if (typing.afterEachKey) typing.afterEachKey();
                if (afterFirstDone && gone > first && typing.until && m_thenEnds.load() == INT_MAX &&
                    typing.until())
                    m_thenEnds = keysGone() + typing.keysAfter;
                return false;
            },
            2 * kStateLimit);
        if (!ended) m_thenEnds = 0;
        const QString typed = finishTyping();
        if (!afterFirstDone && typing.afterFirst) typing.afterFirst();
        waitUntilTheKeysArrive();
        return typed;
    }

    // Starts typing the stretch from the typist's thread and returns at once, for a test whose event
    // loop is another's (a modal window's); `until` is not asked: `then` is typed once.
    void startTyping(const TypingOn& typing) {
        m_first = keysOf(typing.first);
        m_then = keysOf(typing.then);
        m_last = keysOf(typing.last);
        m_maximumKeys = typing.maximumKeys;
        m_pauseBefore = typing.pauseBefore;
        m_pauseMilliseconds = typing.pauseMilliseconds;
        m_typed.clear();
        m_sent = 0;
        m_finished = false;
        m_thenEnds = !typing.until ? int(m_first.size() + m_then.size()) : INT_MAX;
        m_largestGap = 0;
        m_gapAtKey = 0;
        m_typistThread = std::thread([this] { typeOnItsClock(); });
    }
    // How many keys of the stretch have left.
    int keysGone() const { return m_sent.load(); }
    bool typingHasEnded() const { return m_finished.load(); }
    // Once the stretch has ended: what was typed; a gap the stretch did not ask for fails the test as
    // its premise.
    QString finishTyping() {
        m_typistThread.join();
        if (m_largestGap > kLongestUnplannedGap)
            ADD_FAILURE()
                << "premise: the keys left " << m_largestGap << " ms later than a person's pace, at key "
                << m_gapAtKey << " of \"" << m_typed.toStdString()
                << "\": the machine held them back, so the program was not typed at as a person types";
        return m_typed;
    }

    // The text; `halfway` runs once half of it has gone, as the rest goes on, and `afterEachKey` as keys
    // go (see TypingOn). Ends once the program has handled the last key, however long the machine takes.
    void typeAtAPersonsPace(const QString& text, const std::function<void()>& halfway = {},
                            const std::function<void()>& afterEachKey = {}) {
        typeOn({.first = text.left(text.size() / 2),
                .afterFirst = halfway,
                .last = text.mid(text.size() / 2),
                .afterEachKey = afterEachKey});
    }

    // Types on at a person's pace, through the text and round again from its start, until `until`
    // holds after a key (it is asked as the keys go), then `keysAfter` keys more, as a person who does not
    // stop for what the program does meanwhile: however long the program takes, its act falls among the
    // keys. Gives up after `maximumKeys` keys in all. What was typed.
    QString typeAtAPersonsPaceUntil(const QString& text, const std::function<bool()>& until,
                                    int keysAfter = 0, int maximumKeys = 1500) {
        return typeOn({.then = text, .until = until, .keysAfter = keysAfter, .maximumKeys = maximumKeys});
    }

    // Every key let go through this keyboard has reached the program's windows.
    bool keysArrived() const { return m_releasesArrived >= m_releasesSent.load(); }

    // Lets the event loop run until every key typed through this keyboard so far has reached the
    // program and the program has handled it, however loaded the machine; false when one never came
    // (the program had no window with the server's focus), and the count starts again from here.
    bool waitUntilTheKeysArrive() {
        const int sent = m_releasesSent.load();
        const bool arrived = testsupport::spinUntil([&] { return m_releasesArrived >= sent; }, kStateLimit);
        QCoreApplication::processEvents();
        m_releasesArrived = std::max(m_releasesArrived, sent);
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
    struct Key {
        QChar character;
        xcb_keycode_t code;
        bool shifted;
    };

    xcb_keycode_t codeOf(xcb_keysym_t keysym) const {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }

    std::vector<Key> keysOf(const QString& text) const {
        std::vector<Key> keys;
        for (const QChar character : text) {
            const xcb_keysym_t keysym = character == u'\n'     ? xcb_keysym_t(XKB_KEY_Return)
                                        : character == u'\x1b' ? xcb_keysym_t(XKB_KEY_Escape)
                                        : character.isUpper()  ? xcb_keysym_t(character.toLower().unicode())
                                                               : xcb_keysym_t(character.unicode());
            keys.push_back({character, codeOf(keysym), character.isUpper()});
        }
        return keys;
    }

    // On the typist's thread: key n goes at its planned time from the start, at once when the thread
    // itself came late, the plan going on from its own times. The server has taken each key before the
    // next is timed, so the time measured is the key's.
    void typeOnItsClock() {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        const xcb_keycode_t shift = codeOf(XKB_KEY_Shift_L);
        Clock::time_point previous = start;
        int n = 0;
        // When key `index` is planned, in ms from the start.
        const auto plannedAt = [this](int index) {
            const bool afterThePause = m_pauseBefore >= 0 && index >= m_pauseBefore;
            return index * kPersonsKeyInterval +
                   (afterThePause ? m_pauseMilliseconds - kPersonsKeyInterval : 0);
        };
        const auto typeKey = [&](const Key& key) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(plannedAt(n)));
            if (key.shifted) fakeOnTypist(XCB_KEY_PRESS, shift);
            fakeOnTypist(XCB_KEY_PRESS, key.code);
            fakeOnTypist(XCB_KEY_RELEASE, key.code);
            if (key.shifted) fakeOnTypist(XCB_KEY_RELEASE, shift);
            m_releasesSent += key.shifted ? 2 : 1;
            std::free(xcb_get_input_focus_reply(m_typist, xcb_get_input_focus(m_typist), nullptr));
            const Clock::time_point now = Clock::now();
            const int gap =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(now - previous).count()) -
                (n == 0 ? 0 : plannedAt(n) - plannedAt(n - 1));
            if (gap > m_largestGap) {
                m_largestGap = gap;
                m_gapAtKey = n;
            }
            previous = now;
            m_typed += key.character;
            m_sent = ++n;
        };
        for (const Key& key : m_first) typeKey(key);
        for (size_t i = 0; !m_then.empty() && n < m_thenEnds.load() && n < m_maximumKeys; ++i)
            typeKey(m_then[i % m_then.size()]);
        for (const Key& key : m_last) typeKey(key);
        m_finished = true;
    }

    // Once the server has taken what this connection sent: a stretch typed next, from the typist's own
    // connection, comes after it.
    void taken() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    void fakeOnTypist(uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(m_typist, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    void send(uint8_t type, xcb_keysym_t keysym) {
        if (type == XCB_KEY_RELEASE) ++m_releasesSent;
        xcb_test_fake_input(m_connection, type, codeOf(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            (static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f) == XCB_KEY_RELEASE)
            ++m_releasesArrived;
        return false;
    }

    xcb_connection_t* m_connection;
    int m_pauseBefore = -1;
    int m_pauseMilliseconds = 0;
    // The typist thread's own connection: only that thread uses it while a stretch is typed.
    xcb_connection_t* m_typist;
    xcb_key_symbols_t* m_symbols = nullptr;
    std::atomic<int> m_releasesSent = 0;
    int m_releasesArrived = 0;
    // The stretch being typed: set before the typist starts, read by it alone until it is joined.
    std::thread m_typistThread;
    std::vector<Key> m_first;
    std::vector<Key> m_then;
    std::vector<Key> m_last;
    int m_maximumKeys = 0;
    // Shared with the typist while a stretch is typed; the rest it hands over when it is joined.
    std::atomic<int> m_sent = 0;
    std::atomic<int> m_thenEnds = 0;
    std::atomic<bool> m_finished = false;
    QString m_typed;
    int m_largestGap = 0;
    int m_gapAtKey = 0;
};

}  // namespace scenario
