// Another library opened while a sync of the open one is still running and then fails: the failure is
// the closing library's alone, and the other library goes on untouched.
#include "app/desktop_requests.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "app/main_window_controller.h"
#include "app/main_window_model.h"
#include "model/group.h"
#include "platform/keychain/memory_keychain.h"
#include "platform/plist/property_list.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/sync/support/loopback_account.h"
#include "tests/sync/support/loopback_sync_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace scenario {
namespace {

using Fault = synctest::LoopbackSyncServer::Fault;

QVariantMap storedOptionsOf(const QString& package) {
    QFile file(QDir(package).filePath(QStringLiteral("options.plist")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const Result<QVariant> read = platform::readPropertyList(file.readAll());
    return read.ok() ? read->toMap() : QVariantMap();
}

// Every modal window that comes up is noted by its text and closed: none is awaited here.
class ModalWatch final : public QObject {
public:
    ModalWatch() {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            const auto* box = qobject_cast<QMessageBox*>(modal);
            shown << (box ? box->text() : QString::fromLatin1(modal->metaObject()->className()));
            modal->close();
        });
        m_poll.start(10);
    }
    QStringList shown;

private:
    QTimer m_poll;
};

class SyncLibrarySwitchScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        ASSERT_TRUE(synctest::serveTrustedTestAccount(
            server, defaults(), QDir(tempPath()).filePath(QStringLiteral("service-anchors.pem"))));
        useMessageBoxes = true;
    }

    QStringList syncFailedButtonsShown() const {
        QStringList shown;
        for (const QAbstractButton* button : window().findChildren<QAbstractButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Sync Failed"))
                shown << button->toolTip();
        return shown;
    }

    platform::MemoryKeychain keychain;
    synctest::StandardKeychainScope keychainInstalled{keychain};
    synctest::LoopbackSyncServer server;
};

// The library's password went stale on the service: its sync is refused (error 602). The refusal is
// held back until another library is being opened, so it arrives while the first one closes.
TEST_F(SyncLibrarySwitchScenario, AFailedSyncOfTheClosingLibraryNeverActsOnTheOneOpened) {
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
    launch();
    ModalWatch modals;

    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    press(Qt::Key_Return);
    type(QStringLiteral("Call the plumber"));
    press(Qt::Key_Return);
    waitForSave();
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }))
        << "the sync of the first library reached the service";

    // While the switch waits for the sync, a stray Return reaches the window, as a person's would;
    // then the service's refusal goes out.
    QString noticeWhileWaiting;
    QString groupShownWhileWaiting;
    bool windowTookKeys = true;
    QElapsedTimer waited;
    waited.start();
    QTimer straykey;
    QObject::connect(&straykey, &QTimer::timeout, &straykey, [&] {
        const bool waiting = !window().isEnabled();
        if (!waiting && waited.elapsed() < 3000) return;
        straykey.stop();
        noticeWhileWaiting = window().controller().statusText();
        windowTookKeys = window().isEnabled();
        if (const TDGroup* shown = window().model().tasks().group()) groupShownWhileWaiting = shown->title();
        if (waiting) screenshot(QStringLiteral("scenario_sync_switch_waiting"));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window(), Qt::Key_Return);
        server.releaseHeldAnswers();
    });
    straykey.start(20);
    ordello().requests().open({other});
    ASSERT_TRUE(testsupport::spinUntil([&] { return ordello().manager().libraryPath() == other; }));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return !straykey.isActive() && server.heldAnswerCount() == 0; }));
    settle();
    screenshot(QStringLiteral("scenario_sync_switch_other_library"));

    EXPECT_FALSE(windowTookKeys) << "the window took keys while it waited for the sync";
    EXPECT_TRUE(noticeWhileWaiting.contains(QStringLiteral("Waiting for the sync")))
        << "the status said: " << noticeWhileWaiting.toStdString();
    EXPECT_EQ(groupShownWhileWaiting, QStringLiteral("Errands")) << "the library goes on showing as it waits";
    EXPECT_EQ(modals.shown, QStringList()) << "the first library's error was offered in the second's";
    EXPECT_EQ(syncFailedButtonsShown(), QStringList()) << "the second library's status bar";
    EXPECT_FALSE(window().controller().syncError());
    EXPECT_FALSE(ordello().preferences()) << "nothing opened the second library's sign-in";
    EXPECT_TRUE(window().isEnabled()) << "the second library takes keys";
    EXPECT_FALSE(storedOptionsOf(other).value(QStringLiteral("corvaneSyncEnabled")).toBool());
    EXPECT_FALSE(storedOptionsOf(other).contains(QStringLiteral("corvaneAccountEmail")));

    // The first library is as the person left it: the task typed, no other, still signed in, and
    // the task waiting in its journal for the next sync.
    const StoredLibrary stored = readStoredLibrary(first);
    EXPECT_EQ(stored.titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Call the plumber"), QStringLiteral("Buy stamps")}));
    const std::optional<StoredTask> typed = stored.task(QStringLiteral("Call the plumber"));
    ASSERT_TRUE(typed);
    EXPECT_TRUE(stored.journal.contains(typed->uid)) << stored.journal.join(u',').toStdString();
    EXPECT_TRUE(storedOptionsOf(first).value(QStringLiteral("corvaneSyncEnabled")).toBool());
    EXPECT_EQ(quit(), 0);
}

}  // namespace
}  // namespace scenario
