#pragma once

#include <QPoint>

#include <functional>
#include <optional>

class QMouseEvent;
class QWidget;
class QWindow;

// Moves a frameless window by its background: pressed, dragged with the left button, released.
// Where the window system moves windows itself (Wayland allows nothing else), it takes the drag, but
// only once the pointer has gone the drag distance: asked on the press alone, it grabs the pointer for a
// move that never comes and can leave the window deaf to keys.
class TDWindowBackgroundDrag {
public:
    // Asks the window system to move the window with the pointer; false where it cannot.
    using SystemMove = std::function<bool(QWindow&)>;

    // Each returns whether the event was the drag's (and accepted it).
    bool press(QWidget& window, QMouseEvent* event);
    bool move(QWidget& window, QMouseEvent* event);
    bool release(QMouseEvent* event);

    // Tests put a recorder in the window system's place.
    void setSystemMove(SystemMove systemMove) { m_systemMove = std::move(systemMove); }

private:
    SystemMove m_systemMove;
    std::optional<QPoint> m_startMouse;
    QPoint m_startOrigin;
    bool m_dragging = false;
};
