// The windows as a desktop shows them: a window manager frames, stacks and focuses them on the X server,
// and the screenshots (build/screenshots/wm_*.png) are what a person would see there.
#include "tests/scenarios/scenario_test.h"

#include "app/gui/main_window.h"
#include "auxiliary/gui/rule_editor.h"
#include "auxiliary/gui/rule_row_view.h"
#include "auxiliary/gui/smart_folder_edit_sheet.h"
#include "auxiliary/gui/timer_window.h"
#include "foundation/alert.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "tests/scenarios/note_ink.h"
#include "tests/scenarios/x11/x11_screen_shot.h"
#include "tests/scenarios/x11/x11_window_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace scenario {
namespace {

class X11WindowManagerScenario : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server: run under xvfb-run";
        if (!X11WindowManager::isInstalled()) GTEST_SKIP() << "needs openbox, the window manager";
        QString said;
        ASSERT_TRUE(manager.start(&said)) << "openbox never managed the screen: " << said.toStdString();
    }
    void TearDown() override {
        ScenarioTest::TearDown();
        manager.stop();
    }

    template <typename Window>
    static Window* shown() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(top); window && window->isVisible()) return window;
        return nullptr;
    }

    // Waits until the window manager has framed the window and given it the keyboard.
    bool becameActive(const QWidget& window) const {
        return testsupport::spinUntil(
            [&] { return QApplication::activeWindow() == &window && manager.isFramed(window); }, kStateLimit);
    }

    // Tabs until the widget has the keyboard; false when it never gets it.
    bool tabTo(const QWidget* widget) {
        for (int tabs = 0; tabs < 12 && focusedWidget() != widget; ++tabs) press(Qt::Key_Tab);
        return focusedWidget() == widget;
    }

    X11WindowManager manager;
};

// F1 in the timer panel, where no program opens the help: the alert that says so stands above the
// panel, which floats above the main window, in the stacking the window manager keeps, and the panel
// still floats there once the main window has the keyboard back.
TEST_F(X11WindowManagerScenario, TheTimerPanelsHelpAlertStandsAboveThePanelAboveTheWindow) {
    useMessageBoxes = true;
    // Widened in an earlier run, the panel stands out on both sides of the alert centred on it; the
    // library keeps its frame, from the user defaults as it is saved.
    defaults().setValue(TDTimerWindow::FrameKey, QStringLiteral("380 420 560 66"));
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy stamps"));
        seed.task(errands, QStringLiteral("Write report"));
    });
    launch();
    ASSERT_TRUE(becameActive(window()));
    workspace.opensNothing = true;
    clickGroup(QStringLiteral("Errands"));
    click(QStringLiteral("Write report"));
    chooseMenuItem(QStringLiteral("Task"), QStringLiteral("Begin Timing"));
    auto* panel = shown<TDTimerWindow>();
    ASSERT_NE(panel, nullptr);
    // A click on the panel's background gives it the keyboard, through the window manager; Tab enters it.
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(panel->width() / 2, 2));
    ASSERT_TRUE(becameActive(*panel)) << "the window manager never gave the panel the keyboard";
    QTest::keyClick(panel, Qt::Key_Tab);
    settle();
    QWidget* inPanel = focusedWidget();
    ASSERT_TRUE(inPanel && panel->isAncestorOf(inPanel)) << focusedWidgetName().toStdString();

    QString alertText;
    bool alertAbovePanel = false;
    QColor panelCorner;
    bool panelAboveWindow = false;
    int ticksUp = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!alert || !alert->windowHandle() || !alert->windowHandle()->isExposed() ||
            !manager.isFramed(*alert))
            return;
        // A few turns of the loop after the manager shows it, as a person reads it.
        if (++ticksUp < 5) return;
        answer.stop();
        alertText = alert->text() + u'\n' + alert->informativeText();
        alertAbovePanel = manager.isAbove(*alert, *panel);
        panelAboveWindow = manager.isAbove(*panel, window());
        // No compositing manager runs here: the panel's rounded corners show the window below, not black.
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        panelCorner = screen.pixelColor(panel->mapToGlobal(QPoint(0, 0)) * screen.devicePixelRatio());
        EXPECT_TRUE(screenShot(QStringLiteral("wm_timer_help_alert_over_panel")));
        alert->accept();
    });
    answer.start(20);
    QTest::keyClick(inPanel, Qt::Key_F1);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !answer.isActive(); }, kStateLimit))
        << "F1 showed no alert";

    EXPECT_TRUE(alertText.contains(QStringLiteral("The help could not be opened")))
        << alertText.toStdString();
    EXPECT_TRUE(alertAbovePanel) << "the alert stood under the panel";
    EXPECT_NE(panelCorner, QColor(Qt::black)) << "the panel's corner is drawn black";
    EXPECT_TRUE(panelAboveWindow) << "the panel stood under the main window while the alert was up";
    window().activateWindow();
    ASSERT_TRUE(becameActive(window()));
    EXPECT_EQ(shown<TDTimerWindow>(), panel);
    EXPECT_TRUE(manager.isAbove(*panel, window()))
        << "the main window, given the keyboard, covered the panel";
}

