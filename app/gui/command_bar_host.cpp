/*
 * Hosts the command bar under the task list in a vertical split view. It acts as the presentation
 * that the bar state drives, showing, sliding, opening and closing commands, and as the split
 * view's delegate, which bounds the bar's height and handles its collapse. The hints, tag filter
 * and go-to controllers are made on first request and handed to the submenu view, which stacks
 * their views. Signals from the bar state, the tasks controller and the editing layer keep the
 * divider colour, the title filter fields and the hints strip in step with what is focused.
 */
#include "app/gui/command_bar_host.h"

#include "app/goto_controller.h"
#include "app/gui/command_bar_submenu_view.h"
#include "app/gui/goto_view_controller.h"
#include "app/gui/hints_command_view_controller.h"
#include "app/gui/tag_filter_view_controller.h"
#include "app/hints_strip.h"
#include "app/main_window_model.h"
#include "controls/gui/dark_search_field.h"
#include "platform/defaults/user_defaults.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/gui/tasks_view_controller.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_window.h"
#include "taskviews/gui/title_editor.h"
#include "taskviews/tasks_controller.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Gives `parent` a margin-free, spacing-free layout, so the child takes the whole subview.
void fill(QWidget* parent, QWidget* child) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

}  // namespace

TDCommandBarHost::TDCommandBarHost(TDMainWindowModel& model, TDTasksWindow& window, TDGotoWindow& gotoWindow,
                                   TDTasksViewController& tasks, QWidget* parent)
    : m_model(model),
      m_state(model.commandBar()),
      m_window(window),
      m_gotoWindow(gotoWindow),
      m_tasks(tasks),
      m_split(new TDSplitView(Qt::Vertical, parent)) {
    m_split->setObjectName(QStringLiteral("SubmenuSplitView"));
    m_split->setAutosaveName(QStringLiteral("SubmenuSplitView"));
    auto* above = new TDSplitViewSubview(m_split);
    fill(above, &m_tasks);
    auto* below = new TDSplitViewSubview(m_split);
    m_view = new TDCommandBarSubmenuView(below);
    fill(below, m_view);
    m_split->addWidget(above);
    m_split->addWidget(below);
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    m_split->setAnimationDuration(0.15);
    m_split->setDividerColor(QColor::fromRgbF(0.3, 0.3, 0.3));
    m_split->setDelegate(this);
    // The bar starts collapsed at once, so the window shows only the task list until `openBar`
    // reopens subview 1.
    m_split->closeSubview(1, TDSplitViewEdge::MaxY, TDSplitViewAnimation::Immediate);

    connect(&m_state, &TDCommandBarState::modeChanged, this, &TDCommandBarHost::p_modeChanged);
    connect(&m_state, &TDCommandBarState::commandWillShow, this, &TDCommandBarHost::p_commandWillShow);
    // The title filter fields show the filter in force, however it was set or cleared.
    connect(&m_tasks.tasksController(), &TDTasksController::titleFilterChanged, this,
            &TDCommandBarHost::p_showTitleFilter);
    // Return's hint follows whether the cell reads what is typed.
    connect(&m_tasks.tasksView().editing(), &TDTasksViewEditing::editedTextChanged, this, [this] {
        // The hints are refreshed only while the task submenu is open, since only then does its
        // strip show.
        if (m_state.isTaskSubmenuOpen()) p_showHintsForFocus();
    });
}

// The delegate is cleared first, so the split view cannot call back into a host being torn down.
// The submenu view goes before the controllers because its destructor asks each controller for its
// view to detach it.
TDCommandBarHost::~TDCommandBarHost() {
    // The command views go before their controllers.
    m_split->setDelegate(nullptr);
    delete m_view;
    m_gotoView.reset();
    m_tagFilter.reset();
    m_hints.reset();
}

TDHintsCommandViewController& TDCommandBarHost::hintsCommandViewController() {
    // Made on first call; its search field is wired to the title filter once, here.
    if (!m_hints) {
        m_hints = std::make_unique<TDHintsCommandViewController>();
        m_hints->setTasksController(&m_tasks.tasksController());
        p_attachTitleFilterField(m_hints->searchField());
    }
    return *m_hints;
}

TDTagFilterViewController& TDCommandBarHost::tagFilterController() {
    if (!m_tagFilter) {
        m_tagFilter = std::make_unique<TDTagFilterViewController>();
        m_tagFilter->setTasksController(&m_tasks.tasksController());
        p_attachTitleFilterField(m_tagFilter->searchField());
    }
    return *m_tagFilter;
}

// A title-filter field sets the filter as it is typed in and starts out showing the one in force.
void TDCommandBarHost::p_attachTitleFilterField(QLineEdit* field) {
    TDTasksController& tasks = m_tasks.tasksController();
    // Escape hands the keyboard back to the tasks, to the outline or the cards, whichever is shown.
    if (auto* search = qobject_cast<TDDarkSearchField*>(field)) search->setInitialFocusWidget(&m_tasks);
    // `textEdited` fires only for the user's typing and not for `setText`, so `p_showTitleFilter`
    // writing the field never feeds back into the filter.
    connect(field, &QLineEdit::textEdited, &tasks, &TDTasksController::typeTitleFilterString);
    // The new field starts with the active filter string, or empty when no title filter is in
    // force.
    p_showTitleFilter(tasks.isFilteringByTitle() ? tasks.titleFilterString() : QString());
}

