#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/preference_pane.h"
#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/preferences_window.h"
#include "model/library.h"
#include "platform/calendarstore/calendar_store.h"
#include "platform/defaults/user_defaults.h"
#include "platform/keychain/memory_keychain.h"
#include "platform/plist/property_list.h"
#include "store/library_manager.h"
#include "sync/calendar_store_sync_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "sync/full_sync_window_controller.h"
#include "sync/gui/calendar_sync_preference_pane.h"
#include "sync/gui/corvane_sync_preference_pane.h"
#include "sync/gui/full_sync_kind_chooser.h"
#include "sync/gui/full_sync_window.h"
#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/signed_in_seed.h"
#include "tests/sync/support/loopback_account.h"
#include "tests/sync/support/loopback_sync_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <limits>
#include <memory>

namespace scenario {
namespace {

using synctest::kPassword;
using synctest::kUser;
using Fault = synctest::LoopbackSyncServer::Fault;

// Answers each modal window that opens, in turn, from inside its own event loop: once it is up with the
// keyboard focus in it, the next answer gets it. A modal window that no answer waits for fails the test
// and is closed. Progress sheets, which ask nothing, and the full-sync window, which the scenario
// follows itself, are left alone. Once an answered window has gone, its parent window takes the
// activation back, as the desktop's window manager gives it back (the offscreen platform leaves none).
class ModalAnswers final : public QObject {
public:
    using Answer = std::function<void(QWidget& modal)>;
    explicit ModalAnswers(QList<Answer> answers) : m_answers(std::move(answers)) {
        connect(&m_poll, &QTimer::timeout, this, [this] { p_poll(); });
        m_poll.start(10);
    }
    ~ModalAnswers() override {
        EXPECT_TRUE(m_answers.isEmpty()) << m_answers.size() << " awaited modal windows never came";
    }
    // Every answer given, and the window under the last one active again.
    bool answeredAll() const { return m_answers.isEmpty() && !m_returnTo; }

private:
    void p_poll() {
        if (m_returnTo && (!m_last || !m_last->isVisible()) && !m_answering) {
            // A progress sheet that follows the answer comes and goes first.
            QWidget* active = QApplication::activeWindow();
            if (!active) m_returnTo->activateWindow();
            if (!qobject_cast<QProgressDialog*>(active)) m_returnTo = nullptr;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (m_answering || !modal || !modal->isVisible() || modal == m_last) return;
        if (qobject_cast<QProgressDialog*>(modal) || qobject_cast<TDFullSyncWindow*>(modal)) return;
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != modal) {
            m_seen.invalidate();
            return;
        }
        // The person reads it before answering.
        if (!m_seen.isValid()) m_seen.start();
        if (m_seen.elapsed() < testsupport::kPersonsReactionTime) return;
        m_seen.invalidate();
        m_last = modal;
        m_returnTo = modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
        if (m_answers.isEmpty()) {
            ADD_FAILURE() << "an unexpected modal window: " << modal->metaObject()->className();
            modal->close();
            return;
        }
        m_answering = true;
        m_answers.takeFirst()(*modal);
        m_answering = false;
    }

    QTimer m_poll;
    QElapsedTimer m_seen;
    QPointer<QWidget> m_last;
    QPointer<QWidget> m_returnTo;
    QList<Answer> m_answers;
    bool m_answering = false;
};

// Where the shown view of the pane begins: the top of its highest visible label.
int topOfShownText(TDCorvaneSyncPane& pane) {
    int top = std::numeric_limits<int>::max();
    for (const QLabel* label : pane.view()->findChildren<QLabel*>())
        if (label->isVisible()) top = std::min(top, label->mapTo(pane.view(), QPoint(0, 0)).y());
    return top;
}

QString messageOf(QWidget& modal) {
    if (auto* box = qobject_cast<QMessageBox*>(&modal)) return box->text();
    return {};
}

// Sign-in and calendar sync as a person reaches them: the preferences by their shortcut, the pane by
// the keys that step through the panes, the fields by typing, every question by keys. The desktop's
// keyring is one in memory, the sync service the loopback one, trusted through the setting a person
// with a service of their own uses.
class SyncScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        ASSERT_TRUE(synctest::serveTrustedTestAccount(
            server, defaults(), QDir(tempPath()).filePath(QStringLiteral("service-anchors.pem"))));
        useMessageBoxes = true;
    }
    void TearDown() override {
        ScenarioTest::TearDown();
        platform::CalendarStore::setDefaultStore(nullptr);
    }

