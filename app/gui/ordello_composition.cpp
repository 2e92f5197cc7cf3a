#include "app/gui/ordello_composition.h"

#include "app/contact_support.h"
#include "app/crash_marker.h"
#include "app/desktop_requests.h"
#include "app/file_to_group_controller.h"
#include "app/gui/application_menus.h"
#include "app/gui/application_preferences.h"
#include "app/gui/file_dialog_library_chooser.h"
#include "app/gui/file_to_group_panel.h"
#include "app/gui/hot_key_manager.h"
#include "app/gui/import_window_restorer.h"
#include "app/gui/launcher_badge_sink.h"
#include "app/gui/library_scope.h"
#include "app/gui/main_window.h"
#include "app/gui/main_window_scripting_host.h"
#include "app/gui/message_box_prompter.h"
#include "app/library_end_input_guard.h"
#include "app/locale_change_watcher.h"
#include "app/main_window_controller.h"
#include "app/sync_news.h"
#include "app/unsaved_quit_note.h"
#include "auxiliary/get_foreground_application_context_operation.h"
#include "auxiliary/gui/about_window.h"
#include "auxiliary/gui/about_window_controller.h"
#include "auxiliary/gui/preferences_controller.h"
#include "auxiliary/gui/preferences_window.h"
#include "auxiliary/gui/quick_entry_window.h"
#include "auxiliary/gui/support_window.h"
#include "auxiliary/gui/timer_menu_items.h"
#include "auxiliary/gui/timer_status_item.h"
#include "auxiliary/gui/timer_window.h"
#include "auxiliary/quick_entry_model.h"
#include "auxiliary/quick_entry_window_controller.h"
#include "auxiliary/support_request.h"
#include "auxiliary/timer_window_controller.h"
#include "auxiliary/url_handler.h"
#include "controls/gui/modal_keyboard_keeper.h"
#include "controls/gui/typing_guard.h"
#include "foundation/date_change_notifier.h"
#include "foundation/gui/tooltip_shortcut.h"
#include "foundation/is_integer_transformer.h"
#include "foundation/private_folders.h"
#include "foundation/slow_step_log.h"
#include "language/natural_language_value_transformers.h"
#include "model/group.h"
#include "model/natural_language_recurrence_rule_value_transformer.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/desktop/bus/instance_service.h"
#include "platform/desktop/desktop_workspace.h"
#include "platform/desktop/front_window.h"
#include "platform/desktop/hotkeys/hot_key_backends.h"
#include "platform/desktop/sleep_watcher.h"
#include "platform/reachability/network_reachability.h"
#include "platform/sound/sound_sink.h"
#include "store/gui/import_window_controller.h"
#include "store/gui/library_update_window_controller.h"
#include "store/library_manager.h"
#include "sync/calendar_store_sync_manager.h"
#include "sync/corvane_sync_operation.h"
#include "sync/gui/sync_windows.h"
#include "sync/sync_control.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/tasks_controller.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

void TDRegisterValueTransformers() {
    registerIntegerTransformers();
    registerNaturalLanguageValueTransformers();
    TDNaturalLanguageRecurrenceRuleValueTransformer::registerTransformer();
}

