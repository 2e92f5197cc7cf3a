#include "tests/scenarios/scenario_test.h"

#include "app/desktop_requests.h"
#include "app/gui/hot_key_manager.h"
#include "app/gui/ordello_composition.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "auxiliary/quick_entry_window_controller.h"
#include "controls/gui/window_animator.h"
#include "model/library.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/task_tree_model.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace scenario {
namespace {

class QuickEntryScenario : public ScenarioTest {
protected:
    // The person recorded Ctrl+Alt+Space for quick entry in an earlier run.
    void recordShortcut() {
        defaults().setValue(TDShortcutDefaultPrefix + TDQuickEntryHotKeyIdentifier,
                            QVariantMap{{QStringLiteral("keyCode"), int(Qt::Key_Space)},
                                        {QStringLiteral("modifierFlags"), 0x100000 | 0x80000}});
    }
    TDQuickEntryWindow* panel() const { return ordello().quickEntryWindow(); }
    // The panel fades in, then its first title is edited.
    bool waitForTitleEditor() {
        return testsupport::spinUntil([this] {
            QWidget* focus = QApplication::focusWidget();
            const TDTasksView* list = panel() ? &panel()->tasksViewController().tasksView() : nullptr;
            return list && panel()->isPanelVisible() && panel()->windowOpacity() == 1.0 && focus &&
                   list->isAncestorOf(focus);
        });
    }
    // The first title's editor has the keyboard: what is typed lands in it.
    bool waitForTitleEditorToType() {
        return testsupport::spinUntil([this] {
            auto* editor = qobject_cast<TDTaskTitleTextView*>(QApplication::focusWidget());
            return editor && panel() && panel()->isAncestorOf(editor) && panel()->windowOpacity() == 1.0;
        });
    }
    bool waitForPanelToClose() {
        return testsupport::spinUntil([this] { return panel() && !panel()->isPanelVisible(); });
    }
    // Two tasks typed into the panel the hot key opens over the main window, the second title still in
    // edit, then the window manager's close (Alt+F4), which reaches the panel as Qt's close: the panel
    // hides without Done or Cancel, holding them.
    void typeTwoTasksThenCloseThePanelAsTheWindowManagerDoes() {
        pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(waitForTitleEditorToType()) << focusedWidgetName().toStdString();
        type(QStringLiteral("Call the bank"));
        press(Qt::Key_Return, Qt::ControlModifier);
        type(QStringLiteral("Pay the rent"));
        panel()->close();
        settle();
        ASSERT_FALSE(panel()->isPanelVisible());
    }
    // The titles of the panel's rows that are shown whole, top to bottom.
    QStringList wholeRowsShown() const {
        const TDTasksView& list = panel()->tasksViewController().tasksView();
        QStringList titles;
        for (QModelIndex row = list.model()->index(0, 0); row.isValid(); row = list.indexBelow(row)) {
            const QModelIndex title = row.siblingAtColumn(TDTaskTreeModel::TaskColumn);
            if (list.viewport()->rect().contains(list.visualRect(title))) titles << title.data().toString();
        }
        return titles;
    }
};

TEST_F(QuickEntryScenario, TheHotKeyOpensThePanelWhereThreeTypedTasksAreFiledAtTheTopOfTheTarget) {
    seedLibrary([](LibrarySeed& seed) {
        seed.task(seed.library().inboxGroup(), QStringLiteral("earlier"));
        seed.list(QStringLiteral("Errands"));
    });
    recordShortcut();
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditor()) << focusedWidgetName().toStdString();
    screenshot(QStringLiteral("quick_entry_empty"));

    type(QStringLiteral("A"));
    press(Qt::Key_Return, Qt::ControlModifier);
    type(QStringLiteral("B"));
    press(Qt::Key_Return, Qt::ControlModifier);
    type(QStringLiteral("C"));
    screenshot(QStringLiteral("quick_entry_three_tasks"));
    // The header is the list's own paper under the task column's title, without the tab's band, its
    // shadow or its bottom line.
    const TDTasksView& list = panel()->tasksViewController().tasksView();
    const QHeaderView& header = *list.header();
    const QImage look = header.viewport()->grab().toImage();
    const int x = header.sectionViewportPosition(TDTaskTreeModel::TaskColumn) +
                  header.sectionSize(TDTaskTreeModel::TaskColumn) - 4;
    for (int y : {1, look.height() / 2, look.height() - 1})
        EXPECT_EQ(QColor(look.pixel(x, y)), list.backgroundColor()) << "at y " << y;
    // Return in a title files them.
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_TRUE(waitForPanelToClose());
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Inbox")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                           QStringLiteral("earlier")}));
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")), QStringList());
}

