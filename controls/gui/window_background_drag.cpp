/*
 * The three handlers share the press point and the window's origin at the press: press records
 * them, move waits for the drag distance and then either hands the drag to the window system or
 * moves the window itself, and release forgets the press.
 */
#include "controls/gui/window_background_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Wayland leaves a program no say in where its windows stand.
bool moveWhereOnlyTheWindowSystemPlacesWindows(QWindow& window) {
    // The && asks for a system move only under Wayland; elsewhere false lets the caller move the
    // window itself.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && window.startSystemMove();
}

}  // namespace

bool TDWindowBackgroundDrag::press(QWidget& window, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return false;
    event->accept();
    m_startMouse = event->globalPosition().toPoint();
    m_startOrigin = window.pos();
    m_dragging = false;
    return true;
}

bool TDWindowBackgroundDrag::move(QWidget& window, QMouseEvent* event) {
    if (!m_startMouse || !event->buttons().testFlag(Qt::LeftButton)) return false;
    event->accept();
    const QPoint moved = event->globalPosition().toPoint() - *m_startMouse;
    if (!m_dragging) {
        if (moved.manhattanLength() < QApplication::startDragDistance()) return true;
        m_dragging = true;
        QWindow* handle = window.windowHandle();
        const bool systemMoves =
            handle &&
            (m_systemMove ? m_systemMove(*handle) : moveWhereOnlyTheWindowSystemPlacesWindows(*handle));
        if (systemMoves) {
            // Without a press point, later moves and the release return false, leaving their
            // events to the window system.
            m_startMouse.reset();
            return true;
        }
    }
    window.move(m_startOrigin + moved);
    return true;
}

bool TDWindowBackgroundDrag::release(QMouseEvent* event) {
    if (!m_startMouse || event->button() != Qt::LeftButton) return false;
    m_startMouse.reset();
    m_dragging = false;
    event->accept();
    return true;
}
