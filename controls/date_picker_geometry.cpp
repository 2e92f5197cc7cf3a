/*
 * Maps months to rows of a scrolling list of pages and lays out each page. rowForDate and
 * dateAtBeginningOfRow convert between dates and rows, and rangeOfDaysInRow counts the previous
 * month's cells before the 1st. cellsOfRow builds the 42 cells from that count, the previous row's
 * length and a weekend bitmap. The helpers share one weekday count, 1 = Sunday .. 7, got from Qt's
 * Monday-based count as day % 7 + 1.
 */
#include "controls/date_picker_geometry.h"

namespace ODLDatePickerGeometry {

int rowForDate(QDate date) {
    // March 2024 gives 2024 × 12 + 3 - 1 = 24290.
    return date.year() * 12 + date.month() - 1;
}

QDate dateAtBeginningOfRow(int row) {
    if (row < 12 || row >= kNumberOfRows) return {};
    // Row 24290 gives year 24290 / 12 = 2024 and month 24290 % 12 + 1 = 3.
    return QDate(row / 12, row % 12 + 1, 1);
}

int numberOfDaysInRow(int row) {
    const QDate first = dateAtBeginningOfRow(row);
    return first.isValid() ? first.daysInMonth() : 0;
}

DayRange rangeOfDaysInRow(int row, int firstWeekday) {
    const QDate first = dateAtBeginningOfRow(row);
    if (!first.isValid()) return {};
    // QDate counts Monday 1 .. Sunday 7; the picker Sunday 1 .. Saturday 7.
    const int weekday = first.dayOfWeek() % 7 + 1;
    // Because weekday is already 1..7, this is weekday - firstWeekday wrapped into 0..6. A month
    // starting on Friday (6) with Monday (2) first has 4 leading cells.
    int leading = (weekday - 1) % 7 + 1 - firstWeekday;
    if (leading < 0) leading += 7;
    return {leading, first.daysInMonth()};
}

int weekdayOfColumn(int column, int firstWeekday) {
    return (firstWeekday - 1 + column) % 7 + 1;
}

int weekdaySymbolIndexOfColumn(int column, int firstWeekday) {
    // This is weekdayOfColumn minus one, so Sunday is index 0.
    return (firstWeekday + 6 + column) % 7;
}

QString weekdaySymbol(const QLocale& locale, int symbolIndex) {
    // QLocale counts Monday 1 .. Sunday 7.
    const int day = symbolIndex == 0 ? 7 : symbolIndex;
    const QString name = locale.dayName(day, QLocale::NarrowFormat);
    if (!name.isEmpty() && !name.front().isDigit()) return name;
    return QLocale(QLocale::English).standaloneDayName(day, QLocale::NarrowFormat);
}

int firstWeekdayOf(const QLocale& locale) {
    return locale.firstDayOfWeek() % 7 + 1;
}

QRectF selectionMarkOfDay(const QRect& cell, const QRectF& numberBounds) {
    return QRectF(cell).adjusted(2, 2, -2, -2).united(numberBounds.adjusted(-4, -3, 4, 3));
}

QList<DayCell> cellsOfRow(int row, int firstWeekday, quint64 weekendBitmap, QDate today) {
    QList<DayCell> cells;
    cells.reserve(kCellsPerPage);
    const DayRange range = rangeOfDaysInRow(row, firstWeekday);
    const int previousDays = numberOfDaysInRow(row - 1);
    for (int i = 0; i < range.leading; ++i)
        cells.append({previousDays + 1 - range.leading + i, DayType::Trailing});
    const bool todaysRow = today.isValid() && rowForDate(today) == row;
    for (int i = 0; i < range.days; ++i) {
        // This is the weekday of the (i+1)-th day; i = 0 gives the weekday of the month's first
        // day.
        const int weekday = (range.leading + firstWeekday + 6 + i) % 7 + 1;
        DayType type = weekendBitmap & (quint64(1) << weekday) ? DayType::Weekend : DayType::Weekday;
        // Today's type replaces a weekend type.
        if (todaysRow && today.day() == i + 1) type = DayType::Today;
        cells.append({i + 1, type});
    }
    for (int day = 1; cells.size() < kCellsPerPage; ++day) cells.append({day, DayType::Leading});
    return cells;
}

int distanceForModifiers(Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers relevant =
        modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (relevant == Qt::ControlModifier) return 120;
    if (relevant == Qt::AltModifier) return 12;
    return 1;
}

quint64 weekendBitmapOf(const QLocale& locale) {
    const QList<Qt::DayOfWeek> working = locale.weekdays();
    quint64 bitmap = 0;
    // Qt counts Monday 1 .. Sunday 7; the bitmap Sunday 1 .. Saturday 7.
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
        if (!working.contains(Qt::DayOfWeek(day))) bitmap |= quint64(1) << (day % 7 + 1);
    return bitmap;
}

}  // namespace ODLDatePickerGeometry
