// A title or a note typed on a card, through the window system at a person's pace, while a sync's answer
// deletes the card's task or the list holding it: the card's editing counts as editing, so the task stays
// with what was typed, no key lands in another task, and the next sync sends the task whole.

#include "app/gui/ordello_composition.h"
#include "model/group.h"
#include "model/library.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "taskviews/card_deck.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/tasks_controller.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/scenarios/x11/x11_sync_scenario.h"

#include <QJsonObject>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

struct CardTypingCase {
    const char* name;
    bool note;         // the note is typed, else the title
    bool listDeleted;  // the service deletes the card's list, else its task
};

class X11CardSyncTypingScenario : public X11SignedInSyncScenario,
                                  public ::testing::WithParamInterface<CardTypingCase> {
protected:
    bool waitUntilNotSyncing() {
        return testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit);
    }

    // Another computer deletes the object: the service's next answer carries the deletion.
    void deleteOnTheService(const QString& entity, const QString& uid) {
        synctest::SyncRecordStore remote = server.store(synctest::kUser);
        remote.apply(
            QJsonObject{
                {entity, QJsonObject{{uid, QJsonObject{{QStringLiteral("deleted_time"), 800000000}}}}}},
            QStringLiteral("another computer"));
        server.setStore(synctest::kUser, remote);
    }

    std::optional<QJsonObject> recordedContents(const QString& uid) const {
        const std::optional<QJsonObject> record =
            server.store(synctest::kUser).record(QStringLiteral("Task"), uid);
        if (!record || record->contains(QStringLiteral("deleted_time"))) return std::nullopt;
        return record->value(QStringLiteral("contents")).toObject();
    }

    // The plain text of the task's live notes record on the service; empty for none.
    QString recordedNote(const QString& taskUID) const {
        const synctest::SyncRecordStore remote = server.store(synctest::kUser);
        for (const synctest::SyncRecordStore::Entry& entry :
             remote.entries().value(QStringLiteral("TaskNotes"))) {
            if (entry.record.contains(QStringLiteral("deleted_time"))) continue;
            const QJsonObject contents = entry.record.value(QStringLiteral("contents")).toObject();
            if (contents.value(QStringLiteral("task")).toString() == taskUID)
                return contents.value(QStringLiteral("string")).toString();
        }
        return {};
    }

    TDCardsView* cards() const { return window().tasksViewController().cardsView(); }
};

