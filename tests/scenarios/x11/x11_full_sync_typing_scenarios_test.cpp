// A title typed while a full sync, started from the preferences, ends the library and opens the merged
// one, typed through the window system as a person's keys come: what was typed before the end is stored
// whole, and no key of the rest acts on the outline or answers the full sync's window.

#include "app/gui/ordello_composition.h"
#include "model/library.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "sync/full_sync_window_controller.h"
#include "sync/gui/corvane_sync_preference_pane.h"
#include "sync/gui/full_sync_window.h"
#include "sync/gui/sync_alert_panel.h"
#include "sync/gui/sync_windows.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/tasks_controller.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/scenarios/x11/x11_sync_scenario.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

using Fault = synctest::LoopbackSyncServer::Fault;

class X11FullSyncTypingScenario : public X11SignedInSyncScenario {
protected:
    void SetUp() override {
        X11SignedInSyncScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(launchOnErrandsAfterTheFirstSync());
        // The library's end and the next one's showing, as the manager tells them when they happen: a
        // look between two keys would miss an end and a showing that both fell between them.
        TDLibraryManager* manager = &ordello().manager();
        QObject::connect(manager, &TDLibraryManager::activeLibraryWillChange, &libraryNews,
                         [this] { libraryEnded = true; });
        QObject::connect(manager, &TDLibraryManager::libraryDidLoad, &libraryNews, [this](TDLibrary*) {
            if (libraryEnded) libraryShownAgain = true;
        });
        QObject::connect(manager, &TDLibraryManager::activeLibraryDidChange, &libraryNews,
                         [this](TDLibrary* library) {
                             if (libraryEnded && library) libraryShownAgain = true;
                         });
    }

    // Preferences, Sync, Full Sync…: the question is answered with Return (a merge) once `beforeAnswer`
    // has run; the full sync's window then shows its progress over the preferences.
    void startAFullSyncFromThePreferences(const std::function<void()>& beforeAnswer) {
        press(Qt::Key_Comma, Qt::ControlModifier);
        auto* pane = stepToPreferencePane<TDCorvaneSyncPane>(1);
        ASSERT_TRUE(pane);
        for (int step = 0; step < 12; ++step) {
            const auto* button = qobject_cast<QPushButton*>(focusedWidget());
            if (button && button->text() == QStringLiteral("Full Sync…")) break;
            press(Qt::Key_Tab);
        }
        const auto* button = qobject_cast<QPushButton*>(focusedWidget());
        ASSERT_TRUE(button && button->text() == QStringLiteral("Full Sync…"));
        bool answered = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            auto* question = qobject_cast<TDSyncAlertPanel*>(QApplication::activeModalWidget());
            if (!question || !question->isVisible()) return;
            if (!question->isAncestorOf(focusedWidget())) {
                question->activateWindow();
                return;
            }
            answer.stop();
            beforeAnswer();
            answered = true;
            press(Qt::Key_Return);
        });
        answer.start(10);
        press(Qt::Key_Space);
        ASSERT_TRUE(testsupport::spinUntil([&] { return answered; }, 20000)) << "no full-sync question came";
        ASSERT_TRUE(testsupport::spinUntil([&] { return fullSyncWindow() != nullptr; }, 5000));
    }

    TDFullSyncWindow* fullSyncWindow() const { return ordello().syncWindows().fullSyncWindow(); }

    bool fullSyncFinished() const {
        TDFullSyncWindow* shown = fullSyncWindow();
        return shown && shown->isVisible() &&
               shown->controller().alert().messageText == QStringLiteral("Sync finished");
    }

    // For a failure: where the full sync stands.
    std::string fullSyncState() const {
        TDFullSyncWindow* shown = fullSyncWindow();
        return (shown ? "the window shows \"" + shown->controller().alert().messageText.toStdString() +
                            "\", progress \"" + shown->progressLabel().text().toStdString() + "\""
                      : std::string("no window")) +
               (ordello().manager().library() ? ", the library is open, " : ", no library, ") +
               std::to_string(server.heldAnswerCount()) + " answers held";
    }

    // Back in the main window, which takes the X server's keyboard again.
    void backToTheMainWindow() {
        window().activateWindow();
        ASSERT_TRUE(testsupport::spinUntil(
            [this] { return QGuiApplication::focusWindow() == window().windowHandle(); }, 5000))
            << "the main window never got the keyboard back";
    }

    // The first part of a text typed at a person's pace; then the held answer goes, and the typing goes
    // on without a pause through the library's end until the merged library shows, and for a few keys
    // more. Until the end, what the editor holds is noted after each key. What was typed.
    QString typeAcrossTheFullSyncsEnd(const QString& first, const QString& then, const QString& last) {
        keyboard.typeAtAPersonsPace(first, {}, [this] { noteTheEditedText(); });
        server.releaseHeldAnswers();
        QString typed = first + keyboard.typeAtAPersonsPaceUntil(then, [this] {
            noteTheEditedText();
            return libraryShownAgain;
        });
        if (!libraryShownAgain) return typed;
        keyboard.typeAtAPersonsPace(last);
        return typed + last;
    }

    void noteTheEditedText() {
        if (libraryEnded) return;
        if (const TDTasksViewTextView* editor = outline().editing().currentEditor())
            titleBeforeTheEnd = editor->editedText();
        if (outline().notes().isEditing()) noteBeforeTheEnd = outline().notes().editor()->toPlainText();
    }

    // Only what the person asked for: the two tasks stand open in Errands in their order, untouched,
    // with the `typed` title beside them when there is one.
    void expectErrandsUntouched(const StoredLibrary& stored, const QString& typed) {
        const QStringList seeded{QStringLiteral("Buy stamps"), QStringLiteral("Post letter")};
        QStringList expected = seeded;
        if (!typed.isEmpty()) expected << typed;
        QStringList errands = stored.titlesIn(QStringLiteral("Errands"));
        EXPECT_EQ(errands.size(), expected.size()) << errands.join(u',').toStdString();
        errands.removeAll(typed);
        EXPECT_EQ(errands, seeded) << "the keys moved a task";
        QStringList all;
        for (const StoredTask& task : stored.tasks) {
            all << task.title;
            EXPECT_TRUE(task.status.isEmpty()) << task.title.toStdString() << " was completed by the keys";
            EXPECT_TRUE(task.parent.isEmpty()) << task.title.toStdString() << " was moved under another";
            EXPECT_TRUE(task.notes.isEmpty()) << task.title.toStdString() << " was given a note";
        }
        EXPECT_EQ(all.size(), expected.size()) << all.join(u',').toStdString();
    }

    QObject libraryNews;
    bool libraryEnded = false;
    bool libraryShownAgain = false;
    QString titleBeforeTheEnd;
    QString noteBeforeTheEnd;
};

