#include "app/desktop_requests.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/support_window.h"
#include "model/task.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/support/standard_error_capture.h"

#include <QApplication>
#include <QLabel>

namespace scenario {
namespace {

void seedWork(LibrarySeed& seed) {
    TDGroup* work = seed.folder(QStringLiteral("Work"));
    TDGroup* reports = seed.list(QStringLiteral("Reports"), work);
    seed.task(reports, QStringLiteral("Draft"));
    TDTask* stamps = seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
    TDTask* server = seed.task(seed.list(QStringLiteral("Servers")), QStringLiteral("Check the server"));
    stamps->setNotesString(QStringLiteral("Ask about ordello:///Work/Reports"));
    server->setNotesString(QStringLiteral("ssh://host.example"));
}

class LinkScenario : public ScenarioTest {};

TEST_F(LinkScenario, ALinkFromAnotherProgramShowsItsListAndAPostLinkAddsATaskThatUndoes) {
    seedLibrary(seedWork);
    launch();
    // As a link handed over by a later `xdg-open` process arrives.
    ordello().requests().open({QStringLiteral("ordello:///work/REPORTS")});
    settle();
    EXPECT_EQ(shownGroup(), QStringLiteral("Reports"));
    EXPECT_EQ(shownTasks(), QStringList{QStringLiteral("Draft")});

    ordello().requests().open(
        {QStringLiteral("ordello:///Work/Reports/tasks?method=post&title=Call+Ann&priority=3")});
    settle();
    waitForSave();
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Reports")),
              (QStringList{QStringLiteral("Call Ann"), QStringLiteral("Draft")}));
    EXPECT_EQ(shownTasks(), (QStringList{QStringLiteral("Call Ann"), QStringLiteral("Draft")}));

    press(Qt::Key_Z, Qt::ControlModifier);
    waitForSave();
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Reports")), QStringList{QStringLiteral("Draft")});
}

TEST_F(LinkScenario, AnOrdelloLinkInANoteOpensInsideOrdello) {
    seedLibrary(seedWork);
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    click(QStringLiteral("Buy stamps"));
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(shownGroup(), QStringLiteral("Reports"));
    EXPECT_TRUE(workspace.opened.isEmpty()) << "nothing went to the desktop";
    EXPECT_TRUE(prompter.shown.isEmpty()) << "Ordello's own link needs no question";
}

TEST_F(LinkScenario, ALinkThatCouldRunSomethingOpensOnlyAfterTheQuestion) {
    seedLibrary(seedWork);
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Servers"));
    click(QStringLiteral("Check the server"));
    press(Qt::Key_Return, Qt::ControlModifier);  // answered with the default, Cancel
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown.first().informativeText.contains(QStringLiteral("ssh://host.example")));
    EXPECT_TRUE(workspace.opened.isEmpty());

    prompter.answers = {1};  // Open
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl(QStringLiteral("ssh://host.example"))});
}

// F1 opens the help page with the desktop's browser; where the desktop has none, an alert says so and
// names the page's file.
TEST_F(LinkScenario, HelpThatNoProgramOpensIsNamedInAnAlert) {
    seedLibrary(seedWork);
    launch();
    press(Qt::Key_F1);
    ASSERT_EQ(workspace.opened.size(), 1);
    const QString page = workspace.opened.first().toLocalFile();
    EXPECT_TRUE(page.endsWith(QStringLiteral("/help/index.html"))) << page.toStdString();
    EXPECT_TRUE(prompter.shown.isEmpty());

    workspace.opensNothing = true;
    press(Qt::Key_F1);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("The help could not be opened"));
    EXPECT_TRUE(prompter.shown.first().informativeText.contains(page))
        << prompter.shown.first().informativeText.toStdString();
}

TEST_F(LinkScenario, ASupportLinkAndTheMenuOpenContactSupportAfterLoggingCalendarSync) {
    seedLibrary(seedWork);
    launch();
    const auto supportWindow = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TDSupportWindow*>(top); window && window->isVisible())
                return window;
        return static_cast<TDSupportWindow*>(nullptr);
    };
    {
        testsupport::StandardErrorCapture log;
        ordello().requests().open({QStringLiteral("x-com-vantorel-ordello-support://help@example.org")});
        settle();
        EXPECT_TRUE(log.text().contains(QStringLiteral("Calendar syncing: OFF")));
    }
    TDSupportWindow* window = supportWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->recipient(), QStringLiteral("help@example.org"));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("help@example.org")));
    auto* to = window->findChild<QLabel*>(QStringLiteral("recipient"));
    ASSERT_NE(to, nullptr);
    EXPECT_TRUE(to->isVisible());
    EXPECT_EQ(to->text(), QStringLiteral("To: help@example.org"));
    screenshot(QStringLiteral("contact_support_from_link"));
    window->close();
    settle();

    // The Help menu's item takes the same steps, addressed to the maker's support.
    testsupport::StandardErrorCapture log;
    chooseMenuItem(QStringLiteral("Help"), QStringLiteral("Contact Support…"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Calendar syncing: OFF")));
    window = supportWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->recipient(), QString());
    EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("recipient"))->isVisible());
    window->close();
}

}  // namespace
}  // namespace scenario
