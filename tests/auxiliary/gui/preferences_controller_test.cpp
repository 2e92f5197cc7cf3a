/*
 * Tests the preferences controller against FakePane, a pane with a fixed view size and a line edit
 * as its first control, whose answers to order-out and switch-out requests the tests toggle. The
 * fixture builds a controller over the test defaults, with resize animation off and a help
 * callback that records anchors. configuration() supplies three panes whose factories record each
 * pane they make in made, so tests can reach created panes and check that panes are made only when
 * shown. open() installs the configuration, shows the window and waits for it to be exposed. Tests
 * then switch panes through toolbar actions, tabs, key clicks or direct calls and check selection,
 * focus, geometry and the stored identifier.
 */
#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/preference_pane.h"
#include "auxiliary/gui/preferences_window.h"
#include "platform/defaults/user_defaults.h"
#include "tests/support/test_environment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Defaults key under which the controller remembers the selected pane.
const QString kSelected = QStringLiteral("selectedPreferencePaneIdentifier");

// A pane of a fixed size whose answers the test sets.
class FakePane final : public TDPreferencePane {
public:
    // The view is owned here; the layout and field are parented to it and are freed with it. The
    // fixed size gives the controller a known size to fit the window to.
    explicit FakePane(QSize size) : m_view(std::make_unique<QWidget>()) {
        auto* layout = new QVBoxLayout(m_view.get());
        field = new QLineEdit(m_view.get());
        layout->addWidget(field);
        layout->addStretch(1);
        m_view->setFixedSize(size);
    }
    QWidget* view() override { return m_view.get(); }
    QString helpAnchor() const override { return QStringLiteral("fake"); }
    void setupPreferencePaneController(TDPreferencesController&) override { ++setUps; }
    // Counts every ask. While defers is set, it keeps the retry callback and refuses, so the
    // controller keeps the current pane until the test calls retry.
    bool shouldOrderOutPreferencePane(TDPreferencesController&, std::function<void()> again) override {
        ++orderOutAsks;
        if (defers) retry = std::move(again);
        return !defers;
    }
    bool canSwitchOutPreferencePane(TDPreferencesController&) override { return canSwitchOut; }

    QLineEdit* field = nullptr;
    int setUps = 0;
    int orderOutAsks = 0;
    // When true, order-out requests are refused and their retry is kept.
    bool defers = false;
    bool canSwitchOut = true;
    // Last retry handed over while deferring; calling it repeats the refused switch or close.
    std::function<void()> retry;

private:
    std::unique_ptr<QWidget> m_view;
};

class PreferencesControllerTest : public testsupport::TempFoldersTest {
protected:
    // The controller is made after the base set-up, because the defaults live in its temp folders.
    void SetUp() override {
        TempFoldersTest::SetUp();
        controller = std::make_unique<TDPreferencesController>(
            defaults(), [this](const QString& anchor) { helpAnchors << anchor; });
        controller->setAnimatesResize(false);
    }
    void TearDown() override {
        // The controller, with its window and panes, goes before the temp folders it reads from.
        controller.reset();
        TempFoldersTest::TearDown();
    }

    TDPreferencesConfiguration configuration(bool useTabs = false) {
        TDPreferencesConfiguration result;
        result.useTabs = useTabs;
        const struct {
            const char* identifier;
            QSize size;
        } panes[] = {{"Small", {420, 160}}, {"Tall", {520, 380}}, {"Third", {460, 200}}};
        for (const auto& pane : panes) {
            const QString identifier = QString::fromLatin1(pane.identifier);
            const QSize size = pane.size;
            // The factory captures identifier and size by value and records the pane's raw pointer
            // in made before handing ownership to the controller. The identifier doubles as the
            // display name.
            result.panes.append({identifier, identifier, QIcon(), [this, identifier, size] {
                                     auto pane = std::make_unique<FakePane>(size);
                                     made[identifier] = pane.get();
                                     return pane;
                                 }});
        }
        return result;
    }
    void open(bool useTabs = false) {
        controller->setConfiguration(configuration(useTabs));
        controller->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    }
    // Finds the action named after the identifier in the window's toolbar; used only in toolbar
    // mode.
    QAction* toolbarItem(const QString& identifier) const {
        return controller->window()->findChild<QToolBar*>()->findChild<QAction*>(identifier);
    }

