/*
 * Exercises the card view of a task group through the tasks controller fixture. SetUp builds the
 * list, switches it to cards and keeps the controller's deck. Each test then drives the deck
 * (stepping, completing, cancelling, deleting, dropping) or the controller (selection, filter,
 * mode, view options) and checks the shown card, the card count, the outline selection, beeps in
 * the feedback log and the instruction message. Task changes reach the deck only after
 * processChanges, so every mutation is followed by it before anything is checked. The key tests
 * call the deck's static mappings without a fixture.
 */
#include "taskviews/card_deck.h"

#include "platform/undo/undo_manager.h"
#include "tests/taskviews/tasks_controller_fixture.h"

namespace taskviewstest {
namespace {

// A list "Jobs": A (with A1 and the completed A2), the completed B, C and D, shown as cards.
class CardDeckTest : public TasksControllerTest {
protected:
    // The tree is processed before the undo history is cleared, so setup leaves no undoable steps
    // and undoName() later names the test's own action. Setting the outline first and then the
    // cards records modes 0 and then 1, the first half of the {0, 1, 0, 1} that
    // LeavingTheCardsForgetsTheGroup expects. The actions-only default is set off, so the deck
    // shows every row unless a test turns it on.
    void SetUp() override {
        TasksControllerTest::SetUp();
        jobs = newList(QStringLiteral("Jobs"));
        TDTask* a = addTask(jobs, QStringLiteral("A"));
        addSubtask(a, QStringLiteral("A1"));
        addSubtask(a, QStringLiteral("A2"))->setCompleted(true);
        addTask(jobs, QStringLiteral("B"))->setCompleted(true);
        addTask(jobs, QStringLiteral("C"));
        addTask(jobs, QStringLiteral("D"));
        processChanges();
        manager->undoManager()->removeAllActions();
        setActionsOnly(false);
        controller->setMode(TDTasksMode::Outline);
        showCards(jobs);
        deck = controller->cardDeck();
        ASSERT_NE(deck, nullptr);
    }

    // Each group keeps its own presentation; these show their cards.
    void showCards(TDGroup* group) {
        controller->setGroup(group);
        controller->setMode(TDTasksMode::Cards);
    }
    void setActionsOnly(bool on) { defaults().setValue(QStringLiteral("showActionsOnlyInCardView"), on); }
    // Only tasks that are not deleted match, so after deleteCard the deleted task reads as
    // nullptr; with duplicate titles the first in allTasks() order wins.
    TDTask* find(const QString& title) {
        for (TDTask* task : library()->allTasks())
            if (!task->isDeleted() && task->title() == title) return task;
        return nullptr;
    }
    QString shown() const { return deck->task() ? deck->task()->title() : QStringLiteral("<none>"); }
    // The assert stops the test at once if the deck did not end up on that title, for example when
    // no live task has it.
    void show(const QString& title) {
        deck->setTask(find(title));
        ASSERT_EQ(shown(), title);
    }
    // Undoes the last step as the Edit menu would, with its changes processed.
    void undo() {
        manager->undoManager()->undo();
        processChanges();
    }

