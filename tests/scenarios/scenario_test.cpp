/*
 * Runs scenarios against the whole composed program. seedLibrary writes a library to disk before
 * launch, and launch builds the composition with test seams in place of alerts, desktop buses and
 * hot keys, then waits for the main window. The steps send real key and mouse events to whatever
 * holds the focus and settle after each one. The readers report what the outline, source list,
 * sheets and stored package show. SetUp installs a standing clock and a message handler that
 * collects item-model contract warnings, which TearDown turns into a failure; a notification
 * observer counts saves of the main context, so waitForSave can tell a new save from an old one.
 */
#include "tests/scenarios/scenario_test.h"

#include "app/desktop_requests.h"

#include "app/crash_marker.h"
#include "app/gui/groups_view.h"
#include "app/gui/main_window.h"
#include "app/gui/ordello_composition.h"
#include "app/gui/source_list_pane.h"
#include "app/source_list_model.h"
#include "auxiliary/gui/preferences_controller.h"
#include "foundation/application_delegate.h"
#include "foundation/log_files.h"
#include "model/group.h"
#include "model/library.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "store/library_manager.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/task_row_item.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"
#include "tests/support/core/recording_app_delegate.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <utility>

namespace scenario {
namespace {

// Every scenario's "now": a weekday morning in the tests' time zone. The clock stands still, and stays
// installed between scenarios, so the day never seems to change under the date-change notifier.
TDTestClock& scenarioClock() {
    // Built once per process; SetUp sets it back to this same instant, so time advanced by one
    // scenario does not carry into the next.
    static TDTestClock clock(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    return clock;
}

// Short, so a scenario waits little for each save; it waits for the save itself, never for this.
constexpr double kAutosaveDelaySeconds = 0.2;
// Generous: it only ends a scenario that would otherwise hang.
constexpr int kSaveWaitMilliseconds = 60000;

// What the model tester and Qt say of an item model that breaks its contract, from whichever thread
// says it; everything is still printed as before.
struct ModelReports {
    // The handler can be called from any thread, so every read or write of the list holds this
    // mutex.
    QMutex mutex;
    QStringList reports;
    // The handler that was installed before recordModelReports; it is chained so messages still
    // print. It is null between scenarios.
    QtMessageHandler previous = nullptr;
};

ModelReports& modelReports() {
    static ModelReports reports;
    return reports;
}

// Only warnings and critical messages count. Anything in the "qt.modeltest" category counts, and
// other messages count by substring. A debug message that mentions "beginInsertRows" is not
// counted, because the type check comes first.
bool isModelReport(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtWarningMsg && type != QtCriticalMsg) return false;
    if (context.category && qstrcmp(context.category, "qt.modeltest") == 0) return true;
    // Qt's own: the end of a change whose rows the model does not hold, a begin it refuses, an index a
    // view or screen reader asked for that the model does not have.
    static const char* const marks[] = {
        "Invalid index",   "invalid index", "beginInsertRows",    "endInsertRows",         "beginRemoveRows",
        "endRemoveRows",   "beginMoveRows", "endMoveRows",        "beginResetModel",       "endResetModel",
        "different model", "wrong model",   "QAbstractItemModel", "QPersistentModelIndex",
    };
    // A plain substring match: a warning from any component that mentions one of these words is
    // taken as a model report.
    for (const char* mark : marks)
        if (message.contains(QLatin1String(mark))) return true;
    return false;
}

// The message is recorded under the lock, and the lock is released before the message is
// forwarded, so the previous handler never runs while the mutex is held.
void recordModelReports(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (isModelReport(type, context, message)) {
        ModelReports& reports = modelReports();
        const QMutexLocker lock(&reports.mutex);
        reports.reports.append(message);
    }
    if (QtMessageHandler previous = modelReports().previous) previous(type, context, message);
}

}  // namespace

ScenarioTest::ScenarioTest() = default;
ScenarioTest::~ScenarioTest() = default;

// TempFoldersTest goes first, before anything writes defaults. A scenario that needs its own
// autosave delay sets it after calling this, as the quit-key scenarios do.
void ScenarioTest::SetUp() {
    TempFoldersTest::SetUp();
    TDRegisterValueTransformers();
    scenarioClock().setNow(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    // Installed as the shared clock for the whole process; TearDown leaves it in place.
    TDClock::setShared(&scenarioClock());
    defaults().setValue(QStringLiteral("libraryAutosaveDelay"), kAutosaveDelaySeconds);
    // Empties the list before the handler goes in, so only reports raised during this scenario are
    // judged.
    takeModelReports();
    modelReports().previous = qInstallMessageHandler(recordModelReports);
}

// Order matters. The reset-reads check needs the running outline. Quitting runs the program's own
// quit path before the composition is destroyed. The save watcher, whose observer reads the
// composition's manager, is released before the composition itself.
void ScenarioTest::TearDown() {
    // A view that asks for rows while they reset reads rows that are gone.
    if (isRunning())
        EXPECT_EQ(outline().treeModel().readsDuringReset(), 0)
            << "the outline's rows were read during a reset";
    if (isRunning()) quit();
    m_saveWatcher.reset();
    m_ordello.reset();
    desktopHotKeys = nullptr;
    // Puts the previous handler back and nulls the stored one in a single step, so nothing is left
    // to forward to.
    qInstallMessageHandler(std::exchange(modelReports().previous, nullptr));
    // Taken after the handler is gone, so the list cannot grow while it is being checked.
    const QStringList reports = takeModelReports();
    EXPECT_TRUE(reports.isEmpty()) << "an item model broke its contract:\n"
                                   << reports.join(QLatin1Char('\n')).toStdString();
    TempFoldersTest::TearDown();
}

QString ScenarioTest::packagePath() const {
    return TDLibraryManager::defaultLibraryPath();
}

// Only allowed before launch. A recording delegate catches the errors that creation and closing
// report. The library is made at the given path, or at the default package path when path is
// empty, and it is closed before returning, so launch later opens it from disk.
void ScenarioTest::seedLibrary(const std::function<void(LibrarySeed&)>& build, const QString& path) {
    ASSERT_FALSE(m_ordello) << "a library is seeded before launch; afterwards through runningLibrary()";
    testsupport::RecordingAppDelegate delegate;
    TDSetAppDelegate(&delegate);
    TDLibraryManager manager(path.isEmpty() ? packagePath() : path);
    const Result<TDLibrary*> created = manager.createLibrary();
    if (created.ok()) {
        TDLibrary& library = **created;
        // Whatever tasks a new library starts with are deleted, so the stored library holds only
        // what build adds.
        for (TDTask* task : library.allTasks())
            if (!task->isDeleted()) task->deleteObject();
        LibrarySeed seed(library, manager);
        build(seed);
        // Pending changes are processed before close, so the seeded objects are part of what close
        // writes.
        manager.managedObjectContext()->processPendingChanges();
        EXPECT_TRUE(manager.close().ok());
    }
    // Cleared before the assertion below can return early, because the delegate is a local that
    // would otherwise stay installed after it is gone.
    TDSetAppDelegate(nullptr);
    ASSERT_TRUE(created.ok()) << created.error().detailedDescription().toStdString();
    // Each error reported through the delegate fails the test, giving its context text followed by
    // the error's detailed description.
    for (const auto& error : delegate.errors)
        ADD_FAILURE() << error.second.toStdString() << ": "
                      << error.first.detailedDescription().toStdString();
}

// Copies only the plain files of the kept package, not its folders, into the package path. Every
// key of the kept Ordello.conf is then copied into defaults, so the next launch opens that run's
// library with that run's settings.
void ScenarioTest::startFromKeptRun(const QString& fixture) {
    const QDir kept(QStringLiteral(ORDELLO_SCENARIO_FIXTURES "/") + fixture);
    const QDir package(kept.filePath(QStringLiteral("Ordello Library.odllibrary")));
    ASSERT_TRUE(QDir().mkpath(packagePath()));
    for (const QString& name : package.entryList(QDir::Files)) {
        const QString copy = QDir(packagePath()).filePath(name);
        ASSERT_TRUE(QFile::copy(package.filePath(name), copy)) << name.toStdString();
        // Owner read-write, so the running program can write over the copies whatever modes the
        // fixture files carry.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    QSettings settings(kept.filePath(QStringLiteral("Ordello.conf")), QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) defaults().setValue(key, settings.value(key));
}

// Refuses a second launch while one is running. The alert prompter seam is set only when
// useMessageBoxes is false; otherwise real message boxes appear. The fake hot-key backend is used
// unless useSessionHotKeys is set.
void ScenarioTest::launch() {
    ASSERT_FALSE(m_ordello) << "Ordello is already running";
    // A start after a quit runs until its own quit.
    m_exitStatus.reset();
    TDCompositionSeams seams;
    if (!useMessageBoxes) seams.prompter = &prompter;
    seams.libraryChooser = &chooser;
    seams.workspace = &workspace;
    // A connection never opened: no bus of the desktop's is reached.
    seams.sessionBus = QDBusConnection(QStringLiteral("ordello-scenario-no-bus"));
    seams.systemBus = seams.sessionBus;
    if (!useSessionHotKeys)
        seams.hotKeyBackend = [this] {
            auto backend = std::make_unique<FakeHotKeyBackend>();
            desktopHotKeys = backend.get();
            return backend;
        };
    m_ordello = std::make_unique<TDOrdelloComposition>(seams);
    QObject::connect(m_ordello.get(), &TDOrdelloComposition::exitRequested, m_ordello.get(),
                     [this](int status) { m_exitStatus = status; });
    // Saves of the library's main context, from whichever thread posts them.
    m_saveWatcher = std::make_unique<QObject>();
    TDLibraryManager* manager = &m_ordello->manager();
    platform::NotificationCenter::defaultCenter().addObserver(
        m_saveWatcher.get(), platform::ManagedObjectContextDidSaveNotification, nullptr,
        [this, manager](const platform::Notification& notification) {
            const platform::ManagedObjectContext* main = manager->managedObjectContext();
            // Only saves whose sender is the main context count. m_saves is read with load(), so a
            // count made on another thread reaches the waiting test.
            if (main && notification.sender == main) ++m_saves;
        });

    TDLaunchOptions options;
    const QString previousLog = latestLogFilePath();
    m_crashMarker = std::make_unique<TDCrashMarker>(TDCrashMarker::defaultPath());
    // When noteStart reports true, the log of the previous run is handed to the launch as a
    // crashed run's log.
    if (m_crashMarker->noteStart(previousLog)) options.crashedRunLog = previousLog;
    m_ordello->requests().open(launchArguments);
    const std::optional<int> ended = m_ordello->launch(options);
    // ended is dereferenced only when the assertion fails, which is exactly when it holds a value;
    // the alert count shows how many prompts came before the launch ended.
    ASSERT_FALSE(ended) << "the launch ended with status " << *ended << " after " << prompter.shown.size()
                        << " alerts";
    checkShownModels();
    TDMainWindow& main = window();
    // Gives every scenario the same window size unless keepFirstFrame asks for the size the
    // program chose itself.
    if (!keepFirstFrame) main.resize(1000, 680);
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, testsupport::kLoadedMachineLimit));
    settle();
}

// Returns the last status without doing anything when nothing is running, or nullopt if nothing
// ever ended. Otherwise it asks the program to quit and waits up to a minute. Example: after
// Ctrl+Q the status is already 0, so the quit request is skipped and only the cleanup runs,
// returning 0. When the quit stops without a status, as when a prompt turns it back, nullopt comes
// back and the program keeps running.
std::optional<int> ScenarioTest::quit() {
    if (!m_ordello) return m_exitStatus;
    if (!m_exitStatus) {
        m_ordello->quit();
        // The quit sequence finishes the library's operations on a helper thread before it ends.
        testsupport::spinUntil(
            [this] { return m_exitStatus.has_value() || !m_ordello->delegate().isTerminating(); },
            kSaveWaitMilliseconds);
    }
    // Only a run that really ended is marked as a clean quit and torn down.
    if (m_exitStatus) {
        m_crashMarker->noteCleanQuit();
        m_saveWatcher.reset();
        m_ordello.reset();
        desktopHotKeys = nullptr;
    }
    return m_exitStatus;
}

TDMainWindow& ScenarioTest::window() const {
    return m_ordello->mainWindow();
}

TDTasksView& ScenarioTest::outline() const {
    return window().tasksViewController().tasksView();
}

TDLibrary& ScenarioTest::runningLibrary() const {
    return *m_ordello->manager().library();
}

// --- Steps

void ScenarioTest::settle() {
    // Events are drained first, so any model the events just put on screen gets its tester before
    // the next step.
    testsupport::drainEvents();
    checkShownModels();
}

// A tester goes with its model. It walks the whole model on every signal: a scenario's library is small.
void ScenarioTest::checkShownModels() {
    // Each task tree or source list model shown in a view gets one tester. It walks the model on
    // every change and reports through qWarning in the qt.modeltest category, which
    // recordModelReports collects for TearDown.
    if (!testsModels) return;
    for (QWidget* widget : QApplication::allWidgets()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(widget);
        QAbstractItemModel* model = view ? view->model() : nullptr;
        if (!qobject_cast<TDTaskTreeModel*>(model) && !qobject_cast<TDSourceListModel*>(model)) continue;
        // A tester is a direct child of its model, so finding one here means this model is already
        // watched; without the check, every settle would add another.
        if (model->findChild<QAbstractItemModelTester*>(QString(), Qt::FindDirectChildrenOnly)) continue;
        // Parented to the model, so the tester is destroyed with it.
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Warning, model);
    }
}

