/*
 * Implements the recurrence editor's state: setTask copies the task's rule into separate edit
 * fields (text, end mode, due gap, next start date), each setter changes only those fields and
 * emits changed, and okay() rebuilds a rule from them with p_editedRule and writes it to the task
 * through p_apply. The snapshot in m_initialRecurrenceRule is itself built by p_editedRule, so
 * okay() compares like with like and writes nothing when nothing was edited. setTask must come
 * before any edit, and okay() always ends with setTask(nullptr), leaving the editor idle.
 */
#include "taskviews/recurrence_edit_controller.h"

#include "foundation/application_delegate.h"
#include "foundation/localized_string.h"
#include "foundation/utilities.h"
#include "language/date_additions.h"
#include "model/natural_language_recurrence_rule_value_transformer.h"
#include "model/recurrence.h"
#include "model/task.h"
#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/base/log.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/transformers/value_transformer.h"
#include "platform/undo/undo_manager.h"

#include <cmath>

namespace {

// Converts the rule's start-to-due interval in seconds to whole days and back: 259200 s is 3 days.
constexpr double kSecondsPerDay = 86400;

// A task with no recurrence object gives nullopt.
std::optional<TDRecurrenceRule> ruleOfTask(const TDTask* task) {
    const auto* recurrence = task->objectAs<TDRecurrence>(QStringLiteral("recurrence"));
    return recurrence ? recurrence->rule() : std::nullopt;
}

// The natural-language transformer's wording is preferred, so the field shows text that
// setRuleText parses back; without that transformer the rule's own description is used. No rule
// gives empty text, which namesNoRule counts as no words.
QString textOfRule(const std::optional<TDRecurrenceRule>& rule) {
    if (!rule) return {};
    const auto transformer =
        platform::valueTransformerForName(QStringLiteral("TDNaturalLanguageRecurrenceRule"));
    return transformer ? transformer->transformedValue(QVariant::fromValue(*rule)).toString()
                       : rule->recurrenceDescription();
}

}  // namespace

TDRecurrenceEditViewController::TDRecurrenceEditViewController(QObject* parent) : QObject(parent) {
}

void TDRecurrenceEditViewController::setTask(TDTask* task) {
    // Setting the same task again returns here, so edits in progress are kept.
    if (task == m_task) return;
    m_task = task;
    m_recurrenceRule = task ? ruleOfTask(task) : std::nullopt;
    m_initialRecurrenceRule = m_recurrenceRule;
    m_ruleText = textOfRule(m_recurrenceRule);
    const TDRecurrenceRule::End end = m_recurrenceRule ? m_recurrenceRule->recurrenceEnd() : std::nullopt;
    m_endDate = {};
    m_occurrenceCount = 0;
    m_endMode = EndNever;
    // An end that uses a date selects the date mode; any other end is taken as an occurrence
    // count.
    if (end && end->usesEndDate()) {
        m_endMode = EndOnDate;
        m_endDate = end->endDate();
    } else if (end) {
        m_endMode = EndAfterOccurrences;
        m_occurrenceCount = qint64(end->occurrenceCount());
    }
    const TDRecurrenceRule* rule = m_recurrenceRule ? &*m_recurrenceRule : nullptr;
    m_repeatAfterCompletion = rule && rule->repeatAfterCompletion() && rule->canRepeatAfterCompletion();
    m_hasDueDate = rule && rule->hasDueDate();
    // The gap is truncated toward zero: 129600 s (1.5 days) becomes 1 day.
    m_startDueGapDays =
        m_hasDueDate ? std::optional<qint64>(
                           qint64(std::trunc(rule->timeIntervalBetweenStartAndDueDates() / kSecondsPerDay)))
                     : std::nullopt;
    m_nextStartDate = {};
    QDateTime next = rule ? rule->nextStartDate() : QDateTime();
    // A task that already starts later than the rule's date repeats after its own start.
    if (rule && task->startDate().isValid() && next.isValid() && task->startDate() > next) {
        QDateTime due;
        // next is passed by address so the call can replace it with the occurrence after the
        // task's own start; the due date it reports is not used.
        rule->getNextRecurringStartDate(&next, &due, task->startDate());
    }
    // Through setNextStartDate, an invalid next date while not repeating after completion becomes
    // the rule's prediction from now.
    if (task) setNextStartDate(next);
    // Cleared after the call above, because loading is not an edit; otherwise p_apply would
    // rewrite the task's start date on every confirm.
    m_nextStartDateChanged = false;
    // What confirming at once would store: only the user's edits differ from it. (A stored rule may lack
    // what the editor fills in, such as the next start date.)
    if (task && m_initialRecurrenceRule) m_initialRecurrenceRule = p_editedRule();
    Q_EMIT changed();
}

// Predicts from the later of now and the task's start: a task starting next week gets a date on or
// after that start.
QDateTime TDRecurrenceEditViewController::p_predictedNextStartDate() const {
    if (!m_recurrenceRule) return {};
    const QDateTime now = TDClock::currentDateTime();
    const QDateTime start = m_task ? m_task->startDate() : QDateTime();
    return m_recurrenceRule->predictedNextStartDateOnOrAfterDate(start.isValid() && start > now ? start
                                                                                                : now);
}

