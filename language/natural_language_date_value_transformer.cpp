/*
 * Converts between dates and the text shown for them. transformedValue turns a QDateTime into
 * "Tomorrow", "Today" or "Yesterday" when it falls exactly on one of those day starts, and
 * otherwise into the short date format. reverseTransformedValue hands typed text to a
 * TDDateParser, which is the shared one unless another is given.
 */
#include "language/natural_language_date_value_transformer.h"

#include "foundation/localized_string.h"
#include "language/date_additions.h"
#include "language/date_formatter.h"
#include "language/date_parser.h"
#include "platform/base/clock.h"

namespace {

QString capitalized(const QString& word) {
    return word.left(1).toUpper() + word.mid(1);
}

}  // namespace

TDNaturalLanguageDateValueTransformer::TDNaturalLanguageDateValueTransformer(const TDDateParser& parser)
    : m_parser(parser) {
}

TDNaturalLanguageDateValueTransformer::TDNaturalLanguageDateValueTransformer()
    : TDNaturalLanguageDateValueTransformer(TDDateParser::shared()) {
}

QString TDNaturalLanguageDateValueTransformer::relativeDayString(const QDateTime& date) {
    const QDateTime today = dates::dateAtStartOfDay(TDClock::currentDateTime());
    const char* word = nullptr;
    // The comparison is exact, so only a date at the very start of a day gets a relative word; a
    // time later in the day falls through to the short format.
    if (date == dates::dateByAddingDays(today, 1))
        word = "tomorrow";
    else if (date == today)
        word = "today";
    else if (date == dates::dateByAddingDays(today, -1))
        word = "yesterday";
    if (!word) return QString();
    // The relative formatter's text is used when one exists; otherwise the localized word is
    // capitalized.
    if (const TDDateFormatter* relative = TDDateFormatter::relativeDateFormatter())
        return relative->stringFromDate(date);
    return capitalized(TDLocalizedString(word));
}

QVariant TDNaturalLanguageDateValueTransformer::transformedValue(const QVariant& value) const {
    const QDateTime date = value.toDateTime();
    // Only a real QDateTime variant is shown; other types give an empty QVariant even if they
    // could convert.
    if (value.typeId() != QMetaType::QDateTime || !date.isValid()) return {};
    const QString relative = relativeDayString(date);
    if (!relative.isEmpty()) return relative;
    return TDDateFormatter::shortDateFormatter().stringFromDate(date);
}

QVariant TDNaturalLanguageDateValueTransformer::reverseTransformedValue(const QVariant& value) const {
    if (value.typeId() != QMetaType::QString) return {};
    const std::optional<TDDateParser::Parsed> parsed = m_parser.parse(value.toString());
    return parsed ? QVariant(parsed->date) : QVariant();
}

std::shared_ptr<const TDNaturalLanguageDateValueTransformer> TDNaturalLanguageDateValueTransformer::shared() {
    // The instance is built once, on the first call, and every caller shares it.
    static const auto transformer = std::make_shared<const TDNaturalLanguageDateValueTransformer>();
    return transformer;
}
