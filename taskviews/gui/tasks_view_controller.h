#pragma once

#include "taskviews/tasks_mode.h"

#include <QWidget>

#include <memory>

class QStackedLayout;
class TDCardsView;
class TDDesktopTaskFeedback;
class TDPrintRenderer;
class TDTaskTreeModel;
class TDTasksController;
class TDTasksView;

namespace platform {
class UserDefaults;
}

class TDAlertPrompter;
class TDOwnLinkHandler;

// One task list of a window: the outline that shows the rows of a tasks controller's item model, wired
// to the controller. The window puts this widget where the tasks go; the outline fills it, or the
// cards, made the first time the controller switches to them. The controller and the model are the
// window model's and outlive this widget.
class TDTasksViewController : public QWidget {
    Q_OBJECT

public:
    TDTasksViewController(TDTasksController& controller, TDTaskTreeModel& model, QWidget* parent = nullptr);
    ~TDTasksViewController() override;

    TDTasksController& tasksController() const { return m_controller; }
    TDTaskTreeModel& treeModel() const { return m_model; }
    TDTasksView& tasksView() const { return *m_view; }
    // nullptr until the cards are first shown.
    TDCardsView* cardsView() const { return m_cardsView; }
    // Where "ordello:" links in notes go (not owned; none: to the desktop like any other link).
    void setURLHandler(TDOwnLinkHandler* handler);
    // Who asks before a link that could run something opens (not owned; none: a message box).
    void setAlertPrompter(TDAlertPrompter* prompter);
    // What prints the list as it is shown now, with the print choices kept in `defaults`.
    std::unique_ptr<TDPrintRenderer> makePrintRenderer(platform::UserDefaults& defaults);

private:
    void p_modeChanged(TDTasksMode mode);

    TDTasksController& m_controller;
    TDTaskTreeModel& m_model;
    // A child widget; deleted before the controller lets go of it.
    TDTasksView* m_view;
    TDCardsView* m_cardsView = nullptr;
    QStackedLayout* m_layout;
    std::unique_ptr<TDDesktopTaskFeedback> m_feedback;
};
