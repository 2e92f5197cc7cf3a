/*
 * Drives the preferences, about and support windows from the keyboard and menus, then checks what
 * was stored, what the main window shows and which questions were asked. Settings are read back
 * through a fresh UserDefaults on the settings file, as the next start would read them. Modal
 * questions go to the fixture's prompter: each test queues button indices in prompter.answers
 * before the key that raises a question, and reads prompter.shown afterwards for the message
 * texts. The calendar test installs its own default CalendarStore, which the fixture owns and
 * TearDown clears.
 */
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/about_window.h"
#include "auxiliary/gui/about_window_controller.h"
#include "auxiliary/gui/general_preferences_pane.h"
#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/preferences_window.h"
#include "auxiliary/gui/support_window.h"
#include "model/task.h"
#include "platform/calendarstore/calendar_store.h"
#include "platform/defaults/user_defaults.h"
#include "platform/plist/property_list.h"
#include "sync/gui/calendar_sync_preference_pane.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/task_tree_model.h"
#include "tests/scenarios/scenario_test.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The preferences, about and support windows as a person opens and uses them from the main window.
class PreferencesScenario : public scenario::ScenarioTest {
protected:
    // The default store is cleared only after the base teardown, so it stays installed while that
    // teardown runs; it points into calendars, which this fixture owns.
    void TearDown() override {
        ScenarioTest::TearDown();
        platform::CalendarStore::setDefaultStore(nullptr);
    }
    QWidget* mainWindow() const { return &window(); }
    QWidget* preferencesWindow() const {
        // Null until ordello has a preferences controller.
        return ordello().preferences() ? ordello().preferences()->window() : nullptr;
    }

    // The height of the task's row in the outline; 0 when it shows no such task.
    int rowHeight(const QString& title, const QModelIndex& parent = {}) const {
        // Depth-first search over the model. Each row is checked in TaskColumn, and its children
        // are searched with the parent taken at column 0. The first row whose task has the title
        // gives the result, so a duplicate title further on is never measured.
        const QAbstractItemModel& model = outline().treeModel();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, TDTaskTreeModel::TaskColumn, parent);
            const auto* task = index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
            if (task && task->title() == title) return outline().visualRect(index).height();
            if (const int below = rowHeight(title, index.siblingAtColumn(0))) return below;
        }
        return 0;
    }

    // Set only by the calendar sync test, and kept alive here for as long as it is the default
    // store.
    std::unique_ptr<platform::CalendarStore> calendars;
    // The settings file as the next start reads it.
    QVariant storedSetting(const QString& key) {
        // Pending writes must reach the file first; a separate reader sees only what is on disk,
        // not the running app's in-memory values.
        defaults().synchronize();
        return platform::UserDefaults(defaults().filePath()).value(key);
    }
};

// Relaunch quits as Quit does, the task typed last saved, and asks for a new start; Later only stores.
TEST_F(PreferencesScenario, TheSearchIndexingSettingIsStoredAndRelaunchQuitsSaving) {
    // Answer 1 is Later and answer 0 is Relaunch, as the trace names show. Each round launches
    // anew and quits at its end.
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer == 0 ? "Relaunch" : "Later");
        const QString title = answer == 0 ? QStringLiteral("Typed before Relaunch") : QStringLiteral("Later");
        launch();
        clickGroup(QStringLiteral("Inbox"));
        // Return makes a new task in Inbox and the second Return commits its title; the stored
        // library is checked for it after the quit.
        press(Qt::Key_Return);
        type(title);
        press(Qt::Key_Return);
        // Read from the running defaults, so the check after Space can expect the opposite value
        // on disk.
        const bool before = defaults().boolean(QStringLiteral("spotlightIndexingEnabled"));
        press(Qt::Key_Comma, Qt::ControlModifier);
        // At most ten Tabs to reach the checkbox; the assertion after the loop catches a pane
        // where it was never reached.
        for (int tab = 0; tab < 10 && focusedWidgetName() != QStringLiteral("spotlightIndexingCheckbox");
             ++tab)
            press(Qt::Key_Tab);
        ASSERT_EQ(focusedWidgetName(), QStringLiteral("spotlightIndexingCheckbox"));
        // Cleared so the size check counts only the question raised by this Space.
        prompter.shown.clear();
        prompter.answers = {answer};
        press(Qt::Key_Space);
        ASSERT_EQ(prompter.shown.size(), 1);
        EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Relaunch required"));
        // The toggle is stored whichever button is chosen.
        EXPECT_EQ(storedSetting(QStringLiteral("spotlightIndexingEnabled")), QVariant(!before));
        if (answer == 0) {
            // Relaunch ends the app on its own, so the test waits for it to stop rather than
            // quitting it.
            ASSERT_TRUE(testsupport::spinUntil([this] { return !isRunning(); }));
            EXPECT_TRUE(ordello().relaunchRequested());
        } else {
            settle();
            EXPECT_TRUE(isRunning());
            EXPECT_FALSE(ordello().relaunchRequested());
        }
        // The task typed just before the toggle must be in the store in both rounds, which shows
        // Relaunch saves before it ends.
        EXPECT_EQ(quit(), 0);
        EXPECT_TRUE(storedLibrary().task(title));
    }
}

