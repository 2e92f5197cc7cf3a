#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

// Blurs an 8-bit alpha image in place by three box passes each way of the given radius in pixels,
// close enough to a Gaussian for a shadow.
void TDBlurAlpha(QImage& alpha, int radius);

// The shadow that everything outside `hole` casts into it, moved by `offset` (y grows downwards) and
// blurred over `blur` points (a Gaussian of half that deviation), drawn in `color` inside `clip` only:
// a surface pressed in under its edges.
void TDDrawInnerShadow(QPainter& painter, const QPainterPath& hole, const QPainterPath& clip,
                       const QPointF& offset, qreal blur, const QColor& color);
