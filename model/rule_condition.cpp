/*
 * Builds the condition menus offered for each kind of rule value, each entry pairing a localized
 * label with a condition type. Separator entries split the lists into groups, and every list is
 * built anew on each call. Optional dates take the date list plus "is not set", and tokens take
 * the text list unchanged. One condition type can sit under different labels per kind:
 * TRConditionEqualTo reads "is equal to" for strings, "is" for numbers and "is one of" for
 * multiple choice.
 */
#include "model/rule_condition.h"

#include "foundation/localized_string.h"
#include "model/comparison_rule.h"

namespace {

// The label goes through TDLocalizedString before the entry is built. The condition type passes
// through unchanged.
TRRuleCondition entry(const char* name, int conditionType) {
    return TRRuleCondition::conditionWithName(TDLocalizedString(name), conditionType);
}

// Built once and copied into every list that needs a divider between groups.
const TRRuleCondition kSeparator = TRRuleCondition::separatorCondition();

}  // namespace

TRRuleCondition TRRuleCondition::conditionWithName(const QString& name, int conditionType) {
    TRRuleCondition condition;
    // An empty name still names an entry; only a missing one makes a separator.
    condition.m_name = name.isNull() ? QString(QLatin1String("")) : name;
    // The type is stored as given, with no check that it names a known condition.
    condition.m_conditionType = conditionType;
    return condition;
}

QList<TRRuleCondition> TRRuleCondition::conditionsForStringRuleType() {
    return {entry("contains", TRConditionContains),
            entry("does not contain", TRConditionDoesNotContain),
            kSeparator,
            entry("starts with", TRConditionBeginsWith),
            entry("ends with", TRConditionEndsWith),
            kSeparator,
            entry("is equal to", TRConditionEqualTo),
            entry("is not equal to", TRConditionNotEqualTo)};
}

QList<TRRuleCondition> TRRuleCondition::conditionsForNumberRuleType() {
    return {entry("is greater than", TRConditionGreaterThan),
            entry("is greater than or equal to", TRConditionGreaterThanOrEqualTo),
            kSeparator,
            entry("is less than", TRConditionLessThan),
            entry("is less than or equal to", TRConditionLessThanOrEqualTo),
            kSeparator,
            entry("is", TRConditionEqualTo),
            entry("is not", TRConditionNotEqualTo)};
}

// "before" maps to TRConditionLessThan and "on or before" to TRConditionLessThanOrEqualTo, so
// "after" and "before" exclude the compared value itself.
QList<TRRuleCondition> TRRuleCondition::conditionsForDateRuleType() {
    return {entry("within the next", TRConditionWithinTheNext),
            entry("in the last", TRConditionInTheLast),
            kSeparator,
            entry("on or before", TRConditionLessThanOrEqualTo),
            entry("before", TRConditionLessThan),
            entry("on or after", TRConditionGreaterThanOrEqualTo),
            entry("after", TRConditionGreaterThan),
            kSeparator,
            entry("today", TRConditionToday),
            entry("yesterday", TRConditionYesterday)};
}

QList<TRRuleCondition> TRRuleCondition::conditionsForOptionalDateRuleType() {
    // Appends to the fresh list returned by the call, so the plain date list never gains "is not
    // set".
    return conditionsForDateRuleType() << kSeparator << entry("is not set", TRConditionIsNil);
}

QList<TRRuleCondition> TRRuleCondition::conditionsForTimeAmountRuleType() {
    // "is set" and "is not set" map to the zero tests here, not to the nil tests that optional
    // dates and text use.
    return {entry("is at most", TRConditionLessThanOrEqualTo),
            entry("is at least", TRConditionGreaterThanOrEqualTo), entry("is set", TRConditionIsNotZero),
            entry("is not set", TRConditionIsZero)};
}

QList<TRRuleCondition> TRRuleCondition::conditionsForDataSizeRuleType() {
    // No separators here: the five comparisons run in order from smallest to largest.
    return {entry("is less than", TRConditionLessThan),
            entry("is less than or equal to", TRConditionLessThanOrEqualTo),
            entry("is equal to", TRConditionEqualTo),
            entry("is greater than or equal to", TRConditionGreaterThanOrEqualTo),
            entry("is greater than", TRConditionGreaterThan)};
}

QList<TRRuleCondition> TRRuleCondition::conditionsForListRuleType() {
    return {entry("is", TRConditionEqualTo), entry("is not", TRConditionNotEqualTo)};
}

QList<TRRuleCondition> TRRuleCondition::conditionsForMultipleChoiceRuleType() {
    // Uses the same two condition types as the list menu under other labels, so the type alone
    // does not tell these two menus apart.
    return {entry("is one of", TRConditionEqualTo), entry("is not one of", TRConditionNotEqualTo)};
}

QList<TRRuleCondition> TRRuleCondition::conditionsForRatingRuleType() {
    return {entry("is", TRConditionEqualTo),
            entry("is not", TRConditionNotEqualTo),
            entry("is less than", TRConditionLessThan),
            entry("is less than or equal to", TRConditionLessThanOrEqualTo),
            entry("is greater than", TRConditionGreaterThan),
            entry("is greater than or equal to", TRConditionGreaterThanOrEqualTo)};
}

QList<TRRuleCondition> TRRuleCondition::conditionsForTextRuleType() {
    // "is empty" and "is not empty" map to the nil tests, not to a string-length comparison.
    return {entry("contains", TRConditionContains), entry("does not contain", TRConditionDoesNotContain),
            entry("is empty", TRConditionIsNil), entry("is not empty", TRConditionIsNotNil)};
}

QList<TRRuleCondition> TRRuleCondition::conditionsForTextContentRuleType() {
    return {entry("contains", TRConditionContains), entry("does not contain", TRConditionDoesNotContain)};
}

QList<TRRuleCondition> TRRuleCondition::conditionsForTokenRuleType() {
    // Tokens get the same four conditions as text, as a separate copy.
    return conditionsForTextRuleType();
}
