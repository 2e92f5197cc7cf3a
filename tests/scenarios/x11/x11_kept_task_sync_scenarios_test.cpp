// A task being typed that a second computer deleted: the sync that brings the deletion keeps the task
// for the person typing, and the sync after it follows on its own, so the second computer has the task
// back at its next sync while the person still types, not only after some later change here.

#include "app/gui/ordello_composition.h"
#include "model/task.h"
#include "store/library_manager.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/scenarios/x11/x11_sync_scenario.h"
#include "tests/support/core/sync_peer.h"

#include <QDir>
#include <QJsonObject>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <memory>
#include <optional>

namespace scenario {
namespace {

class X11KeptTaskSyncScenario : public X11SignedInSyncScenario {
protected:
    void SetUp() override {
        X11SignedInSyncScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const QString home = QDir(tempPath()).filePath(QStringLiteral("second-computer"));
        ASSERT_TRUE(QDir().mkpath(home));
        secondComputer = std::make_unique<testsupport::SyncPeer>(
            QStringLiteral(ORDELLO_SYNC_PEER), home,
            testsupport::SyncPeerService{server.baseURL(),
                                         QDir(tempPath()).filePath(QStringLiteral("service-anchors.pem")),
                                         synctest::kUser, synctest::kPassword});
        ASSERT_TRUE(secondComputer->isRunning());
    }

    void TearDown() override {
        secondComputer.reset();
        X11SignedInSyncScenario::TearDown();
    }

    // The second computer syncs and tells the title it holds for the task; none when it holds none.
    std::optional<QString> titleOnTheSecondComputer(const QString& uid) {
        EXPECT_EQ(secondComputer->command(QStringLiteral("sync")), QStringLiteral("OK"));
        const QJsonObject forms = secondComputer->forms();
        const QString key = QStringLiteral("Task/") + uid;
        if (!forms.contains(key)) return std::nullopt;
        return forms.value(key)
            .toObject()
            .value(QStringLiteral("contents"))
            .toObject()
            .value(QStringLiteral("title"))
            .toString();
    }

    QString titleOnTheService(const QString& uid) const {
        const std::optional<QJsonObject> record =
            server.store(synctest::kUser).record(QStringLiteral("Task"), uid);
        if (!record) return {};
        return record->value(QStringLiteral("contents")).toObject().value(QStringLiteral("title")).toString();
    }

    bool liveOnTheService(const QString& uid) const {
        const std::optional<QJsonObject> record =
            server.store(synctest::kUser).record(QStringLiteral("Task"), uid);
        return record && !record->contains(QStringLiteral("deleted_time"));
    }

    std::unique_ptr<testsupport::SyncPeer> secondComputer;
};

// A task typed here reaches the second computer, which deletes it while its title is typed on here. A
// sync here, halfway through the typing, brings the deletion; the merge keeps the task being typed. With
// no other change here and no key that ends the editing, the next sync sends it back on its own, well
// before the periodic one (ten minutes): the second computer reads it. Return then sends the whole title.
TEST_F(X11KeptTaskSyncScenario, ATaskKeptForItsTypingReachesTheSecondComputerWithTheNextSyncOnItsOwn) {
    // The Inbox, which both computers have from the start.
    seedLibrary([](LibrarySeed& seed) { seedSignedInToLoopbackAccount(seed); });
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
    chooseGroupFromKeyboard(QStringLiteral("Inbox"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    // A task typed and sent to the service, its title taken up again (Enter) to be typed on.
    keyboard.tap(XKB_KEY_Return);
    keyboard.typeAtAPersonsPace(QStringLiteral("kept"));
    TDTask* edited = outline().editing().editedTask();
    ASSERT_TRUE(edited);
    const QString uid = edited->uid();
    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !outline().editing().isEditing(); }));
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return liveOnTheService(uid); }, kStateLimit))
        << "the new task never reached the service";
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    keyboard.tap(XKB_KEY_KP_Enter);
    keyboard.tap(XKB_KEY_End);
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline().editing().editedTask() == edited; }))
        << "Enter did not take the title up again";
    ASSERT_TRUE(titleOnTheSecondComputer(uid)) << "the second computer never had the task";
    ASSERT_EQ(secondComputer->command(QStringLiteral("delete ") + uid), QStringLiteral("OK"));
    ASSERT_EQ(secondComputer->command(QStringLiteral("sync")), QStringLiteral("OK"));
    ASSERT_FALSE(liveOnTheService(uid)) << "the second computer's deletion did not reach the service";
    ASSERT_TRUE(outline().editing().isEditing()) << "a sync ended the editing";

    const QString title = QStringLiteral("kept while another computer deletes it");
    bool synced = false;
    keyboard.typeAtAPersonsPace(title.mid(4), [&] {
        ordello().manager().sync();
        synced = true;
    });
    ASSERT_TRUE(synced);
    ASSERT_TRUE(testsupport::spinUntil([&] { return liveOnTheService(uid); }, kStateLimit))
        << "the task kept for its typing did not go up on its own";
    ASSERT_TRUE(outline().editing().isEditing()) << "the sync ended the editing";
    EXPECT_EQ(outline().editing().editedTask(), edited);
    EXPECT_FALSE(edited->isDeleted());
    EXPECT_TRUE(titleOnTheSecondComputer(uid)) << "the second computer does not have the task back";

    keyboard.tap(XKB_KEY_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !outline().editing().isEditing(); }))
        << "Return did not end the editing";
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return titleOnTheService(uid) == title; }, kStateLimit))
        << "the next sync did not send the whole title";
    EXPECT_EQ(titleOnTheSecondComputer(uid), std::optional<QString>(title));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    ASSERT_EQ(quit(), 0);
    const std::optional<StoredTask> stored = storedLibrary().task(title);
    ASSERT_TRUE(stored) << "the typed task is not stored whole";
    EXPECT_TRUE(stored->status.isEmpty());
}

}  // namespace
}  // namespace scenario