// A new smart folder of two rules, the second on a list: the sheet stands above the main window and shows
// every pop-up of its rules whole, each labelled for screen readers by a label of its own.
TEST_F(X11WindowManagerScenario, TheSmartFolderSheetShowsEveryPopUpOfItsTwoRulesWholeAndLabelled) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* errands = seed.list(QStringLiteral("Errands"));
        seed.task(errands, QStringLiteral("Buy milk"));
        seed.task(errands, QStringLiteral("Post the letter"));
    });
    launch();
    ASSERT_TRUE(becameActive(window()));
    clickGroup(QStringLiteral("Errands"));
    chooseFromGroupMenu(QStringLiteral("Errands"), QStringLiteral("New Smart Folder"));
    auto* sheet = shown<TDSmartFolderEditSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(becameActive(*sheet)) << "the window manager never gave the sheet the keyboard";

    // The sheet starts on "All" with one "Title contains" rule; its add button adds the second rule, whose
    // field is chosen by its first letter.
    TRRuleEditor& editor = *sheet->ruleEditor();
    ASSERT_EQ(editor.numberOfRows(), 2);
    ASSERT_TRUE(tabTo(editor.rowViewAtRow(1)->valueView())) << focusedWidgetName().toStdString();
    type(QStringLiteral("milk"));
    ASSERT_TRUE(tabTo(editor.rowViewAtRow(1)->addButton())) << focusedWidgetName().toStdString();
    press(Qt::Key_Space);
    ASSERT_EQ(editor.numberOfRows(), 3);
    ASSERT_TRUE(tabTo(editor.rowViewAtRow(2)->fieldsPopup())) << focusedWidgetName().toStdString();
    type(QStringLiteral("L"));
    settle();
    EXPECT_TRUE(screenShot(QStringLiteral("wm_smart_folder_rules")));

    EXPECT_TRUE(manager.isAbove(*sheet, window())) << "the sheet stood under its window";
    const QWidget* rulesArea = sheet->findChild<QScrollArea*>()->viewport();
    const QList<QLabel*> labels = sheet->findChildren<QLabel*>();
    QStringList popUps;
    for (QComboBox* popUp : editor.findChildren<QComboBox*>()) {
        if (!popUp->isVisibleTo(sheet)) continue;
        popUps << popUp->currentText();
        const QRect onArea(popUp->mapTo(rulesArea, QPoint(0, 0)), popUp->size());
        EXPECT_TRUE(rulesArea->rect().contains(onArea))
            << popUp->currentText().toStdString() << " is cut off";
        EXPECT_TRUE(
            std::any_of(labels.begin(), labels.end(), [&](QLabel* label) { return label->buddy() == popUp; }))
            << popUp->currentText().toStdString() << " has no label";
    }
    EXPECT_EQ(popUps.size(), 6) << popUps.join(u',').toStdString();
    EXPECT_TRUE(popUps.contains(QStringLiteral("List or Folder"))) << popUps.join(u',').toStdString();
    press(Qt::Key_Escape);
}