// Errands holds Buy stamps and a task typed in the outline that the service holds; its card is shown,
// its title or note is typed on, and halfway through the service's answer deletes it or Errands.
TEST_P(X11CardSyncTypingScenario, WhatIsTypedOnACardStaysWithItsTaskAcrossASyncsDeletion) {
    const CardTypingCase& c = GetParam();
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
        seedSignedInToLoopbackAccount(seed);
    });
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    if (c.listDeleted) {
        // The Inbox, where the task goes when its list does, was last shown as cards.
        chooseGroupFromKeyboard(QStringLiteral("Inbox"));
        keyboard.tap(XKB_KEY_c, {XKB_KEY_Control_L, XKB_KEY_Alt_L});
        ASSERT_TRUE(testsupport::spinUntil([&] { return cards() && cards()->isVisible(); }))
            << "Ctrl+Alt+C did not show the Inbox's cards";
    }
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    ASSERT_TRUE(waitUntilNotSyncing());
    QString errandsUID;
    for (TDGroup* list : runningLibrary().allLists())
        if (list->title() == QLatin1String("Errands")) errandsUID = list->uid();
    ASSERT_FALSE(errandsUID.isEmpty());

    const QString title = QStringLiteral("post letter");
    keyboard.tap(XKB_KEY_Return);
    keyboard.typeAtAPersonsPace(title);
    TDTask* typed = outline().editing().editedTask();
    ASSERT_TRUE(typed);
    const QString uid = typed->uid();
    keyboard.tap(XKB_KEY_Return);
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return recordedContents(uid).has_value(); }, kStateLimit))
        << "the task never reached the service";
    ASSERT_TRUE(waitUntilNotSyncing());

    keyboard.tap(XKB_KEY_c, {XKB_KEY_Control_L, XKB_KEY_Alt_L});
    ASSERT_TRUE(testsupport::spinUntil([&] { return cards() && cards()->isVisible(); }))
        << "Ctrl+Alt+C did not show the cards";
    ASSERT_TRUE(testsupport::spinUntil([&] { return cards()->deck().task() == typed; }))
        << "the card does not show the typed task";
    TDCardView* card = cards()->frontCardView();
    QWidget* editor = c.note ? static_cast<QWidget*>(card->notesTextView()) : card->titleField();
    if (c.note) {
        keyboard.tap(XKB_KEY_apostrophe, {XKB_KEY_Control_L});
    } else {
        keyboard.tap(XKB_KEY_e, {XKB_KEY_Control_L});
        keyboard.tap(XKB_KEY_End);
    }
    ASSERT_TRUE(testsupport::spinUntil([&] { return focusedWidget() == editor; }))
        << "the card's editor never got the keyboard: " << focusedWidgetName().toStdString();
    if (c.listDeleted)
        deleteOnTheService(QStringLiteral("List"), errandsUID);
    else
        deleteOnTheService(QStringLiteral("Task"), uid);

    // Half typed, a sync; the typing goes on without a pause until the sync has ended (its merge
    // done), whenever that is, and a few keys more.
    const QString before =
        c.note ? QStringLiteral("a note typed on the card") : QStringLiteral(" typed on its card");
    bool syncEnded = false;
    const QString keys =
        keyboard.typeOn({.first = before,
                         .afterFirst = [&] { ordello().manager().sync(); },
                         .then = QStringLiteral(" while a sync deletes jkl"),
                         .until = [&] { return syncEnded = !ordello().manager().isSyncing(); },
                         .keysAfter = 6});
    ASSERT_TRUE(syncEnded) << "premise: the sync did not end while the card was typed on";
    // Time goes on (the scenario's clock stands still otherwise): the edit renews the task's journal item.
    advanceClock(2);
    // The task (gone to the Inbox when its list went) stays on the card with its editor until the
    // person ends the editing; only then does the view leave a deleted list, for the Inbox, shown as
    // cards with the task in front.
    EXPECT_EQ(cards()->deck().task(), typed) << "the sync's deletion took the card's task";
    EXPECT_EQ(focusedWidget(), editor) << "the sync's deletion ended the card's editing";
    if (c.listDeleted) EXPECT_EQ(shownGroup(), QStringLiteral("Errands")) << "the view left under the typing";
    keyboard.tap(c.note ? XKB_KEY_Escape : XKB_KEY_Return);
    ASSERT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the keys never reached the window";
    if (c.listDeleted) {
        EXPECT_TRUE(testsupport::spinUntil([&] { return shownGroup() == QLatin1String("Inbox"); }))
            << "the view did not follow the task to the Inbox: " << shownGroup().toStdString();
        EXPECT_TRUE(cards()->isVisible()) << "the Inbox does not show as cards";
        EXPECT_EQ(cards()->deck().task(), typed) << "the front card is not the task followed";
        EXPECT_EQ(outline().tasksController().selection(), QList<TDTask*>{typed});
    }
    settle();
    screenshot(QStringLiteral("scenario_x11_card_sync_typing_%1").arg(QLatin1String(c.name)));
    ASSERT_FALSE(typed->isDeleted()) << "the sync deleted the task typed on";

    // Stored whole, the typed task goes up with the next sync.
    waitForSave();
    ASSERT_TRUE(waitUntilNotSyncing());
    ordello().manager().sync();
    ASSERT_TRUE(waitUntilNotSyncing());
    const QString storedTitle = typed->title();
    const QString storedNote = typed->notesString();
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            const std::optional<QJsonObject> contents = recordedContents(uid);
            return contents && contents->value(QStringLiteral("title")).toString() == storedTitle &&
                   (!c.note || recordedNote(uid) == storedNote);
        },
        kStateLimit))
        << "the next sync did not send the task whole";
    ASSERT_TRUE(waitUntilNotSyncing());
    ASSERT_EQ(quit(), 0);

    const StoredLibrary stored = storedLibrary();
    const std::optional<StoredTask> saved = stored.task(storedTitle);
    ASSERT_TRUE(saved) << "the typed task is not stored: " << storedTitle.toStdString();
    EXPECT_TRUE(saved->status.isEmpty()) << "a key completed the typed task";
    EXPECT_EQ(saved->notes, storedNote);
    const QString typedText = c.note ? saved->notes : saved->title.mid(title.size());
    const QString unchanged = c.note ? saved->title : saved->notes;
    EXPECT_EQ(unchanged, c.note ? title : QString()) << "keys went into the other field";
    if (c.listDeleted) {
        EXPECT_EQ(saved->list, QStringLiteral("Inbox"));
        EXPECT_EQ(typedText, keys);
        // Buy stamps went with its list; nothing else was made.
        EXPECT_EQ(stored.tasks.size(), 1u)
            << stored.titlesIn(QStringLiteral("Inbox")).join(u',').toStdString();
    } else {
        EXPECT_EQ(saved->list, QStringLiteral("Errands"));
        EXPECT_EQ(typedText, keys);
        ASSERT_EQ(stored.tasks.size(), 2u)
            << stored.titlesIn(QStringLiteral("Errands")).join(u',').toStdString();
        const std::optional<StoredTask> stamps = stored.task(QStringLiteral("Buy stamps"));
        ASSERT_TRUE(stamps) << "Buy stamps was renamed or deleted";
        EXPECT_EQ(stamps->list, QStringLiteral("Errands"));
        EXPECT_TRUE(stamps->status.isEmpty()) << "a key completed Buy stamps";
        EXPECT_TRUE(stamps->notes.isEmpty())
            << "keys went into Buy stamps' note: " << stamps->notes.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(CardEdits, X11CardSyncTypingScenario,
                         ::testing::Values(CardTypingCase{"note_task_deleted", true, false},
                                           CardTypingCase{"title_task_deleted", false, false},
                                           CardTypingCase{"note_list_deleted", true, true},
                                           CardTypingCase{"title_list_deleted", false, true}),
                         [](const ::testing::TestParamInfo<CardTypingCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace scenario
