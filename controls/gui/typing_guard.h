#pragma once

#include "controls/typing_gate.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

// Marks a window the program raises on its own, after a wait rather than at once in answer to a key or
// click (the full sync's question after the account check, its result and errors, a sync's alert, an
// error the program meets by itself): the typing guard keeps the keys typed for another window from
// answering it. Set before it shows.
void TDMarkRaisedOnItsOwn(QWidget& window);

// Before a window raised on its own shows over `over` (none: over every window), where it would block a
// text field a person is typing in: lets the typing go on until a pause or a click, the event loop
// running. Returns at once when nobody types there, or when no typing guard is installed.
void TDWaitForAPauseInTyping(QWidget* over);

// Brings a window forward on its own, at another program's request (a second launch, a link handed
// over): shown and raised, it takes the keyboard, unless a text field of another of the program's
// windows has it; then it comes forward without it, and the keys of the typing that reach it all the
// same go on into that field. Without a typing guard installed it simply takes the keyboard.
void TDBringForwardOnItsOwn(QWidget& window);

// The one place that keeps the keys a person types going where they were aimed, for the whole
// application. One rule: a window the program raises on its own never takes a key typed for a text
// field, and no typed key is thrown away unsaid.
// - A key is judged by when it was typed (the window system's time of the event), not by when the
//   event loop reached it: keys queued behind a stall of the main thread are still the typing they were.
// - Raised over the window a person types in, such a window waits to show until a pause in the typing
//   or a click (TDWaitForAPauseInTyping); raised over another window, it shows there without the
//   keyboard. Should the window system make it active all the same, the keyboard goes back once.
// - Keys of a typing that began before such a window showed and that reach it all the same go on into
//   the text field they were typed for, until a pause; so do the keys that reach it while its keyboard
//   goes back. No one answers a window with a key typed before they could have seen it: after a pause
//   in the typing, a key typed less than a person's reaction time after the window came up is that
//   typing too. So is a key that reaches it that soon when no text was typed, and the keys typed on
//   from it: they go nowhere. None answers its buttons or pop-ups.
// - When the program ends an editing on its own while a person types in it (a save, a sync, a script,
//   a card's task changing), or such a window is answered by a key of typing, the keys typed on were
//   aimed at what is gone: each one within a second of the one before goes nowhere, until a second's
//   pause, and the person is told once (a beep). After such a window's answer, a key for the text field
//   typed in, still open with the keyboard, goes into it: keys typed for a field that is there are
//   never thrown away.
// Installed on the application while it lives; main thread.
class TDTypingGuard final : public QObject {
public:
    explicit TDTypingGuard(TDTypingGate::Clock clock = {});
    ~TDTypingGuard() override;
    TDTypingGuard(const TDTypingGuard&) = delete;
    TDTypingGuard& operator=(const TDTypingGuard&) = delete;

    // The program ended an editing a person was typing in.
    void holdKeysTypedOn();
    // Told once for each run of keys that went nowhere; a beep unless set.
    void setKeysWentNowhereHandler(std::function<void()> handler) { m_keysWentNowhere = std::move(handler); }

    // Whether a person is typing text now (the last key within a second typed text), and the window of
    // the text field it went to.
    bool isTypingText() const;
    // The event loop runs until the typing pauses, a pointer is pressed, or `over` goes.
    void waitForAPauseInTyping(QWidget* over);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 p_typedAt(const QEvent& event);
    bool p_countKey(QObject* watched, const QEvent& event);
    void p_holdKeysTypedOn(QWidget* fieldStillThere);
    bool p_goesToTheHeldTypingsField(QObject* watched) const;
    bool p_typedBeforeItCouldBeSeen(const QWidget& window) const;
    bool p_holdsKey(QObject* watched, QEvent& event, bool goesOn);
    void p_bringForward(QWidget& window);
    void p_cameUp(QWidget& window, QWidget* keepsTheKeyboard);
    void p_forgetCameUpUnder(QWidget* window);
    void p_windowShows(QWidget& window);
    void p_windowHides(QWidget& window);
    bool p_handsOnKey(QObject* watched, QEvent& event);
    bool p_handOn(QEvent& event, QWidget* field);
    void p_keyWentNowhere();
    void p_keyboardIsBack();

    TDTypingGate::Clock m_clock;
    QElapsedTimer m_steady;
    std::function<void()> m_keysWentNowhere;
    // The window system's event times are on a clock of their own: the smallest lag seen between an
    // event's time and its handling gives the offset between the two clocks.
    std::optional<qint64> m_eventClockOffset;
    quint64 m_lastEventTime = 0;
    // When the last key was typed, and where it went.
    const QEvent* m_countedKey = nullptr;
    qint64 m_lastKey = -1;
    // When the key being looked at was typed (also for its override check, which is counted with it).
    qint64 m_keyTypedAt = -1;
    bool m_lastKeyWentOn = false;
    QPointer<QWidget> m_lastKeyWindow;
    // The last key typed text into a text field, which is where keys of that typing belong; typed text
    // anywhere.
    bool m_lastKeyWasText = false;
    bool m_lastKeyWasPrintable = false;
    QPointer<QWidget> m_typedInto;
    // Raised while a text field was open in another window, which keeps the keyboard.
    QPointer<QWidget> m_keyboardGoesBackFrom;
    QPointer<QWidget> m_keyboardGoesBackTo;
    // The window system gave it the keyboard all the same, and the keyboard is on its way back: the keys
    // that reach it meanwhile are handed to the text field they were typed for.
    bool m_keyboardGoingBack = false;
    // Brought forward rather than shown: the window system's activation is the person's after a pause.
    bool m_keyboardGoesBackOnlyWhileTyping = false;
    bool m_handingOn = false;
    TDTypingGate m_keysTypedOn;
    // The text field the typing was in when the keys typed on began to be held, when it is still there
    // (a window was answered, rather than the editing ended).
    QPointer<QWidget> m_heldTypingWasFor;
    // A run of keys went nowhere and the person was told.
    bool m_toldOfThisRun = false;
    // Raised while a person typed: the keys of that typing go on into its text field until a pause.
    QList<QPointer<QWidget>> m_raisedUnderTyping;
    // Reached by a key before it could be seen, no text typed: the keys of that run go nowhere.
    QList<QPointer<QWidget>> m_raisedUnderKeys;
    // A wait for a pause runs; a pointer press ends it.
    bool m_waiting = false;
    bool m_pressedWhileWaiting = false;
};
