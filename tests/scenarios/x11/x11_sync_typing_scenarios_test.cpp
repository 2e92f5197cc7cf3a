// A title or a note typed while a sync ends, typed through the window system as a person's keys come:
// the sync's answer arrives in the middle of the typing, and nothing of it may end the editing, take the
// keys or lose what was typed.

#include "app/gui/ordello_composition.h"
#include "foundation/date_change_notifier.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/scenarios/x11/x11_sync_scenario.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

using Fault = synctest::LoopbackSyncServer::Fault;

class X11SyncTypingScenario : public X11SignedInSyncScenario {
protected:
    void launchSignedInOnToday() {
        seedLibrary([](LibrarySeed& seed) {
            seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
            seedSignedInToLoopbackAccount(seed);
        });
        ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
        chooseGroupFromKeyboard(QStringLiteral("Today"));
    }

    // The sync's upload reaches the service, which keeps its answer back.
    void holdTheNextSyncAnswer() {
        server.injectFault(QStringLiteral("/sync/library"), Fault::of(Fault::Kind::Hold));
    }

    // The sync after a save has sent the task, and is over.
    void waitUntilTheServiceHolds(const QString& uid) {
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return server.store(synctest::kUser).record(QStringLiteral("Task"), uid).has_value(); },
            kStateLimit))
            << "the task never reached the service";
        ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    }

    // Another computer deletes the task: the service's next answer carries the deletion.
    void deleteOnTheServiceFromAnotherComputer(const QString& uid) {
        synctest::SyncRecordStore remote = server.store(synctest::kUser);
        remote.apply(
            QJsonObject{{QStringLiteral("Task"),
                         QJsonObject{{uid, QJsonObject{{QStringLiteral("deleted_time"), 800000000}}}}}},
            QStringLiteral("another computer"));
        server.setStore(synctest::kUser, remote);
    }

    // `before` typed at a person's pace, then `meanwhile` happens (a sync starts or is answered) and the
    // text is typed on without a pause until the sync has ended (its merge done) whenever that is, and a
    // few keys more. What was typed.
    QString typeOnUntilTheSyncHasEnded(const QString& before, const std::function<void()>& meanwhile,
                                       const QString& text) {
        syncEnded = false;
        return keyboard.typeOn({.first = before,
                                .afterFirst = meanwhile,
                                .then = text,
                                .until = [&] { return syncEnded = !ordello().manager().isSyncing(); },
                                .keysAfter = kKeysAfterTheSync});
    }
    static constexpr int kKeysAfterTheSync = 6;
    bool syncEnded = false;

    // Return ends the title, and the outline has taken it.
    void endTheTitleWithReturn() {
        keyboard.tap(XKB_KEY_Return);
        ASSERT_TRUE(testsupport::spinUntil([&] { return !outline().editing().isEditing(); }))
            << "Return did not end the title";
    }

    QString recordedTitle(const QString& uid) const {
        const std::optional<QJsonObject> record =
            server.store(synctest::kUser).record(QStringLiteral("Task"), uid);
        if (!record) return QStringLiteral("<none>");
        return record->value(QStringLiteral("contents")).toObject().value(QStringLiteral("title")).toString();
    }

    // The plain text of the task's live notes record on the service.
    QString recordedNote(const QString& taskUID) const {
        const synctest::SyncRecordStore remote = server.store(synctest::kUser);
        for (const synctest::SyncRecordStore::Entry& entry :
             remote.entries().value(QStringLiteral("TaskNotes"))) {
            const QJsonObject contents = entry.record.value(QStringLiteral("contents")).toObject();
            if (contents.value(QStringLiteral("task")).toString() == taskUID)
                return contents.value(QStringLiteral("string")).toString();
        }
        return QStringLiteral("<none>");
    }
};