// Keys typed at once after the hot key, as fast as another program types them, each to the window
// that has the keyboard when it comes, all land in the first title, also those that come while the
// panel fades in.
TEST_F(QuickEntryScenario, EveryKeyTypedRightAfterTheHotKeyLandsInTheTitle) {
    seedLibrary([](LibrarySeed&) {});
    recordShortcut();
    launch();
    struct Typing {
        int millisecondsPerKey;
        QString title;
    };
    const Typing typings[] = {{10, QStringLiteral("Call Ann about the QE toggled bug")},
                              {45, QStringLiteral("QE toggled")}};
    QStringList filed;
    for (const Typing& typing : typings) {
        SCOPED_TRACE(typing.millisecondsPerKey);
        ASSERT_TRUE(desktopHotKeys->press(
            platform::PTKeyCombo(Qt::Key_Space, platform::PTCommandModifier | platform::PTOptionModifier)));
        for (const QChar letter : typing.title) {
            QWindow* focus = QGuiApplication::focusWindow();
            ASSERT_TRUE(focus) << "no window has the keyboard";
            QTest::keyClick(focus, letter.toLatin1());
            QTest::qWait(typing.millisecondsPerKey);
        }
        ASSERT_TRUE(waitForTitleEditorToType());
        press(Qt::Key_Return);
        waitForSave();
        ASSERT_TRUE(waitForPanelToClose());
        filed.prepend(typing.title);
        EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Inbox")), filed);
    }
}

TEST_F(QuickEntryScenario, TheTargetChosenInItsMenuTakesTheTasksAndTheHotKeyFilesThemAgain) {
    seedLibrary([](LibrarySeed& seed) {
        TDGroup* work = seed.folder(QStringLiteral("Work"));
        seed.list(QStringLiteral("Errands"), work);
    });
    recordShortcut();
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditor());
    type(QStringLiteral("Buy stamps"));

    // The target menu, opened with the mouse: the folder stands disabled above its list. The menu runs
    // its own event loop, so what is done in it comes from within.
    QToolButton& target = panel()->targetButton();
    bool chosen = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        screenshot(QStringLiteral("quick_entry_target_menu"));
        QAction* errands = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().trimmed() == QLatin1String("Work")) {
                EXPECT_FALSE(action->isEnabled());
            }
            if (action->text().trimmed() == QLatin1String("Errands")) errands = action;
        }
        if (!errands) {
            menu->close();
            return;
        }
        chosen = true;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(errands).center());
    });
    QTest::mouseClick(&target, Qt::LeftButton);
    settle();
    ASSERT_TRUE(chosen) << "no target menu with Errands opened";
    EXPECT_EQ(target.text(), QStringLiteral("Errands"));

    // The same hot key again, while the panel is open, files the tasks.
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    waitForSave();
    EXPECT_TRUE(waitForPanelToClose());
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")), QStringList{QStringLiteral("Buy stamps")});

    // The next opening files into the same list.
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditor());
    EXPECT_EQ(target.text(), QStringLiteral("Errands"));
    type(QStringLiteral("Post the letter"));
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Errands")),
              (QStringList{QStringLiteral("Post the letter"), QStringLiteral("Buy stamps")}));
}

TEST_F(QuickEntryScenario, CancelThrowsTheTypedTasksAwayAndNothingIsStored) {
    seedLibrary([](LibrarySeed& seed) { seed.task(seed.library().inboxGroup(), QStringLiteral("earlier")); });
    recordShortcut();
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditor());
    type(QStringLiteral("never mind"));
    QTest::mouseClick(&panel()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(waitForPanelToClose());
    EXPECT_EQ(panel()->tasksViewController().tasksView().model()->rowCount(), 0);
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Inbox")), QStringList{QStringLiteral("earlier")});
}

