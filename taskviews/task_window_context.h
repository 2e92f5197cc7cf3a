#pragma once

#include "taskviews/tasks_mode.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class TDGroup;
class TDTask;

// What the tasks controller asks of the window that shows it: the window, its tabs, source list,
// toolbar and filter indicator.
class TDTaskWindowContext {
public:
    virtual ~TDTaskWindowContext() = default;

    virtual bool isWindowKey() const = 0;
    virtual bool isTitleFilterFieldFirstResponder() const = 0;
    // Gives the keyboard focus to the window's first control (the title filter loses it).
    virtual void focusInitialFirstResponder() = 0;
    // A title in the source list is being edited.
    virtual bool isEditingGroupTitle() const = 0;
    // The uid of the group the selected tab shows and that tab's view options (empty when none).
    virtual QString selectedTabGroupUID() const = 0;
    virtual QVariantMap selectedTabViewOptions() const = 0;
    // Shows the group in the source list (as choosing it there would).
    virtual void selectGroup(TDGroup* group) = 0;
    // The status bar's filter indicator.
    virtual void tasksControllerDidEnableTaskFilter(bool enabled) = 0;
    // The toolbar follows the presentation mode.
    virtual void tasksModeDidChange(TDTasksMode mode) = 0;
    // The quick-entry window refuses filing and timing.
    virtual bool isQuickEntry() const = 0;
    // Selects a tab that shows the group; false when no tab does (or the window has no tabs).
    virtual bool selectTabForGroup(TDGroup* group) = 0;
    // Adds a tab for the group at the end, without selecting it; a window without tabs ignores it.
    virtual void addTabWithGroup(TDGroup* group) = 0;
    // The toolbar's controls lie over the outline's columns: they follow a change of the columns.
    virtual void updateToolbarLayout() = 0;
    // Opens the panel that files the tasks into another list, under the selected row or card (as the
    // mode shows them). The quick-entry window refuses the command before it comes here.
    virtual void showFileToGroupWindow(const QList<TDTask*>& tasks, TDTasksMode mode) = 0;
};
