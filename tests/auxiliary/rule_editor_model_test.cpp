/*
 * Tests the rule editor model behind the smart-folder sheet by driving it the way the sheet does:
 * adding and removing rows, choosing fields, conditions and values, then checking the row list,
 * value kinds, emitted signals and the rules it yields. The fixture installs a test clock as the
 * shared clock, gives the editor the smart-folder fields and a fake delegate, and calls setRules
 * with no rules. That starting call produces two rows, a compound All root at row 0 and one leaf
 * at row 1, which most tests edit in place. Later tests load rules built outside the editor and
 * round-trip every field and condition through the archive format.
 */
#include "auxiliary/rule_editor_model.h"
#include "model/rule_archiving.h"
#include "model/smart_folder_rule_fields.h"
#include "platform/base/clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Lists and tags as the smart-folder sheet offers them, with a chosen default.
class FakeDelegate final : public TRRuleEditorDelegate {
public:
    // Each entry is a map with "object" and "displayValue" keys. The group list has three entries,
    // the middle one with a null object and an empty title, and the model counts all three as list
    // items.
    QList<QVariantMap> objectDictionaryArrayForFieldKeyPath(const TRRuleEditorModel&,
                                                            const QString& keyPath) override {
        auto item = [](const QVariant& object, const QString& title) {
            return QVariantMap{{QStringLiteral("object"), object}, {QStringLiteral("displayValue"), title}};
        };
        // "L-inbox" comes first, so a group rule with no delegate default starts on it.
        if (keyPath == QLatin1String("group"))
            return {item(QStringLiteral("L-inbox"), QStringLiteral("Inbox")),
                    item(QVariant::fromValue(nullptr), QString()),
                    item(QStringLiteral("L-work"), QStringLiteral("Work"))};
        if (keyPath == QLatin1String("tag")) return {item(QStringLiteral("T-home"), QStringLiteral("home"))};
        // Any other key path gets nothing from here, yet priority still offers nine items, so
        // those come from the field itself rather than from this delegate.
        return {};
    }
    // Only tag rules get a default, and only once a test fills tagDefault. Otherwise the invalid
    // QVariant leaves the model to start on the first list entry.
    QVariant defaultValueForRule(const TRRuleEditorModel&, const TRComparisonRule& rule) override {
        return rule.keyPath() == QLatin1String("tag") ? tagDefault : QVariant();
    }
    QStringList completionsForSubstring(const TRRuleEditorModel&, const QString&, const QString&) override {
        return {};
    }
    QVariant tagDefault;
};

class RuleEditorModelTest : public ::testing::Test {
protected:
    // The delegate is set before setRules so the default leaf that setRules builds can already
    // consult it.
    void SetUp() override {
        TDClock::setShared(&clock);
        // The flag is the library-has-tags switch (the loading test passes it false to drop tag
        // conditions), so this fixture offers tag conditions.
        editor.setFields(TDSmartFolderRuleFields(true));
        editor.setDelegate(&delegate);
        // Empty rules yield the starting pair: the All root and one leaf on the title field.
        editor.setRules({});
    }
    // Resets the shared clock so nothing outside this fixture keeps reading a clock that is
    // destroyed with the fixture.
    void TearDown() override { TDClock::setShared(nullptr); }

    int rowOfKeyPath(const QString& keyPath) const {
        for (int row = 0; row < editor.numberOfRows(); ++row)
            if (editor.fieldOfRow(row) && editor.fieldOfRow(row)->keyPath() == keyPath) return row;
        return -1;
    }
    // Unchecked static cast: callers must pass a leaf row, since calling it on a compound row is
    // undefined.
    const TRComparisonRule& leaf(int row) const {
        return static_cast<const TRComparisonRule&>(*editor.row(row).rule);
    }
    TRRuleField* field(const char* keyPath) const { return editor.fieldForKeyPath(QLatin1String(keyPath)); }
    // Row depths in display order, for example {0, 1} for the starting pair, compared as a whole
    // to check the tree shape.
    QList<int> depths() const {
        QList<int> result;
        for (int row = 0; row < editor.numberOfRows(); ++row) result << editor.row(row).depth;
        return result;
    }

