/*
 * Reads the selected tasks' start date, due date, estimate, actual time and context tag into
 * display values, and writes edits back to every selected task. reload copies the tasks
 * controller's selection, dropping null and deleted tasks, and emits changed; it runs on each
 * selection change and each idle notification from the library. value and contextTitle compare
 * each task's shown text or tag with the first task's to choose between a shared value and a
 * placeholder. Every edit goes through p_setForSelection, which applies one change to each task
 * and names the undo step only when some task changed.
 */
#include "taskviews/task_info_controller.h"

#include "foundation/localized_string.h"
#include "language/natural_language_date_value_transformer.h"
#include "language/natural_language_time_interval_value_transformer.h"
#include "model/library.h"
#include "model/library_notifications.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/notifications/notification_center.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/tasks_controller.h"

#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace {

// An invalid date shows as empty text, which value turns into the None placeholder.
QString dateText(const QDateTime& date) {
    return date.isValid() ? TDNaturalLanguageDateValueTransformer::shared()->transformedValue(date).toString()
                          : QString();
}

QString fieldText(const TDTask* task, TDTaskInfoViewController::Field field) {
    using Field = TDTaskInfoViewController::Field;
    switch (field) {
        case Field::StartDate:
            return dateText(task->startDate());
        case Field::DueDate:
            return dateText(task->dueDate());
        case Field::Estimate:
            return task->totalEstimatedTimeDisplayString();
        case Field::ActualTime: {
            const std::unique_ptr<QTextDocument> text = task->actualTimeDisplayString();
            // A null document shows as empty text.
            return text ? text->toPlainText() : QString();
        }
    }
    return {};
}

}  // namespace

TDTaskInfoViewController::TDTaskInfoViewController(TDTasksController& tasksController, QObject* parent)
    : QObject(parent), m_tasksController(tasksController) {
    connect(&m_tasksController, &TDTasksController::selectionChanged, this,
            &TDTaskInfoViewController::reload);
    // Values, new context tags and deleted tasks show once the library has been idle.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, TDLibraryMOCDidChangeDelayedUntilIdleNotification, nullptr,
        [this](const platform::Notification&) { reload(); });
    reload();
}

TDTaskInfoViewController::~TDTaskInfoViewController() {
    // Stops the idle-notification callback, which captures this.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void TDTaskInfoViewController::reload() {
    m_selection.clear();
    for (TDTask* task : m_tasksController.selection())
        if (task && !task->isDeleted()) m_selection << task;
    Q_EMIT changed();
}

TDTaskInfoViewController::FieldValue TDTaskInfoViewController::value(Field field) const {
    FieldValue shown;
    if (m_selection.isEmpty()) {
        shown.placeholder = TDLocalizedString("No Selection");
        return shown;
    }
    // The actual time is kept per task: it is edited one task at a time.
    shown.editable =
        field == Field::ActualTime
            ? m_selection.size() == 1
            : field != Field::Estimate || std::any_of(m_selection.cbegin(), m_selection.cend(),
                                                      [](TDTask* t) { return !t->hasSubtasks(); });
    const QString first = fieldText(m_selection.first(), field);
    // The shown texts are compared, not the values, so two dates that format alike count as
    // shared; one task that differs gives Multiple Values.
    const bool shared = std::all_of(m_selection.cbegin(), m_selection.cend(),
                                    [&](TDTask* task) { return fieldText(task, field) == first; });
    if (!shared)
        shown.placeholder = TDLocalizedString("Multiple Values");
    else if (first.isEmpty())
        shown.placeholder = TDLocalizedString("None");
    else
        shown.text = first;
    return shown;
}

QString TDTaskInfoViewController::editingText(Field field) const {
    if (field == Field::ActualTime && m_selection.size() == 1) {
        TDTask* task = m_selection.first();
        // A zero or negative actual time is edited as empty text.
        return task->actualTime() > 0 ? task->actualTimeString() : QString();
    }
    return value(field).text;
}

bool TDTaskInfoViewController::p_setForSelection(const QString& undoName,
                                                 const std::function<bool(TDTask*)>& change) {
    if (m_selection.isEmpty()) return false;
    bool changed = false;
    // change runs before the ||, so every task is changed even after an earlier one already was.
    for (TDTask* task : std::as_const(m_selection)) changed = change(task) || changed;
    if (changed)
        if (platform::UndoManager* undo = m_tasksController.undoManager()) undo->setActionName(undoName);
    // Emits changed and returns true even when no task differed; false comes only from an empty
    // selection.
    Q_EMIT this->changed();
    return true;
}

