/*
 * Converts between durations in seconds and typed text such as "1w 2d 3.5h". secondsFromString
 * adds up number-and-unit parts. stringFromSeconds splits a total into weeks, days, hours and
 * minutes and writes them either in full words or in a compact form, depending on the
 * showFullDuration default. Days and weeks are calendar lengths, or work lengths from user
 * defaults when m_usesWorkHoursAndDays is set.
 */
#include "language/natural_language_time_interval_value_transformer.h"

#include "foundation/localized_string.h"
#include "language/text_scanner.h"
#include "platform/base/format.h"
#include "platform/defaults/user_defaults.h"

#include <QLocale>
#include <QStringList>

#include <climits>
#include <cmath>

namespace {

// The calendar day and week are 24 hours and 7 days; the work defaults are 8 hours and 40 hours.
constexpr qint64 kCalendarDay = 86400;
constexpr qint64 kCalendarWeek = 604800;
constexpr qint64 kDefaultWorkDay = 28800;
constexpr qint64 kDefaultWorkWeek = 144000;
// Typed durations are short; anything longer is not a duration.
constexpr qsizetype kMaximumIntervalTextLength = 256;
// About 300,000 years: far beyond any estimate, and well inside what a 64-bit count of seconds holds.
constexpr double kMaximumSeconds = 1e13;

// A length of 0 or less would divide by zero, so it falls back to the registered value.
qint64 positiveLengthDefault(const char* key, qint64 documented) {
    const platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const QString name = QString::fromLatin1(key);
    // The user's value is tried first, then the registered one. Each is truncated, so 27000.9
    // becomes 27000, and is used only if it lies between 1 and INT_MAX.
    for (const QVariant& value : {defaults.value(name), defaults.registeredDefaults().value(name)}) {
        const double seconds = std::trunc(value.toDouble());
        if (seconds >= 1 && seconds <= INT_MAX) return qint64(seconds);
    }
    return documented;
}

struct Unit {
    QStringList words;
    double seconds;
};

// Three decimals with trailing zeros, then a bare decimal point, stripped, and a leading zero
// dropped: 0.25 becomes ".25h" and 2.0 becomes "2h". The decimal point follows the current locale.
QString shortHours(double hours) {
    QString text = QLocale().toString(hours, 'f', 3);
    const QString point = QLocale().decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    if (text.startsWith(QLatin1Char('0') + point)) text.remove(0, 1);
    return text + QLatin1Char('h');
}

QString quantity(qint64 count, const char* singular, const char* plural) {
    return formatString("%lu %@", count, TDLocalizedString(count == 1 ? singular : plural));
}

}  // namespace

qint64 TDNaturalLanguageTimeIntervalValueTransformer::dayLength() const {
    return m_usesWorkHoursAndDays ? positiveLengthDefault("secondsPerDay", kDefaultWorkDay) : kCalendarDay;
}

qint64 TDNaturalLanguageTimeIntervalValueTransformer::weekLength() const {
    return m_usesWorkHoursAndDays ? positiveLengthDefault("secondsPerWeek", kDefaultWorkWeek) : kCalendarWeek;
}

std::optional<double> TDNaturalLanguageTimeIntervalValueTransformer::secondsFromString(
    const QString& text) const {
    const qsizetype length = text.trimmed().size();
    if (length == 0 || length > kMaximumIntervalTextLength) return std::nullopt;
    const Unit units[] = {
        {{TDLocalizedString("minutes"), TDLocalizedString("minute"), TDLocalizedString("mins"),
          TDLocalizedString("min"), QStringLiteral("m")},
         60},
        {{TDLocalizedString("hours"), TDLocalizedString("hour"), TDLocalizedString("hrs"),
          TDLocalizedString("hr"), QStringLiteral("h")},
         3600},
        {{TDLocalizedString("days"), TDLocalizedString("day"), QStringLiteral("d")}, double(dayLength())},
        {{TDLocalizedString("weeks"), TDLocalizedString("week"), QStringLiteral("w")}, double(weekLength())},
    };
    TDTextScanner scanner(text);
    double total = 0;
    while (!scanner.isAtEnd()) {
        const std::optional<double> number = scanner.scanDecimal();
        if (number && *number < 0) return std::nullopt;
        // A unit word without a number counts once, so "hour" is 3600; "2h 30m" adds 7200 and 1800
        // to make 9000.
        const double amount = number.value_or(1);
        const Unit* found = nullptr;
        for (const Unit& unit : units) {
            for (const QString& word : unit.words) {
                if (scanner.scanWord(word)) {
                    found = &unit;
                    break;
                }
            }
            if (found) break;
        }
        if (found) {
            total += amount * found->seconds;
        } else {
            // A number without a unit counts as hours, and only as the last thing typed.
            if (!number || !scanner.isAtEnd()) return std::nullopt;
            total += amount * 3600;
        }
        // The check runs after each part, so the total cannot grow past the limit before it is
        // caught.
        if (!std::isfinite(total) || total > kMaximumSeconds) return std::nullopt;
    }
    return total;
}

