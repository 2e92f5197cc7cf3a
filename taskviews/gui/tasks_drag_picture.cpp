/*
 * Draws the picture for dragging tasks. It is a rounded card listing the summary lines from
 * TDDragSummaryLines behind bullets, with a red pill badge holding the count text from
 * TDDragBadgeForCount over the card's top right corner. All geometry is worked out in logical
 * units first; only the pixmap is allocated at the device pixel ratio. The picture is returned
 * with a fixed hot spot.
 */
#include "taskviews/gui/tasks_drag_picture.h"

#include "taskviews/drag_badge.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The sizes below are in logical units, before the device pixel ratio is applied.
constexpr qreal kPadding = 6;
constexpr qreal kBulletWidth = 12;
constexpr qreal kTextMinimumWidth = 110;
constexpr qreal kTextMaximumWidth = 260;
constexpr qreal kBadgeHeight = 18;
// The titles start under the half of the badge that stands on the card.
constexpr qreal kTextTop = kBadgeHeight / 2 + 2;
// Clear of the pointer and of a row's height below it.
constexpr QPoint kHotSpot(-16, -30);

}  // namespace

TDTasksDragPicture TDTasksDragPictureFor(const QStringList& titles, qreal devicePixelRatio) {
    const TDDragBadge badge = TDDragBadgeForCount(titles.size());
    QFont badgeFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    badgeFont.setPointSizeF(11);
    badgeFont.setBold(true);
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    titleFont.setPointSizeF(10);
    QFont moreFont = titleFont;
    moreFont.setItalic(true);
    const QFontMetricsF titleMetrics(titleFont);

    const QStringList lines = TDDragSummaryLines(titles);
    // The line that counts the rest comes last when there is one.
    const bool countsRest = lines.size() < titles.size();
    qreal textWidth = kTextMinimumWidth;
    for (const QString& line : lines) textWidth = std::max(textWidth, titleMetrics.horizontalAdvance(line));
    textWidth = std::min(textWidth, kTextMaximumWidth);
    const qreal lineHeight = std::ceil(titleMetrics.height()) + 2;
    // The pill grows by 7 for each of badge.places over a base of 10, or fits its text plus 12,
    // whichever is wider.
    const qreal badgeWidth =
        std::max(10.0 + 7.0 * badge.places, QFontMetricsF(badgeFont).horizontalAdvance(badge.text) + 12);

    // The badge sits on the card's top right corner, half above it.
    const QRectF card(0.5, kBadgeHeight / 2 + 0.5, kPadding * 2 + kBulletWidth + textWidth,
                      kTextTop + kPadding + lines.size() * lineHeight);
    // The badge's right edge lies half a badge height past the card's right edge.
    const QRectF badgeFrame(card.right() - badgeWidth + kBadgeHeight / 2, 0.5, badgeWidth, kBadgeHeight);
    // Plus 1 covers the half-unit offsets of the strokes. With a width of 110: the card spans 0.5
    // to 134.5, the badge ends at 143.5, and the picture is ceil(144.5) = 145 wide.
    const QSize size(int(std::ceil(std::max(card.right(), badgeFrame.right()) + 1)),
                     int(std::ceil(card.bottom() + 1)));

    // The pixmap is scaled by the ratio and then tagged with it, so painting stays in logical
    // units.
    QPixmap picture(size * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, 5, 5);
    painter.fillPath(cardPath, QColor(255, 253, 235));
    painter.setPen(QPen(QColor(0, 0, 0, 110), 1));
    painter.drawPath(cardPath);

    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Only the last line can be the count of the rest; it is drawn in grey italic without a
        // bullet.
        const bool rest = countsRest && i == lines.size() - 1;
        const QRectF row(card.left() + kPadding, card.top() + kTextTop + i * lineHeight,
                         kBulletWidth + textWidth, lineHeight);
        painter.setFont(rest ? moreFont : titleFont);
        painter.setPen(rest ? QColor(110, 110, 110) : QColor(40, 40, 40));
        if (!rest)
            painter.drawText(QRectF(row.left(), row.top(), kBulletWidth, row.height()), Qt::AlignVCenter,
                             QStringLiteral("\u2022"));
        const QRectF text(row.left() + kBulletWidth, row.top(), textWidth, row.height());
        // Text is elided with the painter's current font, so the italic last line is measured in
        // its own metrics.
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(painter.font()).elidedText(lines.at(i), Qt::ElideRight, textWidth));
    }

    QPainterPath pill;
    pill.addRoundedRect(badgeFrame, kBadgeHeight / 2, kBadgeHeight / 2);
    painter.fillPath(pill, QColor(222, 54, 40));
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    painter.drawPath(pill);
    painter.setFont(badgeFont);
    painter.setPen(Qt::white);
    painter.drawText(badgeFrame, Qt::AlignCenter, badge.text);
    painter.end();
    return {picture, kHotSpot};
}