TEST_F(QuickEntryScenario, AfterCancelTheNextOpeningTypesIntoTheTitleAgain) {
    seedLibrary([](LibrarySeed& seed) { seed.task(seed.library().inboxGroup(), QStringLiteral("earlier")); });
    recordShortcut();
    launch();
    const struct {
        const char* how;
        std::function<void()> cancel;
    } cancellations[] = {
        {"Escape in the title, then Escape in the list",
         [this] {
             press(Qt::Key_Escape);
             if (panel()->isPanelVisible()) press(Qt::Key_Escape);
         }},
        {"the Cancel button", [this] { QTest::mouseClick(&panel()->cancelButton(), Qt::LeftButton); }},
    };
    QStringList filed{QStringLiteral("earlier")};
    for (const bool overAnotherProgram : {false, true}) {
        for (const auto& cancellation : cancellations) {
            SCOPED_TRACE(std::string(cancellation.how) +
                         (overAnotherProgram ? ", over another program" : ", over the main window"));
            // Another program in front: no window of Ordello's is active when the hot key comes.
            if (overAnotherProgram) QApplication::setActiveWindow(nullptr);
            pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
            ASSERT_TRUE(waitForTitleEditorToType()) << focusedWidgetName().toStdString();
            type(QStringLiteral("never mind"));
            cancellation.cancel();
            settle();
            ASSERT_TRUE(waitForPanelToClose());
            // The keyboard goes back to where it was.
            EXPECT_EQ(QApplication::activeWindow(), overAnotherProgram ? nullptr : &window());

            pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
            ASSERT_TRUE(waitForTitleEditorToType()) << focusedWidgetName().toStdString();
            const QString title = QStringLiteral("task %1").arg(filed.size());
            type(title);
            press(Qt::Key_Return);
            waitForSave();
            EXPECT_TRUE(waitForPanelToClose());
            filed.prepend(title);
            EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Inbox")), filed);
        }
    }
}

// The Window menu opens the panel too; it grows with the tasks typed into it, so all four stand whole.
TEST_F(QuickEntryScenario, TheWindowMenuOpensThePanelThatGrowsToShowFourTypedTasks) {
    seedLibrary([](LibrarySeed& seed) { seed.task(seed.library().inboxGroup(), QStringLiteral("earlier")); });
    launch();
    chooseMenuItem(QStringLiteral("Window"), QStringLiteral("Quick Entry"));
    ASSERT_TRUE(waitForTitleEditorToType()) << focusedWidgetName().toStdString();
    const int firstHeight = panel()->height();
    const QStringList typed{QStringLiteral("Call Ann"), QStringLiteral("Buy stamps"),
                            QStringLiteral("Water the plants"), QStringLiteral("Book the train")};
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (i > 0) press(Qt::Key_Return, Qt::ControlModifier);
        type(typed[i]);
    }
    // Up ends the last title's edit, and edits the one above.
    press(Qt::Key_Up);
    settle();
    screenshot(QStringLiteral("quick_entry_four_tasks"));
    EXPECT_EQ(wholeRowsShown(), typed);
    EXPECT_GT(panel()->height(), firstHeight);

    press(Qt::Key_Return);
    waitForSave();
    EXPECT_TRUE(waitForPanelToClose());
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Inbox")),
              typed + QStringList{QStringLiteral("earlier")});
}

// Ctrl+Z in the panel takes back a task deleted there; nothing of it reaches the library's undo.
TEST_F(QuickEntryScenario, UndoInThePanelBringsBackADeletedTask) {
    seedLibrary([](LibrarySeed& seed) { seed.task(seed.library().inboxGroup(), QStringLiteral("earlier")); });
    recordShortcut();
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditorToType());
    type(QStringLiteral("Call Ann"));
    press(Qt::Key_Return, Qt::ControlModifier);
    type(QStringLiteral("Buy stamps"));
    // Up ends the title's edit; Escape leaves the one above unchanged, with the keyboard in the list.
    press(Qt::Key_Up);
    press(Qt::Key_Escape);
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    press(Qt::Key_Down);
    press(Qt::Key_Delete);
    ASSERT_EQ(wholeRowsShown(), QStringList{QStringLiteral("Call Ann")});

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(wholeRowsShown(), (QStringList{QStringLiteral("Call Ann"), QStringLiteral("Buy stamps")}));
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(wholeRowsShown(), QStringList{QStringLiteral("Call Ann")});
    press(Qt::Key_Z, Qt::ControlModifier);

    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    waitForSave();
    EXPECT_TRUE(waitForPanelToClose());
    EXPECT_EQ(
        storedLibrary().titlesIn(QStringLiteral("Inbox")),
        (QStringList{QStringLiteral("Call Ann"), QStringLiteral("Buy stamps"), QStringLiteral("earlier")}));
}

