#pragma once

// Scenario tests: Ordello started as `main` starts it (TDOrdelloComposition, the real main window at
// 1000x680, a temporary HOME, the offscreen platform) and driven as a person drives it.
//
// How to write one:
//   class MyFlowScenario : public scenario::ScenarioTest {};
//   TEST_F(MyFlowScenario, WhatThePersonGets) {
//       seedLibrary([](scenario::LibrarySeed& seed) { seed.list(QStringLiteral("Errands")); });
//       launch();
//       chooseGroupFromKeyboard(QStringLiteral("Errands"));
//       press(Qt::Key_Return);
//       type(QStringLiteral("Buy stamps /post"));
//       press(Qt::Key_Return);
//       waitForSave();
//       EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")), QStringList{"Buy stamps"});
//       EXPECT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
//   }
// Rules:
// - Seed the library before launch() (seedLibrary), or afterwards through runningLibrary() followed
//   by settle(); every other step goes through press, type and the mouse helpers, which send real
//   QTest events to QApplication::focusWidget() (or to the row clicked), never through controllers.
// - Judge by what a person sees and what was saved: shownTasks(), focusedWidgetName(), and
//   storedLibrary(), which reads the package afresh from disk. Wait for a save with waitForSave(),
//   never for a fixed time: autosave runs after a short delay here, the library's did-save notice ends
//   the wait.
// - A question Ordello asks goes to `prompter`, which answers from its script (the first button once
//   it runs out) and keeps what it was shown; links and files it opens go to `workspace`.
// - quit() runs the whole quit sequence; storedLibrary() still reads the package afterwards.
// - Like main, launch() notes the start in the crash marker of the temporary HOME and a clean quit()
//   removes it; a marker left in place before launch() is a run that crashed.
// - screenshot(name) writes build/screenshots/<name>.png of the window with its open pop-ups.
// - Qt's model tester checks the item models of the outline and of the source list, in every window
//   that shows one, on each of their signals; what it reports, and Qt's own warnings about a model's
//   row signals, fail the scenario. A scenario over a long list goes without it (testsModels).

#include "app/library_location_chooser.h"
#include "auxiliary/gui/preference_pane.h"
#include "tests/scenarios/library_seed.h"
#include "tests/scenarios/stored_library.h"
#include "tests/support/core/scripted_alert_prompter.h"
#include "tests/support/gui/fake_hot_key_backend.h"
#include "tests/support/recording_workspace.h"
#include "tests/support/test_environment.h"

#include <QByteArray>
#include <QPoint>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class QModelIndex;
class QWidget;
class TDCrashMarker;
class TDLibrary;
class TDMainWindow;
class TDOrdelloComposition;
class TDTasksView;

namespace scenario {

// Records each time Ordello asks where a library is; answers as a cancelled panel.
class RefusingLibraryChooser : public TDLibraryLocationChooser {
public:
    std::optional<QString> chooseExistingLibrary() override {
        ++asked;
        return std::nullopt;
    }
    std::optional<QString> chooseNewLibraryLocation() override {
        ++asked;
        return std::nullopt;
    }
    int asked = 0;
};

class ScenarioTest : public testsupport::TempFoldersTest {
protected:
    ScenarioTest();
    ~ScenarioTest() override;
    void SetUp() override;
    void TearDown() override;

    // Before launch: a library at the default place (or the package `path`), without the starter tasks a
    // new one has, built by `build` and saved, as a person's library from an earlier run.
    void seedLibrary(const std::function<void(LibrarySeed&)>& build, const QString& path = {});
    // Before launch: the library and settings kept from a person's run, in the scenarios' fixtures folder
    // `fixture` (its "Ordello Library.odllibrary" and "Ordello.conf"), copied as that person's HOME
    // would hold them.
    void startFromKeptRun(const QString& fixture);
    // Starts Ordello as main does, without arguments, and shows its main window, active, at 1000x680.
    // Without a seeded library it is a first start, which creates the library.
    void launch();
    bool isRunning() const { return m_ordello != nullptr && !m_exitStatus; }
    // The quit sequence (as the window's close or the Quit item start it); the exit status, or nullopt
    // when the program stayed. Ordello is torn down afterwards as main's end tears it down; one whose quit
    // a step already ended is only torn down.
    std::optional<int> quit();

    TDOrdelloComposition& ordello() const { return *m_ordello; }
    TDMainWindow& window() const;
    TDTasksView& outline() const;
    // The running program's library, to seed after launch (then settle()).
    TDLibrary& runningLibrary() const;
    QString packagePath() const;

