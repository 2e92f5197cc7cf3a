// A title typed while a full sync, started from the preferences, ends the library and opens the merged
// one, typed through the window system as a person's keys come: what was typed before the end is stored
// whole, and no key of the rest acts on the outline or answers the full sync's window.

#include "app/gui/ordello_composition.h"
#include "model/library.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/tasks_controller.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/scenarios/x11/x11_full_sync_scenario.h"

#include <QApplication>
#include <QPointer>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

using Fault = synctest::LoopbackSyncServer::Fault;

class X11FullSyncTypingScenario : public X11FullSyncScenario {
protected:
    // The first part of a text typed at a person's pace; then the held answer goes, and the typing goes
    // on without a pause through the library's end until the merged library shows, and for a few keys
    // more. Until the end, what the editor holds is noted after each key. What was typed.
    QString typeAcrossTheFullSyncsEnd(const QString& first, const QString& then, const QString& last) {
        return keyboard.typeOn({.first = first,
                                .afterFirst = [this] { server.releaseHeldAnswers(); },
                                .then = then,
                                .until = [this] { return libraryShownAgain; },
                                .last = last,
                                .afterEachKey = [this] { noteTheEditedText(); }});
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
        expectNoTaskActedOn(stored, expected.size());
    }

    QString titleBeforeTheEnd;
    QString noteBeforeTheEnd;
};

// The service holds its check of the account while the person goes back to the main window and starts
// a title; halfway through, it answers, and the full sync ends the library and opens the merged one while
// the keys go on. What the editor held at the end is stored whole; the rest of the keys, the last Return
// among them, do nothing; "Sync finished" waits for a key aimed at it.
TEST_F(X11FullSyncTypingScenario, ATitleTypedAcrossAFullSyncIsStoredAsTypedAndTheRestOfTheKeysDoNothing) {
    ASSERT_NO_FATAL_FAILURE(startAFullSyncWithTheAccountCheckHeld());
    ASSERT_NO_FATAL_FAILURE(backToTheMainWindow());
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline().editing().isEditing(); }))
        << "Return did not start a new task; focus: " << focusedWidgetName().toStdString();

    const QString title =
        typeAcrossTheFullSyncsEnd(QStringLiteral("swift wash jokes over the kettle"),
                                  QStringLiteral(" while the full sync runs"), QStringLiteral(" jkl ws\n"));
    ASSERT_TRUE(libraryShownAgain) << "premise: the merged library did not show while the title was typed: "
                                   << fullSyncState();
    ASSERT_TRUE(testsupport::spinUntil([&] { return fullSyncFinished(); }, kStateLimit))
        << "the full sync did not finish: " << fullSyncState();
    // The person stops typing and looks.
    pauseAsAPerson(1500);
    settle();
    screenshot(QStringLiteral("scenario_x11_full_sync_typing_finished"));
    ASSERT_FALSE(titleBeforeTheEnd.isEmpty()) << "nothing was typed before the library ended";
    ASSERT_TRUE(fullSyncFinished()) << "a typed key answered the full sync's window";
    EXPECT_TRUE(fullSyncWindow()->isAncestorOf(focusedWidget()))
        << "the finished window does not hold the keyboard; focus: " << focusedWidgetName().toStdString();
    ASSERT_NO_FATAL_FAILURE(closeSyncFinishedWithReturn());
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
    ASSERT_NO_FATAL_FAILURE(startAFullSyncWithTheAccountCheckHeld());
    ASSERT_NO_FATAL_FAILURE(backToTheMainWindow());
    keyboard.tap(XKB_KEY_Down);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const QList<TDTask*> selected = outline().tasksController().selection();
        return selected.size() == 1 && selected.first()->title() == QLatin1String("Buy stamps");
    })) << "Down did not select the first task; focus: "
        << focusedWidgetName().toStdString();
    keyboard.tap(XKB_KEY_apostrophe, {XKB_KEY_Control_L});
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline().notes().isEditing(); }))
        << "Edit Note did not open the task's note";

    const QString note =
        typeAcrossTheFullSyncsEnd(QStringLiteral("a note typed over the kettle"),
                                  QStringLiteral(" while the full sync runs"), QStringLiteral(" jkl ws\x1b"));
    ASSERT_TRUE(libraryShownAgain) << "premise: the merged library did not show while the note was typed: "
                                   << fullSyncState();
    ASSERT_TRUE(testsupport::spinUntil([&] { return fullSyncFinished(); }, kStateLimit))
        << "the full sync did not finish: " << fullSyncState();
    pauseAsAPerson(1500);
    settle();
    ASSERT_FALSE(noteBeforeTheEnd.isEmpty()) << "nothing was typed before the library ended";
    ASSERT_TRUE(fullSyncFinished()) << "a typed key answered the full sync's window";
    ASSERT_NO_FATAL_FAILURE(closeSyncFinishedWithReturn());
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
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, kStateLimit))
        << "premise: the full sync never reached the service";
    ASSERT_FALSE(ordello().manager().library()) << "the full sync did not close the library";
    ASSERT_NO_FATAL_FAILURE(backToTheMainWindow());
    keyboard.tap(XKB_KEY_KP_Enter);
    pauseAsAPerson();
    // Typed on without a pause until "Sync finished" shows, whenever that is, and on after it, a
    // Return last.
    bool finishedAmongTheKeys = false;
    keyboard.typeOn({.first = QStringLiteral("keys while the window is up"),
                     .afterFirst = [&] { server.releaseHeldAnswers(); },
                     .then = QStringLiteral(" jkl ws and on"),
                     .until = [&] { return finishedAmongTheKeys = fullSyncFinished(); },
                     .last = QStringLiteral(" and on after it jkl ws\n")});
    ASSERT_TRUE(finishedAmongTheKeys)
        << "premise: the full sync did not finish while the keys went on: " << fullSyncState();
    ASSERT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the keys typed on never reached a window";
    pauseAsAPerson(1500);
    settle();
    screenshot(QStringLiteral("scenario_x11_full_sync_window_up_keys"));
    ASSERT_TRUE(fullSyncFinished()) << "a typed key answered the full sync's window";
    ASSERT_NO_FATAL_FAILURE(closeSyncFinishedWithReturn());
    EXPECT_FALSE(outline().editing().isEditing()) << "a key started an editing";
    ASSERT_EQ(quit(), 0);
    expectErrandsUntouched(storedLibrary(), {});
}

}  // namespace
}  // namespace scenario
