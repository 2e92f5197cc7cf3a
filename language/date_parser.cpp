/*
 * Turns typed date text into the start of a local day, trying readings in a fixed order and
 * returning the first that gives a date in years 1 to 9999. parse trims and lower-cases the text,
 * then tries readings in this order: keywords for today, tomorrow, yesterday and the weekend; text
 * starting with a month name, a short weekday name, or a day number before a month name, all
 * through the natural-date reader; amounts relative to today; numbers in the order of the locale's
 * short date format; the short date formatter; and last the reader on the whole text. The
 * constructor gathers the localized words and the numeric order once.
 */
#include "language/date_parser.h"

#include "foundation/localized_string.h"
#include "language/date_formatter.h"
#include "language/gregorian_calendar.h"
#include "language/text_scanner.h"
#include "platform/base/clock.h"
#include "platform/base/local_day.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {

// Typed dates are short; longer text is not a date.
constexpr qsizetype kMaximumTextLength = 256;
// Relative amounts beyond these leave the calendar's years 1-9999 anyway.
constexpr double kMaximumDays = 3700000;
constexpr double kMaximumMonths = 120000;
constexpr double kMaximumYears = 10000;

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

struct NumericPieces {
    QList<int> numbers;
    qsizetype firstDigitCount = 0;
};

// The first of '/', '.' and '-' that splits the text into at least two pieces decides, and a piece
// whose leading integer is 0 rejects the whole text. For "2027-01-05", neither '/' nor '.' splits
// it, so '-' gives 2027, 1 and 5.
std::optional<NumericPieces> numericPieces(QStringView text) {
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('.'), QLatin1Char('-')}) {
        const QList<QStringView> pieces = text.split(separator);
        if (pieces.size() < 2) continue;
        NumericPieces result;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const qint64 value = qBound<qint64>(
                qint64(INT_MIN), TDLeadingInteger(pieces.at(i), i == 0 ? &result.firstDigitCount : nullptr),
                qint64(INT_MAX));
            if (value == 0) return std::nullopt;
            result.numbers << int(value);
        }
        return result;
    }
    return std::nullopt;
}

// Dates outside years 1 to 9999 give an invalid time, which every caller treats as no date.
QDateTime startOfDay(QDate date) {
    if (!date.isValid() || date.year() < 1 || date.year() > 9999) return {};
    return TDStartOfLocalDay(date);
}

// True only for a run of minimum to maximum copies of letter: "dd" is a day field, "ddd" is not.
bool isShapeField(QStringView field, QChar letter, int minimum, int maximum) {
    if (field.size() < minimum || field.size() > maximum) return false;
    for (QChar c : field)
        if (c != letter) return false;
    return true;
}

}  // namespace

std::optional<QList<int>> splitNumericDateComponents(QStringView text) {
    const std::optional<NumericPieces> pieces = numericPieces(text);
    if (!pieces) return std::nullopt;
    return pieces->numbers;
}

