/*
 * Builds the recurrence editor's widgets and wires each one to the controller: text fields commit
 * on editingFinished, the pop-ups set a mode and move the focus, and every `changed` from the
 * controller refreshes all widgets through p_updateUI, which then refits the balloon. A refresh
 * never overwrites a field that is still being typed in, because p_setText checks isModified. okay
 * commits pending fields with p_finishEditing, confirms the controller, then closes the balloon or
 * hides the view. m_confirming keeps the hide that this causes, which reaches okay again through
 * hideEvent, from confirming twice.
 */
#include "taskviews/gui/recurrence_edit_view.h"

#include "controls/balloon_geometry.h"
#include "controls/gui/balloon_panel.h"
#include "controls/gui/linked_text_field.h"
#include "controls/gui/raised_text_view.h"
#include "controls/gui/wrapping_text_field.h"
#include "foundation/localized_string.h"
#include "language/natural_language_date_value_transformer.h"
#include "taskviews/gui/tasks_view.h"
#include "taskviews/recurrence_edit_controller.h"
#include "taskviews/tasks_controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// An invalid, unset date shows as empty text; a valid one shows in the shared natural-language
// form, the same transformer the end date field parses its text back with.
QString dateText(const QDateTime& date) {
    return date.isValid() ? TDNaturalLanguageDateValueTransformer::shared()->transformedValue(date).toString()
                          : QString();
}

// The width is fixed so the stretch added at the end of each row, not the field, takes the spare
// space.
QLineEdit* smallField(QWidget* parent, int width) {
    auto* field = new QLineEdit(parent);
    field->setFixedWidth(width);
    return field;
}

}  // namespace

TDRecurrenceEditView::TDRecurrenceEditView(TDRecurrenceEditViewController& controller, QWidget* parent)
    : TDCompletionViewController(parent), m_controller(controller) {
    setAccessibleName(tr("Repeat"));
    // A long rule wraps, and the field and its balloon grow with it.
    m_ruleField = new TDWrappingTextField(this);
    m_ruleField->setPlaceholderText(TDLocalizedString("Repeat every…"));
    m_ruleField->setMinimumWidth(300);
    // The whole line leads to the help on rules.
    m_exampleField = new TDLinkedTextField(this);
    m_exampleField->setTextFormat(Qt::RichText);
    m_exampleField->setText(
        TDLocalizedString("Type a rule such as <i>every 2 weeks on monday</i> or "
                          "<i>the last friday of the month</i>."));
    m_exampleField->setWordWrap(true);
    m_exampleField->setHoverColor(QColor(0x1a, 0x5f, 0xb4));
    connect(m_exampleField, &TDLinkedTextField::activated, this, [this] { m_controller.showHelp(); });

    m_containerView = new QWidget(this);
    auto* form = new QFormLayout(m_containerView);
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight);

    m_nextStartDateLabel = new QLabel(TDLocalizedString("Next start:"), m_containerView);
    m_nextStartDateField = smallField(m_containerView, 160);
    form->addRow(m_nextStartDateLabel, m_nextStartDateField);

    m_repeatAfterCompletionCheckbox =
        new QCheckBox(TDLocalizedString("Repeat after completion"), m_containerView);
    form->addRow(QString(), m_repeatAfterCompletionCheckbox);

    auto* endRow = new QHBoxLayout;
    m_endTypePopUpButton = new QComboBox(m_containerView);
    // Each item carries the controller's end mode as its data. The handler reads it back with
    // itemData, and p_updateUI selects it with findData, so the order of the items need not follow
    // the enum.
    m_endTypePopUpButton->addItem(TDLocalizedString("Never"), int(TDRecurrenceEditViewController::EndNever));
    m_endTypePopUpButton->addItem(TDLocalizedString("After"),
                                  int(TDRecurrenceEditViewController::EndAfterOccurrences));
    m_endTypePopUpButton->addItem(TDLocalizedString("On"), int(TDRecurrenceEditViewController::EndOnDate));
    m_endAfterOccurrencesField = smallField(m_containerView, 50);
    m_endAfterOccurrencesLabel = new QLabel(TDLocalizedString("times"), m_containerView);
    m_endDateField = smallField(m_containerView, 140);
    endRow->addWidget(m_endTypePopUpButton);
    endRow->addWidget(m_endAfterOccurrencesField);
    endRow->addWidget(m_endAfterOccurrencesLabel);
    endRow->addWidget(m_endDateField);
    endRow->addStretch();
    // A row of several fields: the label names the pop-up that leads it, which a screen reader would
    // otherwise call by its choice alone.
    auto* endsLabel = new QLabel(TDLocalizedString("Ends:"), m_containerView);
    endsLabel->setBuddy(m_endTypePopUpButton);
    form->addRow(endsLabel, endRow);

    auto* dueRow = new QHBoxLayout;
    m_dueDatePopUpButton = new QComboBox(m_containerView);
    // Here the data is a flag, 1 for a due date. p_updateUI selects by index (1 or 0), so these
    // indices and this data must stay in step.
    m_dueDatePopUpButton->addItem(TDLocalizedString("No due date"), 0);
    m_dueDatePopUpButton->addItem(TDLocalizedString("Due after"), 1);
    m_startDueGapDaysField = smallField(m_containerView, 50);
    m_startDueGapDaysLabel = new QLabel(TDLocalizedString("days"), m_containerView);
    dueRow->addWidget(m_dueDatePopUpButton);
    dueRow->addWidget(m_startDueGapDaysField);
    dueRow->addWidget(m_startDueGapDaysLabel);
    dueRow->addStretch();
    auto* dueLabel = new QLabel(TDLocalizedString("Due:"), m_containerView);
    dueLabel->setBuddy(m_dueDatePopUpButton);
    form->addRow(dueLabel, dueRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->setSpacing(6);
    auto* title = new QLabel(TDLocalizedString("Repeat:"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addWidget(m_ruleField);
    layout->addWidget(m_exampleField);
    layout->addWidget(m_containerView);
    layout->addStretch();

    // Each edit hands the rule text to the controller; the rule is only applied by
    // changeRecurrenceRule when editing finishes.
    connect(m_ruleField, &TDWrappingTextField::textEdited, &m_controller,
            &TDRecurrenceEditViewController::setRuleText);
    connect(m_ruleField, &TDWrappingTextField::editingFinished, this, [this] {
        // Modified is cleared before committing, so the refresh that follows can write the
        // controller's text into the field, and p_finishEditing won't commit it a second time.
        m_ruleField->setModified(false);
        m_controller.changeRecurrenceRule();
    });
    // Return in the rule confirms the whole editor, not just the rule.
    connect(m_ruleField, &TDWrappingTextField::returnPressed, this, &TDRecurrenceEditView::okay);
    connect(m_ruleField, &TDWrappingTextField::heightChanged, this, &TDRecurrenceEditView::p_fitBalloon);
    connect(m_nextStartDateField, &QLineEdit::editingFinished, this, [this] {
        m_nextStartDateField->setModified(false);
        m_controller.setNextStartDateText(m_nextStartDateField->text());
    });
    connect(m_repeatAfterCompletionCheckbox, &QCheckBox::toggled, &m_controller,
            &TDRecurrenceEditViewController::changeRepeatAfterCompletion);
    // QComboBox::activated fires only on a user's choice, so p_updateUI's setCurrentIndex does not
    // loop back here.
    connect(m_endTypePopUpButton, &QComboBox::activated, this, [this](int index) {
        m_controller.setEndMode(m_endTypePopUpButton->itemData(index).toInt());
        // The focus moves to the field the new mode reveals: the date for "On", the count for
        // "After"; "Never" leaves it where it was.
        if (m_controller.showsEndDate()) m_endDateField->setFocus();
        if (m_controller.showsOccurrenceCount()) m_endAfterOccurrencesField->setFocus();
    });
    connect(m_endAfterOccurrencesField, &QLineEdit::editingFinished, this, [this] {
        m_endAfterOccurrencesField->setModified(false);
        // toLongLong without a check: text that is not a number reaches the controller as 0.
        m_controller.setOccurrenceCount(m_endAfterOccurrencesField->text().toLongLong());
    });
    connect(m_endDateField, &QLineEdit::editingFinished, this, [this] {
        m_endDateField->setModified(false);
        // Parsed by the same shared transformer that dateText formats with, so a date shown in the
        // field reads back unchanged.
        const QVariant date =
            TDNaturalLanguageDateValueTransformer::shared()->reverseTransformedValue(m_endDateField->text());
        m_controller.setEndDate(date.toDateTime());
    });
    connect(m_dueDatePopUpButton, &QComboBox::activated, this, [this](int index) {
        m_controller.setHasDueDate(m_dueDatePopUpButton->itemData(index).toInt() == 1);
        if (m_controller.hasDueDate()) m_startDueGapDaysField->setFocus();
    });
    connect(m_startDueGapDaysField, &QLineEdit::editingFinished, this, [this] {
        m_startDueGapDaysField->setModified(false);
        bool isNumber = false;
        // Trimmed, so " 3 " gives 3; empty or non-numeric text gives nullopt, which clears the gap
        // rather than setting it to 0.
        const qint64 days = m_startDueGapDaysField->text().trimmed().toLongLong(&isNumber);
        m_controller.setStartDueGapDays(isNumber ? std::optional<qint64>(days) : std::nullopt);
    });
    connect(&m_controller, &TDRecurrenceEditViewController::changed, this, &TDRecurrenceEditView::p_updateUI);
    connect(&m_controller, &TDRecurrenceEditViewController::finished, this, [this] {
        // Inside a balloon the balloon closes; a view shown on its own just hides.
        if (TDBalloonPanel* balloon = p_balloon())
            balloon->orderOut();
        else
            hide();
    });
    // The task list taking the focus confirms, as a click back into the list should.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The isVisible check makes an editor that is already closed ignore later focus moves.
        if (qobject_cast<TDTasksView*>(now) && isVisible()) okay();
    });
    p_updateUI();
}

