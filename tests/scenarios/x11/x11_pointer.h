#pragma once

#include "tests/scenarios/x11/x11_state_limit.h"
#include "tests/support/test_environment.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPoint>

#include <cstdlib>
#include <cstring>

namespace scenario {

// A mouse on the X server: it moves the server's pointer and presses its buttons, so what lies under
// it (a window, a drag's target) learns of it through the window system, as from a person's hand. It
// also watches the program's windows for its buttons let go, so that a test waits for a click to have
// arrived rather than for a while.
class X11Pointer : private QObject, private QAbstractNativeEventFilter {
public:
    X11Pointer() : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        const char* const input = "XInputExtension";
        if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
                m_connection, xcb_query_extension(m_connection, uint16_t(std::strlen(input)), input),
                nullptr)) {
            m_inputOpcode = reply->present ? reply->major_opcode : 0;
            std::free(reply);
        }
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->installEventFilter(this);
            application->installNativeEventFilter(this);
        }
    }
    ~X11Pointer() override {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeNativeEventFilter(this);
            application->removeEventFilter(this);
        }
        xcb_disconnect(m_connection);
    }
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;

    // To that point of the screen.
    void moveTo(const QPoint& global) {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(global.x()),
                            int16_t(global.y()), 0);
        xcb_flush(m_connection);
    }
    // The left button, or another (3: the right one).
    void press(uint8_t which = 1) { button(XCB_BUTTON_PRESS, which); }
    void release(uint8_t which = 1) {
        ++m_releasesSent;
        button(XCB_BUTTON_RELEASE, which);
    }

    // Lets the event loop run until every button let go through this pointer has reached one of the
    // program's windows and been handled, however loaded the machine; false when one never came. The
    // count starts again from here.
    bool waitUntilTheClicksArrive() {
        const bool arrived =
            testsupport::spinUntil([this] { return m_releasesArrived >= m_releasesSent; }, kStateLimit);
        QCoreApplication::processEvents();
        m_releasesReceived = m_releasesArrived = m_releasesSent = 0;
        return arrived;
    }

    // As above, for a window that Qt keeps the clicks from (one under a modal message): every button let
    // go has reached the program's connection and been handled.
    bool waitUntilTheClicksReachTheProgram() {
        const bool arrived =
            testsupport::spinUntil([this] { return m_releasesReceived >= m_releasesSent; }, kStateLimit);
        QCoreApplication::processEvents();
        m_releasesReceived = m_releasesArrived = m_releasesSent = 0;
        return arrived;
    }

    // Whether a client holds the pointer now, as a window manager does through a move it runs: a grab of
    // this pointer's own is refused then.
    bool isHeld() {
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
            m_connection,
            xcb_grab_pointer(m_connection, 0, m_root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                             XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        std::free(reply);
        if (grabbed) {
            xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
        }
        return held;
    }

private:
    // A release reaches the window first, then the widgets under it: counted once, at the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType()) ++m_releasesArrived;
        return false;
    }

    // The X input extension's button release (Qt asks for those), or the core one.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int kind = event->response_type & 0x7f;
        constexpr uint16_t kInputButtonRelease = 5;
        if (kind == XCB_BUTTON_RELEASE) ++m_releasesReceived;
        if (kind == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (m_inputOpcode && generic->extension == m_inputOpcode &&
                generic->event_type == kInputButtonRelease)
                ++m_releasesReceived;
        }
        return false;
    }

    void button(uint8_t type, uint8_t which) {
        xcb_test_fake_input(m_connection, type, which, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    int m_releasesSent = 0;
    int m_releasesArrived = 0;
    int m_releasesReceived = 0;
    uint8_t m_inputOpcode = 0;
};

}  // namespace scenario