    void seedErrands() {
        seedLibrary([](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            seed.task(errands, QStringLiteral("Buy stamps"));
            seed.task(errands, QStringLiteral("Post the letter"));
        });
    }

    // The preferences by their shortcut, then Ctrl+PageDown pane by pane.
    template <typename Pane>
    Pane* openPane(int steps) {
        press(Qt::Key_Comma, Qt::ControlModifier);
        return stepToPreferencePane<Pane>(steps);
    }

    // From the Calendar Sync pane's focused list of groups, Down until the row of the title is current.
    void stepDownToGroupRow(TDCalendarSyncPane* pane, const QString& title) {
        for (int row = 0; row < 20; ++row) {
            const QTreeWidgetItem* current = pane->groupTree()->currentItem();
            if (current && current->text(0) == title) break;
            press(Qt::Key_Down);
        }
        ASSERT_TRUE(pane->groupTree()->currentItem());
        ASSERT_EQ(pane->groupTree()->currentItem()->text(0), title);
    }

    QWidget* preferencesWindow() const {
        return ordello().preferences() ? ordello().preferences()->window() : nullptr;
    }

    // The library's options as the next start reads them.
    QVariantMap storedOptions() const {
        QFile file(QDir(packagePath()).filePath(QStringLiteral("options.plist")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        const Result<QVariant> read = platform::readPropertyList(file.readAll());
        return read.ok() ? read->toMap() : QVariantMap();
    }

    QString settingsText() {
        defaults().synchronize();
        QFile file(defaults().filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QStringList titlesOnTheServer() const {
        QStringList titles;
        // Held here: the loop would otherwise walk the entries of a copy already gone.
        const synctest::SyncRecordStore store = server.store(kUser);
        for (const auto& entity : store.entries())
            for (const auto& entry : entity) {
                const QString title = entry.record.value(QStringLiteral("contents"))
                                          .toObject()
                                          .value(QStringLiteral("title"))
                                          .toString();
                if (!title.isEmpty()) titles << title;
            }
        return titles;
    }

    // A library signed in to the account at an earlier run, in step with the server's empty library; its
    // password in the keyring. Calendar sync on, when asked.
    void seedSignedIn(bool calendarSync = false) {
        seedLibrary([calendarSync](LibrarySeed& seed) {
            seed.task(seed.list(QStringLiteral("Errands")), QStringLiteral("Buy stamps"));
            seedSignedInToLoopbackAccount(seed);
            if (!calendarSync) return;
            seed.manager().setOption(true, QStringLiteral("calendarStoreSyncEnabled"));
            seed.manager().saveOptionsDictionary();
        });
        ASSERT_TRUE(keychain.storePassword(TDCorvaneKeychainManager::kServiceName, kUser, kPassword).ok());
    }

    // The desktop's calendar folder, in the settings, with one calendar.
    platform::Calendar useCalendarFolder(const QString& calendarTitle) {
        const QString root = QDir(tempPath()).filePath(QStringLiteral("Calendars"));
        EXPECT_TRUE(QDir().mkpath(root));
        defaults().setValue(QStringLiteral("calendarStoreRootPath"), root);
        calendars = std::make_unique<platform::CalendarStore>(root);
        platform::CalendarStore::setDefaultStore(calendars.get());
        const Result<platform::Calendar> made = calendars->createCalendar(calendarTitle);
        EXPECT_TRUE(made.ok());
        return made.ok() ? *made : platform::Calendar();
    }

    // The full-sync window that is up, once it has the keyboard; none when none comes.
    TDFullSyncWindow* focusedFullSyncWindow() {
        TDFullSyncWindow* found = nullptr;
        testsupport::spinUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<TDFullSyncWindow*>(top); window && window->isVisible())
                    found = window;
            return found && (found == focusedWidget() || found->isAncestorOf(focusedWidget()));
        });
        return found;
    }

    // Tab until the button has the focus.
    bool tabTo(const QString& buttonTitle) {
        for (int step = 0; step < 12; ++step) {
            const auto* button = qobject_cast<QPushButton*>(focusedWidget());
            if (button && button->text() == buttonTitle) return true;
            press(Qt::Key_Tab);
        }
        return false;
    }

    bool serverSawCheckAborted() const {
        return server.abortedRequests().contains(QByteArray("/user/") + kUser.toUtf8());
    }

    void signInByKeys(TDCorvaneSyncPane& pane, const QString& password) {
        EXPECT_EQ(focusedWidget(), pane.usernameField()) << "the pane's first control";
        type(kUser);
        press(Qt::Key_Tab);
        EXPECT_EQ(focusedWidget(), pane.passwordField());
        type(password);
        press(Qt::Key_Return);
    }

    platform::MemoryKeychain keychain;
    synctest::StandardKeychainScope keychainInstalled{keychain};
    synctest::LoopbackSyncServer server;
    // The desktop's calendar folder, when a scenario has one.
    std::unique_ptr<platform::CalendarStore> calendars;
};

TEST_F(SyncScenario, AWrongPasswordShowsTheSheetAndStoresNothing) {
    seedErrands();
    launch();
    auto* pane = openPane<TDCorvaneSyncPane>(1);
    ASSERT_TRUE(pane);
    screenshot(QStringLiteral("scenario_sync_sign_in"));

    QStringList sheets;
    ModalAnswers answers({[&](QWidget& sheet) {
        sheets << messageOf(sheet);
        press(Qt::Key_Return);
    }});
    signInByKeys(*pane, QStringLiteral("not the password"));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return answers.answeredAll() && !pane->controller().isVerifying(); }));
    settle();

    EXPECT_EQ(sheets, QStringList{QStringLiteral("Invalid username or password")});
    EXPECT_FALSE(pane->showsAccountView());
    EXPECT_TRUE(preferencesWindow() && preferencesWindow()->isAncestorOf(focusedWidget()))
        << "back in the pane to try again; focus: " << focusedWidgetName().toStdString();
    EXPECT_EQ(keychain.itemCount(), 0);
    EXPECT_FALSE(settingsText().contains(kUser)) << "no account in the settings";
    EXPECT_FALSE(storedOptions().value(QStringLiteral("corvaneSyncEnabled")).toBool());
    EXPECT_TRUE(titlesOnTheServer().isEmpty());
    press(Qt::Key_Escape);
    quit();
    EXPECT_EQ(testsupport::filesContaining(tempPath(), QStringLiteral("not the password")), QStringList());
}

