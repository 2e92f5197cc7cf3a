#pragma once

#include <QPixmap>
#include <QPoint>
#include <QStringList>

// The picture a drag of several tasks shows: a card, opaque all over, with their count in a badge
// and the first of their titles, standing below and right of the pointer, so that the row under the
// pointer and the drop line stay in sight.
struct TDTasksDragPicture {
    QPixmap pixmap;
    // Where the pointer stands relative to the picture's top-left corner: outside it.
    QPoint hotSpot;
};

TDTasksDragPicture TDTasksDragPictureFor(const QStringList& titles, qreal devicePixelRatio = 1.0);