// The autosave after the first task starts a sync, whose answer comes while the second title is half
// typed: the rest of the keys still go into the title, and its Return ends it whole.
TEST_F(X11SyncTypingScenario, ATitleTypedWhileASyncEndsLandsWholeAndTheNextSyncSendsIt) {
    launchSignedInOnToday();
    holdTheNextSyncAnswer();
    keyboard.tap(XKB_KEY_Return);
    keyboard.typeAtAPersonsPace(QStringLiteral("first"));
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, kStateLimit))
        << "premise: the autosave's sync never reached the service";

    keyboard.tap(XKB_KEY_Return);
    const TDTask* second = nullptr;
    const QString title = typeOnUntilTheSyncHasEnded(
        QStringLiteral("second task typed"),
        [&] {
            second = outline().editing().editedTask();
            server.releaseHeldAnswers();
        },
        QStringLiteral(" while syncing"));
    ASSERT_TRUE(second);
    const QString uid = second->uid();
    ASSERT_TRUE(syncEnded) << "premise: the sync did not end while the title was typed";
    screenshot(QStringLiteral("scenario_x11_sync_typing_title_kept"));
    EXPECT_TRUE(outline().editing().isEditing()) << "the sync's end ended the editing";
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTaskTitleTextView"));
    ASSERT_NO_FATAL_FAILURE(endTheTitleWithReturn());
    waitForSave();
    EXPECT_TRUE(testsupport::spinUntil([&] { return recordedTitle(uid) == title; }, kStateLimit))
        << "the next sync did not send the whole title: " << recordedTitle(uid).toStdString();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));

    const StoredLibrary stored = storedLibrary();
    const std::optional<StoredTask> typed = stored.task(title);
    ASSERT_TRUE(typed) << stored.titlesIn(QStringLiteral("Inbox")).join(u',').toStdString();
    QStringList titles;
    for (const StoredTask& task : stored.tasks) {
        titles << task.title;
        EXPECT_TRUE(task.status.isEmpty()) << task.title.toStdString() << " was completed by the keys";
    }
    EXPECT_EQ(titles.size(), 3) << titles.join(u',').toStdString();
    EXPECT_FALSE(titles.contains(QString())) << "a Return made an empty task";
    EXPECT_EQ(typed->uid, uid);
    ASSERT_EQ(quit(), 0);
}

// What neither the person nor their keys asked for: Buy stamps stays open in Errands, and the typed
// title is the only other task, whole, in its list.
void expectOnlyTheTypedTaskBeside(const StoredLibrary& stored, const QString& title, const QString& list) {
    QStringList titles;
    for (const StoredTask& task : stored.tasks) {
        titles << task.title;
        EXPECT_TRUE(task.status.isEmpty()) << task.title.toStdString() << " was completed by the keys";
    }
    EXPECT_EQ(titles.size(), 2) << titles.join(u',').toStdString();
    const std::optional<StoredTask> stamps = stored.task(QStringLiteral("Buy stamps"));
    ASSERT_TRUE(stamps);
    EXPECT_EQ(stamps->list, QStringLiteral("Errands"));
    EXPECT_TRUE(stamps->parent.isEmpty());
    const std::optional<StoredTask> typed = stored.task(title);
    ASSERT_TRUE(typed) << "the title was cut: " << titles.join(u',').toStdString();
    EXPECT_EQ(typed->list, list);
}

// The day changes while a title is typed in Today: the day's reload keeps the editor on its task and the
// keys in the title.
TEST_F(X11SyncTypingScenario, ATitleTypedAcrossTheDaysChangeLandsWhole) {
    launchSignedInOnToday();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    // A few seconds before midnight.
    advanceClock(14 * 3600 - 3);
    keyboard.tap(XKB_KEY_Return);
    const QString title = QStringLiteral("a title typed across midnight jkl");
    bool midnight = false;
    keyboard.typeAtAPersonsPace(title, [&] {
        advanceClock(5);
        TDDateChangeNotifier::shared().checkDate();
        midnight = true;
    });
    ASSERT_TRUE(midnight);
    settle();
    screenshot(QStringLiteral("scenario_x11_typing_across_midnight"));
    EXPECT_TRUE(outline().editing().isEditing()) << "the day's change ended the editing";
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTaskTitleTextView"));
    ASSERT_NO_FATAL_FAILURE(endTheTitleWithReturn());
    settle();
    ASSERT_EQ(quit(), 0);
    expectOnlyTheTypedTaskBeside(storedLibrary(), title, QStringLiteral("Inbox"));
}

