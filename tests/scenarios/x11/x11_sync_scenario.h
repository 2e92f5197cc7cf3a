#pragma once

#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "platform/keychain/memory_keychain.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/scenarios/x11/x11_scenario.h"
#include "tests/sync/support/loopback_account.h"
#include "tests/sync/support/loopback_sync_server.h"

#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace scenario {

// A scenario on the X server, its keys typed through it, with the loopback sync service serving the
// test account and a keyring in memory (the test puts the password it wants there).
class X11SyncScenario : public X11ScenarioTest {
protected:
    void SetUp() override {
        X11ScenarioTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(synctest::serveTrustedTestAccount(
            server, defaults(), QDir(tempPath()).filePath(QStringLiteral("service-anchors.pem"))));
    }

    platform::MemoryKeychain keychain;
    synctest::StandardKeychainScope keychainInstalled{keychain};
    synctest::LoopbackSyncServer server;
};

// The same, with the test account's password in the keyring: the program syncs as soon as it is asked.
class X11SignedInSyncScenario : public X11SyncScenario {
protected:
    void SetUp() override {
        X11SyncScenario::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(
            keychain
                .storePassword(TDCorvaneKeychainManager::kServiceName, synctest::kUser, synctest::kPassword)
                .ok());
    }

    // Errands with "Buy stamps" and "Post letter", in step with the test account, shown with the
    // keyboard once the sync after the launch has come and gone: what the service is asked later is the
    // test's own doing.
    void launchOnErrandsAfterTheFirstSync() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Post letter"));
            seedSignedInToLoopbackAccount(seed);
        });
        ASSERT_NO_FATAL_FAILURE(launchWithTheKeyboard());
        chooseGroupFromKeyboard(QStringLiteral("Errands"));
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                for (const auto& request : server.requests())
                    if (request.path.startsWith("/sync/library")) return true;
                return false;
            },
            kStateLimit));
        ASSERT_TRUE(testsupport::spinUntil([&] { return !ordello().manager().isSyncing(); }, kStateLimit));
    }
};

}  // namespace scenario
