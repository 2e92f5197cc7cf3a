// Keys typed while a switch to another library waits for the running sync of the one shown, typed
// through the window system as a person's keys come: QTest's keys reach the widget at once and would
// pass whether the program held such input back or not.
#include "tests/scenarios/x11/x11_sync_scenario.h"

#include "app/desktop_requests.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "tests/scenarios/signed_in_seed.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace scenario {
namespace {

using Fault = synctest::LoopbackSyncServer::Fault;

class X11SyncSwitchInputScenario : public X11SyncScenario {
protected:
    void SetUp() override {
        X11SyncScenario::SetUp();
        useMessageBoxes = true;
    }
};

// The first library's sync is held by the service, then refused (a stale password), so its task stays in
// its journal. While the window waits for that sync, Return, a title and Return go through the X server;
// they must make a task in neither library.
TEST_F(X11SyncSwitchInputScenario, KeysTypedWhileASwitchWaitsForTheSyncReachNeitherLibrary) {
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Garden.odllibrary"));
    seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Garden")); }, other);
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
        seedSignedInToLoopbackAccount(seed);
    });
    const QString first = packagePath();
    ASSERT_TRUE(keychain
                    .storePassword(TDCorvaneKeychainManager::kServiceName, synctest::kUser,
                                   QStringLiteral("an old password"))
                    .ok());
    server.injectFault(QStringLiteral("/sync/library"), Fault::of(Fault::Kind::Hold));
    ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());

    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    press(Qt::Key_Return);
    type(QStringLiteral("Call the plumber"));
    press(Qt::Key_Return);
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }))
        << "the sync of the first library reached the service";

    // Once the window waits: the keys go to the X server; once they have all reached the window, which
    // still waits, the service answers.
    bool typedWhileWaiting = false;
    bool stillWaitingAtAnswer = false;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, &typing, [&] {
        if (window().isEnabled()) return;
        typing.stop();
        typedWhileWaiting = true;
        keyboard.tap(XKB_KEY_Return);
        for (const xcb_keysym_t letter : {XKB_KEY_s, XKB_KEY_t, XKB_KEY_r, XKB_KEY_a, XKB_KEY_y})
            keyboard.tap(letter);
        keyboard.tap(XKB_KEY_Return);
    });
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        if (!typedWhileWaiting || !keyboard.keysArrived()) return;
        answer.stop();
        stillWaitingAtAnswer = !window().isEnabled();
        server.releaseHeldAnswers();
    });
    answer.start(10);
    typing.start(10);
    ordello().requests().open({other});
    ASSERT_TRUE(testsupport::spinUntil([&] { return ordello().manager().libraryPath() == other; }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() == 0; }));
    ASSERT_TRUE(typedWhileWaiting) << "the window never waited for the sync";
    EXPECT_TRUE(stillWaitingAtAnswer) << "the keys were not all typed inside the wait";
    ASSERT_TRUE(keyboard.waitUntilTheKeysArrive());
    settle();
    screenshot(QStringLiteral("scenario_x11_sync_switch_keys_dropped"));
    EXPECT_TRUE(window().isEnabled()) << "the second library takes keys";
    ASSERT_EQ(quit(), 0);

    const StoredLibrary opened = readStoredLibrary(other);
    EXPECT_EQ(opened.tasks.size(), 0) << "a task typed for the first library went into the second";
    EXPECT_TRUE(opened.journal.isEmpty()) << opened.journal.join(u',').toStdString();
    const StoredLibrary closed = readStoredLibrary(first);
    EXPECT_EQ(closed.titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Call the plumber"), QStringLiteral("Buy stamps")}));
    EXPECT_EQ(closed.tasks.size(), 2);
    const std::optional<StoredTask> typed = closed.task(QStringLiteral("Call the plumber"));
    ASSERT_TRUE(typed);
    EXPECT_TRUE(closed.journal.contains(typed->uid)) << closed.journal.join(u',').toStdString();
}

}  // namespace
}  // namespace scenario
