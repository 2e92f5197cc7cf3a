/*
 * Draws an item view's check indicator as disabled for a valid row whose flags lack
 * Qt::ItemIsUserCheckable, by giving the base style a copy of the row's option with the enabled
 * state cleared; every other primitive and row is drawn unchanged.
 */
#include "sync/gui/untickable_check_style.h"

#include <QStyleOptionViewItem>

void TDUntickableCheckStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                           QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
    if (element == PE_IndicatorItemViewItemCheck && item && item->index.isValid() &&
        !(item->index.flags() & Qt::ItemIsUserCheckable)) {
        // A copy, so the caller's option keeps its state and palette.
        QStyleOptionViewItem untickable(*item);
        // As a disabled widget's option comes: styles take the colours of the disabled group.
        untickable.state &= ~State_Enabled;
        untickable.palette.setCurrentColorGroup(QPalette::Disabled);
        QProxyStyle::drawPrimitive(element, &untickable, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
