#include "controls/gui/typing_guard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

const char* const kRaisedOnItsOwn = "ordelloRaisedOnItsOwn";
constexpr qint64 kQuietMilliseconds = 1000;
// Nobody types two keys this close: it is one key on its way through several receivers.
constexpr qint64 kSameKeyMilliseconds = 5;

bool isKeyTyped(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride ||
           event.type() == QEvent::InputMethod;
}

bool isPointerPress(const QEvent& event) {
    return event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick ||
           event.type() == QEvent::TouchBegin || event.type() == QEvent::TabletPress;
}

bool isRaisedOnItsOwn(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow() && widget->property(kRaisedOnItsOwn).toBool();
}

// The window a key or click for the object goes to.
QWidget* windowOf(QObject* object) {
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window();
    if (auto* window = qobject_cast<QWindow*>(object))
        for (QWidget* topLevel : QApplication::topLevelWidgets())
            if (topLevel->windowHandle() == window) return topLevel;
    return nullptr;
}

}  // namespace

void TDMarkRaisedOnItsOwn(QWidget& window) {
    window.setProperty(kRaisedOnItsOwn, true);
}

TDTypingGuard::TDTypingGuard(TDTypingGate::Clock clock) : m_clock(clock), m_keysTypedOn(clock) {
    if (!m_clock) {
        m_steady.start();
        m_clock = [this] { return m_steady.elapsed(); };
    }
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

TDTypingGuard::~TDTypingGuard() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void TDTypingGuard::holdKeysTypedOn() {
    m_keysTypedOn.close();
}

bool TDTypingGuard::p_isTyping() const {
    return m_lastKey >= 0 && m_clock() - m_lastKey < kQuietMilliseconds;
}

bool TDTypingGuard::p_keyGoesOnTyping() {
    const qint64 now = m_clock();
    if (m_lastKey >= 0 && now - m_lastKey < kSameKeyMilliseconds) return m_lastKeyWentOn;
    m_lastKeyWentOn = m_lastKey >= 0 && now - m_lastKey < kQuietMilliseconds;
    m_lastKey = now;
    return m_lastKeyWentOn;
}

bool TDTypingGuard::p_holdsKey(QObject* watched, bool goesOn) {
    if (m_keysTypedOn.holdsKey()) return true;
    QWidget* window = windowOf(watched);
    m_raisedUnderTyping.removeAll(nullptr);
    if (!window || !m_raisedUnderTyping.contains(window)) return false;
    // A pause: the person turns to the window now, and the key is theirs for it.
    if (!goesOn) {
        m_raisedUnderTyping.removeAll(window);
        return false;
    }
    return true;
}

void TDTypingGuard::p_windowShows(QWidget& window) {
    const bool typing = p_isTyping();
    const QWidget* focus = QApplication::focusWidget();
    // The text being typed in keeps the keyboard; with none left (its library ended) the window may
    // take it, and the keys of the typing are held from it all the same.
    const bool typingElsewhere =
        typing && focus && focus->window() != &window && focus->testAttribute(Qt::WA_InputMethodEnabled);
    window.setAttribute(Qt::WA_ShowWithoutActivating, typingElsewhere);
    // The window system reads this of the window itself, made by now.
    if (QWindow* handle = window.windowHandle())
        handle->setProperty("_q_showWithoutActivating", typingElsewhere);
    m_raisedUnderTyping.removeAll(&window);
    if (typing) m_raisedUnderTyping.append(&window);
}

void TDTypingGuard::p_windowHides(QWidget& window) {
    m_raisedUnderTyping.removeAll(&window);
    // Answered or closed while the person types: the keys typed on were not aimed at what comes next.
    if (p_isTyping()) m_keysTypedOn.close();
}

bool TDTypingGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!event) return false;
    if (isKeyTyped(*event)) {
        const bool goesOn = event->type() == QEvent::ShortcutOverride ? p_isTyping() : p_keyGoesOnTyping();
        if (p_holdsKey(watched, goesOn)) {
            // Accepted, a key's override check keeps the shortcuts from taking it.
            event->accept();
            return true;
        }
    } else if (isPointerPress(*event)) {
        // A click on the window is the person going to it.
        if (QWidget* window = windowOf(watched)) m_raisedUnderTyping.removeAll(window);
    } else if (event->type() == QEvent::Show && isRaisedOnItsOwn(watched)) {
        p_windowShows(*static_cast<QWidget*>(watched));
    } else if (event->type() == QEvent::Hide && isRaisedOnItsOwn(watched)) {
        p_windowHides(*static_cast<QWidget*>(watched));
    }
    return QObject::eventFilter(watched, event);
}
