/*
 * Exercises the preference panes through real widgets, using GoogleTest and Qt's test tools.
 * PreferencePanesTest keeps a library manager and a host defaults file in temp folders and
 * installs the host defaults process-wide. It hands each pane a context whose callbacks record
 * help anchors, cleared application options, changed shortcut identifiers and hot-key suspensions
 * into fields that the tests then check. ShortcutsPaneTest builds on it: it shows the keyboard
 * pane in a window, puts focus on the quick-entry recorder and drives recordings with key clicks
 * sent to the focused widget. Each test compares stored defaults, control states, scripted alert
 * prompts and the recorded callback calls.
 */
#include "app/gui/application_preferences.h"
#include "auxiliary/gui/general_preferences_pane.h"
#include "auxiliary/gui/keyboard_preferences_pane.h"
#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/preferences_window.h"
#include "auxiliary/shortcut_record.h"
#include "platform/defaults/host_defaults.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "sync/gui/corvane_sync_preference_pane.h"
#include "sync/gui/sync_windows.h"
#include "tests/support/core/scripted_alert_prompter.h"
#include "tests/support/test_environment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

class PreferencePanesTest : public testsupport::TempFoldersTest {
protected:
    // The base set-up must run first, because both the library file and host.conf are placed under
    // its temp path.
    void SetUp() override {
        TempFoldersTest::SetUp();
        manager =
            std::make_unique<TDLibraryManager>(QDir(tempPath()).filePath(QStringLiteral("P.odllibrary")));
        host =
            std::make_unique<platform::UserDefaults>(QDir(tempPath()).filePath(QStringLiteral("host.conf")));
        // Installs the host defaults globally, so code that reads per-machine settings, such as
        // the node ID checked in the reset test, finds this file.
        platform::setHostUserDefaults(host.get());
    }
    void TearDown() override {
        // The global pointer is cleared before the object it points to is destroyed, the reverse
        // of set-up, so nothing can reach a freed defaults object.
        platform::setHostUserDefaults(nullptr);
        host.reset();
        manager.reset();
        TempFoldersTest::TearDown();
    }
    // Each call builds a fresh context. The lambdas capture this, so the fixture must outlive
    // every pane made from it. The callbacks only append to or count into the fields below.
    TDPreferencesContext context() {
        return {defaults(),
                *manager,
                prompter,
                [this](const QString& anchor) { helpAnchors << anchor; },
                [this] { ++applicationOptionsCleared; },
                [this](const QString& identifier) { changedShortcuts << identifier; },
                [this](bool suspended) { suspensions << suspended; }};
    }
    // Finds a control by object name among the pane's view descendants and returns nullptr when
    // there is none, so callers assert before using it.
    template <typename T>
    T* child(TDPreferencePane& pane, const QString& name) {
        return pane.view()->findChild<T*>(name);
    }

    std::unique_ptr<TDLibraryManager> manager;
    std::unique_ptr<platform::UserDefaults> host;
    testsupport::ScriptedAlertPrompter prompter;
    // Help anchors asked for, in the order they were asked.
    QStringList helpAnchors;
    // How many times the pane asked for application options to be cleared.
    int applicationOptionsCleared = 0;
    // Shortcut identifiers reported as changed, one entry per report, duplicates kept.
    QStringList changedShortcuts;
    // Hot-key suspension calls in order: true when a recording lets the hot keys go, false when
    // they come back.
    QList<bool> suspensions;
};