TEST_F(PreferencesScenario, ASettingChangedInTheGeneralPaneIsStoredAndTheWindowReopensOnIt) {
    launch();
    press(Qt::Key_Comma, Qt::ControlModifier);
    // The pane opens with its first control focused.
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("dockBadgeMode")) << "the General pane's first control";
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("predictTags"));
    press(Qt::Key_Space);
    // One Space stores false, so the value was true before; the reset test below relies on true
    // being the registered default.
    EXPECT_EQ(storedSetting(QStringLiteral("predictTags")), QVariant(false));
    EXPECT_EQ(storedSetting(QStringLiteral("selectedPreferencePaneIdentifier")),
              QVariant(QStringLiteral("General")));

    // Escape closes the preferences window, and the reopened window again lands on the General
    // pane's first control.
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activeWindow(), mainWindow()) << "the preferences window closed";
    press(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("dockBadgeMode"));
    press(Qt::Key_Escape);
}

// The General pane's settings change the main window as they are set, not at the next start.
TEST_F(PreferencesScenario, TheGeneralPanesSettingsTakeEffectAsTheyAreSet) {
    const QString planting = QStringLiteral("Plant the beds");
    seedLibrary([&planting](scenario::LibrarySeed& seed) {
        seed.task(seed.list(QStringLiteral("Garden")), planting)
            ->setNotesString(QStringLiteral("Tulips by the fence\nRoses by the gate\nHerbs by the door"));
    });
    launch();
    // Ctrl+T opens a second tab, which the "two tabs" message below depends on.
    press(Qt::Key_T, Qt::ControlModifier);
    chooseGroupFromKeyboard(QStringLiteral("Garden"));
    QAction* closeWindow = nullptr;
    // Found by its text; if several actions share it, the last one found is used.
    for (QAction* action : window().findChildren<QAction*>())
        if (action->text() == QStringLiteral("Close Window")) closeWindow = action;
    ASSERT_TRUE(closeWindow);
    // With two tabs open, Close Window starts on Ctrl+Shift+W; after commandWClosesTab is toggled
    // it must be Ctrl+W.
    ASSERT_EQ(closeWindow->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)) << "two tabs";
    // Measured while notes are closed, so the three-line note must make the row taller once
    // expandNotes is switched on.
    const int closedHeight = rowHeight(planting);
    ASSERT_GT(closedHeight, 0);
    ASSERT_FALSE(outline().notes().expandAll());

    press(Qt::Key_Comma, Qt::ControlModifier);
    // Both switches are toggled in this order within the one open window, and their effect is
    // checked before the window closes.
    for (const QString& setting : {QStringLiteral("expandNotes"), QStringLiteral("commandWClosesTab")}) {
        tabToControl(setting);
        ASSERT_EQ(focusedWidgetName(), setting);
        press(Qt::Key_Space);
    }
    screenshot(QStringLiteral("preferences_notes_shown_as_set"));
    EXPECT_TRUE(outline().notes().expandAll()) << "every note shown";
    EXPECT_GT(rowHeight(planting), closedHeight);
    EXPECT_EQ(closeWindow->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W)) << "Ctrl+W closes the window";
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activeWindow(), mainWindow());
}

