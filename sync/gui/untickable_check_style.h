#pragma once

#include <QProxyStyle>

// Draws the check box of a list row that cannot be ticked as disabled, while the row itself stays enabled
// (selectable, its text in the normal colour): an item view greys the check box only with the whole row.
class TDUntickableCheckStyle final : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
