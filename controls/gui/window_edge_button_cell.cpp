/*
 * Draws each item of a view as a coloured tab. paint clips to the outline, then lays a light edge,
 * the gradient from fillGradient and a dark border inside it. It then draws the engraved icon in
 * imageRect, the shadowed title in titleRect and a light line along the top. Both rectangles are
 * the style's layout of the plain cell, shifted, and sizeHint widens that cell to make room for
 * the flared feet.
 */
#include "controls/gui/window_edge_button_cell.h"

#include "controls/color_level_additions.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

TDWindowEdgeButtonCell::TDWindowEdgeButtonCell(QObject* parent) : QStyledItemDelegate(parent) {
}

QColor TDWindowEdgeButtonCell::defaultBackgroundColor() {
    return QColor::fromHsvF(0.025f, 0.75f, 0.83f);
}

QColor TDWindowEdgeButtonCell::backgroundColor() const {
    return m_backgroundColor.value_or(defaultBackgroundColor());
}

QColor TDWindowEdgeButtonCell::textColor() {
    return QColor::fromRgbF(0.95f, 0.95f, 0.95f);
}

QFont TDWindowEdgeButtonCell::font() {
    QFont system = QApplication::font();
    system.setPointSizeF(10);
    return system;
}

std::pair<QColor, QColor> TDWindowEdgeButtonCell::fillGradient(bool enabled, bool pressed) const {
    const QColor color = backgroundColor();
    // Disabled, both ends are at 60 % alpha so the tab looks faded; the pressed and enabled cases
    // use their own levels of the same colour.
    if (!enabled) {
        QColor top = highlightWithLevel(color, 0);
        QColor bottom = shadowWithLevel(color, 0.35);
        top.setAlphaF(0.6f);
        bottom.setAlphaF(0.6f);
        return {top, bottom};
    }
    if (pressed) return {shadowWithLevel(color, 0.3), shadowWithLevel(color, 0.05)};
    return {highlightWithLevel(color, 0.15), shadowWithLevel(color, 0.4)};
}

// Example for a 100 by 30 cell: w is 98 and h is 28. The path flares from (0,0) to (3,3), runs
// down to (3,23), rounds to (8,28) and along to (90,28), rounds up to (95,23), climbs to (95,3)
// and flares to (98,0); the translation shifts it to x 1 to 99. It is left open, and filling and
// clipping close it along the top edge.
QPainterPath TDWindowEdgeButtonCell::outline(const QSizeF& size) {
    const qreal w = size.width() - 2;
    const qreal h = size.height() - 2;
    QPainterPath path(QPointF(0, 0));
    path.cubicTo(3, 0, 3, 3, 3, 3);
    path.lineTo(3, h - 5);
    path.cubicTo(3, h, 8, h, 8, h);
    path.lineTo(w - 8, h);
    path.cubicTo(w - 3, h, w - 3, h - 5, w - 3, h - 5);
    path.lineTo(w - 3, 3);
    path.cubicTo(w - 3, 0, w, 0, w, 0);
    return path.translated(1, 0);
}

QRect TDWindowEdgeButtonCell::titleRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    // Filled from the index so the style lays out the item's real text and icon.
    initStyleOption(&cell, index);
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget).translated(2, 0);
}

QRect TDWindowEdgeButtonCell::imageRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &cell, cell.widget).translated(-7, 0);
}

QSize TDWindowEdgeButtonCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    cell.font = font();
    // Measured with the tab's font, since paint draws with it.
    return QStyledItemDelegate::sizeHint(cell, index) + QSize(16, 0);
}

void TDWindowEdgeButtonCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    cell.font = font();
    const QRectF frame = cell.rect;
    const bool enabled = cell.state & QStyle::State_Enabled;
    const bool pressed = cell.state & QStyle::State_Sunken;
    const QPainterPath path = outline(frame.size()).translated(frame.topLeft());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Clipping to the outline keeps only the inner half of each 2-pixel stroke, so both borders
    // fall inside the tab.
    painter->setClipPath(path, Qt::IntersectClip);
    // A light inner edge a pixel below the outline, the fill, then a dark inner border.
    painter->strokePath(path.translated(0, 1), QPen(QColor::fromRgbF(1, 1, 1, 0.25f), 2));
    const auto [top, bottom] = fillGradient(enabled, pressed);
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter->fillPath(path, gradient);
    painter->strokePath(path, QPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.35f), 2));
    // Restored before the icon and title, so they are drawn unclipped and with the caller's
    // painter state.
    painter->restore();

    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) p_drawEngravedIcon(*painter, icon, imageRect(cell, index));
    const QString title = index.data(Qt::DisplayRole).toString();
    if (!title.isEmpty()) {
        const QRect rect = titleRect(cell, index);
        const int flags = Qt::AlignCenter | Qt::TextSingleLine;
        // Cut to the title rectangle's width with the option's elide mode, then centred on one
        // line.
        const QString elided = QFontMetrics(cell.font).elidedText(title, cell.textElideMode, rect.width());
        painter->save();
        painter->setFont(cell.font);
        // The text's shadow lies a pixel above it.
        painter->setPen(QColor::fromRgbF(0, 0, 0, 0.2f));
        painter->drawText(rect.translated(0, -1), flags, elided);
        painter->setPen(textColor());
        painter->drawText(rect, flags, elided);
        painter->restore();
    }
    // Unclipped, a one-pixel highlight runs across the cell's top, inset two pixels at each side,
    // dimmer while pressed.
    painter->fillRect(QRectF(frame.x() + 2, frame.y(), frame.width() - 4, 1),
                      QColor::fromRgbF(1, 1, 1, pressed ? 0.2f : 0.3f));
}

void TDWindowEdgeButtonCell::p_drawEngravedIcon(QPainter& painter, const QIcon& icon,
                                                const QRect& rect) const {
    if (rect.isEmpty()) return;
    // The icon is rendered at the device's pixel ratio so it stays sharp on scaled screens;
    // without a device, 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage mask =
        icon.pixmap(rect.size(), ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto tinted = [&mask](const QColor& color) {
        QImage glyph = mask;
        QPainter tint(&glyph);
        // SourceIn keeps each pixel's alpha from the icon and takes the colour from the fill,
        // giving a one-colour silhouette.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(glyph.rect(), color);
        return glyph;
    };
    // A faint dark copy two pixels up, then the white glyph one pixel up, so a dark line shows
    // along the glyph's top.
    painter.drawImage(QRectF(rect.translated(0, -2)), tinted(QColor::fromRgbF(0, 0, 0, 0.2f)));
    painter.drawImage(QRectF(rect.translated(0, -1)), tinted(Qt::white));
}