TEST_F(PreferencesScenario, ResetPreferencesKeepsOnlyTheLibraryLocation) {
    // Seeded before launch so the reset has something to remove besides the library location.
    defaults().setValue(QStringLiteral("predictTags"), false);
    defaults().setValue(QStringLiteral("ShortcutRecorder QuickEntry"),
                        QVariantMap{{QStringLiteral("keySequence"), QStringLiteral("Ctrl+Alt+Space")}});
    launch();
    const QVariant libraryURL = storedSetting(QStringLiteral("libraryURL"));
    ASSERT_TRUE(libraryURL.isValid());
    press(Qt::Key_Comma, Qt::ControlModifier);
    // The button follows the pane's switches, however many there are.
    tabToControl(QStringLiteral("resetPreferences"));
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("resetPreferences"));
    // Answer 0 chooses Reset on the question checked below.
    prompter.answers = {0};
    press(Qt::Key_Space);
    ASSERT_FALSE(prompter.shown.isEmpty());
    EXPECT_EQ(prompter.shown.last().messageText, QStringLiteral("Reset preferences?"));

    EXPECT_EQ(storedSetting(QStringLiteral("libraryURL")), libraryURL);
    EXPECT_FALSE(storedSetting(QStringLiteral("predictTags")).isValid());
    EXPECT_FALSE(storedSetting(QStringLiteral("ShortcutRecorder QuickEntry")).isValid());
    // The file no longer holds the key, but reading it still gives true, the value registered at
    // start.
    EXPECT_TRUE(defaults().boolean(QStringLiteral("predictTags"))) << "the registered value again";
    press(Qt::Key_Escape);
}

TEST_F(PreferencesScenario, AShortcutRecordedInTheShortcutsPaneIsStored) {
    // The window reopens on the pane named here, whose first control is the QuickEntry recorder.
    defaults().setValue(QStringLiteral("selectedPreferencePaneIdentifier"), QStringLiteral("Keyboard"));
    launch();
    press(Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("QuickEntry")) << "reopened on the pane shown last";
    // The first Space starts recording, and Ctrl+Alt+Space is the shortcut it records.
    press(Qt::Key_Space);  // records
    press(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("QuickEntryContext"));
    // Return starts recording on the second recorder; the bare E that follows must be refused, so
    // nothing is stored for it.
    press(Qt::Key_Return);  // records
    press(Qt::Key_E);
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activeWindow(), mainWindow());

    EXPECT_EQ(storedSetting(QStringLiteral("ShortcutRecorder QuickEntry"))
                  .toMap()
                  .value(QStringLiteral("keySequence")),
              QVariant(QStringLiteral("Ctrl+Alt+Space")));
    EXPECT_FALSE(storedSetting(QStringLiteral("ShortcutRecorder QuickEntryContext")).isValid())
        << "a bare key is refused";
}

TEST_F(PreferencesScenario, ReopenedOnShortcutsCtrlPageDownShowsTheNextPaneAndTheShortcutStays) {
    defaults().setValue(QStringLiteral("selectedPreferencePaneIdentifier"), QStringLiteral("Keyboard"));
    defaults().setValue(QStringLiteral("ShortcutRecorder QuickEntry"),
                        QVariantMap{{QStringLiteral("keySequence"), QStringLiteral("Ctrl+Alt+Space")}});
    launch();
    // The fake desktop hot keys record their grabs; the shortcut seeded above should already be
    // grabbed at launch.
    ASSERT_TRUE(desktopHotKeys);
    const auto grabbed = [this] { return desktopHotKeys->grabs.size(); };
    ASSERT_GT(grabbed(), 0);
    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("QuickEntry")) << "the pane's first control";
    EXPECT_GT(grabbed(), 0) << "the hot keys stay while nothing records";

    // Ctrl+PageDown on the Keyboard pane wraps around to General; changing panes must neither
    // record nor drop the stored shortcut.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::spinUntil([this] {
        return focusedWidgetName() == QStringLiteral("dockBadgeMode");
    })) << "the General pane, after the last one; focus: "
        << focusedWidgetName().toStdString();
    EXPECT_EQ(preferencesWindow()->windowTitle(), QStringLiteral("General"));
    EXPECT_EQ(storedSetting(QStringLiteral("ShortcutRecorder QuickEntry"))
                  .toMap()
                  .value(QStringLiteral("keySequence")),
              QVariant(QStringLiteral("Ctrl+Alt+Space")));

    // Ctrl+PageUp goes back across the wrap to the Keyboard pane.
    press(Qt::Key_PageUp, Qt::ControlModifier);
    ASSERT_TRUE(
        testsupport::spinUntil([this] { return focusedWidgetName() == QStringLiteral("QuickEntry"); }));
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activeWindow(), mainWindow()) << "Escape closes the window";
    EXPECT_EQ(storedSetting(QStringLiteral("ShortcutRecorder QuickEntry"))
                  .toMap()
                  .value(QStringLiteral("keySequence")),
              QVariant(QStringLiteral("Ctrl+Alt+Space")));
    EXPECT_GT(grabbed(), 0);
}