// The service's answer deletes the very task being typed (another computer deleted it): the task stays
// while it is typed, the keys stay in its title, and the next sync sends it whole.
TEST_F(X11SyncTypingScenario, ASyncDeletingTheTaskBeingTypedKeepsItAndItsTitleWhole) {
    launchSignedInOnToday();
    keyboard.tap(XKB_KEY_Return);
    keyboard.typeAtAPersonsPace(QStringLiteral("kept"));
    ASSERT_TRUE(outline().editing().isEditing());
    TDTask* edited = outline().editing().editedTask();
    ASSERT_TRUE(edited);
    const QString uid = edited->uid();
    // The autosave and the sync after it come and go while the new task is typed.
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    ASSERT_TRUE(outline().editing().isEditing()) << "the autosave or its sync ended the editing";
    deleteOnTheServiceFromAnotherComputer(uid);

    const QString title =
        QStringLiteral("kept") + typeOnUntilTheSyncHasEnded(
                                     QStringLiteral(" while a sync"), [&] { ordello().manager().sync(); },
                                     QStringLiteral(" deletes it jkl"));
    ASSERT_TRUE(syncEnded) << "premise: the sync did not end while the title was typed";
    screenshot(QStringLiteral("scenario_x11_sync_typing_task_deleted"));
    ASSERT_TRUE(outline().editing().isEditing()) << "the sync's deletion ended the editing";
    EXPECT_EQ(outline().editing().editedTask(), edited);
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTaskTitleTextView"));
    // Time goes on (the scenario's clock stands still otherwise): the title renews the task's journal item.
    advanceClock(2);
    ASSERT_NO_FATAL_FAILURE(endTheTitleWithReturn());
    waitForSave();
    EXPECT_TRUE(testsupport::spinUntil([&] { return recordedTitle(uid) == title; }, kStateLimit))
        << "the next sync did not send the task whole: " << recordedTitle(uid).toStdString();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    ASSERT_EQ(quit(), 0);
    expectOnlyTheTypedTaskBeside(storedLibrary(), title, QStringLiteral("Inbox"));
}

// The service's answer deletes the task whose note is being typed (another computer deleted it): the
// notes editor stays on the task and keeps the keys, Esc stores the whole note in the task, and the next
// sync sends the task with it.
TEST_F(X11SyncTypingScenario, ASyncDeletingTheTaskWhoseNoteIsBeingTypedKeepsItAndTheNoteWhole) {
    launchSignedInOnToday();
    keyboard.tap(XKB_KEY_Return);
    const QString title = QStringLiteral("noted");
    keyboard.typeAtAPersonsPace(title);
    TDTask* noted = outline().editing().editedTask();
    ASSERT_TRUE(noted);
    const QString uid = noted->uid();
    keyboard.tap(XKB_KEY_Return);
    waitForSave();
    ASSERT_NO_FATAL_FAILURE(waitUntilTheServiceHolds(uid));
    keyboard.tap(XKB_KEY_apostrophe, {XKB_KEY_Control_L});
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline().notes().isEditing(noted); }))
        << "Edit Note did not open the task's note";
    deleteOnTheServiceFromAnotherComputer(uid);

    const QString note = typeOnUntilTheSyncHasEnded(
        QStringLiteral("a note typed while"), [&] { ordello().manager().sync(); },
        QStringLiteral(" a sync deletes its task jkl"));
    ASSERT_TRUE(syncEnded) << "premise: the sync did not end while the note was typed";
    screenshot(QStringLiteral("scenario_x11_sync_typing_note_task_deleted"));
    ASSERT_TRUE(outline().notes().isEditing(noted)) << "the sync's deletion ended the note's editing";
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDNotesTextView"));
    // Time goes on (the scenario's clock stands still otherwise): the note renews the task's journal item.
    advanceClock(2);
    keyboard.tap(XKB_KEY_Escape);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !outline().notes().isEditing(); }));
    waitForSave();
    EXPECT_TRUE(testsupport::spinUntil([&] { return recordedNote(uid) == note; }, kStateLimit))
        << "the next sync did not send the whole note: " << recordedNote(uid).toStdString();
    EXPECT_EQ(recordedTitle(uid), title) << "the task stayed deleted on the service";
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    ASSERT_EQ(quit(), 0);
    const StoredLibrary stored = storedLibrary();
    expectOnlyTheTypedTaskBeside(stored, title, QStringLiteral("Inbox"));
    const std::optional<StoredTask> saved = stored.task(title);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->notes, note);
}