void TDRecurrenceEditViewController::setRuleText(const QString& text) {
    m_ruleText = text;
    // Text that parses to no rule leaves the shown next start date as it was.
    m_recurrenceRule =
        TDNaturalLanguageRecurrenceRuleValueTransformer::ruleFromString(text, TDClock::currentDateTime());
    if (m_recurrenceRule) {
        // The new rule takes the check box's current value.
        m_recurrenceRule->setRepeatAfterCompletion(m_repeatAfterCompletion);
        setNextStartDate(p_predictedNextStartDate());
    }
    // Also clears the flag when the text names no rule at all.
    if (!canRepeatAfterCompletion()) m_repeatAfterCompletion = false;
    Q_EMIT changed();
}

void TDRecurrenceEditViewController::changeRecurrenceRule() {
    // Words that name no repetition stay as typed, for the person to mend.
    if (!namesNoRule()) m_ruleText = textOfRule(m_recurrenceRule);
    Q_EMIT changed();
}

bool TDRecurrenceEditViewController::namesNoRule() const {
    // Text of only spaces counts as empty, so okay() then removes the repetition instead of
    // beeping.
    return !m_recurrenceRule && !m_ruleText.trimmed().isEmpty();
}

QString TDRecurrenceEditViewController::normalizedRuleText(const QString& text) {
    return textOfRule(
        TDNaturalLanguageRecurrenceRuleValueTransformer::ruleFromString(text, TDClock::currentDateTime()));
}

void TDRecurrenceEditViewController::setNextStartDate(const QDateTime& date) {
    QDateTime next = date;
    // The rule's own flag is cleared to match the editor before it predicts the replacement date.
    if (!next.isValid() && !m_repeatAfterCompletion && m_recurrenceRule) {
        m_recurrenceRule->setRepeatAfterCompletion(false);
        next = m_recurrenceRule->predictedNextStartDateOnOrAfterDate(TDClock::currentDateTime());
    }
    // An equal date, or no date replacing no date, is not a change: no flag is set and no signal
    // is sent.
    if (next == m_nextStartDate || (!next.isValid() && !m_nextStartDate.isValid())) return;
    m_nextStartDate = next;
    m_nextStartDateChanged = true;
    Q_EMIT changed();
}

void TDRecurrenceEditViewController::setNextStartDateText(const QString& text) {
    const auto transformer = platform::valueTransformerForName(QStringLiteral("TDNaturalLanguageDate"));
    // A missing transformer or text that reads as no date gives an invalid QDateTime, which
    // setNextStartDate handles as no date.
    const QVariant date = transformer ? transformer->reverseTransformedValue(text) : QVariant();
    setNextStartDate(date.toDateTime());
}

bool TDRecurrenceEditViewController::canRepeatAfterCompletion() const {
    return m_recurrenceRule && m_recurrenceRule->canRepeatAfterCompletion();
}

void TDRecurrenceEditViewController::changeRepeatAfterCompletion(bool repeat) {
    // The request is ignored when the rule does not allow counting from completion.
    m_repeatAfterCompletion = repeat && canRepeatAfterCompletion();
    // Turning the option off with no next date fills in a predicted one, so the next start date
    // field that now appears is not blank.
    if (!m_repeatAfterCompletion && !m_nextStartDate.isValid() && m_recurrenceRule) {
        m_recurrenceRule->setRepeatAfterCompletion(false);
        setNextStartDate(m_recurrenceRule->predictedNextStartDateOnOrAfterDate(TDClock::currentDateTime()));
    }
    Q_EMIT changed();
}

void TDRecurrenceEditViewController::setEndMode(int mode) {
    m_endMode = mode;
    // Switching to a mode gives it a usable value (a count of 1, or the start of today), so
    // p_editedRule produces an end for it.
    if (mode == EndAfterOccurrences && m_occurrenceCount == 0) m_occurrenceCount = 1;
    if (mode == EndOnDate && !m_endDate.isValid())
        m_endDate = dates::dateAtStartOfDay(TDClock::currentDateTime());
    Q_EMIT changed();
}

void TDRecurrenceEditViewController::setEndDate(const QDateTime& date) {
    m_endDate = date;
    // Clearing the date falls back to never ending, as a count below 1 does in setOccurrenceCount.
    if (!date.isValid()) m_endMode = EndNever;
    Q_EMIT changed();
}

void TDRecurrenceEditViewController::setOccurrenceCount(qint64 count) {
    m_occurrenceCount = count;
    if (count < 1) m_endMode = EndNever;
    Q_EMIT changed();
}

void TDRecurrenceEditViewController::setHasDueDate(bool hasDueDate) {
    m_hasDueDate = hasDueDate;
    // Turning the due date on with no gap yet gives 3 days.
    if (hasDueDate && !m_startDueGapDays) m_startDueGapDays = 3;
    Q_EMIT changed();
}

