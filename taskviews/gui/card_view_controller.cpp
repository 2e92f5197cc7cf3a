/*
 * Keeps one card view in step with its task and writes what is typed on the card back to the
 * library. The constructor makes this object the title editor's delegate, filters the keys of the
 * notes view and the three info fields, and hands reading and writing of start, due and estimate
 * to a TDTaskInfoViewController. setTask and p_refresh push the task's values into the controls,
 * while the p_commit methods push typed text back, each writing only when the text differs from
 * what is stored. Whether any of the card's editors has its window's keyboard decides isEditing,
 * and that in turn decides whether an edit lease on the task's uid is held in the library's editor
 * registry. Library change notifications and application focus changes feed back into refreshing
 * and into the lease.
 */
#include "taskviews/gui/card_view_controller.h"

#include "foundation/utilities.h"
#include "model/library_notifications.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/card_facts.h"
#include "taskviews/gui/card_view.h"
#include "taskviews/gui/notes_editor.h"
#include "taskviews/gui/priority_box_cell.h"
#include "taskviews/gui/recurrence_edit_view.h"
#include "taskviews/gui/task_info_text_field.h"
#include "taskviews/notes_comparison.h"
#include "taskviews/tag_completion_keys.h"
#include "taskviews/task_cell_values.h"
#include "taskviews/task_info_controller.h"
#include "taskviews/task_row_facts.h"
#include "taskviews/task_spoken_text.h"
#include "taskviews/task_title_styling.h"
#include "taskviews/tasks_controller.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

#include <cmath>

namespace {

using Field = TDTaskInfoViewController::Field;

// Maps a card field index to the info controller's field; any index other than StartField or
// DueField, FieldCount included, falls to Estimate.
Field infoField(int field) {
    return field == TDCardView::StartField ? Field::StartDate
           : field == TDCardView::DueField ? Field::DueDate
                                           : Field::Estimate;
}

// The font of the first format run of the big title styled for an empty row; when that styling
// yields no runs, a default QFont is used.
QFont bigTitleFont() {
    const TDStyledTitle styled = TDBigAttributedTitle(TDTaskRowFacts());
    return styled.formats.isEmpty() ? QFont() : styled.formats.first().format.font();
}

}  // namespace

// The card view gets the same parent widget as this controller, so it is deleted with that widget;
// the info controller is owned here through m_fields.
TDCardController::TDCardController(TDTasksController& tasksController, QWidget* parent)
    : QObject(parent),
      m_tasksController(tasksController),
      m_registry(tasksController.libraryManager().editorRegistry()),
      m_view(new TDCardView(tasksController, parent)),
      m_fields(std::make_unique<TDTaskInfoViewController>(tasksController)) {
    TDTaskTitleTextView* title = m_view->titleField();
    title->setDelegate(this);
    title->setFont(bigTitleFont());
    // Until any text is measured, the title is given one line of the big font plus padding.
    m_view->setTitleHeight(p_baseTitleHeight());
    // A resize remeasures the title only while a live task is shown; a card without one keeps its
    // last title height.
    connect(m_view, &TDCardView::resized, this, [this] {
        if (task()) heightOfTitleFieldChanged();
    });
    // The filter on the notes view is what gives eventFilter its Escape, Tab and Backtab handling
    // there.
    m_view->notesTextView()->installEventFilter(this);
    connect(m_view->notesTextView(), &TDNotesTextView::editingFinished, this,
            &TDCardController::p_commitNotes);
    // For each of the three fields: filter its keys, commit on editingFinished, and, when it is a
    // TDInspectorTextField, wire its text check, completion and recurrence toggle.
    for (int field = 0; field < TDCardView::FieldCount; ++field) {
        QLineEdit* edit = m_view->field(TDCardView::Field(field));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::editingFinished, this, [this, field] { p_commitField(field); });
        auto* balloonField = qobject_cast<TDInspectorTextField*>(edit);
        if (!balloonField) continue;
        // The field accepts words only when the info controller can read them for that field, for
        // example a date for StartField or a duration for EstimateField.
        balloonField->setTextCheck(
            [this, field](const QString& text) { return m_fields->readsText(infoField(field), text); });
        connect(balloonField, &TDInspectorTextField::completionFinished, this,
                [this, field, edit](const QVariant& value) {
                    // A slider's seconds are stored as they are, not read back from their words.
                    if (field == TDCardView::EstimateField && task()) {
                        m_fields->setEstimatedTime(value.toDouble());
                        edit->setText(m_fields->value(infoField(field)).text);
                    }
                    // Handing the keyboard back to the card view takes it from the field, so the
                    // field's editing ends after a completion whether or not a value was stored.
                    m_view->setFocus();
                });
        // The recurrence editor opens only when the field has a date panel to hang from.
        connect(balloonField, &TDInspectorTextField::recurrenceToggled, this, [this, balloonField] {
            if (balloonField->datePanel())
                TDRecurrenceEditView::showInBalloon(*balloonField->datePanel(), m_tasksController);
        });
    }
    // Each change reported by the info controller refills the fields; p_showFields leaves the one
    // being typed in alone.
    connect(m_fields.get(), &TDTaskInfoViewController::changed, this, &TDCardController::p_showFields);
    // A priority picked from the card's button is assigned through the tasks controller, then the
    // card refreshes to show it; with no live task the choice is dropped.
    connect(m_view->priorityPopUpButton(), &TDPriorityButton::priorityChosen, this, [this](qint64 priority) {
        if (!task()) return;
        m_tasksController.assignPriority(priority);
        p_refresh();
    });
    // The card follows the library's changes: the outline's edits, undo and redo.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, TDLibraryMOCDidChangeNotification, nullptr,
        [this](const platform::Notification&) { p_refresh(); });
    // The registration returned here is kept in m_registration for the controller's lifetime.
    m_registration = m_registry.registerEditor(this);
    // On every focus change in the application the lease is brought up to date; `old` lying inside
    // the card tells p_updateLease the keyboard was on the card until now.
    connect(qApp, &QApplication::focusChanged, this,
            [this](const QWidget* old, const QWidget*) { p_updateLease(old && m_view->isAncestorOf(old)); });
}