    TDTestClock clock{QDateTime(QDate(2026, 12, 9), QTime(10, 0))};
    FakeDelegate delegate;
    TRRuleEditorModel editor;
};

// The root has no remove button and no value control, and the leaf starts on title with the first
// string condition, so rules() holds only the root.
TEST_F(RuleEditorModelTest, ANewRuleIsAllWithOneTitleRuleOnTheFirstStringCondition) {
    ASSERT_EQ(editor.numberOfRows(), 2);
    EXPECT_EQ(editor.row(0).rule->ruleType(), TRRuleTypeAll);
    EXPECT_TRUE(editor.row(0).removeHidden);
    EXPECT_EQ(editor.valueKindOfRow(0), TRRuleValueKind::None);
    EXPECT_EQ(leaf(1).keyPath(), QStringLiteral("title"));
    EXPECT_EQ(leaf(1).conditionType(),
              TRRuleCondition::conditionsForStringRuleType().first().conditionType());
    EXPECT_EQ(editor.valueKindOfRow(1), TRRuleValueKind::Text);
    EXPECT_EQ(depths(), (QList<int>{0, 1}));
    EXPECT_EQ(editor.rules().size(), 1);
}

TEST_F(RuleEditorModelTest, TheLastRowCannotGoAndDisablesOK) {
    // The spy counts okEnabledChanged, which should fire exactly once, when the last leaf goes and
    // OK turns off.
    QSignalSpy ok(&editor, &TRRuleEditorModel::okEnabledChanged);
    editor.removeRow(0);  // the root has no remove button
    ASSERT_EQ(editor.numberOfRows(), 2);
    // Once only the root is left it cannot be removed, and with no condition left OK is disabled.
    editor.removeRow(1);
    ASSERT_EQ(editor.numberOfRows(), 1);
    EXPECT_FALSE(editor.row(0).canRemove);
    EXPECT_FALSE(editor.isOKEnabled());
    ASSERT_EQ(ok.count(), 1);

    // Adding on the root makes its first child, which turns OK back on and can itself be removed.
    editor.addAfterRow(0);
    EXPECT_TRUE(editor.isOKEnabled());
    EXPECT_TRUE(editor.row(1).canRemove);
}

TEST_F(RuleEditorModelTest, AddingPicksTheFirstUnusedFieldThenWrapsAfterTheClickedRowsField) {
    // Title is used, so the next add takes "List or Folder", placed right after the clicked row.
    QSignalSpy inserted(&editor, &TRRuleEditorModel::rowsInserted);
    // Adding after clicked row 1 inserts at row 2, as the first rowsInserted argument shows.
    editor.addAfterRow(1);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().value(0).toInt(), 2);
    EXPECT_EQ(leaf(2).keyPath(), QStringLiteral("group"));

    // Every field in use among the siblings: the field after the clicked row's, wrapping to the first.
    TRRuleEditorModel small;
    // The separator between the two fields is skipped when the model picks a field for a new row.
    small.setFields(
        {TRRuleField::fieldWithKeyPath(QStringLiteral("title"), QStringLiteral("Title"), TRRuleTypeString),
         TRRuleField::separatorField(),
         TRRuleField::fieldWithKeyPath(QStringLiteral("note"), QStringLiteral("Note"), TRRuleTypeString)});
    small.setRules({});
    // Note is the only unused field, so row 2 takes it and both fields are now in use.
    small.addAfterRow(1);  // Note
    ASSERT_EQ(small.numberOfRows(), 3);
    const struct {
        int clickedRow;
        const char* expected;
    } cases[] = {{2, "title"}, {1, "note"}};
    for (const auto& c : cases) {
        const QString clickedKeyPath = small.fieldOfRow(c.clickedRow)->keyPath();
        small.addAfterRow(c.clickedRow);
        // The added row sits right after the clicked row, so its index is clickedRow + 1.
        const auto& added = static_cast<const TRComparisonRule&>(*small.row(c.clickedRow + 1).rule);
        EXPECT_EQ(added.keyPath(), QLatin1String(c.expected)) << "after " << qPrintable(clickedKeyPath);
    }
}

