#include "taskviews/gui/tasks_window.h"

#include "controls/gui/keyboard_focus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

TDTasksWindow::TDTasksWindow(QWidget* parent) : QMainWindow(parent) {
    connect(qApp, &QApplication::focusChanged, this, &TDTasksWindow::p_focusChanged);
    qApp->installEventFilter(this);
}

// QWidget's destructor closes the window, which moves the focus: by then this is no longer a tasks
// window and must not hear of it.
TDTasksWindow::~TDTasksWindow() {
    disconnect(qApp, nullptr, this, nullptr);
    qApp->removeEventFilter(this);
}

bool TDTasksWindow::makeFirstResponder(QWidget* responder) {
    QWidget* old = focusWidget();
    if (responder && (responder->window() != this || !responder->isEnabled())) return false;
    if (responder)
        responder->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
    // Focus already there sends no change: the delegate still hears of it.
    if (old == responder && m_delegate) m_delegate->windowDidSetFirstResponder(responder, false);
    return true;
}

void TDTasksWindow::p_focusChanged(QWidget* old, QWidget* now) {
    if (!m_delegate || !now || now->window() != this) return;
    m_delegate->windowDidSetFirstResponder(now, old != now);
}

bool TDTasksWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !m_delegate ||
        !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool ctrlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    // A text field keeps Ctrl+Shift+arrows for selecting by word; lists and the rest of the window leave
    // them to the tabs.
    const auto* receiver = static_cast<QWidget*>(watched);
    const bool arrowsForTabs = ctrlShift && (!receiver->testAttribute(Qt::WA_InputMethodEnabled) ||
                                             qobject_cast<const QAbstractItemView*>(receiver));
    const bool nextTab = (key->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) ||
                         (key->key() == Qt::Key_Right && arrowsForTabs);
    const bool previousTab =
        (key->key() == Qt::Key_Backtab && ctrlShift) || (key->key() == Qt::Key_Left && arrowsForTabs);
    if (!nextTab && !previousTab) return QMainWindow::eventFilter(watched, event);
    if (type == QEvent::KeyPress) m_delegate->keyDown(key);
    event->accept();
    return true;
}

bool TDTasksWindow::focusNextPrevChild(bool next) {
    return TDFocusNextKeyView(*this, next) || QMainWindow::focusNextPrevChild(next);
}

void TDTasksWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QMainWindow::mousePressEvent(event);
    activateWindow();
    event->accept();
    if (!isFullScreen()) m_backgroundDrag.press(*this, event);
}

void TDTasksWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!m_backgroundDrag.move(*this, event)) QMainWindow::mouseMoveEvent(event);
}

void TDTasksWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_backgroundDrag.release(event)) QMainWindow::mouseReleaseEvent(event);
}

void TDTasksWindow::makeFloatingWindow() {
    p_setStaysOnTop(true);
}

void TDTasksWindow::makeNormalWindow() {
    p_setStaysOnTop(false);
}

void TDTasksWindow::p_setStaysOnTop(bool onTop) {
    if (isFloatingWindow() == onTop) return;
    // New window flags take a new native window, which starts hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) show();
}
