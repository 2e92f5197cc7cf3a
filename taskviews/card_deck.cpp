/*
 * Keeps the card view's one task in step with a tasks controller. Two enumerators over the
 * controller's rows, one forward and one reverse, give the order for the next and previous card,
 * wrapping at the ends and, in actions-only mode, passing over tasks that are not actions.
 * Commands change the card through setTask, which ends any edit, sets or announces the
 * controller's selection and emits taskChanged; the count and the empty-list message come from
 * setNumberOfCards. The controller's row and summary signals and the outline's selection come back
 * in through p_countDidChange and p_selectionDidChange, which m_ignoreNotification mutes while the
 * deck sets the selection itself. Row, state and column questions go to the outline when there is
 * one.
 */
#include "taskviews/card_deck.h"

#include "model/group.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "taskviews/task_feedback.h"
#include "taskviews/tasks_controller.h"

#include <Qt>

namespace {

// Rows without a task are passed over; nullptr when no row has one.
TDTask* firstTask(const QList<TDTaskRowItem>& items) {
    for (const TDTaskRowItem& item : items)
        if (TDTask* task = item.task()) return task;
    return nullptr;
}

}  // namespace

TDCardDeck::TDCardDeck(TDTasksController& controller, TDTaskPresentation* outline, QObject* parent)
    : QObject(parent),
      m_controller(controller),
      m_outline(outline),
      m_forward(&controller, false),
      m_reverse(&controller, true) {
    // The count follows every change of the rows; the selection follows only what the deck is told.
    connect(&m_controller, &TDTasksController::rowsReloaded, this, &TDCardDeck::p_countDidChange);
    connect(&m_controller, &TDTasksController::statusBarSummaryChanged, this, &TDCardDeck::p_countDidChange);
}

TDCardDeck::~TDCardDeck() = default;

bool TDCardDeck::isActionsOnly() const {
    // Read on each call, so a change of the setting shows at the next count or step without the
    // deck being told.
    return platform::UserDefaults::standard().boolean(QStringLiteral("showActionsOnlyInCardView"));
}

TDTask* TDCardDeck::task() const {
    // m_task is kept after its task is deleted; callers get nullptr then, while m_task still lets
    // setTask tell the two apart.
    return m_task && !m_task->isDeleted() ? m_task : nullptr;
}

void TDCardDeck::setGroup(TDGroup* group) {
    // Same group: no recount, and the card stays.
    if (group == m_group) return;
    m_group = group;
    if (!group) {
        // With no group the card is cleared without the controller's selection being set.
        setTask(nullptr, false);
        return;
    }
    p_updateNumberOfCards();
    // The card starts at the outline's first selected task when it may be a card; otherwise at
    // nextTask(), which starts after the old card or, when that is not among the rows, at the
    // first row.
    TDTask* selected = m_outline ? firstTask(m_outline->selectedItems()) : nullptr;
    if (selected && (!isActionsOnly() || selected->isAction()))
        setTask(selected);
    else
        setTask(nextTask());
    if (m_view) m_view->redisplay();
}

void TDCardDeck::setTask(TDTask* task, bool changeSelection) {
    // Setting the same deleted task again does not return here, so the selection is refreshed and
    // taskChanged fires.
    if (task == m_task && (!task || !task->isDeleted())) return;
    // The person's moves end the card's editing first; anything else that changes the card under an
    // editor ends it here, while the card's task is still the selection its fields write to.
    if (m_view && m_view->isEditing()) {
        // The registry object lives until the end of this block, so it spans the endEditing call.
        const TDEditorRegistry::ProgramEnd programEnds(m_controller.libraryManager().editorRegistry());
        m_view->endEditing();
    }
    m_task = task;
    if (changeSelection) {
        // Muted so p_countDidChange and p_selectionDidChange do not react to the selection the
        // deck sets itself.
        m_ignoreNotification = true;
        m_controller.setSelection(task ? QList<TDTask*>{task} : QList<TDTask*>{});
        m_ignoreNotification = false;
    } else {
        // The card is the selection while cards show: whoever follows the selection hears of it.
        m_controller.shownSelectionDidChange();
    }
    Q_EMIT taskChanged();
}