    std::unique_ptr<TDPreferencesController> controller;
    QHash<QString, FakePane*> made;
    QStringList helpAnchors;
};

// A stored known identifier is shown; an unknown one or none falls back to the first pane, and the
// shown one is stored.
TEST_F(PreferencesControllerTest, TheWindowOpensOnThePaneStoredOrElseTheFirst) {
    const struct {
        QVariant stored;
        QString shown;
    } cases[] = {{QStringLiteral("Tall"), QStringLiteral("Tall")},
                 {QStringLiteral("Update"), QStringLiteral("Small")},
                 {QVariant(), QStringLiteral("Small")}};
    for (const auto& entry : cases) {
        // A fresh controller per case, so the selection is read from the defaults again.
        controller = std::make_unique<TDPreferencesController>(defaults());
        controller->setAnimatesResize(false);
        made.clear();
        if (entry.stored.isValid())
            defaults().setValue(kSelected, entry.stored);
        else
            defaults().removeValue(kSelected);
        open();
        EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), entry.shown)
            << entry.stored.toString().toStdString();
        EXPECT_EQ(controller->window()->windowTitle(), entry.shown);
        EXPECT_TRUE(toolbarItem(entry.shown)->isChecked());
        // Only the shown pane's factory ran; the others were never made.
        EXPECT_EQ(made.keys(), QStringList{entry.shown}) << "only the pane shown is made";
        EXPECT_EQ(defaults().string(kSelected), entry.shown);
    }
}

TEST_F(PreferencesControllerTest, SwitchingShowsThePaneAtItsSizeKeepsTheTopEdgeAndIsRemembered) {
    open();
    TDPreferencesWindow* window = controller->window();
    const QRect before = window->geometry();
    toolbarItem(QStringLiteral("Tall"))->trigger();
    EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), QStringLiteral("Tall"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tall"));
    // The window grows downward: the top and left edges stay put while the height increases.
    EXPECT_EQ(window->geometry().top(), before.top());
    EXPECT_EQ(window->geometry().left(), before.left());
    EXPECT_GT(window->geometry().height(), before.height());
    EXPECT_TRUE(made[QStringLiteral("Tall")]->view()->isVisible());
    EXPECT_FALSE(made[QStringLiteral("Small")]->view()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), made[QStringLiteral("Tall")]->field) << "the pane's first control";
    EXPECT_EQ(defaults().string(kSelected), QStringLiteral("Tall"));

    // Panes are made once and set up every time they are shown.
    toolbarItem(QStringLiteral("Small"))->trigger();
    // Small to Tall again: Tall's factory does not run again, but its setup does.
    toolbarItem(QStringLiteral("Tall"))->trigger();
    EXPECT_EQ(made[QStringLiteral("Tall")]->setUps, 2);
    // Third was never shown, so only two panes were made.
    EXPECT_EQ(made.size(), 2);
}

TEST_F(PreferencesControllerTest, TheResizeIsAnimatedAndKeepsTheTopEdge) {
    controller->setAnimatesResize(true);
    open();
    TDPreferencesWindow* window = controller->window();
    const QRect before = window->geometry();
    QSignalSpy shown(controller.get(), &TDPreferencesController::paneShown);
    toolbarItem(QStringLiteral("Tall"))->trigger();
    // Right after the trigger the pane's view is hidden while the window resizes; it appears once
    // paneShown is emitted.
    EXPECT_FALSE(made[QStringLiteral("Tall")]->view()->isVisible()) << "the blank view while resizing";
    ASSERT_TRUE(shown.wait());
    EXPECT_EQ(window->geometry().topLeft(), before.topLeft());
    EXPECT_TRUE(made[QStringLiteral("Tall")]->view()->isVisible());
}

