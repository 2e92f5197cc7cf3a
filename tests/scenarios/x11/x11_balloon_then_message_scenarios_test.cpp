// A message over the window and the balloons and panels of the window's menus, answered with the X
// server's keys: the recurrence balloon opened and left by a click elsewhere leaves nothing that takes
// the keys meant for a message raised afterwards, a menu shortcut typed while a message is up opens
// nothing that would take them, and under a window manager a click on the window under the message
// leaves the keyboard with the message; Escape or Return closes the message.

#include "app/gui/main_window.h"
#include "model/task.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/x11/x11_pointer.h"
#include "tests/scenarios/x11/x11_scenario.h"
#include "tests/scenarios/x11/x11_window_manager.h"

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

    // Waits for the message to be up with the X keyboard, as the person reads it.
    void waitForTheMessage(const QString& text) {
        ASSERT_TRUE(testsupport::spinUntil([] { return shownMessage() != nullptr; })) << "no message";
        EXPECT_EQ(shownMessage()->text(), text);
        ASSERT_TRUE(testsupport::spinUntil([] {
            return shownMessage() && QGuiApplication::focusWindow() == shownMessage()->windowHandle();
        })) << "the message never took the keyboard";
    }

    void doubleClickAt(const QPoint& global) {
        pointer.moveTo(global);
        pauseAsAPerson();
        for (int click = 0; click < 2; ++click) {
            pointer.press();
            pointer.release();
        }
        ASSERT_TRUE(pointer.waitUntilTheClicksArrive()) << "the clicks reached no window of the program";
        pauseAsAPerson(300);
    }

    // Three tasks due on three days, shown in Upcoming, which sorts them and so refuses to reorder them.
    void launchOnUpcoming() {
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
    }

    static QMessageBox* shownMessage() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) return box;
        return nullptr;
    }

    X11Pointer pointer;
};

TEST_F(X11BalloonThenMessageScenario, EscapeClosesTheMessageAfterTheRecurrenceBalloonAndCtrlQQuits) {
    ASSERT_NO_FATAL_FAILURE(launchOnUpcoming());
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

// A shortcut of the window's menus typed while a message is over the window (Ctrl with the key, and a
// second modifier where one is named), then the key that answers the message.
struct ShortcutUnderMessage {
    const char* name;
    xcb_keysym_t key;
    xcb_keysym_t alsoHeld;
    xcb_keysym_t answer;
};

class X11ShortcutUnderMessageScenario : public X11BalloonThenMessageScenario,
                                        public ::testing::WithParamInterface<ShortcutUnderMessage> {};

TEST_P(X11ShortcutUnderMessageScenario, TheMessageStillAnswersItsKeys) {
    const ShortcutUnderMessage& shortcut = GetParam();
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.task(errands, QStringLiteral("Post the letter"));
        seed.smartFolder(QStringLiteral("Letters"), QStringLiteral("letter"));
    });
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_g, {XKB_KEY_Control_L}));
    keyboard.typeAtAPersonsPace(QStringLiteral("Letters"));
    ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_Return));
    ASSERT_EQ(shownGroup(), QStringLiteral("Letters"));
    ASSERT_FALSE(rowOnScreen(QStringLiteral("Post the letter")).isNull());
    ASSERT_NO_FATAL_FAILURE(clickAt(rowOnScreen(QStringLiteral("Post the letter"))));
    ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_Return));
    ASSERT_NO_FATAL_FAILURE(waitForTheMessage(QStringLiteral("You cannot add tasks here")));

    if (shortcut.alsoHeld)
        keyboard.tap(shortcut.key, {XKB_KEY_Control_L, shortcut.alsoHeld});
    else
        keyboard.tap(shortcut.key, {XKB_KEY_Control_L});
    ASSERT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the shortcut reached no window of the program";
    pauseAsAPerson(300);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a pop-up opened under the message";
    ASSERT_NO_FATAL_FAILURE(tap(shortcut.answer));
    EXPECT_TRUE(testsupport::spinUntil([] { return shownMessage() == nullptr; }))
        << "the message did not answer its key after the shortcut";
    if (QMessageBox* box = shownMessage()) box->reject();
    quit();
}

INSTANTIATE_TEST_SUITE_P(
    Shortcuts, X11ShortcutUnderMessageScenario,
    ::testing::Values(
        ShortcutUnderMessage{"EditRecurrenceThenEscape", XKB_KEY_e, XKB_KEY_Shift_L, XKB_KEY_Escape},
        ShortcutUnderMessage{"EditRecurrenceThenReturn", XKB_KEY_e, XKB_KEY_Shift_L, XKB_KEY_Return},
        ShortcutUnderMessage{"GoToThenEscape", XKB_KEY_g, 0, XKB_KEY_Escape},
        ShortcutUnderMessage{"GoToThenReturn", XKB_KEY_g, 0, XKB_KEY_Return},
        ShortcutUnderMessage{"FileTaskThenEscape", XKB_KEY_m, XKB_KEY_Shift_L, XKB_KEY_Escape},
        ShortcutUnderMessage{"FilterByTitleThenEscape", XKB_KEY_f, XKB_KEY_Alt_L, XKB_KEY_Escape},
        ShortcutUnderMessage{"TagFilterThenReturn", XKB_KEY_t, XKB_KEY_Shift_L, XKB_KEY_Return}),
    [](const ::testing::TestParamInfo<ShortcutUnderMessage>& info) { return std::string(info.param.name); });

