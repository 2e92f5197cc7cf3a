/*
 * Paints the menu button and the column-footer button of a function bar on the shared band, and
 * opens the menu button's menu. The menu opens from the pressed signal, so a mouse press shows it
 * at once; exec blocks until the menu closes, and the button is then set up again by hand. Hover
 * is tracked in m_containsMouse so that an inactive window can draw the hovered button undimmed.
 * The footer button measures its own position in its window to decide whether to draw its
 * right-hand lines.
 */
#include "controls/gui/function_pop_up_button.h"

#include "controls/gui/function_bar.h"
#include "controls/gui/keyboard_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace {

const QColor kPressedShade = QColor::fromRgbF(0, 0, 0, 0.35);
const QColor kArrowHighlight = QColor::fromRgbF(1, 1, 1, 0.6);
// Room the resize corner keeps free at the window's right edge.
constexpr int kResizeCornerWidth = 20;

// Shared by both buttons: the cached band stretched over bounds, with a 35 % black shade while
// pressed.
void drawBand(QPainter& painter, const QRect& bounds, bool pressed) {
    painter.drawImage(bounds, TDFunctionBarGradientImage());
    if (pressed) painter.fillRect(bounds, kPressedShade);
}

}  // namespace

TDFunctionPopUpButton::TDFunctionPopUpButton(QWidget* parent) : QAbstractButton(parent) {
    // Reached with Tab; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(TDFunctionBar::kHeight);
    setAttribute(Qt::WA_Hover);
    // Connected to pressed rather than clicked, so the menu opens on the press, not after the
    // release.
    connect(this, &QAbstractButton::pressed, this, &TDFunctionPopUpButton::p_showMenu);
}

QSize TDFunctionPopUpButton::sizeHint() const {
    // 30 points beyond the text: the title's insets of 12 on the left and 16 on the right, where
    // the arrow sits, plus 2.
    return {fontMetrics().horizontalAdvance(text()) + 30, TDFunctionBar::kHeight};
}

QPolygonF TDFunctionPopUpButton::arrowPolygon(int width) {
    // Centred 8.5 points from the right end. With kHeight 23, half is 11, so the base lies at y 12
    // and the tip at y 15, a triangle 5 wide and 3 high: for width 80 the points are (69, 12),
    // (74, 12) and (71.5, 15).
    const qreal centre = width - 8.5;
    const int half = TDFunctionBar::kHeight / 2;
    // Pointing down, its base just under the middle of the bar.
    const qreal base = half + 1;
    return QPolygonF({QPointF(centre - 2.5, base), QPointF(centre + 2.5, base), QPointF(centre, half + 4)});
}

void TDFunctionPopUpButton::p_showMenu() {
    // Without a menu the press does nothing beyond the usual button handling.
    if (!m_menu) return;
    // exec returns only when the menu closes; its top-left corner is placed at the button's
    // bottom-left, in screen coordinates.
    m_menu->exec(mapToGlobal(QPoint(0, height())));
    // Clears the down state set by the press, so the band is drawn unshaded again after the menu
    // closes.
    setDown(false);
}

void TDFunctionPopUpButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_containsMouse = true;
    // Hover changes the drawing only in an inactive window, so only then is a repaint needed.
    if (!isActiveWindow()) update();
}

void TDFunctionPopUpButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_containsMouse = false;
    if (!isActiveWindow()) update();
}

void TDFunctionPopUpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect bounds(0, 0, width(), TDFunctionBar::kHeight);
    drawBand(painter, bounds, isDown());
    TDDrawFunctionEdges(painter, width(), 1, TDFunctionBar::kHeight - 1);

    // Dimmed only when the window is inactive and the pointer is away: the title is drawn as
    // disabled and the arrow's dark part at alpha 0.25 instead of 0.9.
    const bool dimmed = !isActiveWindow() && !m_containsMouse;
    const QRect interior = bounds.adjusted(12, 1, -16, 0);
    TDDrawFunctionTitle(painter, interior, text(), isEnabled() && !dimmed);

    // Engraved: the dark arrow one point above its light copy.
    const QPolygonF arrow = arrowPolygon(width());
    painter.setPen(Qt::NoPen);
    painter.setBrush(kArrowHighlight);
    painter.drawPolygon(arrow);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, dimmed ? 0.25 : 0.9));
    painter.drawPolygon(arrow.translated(0, -1));
    if (hasFocus()) TDDrawFocusRing(painter, QRectF(bounds).adjusted(1, 1, -1, 0), palette());
}

void TDFunctionPopUpButton::keyPressEvent(QKeyEvent* event) {
    // Space opens the menu through the press; Return and Enter open it straight away.
    if (TDPressesFocusedControl(*event) && event->key() != Qt::Key_Space) {
        event->accept();
        p_showMenu();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

TDFunctionBarColumnFooterButton::TDFunctionBarColumnFooterButton(QWidget* parent) : QAbstractButton(parent) {
    // Takes the focus neither by Tab nor by click.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(TDFunctionBar::kHeight);
}

void TDFunctionBarColumnFooterButton::setBordered(bool bordered) {
    m_bordered = bordered;
    update();
}

bool TDFunctionBarColumnFooterButton::drawsRightEdge() const {
    const QWidget* top = window();
    // Maps the button's right edge into window coordinates: in a window 600 wide the lines are
    // drawn only while that edge lies left of x 580.
    const int right = mapTo(top, QPoint(width(), 0)).x();
    return right < top->width() - kResizeCornerWidth;
}

QSize TDFunctionBarColumnFooterButton::sizeHint() const {
    // 10 points for the 5-point insets at both ends; an icon adds its width and a 4-point gap.
    int width = fontMetrics().horizontalAdvance(text()) + 10;
    if (!icon().isNull()) width += iconSize().width() + 4;
    return {width, TDFunctionBar::kHeight};
}

void TDFunctionBarColumnFooterButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect bounds(0, 0, width(), TDFunctionBar::kHeight);
    drawBand(painter, bounds, isDown());
    // Short lines, so footers read as one strip under the columns.
    if (m_bordered) TDDrawFunctionEdges(painter, width(), 5, 14, drawsRightEdge());

    // The interior is shifted down one row rather than shrunk, which lowers the title by a point,
    // like the icon's +1 below.
    QRect interior = bounds.adjusted(5, 1, -5, 1);
    if (!icon().isNull()) {
        const QSize size = iconSize();
        icon().paint(&painter,
                     QRect(QPoint(interior.x(), (TDFunctionBar::kHeight - size.height()) / 2 + 1), size));
        interior.setLeft(interior.x() + size.width() + 4);
    }
    if (!text().isEmpty()) TDDrawFunctionTitle(painter, interior, text(), isEnabled());
}