// The observer's callback captures this, so it is removed before the controller is gone.
TDCardController::~TDCardController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// A deleted task reads as none here, while m_task keeps pointing to it until p_refresh clears it
// through setTask(nullptr).
TDTask* TDCardController::task() const {
    return m_task && !m_task->isDeleted() ? m_task : nullptr;
}

void TDCardController::setTask(TDTask* task) {
    // Setting the task already shown only refreshes, leaving any edit under way where it is.
    if (task == m_task) {
        p_refresh();
        return;
    }
    // An editor never goes on to another card: what was typed stays with its own task.
    if (isEditing()) {
        const TDEditorRegistry::ProgramEnd programEnds(m_registry);
        endEditing();
    }
    // A task completed on the card leaves the deck at once: its box turns before the next task comes.
    if (TDTask* leaving = this->task(); leaving && leaving == m_refreshedTask) p_showCheckbox(leaving);
    m_task = task;
    m_view->setTask(task);
    // With the new task set, the lease follows it: released when nothing on the card has the
    // keyboard, or moved to the new task's uid.
    p_updateLease();
    m_view->setControlsVisible(task != nullptr);
    // Title and notes are shown here whatever has the keyboard, since p_refresh below skips any
    // editor that has it.
    if (task) {
        p_showTitle();
        p_showNotes();
    }
    p_refresh();
}

void TDCardController::p_refresh() {
    TDTask* shown = task();
    // A task deleted since it was set clears the card through setTask(nullptr); that call's own
    // refresh finds m_task null and returns, so it does not recurse.
    if (!shown) {
        if (m_task) setTask(nullptr);
        return;
    }
    p_showCheckbox(shown);
    m_view->priorityPopUpButton()->setPriority(shown->priority());
    // The count is the size of the task's "subtasks" objects; three subtasks give a count of 3 and
    // the label the display string for 3.
    setSubtaskCount(quint64(shown->objects(QStringLiteral("subtasks")).size()));
    // Screen readers read the card as the outline's row: the state in words, the priority by name;
    // told again only when it changed.
    const QString state =
        TDSpokenTaskState(TDTaskRowFacts::fromTask(shown), {qsizetype(subtaskCount()), false, false});
    if (m_view->titleField()->accessibleDescription() != state)
        m_view->titleField()->setAccessibleDescription(state);
    const QString priority = TDSpokenPriority(shown->priority());
    if (m_view->priorityPopUpButton()->accessibleName() != priority)
        m_view->priorityPopUpButton()->setAccessibleName(priority);
    // An editor with the keyboard keeps what is being typed; only idle title and notes are
    // refilled from the task.
    if (!isEditingTitle()) p_showTitle();
    if (!isEditingNote()) p_showNotes();
    m_fields->reload();
    m_view->update();
}

