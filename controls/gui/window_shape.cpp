/*
 * On a compositing desktop it drops any mask; otherwise the path, flattened to a polygon, becomes
 * the window's mask.
 */
#include "controls/gui/window_shape.h"

#include "platform/desktop/compositing.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

void TDShapeWindow(QWidget& window, const QPainterPath& shape) {
    if (TDIsCompositing()) {
        if (!window.mask().isEmpty()) window.clearMask();
        return;
    }
    window.setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
