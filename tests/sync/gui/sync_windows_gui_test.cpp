/*
 * These tests show the real sync widgets: the Corvane preference pane placed in a plain window,
 * the full sync question and window, the skipped-objects window, and the alert panel. A modal
 * panel runs its own event loop, so each test registers a whenModal handler before the action that
 * opens the panel. The handler then inspects the panel, saves a screenshot of it and clicks one of
 * its buttons. Longer work against the loopback server is awaited with spinUntil.
 */
#include "model/library.h"
#include "model/list.h"
#include "model/sync_set.h"
#include "model/task.h"
#include "sync/corvane_errors.h"
#include "sync/full_sync_window_controller.h"
#include "sync/gui/corvane_sync_preference_pane.h"
#include "sync/gui/full_sync_kind_chooser.h"
#include "sync/gui/full_sync_window.h"
#include "sync/gui/sync_alert_panel.h"
#include "sync/gui/sync_alert_view.h"
#include "sync/gui/sync_skipped_window.h"
#include "sync/gui/sync_windows.h"
#include "tests/support/core/scripted_alert_prompter.h"
#include "tests/support/gui/when_modal.h"
#include "tests/sync/sync_windows_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace synctest {
namespace {

// Pending events are processed first, so that layout and painting are applied before the grab. The
// folder is created on every call, and a failed save is only a non-fatal expectation.
void shoot(QWidget& widget, const QString& name) {
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().toImage().save(QDir(folder).filePath(name)));
}

using testsupport::whenModal;

