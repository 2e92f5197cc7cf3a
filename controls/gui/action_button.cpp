/*
 * Paints a two-part glossy button and slides it out of view and back. calcDrawInfo splits a frame
 * into the key's box and the title's box. drawWithFrame fills both boxes with one gradient clipped
 * to each, strokes their shared outline, then draws the key label, the title and, when pressed, an
 * inner shadow. keyEquivalentLabel picks the key's font and colour, which also set the box width
 * and the optimal size. hideToDirection and unhide share m_savedFrame and move the button through
 * p_moveTo, which animates only while the button is visible.
 */
#include "controls/gui/action_button.h"

#include "foundation/gui/tooltip_shortcut.h"

#include "controls/color_level_additions.h"
#include "controls/gui/keyboard_focus.h"
#include "foundation/gui/animation_additions.h"
#include "foundation/gui/path_additions.h"
#include "foundation/gui/shadow_additions.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

namespace {

// The title box uses this through backgroundColor, which subclasses may override.
const QColor kDefaultBackground = QColor::fromRgbF(0.25f, 0.25f, 0.25f, 0.8f);
const QColor kDefaultShortcutBox = QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.8f);

QFont systemFontOfSize(int pixels, bool bold = false) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// These keys get the small bold grey label in keyEquivalentLabel.
bool isNamedKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Space;
}

// The gloss of a box: a light top half, then a sharp edge to the darker half. Pressed, all darker.
QLinearGradient glossGradient(const QRectF& rect, const QColor& base, bool pressed) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    if (pressed) {
        gradient.setColorAt(0.0, shadowWithLevel(base, 0.15));
        gradient.setColorAt(0.45, shadowWithLevel(base, 0.25));
        // This stop sits a millionth past the previous one, so the light-to-dark step is
        // practically instant.
        gradient.setColorAt(0.450001, shadowWithLevel(base, 0.35));
        gradient.setColorAt(1.0, shadowWithLevel(base, 0.45));
    } else {
        gradient.setColorAt(0.0, highlightWithLevel(base, 0.15));
        gradient.setColorAt(0.45, base);
        gradient.setColorAt(0.450001, shadowWithLevel(base, 0.25));
        gradient.setColorAt(1.0, shadowWithLevel(base, 0.35));
    }
    return gradient;
}

}  // namespace

TDActionButton::TDActionButton(QWidget* parent) : QAbstractButton(parent) {
    // The button takes no focus by default; a focus policy set later lets paintEvent draw the
    // ring.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // The colours depend on whether the application is active.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, qOverload<>(&QWidget::update));
}

TDActionButton::~TDActionButton() = default;

void TDActionButton::setKeyEquivalent(QKeyCombination key) {
    m_keyEquivalent = key;
    // The shortcut box width and optimalSize depend on the key's label, so layouts must ask again.
    updateGeometry();
    update();
}

QString TDActionButton::keyEquivalentText() const {
    return TDShortcutLabel(m_keyEquivalent);
}

