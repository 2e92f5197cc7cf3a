/*
 * Builds, checks, describes, compares, hashes and archives recurrence rules. Every factory goes
 * through p_make to reject a zero interval, then removes duplicates from its lists and validates
 * them. Month days, months and nth weekdays are also sorted, while weekdays keep the caller's
 * order. validate checks a whole rule for consistency, including one read back by fromVariantMap,
 * which checks only the types of the archived values. Equality and the hash both treat months and
 * days of the month as order-free, so equal rules hash alike.
 */
#include "model/recurrence_rule.h"

#include "foundation/array_additions.h"
#include "foundation/localized_string.h"
#include "language/recurrence_archive_values.h"
#include "language/recurrence_validation_error.h"
#include "platform/base/log.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Keys of the map written by toVariantMap and read by fromVariantMap; renaming one leaves archived
// rules unreadable under the new name.
const QString kRecurrenceTypeKey = QStringLiteral("recurrenceType");
const QString kRecurrenceIntervalKey = QStringLiteral("recurrenceInterval");
const QString kFirstDayOfTheWeekKey = QStringLiteral("firstDayOfTheWeek");
const QString kDaysOfTheWeekKey = QStringLiteral("daysOfTheWeek");
const QString kDaysOfTheMonthKey = QStringLiteral("daysOfTheMonth");
const QString kNthWeekDaysKey = QStringLiteral("nthWeekDaysOfTheMonth");
const QString kMonthsOfTheYearKey = QStringLiteral("monthsOfTheYear");
const QString kRecurrenceEndKey = QStringLiteral("recurrenceEnd");
const QString kNextStartDateKey = QStringLiteral("nextStartDate");
const QString kRepeatAfterCompletionKey = QStringLiteral("repeatAfterCompletion");
const QString kHasDueDateKey = QStringLiteral("hasDueDate");
const QString kDueIntervalKey = QStringLiteral("timeIntervalBetweenStartAndDueDates");

// The shared range and duplicate tests of the three number lists.
Status checkList(const QList<int>& values, int maximum, const char* rangeMessage,
                 const char* duplicateMessage) {
    // Range is tested before duplicates, so {0, 3, 3} reports the range message and {3, 3} the
    // duplicate one; an empty list passes both tests.
    for (int value : values)
        if (value < 1 || value > maximum)
            return TDRecurrenceValidationError(QString::fromLatin1(rangeMessage));
    if (QSet<int>(values.cbegin(), values.cend()).size() != values.size())
        return TDRecurrenceValidationError(QString::fromLatin1(duplicateMessage));
    return {};
}

Status TDValidateDaysOfTheWeek(const QList<int>& days) {
    return checkList(days, 7, "Weekday must be between 1 and 7",
                     "Duplicate values found in days of the week array");
}
Status TDValidateDaysOfTheMonth(const QList<int>& days) {
    return checkList(days, 31, "Day of month must be between 1 and 31",
                     "Duplicate values found in days of the month array");
}
Status TDValidateMonthsOfTheYear(const QList<int>& months) {
    return checkList(months, 12, "Month must be between 1 and 12", "Duplicate values found in month array");
}

// Keeps the first occurrence of each value in its original order, for example {5, 2, 5, 1} becomes
// {5, 2, 1}.
template <typename T>
QList<T> withoutDuplicates(const QList<T>& values) {
    QList<T> unique;
    for (const T& value : values)
        if (!unique.contains(value)) unique.append(value);
    return unique;
}

