/*
 * Paints the toolbar's bezel and implements two controls on it: a single push button, and a row of
 * segments that share one bezel. The button draws the bezel once over its whole rect. The
 * segmented control draws the full bezel once per segment, clipped to that segment, so each
 * segment can be highlighted on its own. The control tracks three indexes, selected, pressed and
 * focused, each -1 when there is none. Mouse, keyboard and accessibility presses all end in
 * clickSegment, which selects the segment and emits segmentClicked.
 */
#include "app/gui/toolbar_controls.h"

#include "app/gui/toolbar_segments_accessible.h"
#include "controls/gui/keyboard_focus.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

// Width of each segment at the size hint; the control adds 2 pixels for a one-pixel margin on each
// side, so two segments make 62.
constexpr int kSegmentWidth = 30;
constexpr int kControlHeight = 26;

QColor white(double value, double alpha) {
    return QColor::fromRgbF(value, value, value, alpha);
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

void TDDrawToolbarBezel(QPainter& painter, const QRectF& rect, bool highlighted) {
    // Insets 1 pixel at the sides and 2 at top and bottom, then lifts the bezel 1 pixel: a 62 by
    // 26 rect gives one at (1, 1) sized 60 by 22, with 3 pixels left below it.
    const QRectF r = rect.adjusted(1, 2, -1, -2).translated(0, -1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, highlighted ? white(0.5, 0.25) : white(1.0, 0.25));
    fill.setColorAt(1, highlighted ? white(0.75, 0.35) : white(0.75, 0.15));
    painter.fillPath(rounded(r, 5), fill);
    // The outline is inset half a pixel so its 1-pixel pen lands on whole pixels.
    painter.strokePath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 5), QPen(white(0, 0.25), 1));
    // An inner light edge on the resting bezel.
    if (!highlighted)
        painter.strokePath(rounded(r.adjusted(1.5, 1.5, -1.5, -1.5), 6), QPen(white(1, 0.15), 1));
    painter.restore();
}

// --- TDToolbarButton

TDToolbarButton::TDToolbarButton(QWidget* parent) : QAbstractButton(parent) {
    // Reached with Tab; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
}

void TDToolbarButton::keyPressEvent(QKeyEvent* event) {
    // The base class gets the key only when TDClickOnReturn reports that it did not handle it.
    if (!TDClickOnReturn(*this, *event)) QAbstractButton::keyPressEvent(event);
}

QSize TDToolbarButton::sizeHint() const {
    // Text adds 20 pixels of padding and an icon adds its width plus 16, with a floor of 28; a
    // title 80 pixels wide and no icon gives 100 by 26.
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 20;
    const int imageWidth = icon().isNull() ? 0 : iconSize().width() + 16;
    return {qMax(28, textWidth + imageWidth), kControlHeight};
}

void TDToolbarButton::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    QPainter painter(this);
    TDDrawToolbarBezel(painter, rect(), false);
    const QRect interior = rect().translated(0, -1);
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRect image(interior.center().x() - size.width() / 2 + 1,
                          interior.center().y() - size.height() / 2 + 1, size.width(), size.height());
        icon().paint(&painter, image, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
    if (!text().isEmpty()) {
        painter.setPen(isChecked() ? QColor(0x1d, 0x4f, 0x91) : white(0.25, 1));
        painter.drawText(interior, Qt::AlignCenter, text());
    }
    // Pressed or on: a dark wash over the bezel.
    if (isDown() || isChecked()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn after the content so the title and image darken too; pressed (0.2) is darker than
        // merely checked (0.08).
        painter.fillPath(rounded(QRectF(rect()).adjusted(1, 2, -1, -3), 5), white(0, isDown() ? 0.2 : 0.08));
    }
    if (hasFocus()) TDDrawFocusRing(painter, QRectF(rect()).adjusted(0, 1, 0, -2), palette(), 5);
}

// --- TDToolbarSegmentedControl

TDToolbarSegmentedControl::TDToolbarSegmentedControl(const QList<QIcon>& icons, Tracking tracking,
                                                     QWidget* parent)
    : QWidget(parent), m_tracking(tracking) {
    for (const QIcon& icon : icons) m_segments.append({icon, true, {}});
    // Reached with Tab while a segment can be pressed; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    resize(sizeHint());
    // The function-local static runs the lambda once per process, so only the first control built
    // installs the factory.
    static const bool accessible = [] {
        QAccessible::installFactory(&TDToolbarSegmentsAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible)
}

QSize TDToolbarSegmentedControl::sizeHint() const {
    return {kSegmentWidth * segmentCount() + 2, kControlHeight};
}

QRect TDToolbarSegmentedControl::segmentRect(int segment) const {
    // Integer division splits the inner width evenly, and any remainder stays unused on the right;
    // qMax avoids dividing by zero with no segments. At 62 wide with two segments, each is 30,
    // starting at x 1 and 31.
    const int w = (width() - 2) / qMax(1, segmentCount());
    return {1 + segment * w, 0, w, height()};
}

void TDToolbarSegmentedControl::setSelectedSegment(int segment) {
    if (m_selected == segment) return;
    m_selected = segment;
    update();
}

void TDToolbarSegmentedControl::setSegmentEnabled(int segment, bool enabled) {
    if (m_segments[segment].enabled == enabled) return;
    m_segments[segment].enabled = enabled;
    // With every segment disabled, the control drops out of the Tab order.
    const int firstEnabled = p_enabledSegment(0, 0);
    setFocusPolicy(firstEnabled >= 0 ? Qt::TabFocus : Qt::NoFocus);
    // The keyboard moves off a segment that can no longer be pressed.
    if (segment == m_focused && !enabled && firstEnabled >= 0) p_setFocusedSegment(firstEnabled);
    update();
}

int TDToolbarSegmentedControl::p_enabledSegment(int from, int step) const {
    // Step 0 starts at from itself and then walks forward by 1; a nonzero step starts one step
    // away. From 0 with step -1 the loop starts at -1 and ends at once; from -1 with step 1 it
    // starts at segment 0.
    for (int segment = from + step; segment >= 0 && segment < segmentCount(); segment += step ? step : 1)
        if (m_segments.at(segment).enabled) return segment;
    return -1;
}

void TDToolbarSegmentedControl::p_setFocusedSegment(int segment) {
    m_focused = segment;
    update();
    if (!hasFocus() || segment < 0) return;
    // A screen reader follows the keyboard from segment to segment.
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(segment);
    QAccessible::updateAccessibility(&focus);
}

void TDToolbarSegmentedControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The keyboard starts on the selected segment, else on the first that can be pressed.
    const int start =
        m_selected >= 0 && m_segments.at(m_selected).enabled ? m_selected : p_enabledSegment(0, 0);
    // A focused segment that is still enabled is kept, so tabbing away and back lands where the
    // keyboard was.
    p_setFocusedSegment(m_focused >= 0 && m_segments.at(m_focused).enabled ? m_focused : start);
}

