// Ctrl+Q quits from whichever of Ordello's windows has the keyboard, not only from the main window whose
// menu holds Quit: the quit saves the library, and what is typed into quick entry is filed, as Done files it.
#include "app/desktop_requests.h"
#include "app/gui/file_to_group_panel.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/about_window.h"
#include "auxiliary/gui/about_window_controller.h"
#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/preferences_window.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "auxiliary/gui/shortcut_recorder.h"
#include "auxiliary/gui/timer_window.h"
#include "controls/gui/balloon_panel.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/gui/title_editor.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace scenario {
namespace {

const QString kAddedInTheMainWindow = QStringLiteral("Added in the main window");
const QString kTypedInQuickEntry = QStringLiteral("Typed in quick entry");

class QuitKeyScenario;

// A window other than the main one, opened as a person opens it and left with the keyboard in it; the
// window, or null when it did not open so.
struct WindowWithTheKeyboard {
    const char* name;
    std::function<QWidget*(QuitKeyScenario&)> open;
    // Something is typed into it that the quit files.
    bool typesIntoQuickEntry = false;
};

void PrintTo(const WindowWithTheKeyboard& window, std::ostream* out) {
    *out << window.name;
}

class QuitKeyScenario : public ScenarioTest, public ::testing::WithParamInterface<WindowWithTheKeyboard> {
public:
    using ScenarioTest::chooseMenuItem;
    using ScenarioTest::click;
    using ScenarioTest::ordello;
    using ScenarioTest::press;
    using ScenarioTest::settle;
    using ScenarioTest::type;
    using ScenarioTest::window;

    void SetUp() override {
        ScenarioTest::SetUp();
        // Autosave waits a day: what is stored at the end, the quit saved.
        defaults().setValue(QStringLiteral("libraryAutosaveDelay"), 24 * 60 * 60.0);
    }

    // Errands shown, with a task added since the start, still unsaved.
    void launchWithAnUnsavedTask() {
        seedLibrary([](LibrarySeed& seed) {
            seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
        });
        launch();
        clickGroup(QStringLiteral("Errands"));
        click(QStringLiteral("Buy stamps"));
        press(Qt::Key_Return);
        type(kAddedInTheMainWindow);
        press(Qt::Key_Return);
        click(QStringLiteral("Buy stamps"));
    }

    // `window` once the keyboard is in it; null when the keyboard never comes there.
    static QWidget* keyboardIn(QWidget* window) {
        const bool holds = window && testsupport::spinUntil([window] {
                               const QWidget* focus = QApplication::focusWidget();
                               return focus && focus->window() == window;
                           });
        return holds ? window : nullptr;
    }

    template <typename Window>
    static Window* shown() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<Window*>(window); shown && shown->isVisible()) return shown;
        return nullptr;
    }

    // The panel faded in with its first title edited, where the title is typed.
    QWidget* typeIntoQuickEntry() {
        const auto editing = [this] {
            TDQuickEntryWindow* panel = ordello().quickEntryWindow();
            auto* editor = qobject_cast<TDTaskTitleTextView*>(QApplication::focusWidget());
            return panel && panel->windowOpacity() == 1.0 && editor && panel->isAncestorOf(editor);
        };
        if (!testsupport::spinUntil(editing)) return nullptr;
        type(kTypedInQuickEntry);
        return ordello().quickEntryWindow();
    }
};

