/*
 * Reads short typed dates: a weekday name alone, "next" plus a weekday, or a month and day in
 * either order with an optional year. The constructor gathers the month and weekday names from the
 * two formatters into lowercase lists without trailing periods. The free function words splits the
 * text into runs of digits and letters. read then picks a form by how many words there are,
 * measuring weekdays from the given today.
 */
#include "language/natural_date_reader.h"

#include "foundation/localized_string.h"
#include "language/date_formatter.h"
#include "language/gregorian_calendar.h"

#include <QList>

namespace {

// Lowercased with one trailing period dropped, so an abbreviation such as "Jan." is stored as
// "jan".
QString matchable(const QString& name) {
    QString lower = name.toLower();
    if (lower.endsWith(QLatin1Char('.'))) lower.chop(1);
    return lower;
}

QStringList matchableNames(const QStringList& names) {
    QStringList result;
    for (const QString& name : names) result << matchable(name);
    return result;
}

bool isAsciiDigitOfReader(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Runs of digits and runs of letters; white space and commas separate them, a period may end a
// word ("jan.", "5."). Anything else makes the text unreadable.
std::optional<QList<QStringView>> words(QStringView text) {
    QList<QStringView> result;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == QLatin1Char(',')) {
            ++i;
        } else if (isAsciiDigitOfReader(c)) {
            const qsizetype start = i;
            while (i < n && isAsciiDigitOfReader(text.at(i))) ++i;
            result << text.mid(start, i - start);
            // The period is skipped rather than kept, so the word itself is only the digits.
            if (i < n && text.at(i) == QLatin1Char('.')) ++i;  // "5. März"
        } else if (c.isLetter()) {
            const qsizetype start = i;
            while (i < n && text.at(i).isLetter()) ++i;
            result << text.mid(start, i - start);
            if (i < n && text.at(i) == QLatin1Char('.')) ++i;
        } else {
            return std::nullopt;
        }
    }
    return result;
}

bool isNumber(QStringView word) {
    return !word.isEmpty() && isAsciiDigitOfReader(word.at(0));
}

}  // namespace

TDNaturalDateReader::TDNaturalDateReader(const TDDateFormatter& shortFormatter,
                                         const TDDateFormatter& longFormatter) {
    // The four lists are joined one after another, so with twelve names in month order in each,
    // index i stands for month i % 12 + 1; for example, index 14 is the third short name, March.
    m_monthNames =
        matchableNames(longFormatter.monthSymbols() + shortFormatter.shortMonthSymbols() +
                       longFormatter.standaloneMonthSymbols() + shortFormatter.shortStandaloneMonthSymbols());
    // The same position rule with seven names per list gives i % 7 + 1; this numbering has to
    // agree with TDGregorianCalendar::weekday for the arithmetic in read.
    m_weekdayNames = matchableNames(longFormatter.weekdaySymbols() + shortFormatter.shortWeekdaySymbols());
}

int TDNaturalDateReader::monthNumber(QStringView word) const {
    if (word.endsWith(QLatin1Char('.'))) word.chop(1);
    if (word.isEmpty()) return 0;
    for (qsizetype i = 0; i < m_monthNames.size(); ++i)
        if (word.compare(m_monthNames.at(i), Qt::CaseInsensitive) == 0) return int(i % 12) + 1;
    return 0;
}

int TDNaturalDateReader::weekdayNumber(QStringView word) const {
    if (word.endsWith(QLatin1Char('.'))) word.chop(1);
    if (word.isEmpty()) return 0;
    for (qsizetype i = 0; i < m_weekdayNames.size(); ++i)
        if (word.compare(m_weekdayNames.at(i), Qt::CaseInsensitive) == 0) return int(i % 7) + 1;
    return 0;
}

std::optional<TDNaturalDateReader::Reading> TDNaturalDateReader::read(QStringView text, QDate today) const {
    const std::optional<QList<QStringView>> found = words(text);
    // Text with a character outside the word rules, no words, or more than three words is not a
    // date.
    if (!found || found->isEmpty() || found->size() > 3) return std::nullopt;
    const QList<QStringView>& parts = *found;

    if (parts.size() == 1) {
        const int weekday = weekdayNumber(parts.at(0));
        if (weekday == 0) return std::nullopt;
        // A weekday alone means today or the coming one: with today 3 and the word 6 this is 3
        // days ahead, and with the word 3 it is 0, which is today.
        const int ahead = (weekday - TDGregorianCalendar::weekday(today) + 7) % 7;
        return Reading{today.addDays(ahead), false};
    }

    // "next fri": the coming one, never today (a week on when today is that weekday).
    if (parts.size() == 2 && parts.at(0).compare(TDLocalizedString("next"), Qt::CaseInsensitive) == 0) {
        const int weekday = weekdayNumber(parts.at(1));
        if (weekday == 0) return std::nullopt;
        // The +6 then +1 maps today's weekday to 7 rather than 0: with today 3, the word 3 gives 7
        // days and the word 4 gives 1.
        const int ahead = (weekday - TDGregorianCalendar::weekday(today) + 6) % 7 + 1;
        return Reading{today.addDays(ahead), false};
    }

    // Month and day in either order, then the year.
    QStringView dayWord;
    int month = 0;
    if (!isNumber(parts.at(0))) {
        month = monthNumber(parts.at(0));
        dayWord = parts.at(1);
    } else {
        dayWord = parts.at(0);
        // Two numbers leave month at 0 and are rejected below, so a numeric form like "5 3" is not
        // read.
        if (!isNumber(parts.at(1))) month = monthNumber(parts.at(1));
    }
    if (month == 0 || !isNumber(dayWord) || dayWord.size() > 2) return std::nullopt;
    int year = today.year();
    const bool hasYear = parts.size() == 3;
    if (hasYear) {
        const QStringView yearWord = parts.at(2);
        if (!isNumber(yearWord) || (yearWord.size() != 2 && yearWord.size() != 4)) return std::nullopt;
        year = yearWord.toInt();
        // Two-digit years fall in this century: "24" becomes 2024.
        if (yearWord.size() == 2) year += 2000;
    }
    const QDate date(year, month, dayWord.toInt());
    // Impossible days such as 30 February give an invalid QDate and so no reading.
    if (!date.isValid()) return std::nullopt;
    return Reading{date, hasYear};
}