void TDCardDeck::setNumberOfCards(qint64 count) {
    // Taken before the store, so numberOfCardsChanged fires only on a real change, while the
    // message is worked out on every call.
    const bool changed = count != m_numberOfCards;
    m_numberOfCards = count;
    QString message;
    // A message only for an empty deck with a group and an open library; the first case that holds
    // wins: title filter, then tags, then whether a task can be added. Where none holds, the
    // message stays null.
    if (count == 0 && m_group && m_controller.library()) {
        setTask(nullptr);
        if (m_controller.isFilteringByTitle())
            message = tr("No matching tasks found.");
        else if (!m_controller.filterTags().isEmpty())
            message = tr("There are no tasks that match the filter criteria.");
        else if (m_controller.canAddTask())
            message = tr("You don't have any tasks here. Hit \u201creturn\u201d to create one.");
    }
    // The signal fires only when the text differs; a null message set again stays quiet.
    if (message != m_message) {
        m_message = message;
        Q_EMIT instructionMessageChanged(message);
    }
    if (changed) Q_EMIT numberOfCardsChanged(count);
}

int TDCardDeck::stackCount() const {
    // Count minus one, clamped to 0..4: 1 card gives 0, 3 give 2, 10 give 4, and 0 cards give 0
    // rather than -1.
    return int(std::clamp<qint64>(m_numberOfCards - 1, 0, 4));
}

void TDCardDeck::p_updateNumberOfCards() {
    // Outside actions-only mode the controller's task count is used as it is; in it the rows are
    // walked and only actions are counted.
    if (!isActionsOnly()) {
        setNumberOfCards(m_controller.numberOfTasks());
        return;
    }
    // Open tasks with subtasks get no card of their own.
    qint64 actions = 0;
    // A separate enumerator, so the deck's own walks are not moved.
    TDTasksViewTaskEnumerator walk(&m_controller);
    while (TDTask* task = walk.nextObject())
        if (task->isAction()) ++actions;
    setNumberOfCards(actions);
}

// ---------------------------------------------------------------------------------------------------
// The order

// The next task of the walk, from the first row again after the last; nullptr when there is none.
TDTask* TDCardDeck::p_helper(TDTasksViewTaskEnumerator& walk, bool actionsOnly) {
    // One round over the rows at most: a list without a suitable task answers nullptr.
    for (int restarts = 0; restarts < 2;) {
        TDTask* task = walk.nextObject();
        // End of the rows: back to the first. The second end stops the search, so rows A, B, C
        // walked from after B with nothing suitable go C, end, A, B, C, end, then nullptr.
        if (!task) {
            walk.reset();
            ++restarts;
            continue;
        }
        // In actions-only mode non-actions are passed over; otherwise the first task found is
        // returned.
        if (!actionsOnly || task->isAction()) return task;
    }
    return nullptr;
}

TDTask* TDCardDeck::p_find(TDTasksViewTaskEnumerator& walk, TDTask* shown, bool actionsOnly) {
    // Reset, then run up to the shown task, so the search starts just after it in this walk's
    // direction.
    walk.reset();
    // With no shown task nothing is passed over: the search starts at the walk's first row.
    if (shown)
        while (walk.nextObject())
            if (walk.currentObject() == shown) break;
    // Not found: the walk has ended and starts again from the top.
    return p_helper(walk, actionsOnly);
}

TDTask* TDCardDeck::nextTask() {
    // No cards: nullptr at once, without a walk.
    if (m_numberOfCards == 0) return nullptr;
    // The walk wraps, so with one card this returns the shown task itself.
    return p_find(m_forward, task(), isActionsOnly());
}