// A deferring pane keeps selection, toolbar check and stored identifier unchanged until its retry
// completes the switch.
TEST_F(PreferencesControllerTest, ADeferringPaneKeepsTheWindowUntilItsRetry) {
    open();
    FakePane* small = made[QStringLiteral("Small")];
    small->defers = true;
    toolbarItem(QStringLiteral("Third"))->trigger();
    EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), QStringLiteral("Small"));
    EXPECT_TRUE(toolbarItem(QStringLiteral("Small"))->isChecked());
    EXPECT_FALSE(toolbarItem(QStringLiteral("Third"))->isChecked());
    EXPECT_EQ(defaults().string(kSelected), QStringLiteral("Small"));
    ASSERT_TRUE(small->retry);

    small->defers = false;
    // The retry repeats the refused switch, now allowed.
    small->retry();
    EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), QStringLiteral("Third"));
    EXPECT_TRUE(toolbarItem(QStringLiteral("Third"))->isChecked());
    EXPECT_EQ(defaults().string(kSelected), QStringLiteral("Third"));
}

// The other items stay enabled, as every item is: a press on one keeps the pane that cannot go.
TEST_F(PreferencesControllerTest, APaneThatCannotSwitchOutLeavesOnlyItselfSelectable) {
    defaults().setValue(kSelected, QStringLiteral("Tall"));
    open();
    made[QStringLiteral("Tall")]->canSwitchOut = false;
    // The controller asks the pane again whether it can switch out and narrows the selectable
    // panes to match.
    controller->validateSelectableItems();
    EXPECT_EQ(controller->selectableIdentifiers(), QStringList{QStringLiteral("Tall")});
    EXPECT_TRUE(toolbarItem(QStringLiteral("Small"))->isEnabled());
    EXPECT_TRUE(toolbarItem(QStringLiteral("Tall"))->isEnabled());
    // The press is still delivered, but the selection stays on Tall and the check marks are
    // restored.
    toolbarItem(QStringLiteral("Small"))->trigger();
    EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), QStringLiteral("Tall"));
    EXPECT_TRUE(toolbarItem(QStringLiteral("Tall"))->isChecked());
    EXPECT_FALSE(toolbarItem(QStringLiteral("Small"))->isChecked());

    made[QStringLiteral("Tall")]->canSwitchOut = true;
    controller->validateSelectableItems();
    toolbarItem(QStringLiteral("Small"))->trigger();
    EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), QStringLiteral("Small"));
}

// The sync menu's command to show the sync pane, given while it shows, reads the account again.
TEST_F(PreferencesControllerTest, AskingForThePaneShownAsksItAndSetsItUpAgain) {
    open();
    FakePane* small = made[QStringLiteral("Small")];
    ASSERT_EQ(small->setUps, 1);
    // Selecting the pane already shown still asks it to order out and then sets it up again,
    // refocusing its first control.
    EXPECT_TRUE(controller->selectPreferencePaneWithIdentifier(QStringLiteral("Small")));
    EXPECT_EQ(small->orderOutAsks, 1);
    EXPECT_EQ(small->setUps, 2);
    EXPECT_EQ(QApplication::focusWidget(), small->field);

    small->defers = true;
    // A deferring pane makes the call return false and is not set up.
    EXPECT_FALSE(controller->selectPreferencePaneWithIdentifier(QStringLiteral("Small")));
    EXPECT_EQ(small->orderOutAsks, 2);
    EXPECT_EQ(small->setUps, 2) << "a pane that defers is not set up";
    EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), QStringLiteral("Small"));
}

