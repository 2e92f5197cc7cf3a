/*
 * Small string helpers for display text: quantities with singular or plural nouns, a rounded
 * duration, XML escaping, a whitespace check and lower-casing the first character.
 */
#include "foundation/string_additions.h"

#include "foundation/localized_string.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

QString stringWithQuantity(qulonglong quantity, const QString& singular, const QString& plural) {
    // Only exactly 1 takes the singular; 0 and 2 both take the plural.
    return QStringLiteral("%1 %2").arg(quantity).arg(quantity == 1 ? singular : plural);
}

QString stringWithHumanDescriptionOfTimeInterval(double seconds) {
    // The negated test sends NaN here as well as values under one second.
    if (!(seconds >= 1.0)) return TDLocalizedString("less than a second");
    const double rounded = std::ceil(seconds);
    // Beyond this a duration is nonsense; clamping keeps the conversion below defined.
    const qulonglong n = rounded > 1e15 ? 1000000000000000ULL : static_cast<qulonglong>(rounded);
    if (n < 60) return stringWithQuantity(n, TDLocalizedString("second"), TDLocalizedString("seconds"));

    QStringList parts;
    // Only nonzero units are shown and leftover seconds are dropped: 3725 seconds gives "1 hour 2
    // minutes", and 59.2 rounds up to 60, giving "1 minute".
    if (n >= 86400)
        parts << stringWithQuantity(n / 86400, TDLocalizedString("day"), TDLocalizedString("days"));
    if (n % 86400 >= 3600)
        parts << stringWithQuantity(n % 86400 / 3600, TDLocalizedString("hour"), TDLocalizedString("hours"));
    if (n % 3600 >= 60)
        parts << stringWithQuantity(n % 3600 / 60, TDLocalizedString("minute"), TDLocalizedString("minutes"));
    return parts.join(QLatin1Char(' '));
}

bool containsSubstring(const QString& text, const QString& substring) {
    return text.contains(substring, Qt::CaseSensitive);
}

QString stringByTrimming(const QString& text) {
    return text.trimmed();
}

QString stringByAddingXMLEscapes(const QString& text) {
    QString escaped = text;
    // The ampersand goes first, so the ampersands of the entities added after it are not escaped
    // again.
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    escaped.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return escaped;
}

bool isSingleWordString(const QString& text) {
    static const QRegularExpression singleWord(QStringLiteral("^\\S+$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Needs at least one character and no whitespace anywhere, Unicode spaces included, so empty
    // text gives false.
    return singleWord.match(text).hasMatch();
}

QString uncapitalizedString(const QString& text) {
    if (text.isEmpty()) return QString(QLatin1String(""));
    // A character outside the basic plane takes two UTF-16 units.
    const qsizetype first = text.size() > 1 && text.at(0).isHighSurrogate() ? 2 : 1;
    return text.left(first).toLower() + text.mid(first);
}