// Empties the list and returns what it held, under the lock.
QStringList ScenarioTest::takeModelReports() {
    ModelReports& reports = modelReports();
    const QMutexLocker lock(&reports.mutex);
    return std::exchange(reports.reports, {});
}

// Qt modifiers map onto the platform's: Control becomes Command, Alt becomes Option, Meta becomes
// Control, and Shift stays Shift. Example: Ctrl+Shift gives PTCommandModifier | PTShiftModifier.
// The press fails when Ordello has registered no hot key for that combination.
void ScenarioTest::pressHotKey(int key, Qt::KeyboardModifiers modifiers) {
    ASSERT_TRUE(desktopHotKeys) << "Ordello is not running";
    quint64 held = 0;
    if (modifiers & Qt::ControlModifier) held |= platform::PTCommandModifier;
    if (modifiers & Qt::AltModifier) held |= platform::PTOptionModifier;
    if (modifiers & Qt::MetaModifier) held |= platform::PTControlModifier;
    if (modifiers & Qt::ShiftModifier) held |= platform::PTShiftModifier;
    EXPECT_TRUE(desktopHotKeys->press(platform::PTKeyCombo(key, held)))
        << "Ordello holds no hot key "
        << QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString().toStdString();
    settle();
}

// Sends the key to whatever holds the focus, as a person's key would go. When nothing has the
// focus, the step fails and does not settle.
void ScenarioTest::press(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        ADD_FAILURE() << "nothing has the keyboard focus for "
                      << QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString().toStdString();
        return;
    }
    QTest::keyClick(target, Qt::Key(key), modifiers);
    settle();
}