TDTask* TDCardDeck::previousTask() {
    if (m_numberOfCards == 0) return nullptr;
    return p_find(m_reverse, task(), isActionsOnly());
}

TDTask* TDCardDeck::nextIncompleteTask() {
    // Fewer than two cards: no other task to move to.
    if (m_numberOfCards < 2) return nullptr;
    // Open actions only, whatever the user's setting.
    return p_find(m_forward, task(), true);
}

TDTask* TDCardDeck::previousIncompleteTask() {
    if (m_numberOfCards < 2) return nullptr;
    return p_find(m_reverse, task(), true);
}

// ---------------------------------------------------------------------------------------------------
// Commands

void TDCardDeck::p_beep() {
    // The controller's feedback beeps when it has one; otherwise the plain beep.
    if (TDTaskFeedback* feedback = m_controller.feedback())
        feedback->beep();
    else
        playBeep();
}

void TDCardDeck::nextCard() {
    // The snapshot is taken before editing ends and the task changes, so it pictures the card as
    // it stood.
    const bool animated = p_animated();
    if (animated) m_view->takeSnapshot();
    if (m_view) m_view->endEditing();
    TDTask* next = nextTask();
    // next equal to the shown task means the walk wrapped back to it: nothing else to flip to.
    if (!next || next == task()) {
        p_beep();
        return;
    }
    setTask(next);
    if (animated) m_view->playEffect(TDCardDeckView::Effect::Next, false);
}

void TDCardDeck::stepCard(bool down) {
    if (m_view) m_view->endEditing();
    // Any task, even in actions-only mode: p_find is called directly because nextTask would apply
    // the setting.
    TDTask* next = m_numberOfCards == 0 ? nullptr : p_find(down ? m_forward : m_reverse, task(), false);
    if (!next || next == task()) {
        p_beep();
        return;
    }
    setTask(next);
}

void TDCardDeck::previousCard() {
    const bool animated = p_animated();
    if (m_view) m_view->endEditing();
    TDTask* previous = previousTask();
    if (!previous || previous == task()) {
        p_beep();
        return;
    }
    // The card shown stays in the picture while the previous one comes in over it.
    if (animated) m_view->takeSnapshot();
    setTask(previous);
    if (animated) m_view->playEffect(TDCardDeckView::Effect::Previous, false);
}

void TDCardDeck::dropCard() {
    const bool animated = p_animated();
    if (animated) m_view->takeSnapshot();
    if (m_view) m_view->endEditing();
    // The count drops before the next task is looked for; the dropped task is still the card, so
    // the search starts after it.
    if (m_numberOfCards > 0) setNumberOfCards(m_numberOfCards - 1);
    TDTask* next = nextTask();
    // last: no other task, so the card is cleared and the effect is told the last card dropped.
    const bool last = !next || next == task();
    setTask(last ? nullptr : next);
    if (animated) m_view->playEffect(TDCardDeckView::Effect::Drop, last);
}

void TDCardDeck::p_flipToNextOpenTask() {
    // No open actions: the card stays.
    if (m_controller.numberOfIncompleteActions() <= 0) return;
    // Onto the next open task, then one back, so the flip itself lands on it.
    setTask(nextIncompleteTask());
    // This runs only outside actions-only mode, so previousTask and nextCard step over every task:
    // the task before the open one, then a forward flip onto it.
    setTask(previousTask());
    nextCard();
}

bool TDCardDeck::validateToggle() const {
    // Allowed with no group; refused only in an archived group.
    return !m_group || !m_group->isArchived();
}

void TDCardDeck::toggleCompleted() {
    TDTask* shown = task();
    if (!shown) {
        p_beep();
        return;
    }
    // Read before the toggle: only a task that was open and is now completed moves the deck on;
    // reopening a completed task leaves the card where it is.
    const bool wasOpen = shown->isIncomplete();
    m_controller.toggleCompletionOfTasks({shown});
    if (!wasOpen || !shown->isCompleted()) return;
    if (isActionsOnly())
        dropCard();
    else
        p_flipToNextOpenTask();
}

