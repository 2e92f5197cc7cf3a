#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QPoint>

namespace scenario {

// A mouse on the X server: it moves the server's pointer and presses its buttons, so what lies under
// it (a window, a drag's target) learns of it through the window system, as from a person's hand.
class X11Pointer {
public:
    X11Pointer() : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
    }
    ~X11Pointer() { xcb_disconnect(m_connection); }
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;

    // To that point of the screen.
    void moveTo(const QPoint& global) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(global.x()),
                            int16_t(global.y()), 0);
        xcb_flush(m_connection);
    }
    void press() { button(XCB_BUTTON_PRESS); }
    void release() { button(XCB_BUTTON_RELEASE); }

private:
    void button(uint8_t type) {
        xcb_test_fake_input(m_connection, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
};

}  // namespace scenario
