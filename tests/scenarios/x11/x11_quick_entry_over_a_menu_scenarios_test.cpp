// Quick entry opened as the desktop's shortcut opens it (`ordello --quick-entry`) while a menu of the
// main window is open, typed and clicked through the window system: the File menu from Alt+F, the Sort
// menu clicked in the menu bar, a row's menu from a right click. The menu closes, and the panel takes its
// keys whole: Escape closes it, as without the menu (the first may end the title's editing).

#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "model/group.h"
#include "platform/desktop/bus/instance_service.h"
#include "taskviews/gui/tasks_view.h"
#include "tests/platform/desktop/private_bus.h"
#include "tests/scenarios/x11/x11_later_ordello.h"
#include "tests/scenarios/x11/x11_pointer.h"
#include "tests/scenarios/x11/x11_scenario.h"
#include "tests/scenarios/x11/x11_window_manager.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

// The three ways a menu is opened; openTheMenu chooses its path by this value.
enum class Menu { File, Sort, RowMenu };

// One test parameter: name becomes the instance's suffix and part of the screenshot's name, and
// menu picks which menu is opened.
struct MenuCase {
    const char* name;
    Menu menu;
};

// Runs each menu case without a window manager; the subclass sets withAWindowManager before SetUp,
// so the same steps run under openbox.
class X11QuickEntryOverAMenuScenario : public X11ScenarioTest,
                                       public ::testing::WithParamInterface<MenuCase> {
protected:
    void SetUp() override {
        X11ScenarioTest::SetUp();
        // If the base SetUp skipped or failed, the rest must not run on a screen that is not
        // ready.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(bus.isRunning());
        if (withAWindowManager) {
            if (!X11WindowManager::isInstalled()) GTEST_SKIP() << "needs openbox, the window manager";
            QString said;
            ASSERT_TRUE(manager.start(&said)) << "openbox never managed the screen: " << said.toStdString();
        }
        // Two tasks in Errands mean that after the group is chosen, Down selects a row, which the
        // row-menu case needs as its current index.
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Water plants"));
        });
        ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        keyboard.tap(XKB_KEY_Down);
        ASSERT_TRUE(keyboard.waitUntilTheKeysArrive());
        // The name must be owned here so that a later `--quick-entry` launch on this bus reaches
        // this instance's service.
        ASSERT_EQ(service.claim({}), platform::InstanceService::Claim::Owned);
        ordello().serve(service);
    }
    void TearDown() override {
        service.setTaskCreationHandler(nullptr);
        X11ScenarioTest::TearDown();
        manager.stop();
    }

    // The menu opened as a person opens it, from the keyboard or with a right click on the selected row.
    void openTheMenu(Menu menu) {
        if (menu == Menu::File) {
            keyboard.tap(XKB_KEY_f, {XKB_KEY_Alt_L});
        } else if (menu == Menu::Sort) {
            // The Sort item is found by its text with the & mnemonic markers stripped, so "&Sort"
            // matches; if several match, the last one is used.
            QMenuBar* bar = window().menuBar();
            QAction* sort = nullptr;
            for (QAction* action : bar->actions())
                if (action->text().remove(QLatin1Char('&')) == QStringLiteral("Sort")) sort = action;
            ASSERT_TRUE(sort) << "the menu bar has no Sort menu";
            // The item's centre is mapped from bar to screen coordinates so that the click goes
            // through the X server, as a person's would.
            pointer.moveTo(bar->mapToGlobal(bar->actionGeometry(sort).center()));
            pointer.press();
            pointer.release();
        } else {
            const QRect row = outline().visualRect(outline().currentIndex());
            // An invalid rectangle means there is no current row to right-click.
            ASSERT_TRUE(row.isValid()) << "no row is selected";
            pointer.moveTo(outline().viewport()->mapToGlobal(row.center()));
            // Button 3 is the right button, which opens the row's menu.
            pointer.press(3);
            pointer.release(3);
        }
        // The menu counts as open only once a QMenu is the active popup and visible; settle then
        // lets it finish showing before quick entry is asked for.
        ASSERT_TRUE(testsupport::spinUntil([] {
            auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return open && open->isVisible();
        })) << "the menu did not open";
        settle();
    }

    TDQuickEntryWindow* panel() const { return ordello().quickEntryWindow(); }

    void openQuickEntryOverTheMenuThenEscape() {
        ASSERT_NO_FATAL_FAILURE(openTheMenu(GetParam().menu));
        LaterOrdello shortcut(bus.address());
        // The program is launched again against this test bus with the shortcut's argument;
        // handedOver confirms the request reached the running instance.
        shortcut.start({QStringLiteral("--quick-entry")});
        ASSERT_TRUE(shortcut.handedOver()) << "ordello --quick-entry did not hand over";
        // The panel counts as open only when it is visible, at full opacity (not mid-fade) and its
        // window holds the focus, so that keys reach it.
        ASSERT_TRUE(testsupport::spinUntil([this] {
            return panel() && panel()->isPanelVisible() && panel()->windowOpacity() == 1.0 &&
                   QGuiApplication::focusWindow() == panel()->windowHandle();
        })) << "quick entry did not open with the keyboard";
        // Under openbox the File case gives, for example,
        // scenario_x11_quick_entry_over_FileMenu_framed.
        screenshot(QStringLiteral("scenario_x11_quick_entry_over_%1%2")
                       .arg(QLatin1String(GetParam().name),
                            withAWindowManager ? QStringLiteral("_framed") : QString()));
        // Opening the panel must have closed the menu, so no popup is left active.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stayed open over the panel";

        // As without a menu: the first Escape may end the title's editing, the next closes the panel.
        for (int escape = 0; escape < 2 && panel() && panel()->isPanelVisible(); ++escape) {
            keyboard.tap(XKB_KEY_Escape);
            ASSERT_TRUE(keyboard.waitUntilTheKeysArrive());
            pauseAsAPerson();
        }
        // A panel that no longer exists also counts as closed.
        EXPECT_TRUE(testsupport::spinUntil([this] { return !panel() || !panel()->isPanelVisible(); }, 5000))
            << "two Escapes did not close quick entry";
    }

    // Members are built in declaration order, so bus exists before service connects through it.
    testsupport::PrivateBus bus;
    platform::InstanceService service{bus.connect(QStringLiteral("ordello"))};
    bool withAWindowManager = false;
    X11WindowManager manager;
    X11Pointer pointer;
};

// The same scenario with openbox framing the windows; the flag is set before the base SetUp reads
// it.
class X11WindowManagerQuickEntryOverAMenuScenario : public X11QuickEntryOverAMenuScenario {
protected:
    void SetUp() override {
        withAWindowManager = true;
        X11QuickEntryOverAMenuScenario::SetUp();
    }
};

TEST_P(X11QuickEntryOverAMenuScenario, EscapeClosesQuickEntryOpenedOverTheMenu) {
    openQuickEntryOverTheMenuThenEscape();
}

TEST_P(X11WindowManagerQuickEntryOverAMenuScenario, EscapeClosesQuickEntryOpenedOverTheMenu) {
    openQuickEntryOverTheMenuThenEscape();
}

const MenuCase kMenuCases[] = {
    {"FileMenu", Menu::File},
    {"SortMenu", Menu::Sort},
    {"RowMenu", Menu::RowMenu},
};

// The empty prefix and the name generator give instances such as
// X11QuickEntryOverAMenuScenario.EscapeClosesQuickEntryOpenedOverTheMenu/SortMenu.
INSTANTIATE_TEST_SUITE_P(, X11QuickEntryOverAMenuScenario, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(, X11WindowManagerQuickEntryOverAMenuScenario, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenario
