#include "app/library_end_input_guard.h"

#include "foundation/user_input_dropper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QThread>

#include <algorithm>

namespace {

// A key's press, its override check before the shortcuts, or text from an input method.
bool isKeyTyped(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride ||
           event.type() == QEvent::InputMethod;
}

bool isPointerPress(const QEvent& event) {
    return event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick ||
           event.type() == QEvent::TouchBegin || event.type() == QEvent::TabletPress;
}

}  // namespace

TDLibraryEndInputGuard::TDLibraryEndInputGuard(OutlivingTarget outliving, TDTypingGate::Clock clock)
    : m_outliving(std::move(outliving)), m_keysTypedOn(clock), m_anyKey(clock), m_clock(std::move(clock)) {
    if (!m_clock) {
        m_steady.start();
        m_clock = [this] { return m_steady.elapsed(); };
    }
}

qint64 TDLibraryEndInputGuard::p_typedAt(const QEvent& event) {
    const qint64 now = m_clock();
    if (!event.isInputEvent()) return now;
    const quint64 time = static_cast<const QInputEvent&>(event).timestamp();
    if (time == 0) return now;
    // A clock that goes back is another source of events: its offset is read afresh.
    if (time < m_lastEventTime) m_eventClockOffset.reset();
    m_lastEventTime = time;
    const qint64 lag = now - static_cast<qint64>(time);
    if (!m_eventClockOffset || lag < *m_eventClockOffset) m_eventClockOffset = lag;
    return std::min(static_cast<qint64>(time) + *m_eventClockOffset, now);
}

TDLibraryEndInputGuard::~TDLibraryEndInputGuard() {
    p_setPhase(Phase::Idle);
}

void TDLibraryEndInputGuard::libraryWillEnd(bool typing) {
    if (typing) m_keysTypedOn.close();
    m_loopLevel = QThread::currentThread()->loopLevel();
    p_setPhase(Phase::Ended);
}

void TDLibraryEndInputGuard::libraryDidShow() {
    if (m_phase != Phase::Ended) return;
    // The second of keys held starts as the library shows, for a person still typing.
    if (m_keysTypedOn.isHolding() || m_anyKey.isHolding()) {
        m_keysTypedOn.close();
        p_setPhase(Phase::Shown);
        return;
    }
    // Keys typed on may not have been read yet, the library's opening having held the event loop: the
    // next key's time tells whether it goes on from them.
    if (m_keysTypedOn.isClosed()) {
        p_setPhase(Phase::Shown);
        return;
    }
    p_setPhase(Phase::Idle);
}

void TDLibraryEndInputGuard::p_setPhase(Phase phase) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application && (phase == Phase::Idle) != (m_phase == Phase::Idle)) {
        if (phase == Phase::Idle)
            application->removeEventFilter(this);
        else
            application->installEventFilter(this);
    }
    m_phase = phase;
}

bool TDLibraryEndInputGuard::p_drops(const QObject* watched, const QEvent& event) {
    if (!TDUserInputDropper::isUserInput(event)) return false;
    if (QThread::currentThread()->loopLevel() > m_loopLevel) return false;
    const bool key = isKeyTyped(event);
    if (m_phase == Phase::Shown) {
        // A click in the library shown is the person looking and aiming: the keys after it are theirs.
        if (!key) {
            if (isPointerPress(event)) p_setPhase(Phase::Idle);
            return false;
        }
        if (m_keysTypedOn.holdsKey(p_typedAt(event))) return true;
        // A pause: the person types for the library shown.
        p_setPhase(Phase::Idle);
        return false;
    }
    const std::optional<qint64> typedAt = key ? std::optional(p_typedAt(event)) : std::nullopt;
    if (key) m_anyKey.close(typedAt);
    if (m_outliving && m_outliving(watched)) return key && m_keysTypedOn.holdsKey(typedAt);
    // A key typed now is typed on from here: once a library shows, the ones after it still go.
    if (key) m_keysTypedOn.close(typedAt);
    return true;
}

bool TDLibraryEndInputGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event && p_drops(watched, *event)) {
        // Accepted, a key's override check keeps the shortcuts from taking it.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