// The service's answer deletes the task above the one whose note is being typed: the notes editor moves
// up with its task's row, and the rest of the keys land in the note.
TEST_F(X11SyncTypingScenario, ASyncDeletingATaskAboveTheNoteBeingTypedKeepsTheEditorOnItsRow) {
    ASSERT_NO_FATAL_FAILURE(launchOnErrandsAfterTheFirstSync());
    TDTask* letter = nullptr;
    QString stampsUID;
    for (TDTask* task : runningLibrary().allTasks()) {
        if (task->title() == QLatin1String("Post letter")) letter = task;
        if (task->title() == QLatin1String("Buy stamps")) stampsUID = task->uid();
    }
    ASSERT_TRUE(letter);
    ASSERT_FALSE(stampsUID.isEmpty());
    keyboard.tap(XKB_KEY_Down);
    keyboard.tap(XKB_KEY_Down);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return outline().tasksController().selection() == QList<TDTask*>{letter};
    })) << "Down, Down did not select the second task";
    keyboard.tap(XKB_KEY_apostrophe, {XKB_KEY_Control_L});
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline().notes().isEditing(letter); }))
        << "Edit Note did not open the task's note";
    deleteOnTheServiceFromAnotherComputer(stampsUID);

    const QString note = QStringLiteral("stamps are gone jkl");
    keyboard.typeAtAPersonsPace(note.left(note.size() / 2));
    ordello().manager().sync();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    ASSERT_TRUE(testsupport::spinUntil([&] { return shownTasks() == QStringList{letter->title()}; }))
        << "the service's deletion was not merged: " << shownTasks().join(u',').toStdString();
    settle();
    screenshot(QStringLiteral("scenario_x11_sync_typing_note_row_moved_up"));
    ASSERT_TRUE(outline().notes().isEditing(letter)) << "the sync's answer ended the note's editing";
    const QModelIndex row = outline().treeModel().indexForItem(TDTaskRowItem::task(letter));
    const QRect rowFrame = outline().visualRect(row.siblingAtColumn(TDTaskTreeModel::TaskColumn));
    const QRect editorFrame = outline().notes().editor()->geometry();
    EXPECT_TRUE(rowFrame.contains(editorFrame))
        << "the notes editor stands at " << editorFrame.y() << " to " << editorFrame.bottom()
        << ", its task's row at " << rowFrame.y() << " to " << rowFrame.bottom();
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDNotesTextView"));
    keyboard.typeAtAPersonsPace(note.mid(note.size() / 2));
    keyboard.tap(XKB_KEY_Escape);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !outline().notes().isEditing(); }));
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    ASSERT_EQ(quit(), 0);
    const StoredLibrary stored = storedLibrary();
    ASSERT_EQ(stored.tasks.size(), 1) << stored.titlesIn(QStringLiteral("Errands")).join(u',').toStdString();
    EXPECT_EQ(stored.tasks.first().title, QStringLiteral("Post letter"));
    EXPECT_EQ(stored.tasks.first().list, QStringLiteral("Errands"));
    EXPECT_TRUE(stored.tasks.first().status.isEmpty());
    EXPECT_EQ(stored.tasks.first().notes, note);
}