    TDList* jobs = nullptr;
    TDCardDeck* deck = nullptr;
};

// Every row is a card: A, A1, A2, B, C and D make six, in outline order, so the step after A lands
// on its subtask A1. Selection syncs both ways between the outline and the deck.
TEST_F(CardDeckTest, TheFirstCardIsTheFirstTaskRowAndTheOutlineFollowsTheCard) {
    EXPECT_EQ(shown(), QStringLiteral("A"));
    EXPECT_EQ(deck->numberOfCards(), 6);
    EXPECT_EQ(deck->stackCount(), 4);
    deck->nextCard();
    EXPECT_EQ(shown(), QStringLiteral("A1"));
    ASSERT_EQ(outline.selected.size(), 1);
    EXPECT_EQ(outline.selected.first().task(), find(QStringLiteral("A1")));
    EXPECT_EQ(taskTitles(controller->selection()), QStringList{QStringLiteral("A1")});
    // Selecting a row in the outline moves the card.
    select({find(QStringLiteral("C"))});
    EXPECT_EQ(shown(), QStringLiteral("C"));
}

// From D, the nearest earlier row, C, is open and is returned directly.
TEST_F(CardDeckTest, ThePreviousOpenTaskPassesOverCompletedTasksAndParents) {
    show(QStringLiteral("D"));
    EXPECT_EQ(deck->previousIncompleteTask(), find(QStringLiteral("C")));
    // Back from C: the completed B and A2, and A, which has an open subtask, are passed over.
    show(QStringLiteral("C"));
    EXPECT_EQ(deck->previousIncompleteTask(), find(QStringLiteral("A1")));
}

// One walk: the setting, the starting card, the direction, and the titles expected after each
// step; the number of titles sets how many steps are taken.
struct WalkCase {
    const char* name;
    bool actionsOnly;
    const char* start;
    bool forward;
    const char* cards;  // the cards shown after each step
};

// Lets gtest print a case by its name.
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class CardWalkTest : public CardDeckTest, public ::testing::WithParamInterface<WalkCase> {};

// No beep is expected, so wrapping past the last card is a normal step, unlike the beep a single
// card gives.
TEST_P(CardWalkTest, StepsThroughTheRowsAndWrapsAround) {
    const WalkCase& c = GetParam();
    setActionsOnly(c.actionsOnly);
    show(QString::fromLatin1(c.start));
    const QStringList expected = QString::fromLatin1(c.cards).split(QLatin1Char(' '));
    QStringList cards;
    for (qsizetype step = 0; step < expected.size(); ++step) {
        if (c.forward)
            deck->nextCard();
        else
            deck->previousCard();
        cards << shown();
    }
    EXPECT_EQ(cards, expected);
    EXPECT_TRUE(feedback.events.isEmpty());
}

// With actions only, the cards are A1, C and D: A2 and B are completed and A has an open subtask.
// Forward from A1 therefore runs C, D, then wraps to A1. Test names come from each case's name
// field.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardWalkTest,
    ::testing::Values(WalkCase{"AllForward", false, "A", true, "A1 A2 B C D A"},
                      WalkCase{"AllBackward", false, "A", false, "D C B A2 A1 A"},
                      WalkCase{"ActionsOnlyForward", true, "A1", true, "C D A1"},
                      WalkCase{"ActionsOnlyBackward", true, "A1", false, "D C A1"},
                      // A card that is not an action steps on to the next action after it.
                      WalkCase{"ActionsOnlyFromAClosedTask", true, "B", true, "C"}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// A lone card has nowhere to go, so both directions beep and leave it shown, with no message. An
// empty list and a filter that matches nothing each give their own message.
TEST_F(CardDeckTest, OneCardBeepsAndNoneShowsTheMessage) {
    TDList* single = newList(QStringLiteral("Single"));
    addTask(single, QStringLiteral("Only"));
    processChanges();
    showCards(single);
    EXPECT_EQ(shown(), QStringLiteral("Only"));
    EXPECT_EQ(deck->stackCount(), 0);
    deck->nextCard();
    deck->previousCard();
    EXPECT_EQ(feedback.events, QStringList({QStringLiteral("beep"), QStringLiteral("beep")}));
    EXPECT_EQ(shown(), QStringLiteral("Only"));
    EXPECT_TRUE(deck->instructionMessage().isNull());

    showCards(newList(QStringLiteral("Empty")));
    EXPECT_EQ(deck->numberOfCards(), 0);
    EXPECT_EQ(shown(), QStringLiteral("<none>"));
    EXPECT_EQ(deck->instructionMessage(),
              QStringLiteral("You don't have any tasks here. Hit \u201creturn\u201d to create one."));
    showCards(jobs);
    controller->setTitleFilterString(QStringLiteral("zzz"));
    EXPECT_EQ(deck->numberOfCards(), 0);
    EXPECT_EQ(deck->instructionMessage(), QStringLiteral("No matching tasks found."));
}

// Completing an open task moves the deck to the next open task and records an undoable "Mark as
// Completed" step.
TEST_F(CardDeckTest, CompletingFlipsOnToTheNextOpenTaskAndUndoReopensIt) {
    show(QStringLiteral("C"));
    deck->toggleCompleted();
    processChanges();
    EXPECT_TRUE(find(QStringLiteral("C"))->isCompleted());
    EXPECT_EQ(shown(), QStringLiteral("D"));
    EXPECT_EQ(undoName(), QStringLiteral("Mark as Completed"));
    undo();
    EXPECT_TRUE(find(QStringLiteral("C"))->isIncomplete());
    // A done task is only reopened; the card stays.
    show(QStringLiteral("B"));
    deck->toggleCompleted();
    processChanges();
    EXPECT_TRUE(find(QStringLiteral("B"))->isIncomplete());
    EXPECT_EQ(shown(), QStringLiteral("B"));
}

// With actions only, the cards start as A1, C and D. Completing C leaves two cards and shows D;
// completing D wraps to A1; completing A1 leaves none.
TEST_F(CardDeckTest, CompletingTheActionsDropsTheirCardsUntilNoneIsLeft) {
    setActionsOnly(true);
    show(QStringLiteral("C"));
    deck->toggleCompleted();
    processChanges();
    EXPECT_TRUE(find(QStringLiteral("C"))->isCompleted());
    EXPECT_EQ(shown(), QStringLiteral("D"));
    EXPECT_EQ(deck->numberOfCards(), 2);
    deck->toggleCompleted();
    processChanges();
    EXPECT_EQ(shown(), QStringLiteral("A1"));
    deck->toggleCompleted();
    processChanges();
    EXPECT_TRUE(find(QStringLiteral("A1"))->isCompleted());
    // A is still open, but its subtasks are done: it gets no card, and the list says it has none.
    EXPECT_EQ(shown(), QStringLiteral("<none>"));
    EXPECT_EQ(deck->numberOfCards(), 0);
    EXPECT_EQ(deck->instructionMessage(),
              QStringLiteral("You don't have any tasks here. Hit \u201creturn\u201d to create one."));
}

// The cancel reaches C, whose card is dropped, and not D, the card that replaces it; undo restores
// C alone.
TEST_F(CardDeckTest, CancellingActsOnTheTaskOfTheDroppedCard) {
    setActionsOnly(true);
    show(QStringLiteral("C"));
    deck->toggleCanceled();
    processChanges();
    EXPECT_TRUE(find(QStringLiteral("C"))->isCanceled());
    EXPECT_TRUE(find(QStringLiteral("D"))->isIncomplete());
    EXPECT_EQ(shown(), QStringLiteral("D"));
    EXPECT_EQ(undoName(), QStringLiteral("Cancel"));
    undo();
    EXPECT_TRUE(find(QStringLiteral("C"))->isIncomplete());
    EXPECT_TRUE(find(QStringLiteral("D"))->isIncomplete());
}

TEST_F(CardDeckTest, CancellingWithoutActionsOnlyFlipsOn) {
    show(QStringLiteral("C"));
    deck->toggleCanceled();
    processChanges();
    EXPECT_TRUE(find(QStringLiteral("C"))->isCanceled());
    EXPECT_EQ(shown(), QStringLiteral("D"));
}

// Deleting C shows the next card, D, and drops the count from 6 to 5; undo brings back both the
// task and the count.
TEST_F(CardDeckTest, DeletingRemovesTheShownTaskAndUndoBringsItBack) {
    show(QStringLiteral("C"));
    deck->deleteCard();
    processChanges();
    EXPECT_EQ(find(QStringLiteral("C")), nullptr);
    ASSERT_NE(find(QStringLiteral("D")), nullptr);
    EXPECT_EQ(shown(), QStringLiteral("D"));
    EXPECT_EQ(undoName(), QStringLiteral("Delete"));
    EXPECT_EQ(deck->numberOfCards(), 5);
    undo();
    EXPECT_NE(find(QStringLiteral("C")), nullptr);
    EXPECT_EQ(deck->numberOfCards(), 6);
    EXPECT_NE(deck->task(), nullptr);
}

// With no task on the card, each of the three actions only beeps.
TEST_F(CardDeckTest, NothingOnTheCardBeeps) {
    showCards(newList(QStringLiteral("Empty")));
    deck->toggleCompleted();
    deck->toggleCanceled();
    deck->deleteCard();
    EXPECT_EQ(feedback.events, QStringList(3, QStringLiteral("beep")));
}

// Leaving the cards clears the deck's group and gives the presentation to the outline; coming back
// restores jobs.
TEST_F(CardDeckTest, LeavingTheCardsForgetsTheGroup) {
    controller->setMode(TDTasksMode::Outline);
    EXPECT_EQ(deck->group(), nullptr);
    EXPECT_EQ(controller->presentation(), &outline);
    controller->setMode(TDTasksMode::Cards);
    EXPECT_EQ(deck->group(), jobs);
    EXPECT_EQ(window.modes, QList<int>({0, 1, 0, 1}));
}

// Plain and Control-Return insert a newline, while Shift-Return and Shift-Space pass on. h, l and
// the horizontal arrows step between cards; j, k and the vertical arrows move down and up. Shifted
// letters and Alt-l pass on as arrows, while Control-l and unmapped keys pass on plainly.
TEST(CardKeysTest, KeysMapToTheirActions) {
    using A = TDCardDeck::KeyAction;
    const struct {
        int key;
        const char* text;
        int modifiers;
        A action;
    } cases[] = {
        {Qt::Key_Return, "\r", 0, A::InsertNewline},
        {Qt::Key_Return, "\r", Qt::ControlModifier, A::InsertNewline},
        {Qt::Key_Return, "\r", Qt::ShiftModifier, A::PassOn},
        {Qt::Key_Space, " ", 0, A::ToggleCompleted},
        {Qt::Key_Space, " ", Qt::ShiftModifier, A::PassOn},
        {Qt::Key_H, "h", 0, A::PreviousCard},
        {Qt::Key_L, "l", 0, A::NextCard},
        {Qt::Key_Left, "", 0, A::PreviousCard},
        {Qt::Key_Right, "", 0, A::NextCard},
        {Qt::Key_J, "j", 0, A::Down},
        {Qt::Key_K, "k", 0, A::Up},
        {Qt::Key_Down, "", 0, A::Down},
        {Qt::Key_Up, "", 0, A::Up},
        {Qt::Key_H, "H", Qt::ShiftModifier, A::PassOnAsArrow},
        {Qt::Key_J, "J", Qt::ShiftModifier, A::PassOnAsArrow},
        {Qt::Key_L, "l", Qt::AltModifier, A::PassOnAsArrow},
        {Qt::Key_L, "l", Qt::ControlModifier, A::PassOn},
        {Qt::Key_X, "x", 0, A::PassOn},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDCardDeck::keyAction(c.key, QString::fromLatin1(c.text), c.modifiers), c.action)
            << c.text << " " << c.modifiers;
    // Paired with arrows by index: upper and lower case map to the same arrow, and x or an empty
    // string maps to 0.
    const QStringList letters{QStringLiteral("h"), QStringLiteral("J"), QStringLiteral("k"),
                              QStringLiteral("L"), QStringLiteral("x"), QString()};
    const QList<int> arrows{Qt::Key_Left, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, 0, 0};
    for (qsizetype i = 0; i < letters.size(); ++i)
        EXPECT_EQ(TDCardDeck::arrowKeyForLetter(letters[i]), arrows[i]) << letters[i].toStdString();
}

}  // namespace
}  // namespace taskviewstest

namespace taskviewstest {
namespace {

// A dropped card leaves the deck one card thinner; the group's view options keep that, and bring it
// back when the group is shown as cards again.
TEST_F(CardDeckTest, TheNumberOfCardsIsKeptInTheViewOptions) {
    // The count after the drop, 5, is written into the view options as numberOfCards.
    deck->dropCard();
    ASSERT_EQ(deck->numberOfCards(), 5);
    const QVariantMap options = controller->viewOptions();
    EXPECT_EQ(options.value(QStringLiteral("numberOfCards")).toLongLong(), 5);

    // Options holding only the mode bring back the count of the group's rows, 6; reapplying the
    // saved options restores 5.
    controller->setViewOptions({{QStringLiteral("displayMode"), 1}});
    EXPECT_EQ(deck->numberOfCards(), 6) << "without the option the deck counts the group's tasks";
    controller->setViewOptions(options);
    EXPECT_EQ(deck->numberOfCards(), 5);
    // In the outline the option has nothing to set.
    QVariantMap outline = options;
    outline.insert(QStringLiteral("displayMode"), 0);
    outline.insert(QStringLiteral("numberOfCards"), 2);
    controller->setViewOptions(outline);
    EXPECT_NE(deck->numberOfCards(), 2);
}

// The mode travels in the view options as its number, 0 for the outline and 1 for the cards; a number
// that names neither reads as the outline.
TEST_F(CardDeckTest, TheModeIsStoredAsItsNumber) {
    // Each case is a stored value, the mode read from it and the number written back. A 1 of
    // either integer width reads as cards; 0, 7, -1 and an empty variant read as the outline.
    // Every value written back is a qint64.
    const struct {
        QVariant stored;
        TDTasksMode read;
        qint64 written;
    } cases[] = {
        {1, TDTasksMode::Cards, 1},   {0, TDTasksMode::Outline, 0},  {qint64(1), TDTasksMode::Cards, 1},
        {7, TDTasksMode::Outline, 0}, {-1, TDTasksMode::Outline, 0}, {QVariant(), TDTasksMode::Outline, 0},
    };
    for (const auto& c : cases) {
        controller->setViewOptions({{QStringLiteral("displayMode"), c.stored}});
        EXPECT_EQ(controller->mode(), c.read) << c.stored.toString().toStdString();
        const QVariant written = controller->viewOptions().value(QStringLiteral("displayMode"));
        EXPECT_EQ(written.metaType(), QMetaType::fromType<qint64>());
        EXPECT_EQ(written.toLongLong(), c.written) << c.stored.toString().toStdString();
    }
}

}  // namespace
}  // namespace taskviewstest
