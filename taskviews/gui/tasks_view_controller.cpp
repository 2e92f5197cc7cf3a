/*
 * Builds the widget that holds one task list: a stacked layout showing either the outline or, once
 * made, the cards view, both wired to the tasks controller. The constructor creates the outline
 * and a feedback object over it, then hands both to the controller as its presentation, feedback
 * and link opener before asking for outline mode. A mode change from the controller swaps the
 * shown widget and the focus proxy. The destructor takes those pointers back from the controller
 * before deleting the views, since the controller outlives this widget.
 */
#include "taskviews/gui/tasks_view_controller.h"

#include "taskviews/card_deck.h"
#include "taskviews/gui/card_print_job.h"
#include "taskviews/gui/cards_view.h"
#include "taskviews/gui/desktop_task_feedback.h"
#include "taskviews/gui/tasks_print.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/tasks_controller.h"

#include <QApplication>
#include <QStackedLayout>

// Members start in declaration order, so m_view exists before m_feedback is built over it.
TDTasksViewController::TDTasksViewController(TDTasksController& controller, TDTaskTreeModel& model,
                                             QWidget* parent)
    : QWidget(parent),
      m_controller(controller),
      m_model(model),
      m_view(new TDTasksView(m_controller, m_model, this)),
      m_layout(new QStackedLayout(this)),
      m_feedback(std::make_unique<TDDesktopTaskFeedback>(*m_view)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_view);
    // Connected before setMode below, so any mode change that call announces reaches
    // p_modeChanged.
    connect(&m_controller, &TDTasksController::modeChanged, this, &TDTasksViewController::p_modeChanged);
    m_controller.setPresentation(m_view);
    m_controller.setFeedback(m_feedback.get());
    m_controller.setLinkOpener(m_feedback.get());
    m_controller.setMode(TDTasksMode::Outline);
    setFocusProxy(m_view);
}

void TDTasksViewController::setURLHandler(TDOwnLinkHandler* handler) {
    m_feedback->setURLHandler(handler);
}

void TDTasksViewController::setAlertPrompter(TDAlertPrompter* prompter) {
    m_feedback->setAlertPrompter(prompter);
}

void TDTasksViewController::p_modeChanged(TDTasksMode mode) {
    // Only a keyboard the tasks hold now moves to the view shown: focusWidget() remembers the last child
    // that had it, even once go-to's field or another part of the window took it.
    const QWidget* focused = QApplication::focusWidget();
    // Checked before the layout switches, since switching can move the focus.
    const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
    // The cards view is made only on the first switch to cards, and only while the controller has
    // a deck; without one the outline stays shown.
    if (mode == TDTasksMode::Cards && !m_cardsView && m_controller.cardDeck()) {
        m_cardsView = new TDCardsView(m_controller, *m_controller.cardDeck(), this);
        m_layout->addWidget(m_cardsView);
    }
    QWidget* shown = mode == TDTasksMode::Cards && m_cardsView ? static_cast<QWidget*>(m_cardsView) : m_view;
    m_layout->setCurrentWidget(shown);
    setFocusProxy(shown);
    if (hadFocus) shown->setFocus(Qt::OtherFocusReason);
}

TDTasksViewController::~TDTasksViewController() {
    // Cleared first so the controller, which outlives this widget, keeps no pointer into it.
    m_controller.setPresentation(nullptr);
    m_controller.setFeedback(nullptr);
    m_controller.setLinkOpener(nullptr);
    delete m_cardsView;
    delete m_view;
}

std::unique_ptr<TDPrintRenderer> TDTasksViewController::makePrintRenderer(platform::UserDefaults& defaults) {
    // In card mode the front card prints.
    if (m_controller.mode() == TDTasksMode::Cards && m_cardsView && !m_cardsView->frontCardSize().isEmpty())
        return std::make_unique<TDCardPrintJob>(*m_cardsView, m_controller, defaults);
    return std::make_unique<TDTasksPrintJob>(*this, defaults);
}
