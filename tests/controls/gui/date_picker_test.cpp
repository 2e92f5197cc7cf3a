#include "controls/gui/date_picker.h"
#include "tests/support/test_environment.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Geometry = ODLDatePickerGeometry::DayType;

// A picker showing June 2026 (Monday the 1st; with Sunday first the last grid line holds July).
class DatePickerMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        picker.setFirstWeekday(1);
        picker.setToday(QDate(2026, 6, 10));
        picker.resize(196, 196);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        picker.setDateValue(QDate(2026, 6, 10));
        picker.scrollToRow(june);
    }

    // The middle of a cell of the grid, by its line and column.
    QPoint cell(int line, int column) const {
        const int c = picker.width() / 7;
        const int h = (picker.height() - ODLDatePicker::kHeaderHeight - ODLDatePicker::kGridTop) / 6;
        return QPoint((picker.width() - 7 * c) / 2 + column * c + c / 2,
                      ODLDatePicker::kHeaderHeight + ODLDatePicker::kGridTop + line * h + h / 2);
    }
    // The last cell of the grid: a grey day of the next month.
    QPoint lastCell() const { return cell(5, 6); }
    // Whether the page has turned to the month and rests there.
    bool restsAt(int row) const { return picker.scrollOffset() == row; }
    // The month's title, above the weekday names.
    static QPoint monthTitle() { return QPoint(98, ODLDatePicker::kHeaderHeight + 10); }

    // Whether the day's cell shows the grey mark of the day under a held press.
    bool highlighted(const QDate& day) {
        const QRect cell = picker.rectOfDay(day);
        const QColor color = picker.grab().toImage().pixelColor(cell.left() + 3, cell.center().y());
        return qAbs(color.red() - 191) <= 1 && color.red() == color.green() && color.red() == color.blue();
    }

    // Holds the mouse for a few paging intervals.
    static void hold() { QTest::qWait(ODLDatePicker::kHeldPagingInterval * 2 + 100); }

    const int june = ODLDatePickerGeometry::rowForDate(QDate(2026, 6, 1));
    ODLDatePicker picker;
};

TEST_F(DatePickerMouseTest, AClickOrAHoldOnTheMonthTitlePagesNothingAndPicksNothing) {
    QSignalSpy picked(&picker, &ODLDatePicker::dateSelected);
    QTest::mousePress(&picker, Qt::LeftButton, {}, monthTitle());
    EXPECT_EQ(picker.topRow(), june);
    // Moving over the title with the button down, and holding it there, pages nothing either.
    QTest::mouseMove(&picker, monthTitle() + QPoint(5, 2));
    hold();
    EXPECT_EQ(picker.topRow(), june);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, monthTitle());
    EXPECT_EQ(picker.topRow(), june);
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_EQ(picker.dateValue(), QDate(2026, 6, 10));
}

TEST_F(DatePickerMouseTest, PressesOnDaysStillPageAndPick) {
    // A grey day of July pages forward at once; its release picks nothing.
    Geometry type = Geometry::Weekday;
    ASSERT_EQ(picker.dateAt(lastCell(), &type).month(), 7);
    ASSERT_EQ(type, Geometry::Leading);
    QSignalSpy picked(&picker, &ODLDatePicker::dateSelected);
    QTest::mousePress(&picker, Qt::LeftButton, {}, lastCell());
    EXPECT_TRUE(testsupport::spinUntil([&] { return restsAt(june + 1); }));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, lastCell());
    EXPECT_TRUE(picked.isEmpty());

    // Nor does the release over a day of the month that the turn brought under the pointer held still:
    // the grey 2nd of July turns into the 30th.
    picker.scrollToRow(june);
    ASSERT_EQ(picker.dateAt(cell(4, 4), &type), QDate(2026, 7, 2));
    QTest::mousePress(&picker, Qt::LeftButton, {}, cell(4, 4));
    EXPECT_TRUE(testsupport::spinUntil([&] { return restsAt(june + 1); }));
    ASSERT_EQ(picker.dateAt(cell(4, 4)), QDate(2026, 7, 30));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, cell(4, 4));
    EXPECT_TRUE(picked.isEmpty());

    // Dragging from a day of the shown month up onto the title pages backwards while held.
    picker.scrollToRow(june);
    const QPoint fifteenth = picker.rectOfDay(QDate(2026, 6, 15)).center();
    QTest::mousePress(&picker, Qt::LeftButton, {}, fifteenth);
    QTest::mouseMove(&picker, monthTitle());
    EXPECT_TRUE(testsupport::spinUntil([&] { return restsAt(june - 1); }));
    hold();
    EXPECT_LT(picker.topRow(), june - 1);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, monthTitle());
    EXPECT_TRUE(picked.isEmpty());

    // A click on a day of the shown month picks it.
    picker.scrollToRow(june);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, fifteenth);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first().first().toDate(), QDate(2026, 6, 15));
}

