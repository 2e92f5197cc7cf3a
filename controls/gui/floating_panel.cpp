/*
 * Keeps a frameless tool window either above the other windows or among them by switching its
 * stays-on-top flag, and, while it is a floating panel, follows the top bar through the shown and
 * hidden signals of a TDMenuBarEvents object. setFloatingPanel drops both old connections before
 * it makes new ones, so repeated calls never leave duplicate handlers. Each flag change re-shows
 * the panel if it was visible. Presses that no child takes go to the background drag helper, and a
 * plain Esc calls cancelOperation.
 */
#include "controls/gui/floating_panel.h"

#include "controls/menu_bar_events.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

// Walks every top-level widget of the application. Only visible panels whose stays-on-top flag is
// set right now count, so a floating panel that has dropped while the top bar is hidden does not.
bool TDAnyFloatingPanelShown() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (const auto* panel = qobject_cast<const TDFloatingPanel*>(window);
            panel && panel->isVisible() && panel->windowLevel() == TDFloatingPanel::WindowLevel::Floating)
            return true;
    return false;
}

TDFloatingPanel::TDFloatingPanel(QWidget* parent, TDMenuBarEvents* menuBarEvents)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_menuBarEvents(menuBarEvents) {
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TDFloatingPanel::setFloatingPanel(bool floating) {
    // Disconnecting an empty connection does nothing, so the first call is harmless, and a second
    // call with true does not connect the handlers twice.
    QObject::disconnect(m_shownHandler);
    QObject::disconnect(m_hiddenHandler);
    m_floatingPanel = floating;
    if (!floating) return makeNormalWindow();
    // The guarded pointer is null both when no reporter was given and once it has been destroyed;
    // in either case the panel simply floats.
    if (m_menuBarEvents) {
        m_shownHandler =
            connect(m_menuBarEvents, &TDMenuBarEvents::menuBarShown, this, &TDFloatingPanel::p_menuBarShown);
        m_hiddenHandler = connect(m_menuBarEvents, &TDMenuBarEvents::menuBarHidden, this,
                                  &TDFloatingPanel::p_menuBarHidden);
    }
    makeFloatingWindow();
}

void TDFloatingPanel::p_menuBarShown() {
    // While this handler is connected, m_floatingPanel is true, since setFloatingPanel disconnects
    // before it stores false; the check still keeps a non-floating panel from being lifted.
    m_floatingPanel ? makeFloatingWindow() : makeNormalWindow();
}

void TDFloatingPanel::p_menuBarHidden() {
    makeNormalWindow();
}

void TDFloatingPanel::makeFloatingWindow() {
    p_setStaysOnTop(true);
}

void TDFloatingPanel::makeNormalWindow() {
    p_setStaysOnTop(false);
}

TDFloatingPanel::WindowLevel TDFloatingPanel::windowLevel() const {
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? WindowLevel::Floating : WindowLevel::Normal;
}

void TDFloatingPanel::p_setStaysOnTop(bool onTop) {
    // Returns early when the flag already matches, so no native window is recreated and the panel
    // is not re-shown for nothing.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    // New window flags take a new native window, which starts hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) show();
}

void TDFloatingPanel::setCanBecomeKeyWindow(bool can) {
    // Same early return as p_setStaysOnTop: a flag change here would also recreate and re-show the
    // window.
    if (can == m_canBecomeKeyWindow) return;
    m_canBecomeKeyWindow = can;
    const bool shown = isVisible();
    // The window flag and the show attribute both follow the setting, so a panel allowed to take
    // the keyboard is also activated when shown.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, !can);
    setAttribute(Qt::WA_ShowWithoutActivating, !can);
    if (shown) show();
}

void TDFloatingPanel::cancelOperation() {
    close();
}

void TDFloatingPanel::keyPressEvent(QKeyEvent* event) {
    // Only Esc with no modifier other than the keypad one cancels; Esc with Shift, Ctrl or the
    // like goes to the base handler.
    if (event->key() != Qt::Key_Escape || event->modifiers() & ~Qt::KeypadModifier)
        return QWidget::keyPressEvent(event);
    event->accept();
    cancelOperation();
}

void TDFloatingPanel::mousePressEvent(QMouseEvent* event) {
    // The drag helper reports whether it took the event; if not, the default handling runs. Press
    // and move pass the panel, release only the event.
    if (!m_backgroundDrag.press(*this, event)) QWidget::mousePressEvent(event);
}

void TDFloatingPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!m_backgroundDrag.move(*this, event)) QWidget::mouseMoveEvent(event);
}

void TDFloatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_backgroundDrag.release(event)) QWidget::mouseReleaseEvent(event);
}