void TDCardDeck::toggleCanceled() {
    TDTask* shown = task();
    if (!shown) {
        p_beep();
        return;
    }
    // A task that is not open, or an archived group: only the toggle, and the card stays.
    if (!shown->isIncomplete() || !validateToggle()) {
        m_controller.toggleCancellationOfTasks({shown});
        return;
    }
    if (isActionsOnly()) {
        // The card drops first; the command still acts on the task it showed.
        dropCard();
        m_controller.toggleCancellationOfTasks({shown});
        // When the drop left no card while the count is still above zero, the next task is put up.
        if (task() == nullptr && m_numberOfCards > 0) setTask(nextTask());
        return;
    }
    m_controller.toggleCancellationOfTasks({shown});
    p_flipToNextOpenTask();
}

void TDCardDeck::deleteCard() {
    TDTask* shown = task();
    if (!shown) {
        p_beep();
        return;
    }
    // The card drops before the deletion, so the next task is picked while the doomed one is still
    // in the walk.
    dropCard();
    m_controller.deleteTasks({shown});
    // A recount after the deletion, in place of dropCard's decrement.
    p_updateNumberOfCards();
    if (!task() && m_numberOfCards > 0) setTask(nextTask());
}

void TDCardDeck::insertNewline() {
    if (m_view) m_view->endEditing();
    m_controller.insertNewline(false);
}

TDCardDeck::KeyAction TDCardDeck::keyAction(int key, const QString& text, int modifiers) {
    // Only Shift, Control, Alt and Meta count; other bits such as the keypad flag are masked off,
    // so Enter on the keypad still inserts a newline.
    const int mods =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (mods == 0 || mods == Qt::ControlModifier))
        return KeyAction::InsertNewline;
    // Any other Control combination goes to the window, before the arrow and letter checks.
    if (mods & Qt::ControlModifier) return KeyAction::PassOn;
    if (key == Qt::Key_Space && mods == 0) return KeyAction::ToggleCompleted;
    if (key == Qt::Key_Left && mods == 0) return KeyAction::PreviousCard;
    if (key == Qt::Key_Right && mods == 0) return KeyAction::NextCard;
    if (key == Qt::Key_Down && mods == 0) return KeyAction::Down;
    if (key == Qt::Key_Up && mods == 0) return KeyAction::Up;
    // Bare h, j, k and l act here; with Shift, Alt or Meta (Control went above) they go on as
    // arrows, e.g. Shift+J gives PassOnAsArrow.
    const int arrow = arrowKeyForLetter(text);
    if (arrow == 0) return KeyAction::PassOn;
    if (mods != 0) return KeyAction::PassOnAsArrow;
    switch (arrow) {
        case Qt::Key_Left:
            return KeyAction::PreviousCard;
        case Qt::Key_Right:
            return KeyAction::NextCard;
        case Qt::Key_Down:
            return KeyAction::Down;
        // Only k is left here: arrowKeyForLetter answers 0 or one of the four keys.
        default:
            return KeyAction::Up;
    }
}

int TDCardDeck::arrowKeyForLetter(const QString& text) {
    // Only a single character counts; case is folded, so "J" also gives Key_Down.
    if (text.size() != 1) return 0;
    switch (text.at(0).toLower().unicode()) {
        case 'h':
            return Qt::Key_Left;
        case 'j':
            return Qt::Key_Down;
        case 'k':
            return Qt::Key_Up;
        case 'l':
            return Qt::Key_Right;
        default:
            return 0;
    }
}

