/*
 * Builds the list of task fields that a smart folder's rule editor offers. Each field pairs a task
 * key path with a localized name and a rule type, and some fields carry their own list of
 * conditions. Separator fields split the list into sections, and the list's order is the order
 * returned. Tag conditions depend on whether the library has tags, and priority offers a fixed
 * list of values with labels.
 */
#include "model/smart_folder_rule_fields.h"

#include "foundation/localized_string.h"
#include "model/comparison_rule.h"
#include "model/rule.h"

namespace {

// The key path is taken as Latin-1 text. Only the display name goes through localization, so a
// stored rule refers to the field by its key path, not by the name the user sees.
std::shared_ptr<TRRuleField> field(const char* keyPath, const char* name, int ruleType) {
    return TRRuleField::fieldWithKeyPath(QString::fromLatin1(keyPath), TDLocalizedString(name), ruleType);
}

// Same as the overload above, but this field shows only the conditions passed in.
std::shared_ptr<TRRuleField> field(const char* keyPath, const char* name, int ruleType,
                                   const QList<TRRuleCondition>& conditions) {
    return TRRuleField::fieldWithKeyPath(QString::fromLatin1(keyPath), TDLocalizedString(name), ruleType,
                                         conditions);
}

TRRuleCondition condition(const char* name, int conditionType) {
    return TRRuleCondition::conditionWithName(TDLocalizedString(name), conditionType);
}

// Completion and cancellation: whether it happened, then when (never in the future).
QList<TRRuleCondition> pastDateConditions(const char* notSetName, const char* setName) {
    // The two set/not-set conditions come first and are kept apart from the date comparisons by a
    // separator.
    QList<TRRuleCondition> conditions{condition(notSetName, TRConditionIsNil),
                                      condition(setName, TRConditionIsNotNil),
                                      TRRuleCondition::separatorCondition()};
    // mid(1) drops the first of the standard date conditions and keeps all the others after the
    // separator.
    conditions << TRRuleCondition::conditionsForDateRuleType().mid(1);
    return conditions;
}

std::shared_ptr<TRRuleField> priorityField() {
    // Lower numbers mean higher priority, so "higher than or equal to" is a less-than-or-equal
    // test. For example, "is higher than or equal to 3" matches priorities 1, 2 and 3. "Is not
    // set" tests for zero, because TDTask::setPriority stores 0 as its lowest value and the list
    // below starts at 1.
    auto priority = field("priority", "Priority", TRRuleTypeList,
                          {condition("is higher than or equal to", TRConditionLessThanOrEqualTo),
                           condition("is lower than or equal to", TRConditionGreaterThanOrEqualTo),
                           TRRuleCondition::separatorCondition(), condition("is", TRConditionEqualTo),
                           condition("is not set", TRConditionIsZero)});
    QVariantList values;
    QStringList names;
    // Produces the values 1 to 9, named "1" to "9". The two ends are then renamed, so the names
    // read "1 (highest)", "2", …, "8", "9 (lowest)", while the values stay plain integers.
    for (qint64 level = 1; level <= 9; ++level) {
        values.append(level);
        names.append(QString::number(level));
    }
    names.first() = TDLocalizedString("1 (highest)");
    names.last() = TDLocalizedString("9 (lowest)");
    priority->setValueObjects(values);
    priority->setValueNames(names);
    return priority;
}

}  // namespace

QList<std::shared_ptr<TRRuleField>> TDSmartFolderRuleFields(bool libraryHasTags) {
    // Without tags in the library, the tag field offers only "is not set". With tags it offers
    // "is", "is not" and then "is not set".
    QList<TRRuleCondition> tagConditions;
    if (libraryHasTags)
        tagConditions = {condition("is", TRConditionEqualTo), condition("is not", TRConditionNotEqualTo)};
    tagConditions.append(condition("is not set", TRConditionIsNil));

    // "subtasks.@count" compares the number of direct subtasks. Fields without a condition list
    // use whatever TRRuleField gives for their rule type.
    return {
        field("title", "Title", TRRuleTypeString),
        field("group", "List or Folder", TRRuleTypeList),
        field("tag", "Tag", TRRuleTypeList, tagConditions),
        priorityField(),
        field("subtasks.@count", "Number of Sub-Tasks", TRRuleTypeNumber),
        TRRuleField::separatorField(),
        field("estimatedTime", "Estimated Time", TRRuleTypeTimeAmount),
        field("actualTime", "Actual Time", TRRuleTypeTimeAmount),
        TRRuleField::separatorField(),
        field("startDate", "Start", TRRuleTypeDate, TRRuleCondition::conditionsForOptionalDateRuleType()),
        field("dueDate", "Due", TRRuleTypeDate, TRRuleCondition::conditionsForOptionalDateRuleType()),
        TRRuleField::separatorField(),
        field("completedDate", "Completed", TRRuleTypeDate,
              pastDateConditions("is not completed", "is completed")),
        field("canceledDate", "Canceled", TRRuleTypeDate,
              pastDateConditions("is not canceled", "is canceled")),
        TRRuleField::separatorField(),
        field("recurring", "Repeating", TRRuleTypeList,
              {condition("is repeating", TRConditionIsTrue),
               condition("is not repeating", TRConditionIsFalse)}),
        TRRuleField::separatorField(),
        field("createdDate", "Created", TRRuleTypeDate),
        field("modifiedDate", "Modified", TRRuleTypeDate),
    };
}
