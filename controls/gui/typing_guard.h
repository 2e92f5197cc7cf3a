#pragma once

#include "controls/typing_gate.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Marks a window the program raises on its own, after a wait rather than at once in answer to a key or
// click (the full sync's question after the account check, its result and errors, a sync's alert): the
// typing guard keeps the keys typed for another window from answering it. Set before it shows.
void TDMarkRaisedOnItsOwn(QWidget& window);

// The one place that keeps the keys a person types from doing what they did not aim at, for the whole
// application:
// - When the program ends an editing on its own while a person types in it (a save, a sync, a script,
//   a card's task changing), the keys typed on were aimed at the editor: each one within a second of
//   the one before is held, wherever it would go, until a second's pause.
// - A window raised on its own never takes the keyboard from a text field open in another window: it
//   waits there until the person goes to it. Should the window system make it active all the same, the
//   keyboard goes back once, and the keys that reach it meanwhile go on into that text field. Raised
//   while a person types text, the keys of that typing that reach it all the same are held until they
//   pause, so none answers its buttons or pop-ups.
// - When such a window is answered or closed by a key, the keys typed on after it are held until a
//   pause too: they were not aimed at what shows next.
// Installed on the application while it lives; main thread.
class TDTypingGuard final : public QObject {
public:
    explicit TDTypingGuard(TDTypingGate::Clock clock = {});
    ~TDTypingGuard() override;
    TDTypingGuard(const TDTypingGuard&) = delete;
    TDTypingGuard& operator=(const TDTypingGuard&) = delete;

    // The program ended an editing a person was typing in.
    void holdKeysTypedOn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool p_holdsKey(QObject* watched, const QEvent& event);
    void p_windowShows(QWidget& window);
    void p_windowHides(QWidget& window);
    bool p_handsOnKey(QObject* watched, QEvent& event);
    void p_keyboardIsBack();

    TDTypingGate::Clock m_clock;
    QElapsedTimer m_steady;
    // When the last key came, and where it went.
    const QEvent* m_countedKey = nullptr;
    qint64 m_lastKey = -1;
    bool m_lastKeyWentOn = false;
    QPointer<QWidget> m_lastKeyWindow;
    // The last key typed text into a text field; typed text anywhere.
    bool m_lastKeyWasText = false;
    bool m_lastKeyWasPrintable = false;
    // Raised while a text field was open in another window, which keeps the keyboard.
    QPointer<QWidget> m_keyboardGoesBackFrom;
    QPointer<QWidget> m_keyboardGoesBackTo;
    // The window system gave it the keyboard all the same, and the keyboard is on its way back: the keys
    // that reach it meanwhile are handed to the text field they were typed for.
    bool m_keyboardGoingBack = false;
    bool m_handingOn = false;
    TDTypingGate m_keysTypedOn;
    // Raised while a person typed: the keys of that typing are held from them until a pause.
    QList<QPointer<QWidget>> m_raisedUnderTyping;
};
