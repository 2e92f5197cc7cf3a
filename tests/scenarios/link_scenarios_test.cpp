#include "app/desktop_requests.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/support_window.h"
#include "model/task.h"
#include "platform/desktop/desktop_workspace.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/support/standard_error_capture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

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

// A link in a note is read as its text is written, as one another program hands over: a "%" that
// starts no escape spoils only its own value, and an escaped "/" stays inside its title. A link pasted
// from a web page is a note's link under other words; an address typed is a link of its own.
TEST_F(LinkScenario, ALinkInANoteIsReadAsWrittenLikeOneFromAnotherProgram) {
    const struct {
        const char* link;
        bool underWords;
        const char* list;  // where the task lands
        const char* title;
        const char* notes;  // what it keeps as notes
    } cases[] = {
        {"ordello:///Reports/tasks?method=POST&title=Pay+the+bill&notes=10%", true, "Reports", "Pay the bill",
         ""},
        {"ordello:///Reports/tasks?method=POST&title=Half&notes=50%25+done", false, "Reports", "Half",
         "50% done"},
        {"ordello:///Home%2FGarden/tasks?method=POST&title=Rake+leaves", false, "Home/Garden", "Rake leaves",
         ""},
        {"ordello:///Home%2FGarden/tasks?method=POST&title=Mow", true, "Home/Garden", "Mow", ""},
    };
    seedLibrary([&cases](LibrarySeed& seed) {
        seed.list(QStringLiteral("Reports"));
        seed.list(QStringLiteral("Home/Garden"));
        TDGroup* links = seed.list(QStringLiteral("Links"));
        for (const auto& c : cases) {
            TDTask* task = seed.task(links, QStringLiteral("Open ") + QString::fromUtf8(c.title));
            if (!c.underWords) {
                task->setNotesString(QString::fromUtf8(c.link));
                continue;
            }
            QTextDocument note;
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(QString::fromUtf8(c.link));
            QTextCursor(&note).insertText(QStringLiteral("the form"), link);
            task->setAttributedNotes(&note);
        }
    });
    launch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        chooseGroupFromKeyboard(QStringLiteral("Links"));
        click(QStringLiteral("Open ") + QString::fromUtf8(c.title));
        press(Qt::Key_Return, Qt::ControlModifier);
        settle();
        waitForSave();
        const std::optional<StoredTask> made = storedLibrary().task(QString::fromUtf8(c.title));
        ASSERT_TRUE(made) << "no task was made";
        EXPECT_EQ(made->list, QString::fromUtf8(c.list));
        EXPECT_EQ(made->notes, QString::fromUtf8(c.notes));
    }
}

// A link clicked in a note being edited opens as one clicked in the list: Ordello's own read off its text,
// one that could run something only after the question.
TEST_F(LinkScenario, ALinkClickedInANoteBeingEditedOpensAsFromTheList) {
    const QString own = QStringLiteral("ordello:///Reports/tasks?method=POST&title=Pay+the+bill&notes=10%");
    const QString risky = QStringLiteral("ssh://host.example");
    seedLibrary([&](LibrarySeed& seed) {
        seed.list(QStringLiteral("Reports"));
        TDGroup* links = seed.list(QStringLiteral("Links"));
        for (const QString& href : {own, risky}) {
            QTextDocument note;
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(href);
            QTextCursor(&note).insertText(QStringLiteral("the form"), link);
            seed.task(links, QStringLiteral("Open ") + href.left(5))->setAttributedNotes(&note);
        }
    });
    launch();
    for (const QString& href : {own, risky}) {
        SCOPED_TRACE(href.toStdString());
        chooseGroupFromKeyboard(QStringLiteral("Links"));
        click(QStringLiteral("Open ") + href.left(5));
        press(Qt::Key_Apostrophe, Qt::ControlModifier);
        auto* editor = qobject_cast<QTextEdit*>(focusedWidget());
        ASSERT_TRUE(editor) << "Edit Note did not open the note: " << focusedWidgetName().toStdString();
        QTextCursor onTheLink(editor->document());
        onTheLink.setPosition(3);
        const QPoint at = editor->cursorRect(onTheLink).center();
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    waitForSave();
    const std::optional<StoredTask> made = storedLibrary().task(QStringLiteral("Pay the bill"));
    ASSERT_TRUE(made) << "the own link made no task";
    EXPECT_EQ(made->list, QStringLiteral("Reports"));
    EXPECT_EQ(made->notes, QString()) << "a value with a lone % is left out";
    ASSERT_EQ(prompter.shown.size(), 1) << "the link that could run something was not asked about";
    EXPECT_TRUE(workspace.opened.isEmpty()) << "a link went to the desktop";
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

// A desktop whose opener, xdg-open, exists but finds no browser tells so only by its exit status, after
// it has started: F1 then shows the same alert. Through the desktop's own workspace, with an opener that
// notes the link and ends as told.
TEST_F(LinkScenario, HelpThatTheDesktopsOpenerFailsToOpenIsNamedInAnAlert) {
    seedLibrary(seedWork);
    launch();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString links = folder.filePath(QStringLiteral("links"));
    const QByteArray path = qgetenv("PATH");
    platform::DesktopWorkspace desktop;
    platform::Workspace::setShared(&desktop);
    const auto restore = qScopeGuard([this, &path] {
        platform::Workspace::setShared(&workspace);
        qputenv("PATH", path);
    });

    // An opener that opens, then one that finds no program: only the second is told of. Each one is
    // a file of its own, as the first may still be starting when the second is asked.
    for (const int status : {0, 3}) {
        const QString openerFolder = folder.filePath(QString::number(status));
        ASSERT_TRUE(QDir().mkpath(openerFolder));
        QFile script(QDir(openerFolder).filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nexit %2\n").arg(links).arg(status).toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        qputenv("PATH", QFile::encodeName(openerFolder) + ':' + path);
        press(Qt::Key_F1);
    }
    ASSERT_TRUE(testsupport::spinUntil([this] { return !prompter.shown.isEmpty(); }, 20000))
        << "no alert after the opener failed";
    // The opener that opens may still be starting when the one that fails has been told of.
    QStringList pages;
    testsupport::spinUntil(
        [&] {
            QFile opened(links);
            if (opened.open(QIODevice::ReadOnly))
                pages = QString::fromUtf8(opened.readAll()).split(u'\n', Qt::SkipEmptyParts);
            return pages.size() >= 2;
        },
        20000);
    ASSERT_EQ(pages.size(), 2) << "both presses reached the opener";
    const QString page = QUrl(pages.last()).toLocalFile();
    EXPECT_TRUE(page.endsWith(QStringLiteral("/help/index.html"))) << page.toStdString();
    ASSERT_EQ(prompter.shown.size(), 1) << "the opener that opened is not told of";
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
