/*
 * Checks that the task inspector empties when another list is shown with nothing selected there,
 * and fills again on return. The test seeds two lists, the first with one task whose start date,
 * due date and estimate are set. It opens the inspector from the View menu and selects that task,
 * so those three fields hold text. Showing the second list, where nothing is selected, should
 * leave four fields showing a "No Selection" placeholder and the context pop-up reading the same
 * and disabled. Showing the first list again should bring its task's due date back.
 */
#include "tests/scenarios/scenario_test.h"

#include "app/gui/main_window.h"
#include "model/task.h"
#include "taskviews/gui/task_info_view.h"

#include <QPushButton>

namespace scenario {
namespace {

using InspectorScenario = ScenarioTest;
using Field = TDTaskInfoViewController::Field;

// What a field of the inspector shows: its text, or its grey placeholder in brackets.
QString shown(const TDTaskInfoView& inspector, Field field) {
    const TDInspectorTextField* edit = inspector.field(field);
    // An empty field reads as its placeholder in brackets, so the check at 538 expects "(No
    // Selection)" rather than an empty string.
    return edit->text().isEmpty() ? QStringLiteral("(%1)").arg(edit->placeholderText()) : edit->text();
}

TEST_F(InspectorScenario, AnotherListShownWithNothingSelectedEmptiesTheInspector) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        TDTask* stamps = seed.task(errands, QStringLiteral("Buy stamps"));
        stamps->setStartDate(QDateTime(QDate(2026, 12, 7), QTime(0, 0)));
        stamps->setDueDate(QDateTime(QDate(2026, 12, 11), QTime(0, 0)));
        // Thirty minutes, given in seconds: 30 * 60 = 1800.
        stamps->setEstimatedTime(30 * 60);
        TDGroup* household = seed.list(QStringLiteral("Household"));
        seed.task(household, QStringLiteral("Water the plants"));
    });
    launch();
    chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Task Information"));
    const auto* inspector = window().findChild<TDTaskInfoView*>();
    ASSERT_TRUE(inspector && inspector->isVisible()) << "the inspector is not shown";

    clickGroup(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    for (const Field field : {Field::StartDate, Field::DueDate, Field::Estimate})
        EXPECT_FALSE(inspector->field(field)->text().isEmpty()) << "field " << int(field);

    clickGroup(QStringLiteral("Household"));
    ASSERT_EQ(shownGroup(), QStringLiteral("Household"));
    // ActualTime is left out of the earlier check because it is not seeded, but it still has to
    // show the placeholder here.
    for (const Field field : {Field::StartDate, Field::DueDate, Field::Estimate, Field::ActualTime})
        EXPECT_EQ(shown(*inspector, field), QStringLiteral("(No Selection)")) << "field " << int(field);
    EXPECT_EQ(inspector->contextPopUpButton()->text(), QStringLiteral("No Selection"));
    EXPECT_FALSE(inspector->contextPopUpButton()->isEnabled());

    // Back in the first list its task is selected again, and the inspector shows it again.
    clickGroup(QStringLiteral("Errands"));
    // Only the due date is checked again; its text comes back only if the first list's selection
    // was restored.
    EXPECT_FALSE(inspector->field(Field::DueDate)->text().isEmpty());
}

}  // namespace
}  // namespace scenario