TDGotoViewController& TDCommandBarHost::gotoViewController() {
    if (!m_gotoView) {
        m_gotoView = std::make_unique<TDGotoViewController>(m_model.gotoController(m_gotoWindow));
        m_gotoView->setTasksController(&m_tasks.tasksController());
    }
    return *m_gotoView;
}

// Goto breaks out to the shared return, which also catches any value outside the listed kinds.
TDCommandViewController& TDCommandBarHost::p_commandController(TDCommandKind kind) {
    switch (kind) {
        case TDCommandKind::Hints:
            return hintsCommandViewController();
        case TDCommandKind::TagFilter:
            return tagFilterController();
        case TDCommandKind::Goto:
            break;
    }
    return gotoViewController();
}

void TDCommandBarHost::p_commandWillShow(TDCommandKind kind) {
    // Called for its side effect: the controller exists before its command shows.
    p_commandController(kind);
    if (kind == TDCommandKind::Hints) p_showHintsForFocus();
}

void TDCommandBarHost::p_modeChanged() {
    // Go-to lies on a light strip: its divider is lighter.
    const bool light = m_state.isGotoOpen();
    // The divider is 0.65 grey while go-to is open and the constructor's 0.3 grey otherwise.
    m_split->setDividerColor(light ? QColor::fromRgbF(0.65, 0.65, 0.65) : QColor::fromRgbF(0.3, 0.3, 0.3));
}

bool TDCommandBarHost::p_animates(bool animated) const {
    // A hidden window never animates; its moves happen immediately.
    return animated && m_window.isVisible();
}

void TDCommandBarHost::showCommand(TDCommandKind kind) {
    TDCommandViewController& controller = p_commandController(kind);
    // `shown` is read before `setCommandController` replaces the stack, so it tells whether this
    // controller was already on top.
    const bool shown = m_view->topCommandController() == &controller;
    m_view->setCommandController(&controller);
    // A closed bar tells the view once it has opened.
    if (!shown && m_state.isOpen()) controller.viewDidMoveToSuperview();
}

void TDCommandBarHost::slideInCommand(TDCommandKind kind, TDCommandSlide from, bool push, bool animated) {
    m_view->transitionToCommand(&p_commandController(kind), from, push, p_animates(animated));
}

void TDCommandBarHost::slideBackTo(TDCommandKind uncovered, bool animated) {
    Q_UNUSED(uncovered)
    m_view->transitionBack(p_animates(animated));
}

void TDCommandBarHost::openBar(bool animated) {
    // In blocking mode `openSubview` returns after the slide. Only then does the state hear that
    // the animation stopped and the top controller learn that its view is in the bar.
    const auto mode = p_animates(animated) ? TDSplitViewAnimation::Blocking : TDSplitViewAnimation::Immediate;
    m_split->openSubview(1, TDSplitViewEdge::MaxY, mode, TDCommandBarState::kBarHeight);
    m_state.animationDidStop();
    if (TDCommandViewController* top = m_view->topCommandController()) top->viewDidMoveToSuperview();
}

void TDCommandBarHost::closeBar(bool animated) {
    const auto mode = p_animates(animated) ? TDSplitViewAnimation::Blocking : TDSplitViewAnimation::Immediate;
    // Collapsing happens only if the bar is open, but the commands are always removed, so the
    // stack ends empty either way.
    if (m_split->isSubviewOpen(1)) m_split->closeSubview(1, TDSplitViewEdge::MaxY, mode);
    m_view->removeAllCommands();
    m_state.animationDidStop();
}

void TDCommandBarHost::focusInitialFirstResponder() {
    m_window.makeFirstResponder(&m_tasks.tasksView());
}

// --- The pane's divider

bool TDCommandBarHost::canCollapseSubview(TDSplitView& splitView, int index) {
    // Only the bar (subview 1) can collapse; the task list never can.
    Q_UNUSED(splitView)
    return index == 1;
}

// The divider may sit no higher than the bar's shown view allows. For example, with a split height
// of 500, a shown view of 38 and a divider of 1, the divider stays at 461 or below.
int TDCommandBarHost::constrainMinCoordinate(TDSplitView& splitView, int proposed, int dividerIndex) {
    Q_UNUSED(dividerIndex)
    // The bar is never taller than what it shows.
    return qMax(proposed, splitView.height() - m_view->proposedMaxHeight() - splitView.dividerThickness());
}

int TDCommandBarHost::constrainMaxCoordinate(TDSplitView& splitView, int proposed, int dividerIndex) {
    // The divider stays at least `kBarHeight` above the bottom, so an open bar is never dragged
    // shorter than that.
    Q_UNUSED(dividerIndex)
    return qMin(proposed, splitView.height() - TDCommandBarState::kBarHeight);
}

