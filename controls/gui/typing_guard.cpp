#include "controls/gui/typing_guard.h"

#include "controls/gui/pop_ups.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

const char* const kRaisedOnItsOwn = "ordelloRaisedOnItsOwn";
const char* const kShownAt = "ordelloShownOnItsOwnAt";
constexpr qint64 kQuietMilliseconds = 1000;
// How soon after a window comes up a person can answer it: a quarter of a second to see that
// something came, as much again and more to take in what it asks and choose a key. A key typed sooner
// was decided before the window could be seen, and belongs to the typing it follows. Three quarters of
// a second, for a person who resumes typing after a thinking pause of a second and a half: the window
// that waited for a second's pause came up half a second before the next key.
constexpr qint64 kReactionMilliseconds = 750;
// An event whose time says it waited longer than this is on a clock of its own.
constexpr qint64 kLongestStallMilliseconds = 60000;
constexpr int kPauseCheckMilliseconds = 50;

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

bool isTextField(const QWidget* widget) {
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

// Text typed into a text field, as a person writes a title or a note.
bool isTextTyped(const QEvent& event, const QObject* receiver) {
    return isTextField(qobject_cast<const QWidget*>(receiver)) && isPrintable(event);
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

// Asks the guard on the application, whichever it is, to wait for a pause.
class PauseRequest final : public QEvent {
public:
    explicit PauseRequest(QWidget* over) : QEvent(type()), over(over) {}
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    QPointer<QWidget> over;
};

// Asks the guard on the application to bring a window forward on its own.
class BringForwardRequest final : public QEvent {
public:
    explicit BringForwardRequest(QWidget& window) : QEvent(type()), window(&window) {}
    static QEvent::Type type() {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    QPointer<QWidget> window;
    bool handled = false;
};

// Shows the window without the keyboard: the window system reads this of the window as it maps it.
void showWithoutActivating(QWidget& window, bool without) {
    window.setAttribute(Qt::WA_ShowWithoutActivating, without);
    if (QWindow* handle = window.windowHandle()) handle->setProperty("_q_showWithoutActivating", without);
}

// Shown, raised and given the keyboard; a menu left open would keep every key.
void bringForwardWithTheKeyboard(QWidget& window) {
    TDClosePopUps();
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

void TDBringForwardOnItsOwn(QWidget& window) {
    BringForwardRequest request(window);
    if (QCoreApplication* application = QCoreApplication::instance())
        QCoreApplication::sendEvent(application, &request);
    if (!request.handled) bringForwardWithTheKeyboard(window);
}

void TDMarkRaisedOnItsOwn(QWidget& window) {
    window.setProperty(kRaisedOnItsOwn, true);
}

void TDWaitForAPauseInTyping(QWidget* over) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    PauseRequest request(over);
    QCoreApplication::sendEvent(application, &request);
}

TDTypingGuard::TDTypingGuard(TDTypingGate::Clock clock)
    : m_clock(clock), m_keysWentNowhere([] { QApplication::beep(); }), m_keysTypedOn(clock) {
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
    // The editing typed in ended: no field of that typing is there any more.
    p_holdKeysTypedOn(nullptr);
}

void TDTypingGuard::p_holdKeysTypedOn(QWidget* fieldStillThere) {
    m_keysTypedOn.close();
    m_heldTypingWasFor = fieldStillThere;
}

bool TDTypingGuard::isTypingText() const {
    return m_lastKey >= 0 && m_clock() - m_lastKey < kQuietMilliseconds &&
           isTextField(QApplication::focusWidget());
}

void TDTypingGuard::waitForAPauseInTyping(QWidget* over) {
    const QWidget* focus = QApplication::focusWidget();
    // Only a text field the window would block: one in the window it is raised over, or in any window
    // when it is raised over none.
    if (!isTextField(focus) || (over && focus->window() != over->window())) return;
    // Keys that queued up while the main thread was busy are that typing: they reach the text field,
    // with the time they were typed, before anything is decided.
    QCoreApplication::processEvents();
    if (!isTypingText()) return;
    QPointer<QWidget> overWindow = over ? over->window() : nullptr;
    const bool overAWindow = over != nullptr;
    QEventLoop loop;
    QTimer check;
    const bool wasWaiting = m_waiting;
    m_waiting = true;
    m_pressedWhileWaiting = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const bool typing = m_lastKey >= 0 && m_clock() - m_lastKey < kQuietMilliseconds;
        if (!typing || m_pressedWhileWaiting || (overAWindow && !overWindow)) loop.quit();
    });
    check.start(kPauseCheckMilliseconds);
    loop.exec();
    m_waiting = wasWaiting;
}

// The time the event was typed, on the guard's clock: the window system's time of the event moved onto
// that clock, or now for an event without one.
qint64 TDTypingGuard::p_typedAt(const QEvent& event) {
    const qint64 now = m_clock();
    if (!event.isInputEvent()) return now;
    const quint64 time = static_cast<const QInputEvent&>(event).timestamp();
    if (time == 0) return now;
    // A clock that goes back is another source of events: its offset is read afresh.
    if (time < m_lastEventTime) m_eventClockOffset.reset();
    m_lastEventTime = time;
    const qint64 lag = now - static_cast<qint64>(time);
    if (!m_eventClockOffset || lag < *m_eventClockOffset) m_eventClockOffset = lag;
    return std::clamp(static_cast<qint64>(time) + *m_eventClockOffset, now - kLongestStallMilliseconds, now);
}

void TDTypingGuard::p_keyWentNowhere() {
    if (m_toldOfThisRun) return;
    m_toldOfThisRun = true;
    if (m_keysWentNowhere) m_keysWentNowhere();
}

// Sends a copy of the key to the text field it was typed for; false when no such field remains.
bool TDTypingGuard::p_handOn(QEvent& event, QWidget* field) {
    // Its override check is not handed on: the key goes to the field itself, past the shortcuts.
    if (event.type() == QEvent::ShortcutOverride) {
        event.accept();
        return true;
    }
    if (!field || !field->isVisible() || !field->isEnabled()) return false;
    const std::unique_ptr<QEvent> copy(event.clone());
    m_handingOn = true;
    QCoreApplication::sendEvent(field, copy.get());
    m_handingOn = false;
    return true;
}

// Notes when the key was typed and where it went; whether it goes on the typing before it.
bool TDTypingGuard::p_countKey(QObject* watched, const QEvent& event) {
    const qint64 typedAt = p_typedAt(event);
    m_keyTypedAt = typedAt;
    const bool goesOn = m_lastKey >= 0 && typedAt - m_lastKey < kQuietMilliseconds;
    // A key's override check comes first and is no key of its own; the key then passes the window and
    // the widgets up from the focus one by one, the same event each time.
    if (event.type() == QEvent::ShortcutOverride) return goesOn;
    if (&event != m_countedKey) {
        m_countedKey = &event;
        m_lastKeyWentOn = goesOn;
        m_lastKey = typedAt;
        m_lastKeyWasText = false;
        m_lastKeyWasPrintable = isPrintable(event);
    }
    if (isTextTyped(event, watched)) {
        m_lastKeyWasText = true;
        m_typedInto = static_cast<QWidget*>(watched);
    }
    if (QWidget* window = windowOf(watched)) m_lastKeyWindow = window;
    return m_lastKeyWentOn;
}

// Whether the key goes to the text field the held typing was in, still open with the keyboard: what a
// person types for a field that is there is never thrown away.
bool TDTypingGuard::p_goesToTheHeldTypingsField(QObject* watched) const {
    QWidget* field = m_heldTypingWasFor;
    if (!field || !field->isVisible() || !field->isEnabled() || QApplication::focusWidget() != field)
        return false;
    // The window system's window hands the key on to its focus widget.
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget ? widget == field : watched == field->window()->windowHandle();
}

// Whether the key was typed before a person could have seen the window it reached come up.
bool TDTypingGuard::p_typedBeforeItCouldBeSeen(const QWidget& window) const {
    const QVariant shownAt = window.property(kShownAt);
    return shownAt.isValid() && m_keyTypedAt - shownAt.toLongLong() < kReactionMilliseconds;
}

bool TDTypingGuard::p_holdsKey(QObject* watched, QEvent& event, bool goesOn) {
    QWidget* window = windowOf(watched);
    const bool press = event.type() != QEvent::ShortcutOverride;
    if (!p_goesToTheHeldTypingsField(watched) &&
        (press ? m_keysTypedOn.holdsKey() : m_keysTypedOn.isHolding())) {
        if (press) p_keyWentNowhere();
        return true;
    }
    m_raisedUnderTyping.removeAll(nullptr);
    m_raisedUnderKeys.removeAll(nullptr);
    // Typed before a window raised on its own showed, and read only after it (the main thread was held
    // meanwhile), a key was aimed at what stood there before: never at the window.
    const QVariant shownAt = window && isRaisedOnItsOwn(window) ? window->property(kShownAt) : QVariant();
    if (shownAt.isValid() && p_typedAt(event) < shownAt.toLongLong()) {
        if (!m_raisedUnderTyping.contains(window)) m_raisedUnderTyping.append(window);
        if (!p_handOn(event, m_typedInto && m_typedInto->window() != window ? m_typedInto.data() : nullptr) &&
            press)
            p_keyWentNowhere();
        return true;
    }
    // A key typed the moment the window came up, with no text typed before it, was decided before the
    // window could be seen all the same: it, and the keys typed on from it, go nowhere.
    if (window && isRaisedOnItsOwn(window) && !m_raisedUnderTyping.contains(window) &&
        !m_raisedUnderKeys.contains(window) && p_typedBeforeItCouldBeSeen(*window))
        m_raisedUnderKeys.append(window);
    const bool underKeys = window && m_raisedUnderKeys.contains(window);
    const bool underTyping = underKeys || (window && m_raisedUnderTyping.contains(window));
    // A pause: the person turns to the window now, and the key is theirs for it, unless it came too soon
    // after the window for them to have seen it.
    const bool thePersons = !underTyping || (!goesOn && !p_typedBeforeItCouldBeSeen(*window));
    if (thePersons) {
        if (press) {
            if (underTyping) p_forgetCameUpUnder(window);
            m_toldOfThisRun = false;
        }
        return false;
    }
    // A key of the typing the window came under: it goes on into the text field it was typed for.
    QWidget* field =
        !underKeys && m_typedInto && m_typedInto->window() != window ? m_typedInto.data() : nullptr;
    if (p_handOn(event, field))
        m_lastKeyWasText = m_lastKeyWasText || (press && isPrintable(event));
    else
        p_keyWentNowhere();
    return true;
}

void TDTypingGuard::p_bringForward(QWidget& window) {
    QWidget* focus = QApplication::focusWidget();
    if (!isTextField(focus) || focus->window() == &window) return bringForwardWithTheKeyboard(window);
    // A text field of another window keeps the keyboard, as for a window raised on its own.
    if (!window.isVisible()) {
        showWithoutActivating(window, true);
        window.show();
        showWithoutActivating(window, false);
    }
    window.raise();
    p_cameUp(window, focus->window());
    m_keyboardGoesBackOnlyWhileTyping = true;
}

// The window came up on its own, `keepsTheKeyboard` (if any) keeping the keyboard from it.
void TDTypingGuard::p_cameUp(QWidget& window, QWidget* keepsTheKeyboard) {
    window.setProperty(kShownAt, m_clock());
    // Should the window system give it the keyboard all the same, it goes back once.
    p_keyboardIsBack();
    if (keepsTheKeyboard) {
        m_keyboardGoesBackFrom = &window;
        m_keyboardGoesBackTo = keepsTheKeyboard;
    }
    p_forgetCameUpUnder(&window);
    // Raised while text is typed, or in a pause of it (the second a window waits for, and the reaction
    // time after): the keys of that typing are not for it.
    if (m_lastKeyWasText && m_clock() - m_lastKey < kQuietMilliseconds + kReactionMilliseconds)
        m_raisedUnderTyping.append(&window);
}

void TDTypingGuard::p_windowShows(QWidget& window) {
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* over = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    // A text field open in another window than the one it is raised over keeps the keyboard: the
    // window waits there for the person. A window modal to the whole program blocks that field too: it
    // waited for a pause in the typing before it showed, and takes the keyboard.
    const bool textElsewhere = focus && focus->window() != &window && focus->window() != over &&
                               isTextField(focus) && window.windowModality() != Qt::ApplicationModal;
    if (textElsewhere || window.testAttribute(Qt::WA_ShowWithoutActivating))
        showWithoutActivating(window, textElsewhere);
    p_cameUp(window, textElsewhere ? focus->window() : nullptr);
}

void TDTypingGuard::p_forgetCameUpUnder(QWidget* window) {
    m_raisedUnderTyping.removeAll(window);
    m_raisedUnderKeys.removeAll(window);
}

void TDTypingGuard::p_windowHides(QWidget& window) {
    p_forgetCameUpUnder(&window);
    if (&window == m_keyboardGoesBackFrom) p_keyboardIsBack();
    // Answered by a key of typing (a blank, a letter): the keys typed on after it were not aimed at
    // what comes next. Return or Escape is a person's answer. A window hidden on its way to showing
    // again (a new page) was answered by nothing.
    const QVariant shownAt = window.property(kShownAt);
    if (m_lastKeyWindow == &window && m_lastKeyWasPrintable && shownAt.isValid() &&
        m_lastKey >= shownAt.toLongLong() && m_clock() - m_lastKey < kQuietMilliseconds)
        p_holdKeysTypedOn(m_typedInto);
}

// A key that reaches the raised window while the keyboard goes back from it goes on to the text field it
// was typed for, as if the window system had never moved the keyboard: nothing typed is lost or answers
// the window.
bool TDTypingGuard::p_handsOnKey(QObject* watched, QEvent& event) {
    const bool key = isKeyTyped(event) || event.type() == QEvent::KeyRelease;
    if (!key || !m_keyboardGoingBack || !m_keyboardGoesBackTo || !m_keyboardGoesBackTo->isVisible())
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_keyboardGoesBackFrom) return false;
    if (p_handOn(event, m_keyboardGoesBackTo->focusWidget()))
        m_lastKeyWasText = m_lastKeyWasText || isPrintable(event);
    else if (event.type() == QEvent::KeyPress)
        p_keyWentNowhere();
    return true;
}

