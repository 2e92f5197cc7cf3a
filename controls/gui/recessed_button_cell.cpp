/*
 * Paints a button cell's alternate title, centred and at its own size, while the pointer is over a
 * pressed or checked cell; otherwise it paints the stock item.
 */
#include "controls/gui/recessed_button_cell.h"

#include <QPainter>

bool TDRecessedButtonCell::drawsAlternateTitle(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const bool inside = option.state & QStyle::State_MouseOver;
    const bool pressed = option.state & QStyle::State_Sunken;
    // Only fully checked counts as on; partly checked does not.
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return inside && (pressed || on);
}

QRectF TDRecessedButtonCell::alternateTitleRect(const QRectF& frame, const QSizeF& titleSize) {
    // A 40 by 14 title in a frame at (10, 0) sized 100 by 20 starts at (40, 3).
    return QRectF(frame.x() + (frame.width() - titleSize.width()) / 2,
                  frame.y() + (frame.height() - titleSize.height()) / 2, titleSize.width(),
                  titleSize.height());
}

void TDRecessedButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    if (!drawsAlternateTitle(option, index)) return QStyledItemDelegate::paint(painter, option, index);
    const QString title = index.data(AlternateTitleRole).toString();
    const QFontMetricsF metrics(option.font);
    const QRectF rect =
        alternateTitleRect(option.rect, QSizeF(metrics.horizontalAdvance(title), metrics.height()));
    // Saved and restored so the font and pen do not carry over to the next cell.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    painter->restore();
}
