/*
 * Converts between recurrence rules and English-like recurrence text. The forward direction
 * returns a rule's own description; the reverse one lowercases the text, lets getInterval find an
 * interval and a unit, and then runs four independent list parsers (weekdays, days of the month,
 * nth weekdays, months) over the same text. Each list found can only raise the rule type, and the
 * type finally chosen decides which lists reach the rule. Word lists and their alternation
 * patterns come from the shared word tables, phrases from the localization table, and compiled
 * expressions are cached per thread.
 */
#include "model/natural_language_recurrence_rule_value_transformer.h"

#include "foundation/localized_string.h"
#include "language/recurrence_word_tables.h"
#include "language/text_scanner.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"

#include <QHash>
#include <QRegularExpression>

#include <initializer_list>

namespace {

using Tables = TDRecurrenceWordTables;

// A pattern from the localization table, its "%@" places filled in order. Every repetition in the
// patterns is possessive or bounded by word ends, so no text makes them backtrack without bound.
QString pattern(const char* text, std::initializer_list<QString> inserts = {}) {
    // Each "%@" is replaced by the next insert; once inserts run out, further "%@" stay as
    // written, and unused inserts are ignored. Example: "(%@)\s+(%@)" with {"one", "days?"} gives
    // "(one)\s+(days?)".
    const QString format = TDLocalizedString(text);
    QString result;
    auto insert = inserts.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size() &&
            format.at(i + 1) == QLatin1Char('@') && insert != inserts.end()) {
            result += *insert++;
            // Skips the "@" so it is not copied after the insert.
            ++i;
        } else {
            result += format.at(i);
        }
    }
    return result;
}

const QRegularExpression& regex(const QString& source) {
    // Keyed by the pattern text, so each distinct pattern is compiled once per thread; the cache
    // is never pruned.
    thread_local QHash<QString, QRegularExpression> compiled;
    auto it = compiled.find(source);
    if (it == compiled.end())
        it = compiled.insert(source,
                             QRegularExpression(source, QRegularExpression::UseUnicodePropertiesOption));
    return *it;
}

// The first slot with a word that begins the name.
int slotBeginning(const QList<QStringList>& slots, const QString& name) {
    // Slots are numbered from 1 in table order, so 0 means none matched; a slot's words are tested
    // as prefixes, so any name beginning with one matches. Example: slots {{"sun"}, {"mon"}} and
    // "monday" give 2.
    for (qsizetype index = 0; index < slots.size(); ++index)
        for (const QString& word : slots.at(index))
            if (name.startsWith(word)) return int(index) + 1;
    return 0;
}

QString withSeparatorsBlanked(const QString& text, const char* separators) {
    QString result = text;
    // Each separator match becomes one space, so the words on either side stay apart for later
    // whole-word matching.
    return result.replace(regex(pattern(separators)), QStringLiteral(" "));
}

QString units() {
    // Bare unit words with an optional plural "s", matched inside larger patterns against text
    // already lowercased.
    return QStringLiteral("days?|weeks?|months?|years?");
}

template <typename T>
std::optional<QList<T>> presentIfAny(const QList<T>& list) {
    // Empty lists become absent, so callers test for presence rather than size.
    if (list.isEmpty()) return std::nullopt;
    return list;
}

}  // namespace

void TDNaturalLanguageRecurrenceRuleValueTransformer::registerTransformer() {
    platform::setValueTransformer(QStringLiteral("TDNaturalLanguageRecurrenceRule"),
                                  std::make_shared<TDNaturalLanguageRecurrenceRuleValueTransformer>());
}

QVariant TDNaturalLanguageRecurrenceRuleValueTransformer::transformedValue(const QVariant& value) const {
    // An invalid value transforms to an invalid value without logging; only a value of the wrong
    // type is reported.
    if (!value.isValid()) return {};
    if (value.metaType() != QMetaType::fromType<TDRecurrenceRule>()) {
        logWithLevel(TDLogError, "ERROR",
                     "Cannot transform an object that is not a recurrence rule to string");
        return {};
    }
    return value.value<TDRecurrenceRule>().recurrenceDescription();
}

QVariant TDNaturalLanguageRecurrenceRuleValueTransformer::reverseTransformedValue(
    const QVariant& value) const {
    // Non-string values, and text that yields no rule, reverse to an invalid value; the current
    // time is the reference for placing days without a month.
    if (value.metaType().id() != QMetaType::QString) return {};
    const std::optional<TDRecurrenceRule> rule = ruleFromString(value.toString(), TDClock::currentDateTime());
    return rule ? QVariant::fromValue(*rule) : QVariant();
}

