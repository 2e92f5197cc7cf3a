// A title typed while a sync ends, typed through the window system as a person's keys come: the sync's
// answer arrives in the middle of the typing, and nothing of it may end the editing, take the keys or
// lose the title.

#include "app/gui/ordello_composition.h"
#include "model/library.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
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

constexpr int kKeyInterval = 90;  // about eleven keys a second

class X11SyncTypingScenario : public X11SyncScenario {
protected:
    void SetUp() override {
        X11SyncScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(
            keychain
                .storePassword(TDCorvaneKeychainManager::kServiceName, synctest::kUser, synctest::kPassword)
                .ok());
    }

    void launchSignedInOnToday() {
        seedLibrary([](LibrarySeed& seed) {
            seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
            seedSignedInToLoopbackAccount(seed);
        });
        ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
        chooseGroupFromKeyboard(QStringLiteral("Today"));
    }

    // Types the text through the X server, one key every kKeyInterval ms, running the event loop
    // meanwhile; `halfway` runs once half of it has gone.
    void typeSlowly(const QString& text, const std::function<void()>& halfway) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (i == text.size() / 2 && halfway) halfway();
            // Lower-case letters and the blank have their character's code as their keysym.
            keyboard.tap(xcb_keysym_t(text.at(i).unicode()));
            testsupport::spinUntil([] { return false; }, kKeyInterval);
        }
    }

    // The sync's upload reaches the service, which keeps its answer back.
    void holdTheNextSyncAnswer() {
        server.injectFault(QStringLiteral("/sync/library"), Fault::of(Fault::Kind::Hold));
    }

    QString recordedTitle(const QString& uid) const {
        const std::optional<QJsonObject> record =
            server.store(synctest::kUser).record(QStringLiteral("Task"), uid);
        if (!record) return QStringLiteral("<none>");
        return record->value(QStringLiteral("contents")).toObject().value(QStringLiteral("title")).toString();
    }
};

// The autosave after the first task starts a sync, whose answer comes while the second title is half
// typed: the rest of the keys still go into the title, and its Return ends it whole.
TEST_F(X11SyncTypingScenario, ATitleTypedWhileASyncEndsLandsWholeAndTheNextSyncSendsIt) {
    launchSignedInOnToday();
    holdTheNextSyncAnswer();
    keyboard.tap(XKB_KEY_Return);
    typeSlowly(QStringLiteral("first"), {});
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }, 20000))
        << "the autosave's sync never reached the service";

    const QString title = QStringLiteral("second task typed while syncing");
    keyboard.tap(XKB_KEY_Return);
    bool released = false;
    typeSlowly(title, [&] {
        server.releaseHeldAnswers();
        released = true;
    });
    ASSERT_TRUE(released);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, 20000));
    screenshot(QStringLiteral("scenario_x11_sync_typing_title_kept"));
    EXPECT_TRUE(outline().editing().isEditing()) << "the sync's end ended the editing";
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTaskTitleTextView"));
    keyboard.tap(XKB_KEY_Return);
    testsupport::spinUntil([] { return false; }, 300);
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, 20000));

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
    EXPECT_EQ(recordedTitle(typed->uid), title) << "the next sync did not send the whole title";
    ASSERT_EQ(quit(), 0);
}

// The service's answer deletes the very task being typed: the editor ends, nothing is written to the
// deleted task, the keys that follow go to the outline of the tasks that remain, and the program
// goes on.
TEST_F(X11SyncTypingScenario, ASyncDeletingTheTaskBeingTypedEndsTheEditing) {
    launchSignedInOnToday();
    keyboard.tap(XKB_KEY_Return);
    typeSlowly(QStringLiteral("doomed"), {});
    ASSERT_TRUE(outline().editing().isEditing());
    TDTask* edited = outline().editing().editedTask();
    ASSERT_TRUE(edited);
    const QString uid = edited->uid();
    // The new task's autosave and the sync after it send the task, still untitled.
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, 20000));
    ASSERT_TRUE(outline().editing().isEditing()) << "the autosave or its sync ended the editing";
    // Another computer deleted it (as the service keeps it after both synced).
    synctest::SyncRecordStore remote = server.store(synctest::kUser);
    remote.apply(QJsonObject{{QStringLiteral("Task"),
                              QJsonObject{{uid, QJsonObject{{QStringLiteral("deleted_time"), 800000000}}}}}},
                 QStringLiteral("another computer"));
    server.setStore(synctest::kUser, remote);

    bool synced = false;
    typeSlowly(QStringLiteral(" and gone"), [&] {
        ordello().manager().sync();
        synced = true;
    });
    ASSERT_TRUE(synced);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, 20000));
    ASSERT_TRUE(testsupport::spinUntil([&] { return runningLibrary().taskWithUID(uid) == nullptr; }, 5000))
        << "the service's deletion was not merged";
    EXPECT_FALSE(outline().editing().isEditing()) << "the editor stayed on a deleted task";
    screenshot(QStringLiteral("scenario_x11_sync_typing_task_deleted"));
    keyboard.tap(XKB_KEY_x);
    keyboard.tap(XKB_KEY_Return);
    testsupport::spinUntil([] { return false; }, 300);
    settle();
    ASSERT_EQ(quit(), 0);
    const StoredLibrary stored = storedLibrary();
    EXPECT_FALSE(stored.task(QStringLiteral("doomed and gone"))) << "the deleted task came back";
    EXPECT_TRUE(stored.task(QStringLiteral("Buy stamps")));
}

}  // namespace
}  // namespace scenario
