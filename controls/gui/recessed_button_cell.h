#pragma once

#include <QStyledItemDelegate>

// A button cell that, while the pointer is over it and it is pressed or checked, draws only its
// alternate title (AlternateTitleRole), centred at its own size; otherwise the plain cell.
class TDRecessedButtonCell final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int AlternateTitleRole = Qt::UserRole + 80;

    using QStyledItemDelegate::QStyledItemDelegate;

    static bool drawsAlternateTitle(const QStyleOptionViewItem& option, const QModelIndex& index);
    // A title of that size centred in the frame.
    static QRectF alternateTitleRect(const QRectF& frame, const QSizeF& titleSize);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
