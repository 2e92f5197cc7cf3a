// Every window Ordello can open, reached as a person reaches it. The walk chooses every item of the real
// menu bar in turn; each window that opens must be one the table below names for that item, have a name a
// screen reader can speak, and close again from the keyboard (or its own menu item). Then the library is
// replaced three ways (a full sync, a restore from a backup, a library the file manager hands over) while
// the windows that work with it are open: they close, and the main window goes on with the new library.
// At every check, an open top-level window the table does not name fails the scenario: a new window gets
// a row, and a row says what becomes of it when the library goes.
#include "tests/scenarios/scenario_test.h"
#include "tests/scenarios/signed_in_seed.h"

#include "app/desktop_requests.h"
#include "app/groups_controller.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "app/source_list_model.h"
#include "foundation/alert.h"
#include "foundation/paths.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/keychain/memory_keychain.h"
#include "store/library_manager.h"
#include "sync/corvane_keychain_manager.h"
#include "sync/full_sync_window_controller.h"
#include "sync/gui/full_sync_window.h"
#include "sync/gui/sync_windows.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"
#include "tests/sync/support/loopback_account.h"
#include "tests/sync/support/loopback_sync_server.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace scenario {
namespace {

using synctest::kPassword;
using synctest::kUser;

class EveryWindowScenario;

// Balloons wait for this long after their editor opens: short here, and waited for a little longer.
constexpr double kBalloonPopUpDelaySeconds = 0.01;
constexpr int kBalloonWaitMilliseconds = 60;

// What becomes of a window when the library it shows is replaced.
enum class OnReplace {
    Closes,  // it works with the library's objects
    Stays,   // it holds nothing of the library
};

// A kind of top-level window Ordello makes. `closeItem`: the menu item ("Menu/Item") that closes it when
// it never takes the keyboard; none: Escape, pressed with the keyboard in it.
struct WindowKind {
    const char* windowClass;
    const char* what;
    OnReplace onReplace;
    const char* closeItem = nullptr;
};

const QList<WindowKind>& windowKinds() {
    static const QList<WindowKind> kinds{
        {"TDPreferencesWindow", "the preferences", OnReplace::Closes},
        {"TDAboutWindow", "About Ordello", OnReplace::Stays},
        {"TDSupportWindow", "Contact Support", OnReplace::Closes},
        {"TDQuickEntryWindow", "quick entry", OnReplace::Closes},
        {"TDTimerWindow", "the timer panel", OnReplace::Closes, "Window/Hide Timer"},
        {"TDBalloonPanel", "a balloon under the task (a date, File Task)", OnReplace::Closes},
        {"TDSmartFolderEditSheet", "the smart-folder sheet", OnReplace::Closes},
        {"TDFullSyncWindow", "the full sync", OnReplace::Stays},
        {"TDSyncSkippedWindow", "the objects a sync skipped", OnReplace::Closes},
        {"QFileDialog", "a file dialog", OnReplace::Closes},
        {"QInputDialog", "Find", OnReplace::Closes},
        {"QPrintDialog", "the print dialog", OnReplace::Closes},
    };
    return kinds;
}

const WindowKind* kindOf(const QString& windowClass) {
    for (const WindowKind& kind : windowKinds())
        if (windowClass == QLatin1String(kind.windowClass)) return &kind;
    return nullptr;
}

// The menu items that open a window, each with the window's class. `before` puts the program in the state
// the item needs, when a selected task is not enough.
struct MenuWindow {
    const char* item;
    const char* windowClass;
    std::function<void(EveryWindowScenario&)> before = {};
};

const QStringList kErrands{QStringLiteral("Buy stamps"),       QStringLiteral("Post the letter"),
                           QStringLiteral("Call the plumber"), QStringLiteral("Water the plants"),
                           QStringLiteral("Book the car"),     QStringLiteral("Return the library books")};

// Items the walk leaves alone: they end the program, or are meant to crash it.
const QStringList kNotWalked{QStringLiteral("File/Quit"), QStringLiteral("File/Close Window"),
                             QStringLiteral("Debug/Raise Exception")};

QString classOf(const QWidget& window) {
    return QString::fromLatin1(window.metaObject()->className());
}

QString namedAs(const QWidget& window) {
    return classOf(window) + QStringLiteral(" \"") + window.windowTitle() + QLatin1Char('"');
}

// A window of its own a person sees. Qt's own pop-ups (menus, tool tips, a combo box's list) are parts
// of the window they belong to.
bool isOpenWindow(const QWidget& widget) {
    if (!widget.isWindow() || !widget.isVisible() || widget.windowType() == Qt::Desktop) return false;
    const bool popUp = widget.windowType() == Qt::Popup || widget.windowType() == Qt::ToolTip;
    return !(popUp && classOf(widget).startsWith(QLatin1Char('Q')));
}

// Where the keyboard is while the window is up: in it, or, for a balloon, in the editor under it, which
// the balloon follows.
bool hasTheKeyboard(const QWidget& window) {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (focus->window() == &window) return true;
    const bool balloon = window.windowType() == Qt::Popup || window.windowType() == Qt::ToolTip;
    return balloon && window.parentWidget() && focus->window() == window.parentWidget()->window();
}

// Hands each modal window that opens to `handle` once it has the keyboard, from within the window's own
// event loop (the step that opened it has not returned yet). One that never takes the keyboard, or stays
// open after it was handled, fails and is closed, so that the scenario goes on instead of hanging in it.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget&)> handle) : m_handle(std::move(handle)) {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { p_poll(); });
        m_poll.start(20);
    }
    bool handled(const QWidget* window) const {
        return std::any_of(m_handled.begin(), m_handled.end(),
                           [window](const QPointer<QWidget>& seen) { return seen == window; });
    }
    int handledCount() const { return int(m_handled.size()); }
    // Hands over a window the watch has not: one that opened without a loop of its own (a window-modal
    // dialog, a balloon) is met by the step that opened it. Never twice, nor from within a handling.
    void handle(QWidget& window) {
        if (m_handling || handled(&window)) return;
        m_handled.append(&window);
        m_handling = true;
        m_handle(window);
        m_handling = false;
        m_since.start();
    }