TDRecurrenceEditView::~TDRecurrenceEditView() {
    // Fields losing the focus as the window closes have nothing left to commit to.
    m_ruleField->disconnect(this);
    for (QLineEdit* field :
         {m_nextStartDateField, m_endAfterOccurrencesField, m_endDateField, m_startDueGapDaysField})
        field->disconnect(this);
    // The application-wide focus watcher is cut as well, so a focus change during teardown cannot
    // reach okay.
    disconnect(qApp, nullptr, this, nullptr);
}

TDRecurrenceEditView* TDRecurrenceEditView::showInBalloon(TDBalloonPanel& balloon,
                                                          TDTasksController& tasksController) {
    // Ending the editing that opened the balloon must not close it.
    balloon.setChangingViewController(true);
    // nullptr when there is no single task to edit; the flag set just above must be reset on that
    // path too.
    TDRecurrenceEditViewController* editor = tasksController.loadRecurrenceEditor();
    if (!editor) {
        balloon.setChangingViewController(false);
        return nullptr;
    }
    // The click on the toggle is the input event the pop-up opens from. The type changes before the editor
    // moves in: the window made anew hides its content first, and the editor takes hiding as confirming.
    balloon.setCanBecomeKeyWindow(true);
    auto* view = new TDRecurrenceEditView(*editor);
    balloon.setViewController(view);
    balloon.updateFrame();
    balloon.orderFront();
    // editRule finds the balloon only through its parent widget, so it runs after the view has
    // been handed to the balloon.
    view->editRule();
    // The flag is cleared last, once the rule field already has the focus.
    balloon.setChangingViewController(false);
    return view;
}

void TDRecurrenceEditView::editRule() {
    // The balloon's editor raises the field being typed in.
    if (TDBalloonPanel* balloon = p_balloon())
        for (QWidget* field :
             std::initializer_list<QWidget*>{m_ruleField, m_nextStartDateField, m_endAfterOccurrencesField,
                                             m_endDateField, m_startDueGapDaysField})
            balloon->raisedTextView(true)->serve(field);
    p_updateUI();
    m_ruleField->setFocus(Qt::OtherFocusReason);
    m_ruleField->selectAll();
}

// Taken from the layout so the balloon can fit the content as laid out; p_fitBalloon sizes the
// frame from this.
QSize TDRecurrenceEditView::sizeHint() const {
    return layout() ? layout()->sizeHint() : TDCompletionViewController::sizeHint();
}

// nullptr when the view's parent is not a balloon; callers then hide the view instead of ordering
// a balloon out.
TDBalloonPanel* TDRecurrenceEditView::p_balloon() const {
    return qobject_cast<TDBalloonPanel*>(parentWidget());
}

// Cancel confirms, as Esc does.
bool TDRecurrenceEditView::cancelOperation() {
    okay();
    return true;
}

// Another window of the program taking the keyboard confirms; the program going to the background only
// commits what is being typed.
void TDRecurrenceEditView::windowDidResignKey() {
    // Without a task there is nothing to commit.
    if (!m_controller.task()) return;
    // A non-null active window means another window of the program has the keyboard; null means
    // the program went to the background.
    if (QApplication::activeWindow())
        okay();
    else
        p_finishEditing();
}

void TDRecurrenceEditView::changeEvent(QEvent* event) {
    TDCompletionViewController::changeEvent(event);
    // Losing activation while still visible is handled as resigning the keyboard.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) windowDidResignKey();
}

