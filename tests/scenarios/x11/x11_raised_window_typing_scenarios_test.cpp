// Windows the program raises on its own while a person types in the main window, typed through the
// window system at a person's pace: the full sync's question, which comes after the service's check of
// the account, and "Sync finished". Neither takes a key of typing aimed elsewhere, and no key typed on
// after one goes becomes a command.

#include "app/gui/ordello_composition.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "sync/full_sync_window_controller.h"
#include "sync/gui/corvane_sync_preference_pane.h"
#include "sync/gui/full_sync_window.h"
#include "sync/gui/sync_alert_panel.h"
#include "sync/gui/sync_windows.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "tests/scenarios/persons_eye.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/scenarios/x11/x11_sync_scenario.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

using Fault = synctest::LoopbackSyncServer::Fault;

class X11RaisedWindowTypingScenario : public X11SignedInSyncScenario {
protected:
    void SetUp() override {
        X11SignedInSyncScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(launchOnErrandsAfterTheFirstSync());
    }

    // Preferences, Sync, with the keyboard on Full Sync….
    void goToTheFullSyncButton() {
        press(Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(stepToPreferencePane<TDCorvaneSyncPane>(1));
        for (int step = 0; step < 12; ++step) {
            const auto* button = qobject_cast<QPushButton*>(focusedWidget());
            if (button && button->text() == QStringLiteral("Full Sync…")) break;
            press(Qt::Key_Tab);
        }
        const auto* button = qobject_cast<QPushButton*>(focusedWidget());
        ASSERT_TRUE(button && button->text() == QStringLiteral("Full Sync…"));
    }

    // Back in the main window, a new task's title open.
    void startATitleInTheMainWindow() {
        window().activateWindow();
        ASSERT_TRUE(testsupport::spinUntil([this] {
            return QGuiApplication::focusWindow() == window().windowHandle();
        })) << "the main window never got the keyboard back";
        keyboard.tap(XKB_KEY_Return);
        ASSERT_TRUE(testsupport::spinUntil([&] { return outline().editing().isEditing(); }))
            << "Return did not start a new task";
    }

    static TDSyncAlertPanel* shownQuestion() {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<TDSyncAlertPanel*>(shown); panel && panel->isVisible())
                return panel;
        return nullptr;
    }

    TDFullSyncWindow* fullSyncWindow() const { return ordello().syncWindows().fullSyncWindow(); }

    QStringList storedTitles() const {
        QStringList titles;
        for (const StoredTask& task : storedLibrary().tasks) titles << task.title;
        titles.sort();
        return titles;
    }
};

// The question comes while the person types a title in the main window: the rest of the title, the
// Return that ends it, the next task and its title all go on in the main window; the question waits,
// unanswered, with no kind of full sync chosen, until the person goes to it.
TEST_F(X11RaisedWindowTypingScenario, TheFullSyncsQuestionTakesNoKeyTypedInTheMainWindow) {
    ASSERT_NO_FATAL_FAILURE(goToTheFullSyncButton());
    server.injectFault(QStringLiteral("/user"), Fault::of(Fault::Kind::Hold));
    press(Qt::Key_Space);
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, kStateLimit))
        << "premise: the preferences never asked the service about the account";
    ASSERT_NO_FATAL_FAILURE(startATitleInTheMainWindow());
    keyboard.typeAtAPersonsPace(QStringLiteral("buy milk and bread"));
    server.releaseHeldAnswers();

    // The question runs in an event loop of its own: the typing goes on from within it.
    bool asked = false;
    bool questionHadTheKeyboard = false;
    bool questionStayed = false;
    bool askedAgain = false;
    QTimer whenAsked;
    QObject::connect(&whenAsked, &QTimer::timeout, &whenAsked, [&] {
        const QPointer<TDSyncAlertPanel> question = shownQuestion();
        if (!question) return;
        whenAsked.stop();
        asked = true;
        // A question the typed keys would bring on (a second one, after the first was answered) goes
        // unanswered, so that the typing ends.
        QTimer leaveOthers;
        QObject::connect(&leaveOthers, &QTimer::timeout, &leaveOthers, [&] {
            for (QWidget* shown : QApplication::topLevelWidgets())
                if (auto* other = qobject_cast<TDSyncAlertPanel*>(shown);
                    other && other != question && other->isVisible()) {
                    askedAgain = true;
                    other->reject();
                }
        });
        leaveOthers.start(50);
        // The title's end, the next task and its title, a Return each.
        keyboard.typeAtAPersonsPace(QStringLiteral(" return the books\n\ncall mom\n"));
        testsupport::spinUntil([&] { return !outline().editing().isEditing(); }, kStateLimit);
        settle();
        screenshot(QStringLiteral("scenario_x11_full_sync_question_while_typing"));
        questionStayed = question && shownQuestion() == question;
        questionHadTheKeyboard =
            question && (question->isActiveWindow() || question->isAncestorOf(focusedWidget()));
        // The person turns to the question and leaves it.
        if (question) question->reject();
    });
    whenAsked.start(10);
    ASSERT_TRUE(testsupport::spinUntil([&] { return asked && !shownQuestion(); }, kStateLimit))
        << "premise: no full-sync question came";
    settle();
    EXPECT_TRUE(questionStayed) << "a typed key answered the question";
    EXPECT_FALSE(askedAgain) << "a typed key answered the question, and another came";
    EXPECT_FALSE(questionHadTheKeyboard) << "the question took the keyboard from the title";
    ASSERT_FALSE(fullSyncWindow()) << "a typed key started a full sync";
    ASSERT_EQ(quit(), 0);
    EXPECT_EQ(storedTitles(), (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Post letter"),
                                           QStringLiteral("buy milk and bread return the books"),
                                           QStringLiteral("call mom")}));
}