TEST_F(RuleEditorModelTest, ADataSizeFieldStartsOnItsLastCondition) {
    TRRuleEditorModel sized;
    auto size =
        TRRuleField::fieldWithKeyPath(QStringLiteral("size"), QStringLiteral("Size"), TRRuleTypeDataSize);
    sized.setFields(
        {TRRuleField::fieldWithKeyPath(QStringLiteral("title"), QStringLiteral("Title"), TRRuleTypeString),
         size});
    sized.setRules({});
    // Size is the only unused field, so row 2 takes it and starts on the last data-size condition
    // rather than the first.
    sized.addAfterRow(1);  // the first unused field
    const int last = TRRuleCondition::conditionsForDataSizeRuleType().last().conditionType();
    EXPECT_EQ(static_cast<const TRComparisonRule&>(*sized.row(2).rule).conditionType(), last);
    EXPECT_EQ(sized.valueKindOfRow(2), TRRuleValueKind::DataSize);
    // Switching an existing row to the size field also moves it to the last condition, not only
    // adding a row.
    ASSERT_TRUE(sized.setFieldOfRow(1, size.get()));
    EXPECT_EQ(static_cast<const TRComparisonRule&>(*sized.row(1).rule).conditionType(), last);
}

// The kind follows both field and condition: dueDate gives RelativeDate under Today or InTheLast
// but Date under LessThan, and a hidden value still reports its kind.
TEST_F(RuleEditorModelTest, ConditionsWithoutAValueHideTheValueControl) {
    const struct {
        const char* keyPath;
        int condition;
        bool hidden;
        TRRuleValueKind kind;
    } cases[] = {
        {"dueDate", TRConditionToday, true, TRRuleValueKind::RelativeDate},
        {"dueDate", TRConditionYesterday, true, TRRuleValueKind::RelativeDate},
        {"startDate", TRConditionIsNil, true, TRRuleValueKind::Date},
        {"completedDate", TRConditionIsNotNil, true, TRRuleValueKind::Date},
        {"recurring", TRConditionIsTrue, true, TRRuleValueKind::List},
        {"estimatedTime", TRConditionIsZero, true, TRRuleValueKind::TimeAmount},
        {"dueDate", TRConditionInTheLast, false, TRRuleValueKind::RelativeDate},
        {"dueDate", TRConditionLessThan, false, TRRuleValueKind::Date},
        {"title", TRConditionContains, false, TRRuleValueKind::Text},
        {"subtasks.@count", TRConditionGreaterThan, false, TRRuleValueKind::Number},
        {"priority", TRConditionEqualTo, false, TRRuleValueKind::List},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyPath) + " " + std::to_string(c.condition));
        // Each case reuses row 1 by setting the field first and then the condition, so the
        // condition is always checked against the field just chosen.
        ASSERT_TRUE(editor.setFieldOfRow(1, field(c.keyPath)));
        editor.setConditionOfRow(1, c.condition);
        EXPECT_EQ(leaf(1).conditionType(), c.condition);
        EXPECT_EQ(editor.valueHiddenInRow(1), c.hidden);
        EXPECT_EQ(editor.valueKindOfRow(1), c.kind);
    }
}