class SyncPaneWidgetTest : public SyncWindowsTest {
protected:
    // The sync windows object is made before the pane, because the pane is built with a reference
    // to it. The pane's view goes into the window's layout, and the pane is set up before the
    // window is shown and exposed.
    void SetUp() override {
        SyncWindowsTest::SetUp();
        windows = std::make_unique<TDSyncWindows>(*manager);
        windows->setConnectionOptions(connectionOptions());
        pane = std::make_unique<TDCorvaneSyncPane>(*manager, sheets, *windows, defaults());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(pane->view());
        pane->controller().setupPreferencePane();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // An open full sync window is first left to finish its run. The pane and its host window are
    // then destroyed before the sync windows object the pane refers to.
    void TearDown() override {
        if (TDFullSyncWindow* open = windows->fullSyncWindow()) {
            ASSERT_TRUE(testsupport::spinUntil([open] { return !open->controller().isRunning(); }));
        }
        pane.reset();
        window.reset();
        windows.reset();
        SyncWindowsTest::TearDown();
    }

    // The username is typed key by key into a focused field. The password is inserted directly so
    // that non-ASCII characters reach the field.
    void typeAccount(const QString& password) {
        pane->usernameField()->setFocus();
        QTest::keyClicks(pane->usernameField(), kUser);
        // Typed as an input method would: key clicks carry only ASCII.
        pane->passwordField()->setFocus();
        pane->passwordField()->insert(password);
    }

    testsupport::ScriptedAlertPrompter sheets;
    std::unique_ptr<TDSyncWindows> windows;
    std::unique_ptr<TDCorvaneSyncPane> pane;
    std::unique_ptr<QWidget> window;
};

TEST_F(SyncPaneWidgetTest, AFirstSignInOnAnEmptyServerRunsTheFullSyncToItsEndWithSyncOn) {
    shoot(*window, QStringLiteral("sync_pane_sign_in.png"));
    typeAccount(kPassword);
    // This starts as true, so if the question never opens and the handler never runs, the later
    // expectation fails.
    bool questionHadPopUp = true;
    // The handler is registered before the click, because signing in opens the question modally
    // and blocks until a button is pressed. Tag 1000 is the panel's first button.
    whenModal<TDSyncAlertPanel>([&](TDSyncAlertPanel& question) {
        questionHadPopUp = question.findChild<TDFullSyncKindChooser*>() != nullptr;
        QTest::mouseClick(question.alertView().buttonWithTag(1000), Qt::LeftButton);
    });
    QTest::mouseClick(pane->signInButton(), Qt::LeftButton);

    ASSERT_TRUE(testsupport::spinUntil([this] { return windows->fullSyncWindow() != nullptr; }));
    TDFullSyncWindow* fullSync = windows->fullSyncWindow();
    EXPECT_FALSE(questionHadPopUp);
    EXPECT_TRUE(pane->showsAccountView());
    // The sync has ended successfully once the window's alert reads "Sync finished".
    ASSERT_TRUE(testsupport::spinUntil([fullSync] {
        return fullSync->controller().alert().messageText == QStringLiteral("Sync finished");
    }));
    EXPECT_TRUE(syncEnabled());
    EXPECT_TRUE(manager->library()->corvaneSyncSet()->lastSyncDate().isValid());
    shoot(*window, QStringLiteral("sync_pane_account.png"));
    // Pressing the first button closes the window, after which fullSyncWindow() becomes null.
    QTest::mouseClick(fullSync->alertView().buttonWithTag(1000), Qt::LeftButton);
    EXPECT_TRUE(testsupport::spinUntil([this] { return windows->fullSyncWindow() == nullptr; }));
    EXPECT_TRUE(sheets.shown.isEmpty());
    // No file written during the test may contain the typed password.
    EXPECT_TRUE(filesContaining(kPassword).isEmpty());
}

TEST_F(SyncPaneWidgetTest, TheWrongPasswordRecoverySignsOutAndThePaneShowsTheSignInView) {
    typeAccount(kPassword);
    whenModal<TDSyncAlertPanel>([](TDSyncAlertPanel& question) {
        QTest::mouseClick(question.alertView().buttonWithTag(1000), Qt::LeftButton);
    });
    QTest::mouseClick(pane->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([this] { return windows->fullSyncWindow() != nullptr; }));
    TDFullSyncWindow* fullSync = windows->fullSyncWindow();
    ASSERT_TRUE(testsupport::spinUntil([fullSync] { return !fullSync->controller().isRunning(); }));
    ASSERT_TRUE(pane->showsAccountView());

    // What the application's recovery of a wrong password does, from outside the pane.
    windows->signOut();

    EXPECT_FALSE(syncEnabled());
    EXPECT_FALSE(pane->showsAccountView());
    EXPECT_TRUE(pane->passwordField()->text().isEmpty());
    EXPECT_TRUE(filesContaining(kPassword).isEmpty());
}

TEST_F(SyncPaneWidgetTest, AWrongPasswordShowsTheSheetAndStaysOnTheSignInView) {
    typeAccount(QStringLiteral("nope"));
    // Pressing Return in the password field submits the sign-in just as the button does.
    QTest::keyClick(pane->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::spinUntil([this] { return !sheets.shown.isEmpty(); }));
    EXPECT_EQ(sheets.shown.first().messageText, QStringLiteral("Invalid username or password"));
    EXPECT_FALSE(pane->showsAccountView());
    EXPECT_TRUE(pane->signInButton()->isEnabled());
    EXPECT_FALSE(syncEnabled());
}

TEST_F(SyncPaneWidgetTest, TheFullSyncQuestionOffersTheKindsAndTheWindowShowsProgress) {
    TDCorvaneFullSyncAlert question = TDCorvaneFullSyncAlert::make(kUser, false, false, true);
    whenModal<TDSyncAlertPanel>([&](TDSyncAlertPanel& panel) {
        auto* chooser = panel.findChild<TDFullSyncKindChooser*>();
        ASSERT_NE(chooser, nullptr);
        // The question's pop-up starts on "Replace Information on This Computer". Index 2 then
        // selects the kind that the later check shows to be FullPut.
        EXPECT_EQ(chooser->popUp()->currentText(), QStringLiteral("Replace Information on This Computer"));
        shoot(panel, QStringLiteral("full_sync_question.png"));
        chooser->popUp()->setCurrentIndex(2);
        QTest::mouseClick(panel.alertView().buttonWithTag(1000), Qt::LeftButton);
    });
    // The run returns the tag of the clicked button and writes the chosen kind into
    // question.syncType.
    EXPECT_EQ(TDRunFullSyncQuestion(window.get(), question), 1000);
    EXPECT_EQ(question.syncType, TDCorvaneSyncType::FullPut);

    // The window while an upload is under way: the server holds its answers until released.
    manager->library()->createTask()->setTitle(QStringLiteral("Mine"));
    // The Hold fault makes the server keep its answers to this path until they are released, so
    // the window stays on its Progress page long enough to be captured.
    server->injectFault(QStringLiteral("/sync/library"),
                        LoopbackSyncServer::Fault::of(LoopbackSyncServer::Fault::Kind::Hold));
    whenModal<TDSyncAlertPanel>([](TDSyncAlertPanel& panel) {
        QTest::mouseClick(panel.alertView().buttonWithTag(1000), Qt::LeftButton);
    });
    typeAccount(kPassword);
    QTest::mouseClick(pane->signInButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([this] { return windows->fullSyncWindow() != nullptr; }));
    TDFullSyncWindow* fullSync = windows->fullSyncWindow();
    ASSERT_NE(fullSync, nullptr);
    // A held answer shows that the upload request has arrived; draining events then lets the
    // progress label update.
    ASSERT_TRUE(testsupport::spinUntil([this] { return server->heldAnswerCount() > 0; }));
    testsupport::drainEvents();
    EXPECT_EQ(fullSync->controller().page(), TDFullSyncWindowController::Page::Progress);
    EXPECT_FALSE(fullSync->progressLabel().text().isEmpty());
    shoot(*fullSync, QStringLiteral("full_sync_progress.png"));
    // The answers are released so the run can end before TearDown.
    server->releaseHeldAnswers();
    ASSERT_TRUE(testsupport::spinUntil([fullSync] { return !fullSync->controller().isRunning(); }));
}

TEST_F(SyncPaneWidgetTest, SkippedObjectsAreListedByTitleAndADoubleClickRevealsThem) {
    TDTask* task = manager->library()->createTask();
    task->setTitle(QStringLiteral("A very long note"));
    TDList* list =
        manager->library()->createList(QStringLiteral("Big list"), manager->library()->foldersGroup());
    // The library is saved before the objects' URIs are taken.
    ASSERT_TRUE(manager->saveLibrary());
    QList<TDLibraryObject*> revealed;
    windows->setRevealObject([&revealed](TDLibraryObject* object) { revealed << object; });

    // The middle URI names no object and gets no row, so the table holds two rows, in the order
    // given.
    windows->showSkippedObjects({task->objectID().uriString(),
                                 QStringLiteral("x-ordello://nowhere/Task/p999"),
                                 list->objectID().uriString()});

    TDSyncSkippedWindow* skipped = windows->skippedWindow();
    ASSERT_NE(skipped, nullptr);
    ASSERT_EQ(skipped->table()->rowCount(), 2);
    EXPECT_EQ(skipped->table()->item(0, 0)->text(), QStringLiteral("A very long note"));
    EXPECT_EQ(skipped->table()->item(1, 0)->text(), QStringLiteral("Big list"));
    // The signal is emitted directly instead of simulating a mouse double-click. Row 1 holds the
    // list, which the reveal callback should receive.
    Q_EMIT skipped->table()->cellDoubleClicked(1, 0);
    EXPECT_EQ(revealed, QList<TDLibraryObject*>{list});
}

class RecordingAttempter : public TDErrorRecoveryAttempter {
public:
    // Records the error code and option index, and reports success.
    bool attemptRecovery(const TDError& error, int optionIndex) override {
        recoveries << qMakePair(error.code, optionIndex);
        return true;
    }
    QList<QPair<int, int>> recoveries;
};

TEST(SyncAlertPanelTest, ARecoveryButtonAsksTheAttempterWithItsOptionAndClosesThePanel) {
    auto attempter = std::make_shared<RecordingAttempter>();
    // The error carries the recording attempter and two recovery options. Tag 1001, the second
    // button, reaches the attempter as option index 1.
    TDError error = corvaneAuthenticationError().bySettingRecoveryAttempter(attempter);
    error.recoveryOptions = {QStringLiteral("Sync Preferences…"), QStringLiteral("Sign Out")};
    TDSyncAlertPanel panel;
    whenModal<TDSyncAlertPanel>([](TDSyncAlertPanel& shown) {
        ASSERT_NE(shown.alertView().buttonWithTag(1001), nullptr);
        shoot(shown, QStringLiteral("sync_alert_panel.png"));
        QTest::mouseClick(shown.alertView().buttonWithTag(1001), Qt::LeftButton);
    });
    EXPECT_EQ(panel.runError(error), 1001);
    EXPECT_EQ(attempter->recoveries, (QList<QPair<int, int>>{{TDCorvaneErrorAuthentication, 1}}));
}

TEST(SyncAlertPanelTest, AnErrorsAccessoryViewShowsBelowItsTextsAndGoesBackToItsOwnerAfter) {
    QWidget owner;
    // The QPointer becomes null if the label is deleted, which lets the test check that the label
    // outlives the panel's use of it.
    QPointer<QLabel> details = new QLabel(QStringLiteral("Sent 3 of 5 tasks"), &owner);
    TDError error = corvaneAuthenticationError();
    error.userInfo.insert(TDAccessoryViewController, QVariant::fromValue<QObject*>(details.data()));
    TDSyncAlertPanel panel;
    bool shownInside = false;
    whenModal<TDSyncAlertPanel>([&](TDSyncAlertPanel& shown) {
        // This is checked inside the handler, while the panel is still shown.
        shownInside = details->isVisible() && shown.isAncestorOf(details);
        shoot(shown, QStringLiteral("sync_alert_panel_accessory.png"));
        QTest::mouseClick(shown.alertView().buttonWithTag(1000), Qt::LeftButton);
    });
    EXPECT_EQ(panel.runError(error), 1000);
    EXPECT_TRUE(shownInside);

    // The next alert brings none: the error's view leaves the panel for the owner it came from.
    panel.alertView().setAccessoryWidget(nullptr);
    whenModal<TDSyncAlertPanel>([](TDSyncAlertPanel& shown) {
        QTest::mouseClick(shown.alertView().buttonWithTag(1000), Qt::LeftButton);
    });
    // This alert carries no accessory view. Afterwards the label must be back under its owner and
    // hidden there.
    panel.runAlert(TDAlert{QStringLiteral("Sync finished"), {}, {}});
    // This guards the dereferences below against a label that was deleted.
    ASSERT_FALSE(details.isNull());
    EXPECT_EQ(details->parentWidget(), &owner);
    EXPECT_FALSE(details->isVisibleTo(&owner));
}

}  // namespace
}  // namespace synctest