TEST_F(SyncScenario, AFirstSignInOnAnEmptyServerRunsTheFullSyncAndTurnsSyncOn) {
    seedErrands();
    launch();
    auto* pane = openPane<TDCorvaneSyncPane>(1);
    ASSERT_TRUE(pane);

    QString question;
    bool questionOffersKinds = true;
    ModalAnswers answers({[&](QWidget& sheet) {
        for (QLabel* label : sheet.findChildren<QLabel*>())
            if (label->font().bold()) question = label->text();
        questionOffersKinds = sheet.findChild<TDFullSyncKindChooser*>() != nullptr;
        press(Qt::Key_Return);
    }});
    const int signInTop = topOfShownText(*pane);
    signInByKeys(*pane, kPassword);

    // Closing deletes the window.
    QPointer<TDFullSyncWindow> fullSync;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TDFullSyncWindow*>(top); window && window->isVisible())
                fullSync = window;
        return fullSync && fullSync->controller().alert().messageText == QStringLiteral("Sync finished");
    })) << "the full sync did not finish; progress: "
        << (fullSync ? fullSync->progressLabel().text().toStdString() : std::string("no window"));
    EXPECT_EQ(question, QStringLiteral("Perform full sync?"));
    EXPECT_FALSE(questionOffersKinds) << "the server's library is empty: no kinds to choose";
    EXPECT_TRUE(fullSync->isAncestorOf(focusedWidget()) || focusedWidget() == fullSync)
        << "the finished window takes the keyboard; focus: " << focusedWidgetName().toStdString();
    EXPECT_FALSE(ordello().preferences()) << "the preferences went with the library the full sync replaced";
    // The window deletes itself as it closes.
    const QPointer<TDFullSyncWindow> closing = fullSync;
    readWhatCameUp();
    press(Qt::Key_Return);
    EXPECT_TRUE(testsupport::spinUntil([&] { return !closing || !closing->isVisible(); }))
        << "Return closes it";
    // The window manager gives the activation back to the window under it; the offscreen platform does not.
    if (!QApplication::activeWindow()) window().activateWindow();
    settle();

    pane = openPane<TDCorvaneSyncPane>(0);
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->showsAccountView());
    EXPECT_NEAR(topOfShownText(*pane), signInTop, 4) << "the account's form starts where sign-in did";
    screenshot(QStringLiteral("scenario_sync_account"));
    EXPECT_TRUE(storedOptions().value(QStringLiteral("corvaneSyncEnabled")).toBool());
    const QStringList onServer = titlesOnTheServer();
    EXPECT_TRUE(onServer.contains(QStringLiteral("Buy stamps"))) << onServer.join(u',').toStdString();
    EXPECT_TRUE(onServer.contains(QStringLiteral("Post the letter")));
    EXPECT_TRUE(onServer.contains(QStringLiteral("Errands")));
    EXPECT_EQ(keychain.itemCount(), 1) << "the password is kept in the keyring";

    press(Qt::Key_Escape);
    quit();
    EXPECT_EQ(testsupport::filesContaining(tempPath(), kPassword), QStringList());
}