private:
    void p_poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (m_handling || !modal || !modal->isVisible()) return;
        if (m_waiting != modal) {
            m_waiting = modal;
            m_since.start();
        }
        const QWidget* focus = QApplication::focusWidget();
        if (!handled(modal) && focus && focus->window() == modal) {
            handle(*modal);
        } else if (m_since.hasExpired(kStuckMilliseconds)) {
            ADD_FAILURE() << namedAs(*modal).toStdString()
                          << (handled(modal) ? " stayed open after it was answered"
                                             : " never took the keyboard");
            m_handled.append(modal);
            modal->close();
            m_since.start();
        }
    }

    static constexpr int kStuckMilliseconds = 5000;
    std::function<void(QWidget&)> m_handle;
    QTimer m_poll;
    QList<QPointer<QWidget>> m_handled;
    QPointer<QWidget> m_waiting;
    QElapsedTimer m_since;
    bool m_handling = false;
};

class EveryWindowScenario : public ScenarioTest {
public:
    using ScenarioTest::clickGroup;

    // The item's place in the menu bar: the indices of its menus and of itself.
    struct MenuPath {
        QList<int> indices;
        QString title;  // "Menu/Item", without the "&"
    };

    void SetUp() override {
        ScenarioTest::SetUp();
        ASSERT_TRUE(synctest::serveTrustedTestAccount(
            server, defaults(), QDir(tempPath()).filePath(QStringLiteral("service-anchors.pem"))));
        defaults().setValue(QStringLiteral("enableDebugMenu"), true);
        defaults().setValue(QStringLiteral("balloonPopUpDelay"), kBalloonPopUpDelaySeconds);
    }