// Pressed on one day and released on another, the release picks the day it is over: the held pointer
// highlights the day it is over, and only that one.
TEST_F(DatePickerMouseTest, TheReleasePicksTheDayUnderItAndTheHeldPointerHighlightsIt) {
    const QDate fifteenth(2026, 6, 15), sixteenth(2026, 6, 16), seventeenth(2026, 6, 17);
    QSignalSpy picked(&picker, &ODLDatePicker::dateSelected);
    QTest::mousePress(&picker, Qt::LeftButton, {}, picker.rectOfDay(fifteenth).center());
    EXPECT_TRUE(highlighted(fifteenth));
    QTest::mouseMove(&picker, picker.rectOfDay(sixteenth).center());
    QTest::mouseMove(&picker, picker.rectOfDay(seventeenth).center());
    EXPECT_TRUE(highlighted(seventeenth));
    EXPECT_FALSE(highlighted(fifteenth));
    EXPECT_FALSE(highlighted(sixteenth));
    EXPECT_TRUE(picked.isEmpty());
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, picker.rectOfDay(seventeenth).center());
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first().first().toDate(), seventeenth);
    EXPECT_EQ(picker.dateValue(), seventeenth);
    EXPECT_FALSE(highlighted(seventeenth));
}

// A clock for the animations that moves only when told, so that a page turn is watched step by step.
class SteppedAnimationClock : public QAnimationDriver {
public:
    SteppedAnimationClock() { install(); }
    // Only while animations run, as Qt's own clock: ticks while none runs would restart it unasked.
    void advanceBy(int milliseconds) {
        if (!isRunning()) return;
        m_elapsed += milliseconds;
        advance();
    }
    qint64 elapsed() const override { return m_elapsed; }

protected:
    void start() override {
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsed = 0;
};

// Held on a grey day of the next month, the page turns over 0.2 s through the places between the two
// months rather than jumping, and the held press turns the next page the same way.
TEST_F(DatePickerMouseTest, AHeldPressOnAGreyDayTurnsThePagesOverAFifthOfASecond) {
    SteppedAnimationClock clock;
    // The offsets the page passes through while the clock moves on 20 ms at a time, until it rests at
    // the month.
    auto watchTurnTo = [&](int row) {
        QList<qreal> offsets{picker.scrollOffset()};
        testsupport::spinUntil(
            [&] {
                clock.advanceBy(20);
                offsets.append(picker.scrollOffset());
                return offsets.last() == row;
            },
            ODLDatePicker::kHeldPagingInterval * 3);
        return offsets;
    };
    QTest::mousePress(&picker, Qt::LeftButton, {}, lastCell());
    for (const int row : {june + 1, june + 2}) {
        SCOPED_TRACE(row);
        const QList<qreal> offsets = watchTurnTo(row);
        const auto between = std::count_if(offsets.cbegin(), offsets.cend(),
                                           [row](qreal offset) { return offset > row - 1 && offset < row; });
        EXPECT_GE(between, 4) << offsets.size() << " offsets, the last " << offsets.last();
        EXPECT_TRUE(std::is_sorted(offsets.cbegin(), offsets.cend()));
        EXPECT_GE(offsets.first(), row - 1);
        EXPECT_EQ(offsets.last(), row);
    }
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, lastCell());
    EXPECT_EQ(picker.topRow(), june + 2);
}