// Names and numbers

qint64 TDNaturalLanguageRecurrenceRuleValueTransformer::parseInterval(const QString& text) {
    // An empty count means one, as in "every week". A number word gives the position of the table
    // slot holding it; anything else gives TDLeadingInteger of the text.
    const QString trimmed = text.trimmed().toLower();
    if (trimmed.isEmpty()) return 1;
    const auto tables = Tables::shared();
    for (qsizetype index = 0; index < tables->numberWords.size(); ++index)
        if (tables->numberWords.at(index).contains(trimmed)) return index;
    return TDLeadingInteger(trimmed);
}

int TDNaturalLanguageRecurrenceRuleValueTransformer::weekDayFromName(const QString& name) {
    const QString word = name.toLower();
    const auto tables = Tables::shared();
    // Words the tables know as numbers, months or misc words are refused first, so the prefix
    // match can't take them for a weekday.
    if (tables->numberWordSet.contains(word) || tables->monthWordSet.contains(word) ||
        tables->miscWords.contains(word))
        return 0;
    return slotBeginning(tables->weekdayNames, word);
}

int TDNaturalLanguageRecurrenceRuleValueTransformer::monthFromName(const QString& name) {
    const QString word = name.toLower();
    const auto tables = Tables::shared();
    // Same guard as for weekdays, with weekday words refused instead of month words.
    if (tables->numberWordSet.contains(word) || tables->weekdayWordSet.contains(word) ||
        tables->miscWords.contains(word))
        return 0;
    return slotBeginning(tables->monthNames, word);
}

// Number words must match whole: "sixteenth" begins with "six" but is not 6.
qint64 TDNaturalLanguageRecurrenceRuleValueTransformer::monthDayFromName(const QString& name) {
    const QString word = name.toLower();
    const auto tables = Tables::shared();
    // Weekday, month and misc words yield 0, which every caller treats as no day.
    if (tables->weekdayWordSet.contains(word) || tables->monthWordSet.contains(word) ||
        tables->miscWords.contains(word))
        return 0;
    for (qsizetype index = 0; index < tables->numberWords.size(); ++index)
        if (tables->numberWords.at(index).contains(word)) return index;
    return TDLeadingInteger(word);
}

// Interval and unit

void TDNaturalLanguageRecurrenceRuleValueTransformer::getInterval(qint64* interval, int* recurrenceType,
                                                                  const QString& text) {
    // With either pointer null nothing is written. Otherwise both outputs are reset first, so text
    // with no unit leaves the type Never.
    if (!interval || !recurrenceType) return;
    *interval = 0;
    *recurrenceType = TDRecurrenceRule::Never;
    const QString s = text.toLower().trimmed();
    // The whole text equal to the localized "everyday", or "daily" as a word anywhere, wins over
    // any count elsewhere in the text.
    if (s == TDLocalizedString("everyday") || regex(pattern(R"(\b(daily)\b)")).match(s).hasMatch()) {
        *interval = 1;
        *recurrenceType = TDRecurrenceRule::Daily;
        return;
    }
    const struct {
        const char* pattern;
        int type;
    } everyUnit[] = {{R"(\b(weekly)\b)", TDRecurrenceRule::Weekly},
                     {R"(\b(monthly)\b)", TDRecurrenceRule::Monthly},
                     {R"(\b(yearly|annually)\b)", TDRecurrenceRule::Yearly}};
    for (const auto& unit : everyUnit) {
        if (regex(pattern(unit.pattern)).match(s).hasMatch()) {
            *interval = 1;
            *recurrenceType = unit.type;
            return;
        }
    }

    const auto tables = Tables::shared();
    // Tried in order, and the first match wins; group 1 is the count (empty when none) and group 2
    // the unit. The first form needs "every" and no count; the others take a number word, digits,
    // a bare unit, a number word before a weekday, or digits with a one-letter unit as in "3w".
    const QString candidates[] = {
        pattern(R"(\b(?:every\s+)()(%@)\b)", {units()}),
        pattern(R"(\b(?:every\s+)?+(%@)\s+(%@)\b)", {tables->numberPattern, units()}),
        pattern(R"(\b(?:every\s+)?(\d++)\s*+(%@)\b)", {units()}),
        pattern(R"(\b(?:every\s+)?()(%@)\b)", {units()}),
        pattern(R"(\b(?:every\s+)?(%@)\s+(%@)\b)", {tables->numberPattern, tables->weekdayPattern}),
        pattern(R"(\b(?:every\s+)?(\d++)(d|w|m|y)\b)"),
    };
    QRegularExpressionMatch match;
    for (const QString& candidate : candidates) {
        match = regex(candidate).match(s);
        if (match.hasMatch()) break;
    }
    // With no candidate matching, count is empty, so the interval becomes 1 while the type stays
    // Never.
    const QString count = match.hasMatch() ? match.captured(1) : QString();
    const QString unit = match.hasMatch() ? match.captured(2) : QString();
    *interval = parseInterval(count);
    // Example: "every 2 weeks" fails the first two forms; the third captures "2" and "weeks",
    // giving interval 2 and, below, Weekly.
    if (unit.isEmpty()) return;
    const struct {
        const char* pattern;
        int type;
    } unitTypes[] = {{"days?|^d", TDRecurrenceRule::Daily},
                     {"weeks?|^w", TDRecurrenceRule::Weekly},
                     {"months?|^m", TDRecurrenceRule::Monthly},
                     {"years?|^y", TDRecurrenceRule::Yearly}};
    // These patterns are not anchored except for the one-letter alternatives, so the first whose
    // text occurs anywhere in the captured unit decides the type.
    for (const auto& unitType : unitTypes) {
        if (regex(pattern(unitType.pattern)).match(unit).hasMatch()) {
            *recurrenceType = unitType.type;
            return;
        }
    }
}