void ScenarioTest::pressThenLetGo(int key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        ADD_FAILURE() << "nothing has the keyboard focus for "
                      << QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString().toStdString();
        return;
    }
    QTest::keyPress(target, Qt::Key(key), modifiers);
    settle();
    // The press can move the focus, for example by opening a window, so the release goes to the
    // new holder and falls back to the first target when nothing holds the focus.
    QWidget* now = QApplication::focusWidget();
    QTest::keyRelease(now ? now : target, Qt::Key(key), modifiers);
    settle();
}

void ScenarioTest::readWhatCameUp() const {
    // The condition is never true, so this always waits the full reaction time.
    testsupport::spinUntil([] { return false; }, testsupport::kPersonsReactionTime);
}

// The focus is read again for each character, because a character can move it. ASCII goes through
// keyClick; any other character is sent as Key_unknown carrying its text, so "é" reaches the
// widget as text with no key code.
void ScenarioTest::type(const QString& text) {
    for (const QChar character : text) {
        QWidget* target = QApplication::focusWidget();
        if (!target) {
            ADD_FAILURE() << "nothing has the keyboard focus to type \"" << text.toStdString() << "\" into";
            return;
        }
        if (character.unicode() < 0x80) {
            QTest::keyClick(target, char(character.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::KeyAction::Click, target, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
        settle();
    }
}

// Depth-first over every model row, including rows under collapsed parents. The first task in that
// order whose title matches exactly wins, so with duplicate titles the earlier one is used. An
// invalid index means no match.
QModelIndex ScenarioTest::p_rowOfTask(const QString& title, int column) const {
    const QAbstractItemModel& model = outline().treeModel();
    std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            const auto* task = index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
            if (task && task->title() == title) return index.siblingAtColumn(column);
            if (const QModelIndex found = find(index); found.isValid()) return found;
        }
        return {};
    };
    return find({});
}

QPoint ScenarioTest::p_cellCenter(const QString& title, int column) const {
    // A negative column means the task title column.
    const QModelIndex cell = p_rowOfTask(title, column < 0 ? int(TDTaskTreeModel::TaskColumn) : column);
    if (!cell.isValid()) {
        ADD_FAILURE() << "the outline shows no task \"" << title.toStdString() << "\"";
        // {-1, -1} marks the failure; callers check only x < 0 before clicking.
        return {-1, -1};
    }
    outline().scrollTo(cell);
    const QRect rect = outline().visualRect(cell);
    if (!outline().viewport()->rect().contains(rect.center())) {
        ADD_FAILURE() << "the row of \"" << title.toStdString() << "\" is out of sight";
        return {-1, -1};
    }
    return rect.center();
}

void ScenarioTest::click(const QString& taskTitle, int column, Qt::KeyboardModifiers modifiers) {
    const QPoint at = p_cellCenter(taskTitle, column);
    if (at.x() < 0) return;
    QTest::mouseClick(outline().viewport(), Qt::LeftButton, modifiers, at);
    settle();
}

void ScenarioTest::doubleClick(const QString& taskTitle, int column) {
    const QPoint at = p_cellCenter(taskTitle, column);
    if (at.x() < 0) return;
    QTest::mouseDClick(outline().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

void ScenarioTest::doubleClickEmptyArea() {
    QWidget* viewport = outline().viewport();
    // A point half the width across and 10 pixels above the bottom of the viewport, which has to
    // be below the last row.
    const QPoint at(viewport->width() / 2, viewport->height() - 10);
    if (outline().indexAt(at).isValid()) {
        ADD_FAILURE() << "the outline has no empty area below its rows";
        return;
    }
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    settle();
}

// Ctrl+' has to put the focus in the notes editor. A file is attached by pasting its URL from the
// clipboard, and the clipboard is cleared afterwards. Escape closes the editor, and the wait that
// follows needs a new save, so the notes must change something.
void ScenarioTest::typeNotes(const QString& taskTitle, const QString& notes, const QString& attachedFile) {
    click(taskTitle);
    press(Qt::Key_Apostrophe, Qt::ControlModifier);
    ASSERT_EQ(focusedWidget(), outline().notes().editor()) << taskTitle.toStdString();
    type(notes);
    if (!attachedFile.isEmpty()) {
        auto* files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(attachedFile)});
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(files);
        press(Qt::Key_V, Qt::ControlModifier);
        QGuiApplication::clipboard()->clear();
    }
    press(Qt::Key_Escape);
    waitForSave();
}

void ScenarioTest::chooseGroupFromKeyboard(const QString& title) {
    press(Qt::Key_G, Qt::ControlModifier);
    type(title);
    press(Qt::Key_Return);
    // Compares the exact title of the group the outline now shows; an empty string means no group.
    if (shownGroup() != title)
        ADD_FAILURE() << "chose \"" << title.toStdString() << "\" but the outline shows \""
                      << shownGroup().toStdString() << "\"";
}

void ScenarioTest::tabToControl(const QString& name) {
    // At most 20 presses. The loop stops on a match of objectName, or of the class name when there
    // is none, and callers must check whether the control was reached.
    for (int control = 0; control < 20 && focusedWidgetName() != name; ++control) press(Qt::Key_Tab);
}

bool ScenarioTest::showEveryTasksNotesFromPreferences() {
    press(Qt::Key_Comma, Qt::ControlModifier);
    tabToControl(QStringLiteral("expandNotes"));
    // Returns false, leaving the preferences open, when Tab never reaches the control; otherwise
    // Space presses it once and Escape closes the preferences.
    if (focusedWidgetName() != QStringLiteral("expandNotes")) return false;
    press(Qt::Key_Space);
    press(Qt::Key_Escape);
    return true;
}

// Matches a row's display text depth-first, including rows under collapsed parents, and takes the
// first match. A null rect signals a failure, which callers test with isNull.
QRect ScenarioTest::p_groupRect(const QString& title) const {
    TDGroupsView* view = window().sourceListPane().groupsView();
    const TDSourceListModel& model = *window().groupsController().model();
    std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            if (index.data().toString() == title) return index;
            if (const QModelIndex found = find(index); found.isValid()) return found;
        }
        return {};
    };
    const QModelIndex index = find({});
    if (!index.isValid()) {
        ADD_FAILURE() << "the source list has no group \"" << title.toStdString() << "\"";
        return {};
    }
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    if (!view->viewport()->rect().contains(rect.center())) {
        ADD_FAILURE() << "the group \"" << title.toStdString() << "\" is out of sight in the source list";
        return {};
    }
    return rect;
}

