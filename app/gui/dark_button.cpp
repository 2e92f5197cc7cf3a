#include "app/gui/dark_button.h"

#include "controls/color_level_additions.h"
#include "foundation/gui/path_additions.h"
#include "foundation/gui/tooltip_shortcut.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Sizes are in pixels; a point size is how a font takes a fraction of one.
QFont systemFontOfSize(qreal pixels, const QWidget& widget) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pixels * 72 / widget.logicalDpiY());
    return font;
}

QPainterPath ringBetween(const QRectF& outer, const QRectF& inner, qreal radius) {
    QPainterPath ring = bezierPathWithRoundedRect(outer, radius);
    ring.addPath(bezierPathWithRoundedRect(inner, radius));
    ring.setFillRule(Qt::OddEvenFill);
    return ring;
}

QLinearGradient whiteGradient(const QRectF& rect, float topAlpha, float bottomAlpha) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, topAlpha));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, bottomAlpha));
    return gradient;
}

}  // namespace

TDDarkButton::TDDarkButton(QWidget* parent) : TDActionButton(parent) {
    // A click leaves the keyboard where it was: the buttons act on the selected tasks.
    setFocusPolicy(Qt::TabFocus);
}

QColor TDDarkButton::backgroundColor() const {
    return QColor::fromRgbF(0.15f, 0.15f, 0.15f, 0.25f);
}

QFont TDDarkButton::titleFont() const {
    return systemFontOfSize(9.5, *this);
}

QColor TDDarkButton::textColor() const {
    const float white = !isEnabled() ? 0.65f : isDown() ? 0.7f : 0.8f;
    return QColor::fromRgbF(white, white, white);
}

TDActionButton::Label TDDarkButton::keyEquivalentLabel() const {
    return {glyphKeyText(keyEquivalent()), systemFontOfSize(9, *this), textColor()};
}

QString TDDarkButton::glyphKeyText(QKeyCombination key) {
    const QString bare = TDShortcutLabel(QKeyCombination(key.key()));
    if (bare.isEmpty()) return {};
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    QString text;
    if (modifiers.testFlag(Qt::ControlModifier)) text += QChar(0x2303);
    if (modifiers.testFlag(Qt::AltModifier)) text += QChar(0x2325);
    if (modifiers.testFlag(Qt::ShiftModifier)) text += QChar(0x21E7);
    if (modifiers.testFlag(Qt::MetaModifier)) text += QChar(0x2318);
    return text + bare;
}

QSize TDDarkButton::compactSize() const {
    const qreal title = QFontMetricsF(titleFont()).horizontalAdvance(text());
    return {int(std::ceil(shortcutBoxWidth() + title)) + 10, 20};
}

TDActionButton::DrawInfo TDDarkButton::calcDrawInfo(const QRectF& rect) const {
    DrawInfo info = drawInfoWithLabelOrigin(rect, rect.topLeft());
    // The key sits a little above the middle: a key of one character, its modifiers apart, a point; a key
    // written as a word ("tab") half a point.
    const bool oneCharacter = glyphKeyText(QKeyCombination(keyEquivalent().key())).size() == 1;
    info.shortcutString.translate(0, oneCharacter ? -1 : -0.5);
    return info;
}

void TDDarkButton::drawWithFrame(QPainter& painter, const QRectF& frame) {
    const bool active = isApplicationActive();
    const bool pressed = isDown();
    const QRectF area = frame.adjusted(0, 0, 0, -1);
    const DrawInfo info = calcDrawInfo(area);
    const QRectF body = area.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath bodyPath = bezierPathWithRoundedRect(body, 3);

    // (1) A one-point edge light just below the body.
    painter.save();
    QPainterPath outside;
    outside.addRect(frame.adjusted(-5, -5, 5, 5));
    outside.addPath(bodyPath);
    outside.setFillRule(Qt::OddEvenFill);
    painter.setClipPath(outside);
    painter.fillPath(bezierPathWithRoundedRect(body.translated(0, 1), 3), QColor::fromRgbF(1, 1, 1, 0.12f));
    painter.restore();

    // (2) The body.
    QColor base = backgroundColor();
    if (!active) base = highlightWithLevel(base, 0.2);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, shadowWithLevel(base, 0.2));
    fill.setColorAt(1, highlightWithLevel(base, 0.2));
    painter.fillPath(bodyPath, fill);

    // (3) The gloss over the upper half and a faint inner ring.
    // A disabled button's gloss is faint: its edge runs through the middle of the dimmed title and
    // would read as a line struck through it.
    const QRectF gloss(body.x(), body.y(), body.width(), std::ceil((body.height() - 1) / 2) + 0.5);
    const bool enabled = isEnabled();
    painter.fillPath(bezierPathWithRoundedRect(gloss, 3), pressed   ? whiteGradient(gloss, 0.15f, 0.05f)
                                                          : enabled ? whiteGradient(gloss, 0.25f, 0.075f)
                                                                    : whiteGradient(gloss, 0.08f, 0.03f));
    painter.fillPath(ringBetween(area.adjusted(0.5, 0.5, -0.5, -0.5), area.adjusted(1.5, 1.5, -1.5, -1.5), 2),
                     pressed ? whiteGradient(body, 0.1f, 0.0f) : whiteGradient(body, 0.15f, 0.05f));

    // (4) The outline.
    const float stroke = active ? 0.4f : 0.3f;
    painter.setPen(QPen(QColor::fromRgbF(stroke, stroke, stroke), 1));
    painter.drawPath(bodyPath);

    // (5) The separator right of the key's slice, which a button without a key keeps empty.
    const qreal separator = std::round(info.shortcutBox.right() - 2);
    painter.fillRect(QRectF(separator, body.top() + 1, 1, body.height() - 2),
                     QColor::fromRgbF(1, 1, 1, 0.25f));
    painter.fillRect(QRectF(separator + 1, body.top() + 1, 1, body.height() - 2),
                     QColor::fromRgbF(1, 1, 1, 0.05f));

    // (6) The key.
    drawKeyEquivalent(painter, info);

    // (7) The title over its dark shadow.
    painter.setFont(titleFont());
    painter.setPen(QColor::fromRgbF(0, 0, 0, enabled ? 0.6f : 0.35f));
    painter.drawText(info.titleString.translated(0, 1), Qt::AlignCenter, text());
    if (pressed)
        painter.fillPath(bezierPathWithRoundedRect(body.adjusted(1, 1, -1, -1), 2),
                         QColor::fromRgbF(0, 0, 0, 0.15f));
    painter.setPen(textColor());
    painter.drawText(info.titleString, Qt::AlignCenter, text());

    // (8) The image.
    if (!icon().isNull()) icon().paint(&painter, QRect(26, 5, 9, 9));
}
