/*
 * Draws a label cell's text with a shadow under it. setShadow stores the shadow and signals views
 * to repaint, and paint lets the style draw the cell without its text, then draws the text twice:
 * first the shadow copy at its offset, then the real text over it.
 */
#include "controls/gui/label_with_shadow_cell.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

void TDLabelWithShadowCell::setShadow(const std::optional<TDTextShadow>& shadow) {
    // Equal shadows (same colour and offset, or both unset) emit nothing, so views redraw only on
    // a real change.
    if (shadow == m_shadow) return;
    m_shadow = shadow;
    Q_EMIT shadowChanged();
}

void TDLabelWithShadowCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const QVariant value = index.data(Qt::DisplayRole);
    // With no shadow, or with data that is not a string, the base delegate draws the cell
    // unchanged.
    if (!m_shadow || value.typeId() != QMetaType::QString)
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // The text is cleared so that the style draws only the background and selection; the text is
    // painted by hand below.
    cell.text.clear();
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    // The background and the selection as the plain cell draws them, then the text twice.
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    const QRectF textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    const QColor textColor =
        cell.palette.color(cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(m_shadow->color);
    // The shadow goes first so that the text drawn next covers it. An offset of (1, 1) puts it one
    // pixel down and right.
    painter->drawText(textRect.translated(m_shadow->offset), int(cell.displayAlignment), text);
    painter->setPen(textColor);
    painter->drawText(textRect, int(cell.displayAlignment), text);
    painter->restore();
}