void ScenarioTest::clickGroup(const QString& title, Qt::KeyboardModifiers modifiers) {
    const QRect rect = p_groupRect(title);
    if (rect.isNull()) return;
    QTest::mouseClick(window().sourceListPane().groupsView()->viewport(), Qt::LeftButton, modifiers,
                      rect.center());
    settle();
}

void ScenarioTest::doubleClickGroup(const QString& title) {
    const QRect rect = p_groupRect(title);
    if (rect.isNull()) return;
    QTest::mouseDClick(window().sourceListPane().groupsView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       rect.center());
    settle();
}

namespace {

// Ampersand mnemonic markers are removed before comparing, so "&File" matches "File"; the first
// action that matches wins.
QAction* actionTitled(const QWidget& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text().remove(QLatin1Char('&')) == title) return action;
    return nullptr;
}

}  // namespace

// A desktop keeps the window active under its menus; the offscreen platform activates each menu, and
// leaves nothing active once a menu is deleted, which would end what its item began (an edit). The
// window takes the activation back before the item is clicked, as the desktop has it.
void ScenarioTest::keepWindowActiveUnderMenu() {
    if (QWindow* handle = window().windowHandle()) handle->requestActivate();
    // Lets the activation request be handled before the menu item is clicked.
    QCoreApplication::processEvents();
}

