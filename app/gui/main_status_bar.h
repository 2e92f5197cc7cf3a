#pragma once

#include "controls/gui/function_bar.h"

class QLabel;
class TDButton;
class TDCommandBarState;
class TDMainWindowController;
class TDTasksController;

// The main window's status bar: the button that brings a hidden source list back, the buttons that
// show and mirror the command bar's mode, the filter indicator that clears the filter, what the window
// controller says (the task summary or the sync), and the button that tells why the last sync failed.
class TDMainStatusBar final : public TDFunctionBar {
    Q_OBJECT
public:
    TDMainStatusBar(TDMainWindowController& controller, TDTasksController& tasks,
                    TDCommandBarState& commandBar, QWidget* parent = nullptr);

    TDFunctionButton& filterIndicator() const { return *m_filterButton; }
    TDFunctionButton& gotoButton() const { return *m_gotoButton; }
    TDFunctionButton& hintsButton() const { return *m_hintsButton; }
    TDFunctionButton& tagFilterButton() const { return *m_tagFilterButton; }

    // The button that shows the source list stands only while the list is hidden.
    void setSourceListHidden(bool hidden);
    void showStatusText();
    // Hides or shows the bar; animated, it sinks below the window's edge (or rises from it) while the
    // content above takes its room, and returns once it is in place.
    void slide(bool hide, bool animated);

Q_SIGNALS:
    void showSourceListClicked();

private:
    void p_commandBarModeChanged(int mode);
    void p_taskFilterEnabledChanged(bool enabled);
    void p_syncStateChanged();

    TDMainWindowController& m_controller;
    TDCommandBarState& m_commandBar;
    TDButton* m_showSourceListButton;
    TDFunctionButton* m_filterButton;
    TDFunctionButton* m_syncErrorButton;
    TDFunctionButton* m_gotoButton = nullptr;
    TDFunctionButton* m_hintsButton = nullptr;
    TDFunctionButton* m_tagFilterButton = nullptr;
    QLabel* m_statusLabel;
};