TEST_F(RuleEditorModelTest, SwitchingBetweenRelativeAndFixedDatesSwapsTheValue) {
    ASSERT_TRUE(editor.setFieldOfRow(1, field("dueDate")));
    editor.setConditionOfRow(1, TRConditionInTheLast);
    // Quantity and unit are stored together as text: 3 and "w" become "3w".
    ASSERT_TRUE(editor.setRelativeDateOfRow(1, 3, QStringLiteral("w")));
    EXPECT_EQ(leaf(1).value(), QVariant(QStringLiteral("3w")));
    // Moving within the relative conditions keeps the amount.
    editor.setConditionOfRow(1, TRConditionWithinTheNext);
    EXPECT_EQ(leaf(1).value(), QVariant(QStringLiteral("3w")));

    // Moving to a fixed-date condition replaces the text with a QDateTime value.
    editor.setConditionOfRow(1, TRConditionLessThanOrEqualTo);
    EXPECT_EQ(editor.valueKindOfRow(1), TRRuleValueKind::Date);
    EXPECT_EQ(leaf(1).value().typeId(), QMetaType::QDateTime);

    // Coming back to a relative condition does not restore "3w": the value restarts at quantity 1
    // and unit "d".
    editor.setConditionOfRow(1, TRConditionInTheLast);
    EXPECT_EQ(editor.valueKindOfRow(1), TRRuleValueKind::RelativeDate);
    EXPECT_EQ(leaf(1).relativeDateQuantity(), 1);
    EXPECT_EQ(leaf(1).relativeDateUnit(), QStringLiteral("d"));

    // Bad amounts are refused and change nothing.
    EXPECT_FALSE(editor.setRelativeDateOfRow(1, 0, QStringLiteral("d")));
    EXPECT_FALSE(editor.setRelativeDateOfRow(1, 2, QStringLiteral("x")));
    EXPECT_EQ(leaf(1).value(), QVariant(QStringLiteral("1d")));
}

TEST_F(RuleEditorModelTest, AltTurnsAddIntoACompoundRuleAndCompoundRowsTakeNoCondition) {
    // With the option key down, add inserts a compound All row at 2 with one leaf child at 3,
    // reported by one rowsInserted signal carrying 2 and 2.
    editor.setOptionKeyDown(true);
    QSignalSpy inserted(&editor, &TRRuleEditorModel::rowsInserted);
    editor.addAfterRow(1);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().value(0).toInt(), 2);
    EXPECT_EQ(inserted.first().value(1).toInt(), 2);
    EXPECT_EQ(depths(), (QList<int>{0, 1, 1, 2}));
    EXPECT_EQ(editor.row(2).rule->ruleType(), TRRuleTypeAll);
    // Unlike the root, a nested compound row shows its remove button.
    EXPECT_FALSE(editor.row(2).removeHidden);

    // Compound rows refuse conditions; setCompoundTypeOfRow accepts None but returns false for 7,
    // which is no compound type.
    EXPECT_FALSE(editor.setConditionOfRow(2, TRConditionEqualTo));
    EXPECT_TRUE(editor.setCompoundTypeOfRow(2, TRRuleTypeNone));
    EXPECT_EQ(editor.row(2).rule->ruleType(), TRRuleTypeNone);
    EXPECT_FALSE(editor.setCompoundTypeOfRow(2, 7));  // no such compound

    // Adding on a compound row makes its first child.
    editor.setOptionKeyDown(false);
    // With the option key released, adding on compound row 2 puts its first child at row 3.
    editor.addAfterRow(2);
    EXPECT_EQ(editor.row(3).rule->parentRule(), editor.row(2).rule.get());
}

TEST_F(RuleEditorModelTest, RemovingACompoundRowKeepsItsChildrenOneLevelUp) {
    editor.setOptionKeyDown(true);
    editor.addAfterRow(1);  // rows: All, title, All, title
    editor.setOptionKeyDown(false);
    editor.addAfterRow(3);  // and a second child of the inner All
    ASSERT_EQ(depths(), (QList<int>{0, 1, 1, 2, 2}));
    const TRRulePtr firstChild = editor.row(3).rule;
    const TRRulePtr secondChild = editor.row(4).rule;

    QSignalSpy removed(&editor, &TRRuleEditorModel::rowRemoved);
    // Removing the inner All lifts both of its children to depth 1 in the same order, so the root
    // then holds three subrules: title, firstChild and secondChild.
    editor.removeRow(2);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(depths(), (QList<int>{0, 1, 1, 1}));
    EXPECT_EQ(editor.row(2).rule, firstChild);
    EXPECT_EQ(editor.row(3).rule, secondChild);
    // rules().last() is the root; the lifted child is now parented to it.
    EXPECT_EQ(firstChild->parentRule(), editor.rules().last().get());
    EXPECT_EQ(static_cast<TRCompoundRule&>(*editor.rules().last()).subrules().size(), 3);
}

