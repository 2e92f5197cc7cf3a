#pragma once

#include <memory>

class TDAlertPrompter;
class TDLibraryManager;
class TDMainWindow;
class TDMainWindowModel;

// The main window with the model it shows: the model is made first and goes last, as the window's
// widgets show its controllers until they are gone. The composition root holds Ordello's window this way;
// tests and benchmarks that show the window without the rest of Ordello hold it the same way.
class TDMainWindowWithModel {
public:
    TDMainWindowWithModel();
    TDMainWindowWithModel(std::unique_ptr<TDMainWindowModel> model, std::unique_ptr<TDMainWindow> window);
    TDMainWindowWithModel(TDMainWindowWithModel&& other) noexcept;
    TDMainWindowWithModel& operator=(TDMainWindowWithModel&& other) noexcept;
    ~TDMainWindowWithModel();

    TDMainWindow* get() const { return m_window.get(); }
    TDMainWindow* operator->() const { return m_window.get(); }
    TDMainWindow& operator*() const { return *m_window; }
    explicit operator bool() const { return m_window != nullptr; }
    TDMainWindowModel* model() const { return m_model.get(); }
    // The window goes, then its model.
    void reset();

private:
    std::unique_ptr<TDMainWindowModel> m_model;
    std::unique_ptr<TDMainWindow> m_window;
};

// The one place that makes the main window: its model over the manager's library and the standard
// settings, the window over the model with its tabs and layout restored and its menus built. The
// window's own questions go to the prompter (not owned); none: message boxes over the window.
TDMainWindowWithModel TDMakeMainWindow(TDLibraryManager& manager, TDAlertPrompter* prompter = nullptr);