TDActionButton::Label TDActionButton::keyEquivalentLabel() const {
    Label label{keyEquivalentText(), systemFontOfSize(9), textColor()};
    const bool hasModifiers = m_keyEquivalent.keyboardModifiers().testAnyFlags(
        Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    if (isNamedKey(m_keyEquivalent.key())) {
        label.font = systemFontOfSize(8, true);
        label.color = QColor::fromRgbF(0.75f, 0.75f, 0.75f);
        // Only named keys dim here; other labels use textColor, which dims by itself.
        if (!isEnabled()) label.color = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
    }
    // This runs after the named-key style, so modifiers win: Ctrl+Esc is drawn 9 px bold white,
    // while plain Esc is 8 px bold grey.
    if (hasModifiers && !label.text.isEmpty()) {
        label.font = systemFontOfSize(9, true);
        label.color = Qt::white;
    }
    return label;
}

QColor TDActionButton::shortcutBoxColor() const {
    // A default-constructed, invalid colour means none was set.
    return m_shortcutBoxColor.isValid() ? m_shortcutBoxColor : kDefaultShortcutBox;
}

void TDActionButton::setShortcutBoxColor(const QColor& color) {
    m_shortcutBoxColor = color;
    update();
}

QColor TDActionButton::backgroundColor() const {
    return kDefaultBackground;
}

QFont TDActionButton::titleFont() const {
    return systemFontOfSize(11);
}

QColor TDActionButton::textColor() const {
    // Disabled wins over pressed: a disabled button held down is still 0.65.
    const float white = !isEnabled() ? 0.65f : isDown() ? 0.8f : 0.9f;
    return QColor::fromRgbF(white, white, white);
}

qreal TDActionButton::shortcutBoxWidth() const {
    const Label label = keyEquivalentLabel();
    if (label.text.isEmpty()) return kShortcutBoxWidth;
    // A label 30 wide gives ceil(30) + 8 = 38; a label 12 or narrower keeps 20.
    return std::max(kShortcutBoxWidth,
                    std::ceil(QFontMetricsF(label.font).horizontalAdvance(label.text)) + 8);
}

TDActionButton::DrawInfo TDActionButton::calcDrawInfo(const QRectF& rect) const {
    // The label origin is (0,0), the widget's corner, which matches the frame that paintEvent
    // passes.
    DrawInfo info = drawInfoWithLabelOrigin(rect, QPointF(0, 0));
    // Both texts sit a little above the middle of their boxes.
    info.titleString.translate(0, -1);
    info.shortcutString.translate(0, -0.5);
    return info;
}

TDActionButton::DrawInfo TDActionButton::drawInfoWithLabelOrigin(const QRectF& rect,
                                                                 const QPointF& labelOrigin) const {
    DrawInfo info;
    const qreal box = shortcutBoxWidth();
    info.shortcutBox = QRectF(rect.x(), rect.y(), box, rect.height());
    info.titleBox = QRectF(rect.x() + box, rect.y(), rect.width() - box, rect.height());
    info.titleString = info.titleBox.translated(-1, 0);
    const Label label = keyEquivalentLabel();
    const QFontMetricsF metrics(label.font);
    const QSizeF size(metrics.horizontalAdvance(label.text), metrics.height());
    const QRectF centred(labelOrigin + QPointF((info.shortcutBox.width() - size.width()) / 2,
                                               (rect.height() - size.height()) / 2),
                         size);
    // A box of 20 and a label of 12 by 14 in a rect 19 high put the label at (4, 2.5).
    // toAlignedRect widens that to (4, 2, 12, 15), and then it moves half a point right.
    info.shortcutString = QRectF(centred.toAlignedRect()).translated(0.5, 0);
    return info;
}

QSize TDActionButton::optimalSizeWithTitle(const QString& title) const {
    const Label label = keyEquivalentLabel();
    const qreal width = QFontMetricsF(titleFont()).horizontalAdvance(title) +
                        QFontMetricsF(label.font).horizontalAdvance(label.text);
    // The width is both texts plus 29 points of padding; the height stays the button's current
    // one.
    return {int(std::round(width)) + 29, height()};
}

QSize TDActionButton::sizeHint() const {
    QSize size = optimalSize();
    size.setHeight(20);
    return size;
}

void TDActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawWithFrame(painter, QRectF(rect()));
    // The ring leaves out the bottom row, where the bevel line is.
    if (hasFocus()) TDDrawFocusRing(painter, QRectF(rect()).adjusted(0, 0, 0, -1), palette(), 4);
}

void TDActionButton::keyPressEvent(QKeyEvent* event) {
    // Keys that TDClickOnReturn leaves go to QAbstractButton, which presses the button on Space.
    if (!TDClickOnReturn(*this, *event)) QAbstractButton::keyPressEvent(event);
}