// Clicking the title in the bar opens its popup. If the popup is not showing or lacks the item,
// the step fails and closes it. A disabled item is recorded as a failure but still clicked.
void ScenarioTest::chooseMenuItem(const QString& menu, const QString& item) {
    QMenuBar* bar = window().menuBar();
    QAction* title = actionTitled(*bar, menu);
    if (!title || !title->menu()) {
        ADD_FAILURE() << "the menu bar has no menu \"" << menu.toStdString() << "\"";
        return;
    }
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
    settle();
    QMenu* popup = title->menu();
    QAction* action = actionTitled(*popup, item);
    if (!popup->isVisible() || !action) {
        ADD_FAILURE() << "the menu \"" << menu.toStdString() << "\" shows no item \"" << item.toStdString()
                      << "\"";
        popup->close();
        return;
    }
    if (!action->isEnabled()) ADD_FAILURE() << "\"" << item.toStdString() << "\" is disabled";
    keepWindowActiveUnderMenu();
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(action).center());
    settle();
}

void ScenarioTest::chooseFromGroupMenu(const QString& groupTitle, const QString& item) {
    TDGroupsView* view = window().sourceListPane().groupsView();
    // With no group title, the right click lands 5 pixels above the bottom of the viewport, below
    // the groups.
    QPoint at(view->viewport()->width() / 2, view->viewport()->height() - 5);
    if (!groupTitle.isEmpty()) {
        const QRect rect = p_groupRect(groupTitle);
        if (rect.isNull()) return;
        at = rect.center();
    }
    chooseFromContextMenu(view->viewport(), at, item);
}

