// The main window walked with the keyboard alone on a real X server: the keys go through the window
// system to the window that has the server's input focus, as a person's keys do.

#include "app/command_bar_state.h"
#include "app/gui/main_window.h"
#include "controls/gui/balloon_panel.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/tasks_controller.h"
#include "tests/scenarios/x11/x11_scenario.h"
#include "tests/scenarios/x11/x11_screen_shot.h"

#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

namespace scenario {
namespace {

// What a screen reader calls the control.
QString spokenName(QWidget* widget) {
    QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
    return name.isEmpty() && widget ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// The key releases the X server has sent Ordello: a key tapped has been handled once its release is in.
class KeyReleasesSeen final : public QAbstractNativeEventFilter {
public:
    KeyReleasesSeen() { qApp->installNativeEventFilter(this); }
    ~KeyReleasesSeen() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t" &&
            (static_cast<const xcb_generic_event_t*>(message)->response_type & ~0x80) == XCB_KEY_RELEASE)
            ++count;
        return false;
    }
    int count = 0;
};

class X11KeyboardReachScenario : public X11ScenarioTest {
protected:
    // Errands shown with its first task selected, the info pane open, the keyboard in the outline.
    void launchOnErrands(const QStringList& titles) {
        seedLibrary([&titles](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            for (const QString& title : titles) seed.task(errands, title);
            seed.list(QStringLiteral("Garden"));
        });
        ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        press(Qt::Key_Down);
        chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Task Information"));
        ASSERT_EQ(focusedWidget(), &outline()) << focusedWidgetName().toStdString();
        ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier) << "a modifier is held down";
    }

    // The key through the X server, and what followed from it.
    void tap(xcb_keysym_t key, std::initializer_list<xcb_keysym_t> modifiers = {}) {
        const int released = releases.count + 1 + int(modifiers.size());
        keyboard.tap(key, modifiers);
        EXPECT_TRUE(testsupport::spinUntil([this, released] { return releases.count >= released; }))
            << "the keys never reached Ordello";
        settle();
    }

    // Tab (or Shift+Tab) from the control that has the keyboard until the keyboard is back there: the
    // controls' names in the order met.
    QStringList walkRound(bool forward) {
        QWidget* first = focusedWidget();
        QStringList names{spokenName(first)};
        for (int step = 0; step < 60; ++step) {
            QWidget* before = focusedWidget();
            tap(XKB_KEY_Tab, forward ? std::initializer_list<xcb_keysym_t>{}
                                     : std::initializer_list<xcb_keysym_t>{XKB_KEY_Shift_L});
            QWidget* now = focusedWidget();
            if (now == first) return names;
            if (!now || now == before || now->window() != &window()) {
                ADD_FAILURE() << "the keyboard stopped at " << spokenName(now).toStdString() << " after "
                              << names.join(QLatin1String(" | ")).toStdString();
                return names;
            }
            names << spokenName(now);
        }
        ADD_FAILURE() << "Tab never came back round: " << names.join(QLatin1String(" | ")).toStdString();
        return names;
    }

    // Tab onward to the control of that name. Over the one task selected in the outline, Tab is the
    // Edit button's key: from there the keyboard goes the other way round, with Shift+Tab.
    void tabTo(const QString& name) {
        const bool back = focusedWidget() == &outline();
        for (int step = 0; step < 40 && spokenName(focusedWidget()) != name; ++step)
            tap(XKB_KEY_Tab, back ? std::initializer_list<xcb_keysym_t>{XKB_KEY_Shift_L}
                                  : std::initializer_list<xcb_keysym_t>{});
        ASSERT_EQ(spokenName(focusedWidget()), name);
    }

    TDTasksMode tasksMode() const { return window().tasksViewController().tasksController().mode(); }

    static bool balloonShown() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<TDBalloonPanel*>(top) && top->isVisible()) return true;
        return false;
    }

    KeyReleasesSeen releases;
};