void TDCardController::p_showCheckbox(const TDTask* shown) {
    TDCardCheckbox* checkbox = m_view->checkboxButton();
    // Read before the update so a turn of the box can be told.
    const bool wasCompleted = checkbox->isCompleted();
    checkbox->setState(shown->checkboxState(), shown->isRecurring());
    // Another task on the card is told by the card's description; only this one's box turning is news.
    if (shown == m_refreshedTask && checkbox->isCompleted() != wasCompleted)
        checkbox->announceCheckedChange();
    // Remembered so the next call can tell a turn of this same task's box from a switch to another
    // task.
    m_refreshedTask = shown;
}

void TDCardController::p_showTitle() {
    TDTask* shown = task();
    TDTaskTitleTextView* title = m_view->titleField();
    const QString text = shown ? shown->title() : QString();
    // The editor is reset only when its text differs from the task's, so an unchanged title keeps
    // its caret and selection.
    if (title->editedText() != text) title->setEditedText(text);
    // Restyling and remeasuring follow each show, since the styled runs and the number of lines
    // depend on the text.
    restyle(title);
    heightOfTitleFieldChanged();
}

void TDCardController::p_showNotes() {
    TDTask* shown = task();
    // With no live task the notes view is given nullptr.
    m_view->notesTextView()->setAttributedString(shown ? shown->attributedNotes().get() : nullptr);
}

void TDCardController::p_showFields() {
    for (int field = 0; field < TDCardView::FieldCount; ++field) {
        QLineEdit* edit = m_view->field(TDCardView::Field(field));
        // A focused field is skipped, so a change elsewhere does not overwrite what is being typed
        // in it.
        if (edit->hasFocus()) continue;
        const TDTaskInfoViewController::FieldValue value = m_fields->value(infoField(field));
        edit->setText(value.text);
        // An empty value shows "None" as a placeholder in its place.
        edit->setPlaceholderText(value.text.isEmpty() ? tr("None") : QString());
        edit->setReadOnly(!value.editable);
    }
}

void TDCardController::p_commitField(int field) {
    QLineEdit* edit = m_view->field(TDCardView::Field(field));
    // Read-only fields, and a card with no live task, store nothing.
    if (!task() || edit->isReadOnly()) return;
    const TDTaskInfoViewController::FieldValue shown = m_fields->value(infoField(field));
    // Unchanged words write nothing. Words that differ are written; if setText refuses them, the
    // shown value comes back, with a beep only when the words do not read at all. Example: "soon"
    // typed in Due fails to read, so there is a beep and the old date returns.
    if (edit->text() != shown.text && !m_fields->setText(infoField(field), edit->text())) {
        // Words that are no date or duration keep the stored value; the beep says they were not taken.
        if (!m_fields->readsText(infoField(field), edit->text())) playBeep();
        edit->setText(shown.text);
        return;
    }
    // The typed words come back as the stored value reads.
    edit->setText(m_fields->value(infoField(field)).text);
}

void TDCardController::setSubtaskCount(quint64 count) {
    m_subtaskCount = count;
    m_view->subtaskCountLabel()->setText(subtaskCountDisplayString());
}

QString TDCardController::subtaskCountDisplayString() const {
    return TDCardSubtaskCountDisplayString(m_subtaskCount);
}

// An editor counts as having the keyboard while it is visible and its window's focus widget,
// whether or not that window is active.
bool TDCardController::p_hasKeyboard(const QWidget* editor) const {
    return editor->isVisible() && editor == editor->window()->focusWidget();
}

bool TDCardController::isEditingTitle() const {
    return p_hasKeyboard(m_view->titleField());
}

bool TDCardController::isEditingNote() const {
    return p_hasKeyboard(m_view->notesTextView());
}

bool TDCardController::isEditingStartDate() const {
    return p_hasKeyboard(m_view->field(TDCardView::StartField));
}

bool TDCardController::isEditingDueDate() const {
    return p_hasKeyboard(m_view->field(TDCardView::DueField));
}

bool TDCardController::isEditingEstimate() const {
    return p_hasKeyboard(m_view->field(TDCardView::EstimateField));
}

bool TDCardController::isEditing() const {
    return isEditingTitle() || isEditingNote() || isEditingStartDate() || isEditingDueDate() ||
           isEditingEstimate();
}

void TDCardController::editTitle() {
    if (!task()) return;
    TDTaskTitleTextView* title = m_view->titleField();
    title->setFocus(Qt::OtherFocusReason);
    // Selecting the whole title lets typing replace it.
    title->selectAll();
    // A window that is not active tells nobody of its focus.
    p_updateLease();
}