// Each control writes its setting when changed and also follows a setting written directly to the
// defaults.
TEST_F(PreferencePanesTest, GeneralControlsWriteTheirSettingsAndFollowChangesFromElsewhere) {
    TDGeneralPreferencesController pane(context());
    auto* badge = child<QComboBox>(pane, QStringLiteral("dockBadgeMode"));
    auto* delay = child<QDoubleSpinBox>(pane, QStringLiteral("balloonPopUpDelay"));
    ASSERT_TRUE(badge && delay);
    EXPECT_DOUBLE_EQ(delay->value(), 0.25) << "the registered value";

    // Index 2 reads back as the integer 2, so the combo box index is stored as is.
    badge->setCurrentIndex(2);
    EXPECT_EQ(defaults().integer(QStringLiteral("dockBadgeMode")), 2);
    delay->setValue(0.6);
    EXPECT_DOUBLE_EQ(defaults().real(QStringLiteral("balloonPopUpDelay")), 0.6);
    const QString checks[] = {QStringLiteral("predictTags"), QStringLiteral("expandNotes"),
                              QStringLiteral("cardAnimationEnabled"), QStringLiteral("commandWClosesTab"),
                              QStringLiteral("checkSpellingContinuously")};
    // For each check box: it starts at the stored value, a click flips it and stores the new
    // state, and then writing the opposite value straight into the defaults must flip the box
    // back.
    for (const QString& key : checks) {
        auto* box = child<QCheckBox>(pane, key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        EXPECT_EQ(box->isChecked(), defaults().boolean(key)) << key.toStdString();
        box->click();
        EXPECT_EQ(defaults().boolean(key), box->isChecked()) << key.toStdString();
        // Writes the inverse of the box's current state, which is its state before the click.
        defaults().setValue(key, !box->isChecked());
        EXPECT_EQ(box->isChecked(), defaults().boolean(key)) << key.toStdString() << " changed elsewhere";
    }
    // A combo value written elsewhere moves the selection too, not only check boxes.
    defaults().setValue(QStringLiteral("dockBadgeMode"), 1);
    EXPECT_EQ(badge->currentIndex(), 1);
}

// The library follows the setting as it opens: the pane stores it and offers to relaunch.
TEST_F(PreferencePanesTest, TheSearchIndexingBoxStoresItsSettingAndAsksToRelaunch) {
    const QString key = QStringLiteral("spotlightIndexingEnabled");
    // The answer is the index of the button chosen. 0 picks "Relaunch" and must call relaunch
    // once; 1 picks "Later" and must not call it.
    const struct {
        int answer;
        int relaunches;
    } cases[] = {{0, 1}, {1, 0}};
    for (const auto& entry : cases) {
        int relaunches = 0;
        // Each case gets its own context and pane, so the relaunch counter starts at zero every
        // time.
        TDPreferencesContext withRelaunch = context();
        withRelaunch.relaunch = [&relaunches] { ++relaunches; };
        TDGeneralPreferencesController pane(withRelaunch);
        auto* box = child<QCheckBox>(pane, QStringLiteral("spotlightIndexingCheckbox"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), defaults().boolean(key));
        EXPECT_FALSE(box->toolTip().isEmpty()) << "says that no search records are written yet";
        const bool wasOn = box->isChecked();
        // Clears earlier prompts and scripts exactly one answer, so this iteration's click must
        // show exactly one alert.
        prompter.shown.clear();
        prompter.answers = {entry.answer};
        box->click();
        // The setting flips before, and apart from, the relaunch question.
        EXPECT_EQ(defaults().boolean(key), !wasOn) << "stored whatever the answer";
        ASSERT_EQ(prompter.shown.size(), 1);
        const TDAlert& alert = prompter.shown.first();
        EXPECT_EQ(alert.messageText, QStringLiteral("Relaunch required"));
        EXPECT_EQ(alert.informativeText,
                  QStringLiteral("You must relaunch Ordello for the new setting to take effect."));
        EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Relaunch"), QStringLiteral("Later")}));
        EXPECT_EQ(relaunches, entry.relaunches) << "answer " << entry.answer;

        // Changed elsewhere (a reset), the box follows without asking.
        defaults().setValue(key, wasOn);
        // A value written directly brings the box back without a second alert; the count stays at
        // 1.
        EXPECT_EQ(box->isChecked(), wasOn);
        EXPECT_EQ(prompter.shown.size(), 1);
    }
}

// Reset clears user preferences and library options but keeps the library location, the move-offer
// suppression flag and everything in the host defaults.
TEST_F(PreferencePanesTest, ResetKeepsTheLibraryLocationTheMoveOfferAndThisMachinesSettings) {
    // The library location is stored as a file URL of the manager's own path.
    const QString libraryURL = QUrl::fromLocalFile(manager->libraryPath()).toString();
    defaults().setValue(QStringLiteral("libraryURL"), libraryURL);
    defaults().setValue(QStringLiteral("moveToApplicationsFolderAlertSuppress"), true);
    defaults().setValue(QStringLiteral("selectedPreferencePaneIdentifier"), QStringLiteral("Keyboard"));
    defaults().setValue(QStringLiteral("predictTags"), false);
    // A stored hot key, so the reset must report that shortcut as changed.
    TDWriteShortcutRecord(defaults(), TDQuickEntryHotKey,
                          TDShortcutRecord::fromKeyCombination(Qt::CTRL | Qt::Key_J));
    // A per-machine value that reset must leave alone.
    host->setValue(QStringLiteral("corvaneSyncNodeID"), QStringLiteral("node-1"));
    manager->setOption(QStringLiteral("inbox"), QStringLiteral("TDSelectedGroup"));
    manager->setOption(true, QStringLiteral("calendarStoreSyncEnabled"));
    // The spy is created after the options were set, so it records only announcements made by the
    // reset.
    QSignalSpy announced(manager.get(), &TDLibraryManager::optionDidChange);
    TDGeneralPreferencesController pane(context());
    auto* reset = child<QPushButton>(pane, QStringLiteral("resetPreferences"));
    auto* predict = child<QCheckBox>(pane, QStringLiteral("predictTags"));

    // Answer 1 picks the second button; nothing may change afterwards.
    prompter.answers = {1};  // Cancel
    reset->click();
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_EQ(prompter.shown.first().messageText, QStringLiteral("Reset preferences?"));
    EXPECT_EQ(prompter.shown.first().informativeText,
              QStringLiteral("This will reset all your preferences, including the tabs."));
    EXPECT_EQ(prompter.shown.first().buttons,
              (QStringList{QStringLiteral("Reset"), QStringLiteral("Cancel")}));
    // predictTags keeps the false written above, and no clearing was requested.
    EXPECT_FALSE(defaults().boolean(QStringLiteral("predictTags")));
    EXPECT_EQ(applicationOptionsCleared, 0);

    // Answer 0 picks the first button, "Reset".
    prompter.answers = {0};  // Reset
    reset->click();
    // Opens the same file anew, so the check covers what the reset wrote out, not only the live
    // object.
    const platform::UserDefaults reread(defaults().filePath());
    // Exactly these two keys are left; the selected pane, predictTags and the shortcut record are
    // all gone.
    EXPECT_EQ(reread.storedKeys(), (QStringList{QStringLiteral("libraryURL"),
                                                QStringLiteral("moveToApplicationsFolderAlertSuppress")}));
    EXPECT_EQ(reread.string(QStringLiteral("libraryURL")), libraryURL);
    EXPECT_TRUE(reread.boolean(QStringLiteral("moveToApplicationsFolderAlertSuppress")));
    EXPECT_TRUE(predict->isChecked()) << "the control shows the registered value again";
    // The inbox option stored under "TDSelectedGroup" no longer has a value.
    EXPECT_FALSE(manager->optionForKey(QStringLiteral("TDSelectedGroup")).isValid());
    QStringList announcedKeys;
    // Each spy entry holds the signal's arguments, the first being the option key. The keys are
    // sorted, so the test does not depend on the order of announcements.
    for (const QList<QVariant>& arguments : announced) announcedKeys << arguments.first().toString();
    announcedKeys.sort();
    EXPECT_EQ(announcedKeys,
              (QStringList{QStringLiteral("TDSelectedGroup"), QStringLiteral("calendarStoreSyncEnabled")}))
        << "what follows the options hears that they went";
    EXPECT_EQ(applicationOptionsCleared, 1);
    // The hot key is reported once, straight away, so whatever holds it can release it.
    EXPECT_EQ(changedShortcuts, QStringList{TDQuickEntryHotKey}) << "the hot key lets go at once";
    EXPECT_EQ(host->string(QStringLiteral("corvaneSyncNodeID")), QStringLiteral("node-1"));
}

// The keyboard pane shown in a real window with the quick-entry recorder focused, ready for key
// clicks.
class ShortcutsPaneTest : public PreferencePanesTest {
protected:
    // The window must be exposed before focus and key events take effect. Focus arrives through
    // the event loop, hence the spin until the recorder actually has it.
    void SetUp() override {
        PreferencePanesTest::SetUp();
        pane = std::make_unique<TDKeyboardPreferencesController>(context());
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(pane->view());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        recorder = child<QKeySequenceEdit>(*pane, TDQuickEntryHotKey);
        ASSERT_NE(recorder, nullptr);
        recorder->setFocus();
        ASSERT_TRUE(testsupport::spinUntil([this] { return recorder->hasFocus(); }));
    }
    void TearDown() override {
        // The pane goes first, while the manager and host that its context refers to still exist.
        pane.reset();
        PreferencePanesTest::TearDown();
    }
    // Sends to whichever widget currently has focus, so presses follow any focus change the pane
    // or test makes.
    void press(QKeyCombination chord) {
        QTest::keyClick(QApplication::focusWidget(), chord.key(), chord.keyboardModifiers());
    }
    // Raw map stored under the record key for an identifier; empty when nothing is stored.
    QVariantMap stored(const QString& identifier) {
        return defaults().value(TDShortcutRecordKey(identifier)).toMap();
    }

    // Declared before the pane, so it is destroyed after the pane even when TearDown is skipped.
    QWidget window;
    std::unique_ptr<TDKeyboardPreferencesController> pane;
    // Owned by the pane's view; valid only while the pane lives.
    QKeySequenceEdit* recorder = nullptr;
};

// When hot keys need the desktop's settings, the pane lists command lines to bind there and offers
// no recorder.
TEST_F(PreferencePanesTest, WithoutGlobalHotKeysTheShortcutsPaneShowsTheCommandsToBind) {
    TDPreferencesContext desktopOnly = context();
    desktopOnly.hotKeysNeedDesktopSettings = true;
    QWidget window;  // goes after the pane, which owns its view
    TDKeyboardPreferencesController pane(desktopOnly);
    window.setLayout(new QVBoxLayout);
    window.layout()->addWidget(pane.view());
    // A fixed size, so the screenshot below has a known layout.
    window.resize(520, 260);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList commands;
    // Every command label shares one object name and is collected in child order, which matches
    // the expected order.
    for (const QLabel* label : pane.view()->findChildren<QLabel*>(QStringLiteral("DesktopShortcutCommand")))
        commands << label->text();
    EXPECT_EQ(commands, (QStringList{QStringLiteral("ordello --quick-entry"),
                                     QStringLiteral("ordello --quick-entry-context")}));
    EXPECT_TRUE(child<QLabel>(pane, QStringLiteral("DesktopShortcutsExplanation"))
                    ->text()
                    .contains(QStringLiteral("keyboard settings")));
    // No recorder: a shortcut recorded here would reach nothing.
    EXPECT_EQ(child<QKeySequenceEdit>(pane, TDQuickEntryHotKey), nullptr);
    // Creates the folder so the save has somewhere to write; the result of the save is not
    // checked.
    QDir().mkpath(QStringLiteral(ORDELLO_SCREENSHOT_DIR));
    window.grab().save(QStringLiteral(ORDELLO_SCREENSHOT_DIR "/shortcuts_pane_desktop_settings.png"));
}

// Focus without Space, Return or a click starts no recording: keys pass on to the window and the
// stored shortcut stays.
TEST_F(ShortcutsPaneTest, TheFocusAloneRecordsNothingAndLetsTheWindowsKeysPass) {
    TDWriteShortcutRecord(defaults(), TDQuickEntryHotKey,
                          TDShortcutRecord::fromKeyCombination(Qt::CTRL | Qt::Key_J));
    // A controller is needed only to call setup, which makes the pane read the Ctrl+J record
    // written above.
    TDPreferencesController controller(defaults());
    pane->setupPreferencePaneController(controller);
    // A pane-switching chord, a modifier chord and Escape: none may be taken by the recorder while
    // it only has focus.
    for (const QKeyCombination chord :
         {QKeyCombination(Qt::CTRL | Qt::Key_PageDown), QKeyCombination(Qt::CTRL | Qt::ALT | Qt::Key_Space),
          QKeyCombination(Qt::Key_Escape)}) {
        QKeyEvent override(QEvent::ShortcutOverride, chord.key(), chord.keyboardModifiers());
        override.ignore();  // as the shortcut map asks
        QApplication::sendEvent(recorder, &override);
        EXPECT_FALSE(override.isAccepted()) << "the window's shortcuts apply";
        // The key press must also go unaccepted, so the window sees it.
        QKeyEvent pressed(QEvent::KeyPress, chord.key(), chord.keyboardModifiers());
        QApplication::sendEvent(recorder, &pressed);
        EXPECT_FALSE(pressed.isAccepted()) << "the key goes on to the window";
    }
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_J));
    EXPECT_EQ(stored(TDQuickEntryHotKey).value(QStringLiteral("keySequence")).toString(),
              QStringLiteral("Ctrl+J"));
    EXPECT_TRUE(changedShortcuts.isEmpty());
    // No suspension at all, since focus alone never let the hot keys go.
    EXPECT_TRUE(suspensions.isEmpty()) << "the hot keys stay while nothing records";
}