// A full sync answered at once ends the library while the person types; "Sync finished" comes up. The
// person pauses, then types on: the first key may answer "Sync finished", but none of the keys after it
// acts on the outline: no task is completed, moved or made.
TEST_F(X11RaisedWindowTypingScenario, TypingResumedAfterSyncFinishedActsOnNothing) {
    ASSERT_NO_FATAL_FAILURE(goToTheFullSyncButton());
    // The question, asked at once, is answered with Return; the full sync's own check of the account is
    // held while the person starts a title, and answered halfway through it.
    bool answered = false;
    PersonsEye eye;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        TDSyncAlertPanel* question = shownQuestion();
        if (!eye.hasRead(question && question->isAncestorOf(focusedWidget()) ? question : nullptr)) return;
        answer.stop();
        server.injectFault(QStringLiteral("/user"), Fault::of(Fault::Kind::Hold));
        answered = true;
        press(Qt::Key_Return);
    });
    answer.start(10);
    press(Qt::Key_Space);
    ASSERT_TRUE(testsupport::spinUntil([&] { return answered && fullSyncWindow(); }, kStateLimit))
        << "premise: no full-sync question came";
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, kStateLimit));
    ASSERT_NO_FATAL_FAILURE(startATitleInTheMainWindow());
    bool ended = false;
    const QMetaObject::Connection end =
        QObject::connect(&ordello().manager(), &TDLibraryManager::activeLibraryWillChange,
                         &ordello().manager(), [&] { ended = true; });
    keyboard.typeAtAPersonsPace(QStringLiteral("swift wash jokes over the kettle"),
                                [&] { server.releaseHeldAnswers(); });
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            TDFullSyncWindow* shown = fullSyncWindow();
            return shown && shown->isVisible() &&
                   shown->controller().alert().messageText == QStringLiteral("Sync finished");
        },
        kStateLimit))
        << "the full sync did not finish";
    QObject::disconnect(end);
    EXPECT_TRUE(ended) << "the full sync did not end the library";
    // The person pauses, then types on as if the title were still there.
    pauseAsAPerson(1600);
    keyboard.typeAtAPersonsPace(QStringLiteral(" return the books jkl ws\n"));
    pauseAsAPerson(1500);
    settle();
    screenshot(QStringLiteral("scenario_x11_sync_finished_typing_resumed"));
    if (TDFullSyncWindow* shown = fullSyncWindow()) shown->close();
    settle();
    EXPECT_FALSE(outline().editing().isEditing()) << "a key started an editing";
    ASSERT_EQ(quit(), 0);
    const StoredLibrary stored = storedLibrary();
    QStringList errands = stored.titlesIn(QStringLiteral("Errands"));
    // The title typed before the library ended stands at the top, as a new task does.
    ASSERT_EQ(errands.size(), 3) << errands.join(u',').toStdString();
    EXPECT_TRUE(QStringLiteral("swift wash jokes over the kettle").startsWith(errands.takeFirst()));
    EXPECT_EQ(errands, (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Post letter")}))
        << "the keys moved a task";
    for (const StoredTask& task : stored.tasks) {
        EXPECT_TRUE(task.status.isEmpty()) << task.title.toStdString() << " was completed by the keys";
        EXPECT_FALSE(task.title.isEmpty()) << "a key made an empty task";
    }
}

}  // namespace
}  // namespace scenario