TDDateParser::TDDateParser(const TDDateFormatter& shortFormatter, const TDDateFormatter& longFormatter)
    : m_shortFormatter(shortFormatter), m_reader(shortFormatter, longFormatter) {
    // Names match lower-cased and without an abbreviation's period ("dez." matches "dez 5").
    const auto matchable = [](const QString& name) {
        const QString lower = name.toLower();
        return lower.endsWith(QLatin1Char('.')) ? lower.chopped(1) : lower;
    };
    for (const QString& name : longFormatter.monthSymbols() + shortFormatter.shortMonthSymbols())
        m_monthNames << matchable(name);
    for (const QString& name : shortFormatter.shortWeekdaySymbols())
        m_shortWeekdayNames << std::pair(matchable(name), name);

    // The short date format decides the order of typed numeric dates: d/M/y, y/M/d or M/d/y, with
    // the same separator at both places.
    const QString format = shortFormatter.dateFormat();
    for (const QChar separator : {QLatin1Char('/'), QLatin1Char('.'), QLatin1Char('-')}) {
        const QList<QStringView> fields = QStringView(format).split(separator);
        // For "dd.MM.yy" the '.' split gives DayMonthYear; a later separator whose three fields
        // also fit a shape would overwrite it.
        if (fields.size() != 3) continue;
        const auto isDay = [](QStringView f) { return isShapeField(f, QLatin1Char('d'), 1, 2); };
        const auto isMonth = [](QStringView f) { return isShapeField(f, QLatin1Char('M'), 1, 2); };
        const auto isYear = [](QStringView f) { return isShapeField(f, QLatin1Char('y'), 1, 4); };
        if (isDay(fields[0]) && isMonth(fields[1]) && isYear(fields[2])) m_shape = Shape::DayMonthYear;
        if (isYear(fields[0]) && isMonth(fields[1]) && isDay(fields[2])) m_shape = Shape::YearMonthDay;
        if (isMonth(fields[0]) && isDay(fields[1]) && isYear(fields[2])) m_shape = Shape::MonthDayYear;
    }

    const auto word = [](const char* key) { return TDLocalizedString(key).toLower(); };
    m_tomorrow = word("tomorrow");
    m_tomorrowShort = word("to");
    m_tomorrowPrefix = word("tom");
    m_today = word("today");
    m_todayShort = word("t");
    m_yesterday = word("yesterday");
    m_yesterdayShort = word("y");
    m_yesterdayPrefix = word("yes");
    m_weekend = word("weekend");
    m_in = word("in");
    m_a = word("a");
    m_ago = word("ago");
    m_wed = word("wed");
    m_mon = word("mon");
    // Entry i stands for the number i + 1, as p_parseRelativeAmounts reads it.
    for (const char* number : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"})
        m_numberWords << word(number);
    // The weekday words are listed among the units so the amounts scanner recognizes them and
    // stops there.
    m_units = {
        {{word("days"), word("day"), word("d")}, Unit::Days},
        {{word("weeks"), word("week"), m_wed, word("w")}, Unit::Weeks},
        {{word("months"), word("month"), m_mon, word("m")}, Unit::Months},
        {{word("years"), word("year"), word("y")}, Unit::Years},
    };
}

// Built on first use from the standard short and long formatters, then kept for the life of the
// process.
const TDDateParser& TDDateParser::shared() {
    static const TDDateParser parser(TDDateFormatter::shortDateFormatter(),
                                     TDDateFormatter::longDateFormatter());
    return parser;
}

std::optional<TDDateParser::Parsed> TDDateParser::p_read(QStringView text, QDate today) const {
    const std::optional<TDNaturalDateReader::Reading> reading = m_reader.read(text, today);
    if (!reading) return std::nullopt;
    const QDateTime date = startOfDay(reading->date);
    if (!date.isValid()) return std::nullopt;
    return Parsed{date, Source::Reader, reading->hasYear};
}

std::optional<TDDateParser::Parsed> TDDateParser::parse(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaximumTextLength) return std::nullopt;
    const QString input = trimmed.toLower();
    const QDate today = TDClock::currentDateTime().toLocalTime().date();
    const auto dayFromToday = [&](qint64 days, Source source) -> std::optional<Parsed> {
        const QDateTime date = startOfDay(today.addDays(days));
        if (!date.isValid()) return std::nullopt;
        return Parsed{date, source, false};
    };

    // Short forms must be the whole input, while "tom" and "yes" also match any longer text
    // starting with them.
    if (input == m_tomorrow || input == m_tomorrowShort || input.startsWith(m_tomorrowPrefix))
        return dayFromToday(1, Source::Keyword);
    if (input == m_today || input == m_todayShort) return dayFromToday(0, Source::Keyword);
    if (input == m_yesterday || input == m_yesterdayShort || input.startsWith(m_yesterdayPrefix))
        return dayFromToday(-1, Source::Yesterday);
    if (input == m_weekend) {
        // Weekdays 1 and 7 give today; any other counts up to weekday 7, so weekday 4 gives 3 days
        // ahead.
        const int weekday = TDGregorianCalendar::weekday(today);
        return dayFromToday(weekday == 1 || weekday == 7 ? 0 : 7 - weekday, Source::Weekend);
    }

    // Only the first matching month name is used; if the reader fails, the readings below still
    // get their turn.
    for (const QString& name : m_monthNames) {
        if (!name.isEmpty() && input.startsWith(name)) {
            if (std::optional<Parsed> read = p_read(input, today)) return read;
            break;  // the reader reads the whole text, whichever name it begins with
        }
    }
    for (const auto& [prefix, name] : m_shortWeekdayNames) {
        if (!prefix.isEmpty() && input.startsWith(prefix)) {
            // The reader gets the weekday's own name rather than the input, so "wedn" reads as the
            // formatter's name it begins with.
            if (std::optional<Parsed> read = p_read(name, today)) return read;
        }
    }
    // A day number right before a month name: "5 jan", "12december".
    qsizetype digits = 0;
    while (digits < input.size() && digits < 3 && isAsciiDigit(input.at(digits))) ++digits;
    // A third digit stops the count at 3, so "123jan" is not taken as a day before a month.
    if (digits >= 1 && digits <= 2 && m_reader.monthNumber(QStringView(input).mid(digits).trimmed()) != 0) {
        if (std::optional<Parsed> read = p_read(input, today)) return read;
    }

    // The filler words "in" and "a" go; single spaces join what is left.
    QString cleaned;
    // For example, "in a week" becomes "week" and "in  3 days" becomes "3 days".
    for (qsizetype i = 0; i < input.size();) {
        if (input.at(i).isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < input.size() && !input.at(i).isSpace()) ++i;
        const QStringView piece = QStringView(input).mid(start, i - start);
        if (piece == m_in || piece == m_a) continue;
        if (!cleaned.isEmpty()) cleaned += QLatin1Char(' ');
        cleaned += piece;
    }

    if (!cleaned.isEmpty()) {
        if (std::optional<Parsed> relative = p_parseRelativeAmounts(cleaned, today)) return relative;
    }
    // Also runs on empty text, where numericPieces finds no separator and gives nothing.
    if (std::optional<Parsed> numeric = p_parseNumericDate(cleaned, today)) return numeric;

    // Every short date style writes the day as a number, so text without digits is not one.
    const bool hasDigit = std::any_of(cleaned.cbegin(), cleaned.cend(), [](QChar c) { return c.isDigit(); });
    const QDateTime formatted = hasDigit ? m_shortFormatter.dateFromString(cleaned) : QDateTime();
    if (formatted.isValid()) {
        // Only the local calendar day of the formatter's result is kept.
        const QDateTime date = startOfDay(formatted.toLocalTime().date());
        if (date.isValid()) return Parsed{date, Source::Formatter, true};
    }
    return p_read(cleaned, today);
}