// A field being typed in keeps its text; the others follow the editor.
template <class Field>
void TDRecurrenceEditView::p_setText(Field* field, const QString& text) {
    // Example: the user has typed "every 3 days" without leaving the field; a refresh keeps it.
    // Once editingFinished clears modified, the field takes the controller's text, and the compare
    // skips setText when that text is already the same.
    if (field->isModified()) return;
    if (field->text() != text) field->setText(text);
}

void TDRecurrenceEditView::p_updateUI() {
    const TDRecurrenceEditViewController& c = m_controller;
    p_setText(m_ruleField, c.ruleText());
    const bool options = c.showsOptions();
    m_exampleField->setVisible(!options);
    m_containerView->setVisible(options);
    m_nextStartDateLabel->setVisible(c.showsNextStartDate());
    m_nextStartDateField->setVisible(c.showsNextStartDate());
    p_setText(m_nextStartDateField, dateText(c.nextStartDate()));
    {
        // Without the blocker, setChecked would emit toggled and hand the controller's own value
        // back to it as a user change.
        const QSignalBlocker blocker(m_repeatAfterCompletionCheckbox);
        m_repeatAfterCompletionCheckbox->setVisible(c.showsRepeatAfterCompletion());
        m_repeatAfterCompletionCheckbox->setChecked(c.repeatAfterCompletion());
    }
    m_endTypePopUpButton->setCurrentIndex(m_endTypePopUpButton->findData(c.endMode()));
    m_endAfterOccurrencesField->setVisible(c.showsOccurrenceCount());
    m_endAfterOccurrencesLabel->setVisible(c.showsOccurrenceCount());
    // The count is written even while it is hidden, so switching to "After" shows its last value.
    p_setText(m_endAfterOccurrencesField, QString::number(c.occurrenceCount()));
    m_endDateField->setVisible(c.showsEndDate());
    p_setText(m_endDateField, dateText(c.endDate()));
    m_dueDatePopUpButton->setCurrentIndex(c.hasDueDate() ? 1 : 0);
    m_startDueGapDaysField->setVisible(c.hasDueDate());
    m_startDueGapDaysLabel->setVisible(c.hasDueDate());
    // No gap shows an empty field, which its handler sends back as nullopt.
    p_setText(m_startDueGapDaysField, c.hasStartDueGap() ? QString::number(c.startDueGapDays()) : QString());
    // Refit last, after every row's visibility has been set.
    p_fitBalloon();
}

// The balloon follows the rows shown and hidden and the lines of the rule.
void TDRecurrenceEditView::p_fitBalloon() {
    // Inner first: the options' own layout hears of a row hidden only when it is next laid out.
    m_containerView->layout()->activate();
    // The outer layout is activated after the inner one, so it computes sizeHint from the rows now
    // shown.
    if (layout()) layout()->activate();
    // Only resizes when this view is the balloon's current content. Example: a content of 320×180
    // gives a frame of 320 wide by 180 + kArrowHeight high.
    if (TDBalloonPanel* balloon = p_balloon(); balloon && balloon->viewController() == this) {
        const QSize content = sizeHint();
        balloon->setFrameSize(QSize(content.width(), content.height() + TDBalloonGeometry::kArrowHeight),
                              true);
    }
}

// What is typed in a field counts even when the field was not left.
void TDRecurrenceEditView::p_finishEditing() {
    // Emitting the field's own signal runs the same handler as leaving it; each handler clears
    // modified, so a second call emits nothing.
    if (m_ruleField->isModified()) Q_EMIT m_ruleField->editingFinished();
    for (QLineEdit* field :
         {m_nextStartDateField, m_endAfterOccurrencesField, m_endDateField, m_startDueGapDaysField})
        if (field->isModified()) Q_EMIT field->editingFinished();
}

void TDRecurrenceEditView::okay() {
    if (m_confirming || !m_controller.task()) return;
    // While set, a reentrant call returns early. This covers controller.okay, whose `finished` may
    // close the balloon and come back here through hideEvent.
    m_confirming = true;
    p_finishEditing();
    m_controller.okay();
    m_confirming = false;
    if (TDBalloonPanel* balloon = p_balloon())
        balloon->orderOut();
    else
        hide();
}

void TDRecurrenceEditView::keyPressEvent(QKeyEvent* event) {
    // No cancel: Esc confirms.
    if (event->key() == Qt::Key_Escape) return okay();
    TDCompletionViewController::keyPressEvent(event);
}

void TDRecurrenceEditView::hideEvent(QHideEvent* event) {
    // The base class handles the hide first, then the editor confirms.
    TDCompletionViewController::hideEvent(event);
    // The balloon closing by any way confirms too.
    okay();
}
