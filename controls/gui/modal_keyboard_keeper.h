#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <cstdint>

// The keyboard never stays on a window that a modal window blocks, where Qt drops every key it gets. Qt's
// X11 plugin asks the window manager to activate a window clicked under a window-modal message, and a
// window manager or the program may activate such a window otherwise too: the keyboard then goes on to
// the modal window that blocks it, which answers Escape and Return. Keys the window system still sends to
// the blocked window before the keyboard has moved (typed as the modal window came up) go on to the modal
// window too, where the typing guard hands the ones typed before it could be seen to their text field.
// When a modal window that had the keyboard goes, the keyboard goes back to the window that had it before
// the modal one came, where a window manager would give it, and where none runs.
// One for the application; main thread.
class TDModalKeyboardKeeper final : public QObject, private QAbstractNativeEventFilter {
public:
    explicit TDModalKeyboardKeeper(QObject* parent = nullptr);
    ~TDModalKeyboardKeeper() override;

    // The shown modal window that takes the keys meant for `window`: the one that blocks it, or, when that
    // one is blocked in turn, the one above it. Null when no modal window blocks it.
    static QWindow* modalAbove(const QWindow* window);

private:
    void p_focusWindowChanged(QWindow* window);
    void p_watchModal(QWindow* modal);
    // `hidden`: the modal window, when it is hidden rather than destroyed.
    void p_modalWent(QWindow* hidden);
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

    // Keys sent back since the keyboard last moved: a modal window that never gets the keyboard ends it.
    int m_keysSentBack = 0;
    // Keys sent through the server that have not come back yet, marked so, and the modal window they went to.
    static constexpr uint8_t kSentBackMark = 0x4f;
    int m_keysInFlight = 0;
    QPointer<QWindow> m_sentBackTo;
    // The window with the keyboard; the modal window that has it and the window that had it before the
    // first modal window took it.
    QPointer<QWindow> m_focusWindow;
    QWindow* m_modalWithTheKeyboard = nullptr;
    bool m_keyboardOnModal = false;
    QPointer<QWindow> m_beforeTheModal;
    QMetaObject::Connection m_modalHides;
    QMetaObject::Connection m_modalGoes;
};
