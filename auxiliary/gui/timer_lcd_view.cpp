/*
 * Draws the timer's seven-segment display with QPainter and turns mouse input into mode switches
 * or panel drags. setTime decides whether the shown minute changed and only then replaces the
 * drawn digits. paintEvent reads m_digits, both animations and the settings on every repaint, so
 * each change to what is drawn ends in update(). The pulse runs while paused; the warning replaces
 * the digits until its flashes end and updateUI rereads the caption. Press, move and release share
 * m_pressPosition, m_pressTime and m_dragging to tell a quick click from a drag.
 */
#include "auxiliary/gui/timer_lcd_view.h"

#include "auxiliary/timer_views.h"
#include "platform/defaults/user_defaults.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

#include <array>

namespace {

const QString kDisplayMode = QStringLiteral("timerDisplayMode");
const QString kBlinkDots = QStringLiteral("blinkTimerDots");

// Panel geometry in pixels: 86 by 54 fits four digits, and each further digit widens it by
// kDigitPitch, the 12-pixel digit plus a 3-pixel gap.
constexpr int kWidth = 86;
constexpr int kHeight = 54;
constexpr int kDigitWidth = 12;
constexpr int kDigitHeight = 20;
constexpr int kDigitPitch = 15;
constexpr double kDim = 0.25;
// A release at most 200 ms after the press is a click: 150 ms switches the mode, 250 ms does
// nothing.
constexpr qint64 kQuickClickMilliseconds = 200;

const QColor kDigitColor(0x8d, 0xb7, 0x3a);
const QColor kModeColor(89, 160, 254);
const QColor kUnitColor(63, 119, 172);

// Segments a (top), b, c (right, top to bottom), d (bottom), e, f (left, bottom to top), g (middle).
constexpr std::array<unsigned, 10> kSegments{0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110,
                                             0b1101101, 0b1111101, 0b0000111, 0b1111111, 0b1101111};

// Builds all seven segment outlines for the box, then fills only those whose bit is set in the
// digit's mask. Bit s selects segments[s], so the array order must match the segment order listed
// above kSegments.
void drawDigit(QPainter& painter, const QRectF& box, int value, const QColor& color) {
    const double t = 2.2;  // stroke
    const double x = box.left(), y = box.top(), w = box.width(), h = box.height(), mid = y + h / 2;
    auto horizontal = [&](double top) {
        QPainterPath path;
        path.moveTo(x + 1, top + t / 2);
        path.lineTo(x + 1 + t / 2, top);
        path.lineTo(x + w - 1 - t / 2, top);
        path.lineTo(x + w - 1, top + t / 2);
        path.lineTo(x + w - 1 - t / 2, top + t);
        path.lineTo(x + 1 + t / 2, top + t);
        path.closeSubpath();
        return path;
    };
    auto vertical = [&](double left, double top, double bottom) {
        QPainterPath path;
        path.moveTo(left + t / 2, top);
        path.lineTo(left + t, top + t / 2);
        path.lineTo(left + t, bottom - t / 2);
        path.lineTo(left + t / 2, bottom);
        path.lineTo(left, bottom - t / 2);
        path.lineTo(left, top + t / 2);
        path.closeSubpath();
        return path;
    };
    const std::array<QPainterPath, 7> segments{
        horizontal(y),
        vertical(x + w - t, y + 1, mid - 0.5),
        vertical(x + w - t, mid + 0.5, y + h - 1),
        horizontal(y + h - t),
        vertical(x, mid + 0.5, y + h - 1),
        vertical(x, y + 1, mid - 0.5),
        horizontal(mid - t / 2),
    };
    // Reducing modulo 10 keeps at() in range for any non-negative value instead of throwing.
    const unsigned mask = kSegments.at(std::size_t(value) % 10);
    for (std::size_t s = 0; s < segments.size(); ++s)
        if (mask & (1u << s)) painter.fillPath(segments.at(s), color);
}

// The hue a time past the estimate takes: the digits' colour turned by 150 degrees.
QColor tinted(const QColor& color) {
    // fmod wraps the turned hue back into 0 to 1: a hue of 0.5 becomes 0.9167, and 0.9 becomes
    // 0.3167.
    return QColor::fromHsvF(std::fmod(color.hsvHueF() + 150.0 / 360.0, 1.0), color.hsvSaturationF(),
                            color.valueF());
}

// Sizes in pixels, one above the given number and rounded: 8.1 gives 9, 16 gives 17, 9 gives 10.
QFont captionFont(double pointSize) {
    QFont font;
    font.setPixelSize(qRound(pointSize + 1));
    return font;
}

}  // namespace

