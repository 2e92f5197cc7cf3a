// A message raised after a balloon that took the keyboard, answered with the X server's keys: the
// recurrence balloon opened and left by a click elsewhere leaves nothing that takes the keys meant for
// the message, so Escape closes it and Ctrl+Q then quits.

#include "app/gui/main_window.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/x11/x11_pointer.h"
#include "tests/scenarios/x11/x11_scenario.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <functional>

namespace scenario {
namespace {

class X11BalloonThenMessageScenario : public X11ScenarioTest {
protected:
    void tap(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> modifiers = {}) {
        keyboard.tap(key, modifiers);
        ASSERT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the key reached no window of the program";
        pauseAsAPerson(200);
    }

    // The row of the task on the screen, on its title's words; null when no row shows it.
    QPoint rowOnScreen(const QString& title) const {
        const QAbstractItemModel& model = outline().treeModel();
        std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, TDTaskTreeModel::TaskColumn, parent);
                const auto* task = index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
                if (task && task->title() == title) return index;
                if (const QModelIndex below = find(index.siblingAtColumn(0)); below.isValid()) return below;
            }
            return QModelIndex();
        };
        const QModelIndex index = find({});
        if (!index.isValid()) return {};
        const QRect cell = outline().visualRect(index);
        return outline().viewport()->mapToGlobal(QPoint(cell.left() + 60, cell.center().y()));
    }

    void clickAt(const QPoint& global) {
        pointer.moveTo(global);
        pauseAsAPerson();
        pointer.press();
        pauseAsAPerson();
        pointer.release();
        ASSERT_TRUE(pointer.waitUntilTheClicksArrive()) << "the click reached no window of the program";
        pauseAsAPerson(300);
    }

    static QMessageBox* shownMessage() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) return box;
        return nullptr;
    }

    X11Pointer pointer;
};

TEST_F(X11BalloonThenMessageScenario, EscapeClosesTheMessageAfterTheRecurrenceBalloonAndCtrlQQuits) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* home = seed.list(QStringLiteral("Home"));
        seed.task(home, QStringLiteral("Water the plants"))
            ->setDueDate(QDateTime(QDate(2026, 12, 10), QTime(0, 0)));
        seed.task(home, QStringLiteral("Take out the bins"))
            ->setDueDate(QDateTime(QDate(2026, 12, 12), QTime(0, 0)));
        seed.task(home, QStringLiteral("Mend the gate"))
            ->setDueDate(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    });
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_3, {XKB_KEY_Control_L, XKB_KEY_Alt_L}));
    ASSERT_EQ(shownGroup(), QStringLiteral("Upcoming"));
    ASSERT_FALSE(rowOnScreen(QStringLiteral("Take out the bins")).isNull());
    ASSERT_NO_FATAL_FAILURE(clickAt(rowOnScreen(QStringLiteral("Take out the bins"))));
    ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_e, {XKB_KEY_Control_L, XKB_KEY_Shift_L}));
    ASSERT_TRUE(testsupport::spinUntil([] { return QApplication::activePopupWidget() != nullptr; }))
        << "the recurrence balloon did not open";
    // Above the balloon, which hangs below the row it edits.
    ASSERT_NO_FATAL_FAILURE(clickAt(rowOnScreen(QStringLiteral("Water the plants"))));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Qt still counts the balloon as open";
    ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_Up, {XKB_KEY_Alt_L, XKB_KEY_Shift_L}));
    ASSERT_TRUE(testsupport::spinUntil([] { return shownMessage() != nullptr; }));
    EXPECT_EQ(shownMessage()->text(), QStringLiteral("Cannot reorder tasks here"));
    // The person reads it once it is up with the keyboard.
    ASSERT_TRUE(testsupport::spinUntil([] {
        return shownMessage() && QGuiApplication::focusWindow() == shownMessage()->windowHandle();
    })) << "the message never took the keyboard";
    ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_Escape));
    EXPECT_TRUE(testsupport::spinUntil([] { return shownMessage() == nullptr; }))
        << "Escape left the message open";
    if (QMessageBox* box = shownMessage()) box->reject();
    keyboard.tap(XKB_KEY_q, {XKB_KEY_Control_L});
    EXPECT_TRUE(testsupport::spinUntil([this] { return !isRunning(); })) << "Ctrl+Q did not quit";
    quit();
}

}  // namespace
}  // namespace scenario
