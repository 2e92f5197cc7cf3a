/*
 * Draws a month calendar as a vertical strip of month pages, one per row, where the fractional
 * m_offset is the row at the top and p_setOffset keeps it between 12 and the last row. Header
 * buttons, a press held on a grey day and showSelectedDate move m_offset through m_animation,
 * whose values feed p_setOffset; the wheel moves it directly, and m_snapTimer then settles it on a
 * whole row. Dragging highlights the day of the shown month under the pointer, and the release can
 * pick it, setting the date value and emitting dateSelected. Pages are clipped below a fixed
 * weekday header.
 */
#include "controls/gui/date_picker.h"

#include "controls/gui/date_picker_accessible.h"
#include "language/gregorian_calendar.h"
#include "platform/base/clock.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

using namespace ODLDatePickerGeometry;

namespace {

QColor hsb(float hue, float saturation, float brightness) {
    return QColor::fromHsvF(hue, saturation, brightness);
}

QColor grey(float white) {
    return QColor::fromRgbF(white, white, white);
}

QToolButton* headerButton(QWidget* parent, const QString& text, const QString& toolTip) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(18, 26);
    return button;
}

}  // namespace

ODLDatePicker::ODLDatePicker(QWidget* parent) : QWidget(parent) {
    // A function-local static, so the accessibility factory is installed once per process, however
    // many pickers are built.
    static const bool accessible = [] {
        QAccessible::installFactory(&TDDatePickerAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible)
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Taken from the shared calendar here; a later locale change takes it from the locale instead.
    m_firstWeekday = sharedGregorianCalendar().firstWeekday();
    m_weekendBitmap = ODLDatePickerGeometry::weekendBitmapOf(locale());
    m_today = TDClock::currentDateTime().date();

    m_previousButton = headerButton(this, QStringLiteral("◀"), tr("Show previous month"));
    m_selectedDateButton = headerButton(this, QStringLiteral("●"), tr("Show selected date"));
    m_nextButton = headerButton(this, QStringLiteral("▶"), tr("Show next month"));
    connect(m_previousButton, &QToolButton::clicked, this,
            [this] { showPreviousMonth(QGuiApplication::keyboardModifiers()); });
    connect(m_nextButton, &QToolButton::clicked, this,
            [this] { showNextMonth(QGuiApplication::keyboardModifiers()); });
    connect(m_selectedDateButton, &QToolButton::clicked, this, &ODLDatePicker::showSelectedDate);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kPagingDuration);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { p_setOffset(value.toReal()); });

    m_snapTimer = new QTimer(this);
    m_snapTimer->setSingleShot(true);
    m_snapTimer->setInterval(kPagingDuration);
    connect(m_snapTimer, &QTimer::timeout, this, &ODLDatePicker::p_snap);
    m_holdTimer = new QTimer(this);
    m_holdTimer->setInterval(kHeldPagingInterval);
    connect(m_holdTimer, &QTimer::timeout, this, &ODLDatePicker::p_heldPaging);

    resize(sizeHint());
    // Starts with today's month at the top, without animating.
    scrollToRow(rowForDate(m_today));
}

void ODLDatePicker::changeEvent(QEvent* event) {
    // The weekend, the first day of the week and the day and month names follow a change of locale
    // (month titles and weekday labels are drawn from the locale as they are painted), as the calendar
    // of a new locale brings its own.
    if (event->type() == QEvent::LocaleChange) {
        m_weekendBitmap = ODLDatePickerGeometry::weekendBitmapOf(locale());
        m_firstWeekday = ODLDatePickerGeometry::firstWeekdayOf(locale());
        update();
    }
    QWidget::changeEvent(event);
}

void ODLDatePicker::setFirstWeekday(int weekday) {
    m_firstWeekday = weekday;
    update();
}

void ODLDatePicker::setToday(const QDate& today) {
    m_today = today;
    update();
}

void ODLDatePicker::setDateValue(const QDate& date) {
    m_dateValue = date;
    if (date.isValid() && topRow() != rowForDate(date)) scrollToRow(rowForDate(date));
    update();
}

int ODLDatePicker::topRow() const {
    // The small bias keeps an offset such as 4.9999999999, left by animation arithmetic, on row 5
    // rather than 4.
    return int(std::floor(m_offset + 1e-9));
}

qreal ODLDatePicker::p_maxOffset() const {
    return qreal(kNumberOfRows - 1);
}