// Lists

std::optional<QList<int>> TDNaturalLanguageRecurrenceRuleValueTransformer::parseDaysOfTheWeek(
    const QString& text) {
    const auto tables = Tables::shared();
    // Punctuation separators and the words "and" and "or" become spaces before any matching.
    QString s = withSeparatorsBlanked(text.toLower(), R"([,\.;/\&]|\b(and|or)\b)");
    QList<int> days;
    const QRegularExpressionMatch range = regex(pattern(R"(\b(%@)\s+(?:through|to)\s+(%@)\b)",
                                                        {tables->weekdayPattern, tables->weekdayPattern}))
                                              .match(s);
    // A range counts only when both ends are weekdays; otherwise its words are read one by one
    // below.
    if (range.hasMatch()) {
        const int first = weekDayFromName(range.captured(1));
        const int last = weekDayFromName(range.captured(2));
        if (first != 0 && last != 0) {
            // A range passing the end of the week wraps: with ends 6 and 2 the loop runs 6 to 9
            // and yields 6, 7, 1, 2.
            for (int day = first; day <= (first > last ? last + 7 : last); ++day)
                days << (day > 7 ? day - 7 : day);
            // The range text is removed so its two end words are not added again by the word scan.
            s.remove(range.capturedStart(), range.capturedLength());
        }
    }
    // Each remaining word that names a weekday is appended in text order after any range days;
    // repeats are kept.
    for (const QString& word : s.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (const int day = weekDayFromName(word)) days << day;
    return presentIfAny(days);
}

std::optional<QList<int>> TDNaturalLanguageRecurrenceRuleValueTransformer::parseDaysOfTheMonth(
    const QString& text) {
    const auto tables = Tables::shared();
    // Articles and "each"/"every" are blanked too, so "on the 5th" reads as "on 5th".
    QString s = withSeparatorsBlanked(text.toLower(), R"([,\.;/\&]|\b(and|or|the|each|every)\b)");
    QList<int> days;
    const QRegularExpressionMatch range =
        regex(pattern(R"((?:\b(?:%@)\s+)?\b(%@)\s+(?:through|to)\s+(%@))",
                      {tables->monthPattern, tables->numberPattern, tables->numberPattern}))
            .match(s);
    if (range.hasMatch()) {
        const qint64 first = monthDayFromName(range.captured(1));
        const qint64 last = monthDayFromName(range.captured(2));
        // Only a rising range is expanded, as "1 through 5" to 1, 2, 3, 4, 5; a range whose start
        // is not below its end stays in the text.
        if (first != 0 && first < last) {
            for (qint64 day = first; day <= last; ++day) days << int(day);
            s.remove(range.capturedStart(), range.capturedLength());
        }
    }
    // Tried in order, and only the first that matches contributes: numbers after "on" and an
    // optional month, numbers before "of month", or any run of number words or digits not followed
    // by a unit or weekday, so "2 weeks" and "second tuesday" don't read as days.
    const QString lists[] = {
        pattern(R"(\bon(?:\s+(?:%@))?\s+((?:\s*+%@)++))", {tables->monthPattern, tables->numberPattern}),
        pattern(R"(\b((?:\s*+%@)++)\s+of\s+month)", {tables->numberPattern}),
        pattern(R"(\b((?:\s*+(?:%@|\d++\b))++)(?!\s+(?:%@|%@)))",
                {tables->numberPattern, units(), tables->weekdayPattern}),
    };
    for (const QString& list : lists) {
        const QRegularExpressionMatch match = regex(list).match(s);
        if (!match.hasMatch()) continue;
        // The whole match is split, so leading words such as "on" or a month name reach
        // monthDayFromName too; only values from 1 to 31 are kept.
        for (const QString& word :
             match.captured(0).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            const qint64 day = monthDayFromName(word);
            if (day >= 1 && day <= 31) days << int(day);
        }
        break;
    }
    return presentIfAny(days);
}

std::optional<QList<TDNthWeekDay>>
TDNaturalLanguageRecurrenceRuleValueTransformer::parseNthWeekDaysOfTheMonth(const QString& text) {
    const auto tables = Tables::shared();
    const QString last = TDLocalizedString("last");
    QList<TDNthWeekDay> days;
    // Runs on the lowered text without blanking separators, collecting every number word or "last"
    // directly followed by a weekday.
    auto matches =
        regex(pattern(R"(\b(%@|%@)\s+(%@)\b)",
                      {tables->numberPattern, QRegularExpression::escape(last), tables->weekdayPattern}))
            .globalMatch(text.toLower());
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // "last" becomes week -1; any other count goes through parseInterval.
        const qint64 week = match.captured(1) == last ? -1 : parseInterval(match.captured(1));
        const int weekDay = weekDayFromName(match.captured(2));
        // Words that are no weekday, and counts outside 1 to 4, are skipped rather than failing
        // the whole list.
        if (weekDay == 0 || (week != -1 && (week < 1 || week > 4))) continue;
        // Only a weekday from 1 up with week -1 or 1 to 4 reaches the factory, and its result is
        // unwrapped directly.
        days << TDNthWeekDay::nthWeekDayWithWeekDay(quint64(weekDay), week).value();
    }
    return presentIfAny(days);
}