// Space starts a recording, the next chord with a modifier ends it and is stored, and only then do
// the hot keys come back.
TEST_F(ShortcutsPaneTest, ARecordingStartsWithSpaceReturnOrAClickAndEndsWithTheChord) {
    // Focus is already on the recorder from set-up, so Space reaches it.
    press(QKeyCombination(Qt::Key_Space));
    EXPECT_EQ(suspensions, QList<bool>{true}) << "the hot keys let go while recording";
    press(Qt::CTRL | Qt::ALT | Qt::Key_Space);
    // The stored map carries the key code, the modifier flags and the portable sequence text.
    EXPECT_EQ(stored(TDQuickEntryHotKey),
              (QVariantMap{{QStringLiteral("keyCode"), qlonglong(Qt::Key_Space)},
                           {QStringLiteral("modifierFlags"), qlonglong(0x180000)},
                           {QStringLiteral("keySequence"), QStringLiteral("Ctrl+Alt+Space")}}));
    EXPECT_EQ(changedShortcuts, QStringList{TDQuickEntryHotKey});
    // true, then false, with the changed-shortcut report made before the false.
    EXPECT_EQ(suspensions, (QList<bool>{true, false})) << "back, with the new shortcut stored first";

    // The chord ended the recording: the next one is not taken until asked again.
    press(Qt::META | Qt::SHIFT | Qt::Key_K);
    // The Meta+Shift+K pressed after the recording ended was not taken; the field still shows the
    // stored chord.
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
    // Return starts a second recording, so the same chord is now taken.
    press(QKeyCombination(Qt::Key_Return));
    press(Qt::META | Qt::SHIFT | Qt::Key_K);
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_K));
    EXPECT_EQ(stored(TDQuickEntryHotKey).value(QStringLiteral("modifierFlags")).toLongLong(), 0x60000);
    // Recording one shortcut leaves the other identifier's record unwritten.
    EXPECT_FALSE(defaults().hasStoredValue(TDShortcutRecordKey(TDQuickEntryContextHotKey)));

    auto* other = child<QKeySequenceEdit>(*pane, TDQuickEntryContextHotKey);
    // The click goes to the inner line edit, which is what receives mouse input in a key sequence
    // edit.
    QTest::mouseClick(other->findChild<QLineEdit*>(), Qt::LeftButton);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(suspensions.last(), true) << "a click records";
    press(Qt::ALT | Qt::Key_F4);
    EXPECT_EQ(TDReadShortcutRecord(defaults(), TDQuickEntryContextHotKey).keySequence(),
              QKeySequence(Qt::ALT | Qt::Key_F4));
    // Storing the chord ends the recording and returns the hot keys.
    EXPECT_EQ(suspensions.last(), false);
}

// Escape or losing focus cancels a recording: the field shows the stored chord again and nothing
// new is stored.
TEST_F(ShortcutsPaneTest, EscapeOrLeavingEndsARecordingAndTheShortcutShownStays) {
    press(QKeyCombination(Qt::Key_Space));
    // Stores Ctrl+J first, so there is a shortcut to fall back to.
    press(Qt::CTRL | Qt::Key_J);
    // Runs the same cancel sequence once for each way of ending: an Escape press, then losing
    // focus.
    for (const std::function<void()>& end : std::initializer_list<std::function<void()>>{
             [this] { press(QKeyCombination(Qt::Key_Escape)); }, [this] { recorder->clearFocus(); }}) {
        // Focus is restored each time, because the focus-loss case leaves the recorder unfocused.
        recorder->setFocus();
        press(QKeyCombination(Qt::Key_Space));
        EXPECT_TRUE(recorder->keySequence().isEmpty()) << "an empty field waits for the chord";
        // A modifier on its own does not complete the recording, so it is still open when end()
        // runs.
        press(QKeyCombination(Qt::ControlModifier, Qt::Key_Control));  // a modifier alone
        end();
        EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_J));
        EXPECT_EQ(suspensions.last(), false);
    }
    // Exactly one report across both rounds: the first Ctrl+J.
    EXPECT_EQ(changedShortcuts, QStringList{TDQuickEntryHotKey}) << "only the one chord was stored";
    // Escape is taken by the recording and does not close the window.
    EXPECT_TRUE(window.isVisible()) << "Escape while recording leaves the window open";
}

