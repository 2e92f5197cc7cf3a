#pragma once

#include "auxiliary/quick_entry_panel.h"
#include "controls/gui/window_animator.h"
#include "controls/gui/window_background_drag.h"
#include "taskviews/task_window_context.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TDQuickEntryModel;
class TDQuickEntryWindowController;
class TDTasksViewController;

// The quick-entry panel: a frameless window above every other with the help strip, the target menu,
// the task list of the scratch list (Return in a title files the tasks) and the Done and Cancel
// buttons. It grows downward with its rows, never below its first height nor past the screen.
class TDQuickEntryWindow final : public QWidget,
                                 public TDQuickEntryPanel,
                                 public TDTaskWindowContext,
                                 private TDWindowAnimatorDelegate {
    Q_OBJECT
public:
    // The panel showing the model, taken over; none (logged) when the open library cannot be read into
    // the scratch context.
    static std::unique_ptr<TDQuickEntryWindow> make(std::unique_ptr<TDQuickEntryModel> model);
    ~TDQuickEntryWindow() override;

    TDQuickEntryWindowController& controller() const { return *m_controller; }
    TDTasksViewController& tasksViewController() const { return *m_tasks; }
    QToolButton& targetButton() const { return *m_targetButton; }
    QPushButton& cancelButton() const { return *m_cancelButton; }
    QRect initialWindowFrame() const { return m_initialFrame; }
    // The height of all but the list: the panel wants the list's rows plus this.
    int margin() const { return m_margin; }
    // The time of the key event that opened the panel (X11), so the window manager lets it take the
    // keyboard; 0 when unknown.
    void setActivationTimestamp(quint32 timestamp) { m_activationTimestamp = timestamp; }
    // The token a Wayland compositor gave with the request (the portal's hot key, the bus), for the same
    // purpose; used once.
    void setActivationToken(const QString& token) { m_activationToken = token; }
    // The token the panel's last activation was asked with (empty when it had none).
    const QString& lastActivationToken() const { return m_lastActivationToken; }

    // The panel.
    bool isPanelVisible() const override;
    void showPanel(bool animate) override;
    void orderOutPanel() override;
    void restoreInitialFrame() override;
    void endEditing() override;
    void beginEditingFirstTask() override;
    void beep() override;

    // Grows (or shrinks, down to its first height) to show every row.
    void resizeWindowToFit();
    void toggleHelp();

    // The task list's questions of its window.
    bool isWindowKey() const override;
    bool isTitleFilterFieldFirstResponder() const override { return false; }
    void focusInitialFirstResponder() override;
    bool isEditingGroupTitle() const override { return false; }
    QString selectedTabGroupUID() const override { return {}; }
    QVariantMap selectedTabViewOptions() const override { return {}; }
    void selectGroup(TDGroup* group) override;
    void tasksControllerDidEnableTaskFilter(bool enabled) override;
    void tasksModeDidChange(TDTasksMode mode) override;
    bool isQuickEntry() const override { return true; }
    // The panel has no tabs, no toolbar and files its own way.
    bool selectTabForGroup(TDGroup*) override { return false; }
    void addTabWithGroup(TDGroup*) override {}
    void updateToolbarLayout() override {}
    void showFileToGroupWindow(const QList<TDTask*>&, TDTasksMode) override {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TDQuickEntryWindow(std::unique_ptr<TDQuickEntryModel> model);
    void windowAnimatorDidFinish(TDWindowAnimator* animator) override;
    void p_rebuildTargetMenu();
    // The target's title on the button, and in its name as screen readers say it.
    void p_showTarget(const QString& title);
    void p_setHelpVisible(bool visible);
    void p_scheduleResize();
    int p_listContentHeight() const;
    void p_takeKeyboard();
    void p_takeKeyboardBack();
    // While the panel fades in, typing is held for the first title, whose editing starts when the
    // fade ends; then it is typed there, in order.
    void p_holdTyping(bool hold);
    void p_typeHeldKeys();
    // Ctrl+Z and its redo keys take back the panel's own changes; a title being edited takes them first.
    void p_addUndoActions();

    // The controllers the panel shows; they outlive its list.
    std::unique_ptr<TDQuickEntryModel> m_model;
    TDTasksViewController* m_tasks;  // child
    TDQuickEntryWindowController* m_controller = nullptr;
    QWidget* m_helpStrip;
    QToolButton* m_helpToggle;
    QToolButton* m_targetButton;
    QMenu* m_targetMenu;
    QPushButton* m_doneButton;
    QPushButton* m_cancelButton;
    TDWindowBackgroundDrag m_drag;
    QRect m_initialFrame;
    int m_margin = 0;
    bool m_resizeScheduled = false;
    quint32 m_activationTimestamp = 0;
    QString m_activationToken;
    QString m_lastActivationToken;
    // Ordello's window that had the keyboard before the panel opened; none over another program.
    QPointer<QWidget> m_windowBefore;
    bool m_holdingTyping = false;
    std::vector<std::unique_ptr<QKeyEvent>> m_heldKeys;
};