QString TDNaturalLanguageTimeIntervalValueTransformer::stringFromSeconds(double seconds) const {
    // Out-of-range values give a null string, which transformedValue turns into an empty QVariant.
    if (!std::isfinite(seconds) || std::abs(seconds) > kMaximumSeconds) return {};
    // Zero gives an empty but non-null string, so transformedValue still returns text for it.
    if (seconds == 0) return QStringLiteral("");
    if (seconds < 0) return QLatin1Char('-') + stringFromSeconds(-seconds);

    const qint64 t = std::llround(seconds);
    const qint64 day = dayLength();
    const qint64 week = weekLength();
    // Each part is taken from what the larger ones leave, so a work day that is not a whole number
    // of hours keeps its minutes.
    const qint64 weeks = t / week;
    // With calendar lengths, t = 700000 gives 1 week and 95200 left, then 1 day and 8800 left,
    // then 2 hours and 400 seconds, which rounds to 7 minutes.
    qint64 days = (t % week) / day;
    const qint64 withinDay = (t % week) % day;
    const qint64 hours = withinDay / 3600;
    const qint64 minutes = std::llround(double(withinDay % 3600) / 60.0);

    QStringList parts;
    if (platform::UserDefaults::standard().boolean(QStringLiteral("showFullDuration"))) {
        // In the full-word form, anything under a minute shows as one minute; the 700000 example
        // reads "1 week 1 day 2 hours 7 minutes".
        if (t < 60) return formatString("1 %@", TDLocalizedString("minute"));
        if (weeks) parts << quantity(weeks, "week", "weeks");
        if (days) parts << quantity(days, "day", "days");
        if (hours) parts << quantity(hours, "hour", "hours");
        if (minutes) parts << quantity(minutes, "minute", "minutes");
        return parts.join(QLatin1Char(' '));
    }

    // This also covers a nonzero value that rounds to 0 seconds, such as 0.3.
    if (t < 60) return QStringLiteral("1m");
    const double fractionalHours = double(minutes) / 60.0 + double(hours);
    // With weeks shown, what is left of a day counts as a whole day.
    const bool roundsUp = weeks > 0 && fractionalHours > 0;
    // The 700000 example has weeks and 2.12 hours left, so it shows "1w 2d".
    if (roundsUp) ++days;
    QString hoursPart;
    QString minutesPart;
    if (!roundsUp) {
        // Quarter hours are written as decimal hours: 2h45 becomes "2.75h" and 30 minutes becomes
        // ".5h". Other minutes are written as hours and minutes, such as "2h 7m".
        if (minutes % 15 == 0) {
            if (fractionalHours != 0) hoursPart = shortHours(fractionalHours);
        } else {
            minutesPart = formatString("%ldm", minutes);
            if (hours) hoursPart = formatString("%ldh", hours);
        }
    }
    if (weeks) parts << formatString("%ldw", weeks);
    if (days) parts << formatString("%ldd", days);
    if (!hoursPart.isEmpty()) parts << hoursPart;
    if (!minutesPart.isEmpty()) parts << minutesPart;
    return parts.join(QLatin1Char(' '));
}

QVariant TDNaturalLanguageTimeIntervalValueTransformer::transformedValue(const QVariant& value) const {
    if (!value.isValid() || value.isNull()) return {};
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok) return {};
    const QString text = stringFromSeconds(seconds);
    return text.isNull() ? QVariant() : QVariant(text);
}

QVariant TDNaturalLanguageTimeIntervalValueTransformer::reverseTransformedValue(const QVariant& value) const {
    if (value.typeId() != QMetaType::QString) return {};
    const std::optional<double> seconds = secondsFromString(value.toString());
    return seconds ? QVariant(*seconds) : QVariant();
}

std::shared_ptr<const TDNaturalLanguageTimeIntervalValueTransformer>
TDNaturalLanguageTimeIntervalValueTransformer::shared() {
    static const auto transformer = std::make_shared<const TDNaturalLanguageTimeIntervalValueTransformer>();
    return transformer;
}
