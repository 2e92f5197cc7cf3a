// Moving between tabs from the keyboard, as the desktop's tabbed programs do it.

#include "app/gui/main_window.h"
#include "app/gui/tag_button.h"
#include "app/gui/tag_filter_view.h"
#include "model/tag.h"
#include "model/task.h"
#include "tests/scenarios/scenario_test.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

class TabKeysScenario : public scenario::ScenarioTest {
protected:
    // Returns the first item of the menu whose menu-bar title matches, or null, which the tests
    // guard with ASSERT before using it.
    QAction* menuItem(const QString& menuTitle, const QString& itemTitle) {
        for (QAction* menu : window().menuBar()->actions()) {
            // Skips menu-bar entries without a submenu, and removes '&' mnemonic markers only from
            // the menu title, so "&Window" matches "Window"; item titles are compared as they
            // stand.
            if (!menu->menu() || QString(menu->text()).remove(QLatin1Char('&')) != menuTitle) continue;
            for (QAction* item : menu->menu()->actions())
                if (item->text() == itemTitle) return item;
        }
        return nullptr;
    }
    // The capsule of the tag filter bar a person sees with that title.
    TDTagButton* capsule(const QString& title) const {
        // Counts only buttons whose direct parent is a tag filter view and that are visible
        // relative to the window, so tag buttons elsewhere or hidden ones never match; the first
        // match wins.
        for (TDTagButton* button : window().findChildren<TDTagButton*>())
            if (qobject_cast<TDTagFilterView*>(button->parentWidget()) && button->isVisibleTo(&window()) &&
                button->text() == title)
                return button;
        return nullptr;
    }
};

// With one tab the next and previous actions are disabled and Ctrl+PageDown changes nothing; once
// a second tab exists, both keys move between the two tabs and wrap at the end.
TEST_F(TabKeysScenario, CtrlPageDownAndUpMoveBetweenTabsWhichNeedASecondTab) {
    seedLibrary([](scenario::LibrarySeed& seed) {
        seed.list(QStringLiteral("Errands"));
        seed.list(QStringLiteral("Garden"));
    });
    launch();
    clickGroup(QStringLiteral("Errands"));
    QAction* next = menuItem(QStringLiteral("Window"), QStringLiteral("Select Next Tab"));
    QAction* previous = menuItem(QStringLiteral("Window"), QStringLiteral("Select Previous Tab"));
    // Both actions must exist before their enabled state is read; a missing one would otherwise be
    // dereferenced.
    ASSERT_TRUE(next && previous);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(previous->isEnabled());
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(shownGroup(), QStringLiteral("Errands")) << "one tab: nothing to move to";

    // Ctrl-click opens Garden in a second tab.
    clickGroup(QStringLiteral("Garden"), Qt::ControlModifier);
    EXPECT_EQ(shownGroup(), QStringLiteral("Garden"));
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());
    // The shortcut is checked on the action itself, so the key presses below go through the menu
    // item and not through some other handler.
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_PageDown));

    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(shownGroup(), QStringLiteral("Errands"));
    // After a switch the keyboard focus lands in the task outline, so keys pressed next act on the
    // shown tab's tasks.
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(shownGroup(), QStringLiteral("Garden"));
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(shownGroup(), QStringLiteral("Errands")) << "past the last tab it wraps to the first";
}

// Leaving a tab and coming back to it finds the list as it was left, filtered by the tag chosen there.
TEST_F(TabKeysScenario, ATabKeepsTheTagChosenInItsFilterBar) {
    seedLibrary([](scenario::LibrarySeed& seed) {
        TDGroup* work = seed.list(QStringLiteral("Work"));
        TDTag* blue = seed.tag(QStringLiteral("blue"));
        // Eleven tasks, of which only tasks 3 and 7 carry "blue", so filtering by blue leaves 2 of
        // 11; that is the status text expected below.
        for (int i = 1; i <= 11; ++i) {
            TDTask* task = seed.task(work, QStringLiteral("Task %1").arg(i));
            if (i == 3 || i == 7) task->addTags({blue});
        }
        seed.task(seed.list(QStringLiteral("Home")), QStringLiteral("Sweep"));
    });
    launch();
    clickGroup(QStringLiteral("Work"));
    clickGroup(QStringLiteral("Home"), Qt::ControlModifier);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(shownGroup(), QStringLiteral("Work"));
    // The filter bar is opened only after returning to Work, so its blue capsule belongs to that
    // tab.
    chooseMenuItem(QStringLiteral("View"), QStringLiteral("Show Tag Filter"));
    TDTagButton* blue = capsule(QStringLiteral("blue"));
    ASSERT_TRUE(blue);
    QTest::mouseClick(blue, Qt::LeftButton);
    // Lets the click's filtering finish before the shown rows and the status text are read.
    settle();
    const QStringList filtered{QStringLiteral("Task 3 /blue"), QStringLiteral("Task 7 /blue")};
    ASSERT_EQ(shownTasks(), filtered);
    ASSERT_EQ(window().statusText(), QStringLiteral("2 of 11 actions"));

    press(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(shownGroup(), QStringLiteral("Home"));
    press(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_EQ(shownGroup(), QStringLiteral("Work"));
    EXPECT_EQ(shownTasks(), filtered);
    EXPECT_EQ(window().statusText(), QStringLiteral("2 of 11 actions"));
    // The capsule is looked up again rather than reusing the earlier pointer, so the check reads
    // whichever button the bar shows after the switch back.
    blue = capsule(QStringLiteral("blue"));
    ASSERT_TRUE(blue);
    EXPECT_TRUE(blue->isChecked()) << "the tag no longer reads as chosen";
    screenshot(QStringLiteral("tab_keeps_its_tag_filter"));
}

}  // namespace