TEST_F(X11KeyboardReachScenario, TabGoesRoundEveryControlOfTheMainWindowInReadingOrderAndShiftTabBack) {
    launchOnErrands({QStringLiteral("Buy stamps"), QStringLiteral("Post the parcel")});
    // From the outline down: the info pane under the source list, the command bar, the bars along the
    // bottom (the source list's, then the status bar's), and round from the top: the source list, the
    // view buttons over the outline.
    const QStringList expected = {
        QStringLiteral("Tasks"),
        QStringLiteral("Start"),
        QStringLiteral("Due"),
        QStringLiteral("Estimate"),
        QStringLiteral("Actual"),
        QStringLiteral("Context"),
        QStringLiteral("Complete"),
        QStringLiteral("Cancel"),
        QStringLiteral("Begin Timing"),
        QStringLiteral("Start Today"),
        QStringLiteral("Tag"),
        QStringLiteral("Edit"),
        QStringLiteral("Filter by Title"),
        QStringLiteral("Archive"),
        QStringLiteral("List, Folder and Tag Actions"),
        QStringLiteral("Lists or Tags"),
        QStringLiteral("Show Go To"),
        QStringLiteral("Show Actions Bar"),
        QStringLiteral("Show Tag Filter"),
        QStringLiteral("Lists"),
        QStringLiteral("Back and Forward"),
        QStringLiteral("Outline or Cards"),
        QStringLiteral("Show Completed"),
    };
    QStringList backward = expected;
    std::reverse(backward.begin() + 1, backward.end());
    EXPECT_EQ(walkRound(false), backward);
    EXPECT_EQ(focusedWidget(), &outline());
    // Forward from the first control after the outline, round to the outline; there, over the one task
    // selected, Tab is the Edit button's key.
    tabTo(expected.at(1));
    QStringList forward{spokenName(focusedWidget())};
    for (int step = 0; step < 60 && focusedWidget() != &outline(); ++step) {
        tap(XKB_KEY_Tab);
        forward << spokenName(focusedWidget());
    }
    EXPECT_EQ(forward, expected.mid(1) << expected.first());
    tap(XKB_KEY_Tab);
    EXPECT_TRUE(outline().editing().isEditing()) << "Tab over the selected task did not edit it";
    tap(XKB_KEY_Escape);
}

TEST_F(X11KeyboardReachScenario, TheControlWithTheKeyboardShowsItAndItsKeysPressIt) {
    launchOnErrands({QStringLiteral("Buy stamps"), QStringLiteral("Post the parcel")});

    // A date field reached by Tab opens its calendar; Tab on (past the estimate's slider) closes it.
    tabTo(QStringLiteral("Due"));
    EXPECT_TRUE(testsupport::spinUntil([] { return balloonShown(); })) << "no calendar under Due";
    tabTo(QStringLiteral("Actual"));
    EXPECT_TRUE(testsupport::spinUntil([] { return !balloonShown(); }));

    // Return opens the context's menu as Space does.
    tabTo(QStringLiteral("Context"));
    bool menuOpened = false;
    QTimer::singleShot(500, &window(), [&menuOpened] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menuOpened = true;
            menu->close();
        }
    });
    tap(XKB_KEY_Return);
    EXPECT_TRUE(testsupport::spinUntil([&menuOpened] { return menuOpened; }));
    EXPECT_EQ(spokenName(focusedWidget()), QStringLiteral("Context"));
    EXPECT_TRUE(screenShot(QStringLiteral("keyboard_on_info_pane_context")));

    // The title filter takes what is typed.
    tabTo(QStringLiteral("Filter by Title"));
    type(QStringLiteral("stamps"));
    EXPECT_EQ(shownTasks(), QStringList{QStringLiteral("Buy stamps")});
    EXPECT_TRUE(screenShot(QStringLiteral("keyboard_on_title_filter")));
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    EXPECT_EQ(shownTasks().size(), 2);

    tabTo(QStringLiteral("Lists or Tags"));
    EXPECT_TRUE(screenShot(QStringLiteral("keyboard_on_source_list_bar")));

    // The status bar's buttons: Space and Return press the one with the keyboard.
    tabTo(QStringLiteral("Show Tag Filter"));
    EXPECT_TRUE(screenShot(QStringLiteral("keyboard_on_status_bar_button")));
    tap(XKB_KEY_space);
    EXPECT_EQ(window().commandBar().mode(), TDCommandBarState::TagFilterMode);
    EXPECT_EQ(spokenName(focusedWidget()), QStringLiteral("Show Tag Filter"))
        << "the keyboard stays on the button";
    tap(XKB_KEY_Tab, {XKB_KEY_Shift_L});
    ASSERT_EQ(spokenName(focusedWidget()), QStringLiteral("Show Actions Bar"));
    tap(XKB_KEY_Return);
    EXPECT_EQ(window().commandBar().mode(), TDCommandBarState::HintsMode);

    // Back and forward are one control: the arrows choose the segment, Space presses it.
    tabTo(QStringLiteral("Back and Forward"));
    tap(XKB_KEY_space);
    EXPECT_NE(shownGroup(), QStringLiteral("Errands")) << "Space went back";
    // As after a click, the keyboard goes to the tasks shown.
    EXPECT_EQ(focusedWidget(), &outline());
    tabTo(QStringLiteral("Back and Forward"));
    tap(XKB_KEY_Right);
    tap(XKB_KEY_Return);
    EXPECT_EQ(shownGroup(), QStringLiteral("Errands")) << "Right then Return went forward again";

    EXPECT_EQ(focusedWidget(), &outline());

    // Outline or cards likewise.
    tabTo(QStringLiteral("Outline or Cards"));
    tap(XKB_KEY_Right);
    EXPECT_EQ(tasksMode(), TDTasksMode::Outline) << "an arrow only moves the keyboard";
    EXPECT_TRUE(screenShot(QStringLiteral("keyboard_on_view_buttons")));
    tap(XKB_KEY_space);
    EXPECT_EQ(tasksMode(), TDTasksMode::Cards);
    EXPECT_EQ(spokenName(focusedWidget()), QStringLiteral("Cards")) << "the cards shown take the keyboard";
    tabTo(QStringLiteral("Outline or Cards"));
    tap(XKB_KEY_Left);
    tap(XKB_KEY_Return);
    EXPECT_EQ(tasksMode(), TDTasksMode::Outline);

    // A task button acts on the selected task.
    tabTo(QStringLiteral("Complete"));
    EXPECT_TRUE(screenShot(QStringLiteral("keyboard_on_command_bar_button")));
    tap(XKB_KEY_space);
    waitForSave();
    EXPECT_EQ(storedLibrary().tasks.value(0).title, QStringLiteral("Buy stamps"));
    EXPECT_EQ(storedLibrary().tasks.value(0).status, QStringLiteral("C"));
}