QList<int> uniqueSorted(const QList<int>& values) {
    // For example {5, 2, 5, 1} becomes {1, 2, 5}.
    QList<int> sorted = withoutDuplicates(values);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Orders by week number first, so an entry for week -1 sorts before week 1; within a week, by day.
bool nthWeekDayOrder(const TDNthWeekDay& a, const TDNthWeekDay& b) {
    if (a.weekNumber() != b.weekNumber()) return a.weekNumber() < b.weekNumber();
    return a.dayOfTheWeek() < b.dayOfTheWeek();
}

// Duplicates are kept and an absent list stays absent, which keeps it distinct from a present
// empty list.
std::optional<QList<int>> sortedList(const std::optional<QList<int>>& list) {
    if (!list) return std::nullopt;
    QList<int> sorted = *list;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

size_t hashOf(const std::optional<QList<int>>& list) {
    // An absent list adds 0 to a hash; a present one adds its range hash plus 1.
    return list ? qHashRange(list->cbegin(), list->cend()) + 1 : 0;
}

size_t hashOf(const QDateTime& date) {
    // Hashing the milliseconds since the epoch makes dates that are equal as instants hash alike;
    // an invalid date adds 0.
    return date.isValid() ? ::qHash(date.toMSecsSinceEpoch()) : 0;
}

QString weekdayName(int day) {
    // Qt counts Monday as 1; rules count Sunday as 1.
    return QLocale().dayName(day == 1 ? 7 : day - 1, QLocale::LongFormat);
}

QString ordinalSuffix(int day) {
    // The teens are tested first: 11, 12, 13 and 112 take "th", while 21 gives "st", 22 "nd" and
    // 23 "rd".
    if (day % 100 >= 10 && day % 100 <= 19) return QStringLiteral("th");
    switch (day % 10) {
        case 1:
            return QStringLiteral("st");
        case 2:
            return QStringLiteral("nd");
        case 3:
            return QStringLiteral("rd");
        default:
            return QStringLiteral("th");
    }
}

QString weekOrdinalWord(qint64 week) {
    // Only weeks 1 to 4 and -1 have a word; any other number gives an empty string, which
    // recurrenceDescription logs and skips.
    switch (week) {
        case 1:
            return TDLocalizedString("first");
        case 2:
            return TDLocalizedString("second");
        case 3:
            return TDLocalizedString("third");
        case 4:
            return TDLocalizedString("fourth");
        case -1:
            return TDLocalizedString("last");
        default:
            return {};
    }
}

QVariantList toVariantList(const QList<int>& values) {
    QVariantList list;
    for (int value : values) list.append(value);
    return list;
}

}  // namespace

// Factories

Result<TDRecurrenceRule> TDRecurrenceRule::p_make(qint32 type, quint64 interval, const End& end) {
    // Only the interval is tested here; type and end are stored as given, and every list stays
    // absent until a caller sets it.
    if (interval == 0) return TDRecurrenceValidationError(QStringLiteral("Recurrence interval cannot be 0"));
    return TDRecurrenceRule(type, interval, end);
}

Result<TDRecurrenceRule> TDRecurrenceRule::initDailyRecurrenceWithInterval(quint64 interval, const End& end) {
    return p_make(Daily, interval, end);
}

Result<TDRecurrenceRule> TDRecurrenceRule::initWeeklyRecurrenceWithInterval(quint64 interval,
                                                                            const End& end) {
    return p_make(Weekly, interval, end);
}

Result<TDRecurrenceRule> TDRecurrenceRule::initWeeklyRecurrenceWithInterval(quint64 interval,
                                                                            const QList<int>& daysOfTheWeek,
                                                                            const End& end) {
    // Duplicates are dropped before validation, so only a range error can fail. Weekdays keep the
    // caller's order, and an empty input is stored as a present empty list.
    Result<TDRecurrenceRule> rule = p_make(Weekly, interval, end);
    if (!rule) return rule;
    const QList<int> days = withoutDuplicates(daysOfTheWeek);
    if (const Status status = TDValidateDaysOfTheWeek(days); !status) return status.error();
    rule->m_daysOfTheWeek = days;
    return rule;
}

Result<TDRecurrenceRule> TDRecurrenceRule::initMonthlyRecurrenceWithInterval(quint64 interval,
                                                                             const End& end) {
    return p_make(Monthly, interval, end);
}

Result<TDRecurrenceRule> TDRecurrenceRule::initMonthlyRecurrenceWithInterval(quint64 interval,
                                                                             const QList<int>& daysOfTheMonth,
                                                                             const End& end) {
    Result<TDRecurrenceRule> rule = p_make(Monthly, interval, end);
    if (!rule) return rule;
    // Days of the month are deduplicated and sorted before the 1 to 31 check; {15, 1, 15} is
    // stored as {1, 15}.
    const QList<int> days = uniqueSorted(daysOfTheMonth);
    if (const Status status = TDValidateDaysOfTheMonth(days); !status) return status.error();
    rule->m_daysOfTheMonth = days;
    return rule;
}

Result<TDRecurrenceRule> TDRecurrenceRule::initMonthlyRecurrenceWithInterval(quint64 interval,
                                                                             quint64 dayOfTheWeek,
                                                                             qint64 weekOfTheMonth,
                                                                             const End& end) {
    // The single weekday and week pair is built and checked by TDNthWeekDay, then handed to the
    // list form.
    const Result<TDNthWeekDay> day = TDNthWeekDay::nthWeekDayWithWeekDay(dayOfTheWeek, weekOfTheMonth);
    if (!day) return day.error();
    return initMonthlyRecurrenceWithInterval(interval, QList<TDNthWeekDay>{day.value()}, end);
}

Result<TDRecurrenceRule> TDRecurrenceRule::initMonthlyRecurrenceWithInterval(
    quint64 interval, const QList<TDNthWeekDay>& nthWeekDays, const End& end) {
    Result<TDRecurrenceRule> rule = p_make(Monthly, interval, end);
    if (!rule) return rule;
    // Each nth weekday is validated after duplicates are removed and before sorting, so the stored
    // list is ordered by week, then day.
    QList<TDNthWeekDay> days = withoutDuplicates(nthWeekDays);
    for (const TDNthWeekDay& day : days)
        if (const Status status = day.validate(); !status) return status.error();
    std::sort(days.begin(), days.end(), nthWeekDayOrder);
    rule->m_nthWeekDaysOfTheMonth = days;
    return rule;
}

Result<TDRecurrenceRule> TDRecurrenceRule::initYearlyRecurrenceWithInterval(quint64 interval,
                                                                            const End& end) {
    return p_make(Yearly, interval, end);
}

Result<TDRecurrenceRule> TDRecurrenceRule::initYearlyRecurrenceWithInterval(quint64 interval,
                                                                            const QList<int>& daysOfTheMonth,
                                                                            const QList<int>& monthsOfTheYear,
                                                                            const End& end) {
    Result<TDRecurrenceRule> rule = p_make(Yearly, interval, end);
    if (!rule) return rule;
    // Days are checked before months, so a bad day reports first; nothing is stored unless both
    // lists pass.
    const QList<int> days = uniqueSorted(daysOfTheMonth);
    if (const Status status = TDValidateDaysOfTheMonth(days); !status) return status.error();
    const QList<int> months = uniqueSorted(monthsOfTheYear);
    if (const Status status = TDValidateMonthsOfTheYear(months); !status) return status.error();
    rule->m_daysOfTheMonth = days;
    rule->m_monthsOfTheYear = months;
    return rule;
}

Result<TDRecurrenceRule> TDRecurrenceRule::initYearlyRecurrenceWithInterval(quint64 interval,
                                                                            quint64 dayOfTheWeek,
                                                                            qint64 weekOfTheMonth,
                                                                            const QList<int>& monthsOfTheYear,
                                                                            const End& end) {
    // A single weekday and week pair is built, then handed to the list form with the months.
    const Result<TDNthWeekDay> day = TDNthWeekDay::nthWeekDayWithWeekDay(dayOfTheWeek, weekOfTheMonth);
    if (!day) return day.error();
    return initYearlyRecurrenceWithInterval(interval, QList<TDNthWeekDay>{day.value()}, monthsOfTheYear, end);
}

Result<TDRecurrenceRule> TDRecurrenceRule::initYearlyRecurrenceWithInterval(
    quint64 interval, const QList<TDNthWeekDay>& nthWeekDays, const QList<int>& monthsOfTheYear,
    const End& end) {
    Result<TDRecurrenceRule> rule = p_make(Yearly, interval, end);
    if (!rule) return rule;
    // Same steps as the monthly list form, followed by the month check; both lists are stored only
    // if each passes.
    QList<TDNthWeekDay> days = withoutDuplicates(nthWeekDays);
    for (const TDNthWeekDay& day : days)
        if (const Status status = day.validate(); !status) return status.error();
    std::sort(days.begin(), days.end(), nthWeekDayOrder);
    const QList<int> months = uniqueSorted(monthsOfTheYear);
    if (const Status status = TDValidateMonthsOfTheYear(months); !status) return status.error();
    rule->m_nthWeekDaysOfTheMonth = days;
    rule->m_monthsOfTheYear = months;
    return rule;
}

// Validation

Status TDRecurrenceRule::validate() const {
    const auto fail = [](const char* message) {
        return Status(TDRecurrenceValidationError(QString::fromLatin1(message)));
    };
    const bool hasWeekDays = m_daysOfTheWeek.has_value();
    const bool hasMonthDays = m_daysOfTheMonth.has_value();
    const bool hasNthWeekDays = m_nthWeekDaysOfTheMonth.has_value();
    const bool hasMonths = m_monthsOfTheYear.has_value();
    const bool anyList = hasWeekDays || hasMonthDays || hasNthWeekDays || hasMonths;

    // Checks run in a fixed order and the first failure is returned; a type of Never fails before
    // anything else is looked at.
    if (m_recurrenceType == Never) return fail("A recurrence rule that never repeats encountered.");
    // A rule that repeats after completion may carry no list and a zero first day of the week. Any
    // other rule must have a valid next start date. So a weekly rule with weekdays that repeats
    // after completion fails here, before the weekly test.
    if (m_repeatAfterCompletion) {
        if (anyList || m_firstDayOfTheWeek != 0)
            return fail("Recurrence rule that repeats after completion contains unnecessary values.");
    } else if (!m_nextStartDate.isValid()) {
        return fail("Next start date is nil for a rule that does not repeat after completion");
    }
    // Allowed lists by type: Daily none, Weekly only weekdays, Monthly days of the month or nth
    // weekdays, Yearly everything but weekdays. A nonzero first day of the week passes only
    // Monthly and Yearly, and any other type value passes the switch.
    switch (m_recurrenceType) {
        case Daily:
            if (anyList || m_firstDayOfTheWeek != 0)
                return fail("Daily recurrence rule contains unnecessary values.");
            break;
        case Weekly:
            if (hasMonths || hasNthWeekDays || hasMonthDays || m_firstDayOfTheWeek != 0)
                return fail("Weekly recurrence rule contains unnecessary values.");
            break;
        case Monthly:
            if (hasMonths || hasWeekDays) return fail("Monthly recurrence rule contains unnecessary values.");
            break;
        case Yearly:
            if (hasWeekDays) return fail("Yearly recurrence rule contains unnecessary values.");
            break;
        default:
            break;
    }
    if (hasNthWeekDays && hasMonthDays)
        return fail("Both nthWeekDaysOfTheMonth and daysOfTheMonth present in recurrence rule");
    // The factories rule out a zero interval, but a rule read by fromVariantMap can still carry
    // one.
    if (m_recurrenceInterval == 0) return fail("Recurrence interval cannot be 0");
    if (hasWeekDays)
        if (const Status status = TDValidateDaysOfTheWeek(*m_daysOfTheWeek); !status) return status;
    if (hasNthWeekDays) {
        for (const TDNthWeekDay& day : *m_nthWeekDaysOfTheMonth)
            if (const Status status = day.validate(); !status) return status;
        // Unlike the factories, validate removes no duplicates, so a repeated nth weekday fails
        // here; the order of the list is not checked.
        if (withoutDuplicates(*m_nthWeekDaysOfTheMonth).size() != m_nthWeekDaysOfTheMonth->size())
            return fail("Duplicate values found in nthWeekDays array");
    }
    if (hasMonthDays)
        if (const Status status = TDValidateDaysOfTheMonth(*m_daysOfTheMonth); !status) return status;
    if (hasMonths)
        if (const Status status = TDValidateMonthsOfTheYear(*m_monthsOfTheYear); !status) return status;
    // The end is checked last, and its own result becomes the rule's result.
    if (m_recurrenceEnd) return m_recurrenceEnd->validate();
    return {};
}

// Description

QString TDRecurrenceRule::recurrenceDescription() const {
    const qulonglong interval = m_recurrenceInterval;
    // Daily rules return at once, without any day or month lists; types other than the four known
    // ones get a fixed text.
    if (m_recurrenceType == Daily)
        return interval == 1 ? TDLocalizedString("Every day")
                             : TDLocalizedString("Every %1 days").arg(interval);
    if (m_recurrenceType != Weekly && m_recurrenceType != Monthly && m_recurrenceType != Yearly)
        return TDLocalizedString("Unknown recurrence type");

    // Words are collected and joined with spaces: for interval 2 and Weekly this starts as "Every
    // 2" and "weeks", then "on" and the joined weekday names.
    QStringList words{interval == 1 ? TDLocalizedString("Every")
                                    : TDLocalizedString("Every %1").arg(interval)};
    const bool singular = interval == 1;
    if (m_recurrenceType == Weekly)
        words << (singular ? TDLocalizedString("week") : TDLocalizedString("weeks"));
    if (m_recurrenceType == Monthly)
        words << (singular ? TDLocalizedString("month") : TDLocalizedString("months"));
    if (m_recurrenceType == Yearly)
        words << (singular ? TDLocalizedString("year") : TDLocalizedString("years"));

    // Weekdays are named in their stored order, not sorted; an out-of-range day is logged and left
    // out of the names.
    if (m_recurrenceType == Weekly && m_daysOfTheWeek && !m_daysOfTheWeek->isEmpty()) {
        QStringList names;
        for (int day : *m_daysOfTheWeek) {
            if (day < 1 || day > 7) {
                logWithLevel(TDLogError, "ERROR", "Day of week cannot be 0 or greater than 7");
                continue;
            }
            names << weekdayName(day);
        }
        words << TDLocalizedString("on") << componentsJoinedByConjunction(names);
    }
    if (m_recurrenceType == Monthly || m_recurrenceType == Yearly) {
        // When both lists are present, days of the month win and nth weekdays are not described.
        if (m_daysOfTheMonth && !m_daysOfTheMonth->isEmpty()) {
            QStringList days;
            const QList<int> sortedDays = *sortedList(m_daysOfTheMonth);
            for (int day : sortedDays) {
                if (day < 1 || day > 31) {
                    logWithLevel(TDLogError, "ERROR", "Day of month cannot be 0 or greater than 31");
                    continue;
                }
                // Day 31 reads as "last day"; other days get a number with its suffix, such as
                // "2nd" or "23rd".
                days << (day == 31 ? TDLocalizedString("last day")
                                   : QString::number(day) + ordinalSuffix(day));
            }
            words << TDLocalizedString("on the") << componentsJoinedByConjunction(days);
        } else if (m_nthWeekDaysOfTheMonth && !m_nthWeekDaysOfTheMonth->isEmpty()) {
            QList<TDNthWeekDay> entries = *m_nthWeekDaysOfTheMonth;
            // A stable sort on the week number alone keeps the stored day order within each week,
            // and puts week -1 ("last") first.
            std::stable_sort(
                entries.begin(), entries.end(),
                [](const TDNthWeekDay& a, const TDNthWeekDay& b) { return a.weekNumber() < b.weekNumber(); });
            QStringList days;
            for (const TDNthWeekDay& entry : entries) {
                const QString ordinal = weekOrdinalWord(entry.weekNumber());
                if (ordinal.isEmpty()) {
                    logWithLevel(TDLogError, "ERROR", "Invalid week of the month: %ld", entry.weekNumber());
                    continue;
                }
                if (entry.dayOfTheWeek() < 1 || entry.dayOfTheWeek() > 7) {
                    logWithLevel(TDLogError, "ERROR", "Day of week cannot be 0 or greater than 7");
                    continue;
                }
                days << ordinal + QLatin1Char(' ') + weekdayName(int(entry.dayOfTheWeek()));
            }
            words << TDLocalizedString("on the") << componentsJoinedByConjunction(days);
        }
    }
    if (m_recurrenceType == Yearly && m_monthsOfTheYear && !m_monthsOfTheYear->isEmpty()) {
        QStringList names;
        const QList<int> sortedMonths = *sortedList(m_monthsOfTheYear);
        for (int month : sortedMonths) {
            if (month < 1 || month > 12) {
                logWithLevel(TDLogError, "ERROR", "Invalid month: %ld", month);
                continue;
            }
            // Qt numbers months 1 to 12 as rules do, so no shift is needed here, unlike for
            // weekdays.
            names << QLocale().monthName(month, QLocale::LongFormat);
        }
        words << TDLocalizedString("of") << componentsJoinedByConjunction(names);
    }
    // Empty words are removed before joining, so none of them leaves a double space.
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

QString TDRecurrenceRule::description() const {
    return QStringLiteral("<TDRecurrenceRule>: %1").arg(recurrenceDescription());
}

// Equality

bool TDRecurrenceRule::operator==(const TDRecurrenceRule& other) const {
    // Months and days of the month are compared sorted, so {3, 1} equals {1, 3}, but duplicates
    // still count: {1, 1} differs from {1}. Weekdays and nth weekdays compare in order, and an
    // absent list differs from an empty one.
    return m_recurrenceType == other.m_recurrenceType && m_recurrenceInterval == other.m_recurrenceInterval &&
           m_firstDayOfTheWeek == other.m_firstDayOfTheWeek &&
           m_timeIntervalBetweenStartAndDueDates == other.m_timeIntervalBetweenStartAndDueDates &&
           m_repeatAfterCompletion == other.m_repeatAfterCompletion && m_hasDueDate == other.m_hasDueDate &&
           m_recurrenceEnd == other.m_recurrenceEnd &&
           m_nthWeekDaysOfTheMonth == other.m_nthWeekDaysOfTheMonth &&
           sortedList(m_monthsOfTheYear) == sortedList(other.m_monthsOfTheYear) &&
           sortedList(m_daysOfTheMonth) == sortedList(other.m_daysOfTheMonth) &&
           m_daysOfTheWeek == other.m_daysOfTheWeek && m_nextStartDate == other.m_nextStartDate;
}

size_t TDRecurrenceRule::hash() const {
    // The lists that compare as sets are hashed sorted, so equal rules hash equally.
    const double offset = m_timeIntervalBetweenStartAndDueDates;
    // The offset is turned into an integer only when it is finite and well within the qint64
    // range; otherwise it adds 0. The fraction is cut off, so 1.2 and 1.7 add the same amount,
    // which equal rules still satisfy.
    const bool offsetFits = std::isfinite(offset) && std::fabs(offset) < 9.0e18;
    // Parts are summed, which does not depend on the order they are combined in.
    size_t h = size_t(m_recurrenceType) + size_t(m_recurrenceInterval) + size_t(m_firstDayOfTheWeek) +
               size_t(offsetFits ? qint64(offset) : 0) + size_t(m_repeatAfterCompletion) +
               size_t(m_hasDueDate);
    h += m_recurrenceEnd ? m_recurrenceEnd->hash() : 0;
    if (m_nthWeekDaysOfTheMonth)
        h += qHashRange(m_nthWeekDaysOfTheMonth->cbegin(), m_nthWeekDaysOfTheMonth->cend()) + 1;
    h += hashOf(sortedList(m_monthsOfTheYear)) + hashOf(sortedList(m_daysOfTheMonth)) +
         hashOf(m_daysOfTheWeek);
    return h + hashOf(m_nextStartDate);
}

// Archived form

QVariantMap TDRecurrenceRule::toVariantMap() const {
    // The scalar fields are always written. Lists, the end and the next start date are written
    // only when present, so an absent list and an empty list are still told apart after a round
    // trip.
    QVariantMap map{{kRecurrenceTypeKey, m_recurrenceType},
                    {kRecurrenceIntervalKey, qulonglong(m_recurrenceInterval)},
                    {kFirstDayOfTheWeekKey, qulonglong(m_firstDayOfTheWeek)},
                    {kRepeatAfterCompletionKey, m_repeatAfterCompletion},
                    {kHasDueDateKey, m_hasDueDate},
                    {kDueIntervalKey, m_timeIntervalBetweenStartAndDueDates}};
    if (m_daysOfTheWeek) map.insert(kDaysOfTheWeekKey, toVariantList(*m_daysOfTheWeek));
    if (m_daysOfTheMonth) map.insert(kDaysOfTheMonthKey, toVariantList(*m_daysOfTheMonth));
    if (m_monthsOfTheYear) map.insert(kMonthsOfTheYearKey, toVariantList(*m_monthsOfTheYear));
    if (m_nthWeekDaysOfTheMonth) {
        QVariantList days;
        for (const TDNthWeekDay& day : *m_nthWeekDaysOfTheMonth) days.append(day.toVariantMap());
        map.insert(kNthWeekDaysKey, days);
    }
    if (m_recurrenceEnd) map.insert(kRecurrenceEndKey, m_recurrenceEnd->toVariantMap());
    if (m_nextStartDate.isValid()) map.insert(kNextStartDateKey, m_nextStartDate);
    return map;
}

// Each field is read through the archive helpers and the first error is returned. Missing keys
// fall back to a Never type, interval 0, a zero first day and false flags. The result is not run
// through validate, so a caller must check it before relying on it.
Result<TDRecurrenceRule> TDRecurrenceRule::fromVariantMap(const QVariantMap& map) {
    namespace archive = recurrence_archive;
    TDRecurrenceRule rule;

    // The type is read as a signed integer limited to the qint32 range, so a larger archived
    // number is an error instead of being cut down.
    const auto type = archive::integer(map, kRecurrenceTypeKey, std::numeric_limits<qint32>::min(),
                                       std::numeric_limits<qint32>::max());
    if (!type) return type.error();
    rule.m_recurrenceType = qint32(type.value().value_or(Never));
    const auto interval = archive::unsignedInteger(map, kRecurrenceIntervalKey);
    if (!interval) return interval.error();
    rule.m_recurrenceInterval = interval.value().value_or(0);
    const auto firstDay = archive::unsignedInteger(map, kFirstDayOfTheWeekKey);
    if (!firstDay) return firstDay.error();
    rule.m_firstDayOfTheWeek = firstDay.value().value_or(0);

    // The three integer lists are read in one loop through pointers to the local rule's fields; a
    // missing key leaves what integerList returns for it.
    for (auto [key, field] : {std::pair{kDaysOfTheWeekKey, &rule.m_daysOfTheWeek},
                              std::pair{kDaysOfTheMonthKey, &rule.m_daysOfTheMonth},
                              std::pair{kMonthsOfTheYearKey, &rule.m_monthsOfTheYear}}) {
        auto values = archive::integerList(map, key);
        if (!values) return values.error();
        *field = std::move(values.value());
    }

    const auto nthWeekDays = archive::list(map, kNthWeekDaysKey);
    if (!nthWeekDays) return nthWeekDays.error();
    if (nthWeekDays.value()) {
        QList<TDNthWeekDay> days;
        // Every entry must be a map, and each is decoded by TDNthWeekDay; the first entry that
        // fails ends decoding. Duplicates and order are kept as archived.
        for (const QVariant& item : *nthWeekDays.value()) {
            if (item.metaType().id() != QMetaType::QVariantMap)
                return TDRecurrenceValidationError(
                    QStringLiteral("Got another class when expecting TDNthWeekDay"));
            const Result<TDNthWeekDay> day = TDNthWeekDay::fromVariantMap(item.toMap());
            if (!day) return day.error();
            days.append(day.value());
        }
        rule.m_nthWeekDaysOfTheMonth = days;
    }

    const auto end = archive::dictionary(map, kRecurrenceEndKey);
    if (!end) return end.error();
    if (end.value()) {
        const Result<TDRecurrenceEnd> decoded = TDRecurrenceEnd::fromVariantMap(*end.value());
        if (!decoded) return decoded.error();
        rule.m_recurrenceEnd = decoded.value();
    }

    // The next start date is taken as archive::date returns it, whether or not the key is present.
    const Result<QDateTime> nextStart = archive::date(map, kNextStartDateKey);
    if (!nextStart) return nextStart.error();
    rule.m_nextStartDate = nextStart.value();
    const auto repeat = archive::boolean(map, kRepeatAfterCompletionKey);
    if (!repeat) return repeat.error();
    rule.m_repeatAfterCompletion = repeat.value().value_or(false);
    const auto hasDue = archive::boolean(map, kHasDueDateKey);
    if (!hasDue) return hasDue.error();
    rule.m_hasDueDate = hasDue.value().value_or(false);
    const auto dueInterval = archive::real(map, kDueIntervalKey);
    if (!dueInterval) return dueInterval.error();
    // A missing offset between start and due dates reads as 0.
    rule.m_timeIntervalBetweenStartAndDueDates = dueInterval.value().value_or(0);
    return rule;
}