void ODLDatePicker::p_setOffset(qreal offset) {
    // Year 0 has no dates: its rows are never shown.
    m_offset = qBound(12.0, offset, p_maxOffset());
    update();
}

void ODLDatePicker::scrollToRow(int row) {
    m_animation->stop();
    p_setOffset(qreal(row));
}

void ODLDatePicker::animateScrollToMonthInDistance(int months, bool animated) {
    // A page partly scrolled counts from its nearest row: from an offset of 40.6, one month on is
    // row 42.
    p_page(int(std::lround(m_offset)), months, animated);
}

void ODLDatePicker::p_pageWhileHeld(int months) {
    // A page still turning counts as turned: the held press turns on from the month it brings.
    const bool turning = m_animation->state() == QAbstractAnimation::Running;
    // Animating towards 50 and now at 50.7, a held -1 targets 49, where rounding the offset would
    // give 50 again.
    p_page(int(std::lround(turning ? m_animation->endValue().toReal() : m_offset)), months, true);
}

void ODLDatePicker::p_page(int row, int months, bool animated) {
    if (months == 0) return;
    // At the first or last row a step past the edge does nothing, so a running animation is not
    // cut short.
    if ((months < 0 && row <= 12) || (months > 0 && row >= kNumberOfRows - 1)) return;
    // Far steps stop at the ends: row 14 moved by -12 lands on row 12.
    const qreal target = qBound(12.0, qreal(row + months), qreal(kNumberOfRows - 1));
    m_animation->stop();
    if (!animated) return p_setOffset(target);
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(target);
    m_animation->start();
}

void ODLDatePicker::showPreviousMonth(Qt::KeyboardModifiers modifiers) {
    // How many months a press pages comes from distanceForModifiers for the held modifiers.
    animateScrollToMonthInDistance(-distanceForModifiers(modifiers));
}

void ODLDatePicker::showNextMonth(Qt::KeyboardModifiers modifiers) {
    animateScrollToMonthInDistance(distanceForModifiers(modifiers));
}

void ODLDatePicker::showSelectedDate() {
    // Without a selected date it goes back to today.
    const QDate date = m_dateValue.isValid() ? m_dateValue : m_today;
    m_animation->stop();
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(qreal(rowForDate(date)));
    m_animation->start();
}

void ODLDatePicker::p_snap() {
    // Rounds half up: 7.4 settles on 7, 7.5 on 8.
    const int middleRow = int(std::floor(m_offset + 0.5));
    m_animation->stop();
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(qreal(middleRow));
    m_animation->start();
}

void ODLDatePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Right to left, 18 pixels apart, the next button ending 7 pixels from the right edge: in a
    // 196-wide picker they stand at 135, 153 and 171.
    m_nextButton->move(width() - 2 - 18 - 5, 2);
    m_selectedDateButton->move(m_nextButton->x() - 18, 2);
    m_previousButton->move(m_selectedDateButton->x() - 18, 2);
}

void ODLDatePicker::wheelEvent(QWheelEvent* event) {
    // A trackpad scrolls as it is moved; a wheel notch a twelfth of its usual distance.
    const qreal delta =
        !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 8.0 * 20 / 12;
    m_animation->stop();
    // Pixels over page height gives rows; a downward scroll has a negative delta and so raises the
    // offset.
    p_setOffset(m_offset - delta / p_pageHeight());
    // Restarted by every wheel event, the timer snaps only kPagingDuration after the last one.
    m_snapTimer->start();
    event->accept();
}

QDate ODLDatePicker::dateAt(QPoint point, DayType* type) const {
    if (point.y() < kHeaderHeight) return {};
    // Distance in pixels from the top of row 0's page to the pointer.
    const qreal y = m_offset * p_pageHeight() + point.y() - kHeaderHeight;
    const int row = int(std::floor(y / p_pageHeight()));
    const int inPage = int(y - qreal(row) * p_pageHeight());
    const int c = width() / 7;
    // Seven equal columns centred in the width: 200 pixels give columns of 28 and a margin of 2.
    const int margin = (width() - 7 * c) / 2;
    // Six lines of days share the page below kGridTop.
    const int h = (p_pageHeight() - kGridTop) / 6;
    if (inPage < kGridTop || c <= 0 || h <= 0) return {};
    const int column = (point.x() - margin) / c;
    const int line = (inPage - kGridTop) / h;
    if (column < 0 || column > 6 || line > 5 || !dateAtBeginningOfRow(row).isValid()) return {};
    const DayCell cell = cellsOfRow(row, m_firstWeekday, m_weekendBitmap, m_today).at(line * 7 + column);
    if (type) *type = cell.type;
    // A grey cell belongs to a neighbouring month, so the month is shifted by the cell's
    // monthOffset before the day is set.
    const QDate month = dateAtBeginningOfRow(row).addMonths(cell.monthOffset());
    return QDate(month.year(), month.month(), cell.day);
}

