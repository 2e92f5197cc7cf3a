#include "app/group_tabs.h"
#include "app/gui/main_window.h"
#include "app/main_window_model.h"
#include "platform/defaults/user_defaults.h"
#include "tests/scenarios/scenario_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// A question whose default button destroys something, answered with the keys a person uses on it.
class AlertKeysScenario : public scenario::ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        useMessageBoxes = true;
    }

    QVariant storedSetting(const QString& key) {
        defaults().synchronize();
        return platform::UserDefaults(defaults().filePath()).value(key);
    }

    // Presses `key` on each box while it asks, at most three times; a box still asking after that is
    // ended with its Cancel button, so the scenario goes on. The texts of the boxes, and how many
    // presses they took before closing (-1: they never closed).
    struct Asked {
        QString text;
        QString defaultButton;
        int presses = -1;
    };
    std::optional<Asked> answerWith(int key, const std::function<void()>& open) {
        std::optional<Asked> asked;
        QTimer answer;
        int presses = 0;
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isAncestorOf(focusedWidget())) return;
            if (!asked)
                asked = Asked{box->text(), box->defaultButton() ? box->defaultButton()->text() : QString()};
            if (presses == 3) {
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("Cancel")) button->click();
                return;
            }
            ++presses;
            press(key);
        });
        answer.start(10);
        open();
        answer.stop();
        if (asked && presses < 3) asked->presses = presses;
        return asked;
    }
};

// Escape cancels "Reset preferences?" while Reset stays the default button: the preferences and the
// tabs stay as they were.
TEST_F(AlertKeysScenario, EscapeCancelsResettingThePreferences) {
    defaults().setValue(QStringLiteral("predictTags"), false);
    launch();
    press(Qt::Key_T, Qt::ControlModifier);
    press(Qt::Key_Comma, Qt::ControlModifier);
    tabToControl(QStringLiteral("resetPreferences"));
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("resetPreferences"));

    const std::optional<Asked> asked = answerWith(Qt::Key_Escape, [this] { press(Qt::Key_Space); });
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text, QStringLiteral("Reset preferences?"));
    EXPECT_EQ(asked->defaultButton, QStringLiteral("Reset"));
    EXPECT_EQ(asked->presses, 1) << "one Escape closes the question";
    EXPECT_EQ(storedSetting(QStringLiteral("predictTags")), QVariant(false));
    EXPECT_EQ(window().model().tabs().numberOfTabs(), 2) << "the tabs stay";
    quit();
}

// The same Escape on "Archive List?", whose default would cancel the list's open tasks.
TEST_F(AlertKeysScenario, EscapeCancelsArchivingAListWithOpenTasks) {
    seedLibrary([](scenario::LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
    });
    launch();
    // The rows without the selection, which the right click moves.
    const auto rowsShown = [this] {
        return sourceListRows().replaceInStrings(QStringLiteral(" [x]"), QString());
    };
    const QStringList rows = rowsShown();
    const std::optional<Asked> asked = answerWith(Qt::Key_Escape, [this] {
        chooseFromGroupMenu(QStringLiteral("Errands"), QStringLiteral("Archive List"));
    });
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->text, QStringLiteral("Archive List?"));
    EXPECT_EQ(asked->defaultButton, QStringLiteral("Archive List"));
    EXPECT_EQ(asked->presses, 1) << "one Escape closes the question";
    EXPECT_EQ(rowsShown(), rows) << "the list stays where it was";
    quit();
    EXPECT_EQ(storedLibrary().task(QStringLiteral("Buy stamps")).value_or(scenario::StoredTask()).status,
              QString())
        << "its task is still open";
}

}  // namespace
