// The backdrop of the cards moves the window when dragged, and a click on it leaves the keys to the cards:
// the window system is asked to move the window only once the pointer drags.
#include "app/gui/main_window.h"
#include "model/task.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace scenario {
namespace {

class CardBackdropScenario : public ScenarioTest {};

TEST_F(CardBackdropScenario, AClickOnTheBackdropMovesNothingAndTheKeysStillTurnTheCards) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.task(errands, QStringLiteral("Post the letter"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    TDCardsView* cards = window().tasksViewController().cardsView();
    ASSERT_NE(cards, nullptr);
    ASSERT_TRUE(cards->isVisible());
    // The window system's part, recorded: asked, it would take the pointer (and here, nothing).
    int moveRequests = 0;
    window().backgroundDrag().setSystemMove([&moveRequests](QWindow&) {
        ++moveRequests;
        return true;
    });
    const QString first = cards->frontCardView()->task()->title();
    const QPoint backdrop(8, cards->height() - 8);
    ASSERT_EQ(cards->childAt(backdrop), nullptr);

    QTest::mouseClick(cards, Qt::LeftButton, {}, backdrop);
    settle();
    EXPECT_EQ(moveRequests, 0);
    press(Qt::Key_Right);
    EXPECT_NE(cards->frontCardView()->task()->title(), first);

    // A drag past the drag distance hands the move to the window system, once.
    const QPoint far = backdrop + QPoint(QApplication::startDragDistance() + 4, -2);
    QTest::mousePress(cards, Qt::LeftButton, {}, backdrop);
    QTest::mouseMove(cards, backdrop + QPoint(1, 0));
    EXPECT_EQ(moveRequests, 0);
    QTest::mouseMove(cards, far);
    QTest::mouseMove(cards, far + QPoint(10, 10));
    QTest::mouseRelease(cards, Qt::LeftButton, {}, far + QPoint(10, 10));
    settle();
    EXPECT_EQ(moveRequests, 1);
}

}  // namespace
}  // namespace scenario
