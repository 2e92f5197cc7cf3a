/*
 * Draws and handles input for three small widgets of the timer panel: the grip, the buttons and
 * the task checkbox. Dragging the grip resizes the whole window from a fixed top-left corner.
 * Buttons and the checkbox emit clicked, either from a left click that ends inside them or from a
 * key that TDPressesFocusedControl accepts while they have focus. Every state change (hover,
 * press, focus, glyph, task) calls update(), and paintEvent draws from those fields alone.
 */
#include "auxiliary/gui/timer_window_controls.h"

#include "controls/gui/accessible_role.h"
#include "controls/gui/keyboard_focus.h"
#include "model/task.h"
#include "taskviews/gui/task_checkbox_cell.h"
#include "taskviews/task_checkbox_look.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// --- The grip

TDTimerWindowResizeHandle::TDTimerWindowResizeHandle(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeHorCursor);
}

// Draws four one-pixel columns in a 4×12 box centred in the widget, dark at even offsets and light
// at odd ones. For a 10×20 grip the box starts at (3,4), so x=3 and 5 are dark and x=4 and 6 are
// light.
void TDTimerWindowResizeHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect grip((width() - 4) / 2, (height() - 12) / 2, 4, 12);
    for (int x = grip.left(); x <= grip.right(); ++x)
        painter.fillRect(QRect(x, grip.top(), 1, grip.height()),
                         (x - grip.left()) % 2 == 0 ? QColor(0, 0, 0, 153) : QColor(255, 255, 255, 102));
}

// The press records the window's frame and the global x position. Each move is then measured from
// this fixed start, so rounding errors do not build up over a drag.
void TDTimerWindowResizeHandle::mousePressEvent(QMouseEvent* event) {
    // Buttons other than the left one go to the base class and start no drag.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_startFrame = window()->geometry();
    m_startX = qRound(event->globalPosition().x());
    m_dragging = true;
    event->accept();
}

void TDTimerWindowResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    // The new width is the start width plus the horizontal travel, and never less than the
    // window's minimum. For example, with a start width of 300, a press at x=1000, a move to x=900
    // and a minimum of 250, the result is max(250, 200) = 250.
    const int width = std::max(window()->minimumWidth(),
                               m_startFrame.width() + qRound(event->globalPosition().x()) - m_startX);
    // The top-left corner and the height stay as they were at the press, so only the right edge
    // follows the pointer.
    window()->setGeometry(QRect(m_startFrame.topLeft(), QSize(width, m_startFrame.height())));
    event->accept();
}

void TDTimerWindowResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    event->accept();
}

// A double click ends any drag first, so moves that follow it do not resize the window before the
// double click's toggle takes effect.
void TDTimerWindowResizeHandle::mouseDoubleClickEvent(QMouseEvent* event) {
    m_dragging = false;
    event->accept();
    Q_EMIT doubleClicked();
}

// --- The buttons

TDTimerButton::TDTimerButton(Glyph glyph, QWidget* parent) : QWidget(parent), m_glyph(glyph) {
    setCursor(Qt::ArrowCursor);
    // Reached with Tab like any button; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    // Screen readers announce the widget as a button. click() is Q_INVOKABLE, so they can also
    // press it.
    TDSetAccessibleRole(this, QAccessible::Button);
}

void TDTimerButton::keyPressEvent(QKeyEvent* event) {
    // Keys that TDPressesFocusedControl rejects go to QWidget, which ignores them, so they pass up
    // to the panel (for Space and Esc there).
    if (!TDPressesFocusedControl(*event)) return QWidget::keyPressEvent(event);
    event->accept();
    click();
}

// The repaint draws or removes the focus ring that paintEvent adds while the button has focus.
void TDTimerButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TDTimerButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TDTimerButton::setGlyph(Glyph glyph) {
    m_glyph = glyph;
    update();
}

void TDTimerButton::click() {
    Q_EMIT clicked();
}

void TDTimerButton::mousePressEvent(QMouseEvent* event) {
    // Any button's press is accepted, so it does not reach the widgets underneath. Only a left
    // press arms the button.
    m_pressed = event->button() == Qt::LeftButton;
    update();
    event->accept();
}

void TDTimerButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool inside = rect().contains(event->position().toPoint());
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    event->accept();
    // The button fires only when the press was a left one and the release is a left one inside the
    // bounds. Dragging off the button before letting go cancels the click.
    if (wasPressed && inside && event->button() == Qt::LeftButton) click();
}