std::optional<QList<int>> TDNaturalLanguageRecurrenceRuleValueTransformer::parseMonths(const QString& text) {
    const auto tables = Tables::shared();
    // "the" is blanked with the other separators, so "the first of march" keeps only its content
    // words.
    QString s = withSeparatorsBlanked(text.toLower(), R"([,\.;/\&]|\b(and|or|the)\b)");
    QList<int> months;
    const QRegularExpressionMatch range =
        regex(pattern(R"(\b(%@)\s+(?:through|to)\s+(%@)\b)", {tables->monthPattern, tables->monthPattern}))
            .match(s);
    if (range.hasMatch()) {
        const int first = monthFromName(range.captured(1));
        const int last = monthFromName(range.captured(2));
        if (first != 0 && last != 0) {
            // Ranges wrap past December: "november through february" runs 11 to 14 and yields 11,
            // 12, 1, 2.
            for (int month = first; month <= (first > last ? last + 12 : last); ++month)
                months << (month > 12 ? month - 12 : month);
            s.remove(range.capturedStart(), range.capturedLength());
        }
    }
    // Whole words only, so the misc words keep "decade" from meaning December.
    auto matches = regex(pattern(R"(\b%@)", {tables->monthPattern})).globalMatch(s);
    while (matches.hasNext())
        if (const int month = monthFromName(matches.next().captured(0))) months << month;
    return presentIfAny(months);
}

// Text to rule