TDOrdelloComposition::TDOrdelloComposition(TDCompositionSeams seams, QObject* parent)
    : QObject(parent),
      m_tooltipShortcuts(std::make_unique<TDTooltipShortcutFilter>()),
      m_hotKeys(std::make_unique<TDHotKeyManager>(
          seams.hotKeyBackend ? seams.hotKeyBackend() : platform::makeSessionHotKeyBackend(seams.sessionBus),
          platform::UserDefaults::standard())),
      m_typingGuard(std::make_unique<TDTypingGuard>()),
      m_modalKeyboard(std::make_unique<TDModalKeyboardKeeper>()),
      m_manager(std::make_unique<TDLibraryManager>()),
      m_libraryScope(std::make_unique<TDLibraryScope>()) {
    // A filter that goes is removed from the application with it.
    qApp->installEventFilter(m_tooltipShortcuts.get());
    // Whichever editor the program ends under a person's typing, the keys typed on are held.
    m_manager->editorRegistry().setTypingInterruptedHandler(
        [guard = m_typingGuard.get()] { guard->holdKeysTypedOn(); });
    TDHotKeyManager::setDefaultManager(m_hotKeys.get());
    if (!seams.workspace) {
        m_desktopWorkspace = std::make_unique<platform::DesktopWorkspace>();
        seams.workspace = m_desktopWorkspace.get();
    }
    platform::Workspace::setShared(seams.workspace);
    TDInstallCorvaneSyncOperation();
    // Before the library opens, so that it sees the library load.
    m_calendarSync = std::make_unique<TDCalendarStoreSyncManager>(m_manager.get());
    m_mainWindow = TDMakeMainWindow(*m_manager, seams.prompter);
    TDMainWindow& window = *m_mainWindow;
    if (!seams.prompter) {
        m_messageBoxes = std::make_unique<TDMessageBoxPrompter>(&window);
        seams.prompter = m_messageBoxes.get();
    }
    if (!seams.libraryChooser) {
        m_fileDialogs = std::make_unique<TDFileDialogLibraryChooser>(&window);
        seams.libraryChooser = m_fileDialogs.get();
    }
    TDAlertPrompter& prompter = *seams.prompter;
    m_prompter = seams.prompter;
    TDMakeDataFoldersPrivate(m_manager->libraryPath());
    m_restorer = std::make_unique<TDImportWindowRestorer>([this]() -> TDImportWindowController& {
        if (!m_importWindow)
            m_importWindow = std::make_unique<TDImportWindowController>(*m_manager, *m_prompter);
        return *m_importWindow;
    });
    m_syncControl = std::make_unique<TDSyncWindows>(*m_manager);
    // The main window shows the library; the others (a full sync's, a restore's, the timer) outlive it.
    m_endInput = std::make_unique<TDLibraryEndInputGuard>([main = &window](const QObject* target) {
        if (const auto* widget = qobject_cast<const QWidget*>(target)) return widget->window() != main;
        return target != static_cast<const QObject*>(main->windowHandle());
    });
    m_badge = std::make_unique<TDLauncherBadgeSink>(seams.sessionBus);
    m_delegate = std::make_unique<AppDelegate>(
        *m_manager,
        TDAppDelegateServices{prompter, *seams.libraryChooser, window, *m_restorer, *m_syncControl, *this,
                              // A test's prompter answers sync alerts too.
                              m_messageBoxes ? m_syncControl.get() : nullptr});
    TDSetAppDelegate(m_delegate.get());
    // The core tells of its errors through the delegate.
    m_manager->setErrorSink(m_delegate.get());
    m_delegate->setBadgeSink(m_badge.get());
    m_updateWindow = std::make_unique<TDLibraryUpdateWindowController>(m_delegate->updateProgress());
    m_menus = std::make_unique<TDApplicationMenus>(window, *m_manager, *m_delegate, prompter, *m_restorer,
                                                   platform::UserDefaults::standard());
    m_menus->setSyncWindows(m_syncControl.get());
    m_syncControl->setRevealObject([&window](TDLibraryObject* object) {
        if (TDTask* task = TDTask::from(object))
            window.controller().revealTask(task);
        else if (TDGroup* group = TDGroup::from(object))
            window.controller().revealGroup(group);
    });
    m_syncControl->setShowSyncPreferences([this] {
        p_showPreferences();
        p_preferences().selectPreferencePaneWithIdentifier(TDCorvaneSyncPreferencePane);
    });
    m_menus->setWindows({[this] { p_showPreferences(); }, [this] { p_showAbout(); },
                         [this] { p_showSupport(); },
                         [this](bool withContext) { toggleQuickEntry(withContext); }});
    connect(&window, &TDMainWindow::menusBuilt, m_menus.get(),
            [this](QMenuBar* bar) { m_menus->install(*bar); });
    p_makeTheTimer();

    // Files, links and text from other programs wait for the library the launch opens.
    m_scriptingHost = std::make_unique<TDMainWindowScriptingHost>(*m_manager, *m_delegate, window);
    m_urlHandler = std::make_unique<TDURLHandler>(*m_scriptingHost);
    m_requests = std::make_unique<TDDesktopRequests>(*m_delegate, *m_manager);
    m_requests->setURLHandler(m_urlHandler.get());
    m_requests->setSupportLinkHandler([this](const QString& recipient) { p_showSupport({}, recipient); });
    m_requests->setRevealObject([this](TDLibraryObject* object) { m_scriptingHost->revealObject(object); });
    window.tasksViewController().setURLHandler(m_urlHandler.get());
    m_requests->setQuickEntryHandlers(
        [this](bool withContext, const QString& token) { toggleQuickEntry(withContext, 0, token); },
        [this](const QString& text, std::function<void(bool)> answered) {
            if (TDQuickEntryWindow* panel = p_quickEntry())
                panel->controller().showWindowWithTasksFromText(text, false, std::move(answered));
            else
                answered(false);
        });
    m_hotKeys->setTarget([this](const platform::PTHotKey& hotKey) {
        const quint32 time = m_hotKeys->center().lastEventTimestamp();
        const QString& token = m_hotKeys->center().lastActivationToken();
        if (hotKey.identifier() == TDQuickEntryHotKeyIdentifier)
            toggleQuickEntry(false, time, token);
        else if (hotKey.identifier() == TDQuickEntryContextHotKeyIdentifier)
            toggleQuickEntry(true, time, token);
    });
    // The open library's sync news reach the window from their one owner; its button shows the error
    // as the delegate shows every sync error.
    TDMainWindowController& windowController = window.controller();
    connect(&m_delegate->syncNews(), &TDSyncNews::syncWillStart, &windowController,
            &TDMainWindowController::syncWillStart);
    connect(&m_delegate->syncNews(), &TDSyncNews::syncDidFinish, &windowController,
            &TDMainWindowController::syncDidFinish);
    connect(&windowController, &TDMainWindowController::syncErrorShowRequested, m_delegate.get(),
            &AppDelegate::showSyncError);

    m_sleepWatcher = std::make_unique<platform::SleepWatcher>(seams.systemBus);
    connect(m_sleepWatcher.get(), &platform::SleepWatcher::willSleep, m_delegate.get(),
            &AppDelegate::systemWillSleep);
    connect(m_sleepWatcher.get(), &platform::SleepWatcher::didWake, m_delegate.get(),
            &AppDelegate::systemDidWake);
    p_watchTheNetwork();
    m_localeWatcher = std::make_unique<TDLocaleChangeWatcher>();
    connect(m_localeWatcher.get(), &TDLocaleChangeWatcher::localeChanged, m_delegate.get(),
            &AppDelegate::localeChanged);

    // Quitting saves first; a failed save may keep the program running.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(&window, &TDMainWindow::closeRequested, m_delegate.get(), &AppDelegate::terminate);
    connect(m_delegate.get(), &AppDelegate::quitCancelled, &window, &TDMainWindow::showMainWindow);
    connect(m_delegate.get(), &AppDelegate::quitCancelled, this, [this] { m_relaunchAsked = false; });
    connect(m_delegate.get(), &AppDelegate::exitRequested, this,
            [this] { m_relaunchRequested = m_relaunchAsked; });
    connect(m_delegate.get(), &AppDelegate::exitRequested, this, &TDOrdelloComposition::exitRequested);
}

TDOrdelloComposition::~TDOrdelloComposition() {
    // First, while everything a restore still running calls back into stands: its queue is stopped and
    // joined here, before main returns.
    m_importWindow.reset();
    delete m_endedLibraryScope.data();
    // What goes from here on must not begin or end a library through parts already gone.
    disconnect(m_manager.get(), nullptr, m_delegate.get(), nullptr);
    m_mainWindow->tasksViewController().setURLHandler(nullptr);
    m_delegate->setTimerController(nullptr);
    m_mainWindow->tasksViewController().tasksController().setTimerController(nullptr);
    m_hotKeys->setTarget(nullptr);
    m_delegate->setBadgeSink(nullptr);
    m_manager->setErrorSink(nullptr);
    TDSetAppDelegate(nullptr);
    TDHotKeyManager::setDefaultManager(nullptr);
    platform::Workspace::setShared(nullptr);
}

TDAboutWindowController* TDOrdelloComposition::aboutWindow() const {
    return m_about;
}

TDQuickEntryWindow* TDOrdelloComposition::quickEntryWindow() const {
    return m_quickEntry;
}

void TDOrdelloComposition::serve(platform::InstanceService& service) {
    TDDesktopRequests& requests = *m_requests;
    connect(&service, &platform::InstanceService::openRequested, &requests, &TDDesktopRequests::open);
    // Started again, as a launcher or a script does: the main window comes forward on its own.
    connect(&service, &platform::InstanceService::reopenRequested, m_delegate.get(), &AppDelegate::reopen);
    connect(&service, &platform::InstanceService::quickEntryRequested, &requests,
            &TDDesktopRequests::toggleQuickEntry);
    service.setTaskCreationHandler(
        [&requests](const QString& text, TDDesktopRequests::TaskCreationReply reply) {
            requests.createTasksFromText(text, std::move(reply));
        });
}

void TDOrdelloComposition::stopServing(platform::InstanceService& service) {
    service.setTaskCreationHandler(nullptr);
    disconnect(&service, nullptr, m_requests.get(), nullptr);
    disconnect(&service, nullptr, m_delegate.get(), nullptr);
}

TDPreferencesController* TDOrdelloComposition::preferences() const {
    return m_preferences;
}

void TDOrdelloComposition::p_showAbout() {
    if (!m_about) {
        m_about = new TDAboutWindowController(this);
        connect(&m_about->window(), &TDAboutWindow::closed, m_about.data(), &QObject::deleteLater);
    }
    m_about->showWindow();
}

// Its panes work with the library's options and the sync of its account.
TDPreferencesController& TDOrdelloComposition::p_preferences() {
    if (m_preferences) return *m_preferences;
    auto showHelp = [this](const QString& anchor) { m_delegate->showHelpForAnchor(anchor); };
    auto& preferences =
        m_libraryScope->make<TDPreferencesController>(platform::UserDefaults::standard(), showHelp);
    preferences.setConfiguration(
        TDApplicationPreferencesConfiguration({platform::UserDefaults::standard(),
                                               *m_manager,
                                               *m_prompter,
                                               showHelp,
                                               [this] { m_mainWindow->clearOptions(); },
                                               // The manager follows the stored shortcuts by itself.
                                               {},
                                               [this](bool suspended) { m_hotKeys->setSuspended(suspended); },
                                               m_syncControl.get(),
                                               m_calendarSync.get(),
                                               !m_hotKeys->center().backend(),
                                               [this] { p_relaunch(); }}));
    connect(&preferences, &TDPreferencesController::windowClosed, &preferences, &QObject::deleteLater);
    // Hidden at once, without asking its pane: the library may go from inside a question the pane asks.
    connect(m_libraryScope.get(), &TDLibraryScope::ending, &preferences, [&preferences] {
        if (TDPreferencesWindow* window = preferences.window()) window->hide();
    });
    m_preferences = &preferences;
    return preferences;
}

void TDOrdelloComposition::p_showPreferences() {
    p_preferences().showWindow();
}

void TDOrdelloComposition::p_relaunch() {
    // After the pane's question has returned: the quit ends the library's scope, and the preferences
    // with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_relaunchAsked = true;
            m_delegate->terminate();
        },
        Qt::QueuedConnection);
}

// The one order in which everything that works with a library takes it up, as it loads (at launch, after
// a switch, a restore or a full sync): the sync news take it for the open one, the calendar sync follows
// it, the main window's source list, tasks and tabs show it, the timer follows its changes, the delegate
// takes up the task timed when it last closed, the badge and the first sync, and last the keys dropped
// since the end reach it again once the person pauses; quick entry comes back with what it held when the
// last library ended. A window made for the library later is made in its
// scope (m_libraryScope) and handed the library there.
void TDOrdelloComposition::beginLibraryScope(TDLibrary& library) {
    m_delegate->syncNews().libraryDidBegin();
    m_calendarSync->libraryDidFinishLoading(&library);
    m_mainWindow->model().libraryDidLoad();
    m_timer->libraryDidLoad();
    m_delegate->libraryDidBegin(library);
    libraryDidShow();
    // Once the library shows, after whatever its opening brings to the front.
    if (!m_quickEntryTyped.isEmpty())
        QTimer::singleShot(0, m_libraryScope.get(), [this] {
            if (m_quickEntryTyped.isEmpty()) return;
            if (TDQuickEntryWindow* panel = p_quickEntry())
                panel->controller().showWindowWithTypedTasks(std::exchange(m_quickEntryTyped, {}));
        });
}

void TDOrdelloComposition::libraryDidShow() {
    m_endInput->libraryDidShow();
}

// The one order in which everything of a library lets go of it, however it ends (close, switch, restore,
// full sync, every quit), while it is still open: what a person types or clicks from here until a library
// shows again is dropped, and so are the keys they type on after it until a second's pause (the editing
// they were in is written whole by the main window's model); the calendar sync's passes are cancelled;
// the sync news of it are kept for it from now on; the delegate lets go of its badge and lets a running
// sync end while the window still shows it; the sync windows let go of its objects and close its alerts
// (a full sync moves over the main window before the preferences it was started over close); the windows
// made in its scope close; the timer punches its task out; the main window's controllers write the
// editing, save their view options and let go; last, the options, with what the controllers left in
// them, are saved.
void TDOrdelloComposition::endLibraryScope() {
    // Whether a person types is asked first: the quick-entry panel they may be typing in goes now.
    const QWidget* focus = QApplication::focusWidget();
    const bool typing = focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
    // A quit filed what quick entry holds before its save, as Done files it; any other end hands it by
    // value to the panel of the library that shows next, where the person goes on and files it: the
    // library that ends may never come back (a full sync that replaces it, a restore). Shown or not: a
    // panel the window manager closed keeps its tasks for its next opening.
    if (m_quickEntry && !m_delegate->isTerminating() && m_quickEntry->controller().holdsTasks())
        m_quickEntryTyped = m_quickEntry->controller().typedTasks();
    // File Task's balloon holds the library's tasks: it closes as its Cancel closes it.
    if (TDFileToGroupPanel* filing = m_mainWindow->fileToGroupPanelIfMade()) filing->controller().cancel();
    m_endInput->libraryWillEnd(typing);
    {
        const TDSlowStepLog step(QStringLiteral("Ending the library: the calendar pass"));
        m_calendarSync->libraryWillEnd();
    }
    m_delegate->syncNews().libraryWillEnd();
    m_delegate->libraryWillEnd();
    const bool open = m_manager->library() != nullptr;
    {
        const TDSlowStepLog step(QStringLiteral("Ending the library: the sync"));
        m_syncControl->libraryWillEnd(*m_mainWindow);
    }
    {
        const TDSlowStepLog step(QStringLiteral("Ending the library: its windows"));
        m_libraryScope->end();
    }
    m_timer->libraryWillEnd();
    {
        const TDSlowStepLog step(QStringLiteral("Ending the library: the main window"));
        m_mainWindow->model().libraryWillEnd();
    }
    // What was made in it is reached no more, though it is deleted only later.
    m_preferences = nullptr;
    m_support = nullptr;
    m_quickEntry = nullptr;
    // Deleted once control is back at this level of the event loop, not in the waits of the close that
    // follows: what goes with it must not act on the library while it closes.
    m_endedLibraryScope = m_libraryScope.release();
    m_endedLibraryScope->deleteLater();
    m_libraryScope = std::make_unique<TDLibraryScope>();
    if (open) m_manager->saveOptionsDictionary();
}

TDScriptingHost& TDOrdelloComposition::scriptingHost() const {
    return *m_scriptingHost;
}

// The one task timer: Begin Timing of any task, the tasks controller's Stop Timing, the Window menu and
// the resume after a start all reach it.
void TDOrdelloComposition::p_makeTheTimer() {
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    m_timer = std::make_unique<TDTimerWindowController>(*m_manager, defaults);
    m_timer->setPanelMaker([&defaults](TDTimerWindowController& timer) {
        return std::make_unique<TDTimerWindow>(timer, defaults);
    });
    m_timer->setStatusItemMaker(
        [](TDTimerWindowController& timer) { return std::make_unique<TDTrayTimerStatusItem>(timer); });
    m_timer->setTaskRevealer([this](TDTask* task) {
        m_mainWindow->showMainWindow();
        m_mainWindow->controller().revealTask(task);
    });
    m_delegate->setTimerController(m_timer.get());
    m_mainWindow->tasksViewController().tasksController().setTimerController(m_timer.get());
    auto addItems = [this](QMenuBar* bar) {
        for (QAction* action : bar->actions())
            if (action->menu() && action->text().remove(QLatin1Char('&')) == tr("Window"))
                TDAddTimerMenuItems(*action->menu(), *m_timer);
    };
    connect(m_mainWindow.get(), &TDMainWindow::menusBuilt, m_timer.get(), addItems);
    addItems(m_mainWindow->menuBar());
}

void TDOrdelloComposition::p_showSupport(const QList<TDAdditionalAttachment>& additional,
                                         const QString& recipient) {
    TDPrepareContactSupport(m_manager->library());
    if (!m_support) {
        // It sends the library's log and, when asked, the library itself.
        m_support = &m_libraryScope->make<TDSupportWindow>(TDSupportWindowContext{
            platform::UserDefaults::standard(), *m_prompter,
            [this] { return m_manager->library() ? m_manager->libraryPath() : QString(); }});
        m_support->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_support->open(additional, recipient);
}

// The window's own log box sends the newest log, which is this run's: the crashed run's goes beside it.
void TDOrdelloComposition::p_tellOfCrash(const QString& logPath) {
    const bool canContactSupport = TDSupportEndpoint(platform::UserDefaults::standard()).isValid();
    const int answer = m_prompter->runModal(TDCrashNoticeAlert(logPath, canContactSupport));
    if (!canContactSupport || answer != 0) return;
    QList<TDAdditionalAttachment> additional;
    if (!logPath.isEmpty()) additional.append({logPath, tr("Log of the run that quit")});
    p_showSupport(additional);
}

void TDOrdelloComposition::p_tellOfUnsavedQuit(const QString& notePath) {
    if (const std::optional<TDUnsavedQuit> unsaved = TDUnsavedQuitNote(notePath).take())
        m_prompter->runModal(TDUnsavedQuitAlert(*unsaved));
}

void TDOrdelloComposition::p_watchTheNetwork() {
    // Its reports reach the delegate as TDNetworkReachabilityChangedNotification.
    m_reachability = TDNetworkReachability::reachabilityForInternetConnection();
    m_reachability->startNotifier();
}

std::optional<int> TDOrdelloComposition::launch(const TDLaunchOptions& options) {
    m_delegate->applicationWillFinishLaunching();
    TDLaunchOptions launching = options;
    if (!launching.libraryToOpen) launching.libraryToOpen = m_requests->takeLibraryToLaunchWith();
    if (const std::optional<int> ended = m_delegate->applicationDidFinishLaunching(launching)) return ended;
    TDDateChangeNotifier::shared().start();
    // Inside the event loop: what waited may switch the library, or end the program.
    QTimer::singleShot(0, m_requests.get(), &TDDesktopRequests::launchDidFinish);
    if (options.crashedRunLog)
        QTimer::singleShot(0, this, [this, log = *options.crashedRunLog] { p_tellOfCrash(log); });
    if (!options.unsavedQuitNotePath.isEmpty())
        QTimer::singleShot(0, this,
                           [this, note = options.unsavedQuitNotePath] { p_tellOfUnsavedQuit(note); });
    return std::nullopt;
}

TDQuickEntryWindow* TDOrdelloComposition::p_quickEntry() {
    if (m_quickEntry || m_delegate->isLaunching() || !m_delegate->isLibraryOpen()) return m_quickEntry;
    std::unique_ptr<TDQuickEntryWindow> made =
        TDQuickEntryWindow::make(std::make_unique<TDQuickEntryModel>(*m_manager));
    if (!made) return nullptr;
    // Its scratch list belongs to the library: it goes with the library's scope.
    m_quickEntry = &m_libraryScope->adopt(std::move(made));
    connect(m_libraryScope.get(), &TDLibraryScope::ending, m_quickEntry,
            [panel = m_quickEntry] { panel->controller().tasksController().releaseObjects(); });
    // Asked before the panel shows, so the window in front is still the other program's.
    m_quickEntry->controller().setContextProvider([](auto didGetContext, auto finished) {
        const std::optional<platform::FrontWindowFacts> front = platform::frontWindowFacts();
        auto* operation = new TDGetForegroundApplicationContextOperation(
            {front ? front->windowClass : QString(), front ? front->name : QString()},
            TDGetForegroundApplicationContextOperation::defaultScriptFolders(), qApp);
        operation->setDidGetContextBlock(std::move(didGetContext));
        QObject::connect(operation, &TDGetForegroundApplicationContextOperation::finished, operation,
                         std::move(finished));
        operation->start();
    });
    return m_quickEntry;
}

void TDOrdelloComposition::toggleQuickEntry(bool withContext, quint32 timestamp,
                                            const QString& activationToken) {
    TDQuickEntryWindow* panel = p_quickEntry();
    if (!panel) {
        platform::SoundSink::shared().beep();
        return;
    }
    panel->setActivationTimestamp(timestamp);
    panel->setActivationToken(activationToken);
    panel->controller().toggle(withContext);
}

void TDOrdelloComposition::quit(const QString& unsavedQuitNotePath) {
    if (m_delegate->isLaunching()) {
        // Nothing is open to save yet: the question up (an alert, a file dialog) is answered as its
        // Quit or Cancel would be, and the launch ends.
        m_delegate->quitWhileLaunching();
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
                dialog->reject();
        return;
    }
    m_delegate->terminateUnattended(unsavedQuitNotePath);
    // A question the quit itself asked, or one that was up before it (a failed autosave's), waits no
    // longer; an error dialog closed this way was already logged.
    if (!m_delegate->isTerminating()) return;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) dialog->reject();
}
