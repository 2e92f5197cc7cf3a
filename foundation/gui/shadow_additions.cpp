/*
 * Draws a blurred inner shadow: TDDrawInnerShadow builds an alpha mask at device resolution that
 * is opaque everywhere but inside the hole, blurs it with TDBlurAlpha, tints an image of the same
 * size through it, and draws that image moved by the offset inside the clip.
 */
#include "foundation/gui/shadow_additions.h"

#include <QList>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

void TDBlurAlpha(QImage& alpha, int radius) {
    if (radius < 1) return;
    const int width = alpha.width();
    const int height = alpha.height();
    QList<int> line(std::max(width, height));
    // One running-sum box pass over count samples that lie stride bytes apart. The samples are
    // first copied to line because each output overwrites an input that later windows still need,
    // and indices past either end clamp to the edge sample. Radius 1 over 0, 255, 0 starts with (0
    // + 0 + 255) / 3 = 85.
    auto pass = [&](int count, int stride, uchar* start) {
        for (int i = 0; i < count; ++i) line[i] = start[i * stride];
        int sum = 0;
        const int window = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i) sum += line[std::clamp(i, 0, count - 1)];
        for (int i = 0; i < count; ++i) {
            start[i * stride] = uchar(sum / window);
            sum += line[std::min(i + radius + 1, count - 1)] - line[std::max(i - radius, 0)];
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < height; ++y) pass(width, 1, alpha.scanLine(y));
        // Columns step by bytesPerLine, which can exceed the width because scan lines are padded.
        for (int x = 0; x < width; ++x) pass(height, int(alpha.bytesPerLine()), alpha.scanLine(0) + x);
    }
}

void TDDrawInnerShadow(QPainter& painter, const QPainterPath& hole, const QPainterPath& clip,
                       const QPointF& offset, qreal blur, const QColor& color) {
    // Drawn at the device's resolution, so a scaled painter gets a smooth shadow.
    const qreal scale = std::max<qreal>(1, std::abs(painter.deviceTransform().m11()));
    const qreal deviation = blur / 2 * scale;
    // Three box passes of radius r spread like a Gaussian of deviation sqrt(((2r + 1)² - 1) / 4).
    const int boxRadius = int(std::lround((std::sqrt(1 + 4 * deviation * deviation) - 1) / 2));
    // Wide enough a margin that the mask's own edge casts nothing into the hole.
    const qreal margin = blur * 2 + std::max(std::abs(offset.x()), std::abs(offset.y())) + 1;
    const QRectF area = hole.boundingRect().adjusted(-margin, -margin, margin, margin).toAlignedRect();

    QImage mask((area.size() * scale).toSize(), QImage::Format_Alpha8);
    mask.fill(0xff);
    {
        QPainter cutter(&mask);
        cutter.setRenderHint(QPainter::Antialiasing);
        cutter.scale(scale, scale);
        cutter.translate(-area.topLeft());
        cutter.setCompositionMode(QPainter::CompositionMode_Clear);
        cutter.fillPath(hole, Qt::black);
    }
    TDBlurAlpha(mask, boxRadius);

    QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(color);
    {
        QPainter tinter(&shadow);
        tinter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tinter.drawImage(0, 0, mask);
    }
    // With this ratio the image, which is in device pixels, draws at the area's logical size.
    shadow.setDevicePixelRatio(scale);

    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.drawImage(area.topLeft() + offset, shadow);
    painter.restore();
}