// A key without a modifier is refused: the stored shortcut stays, nothing is reported and a
// message appears.
TEST_F(ShortcutsPaneTest, ABareKeyIsRefusedWithAWordAndTheStoredShortcutStays) {
    press(QKeyCombination(Qt::Key_Space));
    press(Qt::CTRL | Qt::Key_J);
    // Forgets the report from the set-up recording, so only later changes count.
    changedShortcuts.clear();
    press(QKeyCombination(Qt::Key_Return));
    press(QKeyCombination(Qt::Key_J));
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_J));
    EXPECT_EQ(stored(TDQuickEntryHotKey).value(QStringLiteral("keySequence")).toString(),
              QStringLiteral("Ctrl+J"));
    EXPECT_TRUE(changedShortcuts.isEmpty());
    // The message label is named after the identifier with "Message" appended.
    auto* message = child<QLabel>(*pane, TDQuickEntryHotKey + QStringLiteral("Message"));
    EXPECT_FALSE(message->text().isEmpty());

    press(QKeyCombination(Qt::Key_Space));
    press(Qt::ALT | Qt::Key_J);
    // A good chord stored in a new recording clears the message.
    EXPECT_TRUE(message->text().isEmpty()) << "a good chord takes the word away";
}

TEST_F(ShortcutsPaneTest, ClearingRemovesTheShortcut) {
    press(QKeyCombination(Qt::Key_Space));
    press(Qt::CTRL | Qt::Key_J);
    // The clear button is the first tool button inside the recorder's line edit.
    auto* clear = recorder->findChild<QLineEdit*>()->findChild<QToolButton*>();
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    // A cleared record stores -1 as its key code.
    EXPECT_EQ(stored(TDQuickEntryHotKey).value(QStringLiteral("keyCode")).toLongLong(), -1);
    EXPECT_TRUE(TDReadShortcutRecord(defaults(), TDQuickEntryHotKey).isClear());
    EXPECT_EQ(changedShortcuts.last(), TDQuickEntryHotKey);
    recorder->clearFocus();
    // After focus leaves, the empty field stays; the earlier Ctrl+J is not put back.
    EXPECT_TRUE(recorder->keySequence().isEmpty()) << "leaving shows it cleared, not the one before";
    // value() returns false for an out-of-range index, so this passes when no suspension is
    // recorded or the last one is false.
    EXPECT_EQ(suspensions.value(suspensions.size() - 1, false), false);
}