void TDRecurrenceEditViewController::setStartDueGapDays(std::optional<qint64> days) {
    // Zero is kept: the due date falls on the start date.
    if (days && *days >= 0) {
        m_startDueGapDays = days;
    } else {
        m_startDueGapDays.reset();
        m_hasDueDate = false;
    }
    Q_EMIT changed();
}

std::optional<TDRecurrenceRule> TDRecurrenceEditViewController::p_editedRule() const {
    if (!m_recurrenceRule) return std::nullopt;
    TDRecurrenceRule rule = *m_recurrenceRule;
    // End starts empty, so the never mode, a count below 1, an invalid date or a factory that
    // returns nothing all store no end.
    TDRecurrenceRule::End end;
    if (m_endMode == EndAfterOccurrences && m_occurrenceCount >= 1) {
        if (auto count = TDRecurrenceEnd::recurrenceEndWithOccurrenceCount(quint64(m_occurrenceCount)))
            end = *count;
    } else if (m_endMode == EndOnDate && m_endDate.isValid()) {
        if (auto date = TDRecurrenceEnd::recurrenceEndWithEndDate(m_endDate)) end = *date;
    }
    rule.setRecurrenceEnd(end);
    rule.setHasDueDate(m_hasDueDate);
    // An unset gap counts as 0; 3 days is stored as 259200 seconds.
    rule.setTimeIntervalBetweenStartAndDueDates(double(startDueGapDays()) * kSecondsPerDay);
    rule.setRepeatAfterCompletion(m_repeatAfterCompletion);
    // The stored next start date is dropped while repeating after completion, the case in which
    // the view hides that field.
    rule.setNextStartDate(m_repeatAfterCompletion ? QDateTime() : m_nextStartDate);
    return rule;
}

void TDRecurrenceEditViewController::okay() {
    TDTask* task = m_task;
    if (!task) return;
    // A slip of typing keeps the repetition the task has; only an emptied text clears it.
    if (namesNoRule()) {
        playBeep();
        // The editor is cleared before finished, so the beep leaves the task untouched.
        setTask(nullptr);
        Q_EMIT finished();
        return;
    }
    const std::optional<TDRecurrenceRule> rule = p_editedRule();
    if (rule) {
        if (const Status valid = rule->validate(); !valid) {
            // Finished first: the balloon is gone before the alert asks for attention.
            setTask(nullptr);
            Q_EMIT finished();
            TDAppDelegate().handleError(
                valid.error(),
                formatString(TDLocalizedString("Could not set recurrence rule because it's invalid: %@"),
                             QVariantList{valid.error().description}));
            return;
        }
    }
    // Compared with the snapshot from setTask. When the rule became nullopt (emptied text), the
    // recurrence object is detached from the task and then deleted.
    if (rule != m_initialRecurrenceRule) {
        if (rule)
            p_apply(*rule);
        else if (auto* recurrence = task->objectAs<TDRecurrence>(QStringLiteral("recurrence"))) {
            task->setObject(QStringLiteral("recurrence"), nullptr);
            recurrence->deleteObject();
        }
        // The action is named only when something changed; a context may have no undo manager.
        if (platform::UndoManager* undo = task->managedObjectContext()->undoManager())
            undo->setActionName(TDLocalizedString("Edit Recurrence"));
    }
    // The rule is the task's before anyone hears of the end: whatever the closing balloon sets off
    // (a confirmation of its own among it) finds no task left to edit.
    setTask(nullptr);
    Q_EMIT finished();
}

// Called only from okay(), after m_task was checked to be non-null.
void TDRecurrenceEditViewController::p_apply(const TDRecurrenceRule& rule) {
    TDTask* task = m_task;
    auto* recurrence = task->objectAs<TDRecurrence>(QStringLiteral("recurrence"));
    if (!recurrence) {
        // A task without repetition gets a new recurrence object in its own context.
        recurrence = task->managedObjectContext()->insertObject<TDRecurrence>(QStringLiteral("Recurrence"));
        task->setObject(QStringLiteral("recurrence"), recurrence);
    }
    // When storing fails, the error is reported and the task's start and due dates are not
    // touched.
    if (const Status stored = recurrence->setRule(rule); !stored) {
        TDAppDelegate().handleError(stored.error(), TDLocalizedString("Could not set recurrence rule"));
        return;
    }
    // The start date is written only when it changed since loading.
    if (m_nextStartDateChanged) task->setStartDate(m_nextStartDate);
    // Runs after the start date write, so the due date follows the new start: a start on the 10th
    // with a gap of 3 days gives a due date on the 13th.
    if (m_hasDueDate && task->startDate().isValid())
        task->setDueDate(dates::dateByAddingDays(task->startDate(), startDueGapDays()));
}

void TDRecurrenceEditViewController::showHelp() {
    TDAppDelegate().showHelpForAnchor(QStringLiteral("repeating_tasks"));
}