// The target menu, opened and closed from the keyboard, leaves the keyboard in the panel: the task is
// typed and filed there, and the keyboard goes back to the main window's tasks.
TEST_F(QuickEntryScenario, AfterTheTargetMenuClosesThePanelKeepsTheKeyboard) {
    seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Errands")); });
    recordShortcut();
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditorToType());
    press(Qt::Key_Escape);
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedWidget(), &panel()->targetButton());

    // Space opens the menu, which runs its own event loop; Escape closes it.
    bool opened = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        opened = true;
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    press(Qt::Key_Space);
    settle();
    ASSERT_TRUE(opened) << "Space opened no target menu";
    EXPECT_EQ(QApplication::activeWindow(), panel());
    EXPECT_EQ(QGuiApplication::focusWindow(), panel()->windowHandle());
    ASSERT_NE(focusedWidget(), nullptr);
    EXPECT_EQ(focusedWidget()->window(), panel());

    // Tab goes back to the list; Return edits the title, where the next Return files the task.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    press(Qt::Key_Return);
    ASSERT_NE(qobject_cast<TDTaskTitleTextView*>(focusedWidget()), nullptr)
        << focusedWidgetName().toStdString();
    type(QStringLiteral("Call"));
    press(Qt::Key_Return);
    waitForSave();
    EXPECT_TRUE(waitForPanelToClose());
    EXPECT_EQ(storedLibrary().titlesIn(QStringLiteral("Inbox")), QStringList{QStringLiteral("Call")});
    EXPECT_EQ(QApplication::activeWindow(), &window());
    EXPECT_EQ(focusedWidget(), &outline());
}

// The panel's list is one control among the panel's: Tab past the last cell and Shift-Tab at the start
// of a title commit the cell and give the keyboard to the target, where the columns would wrap in a
// window's outline.
TEST_F(QuickEntryScenario, TabAndShiftTabAtTheEdgesOfTheListGoToTheTargetKeepingWhatWasTyped) {
    seedLibrary([](LibrarySeed&) {});
    recordShortcut();
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditorToType());
    TDTasksView& list = panel()->tasksViewController().tasksView();
    const auto firstTitle = [&list] {
        return list.model()->index(0, TDTaskTreeModel::TaskColumn).data().toString();
    };

    // Tab goes through the row's cells left to right, a date typed in Due, and the Tab after the last
    // cell leaves the list.
    type(QStringLiteral("Probe task"));
    QList<int> visited{TDTaskTreeModel::TaskColumn};
    for (int tabs = 0; tabs < TDTaskTreeModel::ColumnCount && list.editing().isEditing(); ++tabs) {
        press(Qt::Key_Tab);
        if (!list.editing().isEditing()) break;
        visited << list.editing().editedColumn();
        if (visited.last() == TDTaskTreeModel::DueColumn) type(QStringLiteral("fri"));
    }
    screenshot(QStringLiteral("quick_entry_tab_past_last_cell"));
    EXPECT_EQ(focusedWidget(), &panel()->targetButton()) << focusedWidgetName().toStdString();
    EXPECT_FALSE(list.editing().isEditing());
    EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end()) &&
                std::adjacent_find(visited.begin(), visited.end()) == visited.end())
        << "the columns wrapped: "
        << ::testing::PrintToString(std::vector<int>(visited.begin(), visited.end()));
    EXPECT_TRUE(visited.contains(TDTaskTreeModel::DueColumn));
    EXPECT_EQ(firstTitle(), QStringLiteral("Probe task"));

    // Back in the list, Return makes the next task; Shift-Tab at the start of its title goes to the
    // target too, without opening another cell.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedWidgetName(), QStringLiteral("TDTasksView"));
    press(Qt::Key_Return);
    ASSERT_EQ(list.editing().editedColumn(), TDTaskTreeModel::TaskColumn);
    type(QStringLiteral("Second probe"));
    press(Qt::Key_Home);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    screenshot(QStringLiteral("quick_entry_shift_tab_at_title_start"));
    EXPECT_EQ(focusedWidget(), &panel()->targetButton()) << focusedWidgetName().toStdString();
    EXPECT_FALSE(list.editing().isEditing()) << "editing went on in column " << list.editing().editedColumn();
    EXPECT_FALSE(list.editing().estimatePanel() && list.editing().estimatePanel()->isVisible());
    EXPECT_FALSE(list.editing().datePanel() && list.editing().datePanel()->isVisible());

    // The hot key files what the row holds.
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    waitForSave();
    ASSERT_TRUE(waitForPanelToClose());
    const StoredLibrary stored = storedLibrary();
    EXPECT_EQ(stored.titlesIn(QStringLiteral("Inbox")),
              (QStringList{QStringLiteral("Probe task"), QStringLiteral("Second probe")}));
    const std::optional<StoredTask> first = stored.task(QStringLiteral("Probe task"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->due.dayOfWeek(), 5);
    const std::optional<StoredTask> second = stored.task(QStringLiteral("Second probe"));
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->due.isValid());
    EXPECT_FALSE(second->start.isValid());
}

