/*
 * Adds two timer commands to a menu, show or hide the panel and pause or resume timing. One
 * validate lambda sets their labels and enabled state; it runs at once, before each showing of the
 * menu and on each stateChanged of the controller.
 */
#include "auxiliary/gui/timer_menu_items.h"

#include "auxiliary/timer_window_controller.h"
#include "foundation/localized_string.h"

#include <QMenu>

void TDAddTimerMenuItems(QMenu& menu, TDTimerWindowController& timer) {
    menu.addSeparator();
    QAction* showOrHide = menu.addAction(QString(), &timer, [&timer] { timer.showOrHideWindow(); });
    QAction* pause = menu.addAction(QString(), &timer, [&timer] { timer.pauseOrResume(); });
    showOrHide->setObjectName(QStringLiteral("showOrHideTimer"));
    pause->setObjectName(QStringLiteral("pauseOrResumeTiming"));
    // Both are disabled while no task is timed. The stateChanged connection is tied to showOrHide,
    // so it ends with that action.
    auto validate = [&timer, showOrHide, pause] {
        showOrHide->setText(timer.isWindowVisible() ? TDLocalizedString("Hide Timer")
                                                    : TDLocalizedString("Show Timer"));
        showOrHide->setEnabled(timer.task() != nullptr);
        pause->setText(timer.isPaused() ? TDLocalizedString("Resume Timing")
                                        : TDLocalizedString("Pause Timing"));
        pause->setEnabled(timer.task() != nullptr);
    };
    validate();
    QObject::connect(&menu, &QMenu::aboutToShow, &timer, validate);
    QObject::connect(&timer, &TDTimerWindowController::stateChanged, showOrHide, validate);
}