TEST_F(RuleEditorModelTest, ListRulesStartOnTheDelegatesDefaultElseTheFirstEntry) {
    // Tag starts on the delegate's default, while group has none and starts on the object of its
    // first entry.
    delegate.tagDefault = QStringLiteral("T-home");
    ASSERT_TRUE(editor.setFieldOfRow(1, field("tag")));
    EXPECT_EQ(leaf(1).value(), QVariant(QStringLiteral("T-home")));
    ASSERT_TRUE(editor.setFieldOfRow(1, field("group")));
    EXPECT_EQ(leaf(1).value(), QVariant(QStringLiteral("L-inbox")));
    EXPECT_EQ(editor.listItemsOfRow(1).size(), 3);
    ASSERT_TRUE(editor.setFieldOfRow(1, field("priority")));
    // Priority's nine entries come from the field, and the first one shows "1 (highest)".
    EXPECT_EQ(editor.listItemsOfRow(1).size(), 9);
    EXPECT_EQ(editor.listItemsOfRow(1).first().value(QStringLiteral("displayValue")),
              QStringLiteral("1 (highest)"));
}

// The value a person would enter for each kind of control, set the way the control sets it.
void enterSample(TRRuleEditorModel& editor, int row, TRComparisonRule& reference) {
    // Each branch sets a value through the editor call that matches the control, and sets the same
    // value on the reference rule through its own setter, so the two archives can be compared.
    switch (editor.valueKindOfRow(row)) {
        case TRRuleValueKind::Text:
            editor.setValueOfRow(row, QStringLiteral("milk"));
            reference.setValue(QStringLiteral("milk"));
            break;
        case TRRuleValueKind::Number:
            editor.setValueOfRow(row, qint64(3));
            reference.setValue(qint64(3));
            break;
        case TRRuleValueKind::Date: {
            const QDateTime date(QDate(2026, 12, 1), QTime(9, 0));
            editor.setValueOfRow(row, date);
            reference.setValue(date);
            break;
        }
        case TRRuleValueKind::RelativeDate:
            // The editor takes quantity and unit; the reference gets the joined text "2w", the
            // form the editor stores.
            editor.setRelativeDateOfRow(row, 2, QStringLiteral("w"));
            reference.setValue(QStringLiteral("2w"));
            break;
        case TRRuleValueKind::TimeAmount:
            // A time amount is kept as a separate amount and unit on the rule.
            editor.setTimeAmountOfRow(row, 1.5, QStringLiteral("h"));
            reference.setTimeAmount(1.5);
            reference.setTimeAmountUnit(QStringLiteral("h"));
            break;
        case TRRuleValueKind::List: {
            // The last entry differs from the default first entry, which shows the set value is
            // actually kept.
            const QVariant last = editor.listItemsOfRow(row).last().value(QStringLiteral("object"));
            editor.setValueOfRow(row, last);
            reference.setValue(last);
            break;
        }
        // A new value kind without a sample fails here instead of being skipped silently.
        default:
            FAIL() << "no sample for this kind";
    }
}