    // Signed in to the loopback service at an earlier run, in step with its empty library, so that the
    // sync items are enabled; or never signed in.
    void seedSignedInLibrary(bool signedIn = true) {
        seedLibrary([signedIn](LibrarySeed& seed) {
            TDGroup* errands = seed.list(QStringLiteral("Errands"));
            for (const QString& title : kErrands) seed.task(errands, title);
            seed.list(QStringLiteral("Garden"));
            seed.smartFolder(QStringLiteral("Stamps"), QStringLiteral("stamps"));
            if (signedIn) seedSignedInToLoopbackAccount(seed);
        });
        if (signedIn)
            ASSERT_TRUE(
                keychain.storePassword(TDCorvaneKeychainManager::kServiceName, kUser, kPassword).ok());
    }

    // --- The menu bar

    // Every item of the menu bar and its sub-menus, in the bar's order.
    QList<MenuPath> everyMenuItem() const {
        QList<MenuPath> items;
        std::function<void(const QMenu&, QList<int>, const QString&)> walk =
            [&](const QMenu& menu, const QList<int>& at, const QString& title) {
                const QList<QAction*> actions = menu.actions();
                for (int index = 0; index < actions.size(); ++index) {
                    const QAction* action = actions.at(index);
                    if (action->isSeparator()) continue;
                    const QString path = title + QLatin1Char('/') + action->text().remove(QLatin1Char('&'));
                    if (action->menu())
                        walk(*action->menu(), at + QList<int>{index}, path);
                    else
                        items.append({at + QList<int>{index}, path});
                }
            };
        const QList<QAction*> menus = window().menuBar()->actions();
        for (int index = 0; index < menus.size(); ++index)
            if (QMenu* menu = menus.at(index)->menu())
                walk(*menu, {index}, menus.at(index)->text().remove(QLatin1Char('&')));
        return items;
    }

    // The item as the menu bar titles it now; none when it has no such item.
    std::optional<MenuPath> menuPath(const QString& title) const {
        for (const MenuPath& path : everyMenuItem())
            if (path.title == title) return path;
        return std::nullopt;
    }

    // The desktop keeps the main window active under its menus; the offscreen platform does not.
    void activateMainWindow() {
        if (QWindow* handle = window().windowHandle()) handle->requestActivate();
        QCoreApplication::processEvents();
    }