void TDCardController::editNote() {
    if (!task()) return;
    TDNotesTextView* notes = m_view->notesTextView();
    notes->setFocus(Qt::OtherFocusReason);
    notes->moveCursor(QTextCursor::End);
    p_updateLease();
}

void TDCardController::endEditing() {
    // Read before the commits, since editingEnded's receiver moves the focus to the deck view.
    const QWidget* focused = QApplication::focusWidget();
    const bool typing = focused && m_view->isAncestorOf(focused);
    // Written here, not only as the focus leaves: a window that is not active moves no focus.
    if (isEditingTitle()) p_commitTitle();
    if (isEditingNote()) p_commitNotes();
    // Only a field that has the keyboard is committed; the others hold the stored values already.
    for (int field = 0; field < TDCardView::FieldCount; ++field)
        if (p_hasKeyboard(m_view->field(TDCardView::Field(field)))) p_commitField(field);
    Q_EMIT editingEnded();
    // The lease is then released, since the card no longer has the keyboard, passing on whether it
    // had it.
    p_updateLease(typing);
}

// A save asks: the person did not end the editing, so the keys they type on are held.
bool TDCardController::commitEditing() {
    // The save goes ahead in every case: this returns true after ending any edit.
    if (isEditing()) endEditing();
    return true;
}

// A save nobody at the keyboard asked for: the title and note typed so far are stored, and a date or
// estimate that reads; the field being typed in keeps its words and its caret.
void TDCardController::writeEditing() {
    if (isEditingTitle()) p_commitTitle();
    if (isEditingNote()) p_commitNotes();
    TDTask* shown = task();
    // The loop does nothing without a live task; a field whose words do not read keeps them
    // unstored.
    for (int field = 0; field < TDCardView::FieldCount && shown; ++field) {
        const QLineEdit* edit = m_view->field(TDCardView::Field(field));
        if (!p_hasKeyboard(edit) || edit->isReadOnly()) continue;
        if (m_fields->readsText(infoField(field), edit->text()) &&
            edit->text() != m_fields->value(infoField(field)).text)
            m_fields->setText(infoField(field), edit->text());
    }
}

void TDCardController::p_updateLease(bool hadKeyboard) {
    // A lease is held only while an editor has the keyboard and the task is live. A new one is
    // taken only when the uid differs, so repeated calls for the same task keep the one lease.
    const TDTask* shown = isEditing() ? task() : nullptr;
    if (!shown)
        m_lease.release(hadKeyboard);
    else if (m_lease.uid() != shown->uid())
        m_lease = m_registry.lease(shown->uid());
}

void TDCardController::insertTextAtEndOfTitle(const QString& text) {
    // editTitle selects the whole title; moving to the end drops that selection, so the text is
    // appended rather than replacing the title.
    editTitle();
    TDTaskTitleTextView* title = m_view->titleField();
    title->moveCursor(QTextCursor::End);
    title->insertPlainText(text);
}

int TDCardController::p_baseTitleHeight() const {
    // One line of the title font plus 10 pixels of padding; a line spacing of 17 gives 27.
    return QFontMetrics(m_view->titleField()->font()).lineSpacing() + 10;
}

void TDCardController::heightOfTitleFieldChanged() {
    const int base = p_baseTitleHeight();
    // Measured at the field's own width: its viewport may not have its new size yet.
    QTextDocument* text = m_view->titleField()->document();
    // The document is laid out at the field's width so its height counts the wrapped lines.
    text->setTextWidth(m_view->titleField()->width());
    // The document's height rounded up plus 6 pixels; 40.2 gives 47, which TDCardTitleHeight then
    // holds between one and three lines of `base`.
    const int needed = int(std::ceil(text->size().height())) + 6;
    m_view->setTitleHeight(int(TDCardTitleHeight(needed, base)));
}

void TDCardController::p_commitNotes() {
    TDTask* shown = task();
    if (!shown) return;
    // The view's notes come back as a new document owned here and freed at the end of the call.
    const std::unique_ptr<QTextDocument> edited = m_view->notesTextView()->attributedString();
    // Unchanged notes write nothing, so no undo step is named.
    if (!TDNotesDiffer(shown->attributedNotes().get(), edited.get())) return;
    shown->setAttributedNotes(edited.get());
    // The undo step is named only when the tasks controller has an undo manager.
    if (platform::UndoManager* undo = m_tasksController.undoManager()) undo->setActionName(tr("Edit Note"));
}

