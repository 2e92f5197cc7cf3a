/*
 * Exercises the sync preferences pane against a loopback sync server, a memory keychain and a
 * recording host that keeps the sheets, full-sync questions and performed syncs it is handed. Each
 * pane test builds a pane, signs in or out through it, then checks the pane's state, the library's
 * sync flag, the keychain and what the host was asked. Account checks do not finish on the calling
 * thread, so tests drain events or spin until the server shows a request, a held answer or an
 * aborted request before asserting. The last two tests check the full-sync question and
 * verify-failed alert builders on their own, without a pane.
 */
#include "model/library.h"
#include "platform/base/log.h"
#include "sync/corvane_errors.h"
#include "sync/corvane_keychain_manager.h"
#include "tests/sync/sync_windows_fixture.h"

#include <QSignalSpy>

namespace synctest {
namespace {

using PaneTest = SyncWindowsTest;

// A failed lookup and a missing item both come back as nullopt, so callers here cannot tell the
// two apart.
std::optional<QString> storedPassword(platform::MemoryKeychain& keychain) {
    auto found = keychain.findPassword(TDCorvaneKeychainManager::kServiceName, kUser);
    return found.ok() ? *found : std::nullopt;
}

TEST_F(PaneTest, SigningInOnAnEmptyServerStoresThePasswordInTheKeyringOnlyAndAsksForAFullSyncWithoutKinds) {
    // Debug logging and stderr capture are both on so that the check at the end proves even the
    // most verbose log never carries the password.
    setLogLevel(TDLogDebug);
    testing::internal::CaptureStderr();
    auto pane = makePane();
    // The spy is attached before signIn, so the one view change it counts is the sign-in's own.
    QSignalSpy views(pane.get(), &TDCorvaneSyncPreferencesController::viewChanged);

    signIn(*pane, kPassword);
    testsupport::drainEvents();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(host.sheets.isEmpty());
    EXPECT_TRUE(pane->isSignedIn());
    EXPECT_EQ(pane->email(), QStringLiteral("alice@example.com"));
    EXPECT_TRUE(syncEnabled());
    EXPECT_EQ(storedPassword(keychain), kPassword);
    ASSERT_EQ(views.count(), 1);
    // The signal's first argument is the animated flag.
    EXPECT_TRUE(views.first().first().toBool());  // animated
    // A first sync of the account, on an empty server: no kinds to choose from.
    ASSERT_EQ(host.questions.size(), 1);
    EXPECT_FALSE(host.questions.first().offersSyncType);
    EXPECT_EQ(host.questions.first().alert.buttons,
              QStringList({QStringLiteral("Full Sync"), QStringLiteral("Sign Out")}));
    // With nothing on the server, FullMerge is performed without the host choosing a kind.
    EXPECT_EQ(host.performed, QList<TDCorvaneSyncType>{TDCorvaneSyncType::FullMerge});

    // Saving first puts the library on disk, so the password is checked to be in no file and not
    // in the captured log, only in the keychain.
    manager->saveLibrary();
    EXPECT_TRUE(filesContaining(kPassword).isEmpty()) << filesContaining(kPassword).join(u',').toStdString();
    EXPECT_EQ(QString::fromStdString(log).indexOf(kPassword), -1);
}

TEST_F(PaneTest, AWrongPasswordShowsTheSheetStoresNothingAndItsSecondButtonOpensTheResetPage) {
    auto pane = makePane();
    // The host answers the sheet with button index 1, which the assertions below expect to be
    // "Lost Password..." and to open the reset page.
    host.sheetAnswers = {1};

    signIn(*pane, QStringLiteral("wrong"));

    ASSERT_EQ(host.sheets.size(), 1);
    EXPECT_EQ(host.sheets.first().messageText, QStringLiteral("Invalid username or password"));
    EXPECT_EQ(host.sheets.first().buttons.last(), QStringLiteral("Lost Password..."));
    EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/reset_password"))});
    EXPECT_FALSE(pane->isSignedIn());
    EXPECT_FALSE(syncEnabled());
    EXPECT_EQ(storedPassword(keychain), std::nullopt);
    EXPECT_TRUE(host.questions.isEmpty());
}

TEST_F(PaneTest, DecliningTheFirstFullSyncSignsOutAgain) {
    auto pane = makePane();
    // Declining the question must undo the sign-in and perform no sync at all.
    host.fullSyncAnswer = TDCorvaneFullSyncAlert::kDeclineButton;

    signIn(*pane, kPassword);

    EXPECT_FALSE(pane->isSignedIn());
    EXPECT_FALSE(syncEnabled());
    EXPECT_TRUE(host.performed.isEmpty());
}

TEST_F(PaneTest, ASignOutFromElsewhereShowsTheSignInViewAndForgetsTheTypedAccount) {
    auto pane = makePane();
    signIn(*pane, kPassword);
    ASSERT_TRUE(pane->isSignedIn());
    // Attached after the sign-in, so a count of 1 is the switch back to the sign-in view caused by
    // syncSignOut alone.
    QSignalSpy views(pane.get(), &TDCorvaneSyncPreferencesController::viewChanged);

    // The sign-out goes through the manager, not the pane, standing for one made elsewhere.
    manager->syncSignOut();

    EXPECT_FALSE(pane->isSignedIn());
    EXPECT_TRUE(pane->username().isEmpty());
    EXPECT_TRUE(pane->password().isEmpty());
    EXPECT_EQ(views.count(), 1);
}

// The account check asks for the user's path; an aborted request to it shows the pane cancelled
// the check instead of waiting for its answer.
bool serverSawCheckAborted(const LoopbackSyncServer& server) {
    return server.abortedRequests().contains(QByteArray("/user/") + kUser.toUtf8());
}

// Opening the pane of a signed-in library checks the account again. A sign-out before the answer ends
// the check: the pane stays signed out and asks nothing; a sign-in afterwards is answered as usual.
TEST_F(PaneTest, ASignOutWhileTheAccountIsCheckedAgainStaysSignedOut) {
    // The first pane is dropped at once but the library stays signed in, so the next pane starts a
    // fresh account check; the questions from this sign-in are cleared so later checks see only
    // new ones.
    signIn(*makePane(), kPassword);
    ASSERT_TRUE(syncEnabled());
    host.questions.clear();
    // Hold keeps answers to /user/ requests until releaseHeldAnswers, so the check is still open
    // when signOut runs.
    server->injectFault(QStringLiteral("/user/"),
                        LoopbackSyncServer::Fault::of(LoopbackSyncServer::Fault::Kind::Hold));
    auto pane = makePane();
    ASSERT_TRUE(pane->isVerifying());
    // Waiting for a held answer makes sure the request reached the server before the sign-out.
    ASSERT_TRUE(testsupport::spinUntil([this] { return server->heldAnswerCount() > 0; }));

    pane->signOut();
    EXPECT_FALSE(pane->isVerifying());
    ASSERT_TRUE(testsupport::spinUntil([this] { return serverSawCheckAborted(*server); }));
    // A late answer released after the abort must neither sign the pane in nor raise a question or
    // sheet.
    server->releaseHeldAnswers();
    testsupport::drainEvents();
    EXPECT_FALSE(pane->isSignedIn());
    EXPECT_FALSE(syncEnabled());
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_TRUE(host.sheets.isEmpty());

    signIn(*pane, kPassword);
    EXPECT_TRUE(pane->isSignedIn());
    // After the sign-out the account counts as new again, so exactly one full-sync question is
    // asked.
    EXPECT_EQ(host.questions.size(), 1) << "a first sync again, after the sign-out";
}

// The pane going (its window closed, or the program quitting) while the service keeps the account
// check waiting ends the check's request with it.
TEST_F(PaneTest, ThePaneGoingDuringAnAccountCheckEndsItsRequest) {
    // Stall leaves the /user/ request waiting, so the pane is destroyed while its check is in
    // flight.
    server->injectFault(QStringLiteral("/user/"),
                        LoopbackSyncServer::Fault::of(LoopbackSyncServer::Fault::Kind::Stall));
    auto pane = makePane();
    pane->setUsername(kUser);
    pane->setPassword(kPassword);
    pane->signIn();
    // Waiting for the request to arrive makes the reset happen during the check, not before
    // anything was sent.
    ASSERT_TRUE(testsupport::spinUntil([this] { return !server->requests().isEmpty(); }));
    // Destroying the pane must abort the request, leave sync off and show no sheet.
    pane.reset();
    EXPECT_TRUE(testsupport::spinUntil([this] { return serverSawCheckAborted(*server); }));
    EXPECT_FALSE(syncEnabled());
    EXPECT_TRUE(host.sheets.isEmpty());
}

TEST_F(PaneTest, TheServicePagesOpenUnderTheWebSite) {
    auto pane = makePane();
    pane->makeNewAccount();
    pane->lostPassword();
    pane->manageAccount();
    // The pages appear in the order the three actions were called.
    EXPECT_EQ(workspace.opened, QList<QUrl>({QUrl(QStringLiteral("https://www.example.org/signup")),
                                             QUrl(QStringLiteral("https://www.example.org/reset_password")),
                                             QUrl(QStringLiteral("https://www.example.org/"))}));
}

TEST_F(PaneTest, WithoutAServiceAddressNothingIsSent) {
    // An empty service URL gives an empty address; signIn then neither enters the verifying state
    // nor sends any request.
    defaults().setValue(QStringLiteral("corvaneSyncServiceURL"), QString());
    auto pane = makePane();
    EXPECT_TRUE(pane->serviceAddress().isEmpty());
    pane->setUsername(kUser);
    pane->setPassword(kPassword);
    pane->signIn();
    testsupport::drainEvents();
    EXPECT_FALSE(pane->isVerifying());
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(PaneTest, AFullSyncFromTheAccountViewChecksTheAccountOffTheMainThreadAndOffersTheKinds) {
    auto pane = makePane();
    signIn(*pane, kPassword);
    // The server's library holds something now.
    SyncRecordStore store = server->store(kUser);
    // One Task record under key "ABC", applied as from "elsewhere", makes the server's library
    // non-empty so the question offers the kinds.
    const QJsonObject record{{QStringLiteral("title"), QStringLiteral("From elsewhere")}};
    store.apply(QJsonObject{{QStringLiteral("Task"), QJsonObject{{QStringLiteral("ABC"), record}}}},
                QStringLiteral("elsewhere"));
    server->setStore(kUser, store);
    host.questions.clear();
    // The host picks FullPut although FullGet is preselected, so the last performed sync proves
    // the host's choice is used.
    host.fullSyncAnswer = TDCorvaneFullSyncAlert::kFullSyncButton;
    host.chosenType = TDCorvaneSyncType::FullPut;

    QSignalSpy finished(pane.get(), &TDCorvaneSyncPreferencesController::verifyFinished);
    pane->fullSync();
    // Still verifying right after fullSync returns, so the check has not completed on this thread.
    EXPECT_TRUE(pane->isVerifying());  // the check has not run on this thread
    // Waits up to 60000 ms for verifyFinished.
    ASSERT_TRUE(finished.wait(60000));
    testsupport::drainEvents();

    ASSERT_EQ(host.questions.size(), 1);
    EXPECT_TRUE(host.questions.first().offersSyncType);
    // The new library holds only its starter content: taking the server's is offered first.
    EXPECT_EQ(host.questions.first().syncType, TDCorvaneSyncType::FullGet);
    EXPECT_EQ(host.performed.last(), TDCorvaneSyncType::FullPut);
}

// The first three fields are the arguments to make; the last three are the expected kind offer,
// preselected kind and last button.
struct QuestionCase {
    bool required;
    bool serverEmpty;
    bool starterOnly;
    bool offersKinds;
    TDCorvaneSyncType preselected;
    const char* secondButton;
};

TEST(FullSyncQuestionTest, TextsKindsAndDefaultsFollowTheAccountsState) {
    // In these rows an empty server never offers kinds, FullGet is preselected only when the
    // server has data and the library holds only starter content, and the last button is "Sign
    // Out" when required, "Cancel" otherwise.
    const QuestionCase cases[] = {
        {true, true, false, false, TDCorvaneSyncType::FullMerge, "Sign Out"},
        {true, true, true, false, TDCorvaneSyncType::FullMerge, "Sign Out"},
        {true, false, false, true, TDCorvaneSyncType::FullMerge, "Sign Out"},
        {true, false, true, true, TDCorvaneSyncType::FullGet, "Sign Out"},
        {false, false, false, true, TDCorvaneSyncType::FullMerge, "Cancel"},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.required << c.serverEmpty << c.starterOnly);
        const auto question = TDCorvaneFullSyncAlert::make(kUser, c.required, c.serverEmpty, c.starterOnly);
        EXPECT_EQ(question.alert.messageText, QStringLiteral("Perform full sync?"));
        EXPECT_TRUE(question.alert.informativeText.contains(kUser));
        EXPECT_EQ(question.alert.buttons.last(), QString::fromLatin1(c.secondButton));
        EXPECT_EQ(question.offersSyncType, c.offersKinds);
        EXPECT_EQ(question.syncType, c.preselected);
    }
    // Indexes 0 to 2 must survive the round trip through a sync type and back.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(TDCorvaneFullSyncAlert::indexForSyncType(TDCorvaneFullSyncAlert::syncTypeForIndex(index)),
                  index);
    EXPECT_EQ(TDCorvaneFullSyncAlert::syncTypeForIndex(1), TDCorvaneSyncType::FullGet);
    EXPECT_EQ(TDCorvaneFullSyncAlert::syncTypeForIndex(2), TDCorvaneSyncType::FullPut);
}

TEST(AccountVerifyFailedAlertTest, AWrongAccountIsInvalidAndAnyOtherErrorSpeaksForItself) {
    const TDAlert wrong =
        TDCorvaneSyncPreferencesController::accountVerifyFailedAlert(corvaneAuthenticationError());
    EXPECT_EQ(wrong.messageText, QStringLiteral("Invalid username or password"));
    // A missing error gives the same invalid-account text as an authentication error.
    EXPECT_EQ(TDCorvaneSyncPreferencesController::accountVerifyFailedAlert(std::nullopt).messageText,
              wrong.messageText);
    const TDAlert down =
        TDCorvaneSyncPreferencesController::accountVerifyFailedAlert(corvaneMaintenanceError());
    // Any other error shows its own description as the message.
    EXPECT_EQ(down.messageText, corvaneMaintenanceError().description);
}

}  // namespace
}  // namespace synctest
