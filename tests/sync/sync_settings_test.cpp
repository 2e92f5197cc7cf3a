/*
 * Tests the sync account settings and the operation's request path against a memory keychain whose
 * state (open, locked, unavailable) and store failures can be set per case. Table-driven tests
 * reset the keychain and server between rows, then assert the error code, whether anything was
 * sent and what the keychain holds afterwards. The cases cover reading the stored password, taking
 * it over from the earlier internet-password item, editing and committing the account together
 * with its journal, and the per-machine node ID kept in host defaults.
 */
#include "platform/defaults/host_defaults.h"
#include "sync/corvane_sync_settings.h"
#include "tests/sync/sync_account_fixture.h"

#include <QFileInfo>

namespace synctest {
namespace {

using KeyState = platform::MemoryKeychain::State;

// One row: the keychain state, the password stored before the request, and the expected error
// code.
struct StoredAccountCase {
    const char* name;
    KeyState state;
    std::optional<QString> stored;
    int code;  // 0: the request goes out and is answered
};

// A request with the library's own account: a keyring that cannot answer is 615, so it is never read
// as an empty password and shown as a wrong one (602); only a password really absent is 602.
TEST_F(SyncAccountTest, TheStoredAccountAuthenticatesOrFailsWithWhatIsWrong) {
    // A blank password is treated like an absent one, while a locked or missing keyring fails with
    // the keychain error even with a password stored.
    const StoredAccountCase cases[] = {
        {"password stored", KeyState::Open, kPassword, 0},
        {"no password stored", KeyState::Open, std::nullopt, TDCorvaneErrorAuthentication},
        {"blank password stored", KeyState::Open, QStringLiteral("  "), TDCorvaneErrorAuthentication},
        {"keyring locked", KeyState::Locked, kPassword, TDCorvaneErrorKeychain},
        {"no keyring", KeyState::Unavailable, kPassword, TDCorvaneErrorKeychain},
    };
    for (const StoredAccountCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The keychain is opened before removing and storing, and only then given the row's state,
        // since neither step could work on a locked keychain.
        keychain.setState(KeyState::Open);
        ASSERT_TRUE(keychain.removePassword(TDCorvaneKeychainManager::kServiceName, kUser).ok());
        if (row.stored) storePassword(*row.stored);
        keychain.setState(row.state);
        // Cleared per row so the "nothing is sent" check covers this row only.
        server->clearRequests();

        auto operation = std::make_unique<TDCorvaneOperation>(coordinator.get());
        operation->setConnectionOptions(options());
        // Building the request reads the password; a failure here means nothing leaves the client.
        auto request = operation->request(operation->corvaneURL(corvaneUserPath(kUser)));
        if (row.code == 0) {
            ASSERT_TRUE(request.ok()) << describe(request.error());
            auto answer = operation->responseDictionary(*request);
            ASSERT_TRUE(answer.ok()) << describe(answer.error());
        } else {
            ASSERT_FALSE(request.ok());
            EXPECT_EQ(request.error().code, row.code) << describe(request.error());
            // Of these errors only the authentication one is marked important.
            EXPECT_EQ(isImportantSyncError(request.error()), row.code == TDCorvaneErrorAuthentication);
            EXPECT_TRUE(server->requests().isEmpty()) << "nothing is sent";
        }
    }
}

TEST_F(SyncAccountTest, AKeychainThatCannotAnswerGivesNoSettings) {
    // Both states that cannot answer must give the keychain error with its text and a non-empty
    // recovery suggestion.
    for (KeyState state : {KeyState::Locked, KeyState::Unavailable}) {
        keychain.setState(state);
        auto settings = TDCorvaneSyncSettings::make(library);
        ASSERT_FALSE(settings.ok());
        EXPECT_EQ(settings.error().code, TDCorvaneErrorKeychain);
        EXPECT_EQ(settings.error().description, QStringLiteral("Could not access Keychain"));
        EXPECT_FALSE(settings.error().recoverySuggestion.isEmpty());
    }
}

// A password that only the earlier kind of item holds is read, stored as today's item and only then
// taken out of the earlier one; a keyring that cannot answer is 615 and keeps both as they were.
TEST_F(SyncAccountTest, APasswordInTheEarlierItemIsTakenOverOnlyOnceStored) {
    // Each variant differs from the earlier item in a single field (port 8443, path "/sync",
    // protocol "http") and must not be taken over, leaving the password empty.
    const platform::InternetPasswordItem earlier = TDCorvaneKeychainManager::legacyItem(kUser);
    platform::InternetPasswordItem otherPort = earlier;
    otherPort.port = 8443;
    platform::InternetPasswordItem otherPath = earlier;
    otherPath.path = QStringLiteral("/sync");
    platform::InternetPasswordItem otherProtocol = earlier;
    otherProtocol.protocol = QStringLiteral("http");
    // In the "the store fails" row, settings are still made with the earlier password, but today's
    // item stays absent and the earlier one stays, since it is removed only once the new one is
    // stored.
    const struct {
        const char* name;
        platform::InternetPasswordItem item;
        std::optional<QString> generic;  // today's item before the read
        KeyState state;
        bool storesFail;
        int code;          // 0: settings are made
        QString password;  // the settings' password
        std::optional<QString> genericAfter;
        bool earlierStays;
    } cases[] = {
        {"only the earlier item", earlier, std::nullopt, KeyState::Open, false, 0, kPassword, kPassword,
         false},
        {"today's item wins", earlier, QStringLiteral("newer"), KeyState::Open, false, 0,
         QStringLiteral("newer"), QStringLiteral("newer"), true},
        {"the store fails", earlier, std::nullopt, KeyState::Open, true, 0, kPassword, std::nullopt, true},
        {"keyring locked", earlier, std::nullopt, KeyState::Locked, false, TDCorvaneErrorKeychain, QString(),
         std::nullopt, true},
        {"no keyring", earlier, std::nullopt, KeyState::Unavailable, false, TDCorvaneErrorKeychain, QString(),
         std::nullopt, true},
        {"another port", otherPort, std::nullopt, KeyState::Open, false, 0, QString(), std::nullopt, true},
        {"another path", otherPath, std::nullopt, KeyState::Open, false, 0, QString(), std::nullopt, true},
        {"another protocol", otherProtocol, std::nullopt, KeyState::Open, false, 0, QString(), std::nullopt,
         true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own keychain as the standard one, so rows cannot see each other's
        // items; the fixture's keychain is put back at the row's end.
        platform::MemoryKeychain fresh;
        platform::Keychain::setStandard(&fresh);
        fresh.addInternetPassword(row.item, kPassword);
        if (row.generic)
            ASSERT_TRUE(
                fresh.storePassword(TDCorvaneKeychainManager::kServiceName, kUser, *row.generic).ok());
        fresh.setState(row.state);
        fresh.setStoresFail(row.storesFail);

        auto settings = TDCorvaneSyncSettings::make(library);
        if (row.code == 0) {
            ASSERT_TRUE(settings.ok()) << settings.error().description.toStdString();
            EXPECT_EQ((*settings)->password(), row.password);
        } else {
            ASSERT_FALSE(settings.ok());
            EXPECT_EQ(settings.error().code, row.code);
        }

        // Reopened before inspecting so the locked and unavailable rows can still be read back.
        fresh.setState(KeyState::Open);
        auto generic = fresh.findPassword(TDCorvaneKeychainManager::kServiceName, kUser);
        ASSERT_TRUE(generic.ok());
        EXPECT_EQ(*generic, row.genericAfter);
        auto stays = fresh.findInternetPassword(row.item);
        ASSERT_TRUE(stays.ok());
        EXPECT_EQ(stays->has_value(), row.earlierStays);
        platform::Keychain::setStandard(&keychain);
    }
}

// An empty password and the same name wrapped in blanks count as no change; " bob " is trimmed to
// "bob", which changes the name and needs a full sync.
TEST_F(SyncAccountTest, EditsMarkChangesOnlyForNewNonEmptyValues) {
    storePassword(kPassword);
    auto made = TDCorvaneSyncSettings::make(library);
    ASSERT_TRUE(made.ok());
    TDCorvaneSyncSettings& settings = **made;
    EXPECT_EQ(settings.username(), kUser);
    EXPECT_EQ(settings.password(), kPassword);
    // Settings made from a stored password start out verified.
    EXPECT_TRUE(settings.isVerified());

    settings.setPassword(QString());
    EXPECT_FALSE(settings.hasChanges()) << "an empty password";
    settings.setUsername(QStringLiteral("  alice \n"));
    EXPECT_EQ(settings.username(), kUser);
    EXPECT_FALSE(settings.hasChanges()) << "the same name with blanks";
    settings.setUsername(QStringLiteral(" bob "));
    EXPECT_EQ(settings.username(), QStringLiteral("bob"));
    EXPECT_TRUE(settings.hasChanges());
    EXPECT_TRUE(settings.usernameChanged());
    EXPECT_TRUE(settings.needsFullSync());
}

TEST_F(SyncAccountTest, ACommitWithANewNameStoresThePasswordAndStartsANewJournal) {
    // A saved last sync date on the old journal makes an invalid date after the commit show the
    // journal was started anew.
    library->corvaneSyncSet(false)->setLastSyncDate(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(journalContext->save().ok());
    auto made = TDCorvaneSyncSettings::make(library);
    ASSERT_TRUE(made.ok());
    (*made)->setUsername(QStringLiteral("bob"));
    (*made)->setPassword(QStringLiteral("secret"));
    ASSERT_TRUE((*made)->commitChanges().ok());
    TDSyncSet* journal = library->corvaneSyncSet(false);
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->username(), QStringLiteral("bob"));
    EXPECT_FALSE(journal->lastSyncDate().isValid());
    EXPECT_TRUE(journal->items().isEmpty());
    // The new password must be stored under the new name.
    auto stored = keychain.findPassword(TDCorvaneKeychainManager::kServiceName, QStringLiteral("bob"));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->value_or(QString()), QStringLiteral("secret"));
}

// A password the keychain would not keep fails the commit, and the library keeps its account and
// journal: the caller leaves sync off.
TEST_F(SyncAccountTest, APasswordThatCannotBeStoredFailsTheCommitAndChangesNothing) {
    // Each state that cannot store; the keychain is reopened right after the commit so the checks
    // and the next pass can use it.
    for (KeyState state : {KeyState::Locked, KeyState::Unavailable}) {
        auto made = TDCorvaneSyncSettings::make(library);
        ASSERT_TRUE(made.ok());
        TDSyncSet* before = library->corvaneSyncSet(false);
        (*made)->setUsername(QStringLiteral("bob"));
        (*made)->setPassword(QStringLiteral("secret"));
        keychain.setState(state);
        const Status committed = (*made)->commitChanges();
        keychain.setState(KeyState::Open);
        ASSERT_FALSE(committed.ok());
        EXPECT_EQ(committed.error().code, TDCorvaneErrorKeychain);
        // The same journal, the old user and no keychain items show the failed commit wrote
        // nothing.
        EXPECT_EQ(library->corvaneSyncSet(false), before);
        EXPECT_EQ(library->corvaneSyncSet(false)->username(), kUser);
        EXPECT_EQ(keychain.itemCount(), 0);
    }
}

TEST_F(SyncAccountTest, TheNodeIDIsOnePerMachineInThePerHostSettings) {
    // A host defaults file is installed for syncNodeID and removed afterwards; the ID has 16
    // characters and a second call returns it unchanged.
    platform::UserDefaults host(platform::hostUserDefaultsFilePath());
    platform::setHostUserDefaults(&host);
    const QString first = TDCorvaneSyncSettings::syncNodeID();
    EXPECT_EQ(first.size(), 16);
    EXPECT_EQ(TDCorvaneSyncSettings::syncNodeID(), first);
    platform::setHostUserDefaults(nullptr);

    // Read back from the file, as after a restart.
    platform::UserDefaults reread(platform::hostUserDefaultsFilePath());
    EXPECT_EQ(reread.string(QStringLiteral("syncNodeID")), first);
    const QFileInfo file(platform::hostUserDefaultsFilePath());
    // The host file sits beside the user defaults file and its name holds the machine identifier,
    // while the ID never lands in the user's settings.
    EXPECT_EQ(file.absolutePath(), QFileInfo(platform::UserDefaults::standardFilePath()).absolutePath());
    EXPECT_TRUE(file.fileName().contains(platform::machineIdentifier()));
    EXPECT_FALSE(defaults().hasStoredValue(QStringLiteral("syncNodeID"))) << "not in the user's settings";
}

}  // namespace
}  // namespace synctest