void ScenarioTest::chooseFromContextMenu(QWidget* target, const QPoint& at, const QString& item) {
    // The menu runs its own event loop: the click on its item comes from within it.
    bool opened = false;
    QObject context;
    // A zero-delay timer fires inside the menu's own loop. Tying it to the local context cancels
    // it when this function returns, so the lambda never runs after the locals it captures are
    // gone.
    QTimer::singleShot(0, &context, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        opened = true;
        QAction* action = actionTitled(*menu, item);
        if (!action || !action->isEnabled()) {
            ADD_FAILURE() << "the context menu has no enabled item \"" << item.toStdString() << "\"";
            menu->close();
            return;
        }
        keepWindowActiveUnderMenu();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    });
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    settle();
    // opened is set only when the timer found a popup menu, so a right click that opened nothing
    // fails here.
    if (!opened) ADD_FAILURE() << "no context menu opened";
}

// --- Judgement

void ScenarioTest::advanceClock(qint64 seconds) {
    // Moves the shared standing clock; nothing is drained here, so the next step's settle is where
    // anything reacts to it.
    scenarioClock().advanceSeconds(seconds);
}

// Waits for a save counted since the last wait, with no save scheduled and no unsaved changes.
// Example: two saves since the last wait and nothing pending returns at once and moves the seen
// count up by two. The count advances even on timeout, so the next wait needs a save of its own.
void ScenarioTest::waitForSave() {
    ASSERT_TRUE(isRunning()) << "Ordello is not running";
    TDLibraryManager& manager = m_ordello->manager();
    const bool saved = testsupport::spinUntil(
        [&] {
            return m_saves.load() > m_savesSeen && !manager.isSaveScheduled() &&
                   !manager.managedObjectContext()->hasChanges();
        },
        kSaveWaitMilliseconds);
    EXPECT_TRUE(saved) << "no save came (" << m_saves.load() - m_savesSeen << " since the last wait; "
                       << (manager.isSaveScheduled() ? "one scheduled" : "none scheduled") << ")";
    m_savesSeen = m_saves.load();
}