std::optional<TDDateParser::Parsed> TDDateParser::p_parseRelativeAmounts(const QString& cleaned,
                                                                         QDate today) const {
    struct Amount {
        Unit unit;
        double count;
    };
    QList<Amount> amounts;
    bool ago = false;
    TDTextScanner scanner(cleaned);
    while (true) {
        // "3 days ago" counts back; the word only follows an amount.
        if (!amounts.isEmpty() && scanner.scanWord(m_ago)) {
            ago = true;
            break;
        }
        // Without a number the count is 1, so "week" means one week; a number word such as "three"
        // replaces any decimal read just before it.
        double count = scanner.scanDecimal().value_or(1);
        for (qsizetype i = 0; i < m_numberWords.size(); ++i) {
            if (scanner.scanWord(m_numberWords.at(i))) {
                count = double(i + 1);
                break;
            }
        }
        std::optional<Unit> unit;
        bool stops = false;
        for (const auto& [words, candidate] : m_units) {
            for (const QString& word : words) {
                if (scanner.scanWord(word)) {
                    // "wed" and "mon" are weekdays, not amounts of weeks and months.
                    stops = word == m_wed || word == m_mon;
                    unit = candidate;
                    break;
                }
            }
            if (unit) break;
        }
        // An unknown word or a weekday ends the amounts; with none read yet the text is no
        // relative date, so "wed" goes on to the other readings.
        if (!unit || stops) {
            if (amounts.isEmpty()) return std::nullopt;
            break;  // what follows the amounts ("from now") is ignored
        }
        // Amounts add up in order: "2 weeks 3 days" moves 14 days, then 3.
        amounts << Amount{*unit, count};
        if (scanner.isAtEnd()) break;
    }

    QDate date = today;
    for (const Amount& amount : amounts) {
        // A trailing "ago" turns back every amount, not just the last: "1 month 2 days ago" goes
        // back both.
        const double signedCount = ago ? -amount.count : amount.count;
        switch (amount.unit) {
            case Unit::Days:
            case Unit::Weeks: {
                const double days = amount.unit == Unit::Weeks ? signedCount * 7 : signedCount;
                // The negated test also rejects NaN. Fractions round to whole days, so "1.5 weeks"
                // is 10.5, rounded to 11 days.
                if (!(std::abs(days) <= kMaximumDays)) return std::nullopt;
                date = date.addDays(std::llround(days));
                break;
            }
            case Unit::Months:
                if (!(std::abs(signedCount) <= kMaximumMonths)) return std::nullopt;
                // QDate::addMonths keeps the day where it exists and otherwise takes the month's
                // last day, so January 31 plus one month lands on the end of February.
                date = date.addMonths(int(std::llround(signedCount)));
                break;
            case Unit::Years:
                if (!(std::abs(signedCount) <= kMaximumYears)) return std::nullopt;
                date = date.addYears(int(std::llround(signedCount)));
                break;
        }
    }
    const QDateTime result = startOfDay(date);
    if (!result.isValid()) return std::nullopt;
    return Parsed{result, Source::RelativeAmount, false};
}

