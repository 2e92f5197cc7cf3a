/*
 * Draws a row of fixed-width segments with their titles and keeps one selected. The selected
 * segment and the one under a mouse press get a shared recess image behind them and their titles
 * drawn one point lower. A click counts only when the press and release fall on the same segment.
 * The keyboard moves a separate focused index, and Space or Return selects it. Both mouse and
 * keyboard call setSelectedSegment and then emit segmentClicked. Tooltips are looked up per
 * segment from the ToolTip event.
 */
#include "controls/gui/source_list_gradient_bar_segmented_cell.h"

#include "controls/gui/keyboard_focus.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using Cell = TDSourceListGradientBarSegmentedCell;

TDSourceListGradientBarSegmentedCell::TDSourceListGradientBarSegmentedCell(const QStringList& titles,
                                                                           QWidget* parent)
    : QWidget(parent), m_titles(titles), m_toolTips(titles.size()) {
    // Reached with Tab; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    // The fixed size follows sizeHint, so the width is set by the number of titles.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
}

QSize Cell::sizeHint() const {
    // With three titles: 2*3 + 3*52 = 162 wide, 21 high.
    return {2 * kInset + segmentCount() * kSegmentWidth, kHeight};
}

QRect Cell::segmentRect(int segment) const {
    // Segment 1 starts at x = 55. The height is the widget's actual height, not kHeight.
    return {kInset + segment * kSegmentWidth, 0, kSegmentWidth, height()};
}

void Cell::setSelectedSegment(int segment) {
    // An unchanged value skips the repaint. Callers still emit segmentClicked.
    if (m_selected == segment) return;
    m_selected = segment;
    update();
}

void Cell::setSegmentToolTip(int segment, const QString& text) {
    // The list was sized to the title count in the constructor, so the segment must lie in
    // 0..segmentCount()-1.
    m_toolTips[segment] = text;
}

const QImage& Cell::highlightImage() {
    // Built once, on the first call. It is drawn at twice the size (108x42 pixels for 54x21
    // points) so it stays sharp on high-density screens.
    static const QImage image = [] {
        constexpr qreal scale = 2.0;
        const QSize size(kSegmentWidth + 2, kHeight);
        QImage picture(size * scale, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        const QRectF all(QPointF(0, 0), size);
        // Darker than the bar and lightening downward, the reverse of the bar's own fall.
        QLinearGradient fill(0, 0, 0, size.height());
        fill.setColorAt(0, QColor(0xa2, 0xa7, 0xaf));
        fill.setColorAt(1, QColor(0xbc, 0xc0, 0xc6));
        painter.fillRect(all, fill);
        // The walls: a dark line down each side with a soft shade inside it.
        const QColor wall(0x80, 0x86, 0x8f);
        painter.fillRect(QRectF(0, 0, 1, size.height()), wall);
        painter.fillRect(QRectF(size.width() - 1, 0, 1, size.height()), wall);
        const QColor shade = QColor::fromRgbF(0, 0, 0, 0.07);
        painter.fillRect(QRectF(1, 0, 1, size.height()), shade);
        painter.fillRect(QRectF(size.width() - 2, 0, 1, size.height()), shade);
        // The shadow the bar's edge casts into the recess.
        const qreal shadow[] = {0.16, 0.07, 0.025};
        // The top three rows darken by alpha 0.16, 0.07 and 0.025 between the two walls.
        for (int row = 0; row < 3; ++row)
            painter.fillRect(QRectF(1, row, size.width() - 2, 1), QColor::fromRgbF(0, 0, 0, shadow[row]));
        return picture;
    }();
    return image;
}

void Cell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int segment = 0; segment < segmentCount(); ++segment) {
        QRect frame = segmentRect(segment);
        // A segment being pressed gets the recess before the release selects it.
        if (segment == m_selected || segment == m_pressed) {
            // Drawn at x-1 so the 54-wide image's walls land one point outside each side of the
            // 52-wide segment.
            painter.drawImage(QPoint(frame.x() - 1, frame.y()), highlightImage());
            // Pressed in: the title one point lower, drawn as any other.
            frame.translate(0, 1);
        }
        p_drawSegment(painter, segment, frame);
    }
    if (hasFocus() && m_focused >= 0) TDDrawFocusRing(painter, QRectF(segmentRect(m_focused)), palette());
}

void Cell::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The first focus goes to the selected segment, or to 0 when none is selected. Later focus-ins
    // keep the last focused segment.
    if (m_focused < 0) m_focused = qMax(0, m_selected);
    update();
}

void Cell::keyPressEvent(QKeyEvent* event) {
    if (const int step = TDSegmentStep(*event)) {
        // Clamped, so Left on segment 0 stays on 0.
        m_focused = qBound(0, m_focused + step, segmentCount() - 1);
        update();
        event->accept();
        return;
    }
    if (TDPressesFocusedControl(*event) && m_focused >= 0) {
        event->accept();
        setSelectedSegment(m_focused);
        Q_EMIT segmentClicked(m_focused);
        return;
    }
    QWidget::keyPressEvent(event);
}

void Cell::p_drawSegment(QPainter& painter, int segment, const QRect& frame) const {
    const QString& title = m_titles.at(segment);
    // Lettering pressed into the bar: a light edge under dark text.
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.55));
    // The translucent white copy one point lower shows as a light edge under the dark text drawn
    // next.
    painter.drawText(frame.translated(0, 1), Qt::AlignCenter, title);
    painter.setPen(isEnabled() ? QColor(0x2e, 0x38, 0x40) : QColor(0x2e, 0x38, 0x40, 110));
    painter.drawText(frame, Qt::AlignCenter, title);
}

int Cell::p_segmentAt(const QPoint& point) const {
    for (int segment = 0; segment < segmentCount(); ++segment)
        if (segmentRect(segment).contains(point)) return segment;
    // Returns -1 in the kInset margins, which no segment covers.
    return -1;
}

void Cell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A press in a margin stores -1, so no segment is highlighted.
    m_pressed = p_segmentAt(event->position().toPoint());
    update();
}

void Cell::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    // The press state is cleared first so the repaint drops its recess. Releasing away from the
    // pressed segment cancels the click.
    if (pressed < 0 || p_segmentAt(event->position().toPoint()) != pressed) return;
    setSelectedSegment(pressed);
    Q_EMIT segmentClicked(pressed);
}

bool Cell::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int segment = p_segmentAt(help->pos());
        if (segment >= 0 && !m_toolTips.at(segment).isEmpty())
            QToolTip::showText(help->globalPos(), m_toolTips.at(segment), this);
        else
            QToolTip::hideText();
        // The event is consumed either way, so an empty tooltip hides any tip already shown
        // instead of showing the widget's own.
        return true;
    }
    return QWidget::event(event);
}
