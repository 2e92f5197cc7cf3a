#pragma once

#include "auxiliary/scripting_host.h"

class AppDelegate;
class TDLibraryManager;
class TDMainWindow;

// Links and scripts at the main window: reveals and selections go to its controllers, Save saves as
// the menu does, and the timer is the one the main window's tasks controller uses. Main thread.
class TDMainWindowScriptingHost final : public TDScriptingHost {
public:
    TDMainWindowScriptingHost(TDLibraryManager& manager, AppDelegate& delegate, TDMainWindow& window);
    ~TDMainWindowScriptingHost() override;

    TDLibrary* library() const override;
    void revealObject(TDLibraryObject* object) override;
    QList<TDTask*> selectedTasks() const override;
    void setSelectedTasks(const QList<TDTask*>& tasks) override;
    TDGroup* selectedGroup() const override;
    bool selectGroup(TDGroup* group) override;
    TDLibrarySaveOutcome save() override;
    TDTimerController* timerController() override;

private:
    TDLibraryManager& m_manager;
    AppDelegate& m_delegate;
    TDMainWindow& m_window;
};
