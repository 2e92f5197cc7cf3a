// A note typed in the outline while a sync moves its task to another list, typed through the window
// system as a person's keys come: the task's row stays under the notes editor until the editing ends,
// so the editor never covers another task's row, and the whole note lands on the moved task.

#include "app/gui/ordello_composition.h"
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

#include <QJsonObject>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

const QString kMovedNoteStamps = QStringLiteral("Buy stamps");
const QString kMovedNoteLetter = QStringLiteral("Post letter");
const QString kMovedNotePlants = QStringLiteral("water plants");
const QString kMovedNoteStampsNote = QStringLiteral("the blue ones from the post office");
const QString kMovedNoteLetterNote = QStringLiteral("to the old address");

class X11NoteMoveTypingScenario : public X11SignedInSyncScenario {
protected:
    // Another computer moves the task to the list: the service's next answer carries the move.
    void moveOnTheServiceFromAnotherComputer(const QString& uid, const QString& listUID) {
        synctest::SyncRecordStore remote = server.store(synctest::kUser);
        std::optional<QJsonObject> record = remote.record(QStringLiteral("Task"), uid);
        ASSERT_TRUE(record) << "the service does not hold the task";
        QJsonObject contents = record->value(QStringLiteral("contents")).toObject();
        contents.insert(QStringLiteral("parentList"), listUID);
        remote.apply(QJsonObject{{QStringLiteral("Task"),
                                  QJsonObject{{uid, QJsonObject{{QStringLiteral("contents"), contents}}}}}},
                     QStringLiteral("another computer"));
        server.setStore(synctest::kUser, remote);
    }

    TDGroup* listTitled(const QString& title) {
        for (TDGroup* list : runningLibrary().allLists())
            if (list->title() == title) return list;
        return nullptr;
    }

    // In Errands, between Buy stamps and Post letter (both with notes), a new task sent to the service
    // has its note opened and `typed` typed into it; meanwhile the service's answer moves the task to
    // Home.
    void typeANoteWhileASyncMovesItsTask(const QString& typed, TDTask*& moved) {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, kMovedNoteStamps)->setNotesString(kMovedNoteStampsNote);
            seed.task(errands, kMovedNoteLetter)->setNotesString(kMovedNoteLetterNote);
            seed.list(QStringLiteral("Home"));
            seedSignedInToLoopbackAccount(seed);
        });
        ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));

        // A new task under Buy stamps, typed and sent to the service.
        keyboard.tap(XKB_KEY_Down);
        keyboard.tap(XKB_KEY_Return);
        keyboard.typeAtAPersonsPace(kMovedNotePlants);
        moved = outline().editing().editedTask();
        ASSERT_TRUE(moved);
        const QString uid = moved->uid();
        keyboard.tap(XKB_KEY_Return);
        ASSERT_TRUE(testsupport::spinUntil([&] { return !outline().editing().isEditing(); }));
        ASSERT_EQ(shownTasks(), (QStringList{kMovedNoteStamps, kMovedNotePlants, kMovedNoteLetter}));
        waitForSave();
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return server.store(synctest::kUser).record(QStringLiteral("Task"), uid).has_value(); },
            kStateLimit))
            << "the task never reached the service";
        ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));

        keyboard.tap(XKB_KEY_apostrophe, {XKB_KEY_Control_L});
        ASSERT_TRUE(testsupport::spinUntil([&] { return outline().notes().isEditing(moved); }))
            << "Edit Note did not open the task's note";
        TDGroup* home = listTitled(QStringLiteral("Home"));
        ASSERT_TRUE(home);
        ASSERT_NO_FATAL_FAILURE(moveOnTheServiceFromAnotherComputer(uid, home->uid()));

        keyboard.typeAtAPersonsPace(typed);
        ordello().manager().sync();
        ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
        ASSERT_TRUE(testsupport::spinUntil([&] {
            return static_cast<TDGroup*>(moved->parentList()) == home;
        })) << "the service's move was not merged";
        settle();
    }

    // The task whose row lies under the notes editor's middle; nullptr for none.
    TDTask* taskUnderTheNotesEditor() {
        const QRect editor = outline().notes().editor()->geometry();
        return outline().indexAt(editor.center()).data(TDTaskTreeModel::TaskRole).value<TDTask*>();
    }
};

