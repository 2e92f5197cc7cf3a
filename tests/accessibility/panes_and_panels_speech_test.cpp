// The preferences' pane switcher and quick entry as a screen reader meets them: the panes as page tabs
// named after them with the shown one selected, and quick entry as a dialog that says nothing of the
// scratch list it keeps its tasks in.
#include "app/gui/hot_key_manager.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "platform/defaults/user_defaults.h"
#include "tests/accessibility/accessible_tree.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>

namespace a11ytest {
namespace {

// Every element below, hidden ones too, depth first.
void collectAll(QAccessibleInterface* element, QList<QAccessibleInterface*>& found, int depth = 0) {
    // The depth bound of 40 ends the walk even if children lead back to an ancestor, and a null
    // root adds nothing; each child is listed before its own children.
    if (!element || depth > 40) return;
    for (int index = 0; index < element->childCount(); ++index) {
        QAccessibleInterface* child = element->child(index);
        // A null child is skipped, but the loop still goes on to the next index.
        if (!child) continue;
        found << child;
        collectAll(child, found, depth + 1);
    }
}

class PanesAndPanelsSpeechTest : public scenario::ScenarioTest {
protected:
    // Tabs come back in depth-first tree order, and the tests below rely on this when they use
    // indexes 1 and 2 as the second and third panes.
    static QList<QAccessibleInterface*> pageTabs(QWidget* window) {
        QList<QAccessibleInterface*> all;
        collectAll(QAccessible::queryAccessibleInterface(window), all);
        QList<QAccessibleInterface*> tabs;
        for (QAccessibleInterface* element : std::as_const(all))
            if (element->role() == QAccessible::PageTab) tabs << element;
        return tabs;
    }
    // All selected tabs are joined with '|', so two selected tabs read as "A|B" and no selected
    // tab gives an empty string; either case fails a comparison with a single title.
    static QString selectedTab(QWidget* window) {
        QStringList selected;
        for (QAccessibleInterface* tab : pageTabs(window))
            if (tab->state().selected) selected << tab->text(QAccessible::Name);
        return selected.join(QLatin1Char('|'));
    }
};

TEST_F(PanesAndPanelsSpeechTest, ThePreferencePanesArePageTabsNamedAfterThemWithTheShownOneSelected) {
    launch();
    press(Qt::Key_Comma, Qt::ControlModifier);
    QWidget* preferences = QApplication::activeWindow();
    // Ctrl+Comma has to make a different window active, or the lookups below would search the main
    // window.
    ASSERT_NE(preferences, &window());
    QStringList names;
    for (QAccessibleInterface* tab : pageTabs(preferences)) {
        names << tab->text(QAccessible::Name);
        EXPECT_TRUE(tab->actionInterface() && tab->actionInterface()->actionNames().contains(
                                                  QAccessibleActionInterface::pressAction()));
    }
    // The whole tree is printed only when fewer than four tabs are found, to show what the window
    // exposed instead.
    QList<QAccessibleInterface*> all;
    collectAll(QAccessible::queryAccessibleInterface(preferences), all);
    QStringList dump;
    for (QAccessibleInterface* element : all) dump << describe(element);
    ASSERT_GE(names.size(), 4) << dump.join(QLatin1Char('\n')).toStdString();
    // The window is titled after its shown pane, so the selected tab and the first tab must both
    // carry that title when the window opens.
    EXPECT_EQ(selectedTab(preferences), preferences->windowTitle());
    EXPECT_EQ(names.first(), preferences->windowTitle());

    // Switching panes takes effect later, so the test waits for the title to change before it
    // reads the selection.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    testsupport::spinUntil([preferences, &names] { return preferences->windowTitle() == names.at(1); });
    EXPECT_EQ(selectedTab(preferences), names.at(1));

    // Pressed through its action, a tab shows its pane as a click does.
    pageTabs(preferences).at(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    testsupport::spinUntil([preferences, &names] { return preferences->windowTitle() == names.at(2); });
    EXPECT_EQ(selectedTab(preferences), names.at(2));
    // Escape closes the preferences window.
    press(Qt::Key_Escape);
}

TEST_F(PanesAndPanelsSpeechTest, QuickEntryIsANamedDialogThatNeverSaysItsScratchList) {
    // The hot key is stored before launch() so that it is in place when the app starts; the test
    // then presses Space with Control and Alt.
    defaults().setValue(TDShortcutDefaultPrefix + TDQuickEntryHotKeyIdentifier,
                        QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_Space)},
                                    {QStringLiteral("modifierFlags"), 0x100000 | 0x80000}});
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    TDQuickEntryWindow* panel = ordello().quickEntryWindow();
    // The panel may be null or still hidden at first, so both checks are polled and the result is
    // asserted.
    ASSERT_TRUE(testsupport::spinUntil([panel] { return panel && panel->isPanelVisible(); }));
    // Typing a title gives the editor content before its tree is read.
    type(QStringLiteral("Call Ann"));

    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(panel);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("Quick Entry"));
    QList<QAccessibleInterface*> all;
    collectAll(dialog, all);
    QStringList names;
    for (QAccessibleInterface* element : std::as_const(all)) {
        // Joining the name and the description with a space lets one check cover both; "Temp" must
        // appear in neither of them.
        const QString spoken =
            element->text(QAccessible::Name) + QLatin1Char(' ') + element->text(QAccessible::Description);
        EXPECT_FALSE(spoken.contains(QStringLiteral("Temp"))) << describe(element).toStdString();
        names << element->text(QAccessible::Name);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Add to Inbox"))) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Help")));
    EXPECT_TRUE(names.contains(QStringLiteral("Task"))) << "the title's editor";
    press(Qt::Key_Escape);
    // A second Escape is sent only while the panel still shows, so it is never pressed into the
    // window underneath.
    if (panel->isPanelVisible()) press(Qt::Key_Escape);
}

}  // namespace
}  // namespace a11ytest