bool TDTaskInfoViewController::setText(Field field, const QString& text) {
    // Text of only whitespace clears the field.
    const bool clearing = text.trimmed().isEmpty();
    switch (field) {
        case Field::StartDate:
        case Field::DueDate: {
            const QDateTime date =
                TDNaturalLanguageDateValueTransformer::shared()->reverseTransformedValue(text).toDateTime();
            // Unreadable text that is not blank changes nothing and returns false; blank text goes
            // on with whatever date the transformer returned.
            if (!clearing && !date.isValid()) return false;
            const bool start = field == Field::StartDate;
            return p_setForSelection(
                start ? TDLocalizedString("Change Start Date") : TDLocalizedString("Change Due Date"),
                [&](TDTask* task) {
                    // Tasks that already hold the date are not counted as changed.
                    if ((start ? task->startDate() : task->dueDate()) == date) return false;
                    start ? task->setStartDate(date) : task->setDueDate(date);
                    return true;
                });
        }
        case Field::Estimate: {
            const std::optional<double> seconds =
                TDNaturalLanguageTimeIntervalValueTransformer::shared()->secondsFromString(text);
            if (!clearing && !seconds) return false;
            // Returns true even when no task changed, as when every selected task has subtasks.
            setEstimatedTime(clearing ? 0 : *seconds);
            return true;
        }
        case Field::ActualTime: {
            // Refused for several tasks, as value reports the field as not editable then.
            if (m_selection.size() != 1) return false;
            const std::optional<double> seconds =
                TDNaturalLanguageTimeIntervalValueTransformer::shared()->secondsFromString(text);
            if (!clearing && !seconds) return false;
            return p_setForSelection(TDLocalizedString("Change Actual Time"), [&](TDTask* task) {
                // A negative duration is stored as zero.
                const double newTime = clearing ? 0 : std::max(0.0, *seconds);
                if (task->actualTime() == newTime) return false;
                task->setActualTime(newTime);
                return true;
            });
        }
    }
    return false;
}

bool TDTaskInfoViewController::readsText(Field field, const QString& text) const {
    if (text.trimmed().isEmpty()) return true;
    if (field == Field::StartDate || field == Field::DueDate)
        return TDNaturalLanguageDateValueTransformer::shared()
            ->reverseTransformedValue(text)
            .toDateTime()
            .isValid();
    // Estimate and actual time are both read by the time-interval transformer.
    return TDNaturalLanguageTimeIntervalValueTransformer::shared()->secondsFromString(text).has_value();
}

void TDTaskInfoViewController::setEstimatedTime(double seconds) {
    // An estimate made of the subtasks' estimates is not set by hand.
    p_setForSelection(TDLocalizedString("Change Estimated Time"), [&](TDTask* task) {
        // Tasks with subtasks never count as changed, so a selection of parents only sets no undo
        // name.
        if (task->hasSubtasks() || task->estimatedTime() == seconds) return false;
        task->setEstimatedTime(seconds);
        return true;
    });
}

QList<TDTaskInfoViewController::ContextItem> TDTaskInfoViewController::contextMenuItems() const {
    QList<ContextItem> items;
    if (TDLibrary* library = m_tasksController.library()) {
        QList<TDTag*> tags = library->allContextTags();
        // Sorted case-insensitively by title; two tags with equal titles may come in either order.
        std::sort(tags.begin(), tags.end(),
                  [](TDTag* a, TDTag* b) { return a->title().compare(b->title(), Qt::CaseInsensitive) < 0; });
        for (TDTag* tag : std::as_const(tags)) items << ContextItem{tag->title(), tag};
    }
    // None always comes last, even when there is no library.
    items << ContextItem{TDLocalizedString("None"), nullptr};
    return items;
}

QString TDTaskInfoViewController::contextTitle() const {
    if (m_selection.isEmpty()) return TDLocalizedString("No Selection");
    TDTag* first = m_selection.first()->contextTag();
    const bool shared = std::all_of(m_selection.cbegin(), m_selection.cend(),
                                    [&](TDTask* task) { return task->contextTag() == first; });
    if (!shared) return TDLocalizedString("Multiple Values");
    // A selection whose tasks all have no context tag shows None.
    return first ? first->title() : TDLocalizedString("None");
}

bool TDTaskInfoViewController::contextIsTag() const {
    if (m_selection.isEmpty()) return false;
    TDTag* first = m_selection.first()->contextTag();
    // False for an empty selection, for differing tags and for a shared absence of a tag.
    return first && std::all_of(m_selection.cbegin(), m_selection.cend(),
                                [&](TDTask* task) { return task->contextTag() == first; });
}

void TDTaskInfoViewController::setContext(TDTag* tag) {
    p_setForSelection(TDLocalizedString("Change Context"), [&](TDTask* task) {
        // Tasks that already have this context are not counted as changed.
        if (task->contextTag() == tag) return false;
        task->setContextTag(tag);
        return true;
    });
}