void TDCardController::p_commitTitle() {
    TDTask* shown = task();
    // m_committing stops a nested call while the title is being written.
    if (!shown || m_committing) return;
    m_committing = true;
    const QString text = m_view->titleField()->editedText();
    // The title is written through TDSetTaskCellValue for the Task column, and only when it
    // changed.
    if (text != shown->title()) TDSetTaskCellValue(shown, TDTaskColumn::Task, text);
    m_committing = false;
}

bool TDCardController::doCommand(TDTasksViewTextView* editor, TDEditorCommand command) {
    // Commands from any other editor, and commands not listed, return false.
    if (editor != m_view->titleField()) return false;
    switch (command) {
        // Escape and Return both keep the typed title and end editing on the card.
        case TDEditorCommand::CancelOperation:
        case TDEditorCommand::InsertNewline:
            p_commitTitle();
            Q_EMIT editingEnded();
            return true;
        case TDEditorCommand::AddTaskBelow:
        case TDEditorCommand::AddChildTask:
            // As in the outline: the title is kept and the new task's title is edited next.
            p_commitTitle();
            Q_EMIT editingEnded();
            if (command == TDEditorCommand::AddChildTask)
                m_tasksController.addChildTask();
            else
                m_tasksController.addTaskBelow();
            return true;
        // Tab stores the title and moves the keyboard on to the notes.
        case TDEditorCommand::InsertTab:
            p_commitTitle();
            m_view->notesTextView()->setFocus(Qt::TabFocusReason);
            return true;
        default:
            return false;
    }
}

void TDCardController::restyle(TDTasksViewTextView* editor) {
    if (editor != m_view->titleField()) return;
    TDTask* shown = task();
    // The facts come from the task, but with the title being typed, so the styling matches what
    // the editor holds rather than the stored title.
    TDTaskRowFacts facts = shown ? TDTaskRowFacts::fromTask(shown) : TDTaskRowFacts();
    facts.title = m_view->titleField()->editedText();
    m_view->titleField()->applyFormats(TDBigAttributedTitle(facts).flattenedFormats());
}

void TDCardController::editorTextDidChange(TDTasksViewTextView* editor) {
    if (editor == m_view->titleField()) heightOfTitleFieldChanged();
}

// The title is stored whenever its editor loses the keyboard.
void TDCardController::editorDidResignFirstResponder(TDTasksViewTextView* editor) {
    if (editor == m_view->titleField()) p_commitTitle();
}

QStringList TDCardController::completions(TDTasksViewTextView*, const QString& partialWord) {
    return TDCardTitleCompletions(m_tasksController.library(), partialWord);
}

bool TDCardController::isWholeTagTitle(TDTasksViewTextView*, const QString& partialWord) {
    return TDTagCompletionKeys::isWholeTagTitle(m_tasksController.library(), partialWord);
}

QList<TDToken> TDCardController::predictedTokens(const QString& title) {
    return TDTask::predictedTokensFromTitle(title, m_tasksController.library());
}

bool TDCardController::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled; every other event goes to QObject's default.
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Escape is consumed for every filtered widget, fields and notes alike, and ends editing on
    // the card.
    if (key->key() == Qt::Key_Escape) {
        // A date or estimate field drops what was typed: the stored value is back before the focus
        // leaves, so leaving stores nothing.
        for (int field = 0; field < TDCardView::FieldCount; ++field)
            if (watched == m_view->field(TDCardView::Field(field)))
                m_view->field(TDCardView::Field(field))->setText(m_fields->value(infoField(field)).text);
        Q_EMIT editingEnded();
        return true;
    }
    // Return keeps what a field holds and gives the keyboard back to the cards; it makes no new task.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        for (int field = 0; field < TDCardView::FieldCount; ++field)
            if (watched == m_view->field(TDCardView::Field(field))) {
                auto* balloonField =
                    qobject_cast<TDInspectorTextField*>(m_view->field(TDCardView::Field(field)));
                // A balloon field that refuses unread words keeps the keyboard, and the Return is
                // swallowed.
                if (balloonField && balloonField->refuseUnreadText()) return true;
                p_commitField(field);
                Q_EMIT editingEnded();
                return true;
            }
    // Tab handling in the notes is on only while that user default is set; otherwise Tab reaches
    // the notes view untouched.
    if (watched == m_view->notesTextView() && platform::UserDefaults::standard().boolean(QStringLiteral(
                                                  "moveKeyboardFocusOnTabWhenEditingNoteInCard"))) {
        if (key->key() == Qt::Key_Tab) {
            // Tab jumps from the notes to the start field, Backtab back to the title with its text
            // selected.
            m_view->field(TDCardView::StartField)->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key->key() == Qt::Key_Backtab) {
            editTitle();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
