// A note with links, shown again and again as the window switches between the outline and the cards,
// then edited in both: the editor marks links only once its document has finished changing, so the
// switches leave every text cursor whole and the edits reach the store.
#include "app/gui/main_window.h"
#include "model/task.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "tests/scenarios/scenario_test.h"

#include <QTest>

namespace scenario {
namespace {

class CardsNotesScenario : public ScenarioTest {};

const QString kLinkedNote = QStringLiteral("Agenda at https://example.org/plan\nMail ann@example.org first");

TEST_F(CardsNotesScenario, ALinkedNoteSurvivesSwitchingToCardsAndIsEditedInBoth) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Plan the trip"))->setNotesString(kLinkedNote);
        seed.task(errands, QStringLiteral("Buy stamps"));
    });
    defaults().setValue(QStringLiteral("checkSpellingContinuously"), true);
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Plan the trip"));

    for (int round = 0; round < 3; ++round) {
        press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        TDCardsView* cards = window().tasksViewController().cardsView();
        ASSERT_NE(cards, nullptr);
        ASSERT_TRUE(cards->isVisible());
        EXPECT_EQ(cards->frontCardView()->notesTextView()->toPlainText(), kLinkedNote);
        press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(outline().isVisible());
    }

    // In the card: the note's own editor, the caret at its end.
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    TDNotesTextView* cardNotes = window().tasksViewController().cardsView()->frontCardView()->notesTextView();
    QTest::mouseClick(cardNotes->viewport(), Qt::LeftButton);
    settle();
    ASSERT_EQ(focusedWidget(), cardNotes);
    press(Qt::Key_End, Qt::ControlModifier);
    type(QStringLiteral(" or bob@example.org"));
    press(Qt::Key_Escape);
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(outline().isVisible());
    waitForSave();
    EXPECT_EQ(storedLibrary().task(QStringLiteral("Plan the trip"))->notes,
              kLinkedNote + QStringLiteral(" or bob@example.org"));

    // In the outline: Edit Note, then a line of its own at the end.
    click(QStringLiteral("Plan the trip"));
    press(Qt::Key_Apostrophe, Qt::ControlModifier);
    ASSERT_EQ(focusedWidget(), outline().notes().editor());
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Return);
    type(QStringLiteral("see www.example.com"));
    press(Qt::Key_Escape);
    waitForSave();
    EXPECT_EQ(storedLibrary().task(QStringLiteral("Plan the trip"))->notes,
              kLinkedNote + QStringLiteral(" or bob@example.org\nsee www.example.com"));
    screenshot(QStringLiteral("linked_note_after_cards"));
}

}  // namespace
}  // namespace scenario