QRect ODLDatePicker::rectOfDay(const QDate& date) const {
    const int row = rowForDate(date);
    // The day's page top in widget coordinates; a page wholly above the header or below the bottom
    // gives an empty rect.
    const int top = int(std::lround((qreal(row) - m_offset) * p_pageHeight())) + kHeaderHeight;
    if (top + p_pageHeight() <= kHeaderHeight || top >= height()) return {};
    const DayRange range = rangeOfDaysInRow(row, m_firstWeekday);
    const int index = range.leading + date.day() - 1;
    const int c = width() / 7;
    const int margin = (width() - 7 * c) / 2;
    const int h = (p_pageHeight() - kGridTop) / 6;
    return QRect(index % 7 * c + margin, top + kGridTop + index / 7 * h, c, h);
}

int ODLDatePicker::p_monthOffsetAt(QPoint point) const {
    DayType type = DayType::Weekday;
    const QDate date = dateAt(point, &type);
    // A Trailing grey day gives -1, a Leading one +1, anywhere else 0.
    int offset = date.isValid() && (type == DayType::Trailing || type == DayType::Leading)
                     ? (type == DayType::Trailing ? -1 : 1)
                     : 0;
    // Above the grid of the shown month, or below the page.
    if (point.y() < kHeaderHeight + kGridTop) offset = -1;
    if (point.y() > height()) offset = 1;
    return offset;
}

QDate ODLDatePicker::p_dayOfShownMonthAt(QPoint point) const {
    DayType type = DayType::Weekday;
    const QDate date = dateAt(point, &type);
    // No day for grey cells or for a pointer past the page's edges, where a press pages instead.
    if (type == DayType::Trailing || type == DayType::Leading || p_monthOffsetAt(point) != 0) return {};
    return date;
}

void ODLDatePicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Only a press on a day starts tracking: the month's title and the weekday names are no buttons.
    if (!dateAt(event->position().toPoint()).isValid()) return;
    m_tracking = true;
    p_track(event->position().toPoint());
}

void ODLDatePicker::mouseMoveEvent(QMouseEvent* event) {
    if (m_tracking) p_track(event->position().toPoint());
}

void ODLDatePicker::p_track(QPoint point) {
    m_lastMousePoint = point;
    const int offset = p_monthOffsetAt(point);
    // The first move onto a paging area turns a page at once and starts the repeating timer;
    // further moves there leave paging to the timer, and leaving the area stops it.
    if (offset == 0) {
        m_holdTimer->stop();
    } else if (!m_holdTimer->isActive()) {
        p_pageWhileHeld(offset);
        m_holdTimer->start();
    }
    const QDate day = p_dayOfShownMonthAt(point);
    // Repaints only when the highlighted day changes.
    if (day == m_highlightedDate) return;
    m_highlightedDate = day;
    update();
}

void ODLDatePicker::p_heldPaging() {
    // The timer has no event of its own, so it uses the last tracked point; once tracking has
    // ended it just stops.
    const int offset = m_tracking ? p_monthOffsetAt(m_lastMousePoint) : 0;
    if (offset == 0) return m_holdTimer->stop();
    p_pageWhileHeld(offset);
}

void ODLDatePicker::mouseReleaseEvent(QMouseEvent* event) {
    // Stopped on every release, tracking or not, so no page turns after the button is up.
    m_holdTimer->stop();
    if (!m_tracking) return;
    m_tracking = false;
    const QPoint point = event->position().toPoint();
    const QDate day = p_dayOfShownMonthAt(point);
    // The day the pointer came onto, before the release or with it: a page that turned under a pointer
    // held still (on a grey day) brings no day to pick.
    const bool picked = day.isValid() && (day == m_highlightedDate || point != m_lastMousePoint);
    // The highlight goes before the pick, so the picked day is drawn with the selected mark alone.
    m_highlightedDate = QDate();
    update();
    if (!picked) return;
    // setDateValue scrolls to the day's page if another is at the top; dateSelected follows.
    setDateValue(day);
    Q_EMIT dateSelected(day);
}

void ODLDatePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int c = width() / 7;
    const int margin = (width() - 7 * c) / 2;
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() - 2);
    painter.setFont(small);
    painter.setPen(grey(0.4f));
    const QLocale locale = this->locale();
    for (int i = 0; i < 7; ++i) {
        const QString name = weekdaySymbol(locale, weekdaySymbolIndexOfColumn(i, m_firstWeekday));
        // The weekday names sit at fixed places in the header and do not scroll.
        painter.drawText(QRect(i * c + margin, 33, c, 17), Qt::AlignCenter, name);
    }
    // Pages scrolled up stay below the header.
    painter.setClipRect(QRect(0, kHeaderHeight, width(), height() - kHeaderHeight));
    const int first = topRow();
    // With a fractional offset at most two pages show: the top row's and the one after it.
    for (int row = first; row <= first + 1 && row < kNumberOfRows; ++row) {
        const int top = int(std::lround((qreal(row) - m_offset) * p_pageHeight())) + kHeaderHeight;
        if (top < height()) p_paintPage(painter, row, top);
    }
    painter.setClipping(false);
    // Drawn after clipping ends, the separator sits on the header's last pixel row.
    painter.fillRect(QRect(0, kHeaderHeight - 1, width(), 1), grey(0.85f));
}

void ODLDatePicker::p_paintPage(QPainter& painter, int row, int top) const {
    const QDate month = dateAtBeginningOfRow(row);
    if (!month.isValid()) return;
    QFont titleFont = font();
    titleFont.setPointSizeF(font().pointSizeF() + 1);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(
        QRect(0, top + 14, width(), 20), Qt::AlignCenter,
        locale().standaloneMonthName(month.month()) + QLatin1Char(' ') + QString::number(month.year()));
    const int c = width() / 7;
    const int margin = (width() - 7 * c) / 2;
    const int h = (p_pageHeight() - kGridTop) / 6;
    const QList<DayCell> cells = cellsOfRow(row, m_firstWeekday, m_weekendBitmap, m_today);
    QFont bold = font();
    bold.setBold(true);
    QFont todayFont = bold;
    todayFont.setPointSizeF(font().pointSizeF() + 3);
    // Worked out once per page, so each cell compares only its day number.
    const bool selectedRow = m_dateValue.isValid() && rowForDate(m_dateValue) == row;
    const bool highlightedRow = m_highlightedDate.isValid() && rowForDate(m_highlightedDate) == row;
    for (int i = 0; i < kCellsPerPage; ++i) {
        const DayCell& cell = cells.at(i);
        const QRect frame(i % 7 * c + margin, top + kGridTop + i / 7 * h, c, h);
        QColor color;
        switch (cell.type) {
            case DayType::Today:
                color = hsb(0.575f, 0.95f, 0.84f);
                painter.setFont(todayFont);
                break;
            case DayType::Weekday:
                color = grey(0.2f);
                painter.setFont(bold);
                break;
            case DayType::Weekend:
                color = grey(0.55f);
                painter.setFont(bold);
                break;
            case DayType::Trailing:
            case DayType::Leading:
                color = grey(0.8f);
                painter.setFont(font());
                break;
        }
        const bool inMonth = cell.monthOffset() == 0;
        // Grey cells are never marked, though they share day numbers with the shown month.
        const bool on = inMonth && selectedRow && m_dateValue.day() == cell.day;
        // The selected day keeps its mark under the held pointer.
        const bool highlighted = inMonth && !on && highlightedRow && m_highlightedDate.day() == cell.day;
        const QRect numberFrame = frame.adjusted(0, -2, 0, -2);
        const QString number = QString::number(cell.day);
        if (on || highlighted) {
            // Where the glyphs land: the line centred in the frame, the digits on its base line.
            const QFontMetrics metrics = painter.fontMetrics();
            const QRect line = metrics.boundingRect(numberFrame, Qt::AlignCenter, number);
            const QRectF glyphs = QRectF(metrics.tightBoundingRect(number))
                                      .translated(line.left(), line.top() + metrics.ascent());
            QPainterPath rounded;
            // selectionMarkOfDay makes the mark from the cell frame and the glyph box; its corners
            // have radius 6.
            rounded.addRoundedRect(selectionMarkOfDay(frame, glyphs), 6, 6);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(rounded, highlighted ? grey(0.75f) : hsb(0.575f, 0.95f, 0.94f));
            // The number is recoloured to stand out on its mark.
            color = highlighted ? QColor(Qt::black) : QColor(Qt::white);
        }
        painter.setPen(color);
        painter.drawText(numberFrame, Qt::AlignCenter, number);
    }
}
