// The timer panel as a screen reader meets it: named buttons that take the keyboard, the timed task's
// title, and the time spent in whole minutes, so that it changes once a minute and not with every second.
#include "auxiliary/gui/timer_window.h"
#include "model/group.h"
#include "tests/accessibility/accessible_tree.h"
#include "tests/scenarios/scenario_test.h"

#include <QApplication>

namespace a11ytest {
namespace {

class TimerSpeechTest : public scenario::ScenarioTest {
protected:
    static TDTimerWindow* shownPanel() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<TDTimerWindow*>(window); panel && panel->isWindowVisible())
                return panel;
        return nullptr;
    }
    static QStringList namesIn(QAccessibleInterface* element) {
        QStringList names;
        for (int index = 0; index < element->childCount(); ++index) {
            QAccessibleInterface* child = element->child(index);
            names << child->text(QAccessible::Name) << namesIn(child);
        }
        return names;
    }
};

TEST_F(TimerSpeechTest, ItsButtonsTaskAndTimeAreReadAndTheTimeInWholeMinutes) {
    seedLibrary([](scenario::LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
    });
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Begin Timing"));
    TDTimerWindow* panel = shownPanel();
    ASSERT_TRUE(panel);

    QStringList buttons;
    for (QAccessibleInterface* element : reachableElements(panel)) {
        EXPECT_TRUE(element->state().focusable) << describe(element).toStdString() << " takes no keyboard";
        if (element->role() == QAccessible::Button || element->role() == QAccessible::CheckBox)
            buttons << element->text(QAccessible::Name);
    }
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Completed"), QStringLiteral("Show in Main Window"),
                                    QStringLiteral("Pause"), QStringLiteral("Stop Timing")}));
    const QStringList names = namesIn(QAccessible::queryAccessibleInterface(panel));
    EXPECT_TRUE(names.contains(QStringLiteral("Buy stamps"))) << names.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Elapsed time: less than a minute")))
        << names.join(QLatin1Char('|')).toStdString();

    // The time is read in whole minutes, so it changes once a minute and never with the seconds.
    const auto elapsed = [panel] {
        return namesIn(QAccessible::queryAccessibleInterface(panel)).filter(QStringLiteral("Elapsed time"));
    };
    advanceClock(125);
    EXPECT_TRUE(testsupport::spinUntil(
        [&elapsed] { return elapsed() == QStringList{QStringLiteral("Elapsed time: 2 minutes")}; }, 5000))
        << elapsed().join(QLatin1Char('|')).toStdString();
    advanceClock(50);
    testsupport::spinUntil([] { return false; }, 1500);
    EXPECT_EQ(elapsed(), QStringList{QStringLiteral("Elapsed time: 2 minutes")});
    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Stop Timing"));
}

}  // namespace
}  // namespace a11ytest