std::optional<TDDateParser::Parsed> TDDateParser::p_parseNumericDate(const QString& cleaned,
                                                                     QDate today) const {
    const std::optional<NumericPieces> pieces = numericPieces(cleaned);
    if (!pieces) return std::nullopt;
    const QList<int>& n = pieces->numbers;
    int year = 0;
    int month = 0;
    int day = 1;
    bool hasYear = true;
    if (n.size() == 3) {
        // A four-digit first number is a year whatever the locale's order: "2027-01-05".
        const Shape shape = pieces->firstDigitCount == 4 ? Shape::YearMonthDay : m_shape;
        switch (shape) {
            case Shape::DayMonthYear:
                std::tie(day, month, year) = std::tuple(n[0], n[1], n[2]);
                break;
            case Shape::YearMonthDay:
                std::tie(year, month, day) = std::tuple(n[0], n[1], n[2]);
                break;
            case Shape::MonthDayYear:
                std::tie(month, day, year) = std::tuple(n[0], n[1], n[2]);
                break;
            // Without a recognized format shape, only a four-digit first number gives a three-part
            // date.
            case Shape::Other:
                return std::nullopt;
        }
        // Years 1 to 99 land in this century: "5/1/27" in DayMonthYear is 5 January 2027.
        if (year > 0 && year < 100) year += 2000;
    } else if (n.size() == 2) {
        switch (m_shape) {
            case Shape::DayMonthYear:
            case Shape::MonthDayYear:
                // A second number of at least 1900 makes month and year with day 1, so "3/2027" is
                // 1 March 2027. Otherwise the pair is day and month, or month and day, in the
                // current year, with hasYear false.
                if (n[1] >= 1900) {
                    std::tie(month, year) = std::tuple(n[0], n[1]);
                } else {
                    hasYear = false;
                    year = today.year();
                    if (m_shape == Shape::DayMonthYear)
                        std::tie(day, month) = std::tuple(n[0], n[1]);
                    else
                        std::tie(month, day) = std::tuple(n[0], n[1]);
                }
                break;
            case Shape::YearMonthDay:
                // Likewise with the year in front: "2027/3" is 1 March 2027, and "3/5" is 5 March
                // of this year.
                if (n[0] >= 1900) {
                    std::tie(year, month) = std::tuple(n[0], n[1]);
                } else {
                    hasYear = false;
                    year = today.year();
                    std::tie(month, day) = std::tuple(n[0], n[1]);
                }
                break;
            case Shape::Other:
                return std::nullopt;
        }
    } else {
        // Four or more pieces give no numeric date.
        return std::nullopt;
    }
    // Fields out of range are no date, rather than a date carried into a later month or year.
    const QDateTime date = startOfDay(QDate(year, month, day));
    if (!date.isValid()) return std::nullopt;
    return Parsed{date, Source::NumericDate, hasYear};
}