    void closeMenus() {
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            settle();
        }
    }

    // Opens the item's menus with the mouse and clicks it. False, with the menus closed again, when the
    // item is hidden or disabled now.
    bool choose(const MenuPath& path) {
        activateMainWindow();
        QMenuBar* bar = window().menuBar();
        QAction* title = bar->actions().value(path.indices.first());
        if (!title || !title->menu()) {
            ADD_FAILURE() << "the menu bar lost the menu of " << path.title.toStdString();
            return false;
        }
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
        settle();
        QMenu* menu = title->menu();
        for (int depth = 1; depth < path.indices.size(); ++depth) {
            // A menu may fill itself as it opens: its items are read once it is up.
            QAction* action = menu->isVisible() ? menu->actions().value(path.indices.at(depth)) : nullptr;
            if (!action || !action->isVisible() || !action->isEnabled()) {
                closeMenus();
                return false;
            }
            activateMainWindow();
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            settle();
            if (depth + 1 == path.indices.size()) return true;
            menu = action->menu();
            if (!menu) {
                closeMenus();
                return false;
            }
        }
        return false;
    }

    void chooseTitled(const QString& title) {
        const std::optional<MenuPath> path = menuPath(title);
        if (!path) {
            ADD_FAILURE() << "the menu bar has no item " << title.toStdString();
            return;
        }
        EXPECT_TRUE(choose(*path)) << title.toStdString() << " is disabled";
    }

    // --- The windows

    QList<QWidget*> openWindows() const {
        QList<QWidget*> open;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &window() && isOpenWindow(*top)) open.append(top);
        return open;
    }

    // Fails naming each open window the table does not name.
    void expectOnlyKnownWindows(const QString& when) {
        for (QWidget* open : openWindows())
            if (!kindOf(classOf(*open)))
                ADD_FAILURE() << when.toStdString()
                              << ": an open window the table does not name: " << namedAs(*open).toStdString();
    }

    // A window the item opened: one the table names for it, with a name to speak, looked at once, then
    // closed as a person closes it.
    void meet(QWidget& opened, const QString& item) {
        const QString windowClass = classOf(opened);
        std::fprintf(stderr, "every window: %s opened %s\n", qPrintable(item), qPrintable(namedAs(opened)));
        const WindowKind* kind = kindOf(windowClass);
        if (!kind) {
            ADD_FAILURE() << item.toStdString()
                          << " opened a window the table does not name: " << namedAs(opened).toStdString();
        } else if (!listedFor(item, windowClass)) {
            ADD_FAILURE() << item.toStdString() << " opened " << kind->what
                          << ", which the table does not list for it";
        }
        m_opened.insert(item + QLatin1Char(' ') + windowClass);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&opened);
        EXPECT_TRUE(accessible && !accessible->text(QAccessible::Name).trimmed().isEmpty())
            << namedAs(opened).toStdString() << ", opened by " << item.toStdString() << ", has no name";
        if (!m_pictured.contains(windowClass)) {
            m_pictured.insert(windowClass);
            const QPointer<QWidget> window = &opened;
            screenshot(QStringLiteral("every_window_") + windowClass);
            if (!window) return;
        }
        close(opened, kind);
    }

    // The window may be gone once events have run (one that deletes itself on closing).
    void close(QWidget& opened, const WindowKind* kind) {
        const QPointer<QWidget> window = &opened;
        const QString name = namedAs(opened);
        const auto closed = [&window] { return !window || !window->isVisible(); };
        if (kind && kind->closeItem) {
            chooseTitled(QString::fromUtf8(kind->closeItem));
        } else {
            // A loaded machine may hand the keyboard over a few turns of the loop after the window shows.
            EXPECT_TRUE(testsupport::spinUntil([&] { return closed() || hasTheKeyboard(*window); }))
                << name.toStdString() << " does not take the keyboard; focus in "
                << focusedWidgetName().toStdString();
            // Quick entry closes its completion list with the first Escape.
            for (int presses = 0; presses < 3 && !closed(); ++presses) press(Qt::Key_Escape);
        }
        if (!testsupport::spinUntil(closed)) {
            ADD_FAILURE() << name.toStdString() << " does not close from the keyboard";
            window->close();
        }
        settle();
    }

    bool listedFor(const QString& item, const QString& windowClass) const {
        for (const MenuWindow& row : m_menuWindows)
            if (item == QString::fromUtf8(row.item) && windowClass == QLatin1String(row.windowClass))
                return true;
        return false;
    }

    // The window as the walk began, and a task of its list selected, as most items act on the
    // selection: what an item before changed (the cards, a hidden source list, full screen, another
    // list) is changed back from the menus, and the list chosen with a click.
    void backToTheList() {
        activateMainWindow();
        closeMenus();
        if (window().isFullScreen()) chooseTitled(QStringLiteral("View/Exit Full Screen"));
        if (window().isSourceListHidden()) chooseTitled(QStringLiteral("View/Show Sidebar"));
        if (window().tasksViewController().tasksController().mode() == TDTasksMode::Cards)
            chooseTitled(QStringLiteral("View/Outline or Cards"));
        if (window().groupsController().mode() == TDSourceListModel::TagsMode)
            chooseTitled(QStringLiteral("Lists/Switch Source List"));
        clickGroup(QStringLiteral("Errands"));
        // One of the seeded ones still open: a completed task refuses some items, a new one has no title.
        for (const TDTask* task : shownTaskObjects())
            if (kErrands.contains(task->title()) && !task->isCompleted() && !task->isCanceled()) {
                click(task->title());
                break;
            }
    }

    // Chooses the item (`keys`: by its shortcut); every window it opens, modal or not, is met and closed.
    // The classes met.
    QStringList walkItem(const MenuPath& path, const QKeySequence& keys = {}) {
        QStringList met;
        const auto meetAndNote = [&](QWidget& opened) {
            met << classOf(opened);
            meet(opened, path.title);
        };
        bool chosen = true;
        {
            ModalWatch modals(meetAndNote);
            if (keys.isEmpty())
                chosen = choose(path);
            else
                press(keys[0].key(), keys[0].keyboardModifiers());
            // A cell's balloon opens a moment after its editor.
            if (chosen)
                testsupport::spinUntil([this] { return !openWindows().isEmpty(); }, kBalloonWaitMilliseconds);
            // Meeting one window may close another (a balloon with its editor): each is looked at
            // only while it is still open.
            QList<QPointer<QWidget>> open;
            for (QWidget* window : openWindows()) open.append(window);
            for (const QPointer<QWidget>& window : std::as_const(open))
                if (window && isOpenWindow(*window)) modals.handle(*window);
        }
        if (!chosen) {
            m_notChosen << path.title;
            return met;
        }
        expectOnlyKnownWindows(QStringLiteral("after ") + path.title);
        // An edit the item began ends before the next, as the outline is left as it was.
        if (QApplication::focusWidget() && QApplication::focusWidget() != &outline() &&
            window().isAncestorOf(QApplication::focusWidget()))
            press(Qt::Key_Escape);
        return met;
    }

    // The item's shortcut, read from the menu bar as it stands.
    QKeySequence shortcutOf(const MenuPath& path) const {
        QAction* action = window().menuBar()->actions().value(path.indices.first());
        for (int depth = 1; action && action->menu() && depth < path.indices.size(); ++depth)
            action = action->menu()->actions().value(path.indices.at(depth));
        return action ? action->shortcut() : QKeySequence();
    }

    void prepareFor(const MenuPath& path) {
        backToTheList();
        for (const MenuWindow& row : m_menuWindows)
            if (row.before && path.title == QString::fromUtf8(row.item)) row.before(*this);
    }

    // --- The library replaced

    // Runs `step`; the first modal window that takes the keyboard meanwhile gets `answer`, from within
    // its own event loop. False when none came.
    bool answeringModal(const std::function<void()>& step, const std::function<void(QWidget&)>& answer) {
        bool answered = false;
        {
            ModalWatch modals([&](QWidget& modal) {
                if (answered) {
                    ADD_FAILURE() << "an unexpected modal window: " << namedAs(modal).toStdString();
                    modal.close();
                    return;
                }
                answered = true;
                answer(modal);
            });
            step();
            testsupport::spinUntil([&] { return answered && !QApplication::activeModalWidget(); }, 10000);
        }
        // The window manager gives the activation back to the window under it; the offscreen platform
        // does not.
        if (!QApplication::activeWindow()) activateMainWindow();
        settle();
        return answered;
    }

    // In the file dialog, as a person picks a file: a new one by typing its path, one the dialog lists by
    // clicking it; then Return.
    void pickInFileDialog(QWidget& dialog, const QString& path) {
        const QPointer<QWidget> open = &dialog;
        auto* files = dialog.findChild<QListView*>(QStringLiteral("listView"));
        std::optional<QModelIndex> listed;
        if (files && QFileInfo::exists(path))
            testsupport::spinUntil(
                [&] {
                    const QModelIndex root = files->rootIndex();
                    for (int row = 0; row < files->model()->rowCount(root); ++row)
                        if (files->model()->index(row, 0, root).data().toString() ==
                            QFileInfo(path).fileName())
                            listed = files->model()->index(row, 0, root);
                    return listed.has_value();
                },
                5000);
        if (listed) {
            QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(*listed).center());
            settle();
        } else {
            type(path);
        }
        if (open && open->isVisible()) press(Qt::Key_Return);
    }

    QWidget* shownWindowOf(const char* windowClass) const {
        for (QWidget* open : openWindows())
            if (classOf(*open) == QLatin1String(windowClass)) return open;
        return nullptr;
    }

    // The windows that work with the library, each opened as a person opens it, and the one a sync opens
    // when the service refuses objects.
    void openTheLibrarysWindows() {
        backToTheList();
        chooseTitled(QStringLiteral("Task/Begin Timing"));
        press(Qt::Key_Comma, Qt::ControlModifier);
        EXPECT_TRUE(testsupport::spinUntil([this] { return shownWindowOf("TDPreferencesWindow"); }));
        chooseTitled(QStringLiteral("Help/Contact Support…"));
        chooseTitled(QStringLiteral("Help/About Ordello"));
        chooseTitled(QStringLiteral("Window/Quick Entry"));
        ordello().syncWindows().showSkippedObjects({});
        settle();
        for (const char* windowClass : {"TDTimerWindow", "TDPreferencesWindow", "TDSupportWindow",
                                        "TDAboutWindow", "TDQuickEntryWindow", "TDSyncSkippedWindow"})
            EXPECT_TRUE(shownWindowOf(windowClass)) << windowClass << " did not open";
        expectOnlyKnownWindows(QStringLiteral("with the library's windows open"));
    }

    // The tasks the outline shows, as objects.
    QList<const TDTask*> shownTaskObjects() const {
        QList<const TDTask*> tasks;
        const QAbstractItemModel& model = outline().treeModel();
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, 0, parent);
                if (const auto* task = index.data(TDTaskTreeModel::TaskRole).value<TDTask*>())
                    tasks.append(task);
                walk(index);
            }
        };
        walk({});
        return tasks;
    }

    // After the library was replaced: only windows that hold nothing of it are open, and the main window
    // shows the new one.
    void expectTheNewLibraryAlone(const void* replaced, const QString& how) {
        const auto onlyLasting = [this] {
            for (QWidget* open : openWindows()) {
                const WindowKind* kind = kindOf(classOf(*open));
                if (!kind || kind->onReplace != OnReplace::Stays) return false;
            }
            return true;
        };
        testsupport::spinUntil(onlyLasting, 10000);
        for (QWidget* open : openWindows()) {
            const WindowKind* kind = kindOf(classOf(*open));
            if (!kind)
                ADD_FAILURE() << "after " << how.toStdString()
                              << ": an open window the table does not name: " << namedAs(*open).toStdString();
            else if (kind->onReplace == OnReplace::Closes)
                ADD_FAILURE() << "after " << how.toStdString() << ", " << kind->what
                              << " is still open with the library it replaced";
        }
        TDLibraryManager& manager = ordello().manager();
        ASSERT_TRUE(manager.library()) << "no library after " << how.toStdString();
        EXPECT_NE(static_cast<const void*>(manager.library()), replaced);
        EXPECT_TRUE(window().isVisible());
        for (const TDTask* task : shownTaskObjects())
            EXPECT_EQ(task->libraryContext(), manager.managedObjectContext())
                << "the outline shows \"" << task->title().toStdString() << "\" of another library";
    }

    QList<MenuWindow> m_menuWindows;
    QSet<QString> m_opened;
    QSet<QString> m_pictured;
    QStringList m_notChosen;

    platform::MemoryKeychain keychain;
    synctest::StandardKeychainScope keychainInstalled{keychain};
    synctest::LoopbackSyncServer server;
};