StoredLibrary ScenarioTest::storedLibrary() const {
    // Read from the package on disk, not from the running program. A read error fails the test,
    // but the partial result is still returned.
    StoredLibrary stored = readStoredLibrary(packagePath());
    EXPECT_TRUE(stored.error.isEmpty()) << stored.error.toStdString();
    return stored;
}

// Before each press, and once more after the last one, waits until the focus lies inside the view
// of the pane now selected. Returns that pane, or null when no preferences exist.
TDPreferencePane* ScenarioTest::stepThroughPreferencePanes(int steps, Qt::Key key) {
    const auto shownPane = [this]() -> TDPreferencePane* {
        return ordello().preferences() ? ordello().preferences()->selectedPreferencePane() : nullptr;
    };
    const auto focusedInPane = [&shownPane] {
        TDPreferencePane* shown = shownPane();
        return shown && shown->view()->isVisible() && QApplication::focusWidget() &&
               shown->view()->isAncestorOf(QApplication::focusWidget());
    };
    for (int step = 0; step < steps; ++step) {
        EXPECT_TRUE(testsupport::spinUntil(focusedInPane)) << "step " << step;
        press(key, Qt::ControlModifier);
    }
    EXPECT_TRUE(testsupport::spinUntil(focusedInPane))
        << "the pane did not come with the focus in it; focus: " << focusedWidgetName().toStdString();
    return shownPane();
}

QWidget* ScenarioTest::focusedWidget() const {
    return QApplication::focusWidget();
}

QString ScenarioTest::focusedWidgetName() const {
    const QWidget* focused = focusedWidget();
    if (!focused) return QStringLiteral("none");
    // Gives "none" when nothing is focused, and the class name when the widget has no objectName.
    return focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                           : focused->objectName();
}

