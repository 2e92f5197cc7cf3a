// The "Learn Ordello" list a first start makes, as a newcomer reads it.

#include "app/gui/main_window.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "tests/scenarios/scenario_test.h"

namespace scenario {
namespace {

using LearnOrdelloScenario = ScenarioTest;

// No seedLibrary call comes before launch(), so the list chosen here is the one the program makes
// for itself.
TEST_F(LearnOrdelloScenario, TheFirstCardTeachesReturnAndTheTitlesTags) {
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Learn Ordello"));
    ASSERT_FALSE(shownTasks().isEmpty());
    EXPECT_EQ(shownTasks().first(), QStringLiteral("Press Return and type a task"));
    // Fails if this title is among the shown tasks at all, in any position.
    EXPECT_FALSE(shownTasks().contains(QStringLiteral("Write a task in plain English")));
    // Home selects the first row, so the cards that Ctrl+Alt+C then shows have that task in front.
    press(Qt::Key_Home);
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    TDCardsView* cards = window().tasksViewController().cardsView();
    ASSERT_TRUE(cards && cards->isVisible());
    // The note is read as plain text, so the check finds the example whatever formatting the note
    // carries.
    const QString notes = cards->frontCardView()->notesTextView()->toPlainText();
    EXPECT_TRUE(notes.contains(QStringLiteral("Call the dentist /phone"))) << notes.toStdString();
    screenshot(QStringLiteral("learn_ordello_first_card"));
}

}  // namespace
}  // namespace scenario