// The service's answer moves the task being typed in Errands to Home: its row stays under the keys until
// Return, then the whole title is in Home.
TEST_F(X11SyncTypingScenario, ASyncMovingTheTaskBeingTypedToAnotherListKeepsItsRowAndTitle) {
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
        seed.list(QStringLiteral("Home"));
        seedSignedInToLoopbackAccount(seed);
    });
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    // A task of Errands that the service holds, its title taken up again (Enter) to be typed on.
    keyboard.tap(XKB_KEY_Return);
    keyboard.typeAtAPersonsPace(QStringLiteral("moved"));
    ASSERT_TRUE(outline().editing().isEditing());
    TDTask* edited = outline().editing().editedTask();
    ASSERT_TRUE(edited);
    const QString uid = edited->uid();
    keyboard.tap(XKB_KEY_Return);
    waitForSave();
    ASSERT_NO_FATAL_FAILURE(waitUntilTheServiceHolds(uid));
    keyboard.tap(XKB_KEY_KP_Enter);
    keyboard.tap(XKB_KEY_End);
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline().editing().editedTask() == edited; }));
    TDGroup* home = nullptr;
    for (TDGroup* list : runningLibrary().allLists())
        if (list->title() == QLatin1String("Home")) home = list;
    ASSERT_TRUE(home);
    synctest::SyncRecordStore remote = server.store(synctest::kUser);
    std::optional<QJsonObject> record = remote.record(QStringLiteral("Task"), uid);
    ASSERT_TRUE(record);
    QJsonObject contents = record->value(QStringLiteral("contents")).toObject();
    contents.insert(QStringLiteral("parentList"), home->uid());
    remote.apply(QJsonObject{{QStringLiteral("Task"),
                              QJsonObject{{uid, QJsonObject{{QStringLiteral("contents"), contents}}}}}},
                 QStringLiteral("another computer"));
    server.setStore(synctest::kUser, remote);

    const QString title =
        QStringLiteral("moved") + typeOnUntilTheSyncHasEnded(
                                      QStringLiteral(" while a sync"), [&] { ordello().manager().sync(); },
                                      QStringLiteral(" moves it jkl"));
    ASSERT_TRUE(syncEnded) << "premise: the sync did not end while the title was typed";
    ASSERT_TRUE(testsupport::spinUntil([&] { return static_cast<TDGroup*>(edited->parentList()) == home; }))
        << "the service's move was not merged";
    screenshot(QStringLiteral("scenario_x11_sync_typing_task_moved"));
    ASSERT_TRUE(outline().editing().isEditing()) << "the sync's move ended the editing";
    EXPECT_GE(outline().editing().editedRow(), 0) << "the row went from under the editor";
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTaskTitleTextView"));
    ASSERT_NO_FATAL_FAILURE(endTheTitleWithReturn());
    settle();
    ASSERT_EQ(quit(), 0);
    expectOnlyTheTypedTaskBeside(storedLibrary(), title, QStringLiteral("Home"));
}

// Errands, shown, is deleted by the service's answer while the title or the note of its Post letter is
// typed: the editor keeps the keyboard and every key until the person ends the editing, the task lives on
// in the Inbox with the whole text, and only then does the view leave the deleted list, for the Inbox
// with the task selected, so that the next command (Ctrl+' for its note) acts on it.
class X11ListDeletedTypingScenario : public X11SyncTypingScenario,
                                     public ::testing::WithParamInterface<bool /* the note */> {};

