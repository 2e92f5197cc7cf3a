// Each window walked with the keyboard alone: Tab visits every control a person can reach once, in
// reading order (top to bottom, then left to right), and comes back round to where it began.
#include "app/gui/hot_key_manager.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "auxiliary/gui/smart_folder_edit_sheet.h"
#include "auxiliary/gui/timer_window.h"
#include "model/group.h"
#include "platform/defaults/user_defaults.h"
#include "tests/scenarios/scenario_test.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace scenario {
namespace {

QString describe(const QWidget* widget) {
    const QString name = widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName();
    return widget->accessibleName().isEmpty() ? name : name + QLatin1Char(':') + widget->accessibleName();
}

// What a screen reader calls each control.
QStringList spokenNames(const QList<QWidget*>& widgets) {
    QStringList names;
    for (QWidget* widget : widgets) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        names << (accessible ? accessible->text(QAccessible::Name) : QString());
    }
    return names;
}

QString describe(const QList<QWidget*>& widgets) {
    QStringList names;
    for (const QWidget* widget : widgets) names << describe(widget);
    return names.join(QLatin1String(" | "));
}

// The main window's controls from the outline (the info pane closed): down to the command bar and the
// bars along the bottom, then round from the top.
const QStringList kMainWindowRound =
    QStringLiteral(
        "Tasks|Complete|Cancel|Begin Timing|Start Today|Tag|Edit|Filter by Title|Archive|"
        "List, Folder and Tag Actions|Lists or Tags|Show Go To|Show Actions Bar|Show Tag Filter|Lists|"
        "Back and Forward|Outline or Cards|Show Completed")
        .split(QLatin1Char('|'));

// The same round walked the other way from its first control.
QStringList backwards(const QStringList& round) {
    QStringList reversed{round.value(0)};
    for (qsizetype index = round.size() - 1; index > 0; --index) reversed << round.at(index);
    return reversed;
}

class FocusOrderScenario : public ScenarioTest {
protected:
    // Tab (Shift+Tab backwards) from the control that has the keyboard round the window until the keyboard
    // is back there: the controls in the order visited. A control met twice before that is a failure.
    QList<QWidget*> tabRound(QWidget* window, bool back = false) {
        QList<QWidget*> visited;
        QWidget* first = focusedWidget();
        if (!first || first->window() != window) {
            ADD_FAILURE() << "the keyboard is not in the window: " << focusedWidgetName().toStdString();
            return visited;
        }
        visited << first;
        for (int step = 0; step < 60; ++step) {
            if (back)
                press(Qt::Key_Backtab, Qt::ShiftModifier);
            else
                press(Qt::Key_Tab);
            QWidget* now = focusedWidget();
            if (now == first) return visited;
            if (!now || now->window() != window) {
                ADD_FAILURE() << "Tab left the window after " << describe(visited).toStdString();
                return visited;
            }
            if (visited.contains(now)) {
                ADD_FAILURE() << describe(now).toStdString()
                              << " came twice before the round closed: " << describe(visited).toStdString();
                return visited;
            }
            visited << now;
        }
        ADD_FAILURE() << "Tab never came back round: " << describe(visited).toStdString();
        return visited;
    }

    // The controls a person can reach with Tab in the window: shown, enabled, taking Tab.
    static QList<QWidget*> tabStops(QWidget* window) {
        QList<QWidget*> stops;
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (widget->window() == window && widget->isVisible() && widget->isEnabled() &&
                (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
                stops << widget;
        return stops;
    }

    // Top to bottom, then left to right; controls whose tops are a few pixels apart share a line.
    static QList<QWidget*> inReadingOrder(QList<QWidget*> widgets) {
        std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
            const QPoint pa = a->mapToGlobal(QPoint(0, 0));
            const QPoint pb = b->mapToGlobal(QPoint(0, 0));
            if (std::abs(pa.y() - pb.y()) > 6) return pa.y() < pb.y();
            return pa.x() < pb.x();
        });
        return widgets;
    }

    // The whole check: every stop once, in reading order from the first.
    void expectReadingOrderRound(QWidget* window, const char* what) {
        SCOPED_TRACE(what);
        const QList<QWidget*> visited = tabRound(window);
        QList<QWidget*> expected = inReadingOrder(tabStops(window));
        // The round starts where the keyboard was; reading order is read round from there.
        const qsizetype start = expected.indexOf(visited.value(0));
        ASSERT_GE(start, 0) << describe(visited.value(0)).toStdString() << " is not a tab stop";
        std::rotate(expected.begin(), expected.begin() + start, expected.end());
        EXPECT_EQ(describe(visited), describe(expected));
    }

    // The window takes the next pane's size before it shows it and gives its first control the keyboard.
    static void waitForPane(QWidget* preferences, const QString& previousTitle) {
        testsupport::spinUntil(
            [preferences, previousTitle] {
                QWidget* focus = QApplication::focusWidget();
                return preferences->windowTitle() != previousTitle && focus && focus->window() == preferences;
            },
            5000);
    }

    // The shown top-level window of the class.
    template <typename Window>
    static Window* shown() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* typed = qobject_cast<Window*>(window); typed && typed->isVisible()) return typed;
        return nullptr;
    }

    void seedErrands() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Post the parcel"));
        });
    }
};

TEST_F(FocusOrderScenario, TheMainWindowIsWalkedInReadingOrderWithTheOutlineAndWithTheCards) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    // Over a selected task Tab edits it (the Edit button's key): Shift+Tab walks the round the other way.
    press(Qt::Key_Down);
    ASSERT_EQ(focusedWidget(), &outline());
    EXPECT_EQ(spokenNames(tabRound(&window(), true)), backwards(kMainWindowRound));
    screenshot(QStringLiteral("main_window_keyboard_focus"));

    // The cards: from the deck, Tab goes through the front card's fields as they are laid out, and on
    // out of the card.
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(focusedWidget() && focusedWidget()->accessibleName() == QStringLiteral("Cards"))
        << focusedWidgetName().toStdString();
    QStringList cardsRound = kMainWindowRound;
    cardsRound.replace(0, QStringLiteral("Cards"));
    for (const char* field : {"Estimate", "Due", "Start", "Notes", "Title"})
        cardsRound.insert(1, QString::fromLatin1(field));
    EXPECT_EQ(spokenNames(tabRound(&window())), cardsRound);
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
}

TEST_F(FocusOrderScenario, GoToTakesTheKeyboardAndTabGoesOnToTheTasksOfTheListTyped) {
    seedErrands();
    launch();
    press(Qt::Key_G, Qt::ControlModifier);
    ASSERT_EQ(focusedWidget()->accessibleName(), QStringLiteral("Go To"));
    type(QStringLiteral("err"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedWidget(), &outline());
    EXPECT_EQ(shownGroup(), QStringLiteral("Errands"));
    // From there the window is walked as ever, backwards over a selected task.
    press(Qt::Key_Down);
    EXPECT_EQ(spokenNames(tabRound(&window(), true)), backwards(kMainWindowRound));
}

TEST_F(FocusOrderScenario, EveryPaneOfThePreferencesIsWalkedInReadingOrderAndCtrlPageDownStepsOn) {
    launch();
    press(Qt::Key_Comma, Qt::ControlModifier);
    QWidget* preferences = QApplication::activeWindow();
    ASSERT_NE(preferences, &window());
    QStringList panes;
    for (int pane = 0; pane < 8; ++pane) {
        const QString title = preferences->windowTitle();
        if (panes.contains(title)) break;
        panes << title;
        // Each pane opens on its first control.
        expectReadingOrderRound(preferences, title.toLatin1().constData());
        press(Qt::Key_PageDown, Qt::ControlModifier);
        waitForPane(preferences, title);
    }
    EXPECT_GE(panes.size(), 4) << "Ctrl+Page Down stepped through "
                               << panes.join(QLatin1String(", ")).toStdString();
    press(Qt::Key_PageUp, Qt::ControlModifier);
    waitForPane(preferences, panes.first());
    EXPECT_EQ(preferences->windowTitle(), panes.last()) << "Ctrl+Page Up steps back round";
    press(Qt::Key_Escape);
}

TEST_F(FocusOrderScenario, TheTimerPanelsButtonsAreReachedWithTabAndPressedWithSpace) {
    seedErrands();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    press(Qt::Key_Down);
    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Begin Timing"));
    TDTimerWindow* panel = shown<TDTimerWindow>();
    ASSERT_TRUE(panel);
    // The desktop's window switching brings the panel forward; Tab enters it.
    QApplication::setActiveWindow(panel);
    settle();
    QTest::keyClick(panel, Qt::Key_Tab);
    settle();
    ASSERT_TRUE(focusedWidget() && focusedWidget()->window() == panel) << focusedWidgetName().toStdString();
    expectReadingOrderRound(panel, "the timer panel");
    screenshot(QStringLiteral("timer_panel_keyboard_focus"));

    // Tab on to the stop button, then Space stops the timer and closes the panel.
    for (int step = 0; step < 6 && focusedWidget()->accessibleName() != QStringLiteral("Stop Timing"); ++step)
        press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidget()->accessibleName(), QStringLiteral("Stop Timing"));
    press(Qt::Key_Space);
    EXPECT_TRUE(testsupport::spinUntil([] { return shown<TDTimerWindow>() == nullptr; }));
}

TEST_F(FocusOrderScenario, QuickEntryGoesFromTheTitleToItsTargetAndBack) {
    defaults().setValue(TDShortcutDefaultPrefix + TDQuickEntryHotKeyIdentifier,
                        QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_Space)},
                                    {QStringLiteral("modifierFlags"), 0x100000 | 0x80000}});
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    TDQuickEntryWindow* panel = ordello().quickEntryWindow();
    ASSERT_TRUE(testsupport::spinUntil([panel] {
        QWidget* focus = QApplication::focusWidget();
        return panel && panel->windowOpacity() == 1.0 && focus && panel->isAncestorOf(focus);
    }));
    // The title being typed keeps Tab for itself (it indents); Escape ends the edit, then Tab walks.
    press(Qt::Key_Escape);
    ASSERT_TRUE(panel->isPanelVisible());
    expectReadingOrderRound(panel, "quick entry");
    for (int step = 0; step < 4 && focusedWidget() != &panel->targetButton(); ++step) press(Qt::Key_Tab);
    EXPECT_EQ(focusedWidget(), &panel->targetButton());
    press(Qt::Key_Escape);
}

TEST_F(FocusOrderScenario, TheSmartFolderSheetIsWalkedInReadingOrder) {
    seedErrands();
    launch();
    chooseFromGroupMenu(QStringLiteral("Errands"), QStringLiteral("New Smart Folder"));
    TDSmartFolderEditSheet* sheet = shown<TDSmartFolderEditSheet>();
    ASSERT_TRUE(sheet);
    expectReadingOrderRound(sheet, "the smart-folder sheet");
    press(Qt::Key_Escape);
}

}  // namespace
}  // namespace scenario
