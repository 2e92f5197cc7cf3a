/*
 * Fills each repainted rectangle with white; being opaque, Qt need not clear it beforehand.
 */
#include "controls/gui/white_view.h"

#include <QPaintEvent>
#include <QPainter>

TDWhiteView::TDWhiteView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDWhiteView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}