// Opening the pane checks the account again; a person who signs out before the service answers stays
// signed out, and is asked nothing.
TEST_F(SyncScenario, SigningOutWhileTheAccountIsCheckedAgainStaysSignedOutAndAsksNothing) {
    seedSignedIn();
    server.injectFault(QStringLiteral("/user/"), Fault::of(Fault::Kind::Hold));
    launch();
    auto* pane = openPane<TDCorvaneSyncPane>(1);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->showsAccountView());
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.heldAnswerCount() > 0; }));

    ModalAnswers noQuestions({});
    ASSERT_TRUE(tabTo(QStringLiteral("Sign Out"))) << focusedWidgetName().toStdString();
    press(Qt::Key_Space);
    EXPECT_FALSE(pane->showsAccountView());
    // The check's request ends with the sign-out; nothing of it comes back.
    ASSERT_TRUE(testsupport::spinUntil([&] { return serverSawCheckAborted(); }));
    server.releaseHeldAnswers();
    settle();

    EXPECT_FALSE(pane->showsAccountView());
    EXPECT_TRUE(noQuestions.answeredAll());
    EXPECT_FALSE(storedOptions().value(QStringLiteral("corvaneSyncEnabled")).toBool());
    press(Qt::Key_Escape);
    quit();
}

// Closing the preferences while the service has not answered the account check closes them, and the
// check's request ends with them.
TEST_F(SyncScenario, ClosingThePreferencesDuringAnAccountCheckClosesThemAndEndsTheRequest) {
    seedSignedIn();
    server.injectFault(QStringLiteral("/user/"), Fault::of(Fault::Kind::Stall));
    launch();
    auto* pane = openPane<TDCorvaneSyncPane>(1);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (const auto& request : server.requests())
            if (request.path.startsWith("/user/")) return true;
        return false;
    }));
    QPointer<QWidget> preferences = preferencesWindow();
    ASSERT_TRUE(preferences && preferences->isAncestorOf(focusedWidget()));

    press(Qt::Key_Escape);
    EXPECT_TRUE(testsupport::spinUntil([this] { return !ordello().preferences(); }));
    EXPECT_TRUE(!preferences || !preferences->isVisible());
    EXPECT_TRUE(testsupport::spinUntil([&] { return serverSawCheckAborted(); }));
    EXPECT_TRUE(storedOptions().value(QStringLiteral("corvaneSyncEnabled")).toBool()) << "still signed in";
    quit();
}