TDTimerLCDView::TDTimerLCDView(platform::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_defaults(defaults) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_digits = TDTimerLCDDigitsForSeconds(0);
    // The lit digits breathe from full to a quarter and back, a second each way.
    m_pulse.setStartValue(1.0);
    m_pulse.setKeyValueAt(0.5, kDim);
    m_pulse.setEndValue(1.0);
    m_pulse.setDuration(2000);
    m_pulse.setLoopCount(-1);
    m_pulse.setEasingCurve(QEasingCurve::InOutSine);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Three flashes of the warning, 0.2 s down and 0.2 s up each.
    m_warning.setStartValue(1.0);
    m_warning.setKeyValueAt(0.5, kDim);
    m_warning.setEndValue(1.0);
    m_warning.setDuration(400);
    m_warning.setLoopCount(3);
    m_warning.setEasingCurve(QEasingCurve::InOutSine);
    connect(&m_warning, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // At the end, the REMAINING caption set by showModeSwitchWarning gives way to the one the
    // setting names.
    connect(&m_warning, &QVariantAnimation::finished, this, [this] {
        updateUI();
        update();
    });
    updateUI();
}

QSize TDTimerLCDView::sizeHint() const {
    return minimumSizeHint();
}

QSize TDTimerLCDView::minimumSizeHint() const {
    // Four digits give 86 px; a fifth hour digit adds 15 for 101.
    return {kWidth + kDigitPitch * int(m_digits.digits.size() - 4), kHeight};
}

void TDTimerLCDView::showEvent(QShowEvent* event) {
    // The first time after showing is drawn in full.
    m_minutes.reset();
    QWidget::showEvent(event);
}

void TDTimerLCDView::setTime(double seconds) {
    const TDTimerLCDDigits next = TDTimerLCDDigitsForSeconds(seconds, m_digits.digits.size());
    m_seconds = next.seconds;
    // A new minute, or m_minutes cleared by showEvent, replaces every digit, the tint and the
    // count. Within the same minute only the seconds and the colon change, so digits and tint stay
    // as drawn.
    if (m_minutes != next.totalMinutes) {
        const qsizetype added = next.digits.size() - m_digits.digits.size();
        m_digits = next;
        m_minutes = next.totalMinutes;
        // Only growth is reported, at 15 px per added digit; a shrink emits nothing.
        if (added > 0) {
            updateGeometry();
            Q_EMIT digitAdded(int(added) * kDigitPitch);
        }
    } else {
        m_digits.seconds = next.seconds;
        m_digits.colonLit = next.colonLit;
    }
    update();
}

double TDTimerLCDView::colonOpacity() const {
    // While paused, the colon follows the pulse when digit 2, the lowest hour digit, is lit, and
    // otherwise stays dim. value() yields a default-constructed digit when there are fewer than
    // three.
    if (isPulsing()) return m_digits.digits.value(2).lit ? m_pulse.currentValue().toDouble() : kDim;
    if (TDTimerLCDColonHidden(m_seconds, m_defaults.boolean(kBlinkDots))) return 0;
    return m_digits.colonLit ? 1.0 : kDim;
}

double TDTimerLCDView::warningOpacity() const {
    return isShowingWarning() ? m_warning.currentValue().toDouble() : 0.0;
}

double TDTimerLCDView::p_opacity(bool lit) const {
    if (!lit) return kDim;
    return isPulsing() ? m_pulse.currentValue().toDouble() : 1.0;
}

void TDTimerLCDView::updateUI() {
    const int mode = m_defaults.integer(kDisplayMode);
    if (mode == 1) {
        m_modeCaption = tr("REMAINING");
        m_captionRight = true;
    } else if (mode == 0) {
        m_modeCaption = tr("ELAPSED");
        m_captionRight = false;
    }
    update();
}

void TDTimerLCDView::toggleDisplayMode() {
    // A warning that shows plays to its end: a second refusal does not start it again.
    const int current = m_defaults.integer(kDisplayMode);
    // Cycles 0 to 1, and any value of 1 or more back to 0.
    const int next = current < 1 ? current + 1 : 0;
    if (!m_delegate || !m_delegate->shouldSwitchToMode(next)) {
        showModeSwitchWarning();
        return;
    }
    m_delegate->switchToMode(next);
    updateUI();
}

void TDTimerLCDView::showModeSwitchWarning() {
    // A running or paused warning is left alone, so repeated refusals cannot restart the flashes.
    if (isShowingWarning()) return;
    m_modeCaption = tr("REMAINING");
    m_captionRight = true;
    m_warning.start();
}

void TDTimerLCDView::pause() {
    if (!isPulsing()) m_pulse.start();
}

void TDTimerLCDView::resume() {
    m_pulse.stop();
    update();
}

void TDTimerLCDView::setAnimationProgressForTesting(double progress) {
    // Only a running animation is paused and moved; one paused by an earlier call keeps its time.
    // For the pulse, 0.5 lands at 1000 of 2000 ms, the dim key value.
    for (QVariantAnimation* animation : {&m_pulse, &m_warning})
        if (animation->state() == QAbstractAnimation::Running) {
            animation->pause();
            animation->setCurrentTime(int(progress * animation->duration()));
        }
    update();
}

// Index 0 is the rightmost digit. Each step left moves 15 px, and from index 2 on, 5 px more to
// make room for the colon. At width 86, index 0 starts at 62, 1 at 47, 2 at 27 and 3 at 12.
QRectF TDTimerLCDView::p_digitRect(qsizetype index) const {
    const double timeWidth = width() - 24.0;
    const double x = timeWidth - kDigitWidth * (index + 1) - 3.0 * index - (index > 1 ? 5.0 : 0.0);
    return {12.0 + x, 20.0, double(kDigitWidth), double(kDigitHeight)};
}

void TDTimerLCDView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glass: a dark, slightly lit plate with a thin bevel.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient glass(plate.topLeft(), plate.bottomLeft());
    glass.setColorAt(0, QColor(0x2a, 0x2e, 0x33));
    glass.setColorAt(1, QColor(0x10, 0x12, 0x15));
    painter.setPen(QPen(QColor(0, 0, 0, 200), 1));
    painter.setBrush(glass);
    painter.drawRoundedRect(plate, 5, 5);
    painter.setPen(QPen(QColor(255, 255, 255, 30), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(plate.adjusted(1, 1, -1, -1), 4, 4);

    painter.setFont(captionFont(8.1));
    painter.setPen(kModeColor);
    painter.drawText(QRectF(12, 5, width() - 24, 9),
                     (m_captionRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, m_modeCaption);
    // While the warning shows, it replaces the digits, the colon and the units, none of which are
    // drawn.
    if (isShowingWarning()) {
        painter.setOpacity(warningOpacity());
        painter.setPen(kModeColor);
        QFont sign = captionFont(16);
        painter.setFont(sign);
        painter.drawText(QRectF(0, 14, width(), 22), Qt::AlignCenter, QString(QChar(0x26A0)));
        painter.setFont(captionFont(9));
        painter.drawText(QRectF(0, 36, width(), 12), Qt::AlignCenter, tr("NO ESTIMATE"));
        return;
    }

    const QColor color = m_digits.tinted ? tinted(kDigitColor) : kDigitColor;
    for (qsizetype i = 0; i < m_digits.digits.size(); ++i) {
        const TDTimerLCDDigit& digit = m_digits.digits.at(i);
        painter.setOpacity(p_opacity(digit.lit));
        drawDigit(painter, p_digitRect(i), digit.value, color);
    }
    painter.setOpacity(colonOpacity());
    // At width 86 this is 42, between the right edge of digit 2 at 39 and the left edge of digit 1
    // at 47.
    const double colonX = 12.0 + width() - 24.0 - 32.0;
    painter.fillRect(QRectF(colonX, 24, 2, 2), color);
    painter.fillRect(QRectF(colonX, 33, 2, 2), color);

    painter.setOpacity(1);
    painter.setFont(captionFont(9));
    painter.setPen(kUnitColor);
    const QRectF hours = p_digitRect(m_digits.digits.size() - 1).united(p_digitRect(2));
    painter.drawText(QRectF(hours.left(), 40, hours.width(), 10), Qt::AlignCenter, tr("hr"));
    const QRectF minutes = p_digitRect(1).united(p_digitRect(0));
    painter.drawText(QRectF(minutes.left(), 40, minutes.width(), 10), Qt::AlignCenter, tr("min"));
}

void TDTimerLCDView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressTime.start();
    m_pressPosition = event->globalPosition().toPoint();
    m_dragging = false;
    event->accept();
}

void TDTimerLCDView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressPosition || !event->buttons().testFlag(Qt::LeftButton)) return;
    const QPoint moved = event->globalPosition().toPoint() - *m_pressPosition;
    if (!m_dragging && moved.manhattanLength() < 3) return;
    // A press that moves drags the panel and never switches the mode.
    if (!m_dragging) {
        m_dragging = true;
        // When the platform runs the move itself, the stored press is dropped. Later moves are
        // then ignored, and the release is never taken as a click.
        if (window()->windowHandle() && window()->windowHandle()->startSystemMove()) {
            m_pressPosition.reset();
            return;
        }
    }
    // Otherwise the window follows by the change since the last event. The stored position is
    // reset so that each move adds only its own step.
    window()->move(window()->pos() + moved);
    m_pressPosition = event->globalPosition().toPoint();
}

void TDTimerLCDView::mouseReleaseEvent(QMouseEvent* event) {
    // A release is a click only if the press was kept, no drag started and at most 200 ms passed.
    const bool quick = m_pressPosition && !m_dragging && m_pressTime.isValid() &&
                       m_pressTime.elapsed() <= kQuickClickMilliseconds;
    m_pressPosition.reset();
    m_dragging = false;
    event->accept();
    if (quick && event->button() == Qt::LeftButton) toggleDisplayMode();
}
