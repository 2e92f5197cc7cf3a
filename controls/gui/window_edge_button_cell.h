#pragma once

#include <QColor>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <optional>

// A coloured tab for the edge of a window: its flared feet stand on the top edge of the cell, where it
// meets the window's edge, and its rounded corners hang below. A gradient of the background colour
// fills it, lighter at the top, darker while pressed, pale when disabled; its title (Qt::DisplayRole)
// is light text in a 10-point system font, its icon (Qt::DecorationRole) an engraved white glyph.
// Enabled and pressed come from the item's state (State_Enabled, State_Sunken).
class TDWindowEdgeButtonCell final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDWindowEdgeButtonCell(QObject* parent = nullptr);

    QColor backgroundColor() const;
    // None gives the default, a warm red.
    void setBackgroundColor(const std::optional<QColor>& color) { m_backgroundColor = color; }
    static QColor defaultBackgroundColor();
    static QColor textColor();
    static QFont font();
    // The gradient's top and bottom colours.
    std::pair<QColor, QColor> fillGradient(bool enabled, bool pressed) const;
    // The tab's outline in a cell of that size, in the cell's coordinates.
    static QPainterPath outline(const QSizeF& size);
    // The plain cell's title and icon rectangles, the title 2 pixels right, the icon 7 left.
    QRect titleRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    QRect imageRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // 16 pixels wider than the plain cell.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    void p_drawEngravedIcon(QPainter& painter, const QIcon& icon, const QRect& rect) const;

    std::optional<QColor> m_backgroundColor;
};
