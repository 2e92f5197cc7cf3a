// Quick entry opened right after a full sync was started, a title typed into it through the window
// system at a person's pace while the full sync ends the library and opens the merged one (or the one
// the service holds), the keys going on across the end or resumed as the next library shows: the panel
// comes back over that library holding what it held at the end, whole, the person files it there, and
// no key typed on acts on the outline or answers the full sync's window.

#include "app/desktop_requests.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/title_editor.h"
#include "tests/scenarios/x11/x11_full_sync_scenario.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

class X11QuickEntryFullSyncScenario : public X11FullSyncScenario {
protected:
    TDQuickEntryWindow* panel() const { return ordello().quickEntryWindow(); }

    // The panel's title editor, once the panel has faded in and holds the X server's keyboard.
    TDTaskTitleTextView* panelTitleEditor() const {
        auto* editor = qobject_cast<TDTaskTitleTextView*>(QApplication::focusWidget());
        TDQuickEntryWindow* shown = panel();
        if (!editor || !shown || !shown->isAncestorOf(editor) || shown->windowOpacity() != 1.0)
            return nullptr;
        return QGuiApplication::focusWindow() == shown->windowHandle() ? editor : nullptr;
    }

    // A full sync started with its account check held; the person stays with the full sync's window
    // and opens quick entry, as `ordello --quick-entry` reaches the running program.
    void openQuickEntryDuringAFullSync() {
        ASSERT_NO_FATAL_FAILURE(startAFullSyncWithTheAccountCheckHeld());
        ASSERT_TRUE(testsupport::spinUntil([&] { return QApplication::activeWindow() == fullSyncWindow(); }))
            << "the full sync's window does not have the keyboard";
        ordello().requests().toggleQuickEntry(false, {});
        ASSERT_TRUE(testsupport::spinUntil([&] { return panelTitleEditor() != nullptr; }))
            << "quick entry never took the keyboard: " << focusedWidgetName().toStdString();
    }

    // Until the library ends, what the panel's title holds, after each key has been handled.
    void noteThePanelsTitle() {
        if (libraryEnded || !panel()) return;
        if (const TDTasksViewTextView* editor =
                panel()->tasksViewController().tasksView().editing().currentEditor())
            heldAtTheEnd = editor->editedText();
    }

    // The panel came back over the library that shows, holding what it held at the end: the person files
    // it there with Return.
    void fileWhatThePanelBroughtBack() {
        ASSERT_TRUE(testsupport::spinUntil([&] { return panel() && panel()->isVisible(); }, kStateLimit))
            << "quick entry did not come back: " << fullSyncState();
        // "Sync finished" may have come up over it meanwhile: the person goes back to the panel.
        if (!panelTitleEditor()) panel()->activateWindow();
        TDTaskTitleTextView* editor = nullptr;
        ASSERT_TRUE(testsupport::spinUntil([&] { return (editor = panelTitleEditor()) != nullptr; }))
            << "quick entry came back without its title open: " << focusedWidgetName().toStdString();
        broughtBack = editor->toPlainText();
        keyboard.tap(XKB_KEY_Return);
        ASSERT_TRUE(testsupport::spinUntil([&] { return !panel() || !panel()->isVisible(); }))
            << "Return did not file what the panel held";
    }

