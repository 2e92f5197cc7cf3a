// A drag on the card deck's backdrop with the X server's pointer moves the window with the pointer, however
// late the program answers: the pointer goes on at a person's pace while the program falls behind, and the
// window must end where the pointer took it, as the X server holds it, with and without a window manager.
#include "app/gui/main_window.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "tests/scenarios/x11/x11_pointer.h"
#include "tests/scenarios/x11/x11_scenario.h"
#include "tests/scenarios/x11/x11_window_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace scenario {
namespace {

// Stalls the program on each move of the pointer that reaches one of its windows, as a slow build or a
// loaded machine does, while the pointer goes on.
class SlowPointerMoves : public QObject {
public:
    SlowPointerMoves() { QCoreApplication::instance()->installEventFilter(this); }
    ~SlowPointerMoves() override { QCoreApplication::instance()->removeEventFilter(this); }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove && watched->isWindowType()) QThread::msleep(150);
        return false;
    }
};

class X11CardBackdropScenario : public X11ScenarioTest {
protected:
    // How the program falls behind the pointer.
    enum class Lag {
        // It handles nothing of the drag until the button is up.
        Throughout,
        // It handles the press at once, then each move well after the pointer went on.
        EachMove,
    };

    // Shows a list's cards.
    void showTheCards() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Post the letter"));
        });
        launchWithTheKeyboard();
        EXPECT_TRUE(testsupport::spinUntil([this] { return !screen.manages() || screen.isFramed(window()); }))
            << "the window manager never framed the window";
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        const TDCardsView* cards = window().tasksViewController().cardsView();
        ASSERT_TRUE(cards && cards->isVisible()) << "no cards shown";
        ASSERT_EQ(cards->childAt(backdrop()), nullptr) << "no backdrop at the deck's lower left";
    }

    // A point of the deck's backdrop, at its lower left.
    QPoint backdrop() const { return QPoint(8, window().tasksViewController().cardsView()->height() - 8); }

    // Presses on the backdrop, moves (+80, +40) in ten steps a person's pace apart and lets go, the
    // program falling behind as `lag` says; then checks that the window, as the X server holds it (the
    // frame, when a manager runs), moved as far as the pointer.
    void dragTheBackdrop(Lag lag) {
        SCOPED_TRACE(lag == Lag::Throughout ? "handled after the release" : "each move handled late");
        const QPoint from = window().tasksViewController().cardsView()->mapToGlobal(backdrop());
        const QPoint before = screen.positionOf(window());
        const auto movePointer = [this, &from] {
            for (int step = 1; step <= 10; ++step) {
                QThread::msleep(80);  // the person's pace
                pointer.moveTo(from + QPoint(8, 4) * step);
            }
        };
        pointer.moveTo(from);
        pointer.press();
        if (lag == Lag::Throughout) {
            movePointer();
        } else {
            // The hand goes on from a thread of its own while the program's thread crawls through the moves.
            settle();
            std::atomic<bool> moved = false;
            SlowPointerMoves slow;
            std::thread hand([&] {
                movePointer();
                moved = true;
            });
            testsupport::spinUntil([&] { return moved.load(); }, kStateLimit);
            hand.join();
        }
        pointer.release();
        ASSERT_TRUE(pointer.waitUntilTheClicksArrive()) << "the button's release never reached the window";

        // The manager applies the program's last move on its own time: a time-out only bounds a failure.
        const QPoint wanted = before + QPoint(80, 40);
        QPoint after;
        const bool followed = testsupport::spinUntil(
            [&] {
                after = screen.positionOf(window());
                return std::abs(after.x() - wanted.x()) <= 2 && std::abs(after.y() - wanted.y()) <= 2;
            },
            kStateLimit);
        EXPECT_TRUE(followed) << "the window went from (" << before.x() << ", " << before.y() << ") to ("
                              << after.x() << ", " << after.y() << "), not with the pointer to ("
                              << wanted.x() << ", " << wanted.y() << ")";
        EXPECT_FALSE(pointer.isHeld()) << "with the button up, the window still follows the pointer";
        settle();
        const QPoint placed = window().pos();
        EXPECT_TRUE(placed == after) << "the program holds its window at (" << placed.x() << ", "
                                     << placed.y() << "), elsewhere than the screen does";
    }

    // Both drags, one after the other.
    void dragTheBackdropWhileTheProgramLags() {
        showTheCards();
        if (HasFatalFailure()) return;
        dragTheBackdrop(Lag::Throughout);
        if (HasFatalFailure()) return;
        dragTheBackdrop(Lag::EachMove);
    }

    // The X server's view of the windows; it frames them only where a test starts it.
    X11WindowManager screen;
    X11Pointer pointer;
};

// The program places the window itself: nothing frames it.
TEST_F(X11CardBackdropScenario, ALateDragOnTheBackdropMovesTheWindowWithThePointer) {
    dragTheBackdropWhileTheProgramLags();
}

class X11WindowManagerCardBackdropScenario : public X11CardBackdropScenario {
protected:
    void SetUp() override {
        X11CardBackdropScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!X11WindowManager::isInstalled()) GTEST_SKIP() << "needs openbox, the window manager";
        QString said;
        ASSERT_TRUE(screen.start(&said)) << "openbox never managed the screen: " << said.toStdString();
    }
    void TearDown() override {
        X11CardBackdropScenario::TearDown();
        screen.stop();
    }
};

// A manager frames the window, and would move it itself if asked.
TEST_F(X11WindowManagerCardBackdropScenario, ALateDragOnTheBackdropMovesTheFramedWindowWithThePointer) {
    dragTheBackdropWhileTheProgramLags();
}

}  // namespace
}  // namespace scenario
