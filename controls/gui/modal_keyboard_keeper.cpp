#include "controls/gui/modal_keyboard_keeper.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <utility>

namespace {

// What a window stands on: its parent, or the window it is transient for.
const QWindow* standsOn(const QWindow* window) {
    return window->parent() ? window->parent() : window->transientParent();
}

// Whether `base` is the window or one it stands on, however far down.
bool restsOn(const QWindow* window, const QWindow* base) {
    for (const QWindow* below = window; below; below = standsOn(below))
        if (below == base) return true;
    return false;
}

// Qt's own rule: a modal window blocks every window but itself and those that stand on it; a window-modal
// one only the windows it stands on, with the windows that stand on those.
bool blocks(const QWindow* modal, const QWindow* window) {
    if (!modal->isVisible() || restsOn(window, modal)) return false;
    switch (modal->modality()) {
        case Qt::ApplicationModal:
            return true;
        case Qt::WindowModal:
            for (const QWindow* below = window; below; below = standsOn(below))
                if (restsOn(modal, below)) return true;
            return false;
        case Qt::NonModal:
            return false;
    }
    return false;
}

QWindow* blockerOf(const QWindow* window) {
    for (QWindow* candidate : QGuiApplication::topLevelWindows())
        if (candidate != window && candidate->modality() != Qt::NonModal && blocks(candidate, window))
            return candidate;
    return nullptr;
}

}  // namespace

TDModalKeyboardKeeper::TDModalKeyboardKeeper(QObject* parent) : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &TDModalKeyboardKeeper::p_focusWindowChanged);
    if (qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        qGuiApp->installNativeEventFilter(this);
}

TDModalKeyboardKeeper::~TDModalKeyboardKeeper() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

QWindow* TDModalKeyboardKeeper::modalAbove(const QWindow* window) {
    QWindow* above = nullptr;
    // Each step goes to a window that blocks the one before: no more steps than there are windows.
    for (qsizetype steps = QGuiApplication::topLevelWindows().size(); window && steps > 0; --steps) {
        QWindow* blocker = blockerOf(window);
        if (!blocker) break;
        above = blocker;
        window = blocker;
    }
    return above;
}

void TDModalKeyboardKeeper::p_focusWindowChanged(QWindow* window) {
    m_keysSentBack = 0;
    const bool modal = window && window->modality() != Qt::NonModal;
    if (modal) {
        // Where the keyboard was before the first of the modal windows took it.
        if (m_focusWindow && m_focusWindow->modality() == Qt::NonModal) m_beforeTheModal = m_focusWindow;
        if (window != m_modalWithTheKeyboard) p_watchModal(window);
    } else if (window) {
        p_watchModal(nullptr);
        m_beforeTheModal = nullptr;
    }
    m_keyboardOnModal = modal;
    m_focusWindow = window;
    // Pop-ups and tooltips take no keyboard of their own.
    if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return;
    if (QWindow* modal = modalAbove(window)) modal->requestActivate();
}

void TDModalKeyboardKeeper::p_watchModal(QWindow* modal) {
    disconnect(m_modalHides);
    disconnect(m_modalGoes);
    m_modalWithTheKeyboard = modal;
    if (!modal) return;
    m_modalHides = connect(modal, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) p_modalWent(m_modalWithTheKeyboard);
    });
    m_modalGoes = connect(modal, &QObject::destroyed, this, [this] { p_modalWent(nullptr); });
}

// No window manager gives the keyboard on when the window that had it goes; a person who answered a
// modal window goes on where they were before it came. A window hidden only to be shown again (to change
// its modality) has not gone: it is looked at once the program is back in its event loop.
void TDModalKeyboardKeeper::p_modalWent(QWindow* hidden) {
    const QPointer<QWindow> modal = hidden;
    p_watchModal(nullptr);
    // A modal window the program closes while the person is in another program leaves them there.
    if (!std::exchange(m_keyboardOnModal, false)) return;
    QMetaObject::invokeMethod(
        this,
        [this, modal] {
            if (modal && modal->isVisible()) return;
            QWindow* focus = QGuiApplication::focusWindow();
            if (focus && focus != modal) return;
            // Another modal window that came meanwhile takes the keyboard on its own.
            if (m_beforeTheModal && m_beforeTheModal->isVisible() && !modalAbove(m_beforeTheModal))
                m_beforeTheModal->requestActivate();
        },
        Qt::QueuedConnection);
}

bool TDModalKeyboardKeeper::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_key_press_event_t*>(message);  // a release has the same layout
    const uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return false;
    // Qt hands a key to the window that has its keyboard, and drops it there while a modal window blocks
    // that window: such a key was typed before the keyboard could move on to the modal one. Sent back
    // through the server, it comes again once the modal window has the keyboard, with its time of typing.
    QWindow* focus = QGuiApplication::focusWindow();
    QWindow* modal = focus ? modalAbove(focus) : nullptr;
    constexpr int kMostKeysSentBack = 400;
    const bool dropped = modal && modal->handle() && m_keysSentBack < kMostKeysSentBack;
    // Keys sent to a window that went are gone with it.
    if (!m_sentBackTo) m_keysInFlight = 0;
    const bool comesBack = (event->response_type & 0x80) && event->pad0 == kSentBackMark;
    if (comesBack && m_keysInFlight > 0) --m_keysInFlight;
    // A key that comes while others are on their way back follows them, so that none overtakes another
    // (the keyboard moved to the modal window meanwhile, and a blank typed before a letter came after it).
    if (!dropped && (comesBack || m_keysInFlight == 0)) return false;
    if (dropped) {
        ++m_keysSentBack;
        m_sentBackTo = modal;
    }
    xcb_key_press_event_t again = *event;
    again.event = dropped ? xcb_window_t(modal->winId()) : event->event;
    again.pad0 = kSentBackMark;
    ++m_keysInFlight;
    xcb_connection_t* connection = x11->connection();
    xcb_send_event(connection, false, again.event,
                   kind == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&again));
    xcb_flush(connection);
    return true;
}