// The service holds its check of the account while the person goes back to the main window and starts
// a title; halfway through, it answers, and the full sync ends the library and opens the merged one while
// the keys go on. What the editor held at the end is stored whole; the rest of the keys, the last Return
// among them, do nothing; "Sync finished" waits for a key aimed at it.
TEST_F(X11FullSyncTypingScenario, ATitleTypedAcrossAFullSyncIsStoredAsTypedAndTheRestOfTheKeysDoNothing) {
    ASSERT_NO_FATAL_FAILURE(startAFullSyncFromThePreferences(
        [&] { server.injectFault(QStringLiteral("/user"), Fault::of(Fault::Kind::Hold)); }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, 20000))
        << "the full sync never asked the service about the account";
    ASSERT_NO_FATAL_FAILURE(backToTheMainWindow());
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline().editing().isEditing(); }, 5000))
        << "Return did not start a new task";

    const QString title =
        typeAcrossTheFullSyncsEnd(QStringLiteral("swift wash jokes over the kettle"),
                                  QStringLiteral(" while the full sync runs"), QStringLiteral(" jkl ws"));
    ASSERT_TRUE(libraryShownAgain) << "the merged library did not show while the title was typed: "
                                   << fullSyncState();
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return fullSyncFinished(); }, 60000))
        << "the full sync did not finish: " << fullSyncState();
    // The person stops typing and looks.
    pauseAsAPerson(1500);
    settle();
    screenshot(QStringLiteral("scenario_x11_full_sync_typing_finished"));
    ASSERT_FALSE(titleBeforeTheEnd.isEmpty()) << "nothing was typed before the library ended";
    ASSERT_TRUE(fullSyncFinished()) << "a typed key answered the full sync's window";
    EXPECT_TRUE(fullSyncWindow()->isAncestorOf(focusedWidget()))
        << "the finished window does not hold the keyboard; focus: " << focusedWidgetName().toStdString();
    const QPointer<TDFullSyncWindow> finished = fullSyncWindow();
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !finished || !finished->isVisible(); }, 5000))
        << "Return aimed at the finished window did not close it";
    settle();
    ASSERT_EQ(quit(), 0);

    const StoredLibrary stored = storedLibrary();
    QString typed;
    for (const StoredTask& task : stored.tasks)
        if (task.title != QLatin1String("Buy stamps") && task.title != QLatin1String("Post letter"))
            typed = task.title;
    EXPECT_TRUE(typed.startsWith(titleBeforeTheEnd.trimmed()) && title.startsWith(typed) && !typed.isEmpty())
        << "stored \"" << typed.toStdString() << "\", the editor held \"" << titleBeforeTheEnd.toStdString()
        << "\" at the end";
    expectErrandsUntouched(stored, typed);
}

