/*
 * Drops user input application-wide while an instance exists, through an application event filter
 * that compares the thread's event-loop depth with the depth recorded at construction.
 */
#include "foundation/user_input_dropper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

// With no application instance nothing is installed, and the destructor skips the removal too.
TDUserInputDropper::TDUserInputDropper() : m_loopLevel(QThread::currentThread()->loopLevel()) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

TDUserInputDropper::~TDUserInputDropper() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

bool TDUserInputDropper::isUserInput(const QEvent& event) {
    switch (event.type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
            return true;
        default:
            return false;
    }
}

bool TDUserInputDropper::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the event. Input is dropped in the loops running at construction and
    // one level deeper. Made at level 1, the filter drops input at levels 1 and 2 and lets it
    // through at level 3, as in a dialog's own loop.
    if (event && isUserInput(*event) && QThread::currentThread()->loopLevel() <= m_loopLevel + 1) return true;
    return QObject::eventFilter(watched, event);
}