void TDTypingGuard::p_keyboardIsBack() {
    m_keyboardGoingBack = false;
    m_keyboardGoesBackOnlyWhileTyping = false;
    m_keyboardGoesBackFrom = nullptr;
    m_keyboardGoesBackTo = nullptr;
}

bool TDTypingGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!event || m_handingOn) return false;
    if (event->type() == PauseRequest::type() && watched == QCoreApplication::instance()) {
        waitForAPauseInTyping(static_cast<PauseRequest*>(event)->over);
        return true;
    }
    if (event->type() == BringForwardRequest::type() && watched == QCoreApplication::instance()) {
        auto* request = static_cast<BringForwardRequest*>(event);
        if (request->window) p_bringForward(*request->window);
        request->handled = true;
        return true;
    }
    const bool goesOn = isKeyTyped(*event) && p_countKey(watched, *event);
    if (p_handsOnKey(watched, *event)) return true;
    if (event->type() == QEvent::KeyRelease) {
        // The next key may be made where this one was: it is a key of its own.
        m_countedKey = nullptr;
    } else if (isKeyTyped(*event)) {
        if (p_holdsKey(watched, *event, goesOn)) {
            // Accepted, a key's override check keeps the shortcuts from taking it.
            event->accept();
            return true;
        }
    } else if (isPointerPress(*event)) {
        if (m_waiting) m_pressedWhileWaiting = true;
        // A click on the window is the person going to it.
        if (QWidget* window = windowOf(watched)) {
            p_forgetCameUpUnder(window);
            if (window == m_keyboardGoesBackFrom) p_keyboardIsBack();
        }
    } else if (event->type() == QEvent::WindowActivate && watched == m_keyboardGoesBackFrom) {
        // Once: given the keyboard again, the window is the person's (the window system's switcher);
        // so it is when the text field's window went meanwhile. A window already up and only brought
        // forward is the person's once they stop typing: a click on it, say.
        const bool typing = m_lastKey >= 0 && m_clock() - m_lastKey < kQuietMilliseconds;
        if (m_keyboardGoingBack || !m_keyboardGoesBackTo || !m_keyboardGoesBackTo->isVisible() ||
            (m_keyboardGoesBackOnlyWhileTyping && !typing)) {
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
