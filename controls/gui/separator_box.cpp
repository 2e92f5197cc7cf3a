/*
 * Paints one dark grey line, one pixel high, across the widget's full width near its bottom edge.
 */
#include "controls/gui/separator_box.h"

#include <QPainter>

TDSeparatorBox::TDSeparatorBox(QWidget* parent) : QWidget(parent) {
}

QRect TDSeparatorBox::lineRect(const QSize& size) {
    // With a height of 20, the line fills row 17, leaving two rows below it.
    return QRect(0, size.height() - 3, size.width(), 1);
}

QColor TDSeparatorBox::lineColor() {
    return QColor::fromRgbF(0.25f, 0.25f, 0.25f);
}

void TDSeparatorBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(lineRect(size()), lineColor());
}