// Dragging the bar shut records `hideShortcutsView` as true and closes the bar through its state.
void TDCommandBarHost::didCloseSubviewAfterCollapsing(TDSplitView& splitView, int index) {
    Q_UNUSED(splitView)
    Q_UNUSED(index)
    platform::UserDefaults::standard().setValue(QStringLiteral("hideShortcutsView"), true);
    m_state.closeCommandBar();
}

// Closing goes through the state, which then calls `closeBar`.
void TDCommandBarHost::dividerDoubleClicked(TDSplitView& splitView, int dividerIndex) {
    Q_UNUSED(splitView)
    Q_UNUSED(dividerIndex)
    m_state.closeCommandBar();
}

void TDCommandBarHost::didResize(TDSplitView& splitView, const QSize& oldSize) {
    Q_UNUSED(oldSize)
    // A short window keeps an open bar to half the room above the status bar.
    if (m_state.barState() != TDCommandBarState::BarState::Open) return;
    // `setSizes` is called only when the bar's length differs from the clamped height. The task
    // list gets the rest less the divider, never below 0.
    const int bar = TDCommandBarState::clampedHeight(TDCommandBarState::kBarHeight, splitView.height());
    if (splitView.subviewLength(1) != bar)
        splitView.setSizes({qMax(0, splitView.height() - bar - splitView.dividerThickness()), bar});
}

// --- The title filter and the hints

void TDCommandBarHost::filterByTitle() {
    // Go-to gives way first: the bar it covered, if any, takes the filter.
    if (m_state.isGotoOpen()) m_state.closeGoto(false);
    // If neither submenu with a title field is open, the tag filter opens. Focus moves only if a
    // field is found, which also needs that controller to have been made.
    if (!m_state.isTaskSubmenuOpen() && !m_state.isTagFilterOpen()) m_state.openTagFilter();
    if (QLineEdit* field = p_titleFilterField()) m_window.makeFirstResponder(field);
}

void TDCommandBarHost::p_showTitleFilter(const QString& text) {
    // Only fields already made are updated. The inequality check leaves a field alone when it
    // already shows the text, such as when the change came from typing in it, so its cursor is
    // kept.
    for (QLineEdit* field :
         {m_hints ? m_hints->searchField() : nullptr, m_tagFilter ? m_tagFilter->searchField() : nullptr})
        if (field && field->text() != text) field->setText(text);
}

QLineEdit* TDCommandBarHost::p_titleFilterField() const {
    // The hints field wins when the task submenu is open; otherwise the tag filter's field is used
    // when that is open.
    if (m_state.isTaskSubmenuOpen() && m_hints) return m_hints->searchField();
    if (m_state.isTagFilterOpen() && m_tagFilter) return m_tagFilter->searchField();
    return nullptr;
}

bool TDCommandBarHost::isTitleFilterFieldFirstResponder() const {
    const QLineEdit* field = p_titleFilterField();
    // True only when the focus widget is that very field; false when no field applies.
    return field && QApplication::focusWidget() == field;
}

void TDCommandBarHost::responderChanged(QWidget* responder) {
    TDGotoController* gotoController = m_model.gotoControllerIfMade();
    // `gotoControllerIfMade` avoids making a controller just to check. The keyboard returning to
    // the tasks view while go-to is open ends go-to as done.
    if (gotoController && m_state.isGotoOpen() && responder == &m_tasks.tasksView()) gotoController->done();
    if (m_state.isTaskSubmenuOpen()) p_showHintsForFocus();
}

void TDCommandBarHost::p_showHintsForFocus() {
    // Before the hints controller exists there is no strip to update.
    if (!m_hints) return;
    const QWidget* focus = QApplication::focusWidget();
    TDEditingFocus editing;
    // The focus is described by the widget type that has it (note or title editor), the edited
    // column and whether that cell reads typed text; `TDHintsStripForEditing` picks the strip from
    // this.
    editing.note = qobject_cast<const TDNotesTextView*>(focus) != nullptr;
    editing.title = qobject_cast<const TDTaskTitleTextView*>(focus) != nullptr;
    editing.editedColumn = m_tasks.tasksView().editedColumn();
    editing.readsText = m_tasks.tasksView().editing().editedCellReadsText();
    // Each strip kind maps to exactly one show method on the hints controller.
    switch (TDHintsStripForEditing(editing)) {
        case TDHintsStrip::NoteHelp:
            m_hints->showNoteHelp();
            break;
        case TDHintsStrip::TitleHelp:
            m_hints->showTitleHelp();
            break;
        case TDHintsStrip::DateHelp:
            m_hints->showDateHelp();
            break;
        case TDHintsStrip::EstimateHelp:
            m_hints->showEstimateHelp();
            break;
        case TDHintsStrip::UnreadDateHelp:
            m_hints->showUnreadDateHelp();
            break;
        case TDHintsStrip::UnreadEstimateHelp:
            m_hints->showUnreadEstimateHelp();
            break;
        case TDHintsStrip::MainButtons:
            m_hints->showMainButtons();
            break;
    }
}