// The toolbar's buttons take no focus: Ctrl+PageDown and Ctrl+PageUp step through the panes from the
// focused control, round the ends, past a pane that cannot be left.
TEST_F(PreferencesControllerTest, ControlPageDownAndUpStepThroughThePanesFromTheKeyboard) {
    open();
    const struct {
        Qt::Key key;
        QString shown;
    } steps[] = {{Qt::Key_PageDown, QStringLiteral("Tall")},
                 {Qt::Key_PageDown, QStringLiteral("Third")},
                 {Qt::Key_PageDown, QStringLiteral("Small")},
                 {Qt::Key_PageUp, QStringLiteral("Third")},
                 {Qt::Key_PageUp, QStringLiteral("Tall")}};
    for (const auto& step : steps) {
        ASSERT_TRUE(QApplication::focusWidget());
        // Sent to the focused control, since the toolbar buttons take no focus.
        QTest::keyClick(QApplication::focusWidget(), step.key, Qt::ControlModifier);
        EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), step.shown);
        EXPECT_EQ(QApplication::focusWidget(), made[step.shown]->field) << "the pane's first control";
    }

    // Tall is current after the last step; once it cannot switch out, Ctrl+PageDown leaves it
    // selected.
    made[QStringLiteral("Tall")]->canSwitchOut = false;
    controller->validateSelectableItems();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), QStringLiteral("Tall"));
}

TEST_F(PreferencesControllerTest, EscapeClosesUnlessThePaneDefersAndTheRetryCloses) {
    open();
    QSignalSpy closed(controller.get(), &TDPreferencesController::windowClosed);
    made[QStringLiteral("Small")]->defers = true;
    // Escape asks the pane to order out first; refused, the window stays and no closed signal is
    // sent.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(closed.count(), 0);

    made[QStringLiteral("Small")]->defers = false;
    // The retry carries out the close.
    made[QStringLiteral("Small")]->retry();
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(closed.count(), 1);

    controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    // Reopened without deferral, Escape closes at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(PreferencesControllerTest, TheHelpButtonOpensThePanesAnchor) {
    open();
    // Each pane sits in a page named after its identifier with "Page" appended, which holds the
    // help button.
    auto* help = controller->window()
                     ->findChild<QWidget*>(QStringLiteral("SmallPage"))
                     ->findChild<QAbstractButton*>(QStringLiteral("helpButton"));
    ASSERT_NE(help, nullptr);
    help->click();
    EXPECT_EQ(helpAnchors, QStringList{QStringLiteral("fake")});
}

TEST_F(PreferencesControllerTest, TabsSwitchPanesAndADeferringPaneKeepsItsTab) {
    open(true);
    auto* tabs = controller->window()->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // In tab mode the title is fixed at "Preferences" rather than the pane's name.
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Preferences"));
    tabs->setCurrentIndex(1);
    EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), QStringLiteral("Tall"));
    EXPECT_EQ(defaults().string(kSelected), QStringLiteral("Tall"));

    made[QStringLiteral("Tall")]->defers = true;
    tabs->setCurrentIndex(2);
    // The refused switch moves the tab back to the deferring pane's index.
    EXPECT_EQ(tabs->currentIndex(), 1);
    made[QStringLiteral("Tall")]->defers = false;
    made[QStringLiteral("Tall")]->retry();
    // The retry moves both the tab and the selection to Third.
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(controller->selectedPreferencePaneIdentifier(), QStringLiteral("Third"));
}

// Its owner forgets it then, so the next command makes a fresh one.
TEST_F(PreferencesControllerTest, ClosingTheWindowTellsTheOwner) {
    // This local controller hides the fixture's made field by name; configuration() still writes
    // panes into the fixture's hash.
    TDPreferencesController made(defaults());
    const QSignalSpy closed(&made, &TDPreferencesController::windowClosed);
    made.setAnimatesResize(false);
    made.setConfiguration(configuration());
    made.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(made.window()));
    EXPECT_TRUE(closed.isEmpty());
    made.close();
    // The windowClosed signal may arrive through the event loop after close() returns, so the test
    // spins until it has been emitted once.
    ASSERT_TRUE(testsupport::spinUntil([&closed] { return closed.count() == 1; }));
}

}  // namespace