// In Errands, between Buy stamps and Post letter (both with notes), a task's note is typed; halfway the
// service's answer moves the task to Home. The task's row stays under the editor, over neither
// neighbour's note, until Escape stores the whole note on the task in Home; then the row goes with it.
TEST_F(X11NoteMoveTypingScenario, ASyncMovingTheTaskWhoseNoteIsTypedKeepsItsRowUnderTheEditor) {
    const QString note = QStringLiteral("fern on monday and the cactus in june jkl");
    TDTask* moved = nullptr;
    ASSERT_NO_FATAL_FAILURE(typeANoteWhileASyncMovesItsTask(note.left(note.size() / 2), moved));
    screenshot(QStringLiteral("scenario_x11_note_typing_task_moved"));
    ASSERT_TRUE(outline().notes().isEditing(moved)) << "the sync's move ended the note's editing";
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDNotesTextView"));
    TDTask* under = taskUnderTheNotesEditor();
    EXPECT_EQ(under, moved) << "the notes editor lies over the row of "
                            << (under ? under->title().toStdString() : std::string("no task"));
    const QModelIndex row = outline().treeModel().indexForItem(TDTaskRowItem::task(moved));
    const QRect rowFrame = outline().visualRect(row.siblingAtColumn(TDTaskTreeModel::TaskColumn));
    const QRect editorFrame = outline().notes().editor()->geometry();
    EXPECT_TRUE(rowFrame.contains(editorFrame))
        << "the notes editor stands at " << editorFrame.y() << " to " << editorFrame.bottom()
        << ", its task's row at " << rowFrame.y() << " to " << rowFrame.bottom();
    EXPECT_EQ(shownTasks(), (QStringList{kMovedNoteStamps, kMovedNotePlants, kMovedNoteLetter}))
        << "the rows moved under the person typing";

    keyboard.typeAtAPersonsPace(note.mid(note.size() / 2));
    screenshot(QStringLiteral("scenario_x11_note_typing_task_moved_typed_on"));
    EXPECT_EQ(taskUnderTheNotesEditor(), moved);
    keyboard.tap(XKB_KEY_Escape);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !outline().notes().isEditing(); }));
    // Stored, the row follows its task to Home.
    EXPECT_TRUE(testsupport::spinUntil([&] {
        return shownTasks() == QStringList{kMovedNoteStamps, kMovedNoteLetter};
    })) << shownTasks().join(u',').toStdString();
    screenshot(QStringLiteral("scenario_x11_note_typing_task_moved_row_followed"));
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    ASSERT_EQ(quit(), 0);

    const StoredLibrary stored = storedLibrary();
    QStringList titles;
    for (const StoredTask& task : stored.tasks) {
        titles << task.title;
        EXPECT_TRUE(task.status.isEmpty()) << task.title.toStdString() << " was completed by the keys";
        EXPECT_TRUE(task.parent.isEmpty()) << task.title.toStdString() << " was moved under a task";
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList{kMovedNoteStamps, kMovedNoteLetter, kMovedNotePlants}));
    const std::optional<StoredTask> typed = stored.task(kMovedNotePlants);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->list, QStringLiteral("Home"));
    EXPECT_EQ(typed->notes, note);
    const std::optional<StoredTask> stamps = stored.task(kMovedNoteStamps);
    const std::optional<StoredTask> letter = stored.task(kMovedNoteLetter);
    ASSERT_TRUE(stamps && letter);
    EXPECT_EQ(stamps->list, QStringLiteral("Errands"));
    EXPECT_EQ(letter->list, QStringLiteral("Errands"));
    EXPECT_EQ(stamps->notes, kMovedNoteStampsNote);
    EXPECT_EQ(letter->notes, kMovedNoteLetterNote);
}

// The note typed while the sync moved its task, Up goes on into the task's title, still shown where it
// stood: the typing lands in the title, and the row goes with its task only once the title is stored.
TEST_F(X11NoteMoveTypingScenario, UpFromANoteWhoseTaskASyncMovedGoesOnIntoItsTitle) {
    TDTask* moved = nullptr;
    ASSERT_NO_FATAL_FAILURE(typeANoteWhileASyncMovesItsTask(QStringLiteral("fern"), moved));
    ASSERT_TRUE(outline().notes().isEditing(moved));
    keyboard.tap(XKB_KEY_Up);
    keyboard.typeAtAPersonsPace(QStringLiteral(" sw today"));
    screenshot(QStringLiteral("scenario_x11_note_typing_task_moved_up_into_title"));
    EXPECT_EQ(outline().editing().editedTask(), moved) << "the title's editing found no row";
    keyboard.tap(XKB_KEY_End);
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !outline().editing().isEditing(); }));
    EXPECT_TRUE(testsupport::spinUntil([&] {
        return shownTasks() == QStringList{kMovedNoteStamps, kMovedNoteLetter};
    })) << shownTasks().join(u',').toStdString();
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    ASSERT_EQ(quit(), 0);

    const StoredLibrary stored = storedLibrary();
    ASSERT_EQ(stored.tasks.size(), 3) << "a key made a task";
    for (const StoredTask& task : stored.tasks)
        EXPECT_TRUE(task.status.isEmpty()) << task.title.toStdString() << " was completed by the keys";
    QStringList titles;
    for (const StoredTask& task : stored.tasks)
        if (task.list == QStringLiteral("Home")) titles << task.title + u'|' + task.notes;
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(QString(titles.first()).remove(QStringLiteral(" sw today")),
              kMovedNotePlants + QStringLiteral("|fern"))
        << titles.first().toStdString();
    EXPECT_TRUE(titles.first().contains(QStringLiteral(" sw today"))) << "the keys typed on were lost";
}

}  // namespace
}  // namespace scenario