std::optional<TDRecurrenceRule> TDNaturalLanguageRecurrenceRuleValueTransformer::ruleFromString(
    const QString& text, const QDateTime& referenceDate) {
    // Overlong text is refused before any expression runs on it.
    if (text.size() > kMaximumTextLength) return std::nullopt;
    QString s = text.trimmed().toLower();
    if (s.isEmpty() || s == TDLocalizedString("never")) return std::nullopt;
    const auto tables = Tables::shared();
    // The two-word phrase "last day" is replaced with the table's word for it before any parser
    // runs, so the parsers see that word instead.
    s.replace(regex(pattern(R"(\b(last)\s+(day)\b)")), tables->lastDayWord);

    qint64 interval = 0;
    int type = TDRecurrenceRule::Never;
    getInterval(&interval, &type, s);
    // A zero count, or none at all, means every single period.
    if (interval == 0) interval = 1;
    // Negative counts and counts above kMaximumInterval make no rule.
    if (interval < 0 || interval > kMaximumInterval) return std::nullopt;

    const std::optional<QList<int>> weekDays = parseDaysOfTheWeek(s);
    const std::optional<QList<int>> monthDays = parseDaysOfTheMonth(s);
    const std::optional<QList<TDNthWeekDay>> nthWeekDays = parseNthWeekDaysOfTheMonth(s);
    std::optional<QList<int>> months = parseMonths(s);
    // Found lists only ever raise the type. Weekdays keep the parsed interval, so "every 2 weeks
    // on monday" stays interval 2; days of the month and months reset it to 1, so "every 3 days on
    // the 5th" becomes monthly on the 5th.
    if (weekDays && type < TDRecurrenceRule::Weekly) type = TDRecurrenceRule::Weekly;
    if (monthDays && type < TDRecurrenceRule::Monthly) {
        type = TDRecurrenceRule::Monthly;
        interval = 1;
    }
    if (months && type < TDRecurrenceRule::Yearly) {
        type = TDRecurrenceRule::Yearly;
        interval = 1;
    }

    // Every rule built here has values the parsers already kept in range.
    Result<TDRecurrenceRule> rule = TDRecurrenceRule();
    // A type still Never after parsing takes the default branch and yields no rule.
    switch (type) {
        case TDRecurrenceRule::Daily:
            rule = TDRecurrenceRule::initDailyRecurrenceWithInterval(quint64(interval));
            break;
        case TDRecurrenceRule::Weekly:
            rule = weekDays ? TDRecurrenceRule::initWeeklyRecurrenceWithInterval(quint64(interval), *weekDays)
                            : TDRecurrenceRule::initWeeklyRecurrenceWithInterval(quint64(interval));
            break;
        case TDRecurrenceRule::Monthly:
            // Nth weekdays take precedence over plain days of the month when both were found.
            if (nthWeekDays)
                rule = TDRecurrenceRule::initMonthlyRecurrenceWithInterval(quint64(interval), *nthWeekDays);
            else if (monthDays)
                rule = TDRecurrenceRule::initMonthlyRecurrenceWithInterval(quint64(interval), *monthDays);
            else
                rule = TDRecurrenceRule::initMonthlyRecurrenceWithInterval(quint64(interval));
            break;
        case TDRecurrenceRule::Yearly: {
            // Days without a month fall in the month of the reference date.
            const QDate reference =
                (referenceDate.isValid() ? referenceDate : TDClock::currentDateTime()).date();
            // Example: "every year on the 5th" is yearly with days but no month, so with a
            // reference date in March it repeats on March 5th.
            const QList<int> inMonths = months.value_or(QList<int>{reference.month()});
            if (nthWeekDays)
                rule = TDRecurrenceRule::initYearlyRecurrenceWithInterval(quint64(interval), *nthWeekDays,
                                                                          inMonths);
            else if (monthDays)
                rule = TDRecurrenceRule::initYearlyRecurrenceWithInterval(quint64(interval), *monthDays,
                                                                          inMonths);
            else
                rule = TDRecurrenceRule::initYearlyRecurrenceWithInterval(quint64(interval));
            break;
        }
        default:
            return std::nullopt;
    }
    if (!rule) {
        logWithLevel(TDLogWarning, "WARNING", "Could not make a recurrence rule from \"%@\": %@", text,
                     rule.error().description);
        return std::nullopt;
    }
    // A rule so sparse that no date is within reach ("every 7104 months on the 9th") never repeats:
    // it is no rule.
    const QDateTime from = referenceDate.isValid() ? referenceDate : TDClock::currentDateTime();
    // The search starts at the reference date, or at the current time when that is invalid.
    if (!rule->predictedNextStartDateOnOrAfterDate(from).isValid()) return std::nullopt;
    return rule.value();
}