const WindowWithTheKeyboard kWindows[] = {
    // As `ordello --quick-entry` and `--quick-entry-context` reach the running program.
    {"QuickEntryFromTheCommandLine",
     [](QuitKeyScenario& test) {
         test.ordello().requests().toggleQuickEntry(false, {});
         return test.typeIntoQuickEntry();
     },
     true},
    {"QuickEntryWithContextFromTheCommandLine",
     [](QuitKeyScenario& test) {
         test.ordello().requests().toggleQuickEntry(true, {});
         return test.typeIntoQuickEntry();
     },
     true},
    {"QuickEntryFromTheWindowMenu",
     [](QuitKeyScenario& test) {
         test.chooseMenuItem(QStringLiteral("Window"), QStringLiteral("Quick Entry"));
         return test.typeIntoQuickEntry();
     },
     true},
    {"TheTimerPanel",
     [](QuitKeyScenario& test) -> QWidget* {
         test.chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Begin Timing"));
         auto* panel = QuitKeyScenario::shown<TDTimerWindow>();
         if (!panel) return nullptr;
         // The desktop's window switching brings the panel forward; Tab enters it.
         QApplication::setActiveWindow(panel);
         test.settle();
         QTest::keyClick(panel, Qt::Key_Tab);
         test.settle();
         return QuitKeyScenario::keyboardIn(panel);
     }},
    {"ThePreferences",
     [](QuitKeyScenario& test) -> QWidget* {
         test.press(Qt::Key_Comma, Qt::ControlModifier);
         TDPreferencesController* preferences = test.ordello().preferences();
         return QuitKeyScenario::keyboardIn(preferences ? preferences->window() : nullptr);
     }},
    {"About",
     [](QuitKeyScenario& test) -> QWidget* {
         test.chooseMenuItem(QStringLiteral("Help"), QStringLiteral("About Ordello"));
         TDAboutWindowController* about = test.ordello().aboutWindow();
         return QuitKeyScenario::keyboardIn(about ? &about->window() : nullptr);
     }},
    {"ContactSupport",
     [](QuitKeyScenario& test) -> QWidget* {
         test.chooseMenuItem(QStringLiteral("Help"), QStringLiteral("Contact Support…"));
         QWidget* support = QuitKeyScenario::keyboardIn(test.ordello().supportWindow());
         if (support) test.type(QStringLiteral("ann@example.org"));
         return support;
     }},
    {"FileTask",
     [](QuitKeyScenario& test) -> QWidget* {
         test.press(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
         test.type(QStringLiteral("gar"));
         return QuitKeyScenario::keyboardIn(test.window().fileToGroupPanel().balloon());
     }},
};

TEST_P(QuitKeyScenario, CtrlQInTheWindowQuitsSavingTheLibrary) {
    const WindowWithTheKeyboard& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(launchWithAnUnsavedTask());
    ASSERT_FALSE(storedLibrary().task(kAddedInTheMainWindow)) << "saved before the quit";
    QWidget* opened = row.open(*this);
    ASSERT_TRUE(opened) << "focus in " << focusedWidgetName().toStdString();
    ASSERT_NE(opened, &window());

    QSignalSpy quitAsked(&window(), &TDMainWindow::closeRequested);
    press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !isRunning(); }))
        << "still running; focus in " << focusedWidgetName().toStdString();
    EXPECT_EQ(quitAsked.count(), 1);
    EXPECT_EQ(quit(), 0);
    const StoredLibrary stored = storedLibrary();
    EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Buy stamps"), kAddedInTheMainWindow}));
    if (row.typesIntoQuickEntry)
        EXPECT_TRUE(stored.task(kTypedInQuickEntry)) << "the quit lost what quick entry held";
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, QuitKeyScenario, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowWithTheKeyboard>& info) {
                             return std::string(info.param.name);
                         });

// Where Ctrl+Q is not the quit's.
class QuitKeyHeldScenario : public ScenarioTest {};

// A recorder of the shortcuts pane takes Ctrl+Q as any chord while it records; merely focused, it lets
// the key quit.
TEST_F(QuitKeyHeldScenario, ARecordingShortcutRecorderTakesCtrlQAndAnIdleOneLetsItQuit) {
    defaults().setValue(QStringLiteral("selectedPreferencePaneIdentifier"), QStringLiteral("Keyboard"));
    launch();
    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("QuickEntry"));
    auto* recorder = qobject_cast<TDShortcutRecorder*>(focusedWidget());
    ASSERT_TRUE(recorder);

    press(Qt::Key_Space);  // records
    ASSERT_TRUE(recorder->isRecording());
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(isRunning());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    defaults().synchronize();
    EXPECT_EQ(defaults()
                  .value(QStringLiteral("ShortcutRecorder QuickEntry"))
                  .toMap()
                  .value(QStringLiteral("keySequence")),
              QVariant(QStringLiteral("Ctrl+Q")));

    ASSERT_EQ(focusedWidget(), recorder);
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::spinUntil([this] { return !isRunning(); })) << "the idle recorder kept Ctrl+Q";
    EXPECT_EQ(quit(), 0);
}

// A question asked in a window of its own holds the keys until it is answered: Ctrl+Q does not quit from
// within its loop, and quits once it is gone.
TEST_F(QuitKeyHeldScenario, AModalQuestionHoldsCtrlQUntilItIsAnswered) {
    useMessageBoxes = true;
    launch();
    bool asked = false;
    bool ranOnThroughCtrlQ = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isAncestorOf(focusedWidget())) return;
        answer.stop();
        asked = true;
        press(Qt::Key_Q, Qt::ControlModifier);
        ranOnThroughCtrlQ = isRunning() && box->isVisible();
        press(Qt::Key_Return);
    });
    answer.start(10);
    chooseMenuItem(QStringLiteral("File"), QStringLiteral("Fix Library"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return asked && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(ranOnThroughCtrlQ);
    ASSERT_TRUE(isRunning());

    // The window manager gives the keyboard back to the window under the question; offscreen, the test does.
    QApplication::setActiveWindow(&window());
    settle();
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::spinUntil([this] { return !isRunning(); }));
    EXPECT_EQ(quit(), 0);
}

}  // namespace
}  // namespace scenario
