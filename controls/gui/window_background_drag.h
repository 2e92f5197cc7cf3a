#pragma once

#include <QPoint>

#include <functional>
#include <optional>

class QMouseEvent;
class QWidget;
class QWindow;

// Moves a frameless window by its background: pressed, dragged with the left button, released. Nothing
// moves before the pointer has gone the drag distance, so a click leaves the window where it is.
// Where the program may place its windows, it moves the window itself: to where the window stood at the
// press, plus how far the pointer has gone since on the screen, so a move handled late still puts the
// window where the pointer is. An X11 window manager asked to move it starts from wherever the pointer
// is when the late request comes, and, asked after the button went up, keeps the window on the pointer.
// Only where the window system alone places windows (Wayland) does it take the drag, and not on the
// press: asked then, it grabs the pointer for a move that never comes and can leave the window deaf to keys.
class TDWindowBackgroundDrag {
public:
    // Asks the window system to move the window with the pointer; false where it does not.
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