TEST_F(PreferencesScenario, ResetPreferencesWithTheCalendarSyncPaneOpenShowsSyncOff) {
    // The calendar root lies under the test's temp path, and the store is made the default before
    // launch so the app uses it.
    const QString root = QDir(tempPath()).filePath(QStringLiteral("Calendars"));
    ASSERT_TRUE(QDir().mkpath(root));
    defaults().setValue(QStringLiteral("calendarStoreRootPath"), root);
    calendars = std::make_unique<platform::CalendarStore>(root);
    platform::CalendarStore::setDefaultStore(calendars.get());
    launch();
    press(Qt::Key_Comma, Qt::ControlModifier);
    // Steps through the panes until one of the given type is shown and returns it; null when none
    // is reached.
    auto* pane = stepToPreferencePane<TDCalendarSyncPane>(2);
    ASSERT_TRUE(pane);
    ASSERT_EQ(focusedWidget(), pane->masterSwitch());
    // Answer 1 is Continue on the no-backup question, after which sync is on.
    prompter.answers = {1};  // no backup: Continue
    press(Qt::Key_Space);
    ASSERT_TRUE(pane->masterSwitch()->isChecked());

    // The same stepping, with Ctrl+PageUp, back to the General pane where the reset button is.
    ASSERT_TRUE(stepToPreferencePane<TDGeneralPreferencesController>(2, Qt::Key_PageUp));
    tabToControl(QStringLiteral("resetPreferences"));
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("resetPreferences"));
    prompter.answers = {0};  // Reset
    press(Qt::Key_Space);
    ASSERT_EQ(prompter.shown.last().messageText, QStringLiteral("Reset preferences?"));

    // The very pane object must still be open, so the reset has to update a pane already on
    // screen, not only one built later.
    ASSERT_EQ(stepToPreferencePane<TDCalendarSyncPane>(2), pane) << "the same pane, kept open";
    EXPECT_FALSE(pane->masterSwitch()->isChecked());
    EXPECT_FALSE(pane->groupTree()->isEnabled()) << "the lists wait for sync to go on";
    screenshot(QStringLiteral("scenario_reset_calendar_sync_off"));
    press(Qt::Key_Escape);
    quit();
    // Read after the quit, from options.plist in the library package, so the reset must have
    // reached the file.
    QFile options(QDir(packagePath()).filePath(QStringLiteral("options.plist")));
    ASSERT_TRUE(options.open(QIODevice::ReadOnly));
    const Result<QVariant> stored = platform::readPropertyList(options.readAll());
    ASSERT_TRUE(stored.ok());
    EXPECT_FALSE(stored->toMap().value(QStringLiteral("calendarStoreSyncEnabled")).toBool());
}

