/*
 * Paints the dots by testing each pixel row of the repainted rectangle, so a partial repaint puts
 * dots on the same rows as a full one.
 */
#include "controls/gui/dotted_line_view.h"

#include <QPaintEvent>
#include <QPainter>

TDDottedLineView::TDDottedLineView(QWidget* parent) : QWidget(parent) {
}

bool TDDottedLineView::isDotRow(int y, int height) {
    // For height 5, rows 4, 2 and 0 are dots; the bottom row always is.
    return y >= 0 && y < height && (height - 1 - y) % 2 == 0;
}

void TDDottedLineView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    for (int y = dirty.top(); y <= dirty.bottom(); ++y)
        if (isDotRow(y, height())) painter.fillRect(QRect(dirty.left(), y, dirty.width(), 1), Qt::lightGray);
}