// As the title above, a note typed in the outline across the full sync's end of the library: what the
// notes editor held at the end is the task's note in the merged library.
TEST_F(X11FullSyncTypingScenario, ANoteTypedAcrossAFullSyncIsStoredAsTyped) {
    ASSERT_NO_FATAL_FAILURE(startAFullSyncFromThePreferences(
        [&] { server.injectFault(QStringLiteral("/user"), Fault::of(Fault::Kind::Hold)); }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, 20000))
        << "the full sync never asked the service about the account";
    ASSERT_NO_FATAL_FAILURE(backToTheMainWindow());
    keyboard.tap(XKB_KEY_Down);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const QList<TDTask*> selected = outline().tasksController().selection();
            return selected.size() == 1 && selected.first()->title() == QLatin1String("Buy stamps");
        },
        5000))
        << "Down did not select the first task";
    keyboard.tap(XKB_KEY_apostrophe, {XKB_KEY_Control_L});
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline().notes().isEditing(); }, 5000))
        << "Edit Note did not open the task's note";

    const QString note =
        typeAcrossTheFullSyncsEnd(QStringLiteral("a note typed over the kettle"),
                                  QStringLiteral(" while the full sync runs"), QStringLiteral(" jkl ws"));
    ASSERT_TRUE(libraryShownAgain) << "the merged library did not show while the note was typed: "
                                   << fullSyncState();
    keyboard.tap(XKB_KEY_Escape);
    ASSERT_TRUE(testsupport::spinUntil([&] { return fullSyncFinished(); }, 60000))
        << "the full sync did not finish: " << fullSyncState();
    pauseAsAPerson(1500);
    settle();
    ASSERT_FALSE(noteBeforeTheEnd.isEmpty()) << "nothing was typed before the library ended";
    ASSERT_TRUE(fullSyncFinished()) << "a typed key answered the full sync's window";
    const QPointer<TDFullSyncWindow> finished = fullSyncWindow();
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !finished || !finished->isVisible(); }, 5000));
    settle();
    ASSERT_EQ(quit(), 0);

    const StoredLibrary stored = storedLibrary();
    const std::optional<StoredTask> stamps = stored.task(QStringLiteral("Buy stamps"));
    ASSERT_TRUE(stamps);
    EXPECT_TRUE(stamps->notes.startsWith(noteBeforeTheEnd.trimmed()) && note.startsWith(stamps->notes) &&
                !stamps->notes.isEmpty())
        << "stored \"" << stamps->notes.toStdString() << "\", the editor held \""
        << noteBeforeTheEnd.toStdString() << "\" at the end";
    QStringList all;
    for (const StoredTask& task : stored.tasks) {
        all << task.title;
        EXPECT_TRUE(task.status.isEmpty()) << task.title.toStdString() << " was completed by the keys";
        if (task.title != QLatin1String("Buy stamps"))
            EXPECT_TRUE(task.notes.isEmpty()) << task.title.toStdString() << " was given a note";
    }
    EXPECT_EQ(all, (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Post letter")}));
}

// The service holds the full sync's inner sync, with the library already closed, while the person goes
// back to the main window and types a title (Enter, the words, Return) until after the merged library
// opens: none of the keys acts on either library or answers the full sync's window.
TEST_F(X11FullSyncTypingScenario, KeysTypedWhileTheFullSyncsWindowIsUpDoNothing) {
    ASSERT_NO_FATAL_FAILURE(startAFullSyncFromThePreferences(
        [&] { server.injectFault(QStringLiteral("/sync/library"), Fault::of(Fault::Kind::Hold)); }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, 20000))
        << "the full sync never reached the service";
    ASSERT_FALSE(ordello().manager().library()) << "the full sync did not close the library";
    ASSERT_NO_FATAL_FAILURE(backToTheMainWindow());
    keyboard.tap(XKB_KEY_KP_Enter);
    pauseAsAPerson();
    keyboard.typeAtAPersonsPace(QStringLiteral("keys while the window is up"));
    server.releaseHeldAnswers();
    // Typed on without a pause until "Sync finished" shows, whenever that is, and on after it.
    keyboard.typeAtAPersonsPaceUntil(QStringLiteral(" jkl ws and on"), [&] { return fullSyncFinished(); });
    ASSERT_TRUE(fullSyncFinished()) << "the full sync did not finish while the keys went on: "
                                    << fullSyncState();
    keyboard.typeAtAPersonsPace(QStringLiteral(" and on after it jkl ws"));
    keyboard.tap(XKB_KEY_Return);
    pauseAsAPerson(1500);
    settle();
    screenshot(QStringLiteral("scenario_x11_full_sync_window_up_keys"));
    ASSERT_TRUE(fullSyncFinished()) << "a typed key answered the full sync's window";
    const QPointer<TDFullSyncWindow> finished = fullSyncWindow();
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !finished || !finished->isVisible(); }, 5000));
    settle();
    EXPECT_FALSE(outline().editing().isEditing()) << "a key started an editing";
    ASSERT_EQ(quit(), 0);
    expectErrandsUntouched(storedLibrary(), {});
}

}  // namespace
}  // namespace scenario