TEST_F(SyncScenario, CalendarSyncSwitchedOnByKeysWritesTheMappedListsTasksAndTheNextStartShowsAnOutsideEdit) {
    const QString root = QDir(tempPath()).filePath(QStringLiteral("Calendars"));
    ASSERT_TRUE(QDir().mkpath(root));
    defaults().setValue(QStringLiteral("calendarStoreRootPath"), root);
    calendars = std::make_unique<platform::CalendarStore>(root);
    platform::CalendarStore::setDefaultStore(calendars.get());
    const Result<platform::Calendar> shopping = calendars->createCalendar(QStringLiteral("Shopping"));
    ASSERT_TRUE(shopping.ok());
    seedErrands();
    launch();
    auto* pane = openPane<TDCalendarSyncPane>(2);
    ASSERT_TRUE(pane);
    EXPECT_EQ(focusedWidget(), pane->masterSwitch());

    // The backup is skipped by its button: the folder dialog it opens is the desktop's own.
    QString question;
    ModalAnswers answers({[&](QWidget& sheet) {
        question = messageOf(sheet);
        for (int button = 0; button < 4; ++button) {
            const auto* focused = qobject_cast<QAbstractButton*>(focusedWidget());
            if (focused && focused->text() == QStringLiteral("Continue")) break;
            press(Qt::Key_Tab);
        }
        press(Qt::Key_Space);
    }});
    press(Qt::Key_Space);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return answers.answeredAll() && pane->controller().calendarStoreSyncEnabled(); }));
    EXPECT_EQ(question, QStringLiteral("Backup calendars before enabling sync?"));
    EXPECT_FALSE(pane->controller().isBackingUp());
    EXPECT_TRUE(pane->masterSwitch()->isChecked());

    // The calendar, then the list that syncs with it, by keys.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidget(), pane->calendarList());
    press(Qt::Key_Down);
    ASSERT_EQ(pane->calendarList()->currentItem() ? pane->calendarList()->currentItem()->text() : QString(),
              QStringLiteral("Shopping"));
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidget(), pane->groupTree());
    ASSERT_NO_FATAL_FAILURE(stepDownToGroupRow(pane, QStringLiteral("Errands")));
    press(Qt::Key_Space);
    settle();
    const QList<QTreeWidgetItem*> errands =
        pane->groupTree()->findItems(QStringLiteral("Errands"), Qt::MatchRecursive);
    ASSERT_EQ(errands.size(), 1);
    EXPECT_EQ(errands.first()->checkState(0), Qt::Checked);
    EXPECT_EQ(pane->calendarList()->item(0)->checkState(), Qt::Checked) << "its first list turns it on";
    screenshot(QStringLiteral("scenario_calendar_sync"));

    // Closing the preferences starts the pass.
    press(Qt::Key_Escape);
    const QVariantMap options = storedOptions();
    EXPECT_TRUE(options.value(QStringLiteral("calendarStoreSyncEnabled")).toBool());
    EXPECT_EQ(options.value(QStringLiteral("syncEnabledCalendarUIDs")).toList(),
              QVariantList{shopping->uid()});
    EXPECT_EQ(options.value(QStringLiteral("groupToCalendarStoreCalendarMapping")).toMap().values(),
              QVariantList{shopping->uid()});

    const QString folder = QDir(root).filePath(shopping->uid());
    QString written;
    EXPECT_TRUE(testsupport::spinUntil([&] {
        written.clear();
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile file(QDir(folder).filePath(name));
            if (file.open(QIODevice::ReadOnly)) written += QString::fromUtf8(file.readAll());
        }
        return written.contains(QStringLiteral("SUMMARY:Buy stamps")) &&
               written.contains(QStringLiteral("SUMMARY:Post the letter"));
    })) << written.toStdString();
    // A quit before the pass has linked its tasks takes back the files it wrote.
    ordello().calendarSync().waitUntilIdle();

    // Another program renames a task while Ordello is closed: the next start shows it, no task changed.
    ASSERT_EQ(quit(), 0);
    platform::CalendarStore other(root);
    QList<platform::CalendarTask> tasks = *other.tasksInCalendar(*shopping);
    const auto stamps = std::find_if(tasks.begin(), tasks.end(), [](const platform::CalendarTask& task) {
        return task.title() == QStringLiteral("Buy stamps");
    });
    ASSERT_NE(stamps, tasks.end());
    stamps->setTitle(QStringLiteral("Buy stamps and envelopes"));
    ASSERT_TRUE(other.saveTask(*stamps).ok());
    // A new process knows nothing of the folder as the last one saw it.
    calendars = std::make_unique<platform::CalendarStore>(root);
    platform::CalendarStore::setDefaultStore(calendars.get());
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    EXPECT_TRUE(testsupport::spinUntil([&] {
        return shownTasks().contains(QStringLiteral("Buy stamps and envelopes"));
    })) << shownTasks().join(u',').toStdString();
    quit();
}

