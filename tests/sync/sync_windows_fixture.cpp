/*
 * Builds the fixture for the sync preferences pane. SetUp installs the shared workspace, creates a
 * library in the temporary folder and connects an observer that loads the library again whenever
 * the active library changes and leaves the manager with none. TearDown undoes this in roughly
 * reverse order. makePane binds a pane to the manager, the scripted host and the defaults. signIn
 * drives that pane and waits for verifyFinished.
 */
#include "tests/sync/sync_windows_fixture.h"

#include "platform/notifications/notification_center.h"

#include <QSignalSpy>

namespace synctest {

void SyncWindowsTest::SetUp() {
    TransportTest::SetUp();
    platform::Workspace::setShared(&workspace);
    defaults().setValue(QStringLiteral("corvaneWebsiteURL"), QStringLiteral("https://www.example.org/"));
    manager = std::make_unique<TDLibraryManager>(tempPath() + QStringLiteral("/Test.odllibrary"));
    const Result<TDLibrary*> created = manager->createLibrary();
    ASSERT_TRUE(created.ok()) << describe(created.error());
    // ASSERT inside this lambda only returns from the lambda, so a failed reload is reported
    // without ending SetUp.
    QObject::connect(manager.get(), &TDLibraryManager::activeLibraryDidChange, &observer, [this] {
        if (!manager->library()) {
            ASSERT_TRUE(manager->loadLibrary().ok());
        }
    });
}

void SyncWindowsTest::TearDown() {
    // The observer is removed before the library is closed, so a close cannot set off the reload
    // above.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    if (manager->library()) {
        EXPECT_TRUE(manager->close().ok());
    }
    // The manager goes before the workspace is unset, so nothing the manager does on destruction
    // finds no shared workspace.
    manager.reset();
    platform::Workspace::setShared(nullptr);
    TransportTest::TearDown();
}

TDCorvaneConnection::Options SyncWindowsTest::connectionOptions() const {
    return options();
}

std::unique_ptr<TDCorvaneSyncPreferencesController> SyncWindowsTest::makePane() {
    auto pane = std::make_unique<TDCorvaneSyncPreferencesController>(*manager, host, defaults());
    pane->setConnectionOptions(connectionOptions());
    pane->setupPreferencePane();
    return pane;
}

void SyncWindowsTest::signIn(TDCorvaneSyncPreferencesController& pane, const QString& password) {
    QSignalSpy finished(&pane, &TDCorvaneSyncPreferencesController::verifyFinished);
    pane.setUsername(kUser);
    pane.setPassword(password);
    pane.signIn();
    // verifyFinished may already have been emitted during signIn(); testing count() first avoids
    // waiting up to 60 seconds for a second emission.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
}

bool SyncWindowsTest::syncEnabled() {
    return manager->optionForKey(QStringLiteral("corvaneSyncEnabled")).toBool();
}

QStringList SyncWindowsTest::filesContaining(const QString& text) const {
    return testsupport::filesContaining(tempPath(), text);
}

}  // namespace synctest