TEST_F(EveryWindowScenario, EveryMenuItemOpensOnlyWindowsTheTableNamesEachNamedAndClosedByKeys) {
    seedSignedInLibrary();
    launch();
    m_menuWindows = {
        {"File/Print…", "QPrintDialog"},
        {"File/Back Up Now…", "QFileDialog"},
        {"File/Restore from Backup…", "QFileDialog"},
        {"File/Full Sync…", "TDFullSyncWindow"},
        {"Edit/Find...", "QInputDialog"},
        {"Edit/Preferences…", "TDPreferencesWindow"},
        {"Task/Edit Due Date", "TDBalloonPanel"},
        {"Task/Edit Start Date", "TDBalloonPanel"},
        {"Task/Edit Recurrence...", "TDBalloonPanel"},
        {"Task/File Task", "TDBalloonPanel"},
        {"Task/Begin Timing", "TDTimerWindow"},
        {"Window/Quick Entry", "TDQuickEntryWindow"},
        {"Window/Quick Entry with Context", "TDQuickEntryWindow"},
        {"Help/Contact Support…", "TDSupportWindow"},
        {"Help/About Ordello", "TDAboutWindow"},
        {"Debug/Import XML…", "QFileDialog"},
        {"Debug/Import from Plist XML…", "QFileDialog"},
        {"Debug/Export Group to Plist XML…", "QFileDialog"},
        {"Debug/Save Anonymized Library…", "QFileDialog"},
        {"Lists/New Smart Folder", "TDSmartFolderEditSheet"},
        {"Lists/Edit Smart Folder", "TDSmartFolderEditSheet",
         [](EveryWindowScenario& test) { test.clickGroup(QStringLiteral("Stamps")); }},
    };
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    const QList<MenuPath> items = everyMenuItem();
    ASSERT_FALSE(items.isEmpty());
    const auto walk = [this](const MenuPath& path) {
        if (kNotWalked.contains(path.title) || HasFatalFailure()) return;
        SCOPED_TRACE(path.title.toStdString());
        std::fprintf(stderr, "every window: choosing %s\n", qPrintable(path.title));
        std::fflush(stderr);
        prepareFor(path);
        walkItem(path);
    };
    // The source list's own menu goes last: its items remove and rename the list the others work in.
    const auto ofTheSourceList = [](const MenuPath& path) {
        return path.title.startsWith(QStringLiteral("Lists/"));
    };
    for (const MenuPath& path : items)
        if (!ofTheSourceList(path)) walk(path);
    // The items' shortcuts open the same windows.
    for (const MenuWindow& row : m_menuWindows) {
        const std::optional<MenuPath> path = menuPath(QString::fromUtf8(row.item));
        const QKeySequence keys = path ? shortcutOf(*path) : QKeySequence();
        if (keys.isEmpty()) continue;
        SCOPED_TRACE(keys.toString().toStdString());
        prepareFor(*path);
        EXPECT_TRUE(walkItem(*path, keys).contains(QLatin1String(row.windowClass)))
            << keys.toString().toStdString() << " does not open " << row.windowClass << " as " << row.item
            << " does";
    }
    for (const MenuPath& path : items)
        if (ofTheSourceList(path)) walk(path);
    std::fprintf(stderr, "every window: disabled or hidden when reached: %s\n",
                 qPrintable(m_notChosen.join(QStringLiteral(", "))));
    for (const MenuWindow& row : m_menuWindows)
        EXPECT_TRUE(m_opened.contains(QString::fromUtf8(row.item) + QLatin1Char(' ') +
                                      QLatin1String(row.windowClass)))
            << row.item << " never opened " << row.windowClass;
    expectOnlyKnownWindows(QStringLiteral("after the walk"));
}