void TDToolbarSegmentedControl::keyPressEvent(QKeyEvent* event) {
    // A nonzero step moves to the next enabled segment in that direction. At either end nothing
    // moves, but the key is still accepted. With nothing focused (-1), a forward step lands on the
    // first enabled segment.
    if (const int step = TDSegmentStep(*event)) {
        if (const int segment = p_enabledSegment(m_focused, step); segment >= 0) p_setFocusedSegment(segment);
        event->accept();
        return;
    }
    if (TDPressesFocusedControl(*event) && m_focused >= 0) {
        event->accept();
        clickSegment(m_focused);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TDToolbarSegmentedControl::setInteriorVerticalOffset(double offset) {
    m_interiorVerticalOffset = offset;
    update();
}

int TDToolbarSegmentedControl::p_segmentAt(const QPoint& point) const {
    for (int segment = 0; segment < segmentCount(); ++segment)
        if (segmentRect(segment).contains(point)) return segment;
    return -1;
}

void TDToolbarSegmentedControl::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    QPainter painter(this);
    for (int segment = 0; segment < segmentCount(); ++segment) {
        const QRect area = segmentRect(segment);
        painter.save();
        painter.setClipRect(area);
        // Only a selecting control shows its selection; a momentary one is never highlighted.
        const bool selected = m_tracking == Tracking::SelectOne && segment == m_selected;
        // The full bezel is drawn but clipped to this segment, so its rounded ends show only on
        // the outer segments.
        TDDrawToolbarBezel(painter, rect(), selected);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF overlay = QRectF(rect()).adjusted(1, 2, -1, -4);
        if (segment == m_pressed)
            painter.fillPath(rounded(overlay, 5), white(0, 0.2));
        else if (selected)
            painter.fillPath(rounded(overlay.adjusted(1, 1, -1, -1), 5), white(0, 0.05));
        const QSize size(16, 12);
        // The vertical shift is qRound(-1 - offset) - 1: an offset of -1 (the view-mode control)
        // puts the image 1 pixel above centre, and 0 puts it 2 above.
        const QPoint centre = area.center() + QPoint(1, qRound(-1 - m_interiorVerticalOffset) - 1);
        m_segments[segment].icon.paint(
            &painter, QRect(centre - QPoint(size.width() / 2, size.height() / 2), size), Qt::AlignCenter,
            m_segments[segment].enabled ? QIcon::Normal : QIcon::Disabled);
        painter.restore();
    }
    // The dividers between segments.
    const double alpha = m_pressed >= 0 ? 0.35 : (m_selected >= 0 ? 0.3 : 0.25);
    for (int segment = 1; segment < segmentCount(); ++segment) {
        const int x = segmentRect(segment).left();
        painter.fillRect(QRect(x, 2, 1, height() - 6), white(0, alpha));
    }
    if (hasFocus() && m_focused >= 0)
        TDDrawFocusRing(painter, QRectF(segmentRect(m_focused)).adjusted(0, 1, 0, -2), palette(), 5);
}

void TDToolbarSegmentedControl::mousePressEvent(QMouseEvent* event) {
    const int segment = p_segmentAt(event->position().toPoint());
    if (segment < 0 || !m_segments[segment].enabled) return;
    m_pressed = segment;
    update();
}

void TDToolbarSegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    // The pressed index is cleared first so every release removes the pressed look; the release
    // counts as a click only over the same segment.
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    if (pressed < 0 || p_segmentAt(event->position().toPoint()) != pressed) return;
    clickSegment(pressed);
}

void TDToolbarSegmentedControl::clickSegment(int segment) {
    // The range and enabled check sits here because keyboard, mouse and accessibility callers all
    // come through this method.
    if (segment < 0 || segment >= segmentCount() || !m_segments[segment].enabled) return;
    if (m_tracking == Tracking::SelectOne) setSelectedSegment(segment);
    Q_EMIT segmentClicked(segment);
}

bool TDToolbarSegmentedControl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Tips are per segment: over a segment with text the tip shows, anywhere else any tip
        // hides. The event is consumed either way, so the widget-wide tool tip never appears.
        auto* help = static_cast<QHelpEvent*>(event);
        const int segment = p_segmentAt(help->pos());
        if (segment >= 0 && !m_segments[segment].toolTip.isEmpty())
            QToolTip::showText(help->globalPos(), m_segments[segment].toolTip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
