// Another library opened while a sync of the open one is still running and then fails: the failure is
// the closing library's alone, and the other library goes on untouched.
#include "app/desktop_requests.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "app/main_window_controller.h"
#include "app/main_window_model.h"
#include "app/sync_news.h"
#include "model/group.h"
#include "platform/keychain/memory_keychain.h"
#include "platform/plist/property_list.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "sync/gui/sync_alert_panel.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/sync/support/loopback_account.h"
#include "tests/sync/support/loopback_sync_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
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

// The first library's sync is refused (a stale password) while another opens, so its error is kept for
// it. The password is put right; when the first library opens again its own first sync works: the error
// kept is not shown, so nothing asks to sign in, and the library stays signed in.
TEST_F(SyncLibrarySwitchScenario, AKeptSyncErrorIsNotShownOnceTheLibrarysNextSyncWorks) {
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
    int syncsEnded = 0;
    QObject::connect(&ordello().delegate().syncNews(), &TDSyncNews::syncDidFinish, &modals,
                     [&syncsEnded] { ++syncsEnded; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }));
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        if (window().isEnabled()) return;
        answer.stop();
        server.releaseHeldAnswers();
    });
    answer.start(10);
    ordello().requests().open({other});
    ASSERT_TRUE(testsupport::spinUntil([&] { return ordello().manager().libraryPath() == other; }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return ordello().delegate().syncNews().hasKept(first); }))
        << "the refusal was kept for the first library";

    server.clearFaults();
    ASSERT_TRUE(
        keychain.storePassword(TDCorvaneKeychainManager::kServiceName, synctest::kUser, synctest::kPassword)
            .ok());
    syncsEnded = 0;
    ordello().requests().open({first});
    ASSERT_TRUE(testsupport::spinUntil([&] { return ordello().manager().libraryPath() == first; }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return syncsEnded > 0; })) << "the first library synced again";
    settle();
    screenshot(QStringLiteral("scenario_sync_switch_kept_error_dropped"));

    EXPECT_EQ(modals.shown, QStringList()) << "an error that no longer held was shown";
    EXPECT_EQ(syncFailedButtonsShown(), QStringList());
    EXPECT_FALSE(ordello().delegate().syncNews().hasKept(first));
    EXPECT_FALSE(ordello().preferences()) << "nothing asked to sign in again";
    EXPECT_EQ(quit(), 0);
    EXPECT_TRUE(storedOptionsOf(first).value(QStringLiteral("corvaneSyncEnabled")).toBool())
        << "the first library was signed out";
}

// The first library's sync is refused and its alert is up when another library is handed over: the
// alert closes, unanswered, before the other library opens, so it never stands over it; the first
// library is not signed out, and the error is kept for it.
TEST_F(SyncLibrarySwitchScenario, AnAlertOfTheLibraryEndingClosesUnansweredBeforeTheNextOpens) {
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
    launch();

    // Once the alert is up, the other library is handed over from inside it, as the bus does.
    QString alertShown;
    bool alertUpAsOtherOpened = true;
    bool handedOver = false;
    QTimer handOver;
    QObject::connect(&handOver, &QTimer::timeout, &handOver, [&] {
        auto* alert = qobject_cast<TDSyncAlertPanel*>(QApplication::activeModalWidget());
        if (!alert || !alert->isVisible()) return;
        handOver.stop();
        screenshot(QStringLiteral("scenario_sync_switch_alert_before_handover"));
        for (const QLabel* label : alert->findChildren<QLabel*>())
            if (label->isVisible()) alertShown += label->text() + u'\n';
        handedOver = true;
        ordello().requests().open({other});
        alertUpAsOtherOpened = alert && alert->isVisible();
        // Answered by no one: it must not hold the test up.
        if (alertUpAsOtherOpened) alert->reject();
    });
    handOver.start(10);
    ASSERT_TRUE(testsupport::spinUntil([&] { return handedOver; })) << "no sync alert came up";
    ASSERT_TRUE(testsupport::spinUntil([&] { return ordello().manager().libraryPath() == other; }));
    settle();
    screenshot(QStringLiteral("scenario_sync_switch_alert_closed"));

    EXPECT_TRUE(alertShown.contains(QStringLiteral("Username or password is wrong")))
        << alertShown.toStdString();
    EXPECT_FALSE(alertUpAsOtherOpened) << "the first library's alert stood over the second";
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_TRUE(window().isEnabled()) << "the second library takes keys";
    EXPECT_FALSE(ordello().preferences()) << "nothing opened a sign-in";
    EXPECT_TRUE(ordello().delegate().syncNews().hasKept(first));
    EXPECT_EQ(quit(), 0);
    EXPECT_TRUE(storedOptionsOf(first).value(QStringLiteral("corvaneSyncEnabled")).toBool())
        << "the first library was signed out";
    EXPECT_FALSE(storedOptionsOf(other).value(QStringLiteral("corvaneSyncEnabled")).toBool());
}

}  // namespace
}  // namespace scenario