bool TDCardDeck::performKeyAction(KeyAction action) {
    switch (action) {
        case KeyAction::InsertNewline:
            insertNewline();
            return true;
        case KeyAction::ToggleCompleted:
            // True even when the group is archived and nothing toggles, so the key is still taken.
            if (validateToggle()) toggleCompleted();
            return true;
        case KeyAction::PreviousCard:
            previousCard();
            return true;
        case KeyAction::NextCard:
            nextCard();
            return true;
        case KeyAction::Down:
        case KeyAction::Up:
            stepCard(action == KeyAction::Down);
            return true;
        // False for these, so the window handles the key.
        case KeyAction::PassOnAsArrow:
        case KeyAction::None:
        case KeyAction::PassOn:
            break;
    }
    return false;
}

void TDCardDeck::didUndoOrRedo() {
    // Recount first: undo may have added or removed rows.
    p_updateNumberOfCards();
    // No cards: the selection is cleared with notices muted; no card task: the next one; otherwise
    // the controller's selection is put back on the card's task.
    if (m_numberOfCards == 0) {
        m_ignoreNotification = true;
        m_controller.setSelection({});
        m_ignoreNotification = false;
    } else if (!task()) {
        setTask(nextTask());
    } else {
        m_ignoreNotification = true;
        m_controller.setSelection({task()});
        m_ignoreNotification = false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Following the outline

void TDCardDeck::p_countDidChange() {
    // Nothing while the deck sets the selection itself or shows no group.
    if (m_ignoreNotification || !m_group) return;
    // Go To's overlay keeps the count as it was until it closes; a task leaving the group does not wait.
    if (!m_drawsOverlay) p_updateNumberOfCards();
    // A card whose task left the group (filed into another list, moved by a sync) gives way to the
    // group's first card: the deck never shows a task the group does not.
    if (m_task && !p_isAmongCards(m_task)) setTask(nextTask());
}

// Moves m_forward; p_find resets it before each use.
bool TDCardDeck::p_isAmongCards(TDTask* task) {
    m_forward.reset();
    while (TDTask* shown = m_forward.nextObject())
        if (shown == task) return true;
    return false;
}

void TDCardDeck::p_selectionDidChange() {
    // Under the overlay the outline's selection moves but the card does not.
    if (m_ignoreNotification || m_drawsOverlay || !m_group) return;
    p_updateNumberOfCards();
    // With no cards the card is left as it is; setNumberOfCards clears it when there is a group
    // and a library.
    if (m_numberOfCards == 0) return;
    TDTask* selected = m_outline ? firstTask(m_outline->selectedItems()) : nullptr;
    if (selected && (!isActionsOnly() || selected->isAction()))
        setTask(selected, false);
    else
        setTask(nextTask(), false);
}

QList<TDTaskRowItem> TDCardDeck::selectedItems() const {
    // The card's task alone, or empty when there is none or it was deleted.
    if (TDTask* shown = task()) return {TDTaskRowItem::task(shown)};
    return {};
}

void TDCardDeck::selectItems(const QList<TDTaskRowItem>& items, bool makeVisible) {
    if (m_outline) m_outline->selectItems(items, makeVisible);
    // The outline takes the selection first; the card then follows it.
    p_selectionDidChange();
}

void TDCardDeck::deselectAll() {
    if (m_outline) m_outline->deselectAll();
}

qsizetype TDCardDeck::numberOfRealRows() const {
    return m_outline ? m_outline->numberOfRealRows() : 0;
}

bool TDCardDeck::isItemExpanded(const TDTaskRowItem& item) const {
    return m_outline && m_outline->isItemExpanded(item);
}

QVariant TDCardDeck::expandedState() const {
    return m_outline ? m_outline->expandedState() : QVariant();
}

void TDCardDeck::setExpandedState(const QVariant& state) {
    if (m_outline) m_outline->setExpandedState(state);
}

void TDCardDeck::clearAccumulatedExpandedState() {
    if (m_outline) m_outline->clearAccumulatedExpandedState();
}

QVariant TDCardDeck::scrollPositionState() const {
    return m_outline ? m_outline->scrollPositionState() : QVariant();
}

void TDCardDeck::setScrollPositionState(const QVariant& state) {
    if (m_outline) m_outline->setScrollPositionState(state);
}

QVariant TDCardDeck::selectionState() const {
    return m_outline ? m_outline->selectionState() : QVariant();
}

void TDCardDeck::setSelectionState(const QVariant& state) {
    if (m_outline) m_outline->setSelectionState(state);
    p_selectionDidChange();
}

void TDCardDeck::saveSelection() {
    if (m_outline) m_outline->saveSelection();
}

// After a reload the card keeps its task while that task still has a row (a task completed in
// actions-only mode stays until its card drops); otherwise it follows the outline.
void TDCardDeck::restoreSelection() {
    // Muted so the restored outline selection does not move the card before the count is up to
    // date.
    m_ignoreNotification = true;
    if (m_outline) m_outline->restoreSelection();
    m_ignoreNotification = false;
    if (!m_group) return;
    p_updateNumberOfCards();
    // The card's task still has a row: it stays.
    if (task() && p_isAmongCards(task())) return;
    p_selectionDidChange();
    // Under Go To's overlay the outline's selection does not move the card, yet a task that left the
    // group (filed elsewhere while the count stayed) still gives way to the group's first card.
    if (m_task && !p_isAmongCards(m_task)) setTask(nextTask());
}

int TDCardDeck::editedRow() const {
    // The card stands as row 0 and its title or note as column 2, so the controller sees one
    // edited cell.
    return m_view && m_view->isEditing() ? 0 : -1;
}

int TDCardDeck::editedColumn() const {
    return m_view && (m_view->isEditingTitle() || m_view->isEditingNote()) ? 2 : -1;
}

bool TDCardDeck::isEditingNote() const {
    return m_view && m_view->isEditingNote();
}

void TDCardDeck::finishEditing() {
    if (m_view && m_view->isEditing()) m_view->endEditing();
}

QVariant TDCardDeck::interruptEditing() {
    finishEditing();
    return {};
}

void TDCardDeck::setDrawsOverlay(bool drawsOverlay) {
    // catchUp only when the overlay closes: the recount held back while it was up is done then.
    const bool catchUp = m_drawsOverlay && !drawsOverlay;
    m_drawsOverlay = drawsOverlay;
    if (m_view) m_view->setDrawsOverlay(drawsOverlay);
    if (catchUp) p_countDidChange();
}

void TDCardDeck::moveSelection(SelectionMove move) {
    if (m_outline) m_outline->moveSelection(move);
}

void TDCardDeck::expandAll() {
    if (m_outline) m_outline->expandAll();
}

void TDCardDeck::redisplay() {
    if (m_view) m_view->redisplay();
}

QList<TDTaskRowItem> TDCardDeck::rowItems() const {
    return m_outline ? m_outline->rowItems() : QList<TDTaskRowItem>{};
}

bool TDCardDeck::isRowItemExpanded(const TDTaskRowItem& item) const {
    return m_outline && m_outline->isRowItemExpanded(item);
}

void TDCardDeck::expandRowItem(const TDTaskRowItem& item) {
    if (m_outline) m_outline->expandRowItem(item);
}

void TDCardDeck::editItem(const TDTaskRowItem& item, int, bool) {
    // The card moves to the item's task first, so the edit opens on it; the column and selectAll
    // are not used.
    if (item.task()) setTask(item.task());
    if (m_view) m_view->editTitle();
}

void TDCardDeck::editNote(const TDTaskRowItem& item) {
    if (item.task()) setTask(item.task());
    if (m_view) m_view->editNote();
}

void TDCardDeck::insertTextAtEndOfEditedText(const QString& text) {
    // The text goes to the end of the title whichever field is being edited.
    if (m_view) m_view->insertTextAtEndOfTitle(text);
}

bool TDCardDeck::isTaskColumnHidden(int column) const {
    return m_outline && m_outline->isTaskColumnHidden(column);
}

void TDCardDeck::setTaskColumnHidden(int column, bool hidden) {
    if (m_outline) m_outline->setTaskColumnHidden(column, hidden);
}