// Another library opens while tasks typed into quick entry wait to be filed: the panel comes back over
// the library that opens holding them, the title being typed too, and files them there; the library that
// ended is left as it was.
TEST_F(QuickEntryScenario, TasksTypedInThePanelComeBackOverTheLibraryThatOpens) {
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary"));
    seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Garden")); }, other);
    seedLibrary([](LibrarySeed& seed) { seed.task(seed.library().inboxGroup(), QStringLiteral("earlier")); });
    recordShortcut();
    launch();
    const QString first = packagePath();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditorToType()) << focusedWidgetName().toStdString();
    type(QStringLiteral("Call the bank"));
    press(Qt::Key_Return, Qt::ControlModifier);
    type(QStringLiteral("Pay the rent"));

    ordello().requests().open({other});
    settle();
    ASSERT_EQ(ordello().manager().libraryPath(), other);
    EXPECT_EQ(readStoredLibrary(first).titlesIn(QStringLiteral("Inbox")),
              QStringList{QStringLiteral("earlier")});
    ASSERT_TRUE(waitForTitleEditorToType())
        << "quick entry did not come back: " << focusedWidgetName().toStdString();
    // The person looks at what came back, then files it with Return: keys typed straight on across a
    // library's end are held until a pause.
    testsupport::spinUntil([] { return false; }, 1200);
    press(Qt::Key_Return);
    settle();
    EXPECT_TRUE(waitForPanelToClose()) << "Return did not file what the panel held";
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(readStoredLibrary(other).titlesIn(QStringLiteral("Inbox")),
              (QStringList{QStringLiteral("Call the bank"), QStringLiteral("Pay the rent")}));
}

// The window manager closes the panel: the window typed in before has the keyboard back, and the
// tasks the panel holds are filed at the quit, as Done files them.
TEST_F(QuickEntryScenario, APanelTheWindowManagerClosedGivesBackTheKeyboardAndAQuitFilesItsTasks) {
    seedLibrary([](LibrarySeed& seed) { seed.task(seed.library().inboxGroup(), QStringLiteral("earlier")); });
    recordShortcut();
    launch();
    const QString path = packagePath();
    typeTwoTasksThenCloseThePanelAsTheWindowManagerDoes();
    EXPECT_TRUE(testsupport::spinUntil([this] { return QApplication::activeWindow() == &window(); }))
        << "the keyboard is with " << focusedWidgetName().toStdString();
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(readStoredLibrary(path).titlesIn(QStringLiteral("Inbox")),
              (QStringList{QStringLiteral("Call the bank"), QStringLiteral("Pay the rent"),
                           QStringLiteral("earlier")}));
}