TEST_F(X11KeyboardReachScenario, TabKeepsItsMeaningsInTheOutlineAndCtrlTabStaysWithTheTabs) {
    launchOnErrands(
        {QStringLiteral("Buy stamps"), QStringLiteral("Post the parcel"), QStringLiteral("Call Ann")});
    // Two tasks selected: Tab indents them and the keyboard stays in the outline.
    tap(XKB_KEY_Down);
    tap(XKB_KEY_Down, {XKB_KEY_Shift_L});
    tap(XKB_KEY_Tab);
    ASSERT_TRUE(testsupport::spinUntil([this] {
        return shownTasks().value(1) == QStringLiteral("  Post the parcel");
    })) << shownTasks().join(QLatin1String(", ")).toStdString();
    EXPECT_EQ(shownTasks(), (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("  Post the parcel"),
                                         QStringLiteral("  Call Ann")}));
    EXPECT_EQ(focusedWidget(), &outline());
    tap(XKB_KEY_Tab, {XKB_KEY_Shift_L});
    ASSERT_TRUE(testsupport::spinUntil(
        [this] { return shownTasks().value(1) == QStringLiteral("Post the parcel"); }));
    EXPECT_EQ(focusedWidget(), &outline());

    // One task selected: Tab is the Actions bar's Edit key, and Escape ends the editing.
    tap(XKB_KEY_Up);
    tap(XKB_KEY_Tab);
    EXPECT_TRUE(outline().editing().isEditing()) << "Tab over the one task selected did not edit it";
    EXPECT_EQ(spokenName(focusedWidget()), QStringLiteral("Task"));
    tap(XKB_KEY_Escape);
    EXPECT_EQ(focusedWidget(), &outline());

    // Ctrl+Tab steps the tabs from any control: a second tab shows Garden.
    clickGroup(QStringLiteral("Garden"), Qt::ControlModifier);
    ASSERT_EQ(shownGroup(), QStringLiteral("Garden"));
    tabTo(QStringLiteral("Show Go To"));
    tap(XKB_KEY_Tab, {XKB_KEY_Control_L});
    EXPECT_TRUE(testsupport::spinUntil([this] { return shownGroup() == QStringLiteral("Errands"); }));
    tap(XKB_KEY_Tab, {XKB_KEY_Control_L, XKB_KEY_Shift_L});
    EXPECT_TRUE(testsupport::spinUntil([this] { return shownGroup() == QStringLiteral("Garden"); }));
}

}  // namespace
}  // namespace scenario
