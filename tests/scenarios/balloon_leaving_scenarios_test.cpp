// Every balloon of the outline and the cards, opened as a person opens it and left by a click elsewhere,
// by Escape or by the library's end: afterwards Qt counts no pop-up, and the message a move that cannot
// be done raises closes at one Escape. Clicks and keys go through the window system, as a person's come,
// so a pop-up Qt still counted would take them first.
#include "app/desktop_requests.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "controls/gui/balloon_panel.h"
#include "controls/gui/date_completion_view_controller.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>
#include <sstream>

namespace scenario {
namespace {

// The three ways a balloon is left; the suite runs the whole test once for each of them.
enum class Leaving { ClickElsewhere, Escape, LibraryEnd };

// Googletest prints the parameter with this in its failure messages, and the name generator below
// reuses it, so the instances are named ClickElsewhere, Escape and LibraryEnd.
void PrintTo(Leaving leaving, std::ostream* out) {
    *out << (leaving == Leaving::ClickElsewhere ? "ClickElsewhere"
             : leaving == Leaving::Escape       ? "Escape"
                                                : "LibraryEnd");
}

class BalloonLeavingScenario : public ScenarioTest, public ::testing::WithParamInterface<Leaving> {
protected:
    struct Balloon {
        const char* what;
        std::function<void()> open;
    };

    // Both libraries are seeded with this, so after a switch between them the same two dated tasks
    // are there for the next balloon.
    static void seedDatedTasks(LibrarySeed& seed) {
        TDGroup* home = seed.list(QStringLiteral("Home"));
        seed.task(home, QStringLiteral("Water the plants"))
            ->setDueDate(QDateTime(QDate(2026, 12, 10), QTime(0, 0)));
        seed.task(home, QStringLiteral("Take out the bins"))
            ->setDueDate(QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
    }

    // Balloons are top-level widgets, so they are found by scanning the application's top-level
    // list; this returns the first visible one, or null when none is shown.
    static TDBalloonPanel* shownBalloon() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* balloon = qobject_cast<TDBalloonPanel*>(top); balloon && balloon->isVisible())
                return balloon;
        return nullptr;
    }

    // Upcoming in the outline, its first task selected.
    void showUpcoming() {
        clickGroup(QStringLiteral("Upcoming"));
        // The card balloon switches to the cards view, so Ctrl+Alt+C switches back. Each round
        // then starts in the outline with the same selection.
        if (window().tasksViewController().cardsView() &&
            window().tasksViewController().cardsView()->isVisible())
            press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
        click(QStringLiteral("Water the plants"));
    }

    // A cell typed into, its balloon waited for.
    void typeIntoCell(int column, const QString& text) {
        doubleClick(QStringLiteral("Take out the bins"), column);
        type(text);
        // The result of the wait is not checked here; the assertion after opening reports a
        // balloon that never came.
        testsupport::spinUntil([] { return shownBalloon() != nullptr; });
    }

    // Each entry's action should end with its balloon on screen; the test asserts that before
    // leaving it.
    QList<Balloon> balloons() {
        const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        return {
            {"the recurrence editor in the outline", [=, this] { press(Qt::Key_E, ctrlShift); }},
            {"the recurrence editor on the card",
             [=, this] {
                 // The cards view is shown first, so the same Ctrl+Shift+E opens the editor on the
                 // card instead of the outline.
                 press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
                 press(Qt::Key_E, ctrlShift);
             }},
            {"the date balloon",
             [this] { typeIntoCell(TDTaskTreeModel::DueColumn, QStringLiteral("tomorrow")); }},
            {"the estimate balloon",
             [this] { typeIntoCell(TDTaskTreeModel::EstimateColumn, QStringLiteral("2h")); }},
            {"the recurrence editor in the date balloon",
             [this] {
                 typeIntoCell(TDTaskTreeModel::DueColumn, QStringLiteral("tomorrow"));
                 TDBalloonPanel* balloon = outline().editing().datePanel();
                 auto* calendar =
                     balloon ? qobject_cast<TDDateCompletionViewController*>(balloon->viewController())
                             : nullptr;
                 if (!calendar) return;
                 // The calendar's recurrence toggle is clicked directly, opening the editor inside
                 // the date balloon already shown.
                 QTest::mouseClick(calendar->recurrenceToggleButton(), Qt::LeftButton);
                 settle();
             }},
            {"File Task", [=, this] { press(Qt::Key_M, ctrlShift); }},
        };
    }

    void leave(Leaving leaving) {
        switch (leaving) {
            case Leaving::ClickElsewhere: {
                // Below the rows, where no balloon hangs.
                QWidget* viewport = outline().viewport();
                // The point is half the viewport's width across and 10 pixels above its bottom
                // edge. It is mapped into window coordinates because the click is sent to the
                // native window, not to a widget.
                const QPoint at(viewport->width() / 2, viewport->height() - 10);
                QTest::mouseClick(window().windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  viewport->mapTo(&window(), at));
                break;
            }
            case Leaving::Escape:
                // The key goes to the focused window, so a pop-up Qt still held would take it
                // before the outline.
                QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
                break;
            case Leaving::LibraryEnd:
                // The libraries alternate, so every call ends the library that is open: the first
                // call opens the other, the second reopens the first, and so on.
                m_inOther = !m_inOther;
                ordello().requests().open({m_inOther ? m_other : m_first});
                settle();
                // A person's pause: the keys right after a library's end are held until one.
                QTest::qWait(1100);
                break;
        }
        settle();
    }

    QString m_first;
    QString m_other;
    bool m_inOther = false;
};

TEST_P(BalloonLeavingScenario, NoPopUpIsLeftAndAMessageAnswersEscape) {
    m_other = QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary"));
    // The second library is seeded at its own path in the temporary folder; the unnamed seed is
    // the one launched.
    seedLibrary(seedDatedTasks, m_other);
    seedLibrary(seedDatedTasks);
    launch();
    // The launched library's path is read only after launch, so leaving by library end can come
    // back to it.
    m_first = ordello().manager().libraryPath();
    for (const Balloon& balloon : balloons()) {
        SCOPED_TRACE(balloon.what);
        showUpcoming();
        balloon.open();
        ASSERT_TRUE(shownBalloon()) << balloon.what << " did not open";
        leave(GetParam());
        EXPECT_FALSE(shownBalloon()) << balloon.what << " stayed open";
        // A balloon that is hidden while Qt still counts it as a pop-up would take the next clicks
        // and keys.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Qt still counts a pop-up";

        showUpcoming();
        // Alt+Shift+Up asks to move a task in Upcoming, where tasks cannot be reordered, so a
        // message box is expected.
        press(Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box) << "no message after " << balloon.what;
        EXPECT_EQ(box->text(), QStringLiteral("Cannot reorder tasks here"));
        // A QPointer is used because the box may be deleted once closed; a null pointer counts as
        // closed.
        const QPointer<QMessageBox> shown = box;
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(!shown || !shown->isVisible()) << "Escape left the message open";
        // A box left open is rejected so the next balloon's round does not start under a modal
        // message.
        if (shown && shown->isVisible()) shown->reject();
        settle();
    }
    EXPECT_EQ(quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, BalloonLeavingScenario,
                         ::testing::Values(Leaving::ClickElsewhere, Leaving::Escape, Leaving::LibraryEnd),
                         [](const ::testing::TestParamInfo<Leaving>& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

}  // namespace
}  // namespace scenario