// A full sync replaces the library under the open preferences: they close with it. Reopened, the
// Calendar Sync pane shows the new library's lists, and a list ticked there is stored as that list's.
TEST_F(SyncScenario, AFullSyncClosesThePreferencesAndTheReopenedCalendarPaneMapsTheNewLibrarysList) {
    const platform::Calendar shopping = useCalendarFolder(QStringLiteral("Shopping"));
    seedSignedIn(true);
    launch();
    auto* pane = openPane<TDCalendarSyncPane>(2);
    ASSERT_TRUE(pane);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidget(), pane->calendarList());
    press(Qt::Key_Down);
    ASSERT_EQ(pane->calendarList()->currentRow(), 0);
    const QPointer<QWidget> preferences = preferencesWindow();

    chooseMenuItem(QStringLiteral("File"), QStringLiteral("Full Sync…"));
    TDFullSyncWindow* fullSync = focusedFullSyncWindow();
    ASSERT_TRUE(fullSync);
    ASSERT_TRUE(fullSync->controller().isAskingQuestion());
    press(Qt::Key_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return fullSync->controller().alert().messageText == QStringLiteral("Sync finished");
    })) << fullSync->progressLabel().text().toStdString();
    settle();
    EXPECT_FALSE(ordello().preferences());
    EXPECT_FALSE(preferences);
    readWhatCameUp();
    press(Qt::Key_Return);
    settle();
    if (!QApplication::activeWindow()) window().activateWindow();
    settle();

    pane = openPane<TDCalendarSyncPane>(0);
    ASSERT_TRUE(pane);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidget(), pane->calendarList());
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidget(), pane->groupTree());
    ASSERT_NO_FATAL_FAILURE(stepDownToGroupRow(pane, QStringLiteral("Errands")));
    press(Qt::Key_Space);
    settle();
    press(Qt::Key_Escape);

    const TDGroup* errands = nullptr;
    for (TDGroup* group : runningLibrary().allSubGroups())
        if (group->title() == QStringLiteral("Errands")) errands = group;
    ASSERT_TRUE(errands);
    EXPECT_EQ(storedOptions().value(QStringLiteral("groupToCalendarStoreCalendarMapping")).toMap(),
              (QVariantMap{{errands->uid(), shopping.uid()}}));
    quit();
}

}  // namespace
}  // namespace scenario