// The same closed panel over a library that ends another way: its tasks come back over the next library.
TEST_F(QuickEntryScenario, TasksOfAPanelTheWindowManagerClosedComeBackOverTheLibraryThatOpens) {
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Other.odllibrary"));
    seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Garden")); }, other);
    seedLibrary([](LibrarySeed& seed) { seed.task(seed.library().inboxGroup(), QStringLiteral("earlier")); });
    recordShortcut();
    launch();
    typeTwoTasksThenCloseThePanelAsTheWindowManagerDoes();

    ordello().requests().open({other});
    settle();
    ASSERT_EQ(ordello().manager().libraryPath(), other);
    ASSERT_TRUE(waitForTitleEditorToType())
        << "quick entry did not come back: " << focusedWidgetName().toStdString();
    testsupport::spinUntil([] { return false; }, 1200);
    press(Qt::Key_Return);
    settle();
    EXPECT_TRUE(waitForPanelToClose()) << "Return did not file what the panel held";
    EXPECT_EQ(quit(), 0);
    EXPECT_EQ(readStoredLibrary(other).titlesIn(QStringLiteral("Inbox")),
              (QStringList{QStringLiteral("Call the bank"), QStringLiteral("Pay the rent")}));
}

// The window manager closed the panel over four tasks: shown again, it is as tall as their rows need.
TEST_F(QuickEntryScenario, APanelShownAgainIsAsTallAsTheTasksItKept) {
    recordShortcut();
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditorToType()) << focusedWidgetName().toStdString();
    const QStringList typed{QStringLiteral("Call Ann"), QStringLiteral("Buy stamps"),
                            QStringLiteral("Water the plants"), QStringLiteral("Book the train")};
    for (qsizetype i = 0; i < typed.size(); ++i) {
        if (i > 0) press(Qt::Key_Return, Qt::ControlModifier);
        type(typed[i]);
    }
    press(Qt::Key_Up);
    settle();
    ASSERT_EQ(wholeRowsShown(), typed);
    const int grown = panel()->height();
    panel()->close();
    settle();

    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditor()) << focusedWidgetName().toStdString();
    settle();
    screenshot(QStringLiteral("quick_entry_shown_again"));
    EXPECT_EQ(panel()->height(), grown);
    EXPECT_EQ(wholeRowsShown(), typed);
}

// The fade-in is a tenth of a second, Shift held or not: what is typed meanwhile waits for it.
TEST_F(QuickEntryScenario, TheFadeInLastsATenthOfASecondWithShiftHeld) {
    recordShortcut();
    launch();
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditorToType()) << focusedWidgetName().toStdString();
    QTest::mouseClick(&panel()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForPanelToClose());
    // Read as the fade starts, before it can end: Shift held at that moment.
    panel()->controller().showWindow();
    auto* fade = panel()->findChild<TDWindowAnimator*>();
    ASSERT_NE(fade, nullptr) << "the panel did not fade in";
    fade->setShiftKeyQuery([] { return true; });
    EXPECT_DOUBLE_EQ(fade->animationDuration(), 0.1);
    EXPECT_TRUE(waitForTitleEditorToType()) << focusedWidgetName().toStdString();
}

// The panel shows every note whole, whatever the other windows' Expand Notes says, and leaves that
// setting as it is.
TEST_F(QuickEntryScenario, ThePanelShowsItsNotesWholeWhateverTheOtherWindowsShow) {
    recordShortcut();
    launch();
    const QString expandNotes = QStringLiteral("expandNotes");
    defaults().setValue(expandNotes, false);
    pressHotKey(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitForTitleEditorToType()) << focusedWidgetName().toStdString();
    const TDTasksView& list = panel()->tasksViewController().tasksView();
    EXPECT_TRUE(list.notes().expandAll());
    EXPECT_FALSE(outline().notes().expandAll());
    EXPECT_FALSE(defaults().boolean(expandNotes));

    // The preferences switch it on and off again for the other windows.
    for (const bool expand : {true, false}) {
        defaults().setValue(expandNotes, expand);
        settle();
        EXPECT_EQ(outline().notes().expandAll(), expand);
        EXPECT_TRUE(list.notes().expandAll()) << "with Expand Notes " << expand;
    }
    // Reloaded rows still show them whole.
    type(QStringLiteral("Call Ann"));
    press(Qt::Key_Return, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(list.notes().expandAll());
    EXPECT_FALSE(defaults().boolean(expandNotes));
}

}  // namespace
}  // namespace scenario
