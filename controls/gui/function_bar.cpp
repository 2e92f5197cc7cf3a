/*
 * Paints the function bar and its plain buttons from one cached band image, with shared helpers
 * for end lines and engraved titles that the pop-up and footer buttons use too. The bar draws the
 * band only over its dirty columns, then a light line at its left end and another where buttonsEnd
 * finds the right edge of the last visible function or pop-up button. A button repaints its parent
 * whenever it is shown or hidden, so that line follows the buttons. Inside a button the status
 * image is placed at the right end first; the icon and the title then share what is left.
 */
#include "controls/gui/function_bar.h"

#include "controls/gui/function_pop_up_button.h"
#include "controls/gui/keyboard_focus.h"

#include "foundation/color_additions.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Builds an opaque colour from the short hex strings below through colorWithHexString, with alpha
// 1.
QColor grey(const char* hex) {
    return colorWithHexString(QLatin1String(hex), 1.0).value();
}

const QColor kSeparatorColor = QColor::fromRgbF(0, 0, 0, 0.2);
const QColor kHighlightColor = QColor::fromRgbF(1, 1, 1, 0.6);
constexpr int kTextMargin = 9;

}  // namespace

const QImage& TDFunctionBarGradientImage() {
    // Built on the first call by a static lambda, so every bar and button shares one image, which
    // drawImage stretches sideways to the width it is drawn at.
    static const QImage image = [] {
        QImage band(1, TDFunctionBar::kHeight, QImage::Format_ARGB32_Premultiplied);
        band.fill(grey("e6"));
        QPainter painter(&band);
        // The upper half fades from nearly white; a darker line closes the bar at the top.
        const int half = TDFunctionBar::kHeight / 2;
        // With kHeight 23, half is 11: rows 0 to 10 get the gradient and rows 11 to 22 keep the
        // flat fill, and row 0 is then painted over by the top line.
        QLinearGradient gradient(0, 0, 0, half);
        gradient.setColorAt(0, grey("fd"));
        gradient.setColorAt(1, grey("f3"));
        painter.fillRect(0, 0, 1, half, gradient);
        painter.fillRect(0, 0, 1, 1, grey("b0"));
        return band;
    }();
    return image;
}

void TDDrawFunctionEdges(QPainter& painter, int width, int top, int height, bool rightPair) {
    // Left pair: separator in column 0 and highlight in column 1; the right pair mirrors it in
    // columns width-1 and width-2, so each highlight lies inside its separator.
    painter.fillRect(0, top, 1, height, kSeparatorColor);
    painter.fillRect(1, top, 1, height, kHighlightColor);
    if (!rightPair) return;
    painter.fillRect(width - 1, top, 1, height, kSeparatorColor);
    painter.fillRect(width - 2, top, 1, height, kHighlightColor);
}

void TDDrawFunctionTitle(QPainter& painter, const QRect& rect, const QString& title, bool enabled) {
    // Engraved: a light line under dark text.
    painter.setPen(kHighlightColor);
    // The light copy sits one row lower, so only a line of it shows beneath the dark text.
    painter.drawText(rect.translated(0, 1), Qt::AlignVCenter | Qt::AlignLeft, title);
    painter.setPen(enabled ? QColor(0x33, 0x33, 0x33) : QColor(0x99, 0x99, 0x99));
    painter.drawText(rect, Qt::AlignVCenter | Qt::AlignLeft, title);
}

TDFunctionBar::TDFunctionBar(QWidget* parent) : QWidget(parent) {
    // paintEvent covers its whole dirty rectangle with the band at the fixed height, so Qt need
    // not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(kHeight);
}

// Looks only at direct children, in any order, and keeps the largest right()+1. With no visible
// function button it returns 0, so the second light line falls on the left one's column.
int TDFunctionBar::buttonsEnd() const {
    int end = 0;
    for (const QObject* child : children()) {
        const auto* button = qobject_cast<const QWidget*>(child);
        const bool functionButton = qobject_cast<const TDFunctionButton*>(child) != nullptr ||
                                    qobject_cast<const TDFunctionPopUpButton*>(child) != nullptr;
        // right() is the last pixel column, hence +1: a button at x 10 that is 50 wide has right
        // 59 and gives 60.
        if (functionButton && !button->isHidden()) end = std::max(end, button->geometry().right() + 1);
    }
    return end;
}

void TDFunctionBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    // Only the dirty columns are drawn, each at full height, because the band changes only from
    // top to bottom.
    painter.drawImage(QRect(dirty.x(), 0, dirty.width(), kHeight), TDFunctionBarGradientImage());
    painter.fillRect(0, 1, 1, kHeight - 1, kHighlightColor);
    painter.fillRect(buttonsEnd(), 1, 1, height() - 1, kHighlightColor);
}

void TDFunctionBar::mousePressEvent(QMouseEvent* event) {
    // A click on the bar itself does nothing, not even move the window.
    event->accept();
}

TDFunctionButton::TDFunctionButton(QWidget* parent) : QAbstractButton(parent) {
    // Reached with Tab; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(TDFunctionBar::kHeight);
}

void TDFunctionButton::setStatusImage(const QImage& image) {
    m_statusImage = image;
    // The status image widens sizeHint, so layouts are told to measure the button again.
    updateGeometry();
    update();
}

QSize TDFunctionButton::sizeHint() const {
    // 9 points of margin at each end plus the text; with an icon, its width and a 4-point gap when
    // there is text; with a status image, its width in points plus 1. Example: text 40 wide, a
    // 20-pixel image at ratio 2: 18 + 40 + 10 + 1 = 69.
    int width = 2 * kTextMargin + fontMetrics().horizontalAdvance(text());
    if (!icon().isNull()) width += iconSize().width() + (text().isEmpty() ? 0 : 4);
    if (!m_statusImage.isNull()) width += int(m_statusImage.width() / m_statusImage.devicePixelRatio()) + 1;
    return {width, TDFunctionBar::kHeight};
}

void TDFunctionButton::setVisible(bool visible) {
    QAbstractButton::setVisible(visible);
    // The parent repaints so the light line after the buttons moves to the new buttonsEnd.
    if (parentWidget()) parentWidget()->update();
}

void TDFunctionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect bounds(0, 0, width(), TDFunctionBar::kHeight);
    painter.drawImage(bounds, TDFunctionBarGradientImage());
    const int w = width();
    // Edges start at row 1, leaving the band's top line in row 0 uncovered.
    TDDrawFunctionEdges(painter, w, 1, TDFunctionBar::kHeight - 1);
    // Pressed shades darker than checked, and pressed wins when both hold.
    if (isDown())
        painter.fillRect(bounds, QColor::fromRgbF(0, 0, 0, 0.35));
    else if (isChecked())  // a mode that is on
        painter.fillRect(bounds, QColor::fromRgbF(0, 0, 0, 0.15));

    QRect interior = bounds.adjusted(kTextMargin, 1, -kTextMargin, 0);
    if (!m_statusImage.isNull()) {
        const QSize size = m_statusImage.size() / m_statusImage.devicePixelRatio();
        // One point from the right end, centred in the bar: a 10-high image gets y (23 - 10 + 1) /
        // 2 = 7. The title then ends two points left of the image.
        const QPoint at(w - size.width() - 1, (TDFunctionBar::kHeight - size.height() + 1) / 2);
        painter.drawImage(QRect(at, size), m_statusImage);
        interior.setRight(at.x() - 2);
    }
    if (!icon().isNull()) {
        const QSize size = iconSize();
        // Without text the icon is centred in what remains; with text it sits at the left and the
        // title starts 4 points after it.
        const int x = text().isEmpty() ? interior.center().x() - size.width() / 2 : interior.x();
        icon().paint(&painter, QRect(QPoint(x, (TDFunctionBar::kHeight - size.height()) / 2), size));
        if (!text().isEmpty()) interior.setLeft(x + size.width() + 4);
    }
    if (!text().isEmpty()) TDDrawFunctionTitle(painter, interior, text(), isEnabled());
    // The ring is inset one point on the left, top and right and is flush with the bottom.
    if (hasFocus()) TDDrawFocusRing(painter, QRectF(bounds).adjusted(1, 1, -1, 0), palette());
}

void TDFunctionButton::keyPressEvent(QKeyEvent* event) {
    // Keys that TDClickOnReturn does not handle fall through to QAbstractButton, which presses the
    // button on Space.
    if (!TDClickOnReturn(*this, *event)) QAbstractButton::keyPressEvent(event);
}
