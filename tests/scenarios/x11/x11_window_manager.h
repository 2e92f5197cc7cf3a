#pragma once

#include "tests/scenarios/x11/x11_state_limit.h"
#include "tests/support/test_environment.h"

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace scenario {

// A window manager (openbox) on the test's X server, as a desktop has one: it frames, stacks and
// focuses the windows. It ends with this object.
class X11WindowManager {
public:
    X11WindowManager() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection)) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_check = internAtom("_NET_SUPPORTING_WM_CHECK");
    }
    ~X11WindowManager() {
        stop();
        xcb_disconnect(m_connection);
    }
    X11WindowManager(const X11WindowManager&) = delete;
    X11WindowManager& operator=(const X11WindowManager&) = delete;

    static bool isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(); }

    // Starts it and waits until it manages the screen; false, with what it said, when it never does.
    bool start(QString* said) {
        if (!m_root) {
            *said = QStringLiteral("no X server to connect to");
            return false;
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (testsupport::spinUntil([this] { return manages() || m_process.state() == QProcess::NotRunning; },
                                   kStateLimit) &&
            manages())
            return true;
        *said = QString::fromLocal8Bit(m_process.readAll());
        return false;
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Whether a window manager runs: the root names a window of its own that names itself again. A
    // manager that ended leaves the root's name behind, but its window is gone.
    bool manages() const {
        const xcb_window_t named = windowProperty(m_root, m_check);
        return named != XCB_NONE && windowProperty(named, m_check) == named;
    }

    // The widget's window as the screen holds it: the manager's frame around it, or the window itself
    // where it has none (a menu, a window shown before the manager came).
    xcb_window_t screenWindowOf(const QWidget& widget) const {
        xcb_window_t window = xcb_window_t(widget.winId());
        for (;;) {
            const xcb_window_t parent = parentOf(window);
            if (parent == XCB_NONE || parent == m_root) return parent == XCB_NONE ? XCB_NONE : window;
            window = parent;
        }
    }
    // Where the screen holds the widget's window: the top left of the manager's frame, or of the window
    // itself where it has none.
    QPoint positionOf(const QWidget& widget) const {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
            m_connection, xcb_get_geometry(m_connection, screenWindowOf(widget)), nullptr);
        const QPoint position = geometry ? QPoint(geometry->x, geometry->y) : QPoint();
        std::free(geometry);
        return position;
    }
    bool isFramed(const QWidget& widget) const {
        const xcb_window_t onScreen = screenWindowOf(widget);
        return onScreen != XCB_NONE && onScreen != xcb_window_t(widget.winId());
    }

    // Whether the first widget's window is drawn above the second's: later in the root's children, which
    // the server keeps from the bottom up.
    bool isAbove(const QWidget& upper, const QWidget& lower) const {
        const xcb_window_t top = screenWindowOf(upper);
        const xcb_window_t bottom = screenWindowOf(lower);
        int topPlace = -1;
        int bottomPlace = -1;
        const std::vector<xcb_window_t> stack = childrenOf(m_root);
        for (int place = 0; place < int(stack.size()); ++place) {
            if (stack[size_t(place)] == top) topPlace = place;
            if (stack[size_t(place)] == bottom) bottomPlace = place;
        }
        return topPlace >= 0 && bottomPlace >= 0 && topPlace > bottomPlace;
    }

private:
    xcb_atom_t internAtom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return atom;
    }

    xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property) const {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        xcb_window_t value = XCB_NONE;
        if (reply && xcb_get_property_value_length(reply) == sizeof(xcb_window_t))
            std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
        std::free(reply);
        return value;
    }

    // The window's parent, or none when the window is gone.
    xcb_window_t parentOf(xcb_window_t window) const {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        const xcb_window_t parent = tree ? tree->parent : XCB_NONE;
        std::free(tree);
        return parent;
    }

    // The window's children, bottom first.
    std::vector<xcb_window_t> childrenOf(xcb_window_t window) const {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        std::vector<xcb_window_t> children;
        if (tree) {
            const xcb_window_t* first = xcb_query_tree_children(tree);
            children.assign(first, first + xcb_query_tree_children_length(tree));
        }
        std::free(tree);
        return children;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_check = XCB_ATOM_NONE;
    QProcess m_process;
};

}  // namespace scenario