    // The person stops typing, looks, files what quick entry brought back, and answers "Sync finished"
    // with Return, going to it first; Ordello quits. Nothing a key typed on could do is in the store: no
    // task moved, completed, given a note or made, beside the one title filed from the panel.
    // `merged`: the library was merged with the service's, so Errands stays as it was.
    void answerSyncFinishedAndCheckTheStore(const QString& screenshotName, bool merged = true) {
        ASSERT_TRUE(testsupport::spinUntil([&] { return fullSyncFinished(); }, kStateLimit))
            << "the full sync did not finish: " << fullSyncState();
        pauseAsAPerson(1500);
        settle();
        screenshot(screenshotName);
        ASSERT_FALSE(heldAtTheEnd.isEmpty()) << "nothing was typed into the panel before the library ended";
        ASSERT_TRUE(fullSyncFinished()) << "a typed key answered the full sync's window";
        EXPECT_FALSE(outline().editing().isEditing()) << "a key started an editing in the outline";
        ASSERT_NO_FATAL_FAILURE(fileWhatThePanelBroughtBack());
        // The person turns to "Sync finished", which waited without the keyboard.
        pauseAsAPerson(1500);
        fullSyncWindow()->activateWindow();
        ASSERT_TRUE(testsupport::spinUntil([&] {
            return QGuiApplication::focusWindow() == fullSyncWindow()->windowHandle();
        })) << "\"Sync finished\" never took the keyboard";
        ASSERT_NO_FATAL_FAILURE(closeSyncFinishedWithReturn());
        ASSERT_EQ(quit(), 0);

        const StoredLibrary stored = storedLibrary();
        const QStringList inbox = stored.titlesIn(QStringLiteral("Inbox"));
        ASSERT_EQ(inbox.size(), 1) << "filed: " << inbox.join(u',').toStdString();
        m_filed = inbox.first();
        if (merged)
            EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")),
                      (QStringList{QStringLiteral("Buy stamps"), QStringLiteral("Post letter")}))
                << "the keys moved a task";
        expectNoTaskActedOn(stored, merged ? 3 : stored.tasks.size());
    }

    // The one task in the Inbox once the store was read.
    QString filedTitle() const { return m_filed; }

    QString heldAtTheEnd;
    // What the panel held when it came back over the next library.
    QString broughtBack;

private:
    QString m_filed;
};

// The service holds the full sync's check of the account while the person, still at the full sync's
// window, opens quick entry and types a title; halfway through, the service answers, and the full sync
// ends the library and opens the merged one while the keys go on, blanks, j, k, w, s and a Return among
// them.
TEST_F(X11QuickEntryFullSyncScenario, WhatThePanelHeldIsFiledAndTheKeysTypedOnActOnNothing) {
    ASSERT_NO_FATAL_FAILURE(openQuickEntryDuringAFullSync());

    const QString first = QStringLiteral("quick title typed into the panel");
    // The account check answers, and the full sync ends the library and opens the merged one while
    // the keys go on without a pause, a Return last.
    bool shownAmongTheKeys = false;
    const QString typed = keyboard.typeOn({.first = first,
                                           .afterFirst = [this] { server.releaseHeldAnswers(); },
                                           .then = QStringLiteral(" while the full sync runs"),
                                           .until = [&] { return shownAmongTheKeys = libraryShownAgain; },
                                           .last = QStringLiteral(" on jkl ws\n"),
                                           .afterEachKey = [this] { noteThePanelsTitle(); }});
    ASSERT_TRUE(shownAmongTheKeys) << "premise: the merged library did not show while the title was typed: "
                                   << fullSyncState();
    ASSERT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the keys typed on never reached a window";
    ASSERT_NO_FATAL_FAILURE(
        answerSyncFinishedAndCheckTheStore(QStringLiteral("scenario_x11_quick_entry_full_sync_finished")));

    // The panel's title, whole: what it held after the last key noted, and at most the one key typed
    // between that note and the end.
    const QString filed = filedTitle();
    EXPECT_EQ(filed.trimmed(), broughtBack.trimmed());
    EXPECT_TRUE(filed.startsWith(heldAtTheEnd.trimmed()) && filed.size() <= heldAtTheEnd.size() + 1 &&
                typed.startsWith(filed))
        << "filed \"" << filed.toStdString() << "\", the panel held \"" << heldAtTheEnd.toStdString()
        << "\" at the end";
}