void TDTimerButton::enterEvent(QEnterEvent*) {
    m_hovered = true;
    update();
}

void TDTimerButton::leaveEvent(QEvent*) {
    m_hovered = false;
    update();
}

void TDTimerButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel strokes on pixel centres. The extra pixel at the
    // bottom leaves room for the light line drawn one pixel lower.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    // When pressed, the gradient runs dark to lighter instead of light to dark, so the button
    // looks pushed in.
    fill.setColorAt(0, m_pressed ? QColor(0x22, 0x22, 0x23) : QColor(0x4a, 0x4a, 0x4c));
    fill.setColorAt(1, m_pressed ? QColor(0x36, 0x36, 0x38) : QColor(0x2a, 0x2a, 0x2b));
    // A light line under the button sets it into the panel.
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.drawRoundedRect(box.translated(0, 1), 4, 4);
    painter.setPen(QPen(QColor(0, 0, 0, 180), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4);
    if (hasFocus()) TDDrawFocusRing(painter, box, palette());

    // The glyphs are laid out around the centre of the box. For example, the pause bars are 3 wide
    // and 10 tall with a 2-pixel gap around the centre, and the stop square is 9×9.
    const QColor ink = m_hovered ? Qt::white : QColor(0xdd, 0xdd, 0xdd);
    const QPointF c = box.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    switch (m_glyph) {
        case Glyph::Pause:
            painter.drawRect(QRectF(c.x() - 4, c.y() - 5, 3, 10));
            painter.drawRect(QRectF(c.x() + 1, c.y() - 5, 3, 10));
            break;
        case Glyph::Play: {
            QPainterPath play;
            play.moveTo(c.x() - 4, c.y() - 5.5);
            play.lineTo(c.x() + 5, c.y());
            play.lineTo(c.x() - 4, c.y() + 5.5);
            play.closeSubpath();
            painter.drawPath(play);
            break;
        }
        case Glyph::Stop:
            painter.drawRect(QRectF(c.x() - 4.5, c.y() - 4.5, 9, 9));
            break;
        case Glyph::Reveal: {
            // A magnifier: the task is shown in the main window.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ink, 1.6));
            painter.drawEllipse(QPointF(c.x() - 1.5, c.y() - 1.5), 3.5, 3.5);
            painter.drawLine(QPointF(c.x() + 1, c.y() + 1), QPointF(c.x() + 4.5, c.y() + 4.5));
            break;
        }
    }
}

// --- The checkbox

TDTimerCheckbox::TDTimerCheckbox(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    TDSetAccessibleRole(this, QAccessible::CheckBox);
}

// Without a task the box reads as unchecked.
bool TDTimerCheckbox::isChecked() const {
    return m_task && m_task->isCompleted();
}

// Only the pointer is kept. Callers must reset it with setTask before the task goes away, since
// paintEvent dereferences it.
void TDTimerCheckbox::setTask(TDTask* task) {
    m_task = task;
    update();
}

void TDTimerCheckbox::click() {
    Q_EMIT clicked();
}

// Accepting the press makes Qt send the matching release to this widget, where the click is
// decided.
void TDTimerCheckbox::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void TDTimerCheckbox::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A click that starts elsewhere still fires if it is released here with the left button; no
    // pressed state is tracked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

void TDTimerCheckbox::enterEvent(QEnterEvent*) {
    m_hovered = true;
    update();
}

void TDTimerCheckbox::leaveEvent(QEvent*) {
    m_hovered = false;
    update();
}

void TDTimerCheckbox::paintEvent(QPaintEvent*) {
    // Without a task nothing is drawn, not even the focus ring.
    if (!m_task) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the icons of a timed or past due task give way to the box under the pointer.
    const bool tracked = m_hovered && (m_task->isPastDue() || m_task->isTiming());
    TDTaskCheckboxCell::draw(
        painter, QRectF(rect()),
        TDTaskCheckboxLookFor(m_task->checkboxState(), m_task->isRecurring(), tracked, true, false));
    if (hasFocus()) TDDrawFocusRing(painter, QRectF(rect()), palette());
}

void TDTimerCheckbox::keyPressEvent(QKeyEvent* event) {
    if (!TDPressesFocusedControl(*event)) return QWidget::keyPressEvent(event);
    event->accept();
    click();
}

void TDTimerCheckbox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TDTimerCheckbox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}