// A loaded rule holds what the row shows: a condition its field does not offer (a tag condition once the
// library has no tags, one written elsewhere) becomes the condition shown, the field's first, so OK never
// keeps a rule other than the one on screen. A condition the field offers stays as it was.
TEST_F(RuleEditorModelTest, ALoadedConditionTheFieldDoesNotOfferBecomesTheOneShown) {
    // Traced: an equality tag rule with no tags falls back to IsNil, a priority GreaterThan falls
    // back to LessThanOrEqualTo, and a title EndsWith is kept.
    const struct {
        const char* what;
        bool libraryHasTags;
        const char* keyPath;
        int ruleType;
        int condition;
        QVariant value;
        int shownCondition;
    } cases[] = {
        {"a tag condition without tags", false, "tag", TRRuleTypeList, TRConditionEqualTo,
         QStringLiteral("T-home"), TRConditionIsNil},
        {"a priority condition not offered", true, "priority", TRRuleTypeList, TRConditionGreaterThan,
         qint64(3), TRConditionLessThanOrEqualTo},
        {"an offered condition", true, "title", TRRuleTypeString, TRConditionEndsWith, QStringLiteral("milk"),
         TRConditionEndsWith},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRRuleEditorModel loaded;
        loaded.setFields(TDSmartFolderRuleFields(c.libraryHasTags));
        loaded.setDelegate(&delegate);
        // The rule is built directly, not through the editor, as a stored rule would arrive.
        auto rule = std::make_shared<TRComparisonRule>(c.ruleType);
        rule->setKeyPath(QLatin1String(c.keyPath));
        rule->setConditionType(c.condition);
        rule->setValue(c.value);
        loaded.setRules({TRCompoundRule::compoundRuleWithType(TRRuleTypeAll, {rule})});
        ASSERT_EQ(loaded.numberOfRows(), 2);
        // The same shared rule object is checked, so loading changes the rule itself and not only
        // what is displayed.
        EXPECT_EQ(rule->conditionType(), c.shownCondition);
        // The shown condition must be one the row offers, with separators excluded.
        bool offered = false;
        for (const TRRuleCondition& condition : loaded.conditionsOfRow(1))
            offered = offered || (!condition.isSeparator() && condition.conditionType() == c.shownCondition);
        EXPECT_TRUE(offered);
        // The value is compared only when the condition was kept; a replaced condition may also
        // replace the value.
        if (c.condition == c.shownCondition) EXPECT_EQ(rule->value(), c.value);
    }
}

TEST_F(RuleEditorModelTest, EveryFieldAndConditionArchivesAsTheModelsOwnRuleAndReloadsUnchanged) {
    // Walks every non-separator field and each of its non-separator conditions.
    for (const auto& candidate : editor.fields()) {
        if (candidate->isSeparator()) continue;
        for (const TRRuleCondition& condition : candidate->conditions()) {
            if (condition.isSeparator()) continue;
            SCOPED_TRACE(candidate->keyPath().toStdString() + " " + condition.name().toStdString());
            // Resets to the starting pair on each pass, so row 1 is always a fresh leaf.
            editor.setRules({});
            ASSERT_TRUE(editor.setFieldOfRow(1, candidate.get()));
            editor.setConditionOfRow(1, condition.conditionType());

            // The reference is built through ruleForField, independently of the editor, and the
            // editor's rule must archive to exactly the same data.
            auto reference = TRComparisonRule::ruleForField(*candidate);
            reference->setConditionType(condition.conditionType());
            // A hidden value is copied from the editor, since no control could have set it.
            if (editor.valueHiddenInRow(1))
                reference->setValue(leaf(1).value());  // whatever it holds, it is not shown
            else
                enterSample(editor, 1, *reference);
            // Wrapped in All to match the root the editor keeps at the top.
            const auto expected = TRCompoundRule::compoundRuleWithType(TRRuleTypeAll, {reference});

            // rules().last() is the root, so the whole tree is archived.
            const auto edited = TRArchivedRuleData(*editor.rules().last());
            ASSERT_TRUE(edited.ok());
            ASSERT_EQ(edited.value(), TRArchivedRuleData(*expected).value());

            // Stored and opened again in a new editor, the rule comes back as it was.
            const auto stored = TRRuleFromArchivedData(edited.value());
            ASSERT_TRUE(stored.ok());
            TRRuleEditorModel reopened;
            reopened.setFields(editor.fields());
            reopened.setDelegate(&delegate);
            reopened.setRules({stored.value()});
            EXPECT_EQ(reopened.numberOfRows(), 2);
            EXPECT_EQ(reopened.fieldOfRow(1), candidate.get());
            EXPECT_EQ(TRArchivedRuleData(*reopened.rules().last()).value(), edited.value());
        }
    }
}

}  // namespace
