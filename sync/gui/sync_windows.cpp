#include "sync/gui/sync_windows.h"

#include "controls/gui/floating_panel.h"
#include "controls/gui/typing_guard.h"
#include "store/library_manager.h"
#include "sync/full_sync_window_controller.h"
#include "sync/gui/full_sync_window.h"
#include "sync/gui/sync_alert_panel.h"
#include "sync/gui/sync_skipped_window.h"
#include "sync/sync_alert_panel_controller.h"

#include <QApplication>

TDSyncWindows::TDSyncWindows(TDLibraryManager& manager, QObject* parent)
    : QObject(parent), m_manager(manager), m_library(manager) {
}

TDSyncWindows::~TDSyncWindows() {
    delete m_fullSyncWindow.data();
    delete m_skippedWindow.data();
}

TDSyncSkippedWindow* TDSyncWindows::skippedWindow() const {
    return m_skippedWindow.data();
}

void TDSyncWindows::showSkippedObjects(const QStringList& objectURIs) {
    // One window, made on first use and gone once closed.
    if (!m_skippedWindow) {
        m_skippedWindow = new TDSyncSkippedWindow(m_manager, [this](TDLibraryObject* object) {
            if (m_reveal) m_reveal(object);
        });
        m_skippedWindow->setAttribute(Qt::WA_DeleteOnClose);
        // It comes when a sync ends, whatever the person is typing then.
        TDMarkRaisedOnItsOwn(*m_skippedWindow);
    }
    m_skippedWindow->setSkippedObjects(objectURIs);
    m_skippedWindow->show();
    m_skippedWindow->raise();
}

void TDSyncWindows::libraryWillEnd(QWidget& mainWindow) {
    // The objects it lists are the library's that goes.
    if (m_skippedWindow) m_skippedWindow->close();
    // No later library opens under it; it ends unanswered once control is back in its own loop.
    for (const QPointer<TDSyncAlertPanel>& alert : std::as_const(m_runningAlerts))
        if (alert) alert->reject();
    // A full sync outlives the window it was started over (the preferences, which go with the library).
    QWidget* over = m_fullSyncWindow ? m_fullSyncWindow->parentWidget() : nullptr;
    if (!over || over->window() == &mainWindow) return;
    const bool active = m_fullSyncWindow->isActiveWindow();
    m_fullSyncWindow->setParent(&mainWindow, m_fullSyncWindow->windowFlags());
    m_fullSyncWindow->show();
    if (active) m_fullSyncWindow->activateWindow();
}

TDFullSyncWindow* TDSyncWindows::fullSyncWindow() const {
    return m_fullSyncWindow.data();
}

bool TDSyncWindows::isFullSyncing() const {
    return !m_fullSyncWindow.isNull();
}

TDFullSyncWindow* TDSyncWindows::p_openFullSyncWindow(QWidget* parent) {
    auto* window = new TDFullSyncWindow(m_manager, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->controller().setConnectionOptions(m_options);
    m_fullSyncWindow = window;
    Q_EMIT fullSyncWindowOpened(window);
    return window;
}

void TDSyncWindows::fullSync(QWidget* parent) {
    if (m_fullSyncWindow || !m_manager.optionForKey(QStringLiteral("corvaneSyncEnabled")).toBool()) return;
    TDFullSyncWindow* window = p_openFullSyncWindow(parent);
    window->controller().showFullSyncAlert();
    // Modal while its page asks (TDFullSyncWindow sets it).
    window->show();
    window->activateWindow();
}

void TDSyncWindows::performFullSync(TDCorvaneSyncType type, QWidget* parent) {
    if (m_fullSyncWindow) return;
    TDFullSyncWindow* window = p_openFullSyncWindow(parent);
    window->controller().performFullSync(type);
    window->show();
    window->activateWindow();
}

int TDSyncWindows::p_run(TDSyncAlertPanel& panel, const std::function<int()>& run) {
    if (TDAnyFloatingPanelShown()) panel.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A sync's alert comes when the sync ends, whatever the person is typing then.
    TDMarkRaisedOnItsOwn(panel);
    m_runningAlerts.append(&panel);
    const int tag = run();
    m_runningAlerts.removeAll(&panel);
    return tag;
}

int TDSyncWindows::showSyncError(const TDError& error, QWidget* parent) {
    // Modal, it would block the text field a person types in: it waits for a pause in the typing.
    TDWaitForAPauseInTyping(nullptr);
    TDSyncAlertPanel panel(parent);
    return p_run(panel, [&] { return panel.runError(error); });
}

int TDSyncWindows::runModal(const TDAlert& alert) {
    TDWaitForAPauseInTyping(nullptr);
    TDSyncAlertPanel panel(QApplication::activeWindow());
    const int tag = p_run(panel, [&] { return panel.runAlert(alert); });
    return tag >= TDSyncAlertPanelController::kFirstButtonTag
               ? tag - TDSyncAlertPanelController::kFirstButtonTag
               : -1;
}

void TDSyncWindows::sync() {
    m_library.sync();
}

void TDSyncWindows::signOut() {
    m_library.signOut();
}

void TDSyncWindows::showSyncPreferences() {
    if (m_showSyncPreferences) m_showSyncPreferences();
}
