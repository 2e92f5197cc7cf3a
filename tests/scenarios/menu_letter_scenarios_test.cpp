/*
 * Checks that Alt with a letter underlined in a menu-bar title opens that menu, both from the task
 * list and while a task's title is edited, and that none of these keys reorders the Errands list,
 * in the view or in the store. menuWithLetter finds the menu from the '&' mark in each bar title.
 * expectLetterOpensItsMenu presses Alt with the letter, checks that the menu is showing, then
 * closes it and any other popup, so the next letter starts from the same window state.
 */
#include "tests/scenarios/scenario_test.h"

#include "app/gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace scenario {
namespace {

class MenuLetterScenario : public ScenarioTest {
protected:
    // The menu of the bar whose title has the letter underlined.
    QMenu* menuWithLetter(QChar letter) const {
        for (QAction* title : window().menuBar()->actions()) {
            const QString text = title->text();
            // Only the first '&' in a title is read. The character after it is compared
            // lower-cased, so a title "Ab&C" matches the letter 'c'.
            const qsizetype mark = text.indexOf(QLatin1Char('&'));
            if (mark >= 0 && text.at(mark + 1).toLower() == letter) return title->menu();
        }
        return nullptr;
    }

    // Alt with the letter opens its menu, which is then closed again.
    void expectLetterOpensItsMenu(QChar letter, const char* where) {
        QMenu* menu = menuWithLetter(letter);
        ASSERT_TRUE(menu) << "no menu has the letter " << letter.toLatin1();
        // Qt's letter key codes are consecutive, so 'w' gives Key_A + 22, which is Key_W. The
        // letters passed here are always lower case.
        press(Qt::Key_A + (letter.unicode() - 'a'), Qt::AltModifier);
        EXPECT_TRUE(menu->isVisible()) << "Alt+" << letter.toLatin1() << " from " << where;
        menu->close();
        // Closing the menu alone can leave another popup active, and that popup would take the
        // next Alt key.
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        settle();
    }

    static void seedErrands(LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        for (const QString& title :
             {QStringLiteral("Post letter"), QStringLiteral("Bank"), QStringLiteral("Buy stamps")})
            seed.task(errands, title);
    }

    // The seeded order of Errands. No Alt letter may change it.
    const QStringList m_order{QStringLiteral("Post letter"), QStringLiteral("Bank"),
                              QStringLiteral("Buy stamps")};
};

TEST_F(MenuLetterScenario, AltWithAMenusLetterOpensItFromTheTaskListAndMovesNoTask) {
    seedLibrary(seedErrands);
    launch();
    clickGroup(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));

    for (const char letter : {'v', 'l', 'w', 'h', 'f', 'e'}) {
        // Clicking the task again before each letter puts the keyboard back on the task list after
        // the last menu closed.
        click(QStringLiteral("Buy stamps"));
        expectLetterOpensItsMenu(QLatin1Char(letter), "the task list");
    }
    EXPECT_EQ(shownTasks(), m_order);
    EXPECT_EQ(shownGroup(), QStringLiteral("Errands"));
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")), m_order);

    // The moves that had those letters have keys of their own.
    click(QStringLiteral("Buy stamps"));
    // After Alt+Shift+W, "Buy stamps" is first in the store; after Alt+Shift+S, the seeded order
    // is back.
    press(Qt::Key_W, Qt::AltModifier | Qt::ShiftModifier);
    waitForSave();
    EXPECT_EQ(
        storedLibrary().titlesIn(QStringLiteral("Errands")),
        (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Post letter"), QStringLiteral("Bank")}));
    press(Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier);
    waitForSave();
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")), m_order);
}

TEST_F(MenuLetterScenario, AltWithAMenusLetterOpensItWhileATitleIsEdited) {
    seedLibrary(seedErrands);
    launch();
    clickGroup(QStringLiteral("Errands"));
    click(QStringLiteral("Bank"));
    press(Qt::Key_E, Qt::ControlModifier);
    // If Ctrl+E left the focus on the task list, the letters below would only test the list again.
    ASSERT_NE(focusedWidgetName(), QStringLiteral("TDTasksView")) << "no title is edited";
    for (const char letter : {'v', 'l', 'w', 'h'}) expectLetterOpensItsMenu(QLatin1Char(letter), "a title");
    press(Qt::Key_Escape);
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")), m_order);
}

}  // namespace
}  // namespace scenario