TEST_F(EveryWindowScenario, AFullSyncClosesTheWindowsOfTheLibraryItReplaces) {
    seedSignedInLibrary();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    openTheLibrarysWindows();
    screenshot(QStringLiteral("every_window_library_windows"));
    const void* replaced = &runningLibrary();

    chooseTitled(QStringLiteral("File/Full Sync…"));
    QPointer<TDFullSyncWindow> fullSync;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        fullSync = qobject_cast<TDFullSyncWindow*>(shownWindowOf("TDFullSyncWindow"));
        return fullSync && fullSync->isAncestorOf(focusedWidget());
    })) << "focus: "
        << focusedWidgetName().toStdString();
    press(Qt::Key_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return fullSync && fullSync->controller().alert().messageText == QStringLiteral("Sync finished");
    }));
    settle();
    expectTheNewLibraryAlone(replaced, QStringLiteral("a full sync"));
    EXPECT_TRUE(sourceListRows().join(u',').contains(QStringLiteral("Errands")))
        << sourceListRows().join(u',').toStdString();
    screenshot(QStringLiteral("every_window_after_full_sync"));
    readWhatCameUp();
    press(Qt::Key_Return);
    EXPECT_TRUE(testsupport::spinUntil([&] { return !fullSync || !fullSync->isVisible(); }));
    expectOnlyKnownWindows(QStringLiteral("at the end"));
}