void TDActionButton::drawWithFrame(QPainter& painter, const QRectF& frame) {
    const bool active = isApplicationActive();
    const bool pressed = isDown();
    // The bottom row is kept free for the bevel, and the bevel's copy one point lower shows only
    // there.
    QRectF body = frame.adjusted(0, 0, 0, -1);
    QRectF bevel = body.translated(0, 1);
    const DrawInfo info = calcDrawInfo(body);
    // These half-point insets come after calcDrawInfo, so the boxes span the full body, and they
    // put the one-pixel outline on pixel centres.
    body.adjust(0.5, 0.5, -0.5, -0.5);
    bevel.adjust(0.5, 0.5, -0.5, -0.5);
    const QPainterPath outline = bezierPathWithRoundedRect(body, 3);

    // A light bevel line below; the boxes cover the rest of it.
    painter.fillPath(bezierPathWithRoundedRect(bevel, 3), QColor::fromRgbF(1, 1, 1, 0.8f));
    const auto fillBox = [&](const QRectF& box, QColor base) {
        // The base is lightened while the application is inactive.
        if (!active) base = highlightWithLevel(base, 0.35);
        painter.save();
        painter.setClipRect(box);
        // Both boxes fill the same rounded outline, each clipped to its own box, with a gradient
        // over the whole body. So they meet on a straight seam and their gloss lines up.
        painter.fillPath(outline, glossGradient(body, base, pressed));
        painter.restore();
    };
    fillBox(info.shortcutBox, shortcutBoxColor());
    fillBox(info.titleBox, backgroundColor());
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, active ? 0.6f : 0.5f), 1));
    painter.drawPath(outline);

    drawKeyEquivalent(painter, info);

    painter.setFont(titleFont());
    // A dark copy a point above sets the title into the button.
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.4f));
    painter.drawText(info.titleString.translated(0, -1), Qt::AlignCenter, text());
    painter.setPen(textColor());
    painter.drawText(info.titleString, Qt::AlignCenter, text());

    if (!icon().isNull()) icon().paint(&painter, QRect(26, 5, 9, 9));

    if (pressed) {
        // Pressed in: the edge casts a shadow three points down over the top of the button, the
        // sides get its blur, the bottom edge none.
        TDDrawInnerShadow(painter, outline, bezierPathWithRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 3),
                          QPointF(0, 3), 4, QColor::fromRgbF(0, 0, 0, 0.75f));
    }
}

void TDActionButton::drawKeyEquivalent(QPainter& painter, const DrawInfo& info) const {
    const Label label = keyEquivalentLabel();
    painter.setFont(label.font);
    painter.setPen(label.color);
    painter.drawText(info.shortcutString, Qt::AlignCenter, label.text);
}

bool TDActionButton::isApplicationActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void TDActionButton::hideToDirection(int direction) {
    QWidget* parent = parentWidget();
    if (!parent) return;
    const QRect visible = parent->rect();
    QRect target = geometry();
    switch (direction) {
        case SlideUp:
            target.moveTop(visible.y() - target.height());
            break;
        case SlideRight:
            target.moveLeft(visible.x() + visible.width());
            break;
        case SlideDown:
            target.moveTop(visible.y() + visible.height());
            break;
        case SlideLeft:
            target.moveLeft(visible.x() - target.width());
            break;
        default:
            // Any other direction leaves the button as it is.
            return;
    }
    // Only the first hide saves the frame; otherwise a second hide would save the hidden frame and
    // unhide would return there.
    if (m_savedFrame.isNull()) m_savedFrame = geometry();
    p_moveTo(target);
    setEnabled(false);
}

void TDActionButton::unhide() {
    // Without an earlier hide there is nothing to return to.
    if (m_savedFrame.isNull()) return;
    p_moveTo(m_savedFrame);
    m_savedFrame = QRect();
    setEnabled(true);
}

void TDActionButton::p_moveTo(const QRect& frame) {
    // A running slide stops first, so the new one starts from where the button is now. Stopping
    // deletes the old animation, and the QPointer turns null.
    if (m_slide) m_slide->stop();
    if (!isVisible()) {
        setGeometry(frame);
        return;
    }
    m_slide = new QPropertyAnimation(this, "geometry", this);
    m_slide->setEndValue(frame);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    beginGroupingAndSetDuration(*m_slide);
    m_slide->start(QAbstractAnimation::DeleteWhenStopped);
}
