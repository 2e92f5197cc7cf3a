/*
 * Tells whether windows are composited by asking the X server whether the compositing manager
 * selection of the current screen has an owner, with the screen number read from DISPLAY.
 */
#include "platform/desktop/compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The screen of $DISPLAY (":0.1" is screen 1); 0 when it names none.
int screenOfDisplay() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    // A dot counts only after the last colon, so "a.b:0" names screen 0; ":0.1" gives 1, and a
    // suffix that is no number gives 0.
    if (dot < 0 || dot < colon) return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

}  // namespace

bool TDIsCompositing() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Without an X11 connection it answers true.
    if (!x11 || !x11->connection()) return true;
    xcb_connection_t* connection = x11->connection();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenOfDisplay());
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    // When the atom cannot be interned, no manager is assumed.
    if (!atom) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool held = owner && owner->owner != XCB_NONE;
    // The xcb replies are allocated with malloc and belong to the caller; freeing a null owner
    // reply does nothing.
    std::free(owner);
    std::free(atom);
    return held;
}
