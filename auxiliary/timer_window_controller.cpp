/*
 * Times one task at a time and shows it on a panel and an optional tray title. setTask picks the
 * task, startTiming punches it in and starts a one-second tick, and stopTiming punches it out and
 * pauses. Each tick recomputes the shown time and writes the task's actual time when the minute
 * changes, outside undo and without triggering a save. The panel and tray item come from makers
 * and may be absent. Settings are read from defaults at each use, and library change notices end
 * the timer when its task is deleted or no longer incomplete.
 */
#include "auxiliary/timer_window_controller.h"

#include "auxiliary/timer_status_title.h"
#include "auxiliary/timer_views.h"
#include "foundation/application_delegate.h"
#include "foundation/utilities.h"
#include "model/library.h"
#include "model/library_notifications.h"
#include "model/managed_object_context.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/task_completed_sound.h"

#include <QCoreApplication>

using platform::NotificationCenter;

namespace {

// Display mode 0 shows elapsed time; 1 shows what is left of the estimate.
const QString kDisplayMode = QStringLiteral("timerDisplayMode");
const QString kWindowHidden = QStringLiteral("timerWindowHidden");
const QString kMenubarTimer = QStringLiteral("menubarTimerEnabled");

constexpr int kTickMilliseconds = 1000;
constexpr int kBlinkMilliseconds = 800;

// Matches by pointer among the objects in a notice's list.
bool listHolds(const QVariant& list, const TDTask* task) {
    for (platform::ManagedObject* object : platform::managedObjectsFromVariantList(list))
        if (object == task) return true;
    return false;
}

// Sets a flag for the length of a scope.
class FlagScope final {
public:
    // Puts back the flag's old value, so nested scopes leave it as the outer scope set it.
    explicit FlagScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_was; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

}  // namespace

TDTimerWindowController::TDTimerWindowController(TDLibraryManager& manager, platform::UserDefaults& defaults,
                                                 QObject* parent)
    : QObject(parent), m_manager(manager), m_defaults(defaults) {
    // QTimers fire in nested event loops too: menus, drags and modal dialogs keep the timer going.
    m_tick.setInterval(kTickMilliseconds);
    connect(&m_tick, &QTimer::timeout, this, &TDTimerWindowController::timerFired);
    m_pausedBlink.setInterval(kBlinkMilliseconds);
    connect(&m_pausedBlink, &QTimer::timeout, this, &TDTimerWindowController::pausedTimerFired);
    // Only the display mode key is acted on; the tray setting is read again at each title update.
    connect(&m_defaults, &platform::UserDefaults::valueChanged, this,
            &TDTimerWindowController::p_defaultDidChange);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Stops only: the exact total reaches the final save.
    center.addObserver(this, TDApplicationWillSaveBeforeTerminating, nullptr,
                       [this](const platform::Notification&) { stopTiming(); });
    // Starts observing the library context that is open now, if there is one.
    libraryDidLoad();
}

TDTimerWindowController::~TDTimerWindowController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

// --- The task and the state machine

bool TDTimerWindowController::isTimingTask(const TDTask* task) const {
    // A set task is not enough; the tick must be running, so a paused task is not timing.
    return task && task == m_task && m_tick.isActive();
}

void TDTimerWindowController::setTask(TDTask* task) {
    if (task == m_task) return;
    // The panel is made before it is shown so that it holds the task from the start; while hidden,
    // it is left unmade.
    if (!m_defaults.boolean(kWindowHidden)) p_loadPanel();
    // The previous task is punched out before it is replaced, so its open interval closes on it.
    if (m_task && m_task->isTiming()) stopTiming();
    m_task = task;
    if (m_panel) m_panel->setTask(task);
    // A task with no estimate has no remaining time, so mode 1 falls back to elapsed time.
    if (task && task->estimatedTime() == 0 && displayMode() == 1) switchToMode(0);
    Q_EMIT stateChanged();
}

bool TDTimerWindowController::beginTiming(TDTask* task) {
    // A null task, or any refusal other than None, beeps and leaves the current task as it is.
    if (!task || task->prepareForTiming() != TDTimingRefusal::None) {
        playBeep();
        return false;
    }
    p_time(task);
    return true;
}

void TDTimerWindowController::resumeTiming(TDTask* task) {
    if (!task) return;
    // Resuming is bookkeeping, not a step to undo.
    platform::ManagedObjectContext* context = task->managedObjectContext();
    platform::UndoManager* undo = context ? context->undoManager() : nullptr;
    // Pending changes are processed first so that earlier edits still register for undo. They are
    // processed again afterwards so that the punch-in's changes pass while registration is off.
    if (context) context->processPendingChanges();
    if (undo) undo->disableUndoRegistration();
    p_time(task);
    if (context) context->processPendingChanges();
    if (undo) undo->enableUndoRegistration();
}

void TDTimerWindowController::p_time(TDTask* task) {
    setTask(task);
    if (!m_defaults.boolean(kWindowHidden)) showWindow();
    startTiming();
}

void TDTimerWindowController::startTiming() {
    if (!m_task) {
        logWithLevel(TDLogError, "ERROR", "Cannot start timing a task without it");
        return;
    }
    m_paused = false;
    m_pausedBlink.stop();
    {
        // Punching in changes the task; any change notice delivered while it runs is ignored.
        FlagScope ignoring(m_ignoreContextChange);
        m_task->timeLogPunchIn();
    }
    p_updateUI();
    // Forced, so the actual time is written at the start even within the minute of the last write.
    p_updateTime(true);
    m_tick.start();
    Q_EMIT stateChanged();
}

void TDTimerWindowController::stopTiming() {
    // Paused already (a quit's stop, then the library's end; a pause, then a switch): its punch-out is
    // done, and another would stamp the task and write the options after the final save.
    if (!m_task || m_paused) return;
    const bool running = isRunning();
    m_paused = true;
    // Stopping the tick first makes isTimingTask false before the punch-out runs.
    m_tick.stop();
    // A task set but never started holds no punch-in to close.
    if (running) {
        FlagScope ignoring(m_ignoreContextChange);
        m_task->timeLogPunchOut();
    }
    p_updateUI();
    // Blanks the tray title; the blink that p_updateUI started then alternates it with the minute
    // title.
    if (m_statusItem) m_statusItem->setTitle({});
    Q_EMIT stateChanged();
}

void TDTimerWindowController::pauseOrResume() {
    if (!m_task) return;
    if (m_paused)
        startTiming();
    else
        stopTiming();
}

void TDTimerWindowController::stopAndClose() {
    stopTiming();
    // The blink that stopTiming's p_updateUI left running is stopped, since the tray item is about
    // to go.
    m_pausedBlink.stop();
    close(true);
    if (m_statusItem) m_statusItem->remove();
    m_statusItem.reset();
    Q_EMIT stateChanged();
}

void TDTimerWindowController::libraryWillEnd() {
    stopTiming();
    // Unlike stopAndClose, this closes without animation and keeps the tray item.
    close(false);
}

void TDTimerWindowController::close(bool animate) {
    // Clearing the task and the paused state lets the next task start fresh; with no task,
    // stopTiming does nothing.
    m_task = nullptr;
    m_paused = false;
    if (!m_panel) return;
    m_panel->setTask(nullptr);
    m_panel->closeWindow(animate);
}

// --- The panel

TDTimerPanel* TDTimerWindowController::p_loadPanel() {
    if (!m_panel && m_panelMaker) {
        // Without a maker no panel is made, and each caller handles a null panel.
        m_panel = m_panelMaker(*this);
        // A panel made after the task was set shows it all the same.
        if (m_panel) m_panel->setTask(m_task);
    }
    return m_panel.get();
}

bool TDTimerWindowController::isTimerActive() const {
    return isWindowVisible();
}

bool TDTimerWindowController::isWindowVisible() const {
    return m_panel && m_panel->isWindowVisible();
}

void TDTimerWindowController::showWindow() {
    TDTimerPanel* panel = p_loadPanel();
    // Already visible: nothing is refreshed. Otherwise the panel gets the pause state, mode and
    // current time before it appears.
    if (!panel || panel->isWindowVisible()) return;
    panel->setPaused(m_paused);
    panel->updateDisplayMode();
    if (m_task) panel->setTime(p_shownSeconds(m_task->totalTimedInterval()));
    panel->showWindow();
    Q_EMIT stateChanged();
}

void TDTimerWindowController::showOrHideWindow() {
    if (isWindowVisible()) {
        m_panel->closeWindow(false);
        // Remembered, so later calls to setTask and p_time leave the panel hidden.
        m_defaults.setValue(kWindowHidden, true);
    } else {
        showWindow();
        m_defaults.setValue(kWindowHidden, false);
    }
    Q_EMIT stateChanged();
}

void TDTimerWindowController::toggleCompleted() {
    if (!m_task) return;
    // Kept aside because completing the task can bring a change notice that stops and closes the
    // timer and clears m_task.
    TDTask* task = m_task;
    task->toggleCompletion();
    if (platform::UndoManager* undo = m_manager.undoManager())
        undo->setActionName(QCoreApplication::translate("TDTimerWindowController", "Mark as Completed"));
    // The sound plays only when the toggle left the task completed.
    if (task->isCompleted()) playTaskCompletedSoundForTasks({task});
}

void TDTimerWindowController::revealTask() {
    if (m_task && m_revealer) m_revealer(m_task);
}

// --- The display mode

int TDTimerWindowController::displayMode() const {
    return m_defaults.integer(kDisplayMode);
}

bool TDTimerWindowController::canSwitchToRemainingTimeDisplayMode() const {
    return m_task && m_task->estimatedTime() != 0;
}

bool TDTimerWindowController::shouldSwitchToMode(int mode) const {
    // Every mode except 1 is allowed; mode 1 needs an estimate.
    return mode != 1 || canSwitchToRemainingTimeDisplayMode();
}

void TDTimerWindowController::switchToMode(int mode) {
    // The change of the setting redraws and writes at once (p_defaultDidChange).
    m_defaults.setValue(kDisplayMode, mode);
}

void TDTimerWindowController::showElapsedTime() {
    switchToMode(0);
}

void TDTimerWindowController::showRemainingTime() {
    if (canSwitchToRemainingTimeDisplayMode()) switchToMode(1);
}

void TDTimerWindowController::p_defaultDidChange(const QString& key) {
    if (key == kDisplayMode) {
        if (m_panel) m_panel->updateDisplayMode();
        // Shows the time in the new mode at once rather than at the next tick.
        if (m_task) timerFired();
        Q_EMIT stateChanged();
    }
}

// --- Ticking

double TDTimerWindowController::p_shownSeconds(double total) const {
    // Mode 0 shows the total; any other mode shows the estimate minus the total, which is negative
    // once the estimate is passed. An estimate of 1800 with 2000 timed shows -200. Needs a task.
    return displayMode() == 0 ? total : m_task->estimatedTime() - total;
}

void TDTimerWindowController::timerFired() {
    p_updateTime(false);
}

void TDTimerWindowController::p_updateTime(bool force) {
    if (!m_task) return;
    const double total = m_task->totalTimedInterval();
    const double shown = p_shownSeconds(total);
    if (m_panel) m_panel->setTime(shown);
    p_setStatusTitle(shown);
    // The panel and tray follow every tick. The actual time is written only when the shown minute
    // differs from the last one written, or when forced.
    const std::int64_t minute = TDTimerMinuteForSeconds(shown);
    if (!force && minute == m_minutes) return;
    // m_minutes also supplies the tray title while paused, as minutes times 60.
    m_minutes = minute;
    p_writeActualTime(total);
}

// The running total is bookkeeping: never an undo step, never a reason to save on its own. It reaches
// the disk with the next save of anything else; the punch-out writes the exact value.
void TDTimerWindowController::p_writeActualTime(double total) {
    platform::ManagedObjectContext* context = m_task->managedObjectContext();
    platform::UndoManager* undo = context ? context->undoManager() : nullptr;
    if (context) context->processPendingChanges();
    if (undo) undo->disableUndoRegistration();
    // Keeps this write from triggering a save; the flag is switched back after the write.
    m_manager.setDontTriggerSaveOnChange(true);
    m_task->setActualTime(total);
    if (context) context->processPendingChanges();
    if (undo) undo->enableUndoRegistration();
    m_manager.setDontTriggerSaveOnChange(false);
}

void TDTimerWindowController::p_updateUI() {
    if (m_panel) m_panel->setPaused(m_paused);
    if (m_paused) {
        if (!m_pausedBlink.isActive()) m_pausedBlink.start();
    } else {
        m_pausedBlink.stop();
    }
    // With no tray item yet, one is made if the setting allows it; its title is left to the next
    // update.
    if (!m_statusItem) {
        p_setupStatusItem();
        return;
    }
    p_setStatusTitle(double(m_minutes) * 60);
}

// --- The tray

void TDTimerWindowController::p_setupStatusItem() {
    if (m_statusItem || !m_defaults.boolean(kMenubarTimer) || !m_statusItemMaker) return;
    m_statusItem = m_statusItemMaker(*this);
    if (m_statusItem) m_statusItem->show();
}

void TDTimerWindowController::p_setStatusTitle(double seconds) {
    // Turning the setting off removes the tray item at its next title update.
    if (!m_defaults.boolean(kMenubarTimer)) {
        if (m_statusItem) m_statusItem->remove();
        m_statusItem.reset();
        return;
    }
    if (!m_statusItem) return;
    TDTimerStatusTitle title = TDTimerStatusTitleForSeconds(seconds);
    // On the open menu's highlight the warning colour would not read.
    if (m_statusMenuOpen) title.overEstimate = false;
    m_statusItem->setTitle(title);
}

void TDTimerWindowController::pausedTimerFired() {
    // Blinks by alternating an empty title with the last minute's title every 800 ms.
    if (!m_statusItem) return;
    if (m_statusItem->title().isEmpty())
        p_setStatusTitle(double(m_minutes) * 60);
    else
        m_statusItem->setTitle({});
}

void TDTimerWindowController::setStatusMenuOpen(bool open) {
    m_statusMenuOpen = open;
    p_updateUI();
    // p_updateUI restarts the blink while paused; while the menu is open the blink is stopped so
    // the title stays put.
    if (open) m_pausedBlink.stop();
    // Redrawn so the over-estimate colour goes away or returns along with the menu.
    p_setStatusTitle(double(m_minutes) * 60);
}

// --- Changes of the library

void TDTimerWindowController::libraryDidLoad() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Drops the notices of the context observed before, so only the library open now is followed.
    if (m_observedContext) center.removeObserver(this, TDLibraryMOCDidChangeNotification, m_observedContext);
    const auto* context =
        static_cast<const platform::ManagedObjectContext*>(m_manager.managedObjectContext());
    m_observedContext = context;
    if (!context) return;
    center.addObserver(
        this, TDLibraryMOCDidChangeNotification, context,
        [this](const platform::Notification& notification) { p_contextDidChange(notification); });
}

void TDTimerWindowController::p_contextDidChange(const platform::Notification& notification) {
    // Changes the timer makes itself during a punch-in or punch-out are skipped.
    if (m_ignoreContextChange || !m_task) return;
    const QVariantMap& info = notification.userInfo;
    // Deletion is checked first, so a task both deleted and updated stops and closes.
    if (listHolds(info.value(TDDeletedObjectsKey), m_task)) {
        stopAndClose();
    } else if (listHolds(info.value(TDUpdatedObjectsKey), m_task)) {
        // An edit that leaves the task incomplete only redraws the panel; any other state ends the
        // timer.
        if (m_task->isIncomplete()) {
            if (m_panel) m_panel->reloadTask();
        } else {
            stopAndClose();
        }
    }
}