TEST_F(PreferencesScenario, AboutShowsTheCrawlThatSpacePausesAndEscapeCloses) {
    launch();
    // The about window is reached only through the menu here; Space pauses its crawl and Escape
    // hides it.
    chooseMenuItem(QStringLiteral("Help"), QStringLiteral("About Ordello"));
    ASSERT_TRUE(ordello().aboutWindow() && ordello().aboutWindow()->window().isVisible());
    TDAboutWindow& about = ordello().aboutWindow()->window();
    EXPECT_TRUE(about.isCrawling());
    press(Qt::Key_Space);
    EXPECT_FALSE(about.isCrawling());
    press(Qt::Key_Escape);
    EXPECT_FALSE(ordello().aboutWindow() && ordello().aboutWindow()->window().isVisible());
    EXPECT_EQ(QApplication::activeWindow(), mainWindow());
}

// No supportRequestURL is set, so the window must explain this as it opens and keep Send disabled.
TEST_F(PreferencesScenario, ASupportRequestWithoutAConfiguredEndpointSaysSoOnOpeningAndSendIsDisabled) {
    launch();
    chooseMenuItem(QStringLiteral("Help"), QStringLiteral("Contact Support…"));
    EXPECT_EQ(focusedWidgetName(), QStringLiteral("replyTo"));
    QWidget* support = focusedWidget()->window();
    const auto* notice = support->findChild<QLabel*>(QStringLiteral("endpointNotice"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("No support address is configured")));
    EXPECT_FALSE(support->findChild<QPushButton*>(QStringLiteral("send"))->isEnabled());
    screenshot(QStringLiteral("scenario_support_no_endpoint"));

    type(QStringLiteral("ann@example.org"));
    press(Qt::Key_Tab);
    type(QStringLiteral("Tags"));
    press(Qt::Key_Return);
    // Ctrl+Return would send; with no address nothing happens, and no question is raised.
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(prompter.shown.isEmpty()) << "the window has said why nothing can be sent";
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activeWindow(), mainWindow()) << "the support window closed";
}

TEST_F(PreferencesScenario, ALibraryThatCannotBePackedIsNamedBeforeAnythingIsSent) {
    // Never reached: the request is cancelled before it would go.
    defaults().setValue(QStringLiteral("supportRequestURL"), QStringLiteral("https://127.0.0.1:1"));
    launch();
    chooseMenuItem(QStringLiteral("Help"), QStringLiteral("Contact Support…"));
    type(QStringLiteral("ann@example.org"));
    press(Qt::Key_Tab);
    type(QStringLiteral("Tags"));
    press(Qt::Key_Tab);
    type(QStringLiteral("The Today list is empty."));
    for (int control = 0; control < 10 && focusedWidgetName() != QStringLiteral("sendLibrary"); ++control)
        press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("sendLibrary"));
    // The first 1 answers the anonymize question with Send As Is. The second 1 is for the question
    // raised when the send fails, which should be the only other question asked.
    prompter.answers = {1, 1};  // Send As Is; then Cancel
    press(Qt::Key_Space);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.last().messageText, QStringLiteral("Anonymize library?"));
    screenshot(QStringLiteral("scenario_support_attachments"));

    // Without the archiver the library cannot be packed.
    const QByteArray path = qgetenv("PATH");
    // With PATH pointed at an empty path, the archiver cannot be found. PATH is restored before
    // the assertion, so a failing wait cannot leave it broken for later tests.
    qputenv("PATH", QFile::encodeName(QDir(tempPath()).filePath(QStringLiteral("no-programs"))));
    press(Qt::Key_Return, Qt::ControlModifier);
    const bool asked = testsupport::spinUntil([this] { return prompter.shown.size() == 2; });
    qputenv("PATH", path);
    ASSERT_TRUE(asked);
    EXPECT_EQ(prompter.shown.last().messageText, QStringLiteral("“Library” could not be attached"));
    EXPECT_TRUE(prompter.shown.last().informativeText.startsWith(QStringLiteral("Library: ")));
    settle();
    // After the failure the form must still be the focused window, with the typed body kept.
    QWidget* support = focusedWidget() ? focusedWidget()->window() : nullptr;
    ASSERT_TRUE(support && support != mainWindow()) << "the form stays open to change";
    EXPECT_EQ(support->findChild<QPlainTextEdit*>(QStringLiteral("body"))->toPlainText(),
              QStringLiteral("The Today list is empty."));
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activeWindow(), mainWindow());
}

}  // namespace