    // A person's steps. Each one goes to the widget that has the keyboard focus (a failure when none
    // has), then lets the event loop handle what followed from it.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // As press, but the keys are let go only after Ordello has answered the press, as a hand lets go
    // of a combination: the releases reach whatever has the focus by then.
    void pressThenLetGo(int key, Qt::KeyboardModifiers modifiers);
    // The person takes in a window that came up on its own (a sync's result or error) before answering
    // it, the event loop running meanwhile.
    void readWhatCameUp() const;
    void type(const QString& text);
    // A click or double click on the task's row in the outline, in the given column (the title by
    // default), or on the outline's empty area below its rows.
    void click(const QString& taskTitle, int column = -1, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void doubleClick(const QString& taskTitle, int column = -1);
    void doubleClickEmptyArea();
    // Ctrl+' on the task's row, the notes typed, the file (when given) pasted as a link to it, Escape,
    // then the save that follows.
    void typeNotes(const QString& taskTitle, const QString& notes, const QString& attachedFile = {});
    // Chooses the group by its title the way a person does without the mouse: Go To (Ctrl+G), its
    // title, Return. A failure when another group ends up shown.
    void chooseGroupFromKeyboard(const QString& title);
    // Tab, until the control of that name (focusedWidgetName) has the keyboard or twenty presses went.
    void tabToControl(const QString& name);
    // Preferences (Ctrl+,), General: ticks "Show every task's notes" by Tab and Space, then Escape.
    // False when the box never had the keyboard.
    bool showEveryTasksNotesFromPreferences();
    // A click on the group's row in the source list.
    void clickGroup(const QString& title, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A double click on the group's row in the source list, which opens its title for renaming.
    void doubleClickGroup(const QString& title);
    // Opens the menu of the menu bar and clicks its item, both by their titles (without "&").
    void chooseMenuItem(const QString& menu, const QString& item);
    // A right click on the group's row in the source list (none: below its rows), then a click on the
    // item of the context menu that opens.
    void chooseFromGroupMenu(const QString& groupTitle, const QString& item);
    // A right click at the point of the widget, then a click on the item of the context menu that opens.
    void chooseFromContextMenu(QWidget* target, const QPoint& at, const QString& item);
    // A global hot key pressed while another program has the keyboard: the desktop reports it to
    // Ordello as it reports a combination Ordello holds. A failure when Ordello holds none such.
    void pressHotKey(int key, Qt::KeyboardModifiers modifiers);
    // Handles what is waiting in the event loop.
    void settle();
    // In the open preferences window, steps through the panes with Ctrl and the key (PageDown: the
    // next, PageUp: the previous), each time after the pane shown has the focus in it, for the window
    // resizes to each pane first; then waits for the last one's focus. The pane shown as a Pane, or
    // null when it is another (a failure when the focus never comes).
    template <typename Pane>
    Pane* stepToPreferencePane(int steps, Qt::Key key = Qt::Key_PageDown) {
        return dynamic_cast<Pane*>(stepThroughPreferencePanes(steps, key));
    }

    // What a person sees and what was saved.
    // Moves the program's clock on; it stands still otherwise.
    void advanceClock(qint64 seconds);
    // Waits until the library has been saved since the last wait and nothing is left to save.
    void waitForSave();
    StoredLibrary storedLibrary() const;
    QList<StoredTask> storedTasks() const { return storedLibrary().tasks; }
    QWidget* focusedWidget() const;
    // Its object name, or its class name when it has none; "none" without focus.
    QString focusedWidgetName() const;
    // The tasks the outline shows, top to bottom, two blanks per level below the top.
    QStringList shownTasks() const;
    // Every row the outline shows: "# " and the list's header, "## " and a section's title, the tasks
    // as in shownTasks(), "... " and the text of a section's footer.
    QStringList shownRows() const;
    // One row of the outline as shownRows() names it, `level` tasks deep; "(no row)" for the root.
    QString shownRowLine(const QModelIndex& row, int level) const;
    // The texts of the message sheets open over the window.
    QStringList shownSheets() const;
    // The title of the group the outline shows.
    QString shownGroup() const;
    // The source list's rows, top to bottom: two blanks per level, "[x]" after the selected ones.
    QStringList sourceListRows() const;
    // The window and every pop-up open over it, into build/screenshots/<name>.png.
    void screenshot(const QString& name);
    // What the model tester and Qt reported of the item models since the last call, taken: a scenario
    // that checks them step by step, the rest fail at the scenario's end.
    QStringList takeModelReports();

    testsupport::ScriptedAlertPrompter prompter;
    RefusingLibraryChooser chooser;
    testsupport::RecordingWorkspace workspace;
    // The desktop's end of the global hot keys of the running Ordello; null before launch, and when
    // the test uses the session's own (useSessionHotKeys before launch).
    FakeHotKeyBackend* desktopHotKeys = nullptr;
    bool useSessionHotKeys = false;
    // Before launch: questions come as the program's own message boxes, answered with keys like any
    // window, instead of going to `prompter`.
    bool useMessageBoxes = false;
    // Before launch: the files and links Ordello is started with (the desktop's %U), handed to it as
    // main hands them.
    QStringList launchArguments;
    // Before launch: the main window keeps the frame Ordello gives it instead of 1000x680.
    bool keepFirstFrame = false;
    // Before launch: the item models go without Qt's model tester, which walks every row at each of
    // their signals, for a scenario over a list of thousands of tasks.
    bool testsModels = true;

private:
    TDPreferencePane* stepThroughPreferencePanes(int steps, Qt::Key key);
    QModelIndex p_rowOfTask(const QString& title, int column) const;
    QPoint p_cellCenter(const QString& title, int column) const;
    QRect p_groupRect(const QString& title) const;
    void keepWindowActiveUnderMenu();
    // Puts the model tester on each outline and source list model a view shows that has none yet.
    void checkShownModels();

    std::unique_ptr<TDCrashMarker> m_crashMarker;
    std::unique_ptr<TDOrdelloComposition> m_ordello;
    std::unique_ptr<QObject> m_saveWatcher;
    std::atomic<int> m_saves{0};
    int m_savesSeen = 0;
    std::optional<int> m_exitStatus;
};

}  // namespace scenario
