/*
 * These tests drive TDFullSyncWindowController against the fixture's loopback server. Each test
 * signs in through a preference pane, then either starts a full sync or answers the full sync
 * question, and waits for the result. A progressChanged handler records each new progress text and
 * every determinate value, so the tests can check the order of the phases. TearDown waits for the
 * window to stop running, then destroys it, then the pane, and runs the base fixture's teardown
 * last.
 */
#include "model/library.h"
#include "model/sync_set.h"
#include "model/task.h"
#include "store/editor_registry.h"
#include "sync/corvane_errors.h"
#include "sync/full_sync_window_controller.h"
#include "tests/sync/sync_windows_fixture.h"

#include <optional>

#include <QSignalSpy>

namespace synctest {
namespace {

using Fault = LoopbackSyncServer::Fault;

// An editor whose commit always fails, so saving the library before a full sync fails for as long
// as it is registered.
class RefusingEditor : public TDEditor {
public:
    bool commitEditing() override { return false; }
    void writeEditing() override {}
};

class FullSyncWindowTest : public SyncWindowsTest {
protected:
    void SetUp() override {
        SyncWindowsTest::SetUp();
        // Signed in, the first full sync still to run.
        pane = makePane();
        signIn(*pane, kPassword);
        ASSERT_TRUE(syncEnabled());
        window = std::make_unique<TDFullSyncWindowController>(*manager);
        window->setConnectionOptions(connectionOptions());
        QObject::connect(window.get(), &TDFullSyncWindowController::progressChanged, window.get(), [this] {
            // A text equal to the last one recorded is not appended again, so each phase normally
            // leaves one entry and indexOf can compare the phases' order.
            if (texts.isEmpty() || texts.last() != window->progressText()) texts << window->progressText();
            if (window->isProgressDeterminate()) determinate << window->progressValue();
        });
    }
    void TearDown() override {
        ASSERT_TRUE(testsupport::spinUntil([this] { return !window->isRunning(); }));
        window.reset();
        pane.reset();
        SyncWindowsTest::TearDown();
    }

    // Until the window shows an alert again: the end, or a failure.
    void waitForTheEnd() {
        // The alert page alone is not enough, because the window can show an alert before any run.
        // Requiring it not to be running means a run has ended or failed. The drain then delivers
        // any progress signals still queued.
        ASSERT_TRUE(testsupport::spinUntil([this] {
            return window->page() == TDFullSyncWindowController::Page::Alert && !window->isRunning();
        }));
        testsupport::drainEvents();
    }

    // Returns the index of the first recorded text starting with the prefix, or -1 when none does.
    int indexOf(const QString& prefix) const {
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].startsWith(prefix)) return i;
        return -1;
    }

    std::unique_ptr<TDCorvaneSyncPreferencesController> pane;
    std::unique_ptr<TDFullSyncWindowController> window;
    QStringList texts;
    QList<qint64> determinate;
};

TEST_F(FullSyncWindowTest, TheFirstFullSyncShowsItsProgressInOrderAndEndsWithSyncOn) {
    manager->library()->createTask()->setTitle(QStringLiteral("Mine"));

    // The page switches to Progress as soon as performFullSync is called, before any event is
    // processed.
    window->performFullSync(TDCorvaneSyncType::FullMerge);
    EXPECT_EQ(window->page(), TDFullSyncWindowController::Page::Progress);
    waitForTheEnd();

    EXPECT_EQ(window->alert().messageText, QStringLiteral("Sync finished"));
    EXPECT_EQ(window->alert().informativeText, QStringLiteral("Your old library was moved to the Trash."));
    const int connecting = indexOf(QStringLiteral("Connecting to sync server…"));
    const int uploaded = indexOf(QStringLiteral("Uploaded "));
    const int finishing = indexOf(QStringLiteral("Finishing up…"));
    // On failure, the whole recorded sequence is printed, joined by bars.
    EXPECT_GE(connecting, 0) << texts.join(u'|').toStdString();
    EXPECT_GT(uploaded, connecting) << texts.join(u'|').toStdString();
    EXPECT_GT(finishing, uploaded) << texts.join(u'|').toStdString();
    EXPECT_FALSE(determinate.isEmpty());
    EXPECT_TRUE(syncEnabled());
    ASSERT_NE(manager->library(), nullptr);
    EXPECT_TRUE(manager->library()->corvaneSyncSet()->lastSyncDate().isValid());
    EXPECT_GE(server->store(kUser).liveRecordCount(), 1);

    // The spy is made after the run has ended, so it counts only the signal from this button
    // press.
    QSignalSpy finished(window.get(), &TDSyncAlertPanelController::finished);
    window->buttonPressed(TDSyncAlertPanelController::kFirstButtonTag);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(FullSyncWindowTest, AFailedFullSyncShowsItsErrorWithRetryAndARetrySucceeds) {
    // While maintenance is on, the server makes the sync fail with the maintenance error code.
    server->setUnderMaintenance(true);
    window->performFullSync(TDCorvaneSyncType::FullMerge);
    waitForTheEnd();

    ASSERT_TRUE(window->error().has_value());
    EXPECT_EQ(window->error()->code, TDCorvaneErrorMaintenance);
    EXPECT_EQ(window->alert().buttons, QStringList({QStringLiteral("Retry"), QStringLiteral("Cancel")}));
    EXPECT_FALSE(window->isProgressAnimating());
    ASSERT_NE(manager->library(), nullptr);  // the old library is back

    server->setUnderMaintenance(false);
    // On this alert the first button is Retry, so pressing it runs the full sync again with the
    // server back in service.
    window->buttonPressed(TDSyncAlertPanelController::kFirstButtonTag);
    waitForTheEnd();
    EXPECT_EQ(window->alert().messageText, QStringLiteral("Sync finished"));
    EXPECT_TRUE(manager->library()->corvaneSyncSet()->lastSyncDate().isValid());
}

TEST_F(FullSyncWindowTest, ALibraryThatCannotBeSavedShowsItsErrorWithRetryAndSendsNothing) {
    RefusingEditor editor;
    // The registration is kept in an optional so that reset() can unregister the editor in the
    // middle of the test.
    std::optional<TDEditorRegistration> registration = manager->editorRegistry().registerEditor(&editor);
    server->clearRequests();

    window->performFullSync(TDCorvaneSyncType::FullMerge);
    // Draining events is enough here: the save fails before any request is sent, which the empty
    // request list confirms.
    testsupport::drainEvents();

    EXPECT_EQ(window->page(), TDFullSyncWindowController::Page::Alert);
    EXPECT_EQ(window->alert().buttons.first(), QStringLiteral("Retry"));
    EXPECT_TRUE(server->requests().isEmpty());

    registration.reset();
    window->buttonPressed(TDSyncAlertPanelController::kFirstButtonTag);
    waitForTheEnd();
    EXPECT_EQ(window->alert().messageText, QStringLiteral("Sync finished"));
}

TEST_F(FullSyncWindowTest, DecliningTheQuestionOfANeverSyncedLibrarySignsOutAndCloses) {
    window->showFullSyncAlert();
    EXPECT_EQ(window->alert().buttons.last(), QStringLiteral("Sign Out"));
    QSignalSpy finished(window.get(), &TDSyncAlertPanelController::finished);

    // This presses the button after the first one, which this test expects to sign out and finish
    // the window.
    window->buttonPressed(TDSyncAlertPanelController::kFirstButtonTag + 1);

    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(syncEnabled());
    EXPECT_FALSE(pane->isSignedIn());
}

}  // namespace
}  // namespace synctest
