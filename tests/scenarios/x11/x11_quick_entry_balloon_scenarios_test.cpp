// Quick entry's date and estimate balloons, opened one after another by typing into the Start, Due and
// Estimate cells through the window system: each balloon's arrow points at the middle of the cell it
// edits, also the date balloon that the Start cell opened and the Due cell shows again further right,
// before the window system has told the program where it put the balloon.

#include "app/gui/hot_key_manager.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "controls/balloon_geometry.h"
#include "controls/gui/balloon_panel.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/x11/x11_scenario.h"
#include "tests/scenarios/x11/x11_screen_shot.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRegion>
#include <QWindow>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

class X11QuickEntryBalloonScenario : public X11ScenarioTest {
protected:
    void SetUp() override {
        X11ScenarioTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        defaults().setValue(TDShortcutDefaultPrefix + TDQuickEntryHotKeyIdentifier,
                            QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_Space)},
                                        {QStringLiteral("modifierFlags"), 0x100000 | 0x80000}});
    }

    TDQuickEntryWindow* panel() const { return ordello().quickEntryWindow(); }

    void tap(xcb_keysym_t key) {
        keyboard.tap(key);
        pauseAsAPerson();
        EXPECT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the key never reached the window";
    }

    // Where the arrow's tip stands on the screen: the top of the window's shape, which is all of the
    // balloon the window system shows without a compositor. -1 without an arrow.
    static int arrowTipX(const TDBalloonPanel& balloon) {
        const QRegion shape = balloon.mask();
        int top = balloon.height();
        QRect tip;
        for (const QRect& band : shape)
            if (band.top() < top) {
                top = band.top();
                tip = band;
            }
        if (tip.isNull() || top >= TDBalloonGeometry::kArrowHeight / 2) return -1;
        return balloon.geometry().x() + tip.center().x();
    }
};

TEST_F(X11QuickEntryBalloonScenario, EachCellsBalloonPointsAtTheCellItEdits) {
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(testsupport::spinUntil([this] {
        auto* editor = qobject_cast<TDTaskTitleTextView*>(QApplication::focusWidget());
        return editor && panel() && panel()->isAncestorOf(editor) && panel()->windowOpacity() == 1.0 &&
               QGuiApplication::focusWindow() == panel()->windowHandle();
    })) << focusedWidgetName().toStdString();
    keyboard.typeAtAPersonsPace(QStringLiteral("QE first task"));
    TDTasksView& list = panel()->tasksViewController().tasksView();

    const struct {
        const char* name;
        int column;
        const char* typed;
    } cells[] = {{"start", TDTaskTreeModel::StartColumn, "fri"},
                 {"due", TDTaskTreeModel::DueColumn, "mon"},
                 {"estimate", TDTaskTreeModel::EstimateColumn, "1h"}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.name);
        tap(XKB_KEY_Tab);
        ASSERT_EQ(list.editing().editedColumn(), cell.column);
        const auto balloon = [&list, &cell] {
            return cell.column == TDTaskTreeModel::EstimateColumn ? list.editing().estimatePanel()
                                                                  : list.editing().datePanel();
        };
        // The balloon of the cell before closed as the editing moved on.
        ASSERT_FALSE(balloon() && balloon()->isVisible());
        keyboard.typeAtAPersonsPace(QString::fromLatin1(cell.typed));
        ASSERT_TRUE(testsupport::spinUntil([&] { return balloon() && balloon()->isVisible(); }));
        // The window system has placed it by now.
        ASSERT_TRUE(testsupport::spinUntil([&] {
            return balloon()->windowHandle() && balloon()->windowHandle()->isExposed() &&
                   balloon()->windowHandle()->position() == balloon()->geometry().topLeft();
        }));
        pauseAsAPerson();
        const TDBalloonPanel& shown = *balloon();
        ASSERT_EQ(shown.direction(), TDBalloonGeometry::kBelow);
        ASSERT_FALSE(shown.mask().isEmpty()) << "the balloon has no shape of its own";
        const QRect cellRect = list.visualRect(list.model()->index(0, cell.column));
        const int cellMiddle = list.viewport()->mapToGlobal(cellRect.center()).x();
        const int tip = arrowTipX(shown);
        EXPECT_LE(std::abs(tip - cellMiddle), 2)
            << "the arrow points at " << tip << ", the cell's middle is at " << cellMiddle;
        screenShot(QStringLiteral("x11_quick_entry_balloon_%1").arg(QLatin1String(cell.name)));
    }
    tap(XKB_KEY_Escape);
}

}  // namespace
}  // namespace scenario
