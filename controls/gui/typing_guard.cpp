#include "controls/gui/typing_guard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

const char* const kRaisedOnItsOwn = "ordelloRaisedOnItsOwn";
const char* const kShownAt = "ordelloShownOnItsOwnAt";
constexpr qint64 kQuietMilliseconds = 1000;

bool isKeyTyped(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride ||
           event.type() == QEvent::InputMethod;
}

// A key that types text, a letter or a blank, as a person writes: no command key.
bool isPrintable(const QEvent& event) {
    if (event.type() == QEvent::InputMethod) return true;
    if (event.type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return !key.text().isEmpty() && key.text().at(0).isPrint();
}

// Text typed into a text field, as a person writes a title or a note.
bool isTextTyped(const QEvent& event, const QObject* receiver) {
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled) && isPrintable(event);
}

bool isPointerPress(const QEvent& event) {
    return event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick ||
           event.type() == QEvent::TouchBegin || event.type() == QEvent::TabletPress;
}

bool isRaisedOnItsOwn(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isWindow() && widget->property(kRaisedOnItsOwn).toBool();
}

// The window a key or click for the widget goes to; none for the window system's own window, which
// hands the same event on to the widget, where it is looked at again.
QWidget* windowOf(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget ? widget->window() : nullptr;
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

bool TDTypingGuard::p_holdsKey(QObject* watched, const QEvent& event) {
    const qint64 now = m_clock();
    const bool goesOn = m_lastKey >= 0 && now - m_lastKey < kQuietMilliseconds;
    QWidget* window = windowOf(watched);
    // A key's override check comes first and is no key of its own; the key then passes the window and
    // the widgets up from the focus one by one, the same event each time.
    const bool press = event.type() != QEvent::ShortcutOverride;
    if (press && &event != m_countedKey) {
        m_countedKey = &event;
        m_lastKeyWentOn = goesOn;
        m_lastKey = now;
        m_lastKeyWasText = false;
        m_lastKeyWasPrintable = isPrintable(event);
    }
    if (press) {
        m_lastKeyWasText = m_lastKeyWasText || isTextTyped(event, watched);
        if (window) m_lastKeyWindow = window;
    }
    if (press ? m_keysTypedOn.holdsKey() : m_keysTypedOn.isHolding()) return true;
    m_raisedUnderTyping.removeAll(nullptr);
    if (!window || !m_raisedUnderTyping.contains(window)) return false;
    // A pause: the person turns to the window now, and the key is theirs for it.
    if (!(press ? m_lastKeyWentOn : goesOn)) {
        if (press) m_raisedUnderTyping.removeAll(window);
        return false;
    }
    return true;
}

void TDTypingGuard::p_windowShows(QWidget& window) {
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* over = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    // A text field open in another window than the one it is raised over keeps the keyboard: the
    // window waits there for the person.
    const bool textElsewhere = focus && focus->window() != &window && focus->window() != over &&
                               focus->testAttribute(Qt::WA_InputMethodEnabled);
    if (textElsewhere || window.testAttribute(Qt::WA_ShowWithoutActivating)) {
        window.setAttribute(Qt::WA_ShowWithoutActivating, textElsewhere);
        // The window system reads this of the window itself, made by now.
        if (QWindow* handle = window.windowHandle())
            handle->setProperty("_q_showWithoutActivating", textElsewhere);
    }
    window.setProperty(kShownAt, m_clock());
    // Should the window system give it the keyboard all the same, it goes back once.
    p_keyboardIsBack();
    if (textElsewhere) {
        m_keyboardGoesBackFrom = &window;
        m_keyboardGoesBackTo = focus->window();
    }
    m_raisedUnderTyping.removeAll(&window);
    // Raised while text is typed: the keys of that typing are not for it.
    if (m_lastKeyWasText && m_clock() - m_lastKey < kQuietMilliseconds) m_raisedUnderTyping.append(&window);
}

void TDTypingGuard::p_windowHides(QWidget& window) {
    m_raisedUnderTyping.removeAll(&window);
    if (&window == m_keyboardGoesBackFrom) p_keyboardIsBack();
    // Answered by a key of typing (a blank, a letter): the keys typed on after it were not aimed at
    // what comes next. Return or Escape is a person's answer. A window hidden on its way to showing
    // again (a new page) was answered by nothing.
    const QVariant shownAt = window.property(kShownAt);
    if (m_lastKeyWindow == &window && m_lastKeyWasPrintable && shownAt.isValid() &&
        m_lastKey >= shownAt.toLongLong() && m_clock() - m_lastKey < kQuietMilliseconds)
        m_keysTypedOn.close();
}

// A key that reaches the raised window while the keyboard goes back from it goes on to the text field it
// was typed for, as if the window system had never moved the keyboard: nothing typed is lost or answers
// the window.
bool TDTypingGuard::p_handsOnKey(QObject* watched, QEvent& event) {
    const bool key = isKeyTyped(event) || event.type() == QEvent::KeyRelease;
    if (!key || !m_keyboardGoingBack || !m_keyboardGoesBackTo) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_keyboardGoesBackFrom) return false;
    // Its override check is not handed on: the key goes to the field itself, past the shortcuts.
    if (event.type() == QEvent::ShortcutOverride) {
        event.accept();
        return true;
    }
    if (QWidget* field = m_keyboardGoesBackTo->focusWidget()) {
        const std::unique_ptr<QEvent> copy(event.clone());
        m_handingOn = true;
        QCoreApplication::sendEvent(field, copy.get());
        m_handingOn = false;
    }
    return true;
}

void TDTypingGuard::p_keyboardIsBack() {
    m_keyboardGoingBack = false;
    m_keyboardGoesBackFrom = nullptr;
    m_keyboardGoesBackTo = nullptr;
}

bool TDTypingGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!event || m_handingOn) return false;
    if (p_handsOnKey(watched, *event)) return true;
    if (event->type() == QEvent::KeyRelease) {
        // The next key may be made where this one was: it is a key of its own.
        m_countedKey = nullptr;
    } else if (isKeyTyped(*event)) {
        if (p_holdsKey(watched, *event)) {
            // Accepted, a key's override check keeps the shortcuts from taking it.
            event->accept();
            return true;
        }
    } else if (isPointerPress(*event)) {
        // A click on the window is the person going to it.
        if (QWidget* window = windowOf(watched)) {
            m_raisedUnderTyping.removeAll(window);
            if (window == m_keyboardGoesBackFrom) p_keyboardIsBack();
        }
    } else if (event->type() == QEvent::WindowActivate && watched == m_keyboardGoesBackFrom) {
        // Once: given the keyboard again, the window is the person's (the window system's switcher).
        if (m_keyboardGoingBack || !m_keyboardGoesBackTo) {
            p_keyboardIsBack();
        } else {
            m_keyboardGoingBack = true;
            m_keyboardGoesBackTo->activateWindow();
        }
    } else if (event->type() == QEvent::WindowActivate && m_keyboardGoingBack &&
               watched == m_keyboardGoesBackTo) {
        p_keyboardIsBack();
    } else if (event->type() == QEvent::Show && isRaisedOnItsOwn(watched)) {
        p_windowShows(*static_cast<QWidget*>(watched));
    } else if (event->type() == QEvent::Hide && isRaisedOnItsOwn(watched)) {
        p_windowHides(*static_cast<QWidget*>(watched));
    }
    return QObject::eventFilter(watched, event);
}