// A record holding only the sequence text, or only key code and modifier flags, both show as the
// same kind of chord.
TEST_F(ShortcutsPaneTest, StoredShortcutsAreShownInEitherForm) {
    defaults().setValue(TDShortcutRecordKey(TDQuickEntryHotKey),
                        QVariantMap{{QStringLiteral("keySequence"), QStringLiteral("Ctrl+Shift+Q")}});
    defaults().setValue(TDShortcutRecordKey(TDQuickEntryContextHotKey),
                        QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_F4)},
                                    {QStringLiteral("modifierFlags"), 0x80000}});
    TDPreferencesController controller(defaults());
    // Setup reads the stored records into the recorders; it must not report any change.
    pane->setupPreferencePaneController(controller);
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    EXPECT_EQ(child<QKeySequenceEdit>(*pane, TDQuickEntryContextHotKey)->keySequence(),
              QKeySequence(Qt::ALT | Qt::Key_F4));
    EXPECT_TRUE(changedShortcuts.isEmpty()) << "showing is not changing";
}

}  // namespace

namespace {

// The application's configuration lists its four panes in a fixed order with their display names;
// each pane is shown and grabbed as a screenshot.
TEST_F(PreferencePanesTest, TheApplicationsPanesInOrderWithScreenshots) {
    defaults().setValue(QStringLiteral("corvaneSyncServiceURL"), QStringLiteral("https://sync.example.org"));
    TDSyncWindows syncWindows(*manager);
    TDPreferencesContext withSync = context();
    // With sync windows in the context, the configuration includes the sync pane.
    withSync.syncWindows = &syncWindows;
    // The help callback ignores anchors; this test does not open help.
    TDPreferencesController controller(defaults(), [](const QString&) {});
    // Without the animation each selection resizes at once, so the grab shows the final layout.
    controller.setAnimatesResize(false);
    controller.setConfiguration(TDApplicationPreferencesConfiguration(withSync));
    QStringList identifiers, names;
    for (const TDPreferencePaneEntry& entry : controller.configuration().panes) {
        identifiers << entry.identifier;
        names << entry.name;
    }
    EXPECT_EQ(identifiers, (QStringList{QStringLiteral("General"), QStringLiteral("CorvaneSync"),
                                        QStringLiteral("iCalSync"), QStringLiteral("Keyboard")}));
    EXPECT_EQ(names, (QStringList{QStringLiteral("General"), QStringLiteral("Sync Service"),
                                  QStringLiteral("Calendar Sync"), QStringLiteral("Shortcuts")}));
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString files[] = {
        QStringLiteral("preferences_general.png"), QStringLiteral("preferences_sync_service.png"),
        QStringLiteral("preferences_calendar_sync.png"), QStringLiteral("preferences_shortcuts.png")};
    // files runs parallel to identifiers; both hold four entries.
    for (int i = 0; i < identifiers.size(); ++i) {
        ASSERT_TRUE(controller.selectPreferencePaneWithIdentifier(identifiers.at(i)));
        // Lets the layout and paint events of the new pane run before the grab.
        QCoreApplication::processEvents();
        // For the sync identifier, the selected pane must be of the real sync pane type.
        if (identifiers.at(i) == TDCorvaneSyncPreferencePane)
            EXPECT_NE(dynamic_cast<TDCorvaneSyncPane*>(controller.selectedPreferencePane()), nullptr)
                << "the pane a person sees, not a stand-in";
        EXPECT_TRUE(controller.window()->grab().toImage().save(QDir(folder).filePath(files[i])));
    }
}

}  // namespace