TEST_P(X11ListDeletedTypingScenario, TypingOnAListASyncDeletesGoesOnUntilThePersonEndsIt) {
    const bool note = GetParam();
    ASSERT_NO_FATAL_FAILURE(launchOnErrandsAfterTheFirstSync());
    TDTask* letter = nullptr;
    for (TDTask* task : runningLibrary().allTasks())
        if (task->title() == QLatin1String("Post letter")) letter = task;
    ASSERT_TRUE(letter);
    const QString uid = letter->uid();
    QString errandsUID;
    for (TDGroup* list : runningLibrary().allLists())
        if (list->title() == QLatin1String("Errands")) errandsUID = list->uid();
    keyboard.tap(XKB_KEY_Down);
    keyboard.tap(XKB_KEY_Down);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return outline().tasksController().selection() == QList<TDTask*>{letter};
    })) << "Down, Down did not select the second task";
    const auto editing = [&] {
        return note ? outline().notes().isEditing(letter) : outline().editing().editedTask() == letter;
    };
    if (note) {
        keyboard.tap(XKB_KEY_apostrophe, {XKB_KEY_Control_L});
    } else {
        keyboard.tap(XKB_KEY_Tab);
        keyboard.tap(XKB_KEY_End);
    }
    ASSERT_TRUE(testsupport::spinUntil(editing)) << "the task's editing did not start";
    synctest::SyncRecordStore remote = server.store(synctest::kUser);
    remote.apply(
        QJsonObject{{QStringLiteral("List"),
                     QJsonObject{{errandsUID, QJsonObject{{QStringLiteral("deleted_time"), 800000000}}}}}},
        QStringLiteral("another computer"));
    server.setStore(synctest::kUser, remote);

    const QString before = note ? QStringLiteral("a note typed") : QStringLiteral(" typed");
    QString typed = typeOnUntilTheSyncHasEnded(
        before, [&] { ordello().manager().sync(); }, QStringLiteral(" while a sync deletes its list"));
    ASSERT_TRUE(syncEnded) << "premise: the sync did not end while the task was typed";
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return static_cast<TDGroup*>(letter->parentList()) == runningLibrary().inboxGroup();
    })) << "the service's deletion was not merged";
    const QString after = QStringLiteral(" jkl ws");
    keyboard.typeAtAPersonsPace(after);
    typed += after;
    ASSERT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the keys never reached the window";
    settle();
    screenshot(QStringLiteral("scenario_x11_sync_typing_%1_list_deleted")
                   .arg(note ? QStringLiteral("note") : QStringLiteral("title")));
    ASSERT_TRUE(editing()) << "the list's deletion ended the editing";
    EXPECT_EQ(focusedWidgetName(),
              note ? QStringLiteral("TDNotesTextView") : QStringLiteral("TDTaskTitleTextView"));
    EXPECT_EQ(shownGroup(), QStringLiteral("Errands")) << "the view left the list under the typing";

    // Time goes on (the scenario's clock stands still otherwise): the edit renews the task's journal item.
    advanceClock(2);
    keyboard.tap(note ? XKB_KEY_Escape : XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !editing(); })) << "the editing did not end";
    ASSERT_TRUE(testsupport::spinUntil([&] { return shownGroup() == QLatin1String("Inbox"); }))
        << "the view did not follow the task to the Inbox: " << shownGroup().toStdString();
    EXPECT_EQ(outline().tasksController().selection(), QList<TDTask*>{letter})
        << "the task typed is not selected where it went";
    settle();
    screenshot(QStringLiteral("scenario_x11_sync_typing_%1_list_deleted_followed")
                   .arg(note ? QStringLiteral("note") : QStringLiteral("title")));

    // The next command acts on the task followed: its note, typed on at its end.
    advanceClock(2);
    keyboard.tap(XKB_KEY_apostrophe, {XKB_KEY_Control_L});
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline().notes().isEditing(letter); }))
        << "Ctrl+' did not open the note of the task followed";
    keyboard.tap(XKB_KEY_End, {XKB_KEY_Control_L});
    const QString more = QStringLiteral(" and a note on the task the view followed out of its lost list");
    keyboard.typeAtAPersonsPace(more);
    keyboard.tap(XKB_KEY_Escape);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !outline().notes().isEditing(); }))
        << "Escape did not end the note";
    const QString notes = (note ? typed : QString()) + more;
    waitForSave();
    const QString title = note ? QStringLiteral("Post letter") : QStringLiteral("Post letter") + typed;
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return recordedTitle(uid) == title && recordedNote(uid) == notes; }, kStateLimit))
        << "the next sync did not send the task whole: " << recordedTitle(uid).toStdString() << " / "
        << recordedNote(uid).toStdString();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    ASSERT_EQ(quit(), 0);

    const StoredLibrary stored = storedLibrary();
    ASSERT_EQ(stored.tasks.size(), 1) << stored.titlesIn(QStringLiteral("Inbox")).join(u',').toStdString();
    const StoredTask& saved = stored.tasks.first();
    EXPECT_EQ(saved.title, title);
    EXPECT_EQ(saved.notes, notes);
    EXPECT_EQ(saved.list, QStringLiteral("Inbox"));
    EXPECT_TRUE(saved.status.isEmpty()) << "a key completed the typed task";
}

INSTANTIATE_TEST_SUITE_P(TitleAndNote, X11ListDeletedTypingScenario, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Note") : std::string("Title");
                         });

}  // namespace
}  // namespace scenario