// The person stops to think in the middle of the title, longer than a second; the service answers
// meanwhile, and the full sync ends the library and shows the merged one, with "Sync finished", before
// the next key: no key typed between the end and the showing tells the program that the person types on,
// and the window came up after a pause in the typing. The rest of the title, typed on the moment the
// library shows, was aimed at the panel that has gone: it answers nothing and acts on nothing.
TEST_F(X11QuickEntryFullSyncScenario, KeysResumedAsTheMergedLibraryShowsActOnNothing) {
    ASSERT_NO_FATAL_FAILURE(openQuickEntryDuringAFullSync());

    const QString first = QStringLiteral("quick title typed");
    keyboard.typeAtAPersonsPace(first, {}, [this] { noteThePanelsTitle(); });
    ASSERT_TRUE(panelTitleEditor()) << "the panel lost the keyboard before the full sync went on";
    // The person stops to think, the cursor in the panel; the service answers meanwhile.
    pauseAsAPerson(1500);
    // Typed on the moment it shows: the keys start from its showing, whenever the test's own loop would
    // have seen it.
    bool typing = false;
    const QMetaObject::Connection shows =
        QObject::connect(&ordello().manager(), &TDLibraryManager::libraryDidLoad, &libraryNews, [&] {
            if (typing || !libraryEnded) return;
            typing = true;
            keyboard.startTyping({.first = QStringLiteral(" into the panel jkl ws\n")});
        });
    server.releaseHeldAnswers();
    const bool typed =
        testsupport::spinUntil([&] { return typing && keyboard.typingHasEnded(); }, kStateLimit);
    QObject::disconnect(shows);
    if (typing) keyboard.finishTyping();
    ASSERT_TRUE(typed) << "premise: the merged library did not show: " << fullSyncState();
    ASSERT_TRUE(keyboard.waitUntilTheKeysArrive()) << "the keys typed on never reached a window";
    ASSERT_NO_FATAL_FAILURE(answerSyncFinishedAndCheckTheStore(
        QStringLiteral("scenario_x11_quick_entry_full_sync_resumed_as_shown")));

    EXPECT_EQ(filedTitle(), first) << "the panel held \"" << heldAtTheEnd.toStdString() << "\" at the end";
}

// The person starts a full sync that replaces this computer's library with the service's, opens quick
// entry and types a title; the service answers while the person thinks, and the library the service
// holds takes the place of the one typed over. The panel comes back over it holding the title, and the
// person files it there.
TEST_F(X11QuickEntryFullSyncScenario, WhatThePanelHeldComesBackOverTheLibraryThatReplacedItsOwn) {
    server.injectFault(QStringLiteral("/user"), synctest::LoopbackSyncServer::Fault::of(
                                                    synctest::LoopbackSyncServer::Fault::Kind::Hold));
    ordello().syncWindows().performFullSync(TDCorvaneSyncType::FullGet, &window());
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, kStateLimit))
        << "premise: the full sync never asked the service about the account";
    ordello().requests().toggleQuickEntry(false, {});
    ASSERT_TRUE(testsupport::spinUntil([&] { return panelTitleEditor() != nullptr; }))
        << "quick entry never took the keyboard: " << focusedWidgetName().toStdString();

    const QString title = QStringLiteral("book the dentist");
    keyboard.typeAtAPersonsPace(title, {}, [this] { noteThePanelsTitle(); });
    pauseAsAPerson(1500);
    server.releaseHeldAnswers();
    ASSERT_TRUE(testsupport::spinUntil([&] { return libraryShownAgain; }, kStateLimit))
        << "the service's library did not show: " << fullSyncState();
    ASSERT_NO_FATAL_FAILURE(answerSyncFinishedAndCheckTheStore(
        QStringLiteral("scenario_x11_quick_entry_full_get_brought_back"), false));
    EXPECT_EQ(broughtBack, title);
    EXPECT_EQ(filedTitle(), title);
}

}  // namespace
}  // namespace scenario
