/*
 * An icon-only button: it paints its icon inside the padded image rect, dimmed through
 * QIcon::Disabled when disabled, shades itself while down and draws a ring while focused.
 */
#include "controls/gui/button.h"

#include "controls/gui/keyboard_focus.h"

#include <QKeyEvent>
#include <QPainter>

TDButton::TDButton(QWidget* parent) : QAbstractButton(parent) {
    // Reached with Tab; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
}

void TDButton::keyPressEvent(QKeyEvent* event) {
    if (!TDClickOnReturn(*this, *event)) QAbstractButton::keyPressEvent(event);
}

void TDButton::setImagePadding(const QSize& padding) {
    m_imagePadding = padding;
    update();
}

// The padding counts on both sides: a 16x16 icon with 4x3 padding asks for 24x22.
QSize TDButton::sizeHint() const {
    return iconSize() + 2 * m_imagePadding;
}

void TDButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&painter, imageRect(), Qt::AlignCenter, mode);
    if (isDown()) painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.35));
    if (hasFocus()) TDDrawFocusRing(painter, QRectF(rect()), palette());
}