// Lists task titles indented two spaces per level. Rows the view hides are skipped, and only rows
// that are expanded are descended into. A row without a task adds no line and no indent, so a task
// under a header stands at level 0.
QStringList ScenarioTest::shownTasks() const {
    QStringList lines;
    const TDTasksView& view = outline();
    const QAbstractItemModel& model = view.treeModel();
    // Rows the tree hides, or holds under a row it keeps closed, are not seen.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            if (view.isRowHidden(row, parent)) continue;
            const QModelIndex index = model.index(row, 0, parent);
            const auto* task = index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
            if (task) lines << QString(level * 2, QLatin1Char(' ')) + task->title();
            if (view.isExpanded(index)) walk(index, task ? level + 1 : level);
        }
    };
    walk({}, 0);
    return lines;
}

QString ScenarioTest::shownRowLine(const QModelIndex& row, int level) const {
    const QString text = row.siblingAtColumn(TDTaskTreeModel::TaskColumn).data().toString();
    // "# " marks a header, "## " a section and "... " a footer; a task is indented by level, and
    // the root falls through to "(no row)".
    switch (outline().treeModel().itemForIndex(row).kind) {
        case TDTaskRowItem::Kind::Header:
            return QStringLiteral("# ") + text;
        case TDTaskRowItem::Kind::Section:
            return QStringLiteral("## ") + text;
        case TDTaskRowItem::Kind::Footer:
            return QStringLiteral("... ") + text;
        case TDTaskRowItem::Kind::Task:
            return QString(level * 2, QLatin1Char(' ')) + text;
        case TDTaskRowItem::Kind::Root:
            break;
    }
    return QStringLiteral("(no row)");
}

// The root row gives no line but is walked into when expanded, keeping its level, so its rows
// start at 0.
QStringList ScenarioTest::shownRows() const {
    QStringList lines;
    const TDTasksView& view = outline();
    const TDTaskTreeModel& model = view.treeModel();
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            if (view.isRowHidden(row, parent)) continue;
            const QModelIndex index = model.index(row, 0, parent);
            const TDTaskRowItem::Kind kind = model.itemForIndex(index).kind;
            if (kind != TDTaskRowItem::Kind::Root) lines << shownRowLine(index, level);
            // A section's tasks stand at its own level, a task's children one further; either only while
            // the row is open.
            if (view.isExpanded(index)) walk(index, kind == TDTaskRowItem::Kind::Task ? level + 1 : level);
        }
    };
    walk({}, 0);
    return lines;
}

QStringList ScenarioTest::shownSheets() const {
    QStringList texts;
    // Only message boxes that are children of the main window are counted; a box with another
    // parent is not.
    for (const QMessageBox* box : window().findChildren<QMessageBox*>())
        if (box->isVisible()) texts << box->text();
    return texts;
}

QString ScenarioTest::shownGroup() const {
    const TDGroup* group = window().tasksViewController().tasksController().group();
    return group ? group->title() : QString();
}

// Lists every row, since this walk does not check for hidden rows. Each level is indented by two
// spaces, selected rows end in " [x]", and only expanded rows are descended into.
QStringList ScenarioTest::sourceListRows() const {
    QStringList lines;
    const TDGroupsView& view = *window().sourceListPane().groupsView();
    const QAbstractItemModel& model = *view.model();
    const QItemSelectionModel* selection = view.selectionModel();
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int level) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            QString line = QString(level * 2, QLatin1Char(' ')) + index.data().toString();
            if (selection && selection->isSelected(index)) line += QStringLiteral(" [x]");
            lines << line;
            if (view.isExpanded(index)) walk(index, level + 1);
        }
    };
    walk({}, 0);
    return lines;
}

// Settles first, then grabs the main window and paints every other visible top-level window at its
// offset from the main window's corner. The picture keeps the main window's size, so any part of
// another window outside it is cut off.
void ScenarioTest::screenshot(const QString& name) {
    settle();
    TDMainWindow& main = window();
    QImage picture = main.grab().toImage();
    QPainter painter(&picture);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &main || !top->isVisible()) continue;
        painter.drawPixmap(top->mapToGlobal(QPoint(0, 0)) - main.mapToGlobal(QPoint(0, 0)), top->grab());
    }
    painter.end();
    const QString folder = QStringLiteral(ORDELLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    // Saved as name.png in the screenshot folder, replacing any earlier file of that name; a
    // failed save fails the test.
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

}  // namespace scenario