TEST_F(EveryWindowScenario, ARestoreFromBackupClosesTheWindowsOfTheLibraryItReplaces) {
    seedSignedInLibrary();
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    // A backup made with Back Up Now where the restore's dialog opens, then a task the backup lacks.
    const QString backup =
        QDir(applicationSupportPath()).filePath(QStringLiteral("Before the fence.odlbackup"));
    ASSERT_TRUE(answeringModal([this] { chooseTitled(QStringLiteral("File/Back Up Now…")); },
                               [this, &backup](QWidget& dialog) { pickInFileDialog(dialog, backup); }));
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFile::exists(backup); }));
    press(Qt::Key_Return);
    type(QStringLiteral("Mend the fence"));
    press(Qt::Key_Return);
    waitForSave();
    ASSERT_TRUE(shownTasks().contains(QStringLiteral("Mend the fence")));
    openTheLibrarysWindows();
    const void* replaced = &runningLibrary();

    ASSERT_TRUE(answeringModal([this] { chooseTitled(QStringLiteral("File/Restore from Backup…")); },
                               [this, &backup](QWidget& dialog) { pickInFileDialog(dialog, backup); }));
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (const TDAlert& alert : prompter.shown)
            if (alert.messageText == QStringLiteral("Finished restoring library")) return true;
        return false;
    }));
    settle();
    expectTheNewLibraryAlone(replaced, QStringLiteral("a restore"));
    screenshot(QStringLiteral("every_window_after_restore"));
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    EXPECT_FALSE(shownTasks().contains(QStringLiteral("Mend the fence")));
    EXPECT_TRUE(shownTasks().contains(QStringLiteral("Buy stamps")));
}

TEST_F(EveryWindowScenario, ALibraryTheFileManagerHandsOverClosesTheWindowsOfTheOneItReplaces) {
    const QString other = QDir(tempPath()).filePath(QStringLiteral("Allotment.odllibrary"));
    seedLibrary([](LibrarySeed& seed) { seed.list(QStringLiteral("Vegetables")); }, other);
    // Not signed in, so that no sync of the old library runs through the switch (the sync tests close a
    // library with sync on).
    seedSignedInLibrary(false);
    launch();
    chooseGroupFromKeyboard(QStringLiteral("Errands"));
    openTheLibrarysWindows();
    const void* replaced = &runningLibrary();

    ordello().requests().open({other});
    settle();
    EXPECT_EQ(ordello().manager().libraryPath(), other);
    expectTheNewLibraryAlone(replaced, QStringLiteral("a library the file manager handed over"));
    const QString rows = sourceListRows().join(u',');
    EXPECT_TRUE(rows.contains(QStringLiteral("Vegetables"))) << rows.toStdString();
    EXPECT_FALSE(rows.contains(QStringLiteral("Errands"))) << rows.toStdString();
    screenshot(QStringLiteral("every_window_after_file_manager"));
}

}  // namespace
}  // namespace scenario
