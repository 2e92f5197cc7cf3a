/*
 * Tests the date helpers in dates, the shared TDGregorianCalendar that decides week numbers, and
 * the shared TDDateFormatter instances. Dates are built by at() at 10:15, so each test can see
 * whether the time of day survives arithmetic. Tests that install a calendar with
 * setSharedGregorianCalendar set it back to nullptr before their local calendar is destroyed.
 * weekOfYear is compared day by day with ICU for every first weekday and several first-week rules.
 * Expected formatter text is US English.
 */
#include "language/date_additions.h"
#include "language/date_formatter.h"
#include "language/gregorian_calendar.h"
#include "platform/defaults/user_defaults.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <unicode/ucal.h>

namespace {

// The default time of 10:15 lets unit additions show that they keep the time and lets start-of-day
// show that it drops it.
QDateTime at(int year, int month, int day, QTime time = QTime(10, 15)) {
    return QDateTime(QDate(year, month, day), time);
}

// The month filter for day-of-month rows that must hold in any month.
const QList<int> kAllMonths{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

TEST(DateAdditionsTest, addsCalendarUnitsKeepingTheTimeAndClampingTheDay) {
    // January 31 plus one month clamps to February 28 in 2027 and to February 29 in leap 2028;
    // February 29 plus one year clamps to February 28.
    EXPECT_EQ(dates::dateByAddingMonths(at(2027, 1, 31), 1), at(2027, 2, 28));
    EXPECT_EQ(dates::dateByAddingMonths(at(2028, 1, 31), 1), at(2028, 2, 29));
    EXPECT_EQ(dates::dateByAddingYears(at(2028, 2, 29), 1), at(2029, 2, 28));
    EXPECT_EQ(dates::dateByAddingDays(at(2027, 3, 27), 2), at(2027, 3, 29));  // across summer time
    EXPECT_EQ(dates::dateAtStartOfDay(at(2027, 3, 28)), QDateTime(QDate(2027, 3, 28), QTime(0, 0)));
    // An invalid date gives an invalid start of day rather than some default.
    EXPECT_FALSE(dates::dateAtStartOfDay(QDateTime()).isValid());
}

// Weekdays run from Sunday as 1 to Saturday as 7; 14 March 2027 is a Sunday and the 13th a
// Saturday.
TEST(DateAdditionsTest, readsCalendarFieldsWithSundayAsOne) {
    const QDateTime sunday = at(2027, 3, 14);
    EXPECT_EQ(dates::weekday(sunday), 1);
    EXPECT_EQ(dates::weekday(at(2027, 3, 13)), 7);
    EXPECT_EQ(dates::day(sunday), 14);
    EXPECT_EQ(dates::month(sunday), 3);
    EXPECT_EQ(dates::year(sunday), 2027);
}

TEST(DateAdditionsTest, weeksFollowTheFirstWeekdayAndNeverTheWeekdayNumbers) {
    const TDGregorianCalendar mondayFirst(2, 4);
    // Shares a pointer to a local calendar, which is why it is reset to nullptr at the end of the
    // test.
    setSharedGregorianCalendar(&mondayFirst);
    // The first weekday changes weeks only, so Sunday still reads as 1.
    EXPECT_EQ(dates::weekday(at(2027, 3, 14)), 1);
    // With a minimum of four days, Friday 1 January 2027 sits in a week holding only three January
    // days, so that week belongs to 2026.
    EXPECT_EQ(dates::week(at(2027, 1, 1)), 53);  // a Friday: the last week of 2026
    EXPECT_EQ(dates::week(at(2027, 1, 4)), 1);
    EXPECT_EQ(dates::week(at(2026, 12, 31)), 53);
    // Monday 30 December 2024 begins a week holding 1 to 5 January, five days, so it counts as
    // week 1 of 2025.
    EXPECT_EQ(dates::week(at(2024, 12, 30)), 1);  // a Monday of the week holding 1 January 2025
    // Monday 29 March 2027 starts the week holding the 31st, so it is in the month's last week.
    EXPECT_TRUE(dates::isOnLastWeekOfTheMonth(at(2027, 3, 29)));
    EXPECT_FALSE(dates::isOnLastWeekOfTheMonth(at(2027, 3, 28)));  // Sunday ends the week before

    const TDGregorianCalendar sundayFirst(1, 1);
    setSharedGregorianCalendar(&sundayFirst);
    // With a minimum of one day, 1 January is week 1, and Sunday the 3rd starts week 2.
    EXPECT_EQ(dates::week(at(2027, 1, 1)), 1);
    EXPECT_EQ(dates::week(at(2027, 1, 3)), 2);
    // With Sunday first, the 28th starts the week that holds the 31st.
    EXPECT_TRUE(dates::isOnLastWeekOfTheMonth(at(2027, 3, 28)));
    setSharedGregorianCalendar(nullptr);
}

// Covers seven first weekdays times three first-week minimums over a span of more than five years,
// day by day.
TEST(DateAdditionsTest, weekOfYearAgreesWithIcuForEveryFirstWeekdayAndFirstWeekRule) {
    for (int firstWeekday = 1; firstWeekday <= 7; ++firstWeekday) {
        for (int minimumDays : {1, 4, 7}) {
            const TDGregorianCalendar calendar(firstWeekday, minimumDays);
            UErrorCode status = U_ZERO_ERROR;
            // UTC, so no zone offset can move a date across midnight.
            UCalendar* icu = ucal_open(u"UTC", -1, "en_US", UCAL_GREGORIAN, &status);
            ASSERT_TRUE(U_SUCCESS(status));
            ucal_setAttribute(icu, UCAL_FIRST_DAY_OF_WEEK, firstWeekday);
            ucal_setAttribute(icu, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, minimumDays);
            for (QDate date(2023, 12, 1); date <= QDate(2029, 1, 31); date = date.addDays(1)) {
                // ICU months count from zero, so one is subtracted.
                ucal_setDate(icu, date.year(), date.month() - 1, date.day(), &status);
                // ASSERT stops at the first disagreement, and the message names the date and both
                // settings.
                ASSERT_EQ(calendar.weekOfYear(date), ucal_get(icu, UCAL_WEEK_OF_YEAR, &status))
                    << date.toString(Qt::ISODate).toStdString() << " " << firstWeekday << " " << minimumDays;
            }
            ucal_close(icu);
        }
    }
}

class SharedCalendarTest : public testsupport::TempFoldersTest {};

TEST_F(SharedCalendarTest, theFirstWeekdayComesFromTheUserDefaultWithTheRegisteredValueBehindIt) {
    // With nothing registered or set, the first weekday is 1.
    EXPECT_EQ(TDGregorianCalendar::fromUserDefaults().firstWeekday(), 1);
    defaults().registerDefaults({{QStringLiteral("firstWeekday"), 3}});
    EXPECT_EQ(TDGregorianCalendar::fromUserDefaults().firstWeekday(), 3);
    defaults().setValue(QStringLiteral("firstWeekday"), 2);
    EXPECT_EQ(TDGregorianCalendar::fromUserDefaults().firstWeekday(), 2);
    defaults().setValue(QStringLiteral("firstWeekday"), 9);
    // A stored 9 is out of range, so the registered 3 is used instead.
    EXPECT_EQ(TDGregorianCalendar::fromUserDefaults().firstWeekday(), 3);
    EXPECT_EQ(TDGregorianCalendar::fromUserDefaults().minimumDaysInFirstWeek(), 1);  // en_US
}

// A requested 31 also matches the last day of shorter months; in February, {29, 30} matches the
// 28th in 2027 but not in 2028, which has a 29th.
TEST(DateAdditionsTest, matchesDaysOfTheMonthWithTheLastDayStandingForLaterDays) {
    for (const QDateTime& date : {at(2027, 1, 31), at(2027, 2, 28), at(2028, 2, 29), at(2027, 4, 30)})
        EXPECT_TRUE(dates::isOnDaysOfTheMonth(date, {31}, kAllMonths)) << date.toString().toStdString();
    EXPECT_FALSE(dates::isOnDaysOfTheMonth(at(2027, 1, 30), {31}, kAllMonths));
    EXPECT_TRUE(dates::isOnDaysOfTheMonth(at(2027, 2, 28), {29, 30}, {2}));
    EXPECT_TRUE(dates::isOnDaysOfTheMonth(at(2028, 2, 29), {29, 30}, {2}));
    EXPECT_FALSE(dates::isOnDaysOfTheMonth(at(2028, 2, 28), {29, 30}, {2}));
    EXPECT_FALSE(dates::isOnDaysOfTheMonth(at(2027, 3, 31), {31}, {2}));
    // The optional third argument limits the match to the listed years.
    EXPECT_TRUE(dates::isOnDaysOfTheMonth(at(2027, 3, 5), {5}, {3}, {2027}));
    EXPECT_FALSE(dates::isOnDaysOfTheMonth(at(2027, 3, 5), {5}, {3}, {2028}));
}

// Unwraps the factory's optional answer; the rows only pass weekday and week pairs they expect it
// to accept.
TDNthWeekDay nth(quint64 weekDay, qint64 week) {
    return TDNthWeekDay::nthWeekDayWithWeekDay(weekDay, week).value();
}

// Weekday 6 is Friday, and week -1 stands for the last one in the month.
TEST(DateAdditionsTest, matchesNthAndLastWeekdays) {
    // March 2027: Fridays on 5, 12, 19, 26.
    EXPECT_TRUE(dates::isLastWeekDayOfTheMonth(at(2027, 3, 26), 6));
    EXPECT_FALSE(dates::isLastWeekDayOfTheMonth(at(2027, 3, 19), 6));
    EXPECT_TRUE(dates::isOnNthWeekDaysOfTheMonth(at(2027, 3, 12), {nth(6, 2)}, {3}));
    EXPECT_FALSE(dates::isOnNthWeekDaysOfTheMonth(at(2027, 3, 12), {nth(6, 2)}, {4}));
    EXPECT_TRUE(dates::isOnNthWeekDaysOfTheMonth(at(2027, 3, 26), {nth(2, 1), nth(6, -1)}, {3}));
    // The year filter of 2026 rejects a date in 2027, even though the 26th is the fourth Friday.
    EXPECT_FALSE(dates::isOnNthWeekDaysOfTheMonth(at(2027, 3, 26), {nth(6, 4)}, {3}, {2026}));
    EXPECT_TRUE(dates::isOnWeekDays(at(2027, 3, 26), {6}));
    EXPECT_TRUE(dates::isLastDayOfMonth(at(2027, 2, 28)));
}

TEST(DateAdditionsTest, nextDateSearchesNeverAnswerTheStartAndStopAtTheBound) {
    const QDateTime monday = at(2027, 3, 15);
    // Starting on Monday the 15th and asking for Mondays gives the 22nd, not the start date
    // itself.
    EXPECT_EQ(dates::nextDateOnWeekDays(monday, {2}), at(2027, 3, 22));
    // An empty weekday set or an out-of-range weekday gives no date at all.
    EXPECT_FALSE(dates::nextDateOnWeekDays(monday, {}).isValid());
    EXPECT_FALSE(dates::nextDateOnWeekDays(monday, {9}).isValid());
    // February 2027 has already passed, and in 2028 the 29th is the last day, standing for the
    // 30th; from 1 March 2028 the next is 28 February 2029.
    EXPECT_EQ(dates::nextDateOnDaysOfTheMonth(monday, {30}, {2}), at(2028, 2, 29));
    EXPECT_EQ(dates::nextDateOnDaysOfTheMonth(at(2028, 3, 1), {30}, {2}), at(2029, 2, 28));
    // A year filter that lies only in the past gives an invalid date.
    EXPECT_FALSE(dates::nextDateOnDaysOfTheMonth(monday, {5}, {3}, {2020}).isValid());
    EXPECT_FALSE(dates::nextDateOnDaysOfTheMonth(monday, {}, {3}).isValid());
    EXPECT_FALSE(dates::nextDateOnNthWeekDaysOfTheMonth(monday, {nth(2, 1)}, {}).isValid());
    EXPECT_EQ(dates::nextDateOnNthWeekDaysOfTheMonth(monday, {nth(6, -1)}, {3}), at(2027, 3, 26));
    // 3 April 2028 is the first Monday of that April.
    EXPECT_EQ(dates::nextDateOnNthWeekDaysOfTheMonth(monday, {nth(2, 1)}, {4}, {2028}), at(2028, 4, 3));
}

TEST(DateAdditionsTest, writesStampsForFileNames) {
    const QDateTime date(QDate(2014, 3, 7), QTime(0, 0, 7, 250));
    // The time stamp is year-month-day, then hours, minutes and seconds run together, then
    // milliseconds after a dot.
    EXPECT_EQ(dates::timeStampString(date), QStringLiteral("2014-03-07-000007.250"));
    EXPECT_EQ(dates::dateStampString(date), QStringLiteral("2014-03-07"));
    EXPECT_EQ(dates::timeStampString(QDateTime(QDate(2014, 3, 7), QTime(23, 59, 59))),
              QStringLiteral("2014-03-07-235959.000"));
}

TEST(DateAdditionsTest, earlierDateTakesTheOtherWhenOneIsMissing) {
    const QDateTime date = at(2027, 3, 15);
    // A missing date is ignored, so the other one is answered.
    EXPECT_EQ(TDEarlierDate(QDateTime(), date), date);
    EXPECT_EQ(TDEarlierDate(date, QDateTime()), date);
    EXPECT_FALSE(TDEarlierDate(QDateTime(), QDateTime()).isValid());
    EXPECT_EQ(TDEarlierDate(date, at(2027, 3, 14)), at(2027, 3, 14));
}

TEST(DateFormatterTest, sharedFormattersWriteInTheLocale) {
    EXPECT_EQ(TDDateFormatter::shortDateFormatter().dateFormat(), QStringLiteral("M/d/yy"));
    EXPECT_EQ(TDDateFormatter::shortDateFormatter().stringFromDate(at(2027, 3, 5)), QStringLiteral("3/5/27"));
    // 48 entries, with entry 12 being January's full name, so the second run of twelve holds full
    // names.
    EXPECT_EQ(TDDateFormatter::longDateFormatter().allMonthSymbols().size(), 48);
    EXPECT_EQ(TDDateFormatter::longDateFormatter().allMonthSymbols().at(12), QStringLiteral("January"));
    ASSERT_NE(TDDateFormatter::relativeDateFormatter(), nullptr);
    const auto formatter = TDDateFormatter::formatter();
    formatter->setDateFormat(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(formatter->stringFromDate(at(2027, 3, 5)), QStringLiteral("2027-03-05"));
    EXPECT_EQ(formatter->dateFromString(QStringLiteral("2027-03-05")).date(), QDate(2027, 3, 5));
    // Trailing text makes the whole string fail to parse.
    EXPECT_FALSE(formatter->dateFromString(QStringLiteral("2027-03-05 and more")).isValid());
}

TEST(DateFormatterTest, sharedFormattersWriteOnlyTheirPartAtTheirLength) {
    const QDateTime date = at(2027, 3, 5);  // 10:15
    struct Case {
        const char* name;
        const TDDateFormatter& formatter;
        const char* holds;
        const char* lacks;
    };
    // Time formatters must not show the two-digit year 27, and the date formatter must not show
    // the minutes ":15".
    const Case cases[] = {
        {"short time", TDDateFormatter::shortTimeFormatter(), "10:15", "27"},
        {"medium time", TDDateFormatter::mediumTimeFormatter(), "10:15:00", "27"},
        {"long time", TDDateFormatter::longTimeFormatter(), "10:15:00", "27"},
        {"medium date", TDDateFormatter::mediumDateFormatter(), "Mar 5, 2027", ":15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = c.formatter.stringFromDate(date);
        EXPECT_TRUE(text.contains(QLatin1String(c.holds))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(c.lacks))) << text.toStdString();
    }
    // The short time drops the seconds, and the long time writes more than the medium time.
    EXPECT_FALSE(
        TDDateFormatter::shortTimeFormatter().stringFromDate(date).contains(QLatin1String("10:15:00")));
    EXPECT_GT(TDDateFormatter::longTimeFormatter().stringFromDate(date).size(),
              TDDateFormatter::mediumTimeFormatter().stringFromDate(date).size());
}

}  // namespace