// Under a window manager, as a person's desktop has one: clicks on the window under a message, and menu
// shortcuts typed while it is up, leave the message with the keyboard, so the key that answers it closes
// it. Each round raises the message anew: the window manager and the program answer a click in an order
// of their own, and every round must end with the keyboard on the message.
struct UnderTheMessage {
    const char* name;
    // Opens the recurrence balloon and leaves it by a click before the first message.
    bool balloonFirst;
    // What the person does while the message is up, before answering it.
    void (*act)(class X11WindowManagerMessageScenario&);
    xcb_keysym_t answer;
};

class X11WindowManagerMessageScenario : public X11BalloonThenMessageScenario,
                                        public ::testing::WithParamInterface<UnderTheMessage> {
public:
    void SetUp() override {
        X11BalloonThenMessageScenario::SetUp();
        if (IsSkipped()) return;
        if (!X11WindowManager::isInstalled()) GTEST_SKIP() << "needs openbox, the window manager";
        QString said;
        ASSERT_TRUE(manager.start(&said)) << "openbox never managed the screen: " << said.toStdString();
    }
    void TearDown() override {
        X11BalloonThenMessageScenario::TearDown();
        manager.stop();
    }

    // BackSpace to the message, then a double click on a row of the window under it.
    void keyAndDoubleClickUnderIt() {
        ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_BackSpace));
        ASSERT_NO_FATAL_FAILURE(doubleClickUnderTheMessage(rowOnScreen(QStringLiteral("Mend the gate"))));
        ASSERT_NO_FATAL_FAILURE(doubleClickUnderTheMessage(rowOnScreen(QStringLiteral("Take out the bins"))));
    }
    void shortcutUnderIt(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> modifiers) {
        ASSERT_NO_FATAL_FAILURE(tap(key, modifiers));
    }
    // The window under a message takes no click: Qt keeps it from the window's widgets, so the test
    // waits for the clicks to reach the program.
    void doubleClickUnderTheMessage(const QPoint& global) {
        pointer.moveTo(global);
        pauseAsAPerson();
        for (int click = 0; click < 2; ++click) {
            pointer.press();
            pointer.release();
        }
        ASSERT_TRUE(pointer.waitUntilTheClicksReachTheProgram()) << "the clicks never reached the program";
        pauseAsAPerson(300);
    }

    X11WindowManager manager;
};

TEST_P(X11WindowManagerMessageScenario, TheMessageAnswersItsKeyEveryRound) {
    const UnderTheMessage& round = GetParam();
    ASSERT_NO_FATAL_FAILURE(launchOnUpcoming());
    ASSERT_NO_FATAL_FAILURE(clickAt(rowOnScreen(QStringLiteral("Take out the bins"))));
    if (round.balloonFirst) {
        ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_e, {XKB_KEY_Control_L, XKB_KEY_Shift_L}));
        ASSERT_TRUE(testsupport::spinUntil([] { return QApplication::activePopupWidget() != nullptr; }))
            << "the recurrence balloon did not open";
        ASSERT_NO_FATAL_FAILURE(clickAt(rowOnScreen(QStringLiteral("Water the plants"))));
    }
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        // Move to Top, which the sorted list refuses.
        ASSERT_NO_FATAL_FAILURE(tap(XKB_KEY_Home, {XKB_KEY_Alt_L, XKB_KEY_Shift_L}));
        ASSERT_NO_FATAL_FAILURE(waitForTheMessage(QStringLiteral("Cannot reorder tasks here")));
        ASSERT_NO_FATAL_FAILURE(round.act(*this));
        ASSERT_TRUE(testsupport::spinUntil(
            [] { return shownMessage() && QGuiApplication::focusWindow() == shownMessage()->windowHandle(); },
            kStateLimit))
            << "the keyboard stayed on the window under the message";
        ASSERT_NO_FATAL_FAILURE(tap(round.answer));
        ASSERT_TRUE(testsupport::spinUntil([] { return shownMessage() == nullptr; }, kStateLimit))
            << "the message did not answer its key";
        ASSERT_TRUE(testsupport::spinUntil([this] { return window().isActiveWindow(); }, kStateLimit))
            << "the keyboard did not come back to the window";
    }
    keyboard.tap(XKB_KEY_q, {XKB_KEY_Control_L});
    EXPECT_TRUE(testsupport::spinUntil([this] { return !isRunning(); })) << "Ctrl+Q did not quit";
    if (QMessageBox* box = shownMessage()) box->reject();
    quit();
}

INSTANTIATE_TEST_SUITE_P(
    X11WindowManager, X11WindowManagerMessageScenario,
    ::testing::Values(
        UnderTheMessage{"BalloonLeftByAClickThenKeysAndDoubleClicks", true,
                        [](X11WindowManagerMessageScenario& s) { s.keyAndDoubleClickUnderIt(); },
                        XKB_KEY_Escape},
        UnderTheMessage{"DoubleClicksThenReturn", false,
                        [](X11WindowManagerMessageScenario& s) { s.keyAndDoubleClickUnderIt(); },
                        XKB_KEY_Return},
        UnderTheMessage{"EditRecurrenceShortcutThenEscape", false,
                        [](X11WindowManagerMessageScenario& s) {
                            s.shortcutUnderIt(XKB_KEY_e, {XKB_KEY_Control_L, XKB_KEY_Shift_L});
                        },
                        XKB_KEY_Escape},
        UnderTheMessage{
            "GoToShortcutThenReturn", false,
            [](X11WindowManagerMessageScenario& s) { s.shortcutUnderIt(XKB_KEY_g, {XKB_KEY_Control_L}); },
            XKB_KEY_Return}),
    [](const ::testing::TestParamInfo<UnderTheMessage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenario
