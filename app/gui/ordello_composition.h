#pragma once

#include "app/app_delegate.h"
#include "app/gui/main_window_with_model.h"
#include "app/library_lifecycle.h"
#include "auxiliary/gui/support_window.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class TDAboutWindowController;
class TDAlertPrompter;
class TDApplicationMenus;
class TDCalendarStoreSyncManager;
class TDDesktopRequests;
class TDFileDialogLibraryChooser;
class TDImportWindowController;
class TDImportWindowRestorer;
class TDLauncherBadgeSink;
class TDLibraryLocationChooser;
class TDLibraryEndInputGuard;
class TDLibraryManager;
class TDLibraryScope;
class TDLibraryUpdateWindowController;
class TDLocaleChangeWatcher;
class TDMainWindow;
class TDMainWindowScriptingHost;
class TDMessageBoxPrompter;
class TDModalKeyboardKeeper;
class TDNetworkReachability;
class TDHotKeyManager;
class TDPreferencesController;
class TDScriptingHost;
class TDTimerWindowController;
class TDQuickEntryWindow;
class TDSyncWindows;
class TDTooltipShortcutFilter;
class TDTypingGuard;
class TDURLHandler;

namespace platform {
class HotKeyBackend;
class InstanceService;
class SleepWatcher;
class Workspace;
}  // namespace platform

// Registers the value transformers the stored library and the views name; before anything reads a
// setting or opens a library. Registering again replaces them with equal ones.
void TDRegisterValueTransformers();

// What a test replaces of the desktop around Ordello. Each one left empty is the desktop's own.
struct TDCompositionSeams {
    // Every question Ordello asks (none: message boxes over the main window). Not owned.
    TDAlertPrompter* prompter = nullptr;
    // The panels that choose or create a library (none: file dialogs). Not owned.
    TDLibraryLocationChooser* libraryChooser = nullptr;
    // Opening files and links, showing them in the file manager (none: the desktop's). Not owned.
    platform::Workspace* workspace = nullptr;
    // The launcher badge's bus, and the one that tells of sleep; a connection that was never opened
    // sends and hears nothing.
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    QDBusConnection systemBus = QDBusConnection::systemBus();
    // What holds the global hot keys (none: the one the desktop session offers).
    std::function<std::unique_ptr<platform::HotKeyBackend>()> hotKeyBackend;
};

// Ordello as it runs: the library manager, calendar sync, the main window and its menus, the
// application delegate with its prompter, library chooser, restorer and sync control, the launcher
// badge, the requests of other programs, sleep and network watching, and the quit sequence, each
// wired to the others. It makes and owns every window; those that work with the open library's
// objects are made in a scope of that library, which ends, however the library ends, before it goes. `main`
// builds one per process around what is the process's own (arguments, the single instance, the log); scenario
// tests build one per test, so they start Ordello as a person does. Lives on the main thread; one at a time,
// since it installs the shared manager, delegate and workspace.
class TDOrdelloComposition final : public QObject, private TDLibraryLifecycle {
    Q_OBJECT
public:
    explicit TDOrdelloComposition(TDCompositionSeams seams = {}, QObject* parent = nullptr);
    ~TDOrdelloComposition() override;

    // Opens (or creates) the library and shows the main window; what other programs asked for is
    // carried out once the event loop runs. The exit status when the program must end instead.
    std::optional<int> launch(const TDLaunchOptions& options);
    // The quit a quit signal or the session's end asks for: no one may be there to answer, so the
    // question up is dismissed and nothing more is asked. A failed save is noted at
    // `unsavedQuitNotePath` for the next start; exitRequested follows.
    void quit(const QString& unsavedQuitNotePath = {});
    // The hot keys' toggle: files the typed tasks when the quick-entry panel is open, else opens it
    // (made on first use), with tasks from the window in front when `withContext`. The X11 time of the
    // key event or the caller's activation token let the panel take the keyboard. A beep when no
    // library can be shown in it.
    void toggleQuickEntry(bool withContext, quint32 timestamp = 0, const QString& activationToken = {});
    // Made on the first toggle; none before, or after the library was switched.
    TDQuickEntryWindow* quickEntryWindow() const;
    // What later processes hand over on the single instance's service (files and links, a start
    // without them, quick entry, text for tasks) reaches the running program; until stopServing.
    void serve(platform::InstanceService& service);
    void stopServing(platform::InstanceService& service);

    TDLibraryManager& manager() const { return *m_manager; }
    AppDelegate& delegate() const { return *m_delegate; }
    TDMainWindow& mainWindow() const { return *m_mainWindow; }
    TDApplicationMenus& menus() const { return *m_menus; }
    TDDesktopRequests& requests() const { return *m_requests; }
    TDHotKeyManager& hotKeys() const { return *m_hotKeys; }
    TDCalendarStoreSyncManager& calendarSync() const { return *m_calendarSync; }
    // What links and scripts reach: the open library, the main window's selections, the timer.
    TDScriptingHost& scriptingHost() const;
    TDTimerWindowController& timer() const { return *m_timer; }
    TDSyncWindows& syncWindows() const { return *m_syncControl; }
    // The windows made on demand: none before their command opened them, and none again once they
    // closed (or, for the library's, once the library was replaced).
    TDAboutWindowController* aboutWindow() const;
    TDPreferencesController* preferences() const;
    TDSupportWindow* supportWindow() const { return m_support; }
    // The person asked to relaunch (the General pane's question) and the quit went through: the process
    // that ends starts Ordello again.
    bool relaunchRequested() const { return m_relaunchRequested; }

Q_SIGNALS:
    // The quit sequence has finished (or the library cannot be used): the program ends with the status.
    void exitRequested(int status);

private:
    void p_watchTheNetwork();
    void p_showAbout();
    TDPreferencesController& p_preferences();
    void p_showPreferences();
    // Quits as the person's Quit does; a quit that goes through is marked for a relaunch.
    void p_relaunch();
    // The library's beginning and its end, each in the one order everything of it follows.
    void beginLibraryScope(TDLibrary& library) override;
    void endLibraryScope() override;
    void libraryDidShow() override;
    void p_makeTheTimer();
    // Contact Support, after the steps that make its log tell of the library; addressed to the recipient
    // a support link names.
    void p_showSupport(const QList<TDAdditionalAttachment>& additional = {}, const QString& recipient = {});
    void p_tellOfCrash(const QString& logPath);
    void p_tellOfUnsavedQuit(const QString& notePath);
    TDQuickEntryWindow* p_quickEntry();

    // In the order of their making; they go in reverse, the library manager last.
    std::unique_ptr<TDTooltipShortcutFilter> m_tooltipShortcuts;
    std::unique_ptr<TDHotKeyManager> m_hotKeys;
    // Outlives the manager, whose editors tell it of an editing the program ended under typing.
    // What quick entry held when a library ended, for the panel of the next one.
    QList<QVariantMap> m_quickEntryTyped;
    std::unique_ptr<TDTypingGuard> m_typingGuard;
    std::unique_ptr<TDModalKeyboardKeeper> m_modalKeyboard;
    std::unique_ptr<TDLibraryManager> m_manager;
    std::unique_ptr<platform::Workspace> m_desktopWorkspace;
    std::unique_ptr<TDCalendarStoreSyncManager> m_calendarSync;
    TDMainWindowWithModel m_mainWindow;
    std::unique_ptr<TDMessageBoxPrompter> m_messageBoxes;
    std::unique_ptr<TDFileDialogLibraryChooser> m_fileDialogs;
    std::unique_ptr<TDImportWindowRestorer> m_restorer;
    std::unique_ptr<TDSyncWindows> m_syncControl;
    std::unique_ptr<TDLibraryEndInputGuard> m_endInput;
    std::unique_ptr<TDLauncherBadgeSink> m_badge;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<TDLibraryUpdateWindowController> m_updateWindow;
    std::unique_ptr<TDApplicationMenus> m_menus;
    std::unique_ptr<TDTimerWindowController> m_timer;
    std::unique_ptr<TDMainWindowScriptingHost> m_scriptingHost;
    std::unique_ptr<TDURLHandler> m_urlHandler;
    std::unique_ptr<TDDesktopRequests> m_requests;
    std::unique_ptr<platform::SleepWatcher> m_sleepWatcher;
    std::unique_ptr<TDNetworkReachability> m_reachability;
    std::unique_ptr<TDLocaleChangeWatcher> m_localeWatcher;
    bool m_relaunchAsked = false;
    bool m_relaunchRequested = false;
    // A child, made anew after its window closes.
    QPointer<TDAboutWindowController> m_about;
    // The windows and controllers of the open library; the one ended goes once control is back in the
    // event loop.
    QPointer<TDLibraryScope> m_endedLibraryScope;
    std::unique_ptr<TDLibraryScope> m_libraryScope;
    // Made in the library's scope, anew after their window closes (quick entry: after the library's end).
    QPointer<TDPreferencesController> m_preferences;
    QPointer<TDSupportWindow> m_support;
    QPointer<TDQuickEntryWindow> m_quickEntry;
    // Made on the first restore; kept while a restore may still call back into it.
    std::unique_ptr<TDImportWindowController> m_importWindow;
    TDAlertPrompter* m_prompter = nullptr;
};