// Notes with a link and an attached file, typed, then restored from a backup through File ▸ Restore from
// Backup…: a restored note's row is drawn in the small grey font of a note typed after the restore, the
// two rows one above the other.
TEST_F(X11WindowManagerScenario, ARestoredNoteLooksAsOneTypedAfterTheRestore) {
    const QString restoredTask = QStringLiteral("Linked and attached note");
    const QString freshTask = QStringLiteral("Typed after the restore");
    const QString figures = QDir(tempPath()).filePath(QStringLiteral("Q4 figures.pdf"));
    {
        QFile file(figures);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4");
    }
    seedLibrary([&](LibrarySeed& seed) { seed.task(seed.list(QStringLiteral("Errands")), restoredTask); });
    launch();
    ASSERT_TRUE(becameActive(window()));
    // "Show every task's notes", in the preferences.
    press(Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        QWidget* active = QApplication::activeWindow();
        return active && active != &window();
    })) << "the preferences never got the keyboard";
    for (int control = 0; control < 20 && focusedWidgetName() != QStringLiteral("expandNotes"); ++control)
        press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("expandNotes"));
    press(Qt::Key_Space);
    press(Qt::Key_Escape);
    ASSERT_TRUE(becameActive(window()));
    clickGroup(QStringLiteral("Errands"));
    ASSERT_TRUE(outline().notes().expandAll()) << "every task's notes shown";

    const auto addTask = [&](const QString& title) {
        press(Qt::Key_Return);
        type(title);
        press(Qt::Key_Return);
        waitForSave();
    };
    typeNotes(restoredTask, QStringLiteral("Figures at https://example.org/q4 and ask Ann. "), figures);
    ASSERT_FALSE(HasFailure());

    // A backup of its own, later than the first save's, holds the note; the file dialog takes its path.
    const QDir backups(QDir(packagePath()).filePath(QStringLiteral("Backup")));
    const auto backupNames = [&] {
        return backups.entryList({QStringLiteral("backup-*.odlbackup.gz")}, QDir::Files, QDir::Name);
    };
    const QStringList before = backupNames();
    advanceClock(10 * 60);
    addTask(QStringLiteral("Check the totals"));
    QString backup;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (const QString& name : backupNames())
            if (!before.contains(name)) backup = backups.filePath(name);
        return !backup.isEmpty();
    }));
    bool typedIntoDialog = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isAncestorOf(focusedWidget())) return;
        answer.stop();
        typedIntoDialog = true;
        type(backup);
        press(Qt::Key_Return);
    });
    answer.start(20);
    chooseMenuItem(QStringLiteral("File"), QStringLiteral("Restore from Backup…"));
    ASSERT_TRUE(typedIntoDialog) << "the file dialog never took the keyboard";
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return std::any_of(prompter.shown.begin(), prompter.shown.end(), [](const TDAlert& alert) {
                return alert.messageText == QStringLiteral("Finished restoring library");
            });
        },
        kStateLimit))
        << "the restore never finished";
    ASSERT_TRUE(becameActive(window()));
    clickGroup(QStringLiteral("Errands"));

    // A fresh note, typed in a task made right below the restored one.
    click(restoredTask);
    addTask(freshTask);
    typeNotes(freshTask, QStringLiteral("Figures by Friday and ask Ann. "));
    click(QStringLiteral("Check the totals"));
    EXPECT_TRUE(screenShot(QStringLiteral("wm_restored_note_beside_a_fresh_one")));

    const QStringList rows = shownTasks();
    EXPECT_EQ(rows.indexOf(freshTask), rows.indexOf(restoredTask) + 1) << rows.join(u',').toStdString();
    const std::optional<NoteInk> fresh = inkOfNotes(outline(), freshTask);
    const std::optional<NoteInk> restored = inkOfNotes(outline(), restoredTask);
    ASSERT_TRUE(fresh && restored) << "no notes drawn";
    ASSERT_GT(fresh->stemHeight, 4) << *fresh;
    EXPECT_NEAR(restored->stemHeight, fresh->stemHeight, 1) << *restored << " against " << *fresh;
    EXPECT_NEAR(restored->wordWidth, fresh->wordWidth, 1) << *restored << " against " << *fresh;
    EXPECT_NEAR(restored->darkest, fresh->darkest, 16) << *restored << " against " << *fresh;
}

}  // namespace
}  // namespace scenario