// A wheel notch (angle 120) or a trackpad's pixels over the days.
void scroll(ODLDatePicker& picker, QPoint angle, QPoint pixels = {}) {
    const QPointF at(picker.width() / 2, picker.height() / 2);
    QWheelEvent event(at, picker.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
    QApplication::sendEvent(&picker, &event);
}

// A notch scrolls a twelfth of the 300 pixels a wheel's 15 degrees would (20 a degree); a trackpad
// scrolls as far as it moves. Once it stops, the page settles on the month under its middle: back
// where it was for less than half a page, on the next or previous month for more.
TEST_F(DatePickerMouseTest, TheWheelScrollsSlowlyAndSettlesOnTheMonthUnderTheMiddle) {
    const QDate fifteenth(2026, 6, 15);
    const int top = picker.rectOfDay(fifteenth).top();
    ASSERT_EQ(picker.height() - ODLDatePicker::kHeaderHeight, 146);
    const struct {
        const char* what;
        QPoint angle, pixels;
        int moved;       // pixels the page moves up
        int settledRow;  // the month shown once it settles
    } cases[] = {
        {"a notch down", {0, -120}, {}, 25, june},
        {"two notches down", {0, -240}, {}, 50, june},
        {"three notches down, past half the page", {0, -360}, {}, 75, june + 1},
        {"a notch up", {0, 120}, {}, -25, june},
        {"four notches up", {0, 480}, {}, -100, june - 1},
        {"a trackpad's 40 pixels down", {0, -120}, {0, -40}, 40, june},
        {"a trackpad's 100 pixels up", {0, 120}, {0, 100}, -100, june - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        picker.scrollToRow(june);
        scroll(picker, c.angle, c.pixels);
        EXPECT_EQ(picker.rectOfDay(fifteenth).top(), top - c.moved);
        // Settled: the first of the month shown starts the grid's first line.
        const QDate first = ODLDatePickerGeometry::dateAtBeginningOfRow(c.settledRow);
        const int gridTop = ODLDatePicker::kHeaderHeight + ODLDatePicker::kGridTop;
        EXPECT_TRUE(testsupport::spinUntil([&] {
            return picker.topRow() == c.settledRow && picker.rectOfDay(first).top() == gridTop;
        })) << "settled at row "
            << picker.topRow() << ", its first at " << picker.rectOfDay(first).top();
    }
}

// The first month shown is January of year 1 (dates have no year 0), the last December of 9999: neither
// the wheel nor the arrows move past them.
TEST_F(DatePickerMouseTest, TheWheelAndTheArrowsStopAtTheFirstAndLastMonth) {
    const struct {
        const char* what;
        QDate day;
        QPoint angle;
        int pagingDirection;
    } cases[] = {
        {"January of year 1", QDate(1, 1, 10), {0, 120}, -1},
        {"December of 9999", QDate(9999, 12, 10), {0, -120}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int row = ODLDatePickerGeometry::rowForDate(c.day);
        picker.scrollToRow(row);
        const int top = picker.rectOfDay(c.day).top();
        ASSERT_GT(top, 0);
        scroll(picker, c.angle);
        EXPECT_EQ(picker.topRow(), row);
        EXPECT_EQ(picker.rectOfDay(c.day).top(), top);
        picker.animateScrollToMonthInDistance(c.pagingDirection, false);
        picker.animateScrollToMonthInDistance(c.pagingDirection * 120, false);
        EXPECT_EQ(picker.topRow(), row);
        EXPECT_EQ(picker.rectOfDay(c.day).top(), top);
    }
    EXPECT_EQ(ODLDatePickerGeometry::rowForDate(QDate(1, 1, 1)), 12);
    EXPECT_EQ(ODLDatePickerGeometry::rowForDate(QDate(9999, 12, 31)),
              ODLDatePickerGeometry::kNumberOfRows - 1);
}

// The weekend is the locale's, and follows a change of locale: Friday and Saturday in Israel.
TEST_F(DatePickerMouseTest, TheWeekendDaysAreTheLocalesAndFollowItsChange) {
    auto typeOf = [this](const QDate& date) {
        Geometry type = Geometry::Weekday;
        picker.dateAt(picker.rectOfDay(date).center(), &type);
        return type;
    };
    const QDate friday(2026, 6, 12), saturday(2026, 6, 13), sunday(2026, 6, 14);
    EXPECT_EQ(typeOf(friday), Geometry::Weekday);
    EXPECT_EQ(typeOf(saturday), Geometry::Weekend);
    EXPECT_EQ(typeOf(sunday), Geometry::Weekend);

    picker.setLocale(QLocale(QLocale::Hebrew, QLocale::Israel));
    EXPECT_EQ(typeOf(friday), Geometry::Weekend);
    EXPECT_EQ(typeOf(saturday), Geometry::Weekend);
    EXPECT_EQ(typeOf(sunday), Geometry::Weekday);
}

TEST_F(DatePickerMouseTest, TheFirstWeekdayFollowsTheLocale) {
    const QDate monday(2026, 6, 1), sunday(2026, 6, 7);
    const int firstColumn = picker.rectOfDay(QDate(2026, 6, 2)).left() - picker.width() / 7 * 2;
    picker.setLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(picker.rectOfDay(monday).left(), firstColumn);
    EXPECT_EQ(picker.rectOfDay(sunday).left(), firstColumn + picker.width() / 7 * 6);
    picker.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(picker.rectOfDay(sunday).left(), firstColumn);
}

// The C locale's picker, today selected: letters above the columns, today's larger number inside its
// mark.
TEST_F(DatePickerMouseTest, ScreenshotInTheCLocale) {
    picker.setLocale(QLocale::c());
    picker.setFirstWeekday(1);
    picker.setToday(QDate(2026, 6, 28));
    picker.setDateValue(QDate(2026, 6, 28));
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(picker.grab().save(QDir(folder).filePath(QStringLiteral("date_picker_c_locale.png"))));
}

}  // namespace
