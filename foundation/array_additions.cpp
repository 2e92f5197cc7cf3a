/*
 * Sorts, filters and joins lists. sortedArrayUsingKey reads each element's key-path value once,
 * stable-sorts the pairs through compareValues and returns the elements.
 * arrayByRemovingEmptyStrings drops strings that are blank after trimming, and
 * componentsJoinedByConjunction builds a localized "a, b, and c" phrase.
 */
#include "foundation/array_additions.h"

#include "foundation/localized_string.h"
#include "foundation/string_additions.h"
#include "platform/kvc/key_value_coding.h"

#include <algorithm>
#include <utility>

namespace {

// Negative, zero or positive as a sorts before, with or after b; no value sorts first.
int compareValues(const QVariant& a, const QVariant& b, bool ignoringCase) {
    // Invalid and null values are equal to each other and come before any real value. Elements
    // without a value therefore collect at the start when ascending and at the end when
    // descending.
    if (!a.isValid() || a.isNull()) return (!b.isValid() || b.isNull()) ? 0 : -1;
    if (!b.isValid() || b.isNull()) return 1;
    if (ignoringCase && a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    // Values that QVariant cannot order count as equal here.
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less) return -1;
    if (order == QPartialOrdering::Greater) return 1;
    return 0;
}

}  // namespace

QVariantList sortedArrayUsingKey(const QVariantList& list, const QString& keyPath, bool ascending,
                                 bool ignoringCase) {
    QList<std::pair<QVariant, QVariant>> keyed;  // (sort value, element)
    keyed.reserve(list.size());
    for (const QVariant& element : list) keyed.append({platform::valueForKeyPath(element, keyPath), element});
    // Descending flips the comparison rather than reversing the result, so ties keep their input
    // order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        const int order = compareValues(a.first, b.first, ignoringCase);
        return ascending ? order < 0 : order > 0;
    });
    QVariantList sorted;
    sorted.reserve(keyed.size());
    for (const auto& entry : std::as_const(keyed)) sorted.append(entry.second);
    return sorted;
}

QStringList arrayByRemovingEmptyStrings(const QStringList& list) {
    QStringList kept;
    for (const QString& text : list) {
        if (!stringByTrimming(text).isEmpty()) kept.append(text);
    }
    return kept;
}

// Example with the English strings: {"a","b"} gives "a and b", and {"a","b","c"} gives "a, b, and
// c", because the loop puts the separator after every item but the last.
QString componentsJoinedByConjunction(const QStringList& list) {
    if (list.isEmpty()) return {};
    if (list.size() == 1) return list.first();
    const QString conjunction = TDLocalizedString("and ");
    if (list.size() == 2) return list.first() + QLatin1Char(' ') + conjunction + list.last();
    QString joined;
    for (qsizetype i = 0; i + 1 < list.size(); ++i) joined += list.at(i) + TDLocalizedString(", ");
    // If a translation of ", " has no trailing space, one is still added before the conjunction.
    if (!joined.endsWith(QLatin1Char(' '))) joined += QLatin1Char(' ');
    return joined + conjunction + list.last();
}
