#pragma once

#include <QColor>
#include <QPointF>
#include <QStyledItemDelegate>

#include <optional>

// A shadow under text: its colour, and how far it lies from the text (down and right are positive).
struct TDTextShadow {
    QColor color;
    QPointF offset;
    bool operator==(const TDTextShadow&) const = default;
};

// A label cell whose text (Qt::DisplayRole) casts a shadow while one is set, in the cell's font, text
// colour and alignment; without a shadow it is the plain cell.
class TDLabelWithShadowCell final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::optional<TDTextShadow> shadow() const { return m_shadow; }
    // A different shadow asks the views to draw the text again (shadowChanged).
    void setShadow(const std::optional<TDTextShadow>& shadow);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

Q_SIGNALS:
    void shadowChanged();

private:
    std::optional<TDTextShadow> m_shadow;
};
