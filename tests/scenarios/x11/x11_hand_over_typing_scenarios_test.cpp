// Ordello started again on the same session bus (a launcher, an autostart entry, a script) while a
// person types, through the window system at a person's pace, in quick entry or in the preferences'
// Sync Service user field, with a task selected in the main window: the later process hands over and
// ends, the running program brings its main window forward, and every key typed on stays in the field
// typed in. None reaches the outline: no task completed, no row moved, no empty task.

#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "model/group.h"
#include "platform/desktop/bus/instance_service.h"
#include "sync/gui/corvane_sync_preference_pane.h"
#include "taskviews/gui/title_editor.h"
#include "tests/platform/desktop/private_bus.h"
#include "tests/scenarios/x11/x11_later_ordello.h"
#include "tests/scenarios/x11/x11_scenario.h"
#include "tests/scenarios/x11/x11_window_manager.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

enum class TypedIn { QuickEntry, SyncUserField };

struct HandOverCase {
    const char* name;
    TypedIn typedIn;
};

const QStringList kErrands{QStringLiteral("Buy stamps"), QStringLiteral("Water plants"),
                           QStringLiteral("Post the letter"), QStringLiteral("Call the bank")};

class X11HandOverTypingScenario : public X11ScenarioTest, public ::testing::WithParamInterface<HandOverCase> {
protected:
    void SetUp() override {
        X11ScenarioTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(bus.isRunning());
        if (withAWindowManager) {
            if (!X11WindowManager::isInstalled()) GTEST_SKIP() << "needs openbox, the window manager";
            QString said;
            ASSERT_TRUE(manager.start(&said)) << "openbox never managed the screen: " << said.toStdString();
        }
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            for (const QString& title : kErrands) seed.task(errands, title);
        });
        ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        // Buy stamps selected: Space would complete it, the letters move rows.
        keyboard.tap(XKB_KEY_Down);
        ASSERT_TRUE(keyboard.waitUntilTheKeysArrive());
        // The running program serves the bus as main has it serve the session's.
        ASSERT_EQ(service.claim({}), platform::InstanceService::Claim::Owned);
        ordello().serve(service);
        QObject::connect(&service, &platform::InstanceService::reopenRequested, &service,
                         [this] { ++reopened; });
    }
    void TearDown() override {
        service.setTaskCreationHandler(nullptr);
        X11ScenarioTest::TearDown();
        manager.stop();
    }

    // Quick entry's title, opened as the desktop's shortcut opens it (`ordello --quick-entry`), or the
    // Sync Service pane's user field; with the X server's keyboard.
    QWidget* openTheField(TypedIn where) {
        QWidget* field = nullptr;
        if (where == TypedIn::QuickEntry) {
            LaterOrdello shortcut(bus.address());
            shortcut.start({QStringLiteral("--quick-entry")});
            EXPECT_TRUE(shortcut.handedOver()) << "ordello --quick-entry did not hand over";
            testsupport::spinUntil([&] {
                field = qobject_cast<TDTaskTitleTextView*>(QApplication::focusWidget());
                TDQuickEntryWindow* panel = ordello().quickEntryWindow();
                return field && panel && panel->isAncestorOf(field) && panel->windowOpacity() == 1.0 &&
                       QGuiApplication::focusWindow() == panel->windowHandle();
            });
        } else {
            press(Qt::Key_Comma, Qt::ControlModifier);
            EXPECT_TRUE(stepToPreferencePane<TDCorvaneSyncPane>(1));
            for (int control = 0; control < 12; ++control) {
                auto* line = qobject_cast<QLineEdit*>(focusedWidget());
                if (line && line->echoMode() == QLineEdit::Normal) break;
                press(Qt::Key_Tab);
            }
            auto* line = qobject_cast<QLineEdit*>(focusedWidget());
            if (line && line->echoMode() == QLineEdit::Normal) field = line;
            testsupport::spinUntil(
                [&] { return field && QGuiApplication::focusWindow() == field->window()->windowHandle(); });
        }
        const bool open = field && QGuiApplication::focusWindow() == field->window()->windowHandle();
        EXPECT_TRUE(open) << "no field took the keyboard: " << focusedWidgetName().toStdString();
        return open ? field : nullptr;
    }

    static QString textOf(const QWidget* field) {
        if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
        if (const auto* text = qobject_cast<const QTextEdit*>(field)) return text->toPlainText();
        return QStringLiteral("(the field went)");
    }

    // Types the first words, starts Ordello again, and types on until the running program has brought
    // its main window forward and twenty keys more have gone. What was typed.
    QString typeAcrossASecondLaunch() {
        const QString first = QStringLiteral("the quick brown fox jumps ");
        keyboard.typeAtAPersonsPace(first);
        LaterOrdello again(bus.address());
        again.start();
        const QString after = keyboard.typeAtAPersonsPaceUntil(
            QStringLiteral("over the lazy dog and swims west "), [&] { return reopened > 0; }, 20);
        EXPECT_TRUE(again.handedOver()) << "the second ordello did not hand over and end with status 0";
        EXPECT_EQ(reopened, 1) << "the second ordello's start never reached the running program";
        return first + after;
    }

    // The main window's list as it stood: no task completed, moved or added.
    void expectTheErrandsUntouched(const StoredLibrary& stored) {
        EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")), kErrands) << "a typed key moved or made a row";
        for (const StoredTask& task : stored.tasks) {
            EXPECT_FALSE(task.title.trimmed().isEmpty()) << "a typed Return made an empty task";
            if (kErrands.contains(task.title))
                EXPECT_TRUE(task.status.isEmpty()) << "a typed blank completed " << task.title.toStdString();
        }
    }

    void typeInTheFieldAcrossASecondLaunch() {
        QPointer<QWidget> field = openTheField(GetParam().typedIn);
        ASSERT_TRUE(field);
        const QString typed = typeAcrossASecondLaunch();
        screenshot(QStringLiteral("scenario_x11_hand_over_%1%2")
                       .arg(QLatin1String(GetParam().name),
                            withAWindowManager ? QStringLiteral("_framed") : QString()));
        EXPECT_EQ(textOf(field), typed) << "keys typed on went elsewhere";
        EXPECT_TRUE(window().isVisible()) << "the main window did not come forward";
        if (GetParam().typedIn == TypedIn::QuickEntry) {
            // Return files the task, the whole title.
            keyboard.tap(XKB_KEY_Return);
            ASSERT_TRUE(keyboard.waitUntilTheKeysArrive());
            EXPECT_TRUE(testsupport::spinUntil([this] {
                return !ordello().quickEntryWindow()->isPanelVisible();
            })) << "Return did not file quick entry's task";
        }
        ASSERT_EQ(quit(), 0);
        const StoredLibrary stored = storedLibrary();
        expectTheErrandsUntouched(stored);
        if (GetParam().typedIn == TypedIn::QuickEntry) {
            QStringList titles;
            for (const StoredTask& task : stored.tasks) titles << task.title.trimmed();
            EXPECT_TRUE(titles.contains(typed.trimmed()))
                << "quick entry did not file the whole title \"" << typed.toStdString()
                << "\"; the store holds: " << titles.join(QStringLiteral(" | ")).toStdString();
        }
    }

    testsupport::PrivateBus bus;
    platform::InstanceService service{bus.connect(QStringLiteral("ordello"))};
    int reopened = 0;
    bool withAWindowManager = false;
    X11WindowManager manager;
};

// Framed and focused by a window manager, as on a desktop: the window asked to come forward would be
// given the keyboard.
class X11WindowManagerHandOverTypingScenario : public X11HandOverTypingScenario {
protected:
    void SetUp() override {
        withAWindowManager = true;
        X11HandOverTypingScenario::SetUp();
    }
};

TEST_P(X11HandOverTypingScenario, EveryKeyStaysInTheFieldTypedIn) {
    typeInTheFieldAcrossASecondLaunch();
}

TEST_P(X11WindowManagerHandOverTypingScenario, EveryKeyStaysInTheFieldTypedIn) {
    typeInTheFieldAcrossASecondLaunch();
}

const HandOverCase kHandOverCases[] = {
    {"QuickEntry", TypedIn::QuickEntry},
    {"SyncServiceUserField", TypedIn::SyncUserField},
};

INSTANTIATE_TEST_SUITE_P(, X11HandOverTypingScenario, ::testing::ValuesIn(kHandOverCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(, X11WindowManagerHandOverTypingScenario, ::testing::ValuesIn(kHandOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenario
