// The dictionary forms of tasks: property lists, copies, recurrence copies and sync records.

#include "model/task.h"

#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/record_keys.h"
#include "model/recurrence.h"
#include "model/task_notes.h"
#include "model/uid.h"
#include "platform/base/log.h"
#include "platform/objectstore/managed_object_context.h"

namespace {

using TDRecordKeys::kCompletedDate;
using TDRecordKeys::kCompletedTime;
using TDRecordKeys::kContents;
using TDRecordKeys::kNotes;
using TDRecordKeys::kNotesUID;
using TDRecordKeys::kRecurrence;
using TDRecordKeys::kSubtasks;
using TDRecordKeys::kUID;

// The type id must match exactly, with no conversion: a string "3" is not an int here.
bool isOfType(const QVariant& value, int type) {
    return value.metaType().id() == type;
}

// Both an invalid variant and an explicit null pointer count as a value that asks for removal.
bool isExplicitlyEmpty(const QVariant& value) {
    return !value.isValid() || isOfType(value, QMetaType::Nullptr);
}

// The error names the offending key and the Task entity in its user info, under the
// dictionary-representation domain.
TDError malformed(const QString& key, const QString& expected) {
    TDError error = TDError::make(
        TDDictionaryRepresentationErrorMalformed,
        QStringLiteral("The value of \"%1\" in the dictionary of a Task is not %2.").arg(key, expected));
    error.domain = TDDictionaryRepresentationErrorDomain;
    error.userInfo.insert(QStringLiteral("key"), key);
    error.userInfo.insert(QStringLiteral("entity"), QStringLiteral("Task"));
    return error;
}

// Objects made for nested forms, deleted again when a later part of the form fails.
struct CreatedObjects {
    // Records every object created for nested forms. discard deletes each one not already deleted,
    // then forgets them, so a failed update leaves no stray subtasks, notes or recurrences.
    QList<TDLibraryObject*> objects;
    void discard() {
        for (TDLibraryObject* object : objects)
            if (!object->isDeleted()) object->deleteObject();
        objects.clear();
    }
};

}  // namespace

// Derives the uid of a recurrence copy from the two uids' numbers: 10 and 5 give the number 16.
// The same task and recurrence always give the same copy uid. An unparseable uid counts as 0, and
// the unsigned sum wraps on overflow.
QString TDRecurrenceCopyUID(const QString& uid, const QString& recurrenceUID) {
    const quint64 own = TDUIDNumberFromString(uid).value_or(0);
    const quint64 recurrence = TDUIDNumberFromString(recurrenceUID).value_or(0);
    return TDUIDStringFromNumber(own + recurrence + 1);
}

QVariantMap TDTask::propertyListRepresentation() const {
    // The base form is adjusted: notesUID is removed, and the recurrence reference is replaced by
    // the recurrence's full form. A task without a recurrence then has no such key, and reading
    // that form back through updateFromPropertyListRepresentation deletes any recurrence the
    // target has.
    QVariantMap plist = TDLibraryObject::propertyListRepresentation();
    plist.remove(kNotesUID);
    plist.remove(kRecurrence);
    if (const auto* recurrence = objectAs<TDRecurrence>(kRecurrence))
        plist.insert(kRecurrence, recurrence->propertyListRepresentation());
    return plist;
}

QVariantMap TDTask::propertyListRepresentationForCopying() const {
    return p_propertyListRepresentationForCopying(false);
}

QVariantMap TDTask::propertyListRepresentationForRecurrenceCopying() const {
    return p_propertyListRepresentationForCopying(true);
}

// Builds the shared form for both kinds of copy, minus notesUID, calendarStoreUID and actualTime.
// A recurrence copy also loses completion, archiving and status, takes a derived uid and embeds no
// recurrence. A plain copy embeds a copy of its recurrence.
QVariantMap TDTask::p_propertyListRepresentationForCopying(bool forRecurrence) const {
    QVariantMap plist = TDLibraryObject::propertyListRepresentationForCopying();
    for (const char* key : {"notesUID", "calendarStoreUID", "actualTime"}) plist.remove(QLatin1String(key));
    const auto* recurrence = objectAs<TDRecurrence>(kRecurrence);
    const QString recurrenceUID = recurrence ? recurrence->uid() : QString();
    if (forRecurrence) {
        for (const char* key : {"completedDate", "archived", "status"}) plist.remove(QLatin1String(key));
        plist.insert(kUID, TDRecurrenceCopyUID(uid(), recurrenceUID));
    } else if (recurrence) {
        plist.insert(kRecurrence, recurrence->propertyListRepresentationForCopying());
    }

    QVariantList subtasks;
    // Subtasks are copied recursively in display order with the same flag, so a recurrence copy's
    // subtasks also get derived uids.
    for (const TDTask* subtask : TDTasksInDisplayOrder(this->subtasks()))
        subtasks.append(subtask->p_propertyListRepresentationForCopying(forRecurrence));
    if (!subtasks.isEmpty()) plist.insert(kSubtasks, subtasks);

    if (const auto* notes = objectAs<TDTaskNotes>(kNotes)) {
        QVariantMap notesForm = notes->propertyListRepresentationForCopying();
        // In a recurrence copy the notes get a derived uid too, from their own uid and the
        // recurrence's.
        if (forRecurrence) notesForm.insert(kUID, TDRecurrenceCopyUID(notes->uid(), recurrenceUID));
        plist.insert(kNotes, notesForm);
    }
    return plist;
}

Status TDTask::updateFromPropertyListRepresentation(const QVariantMap& dictionary) {
    // Here an absent recurrence key deletes the current recurrence, matching
    // propertyListRepresentation, which leaves the key out when there is none.
    return p_updateFromPropertyListRepresentation(dictionary, true);
}

Status TDTask::p_updateFromPropertyListRepresentation(const QVariantMap& dictionary,
                                                      bool absentRecurrenceDeletes) {
    QVariantMap generic = dictionary;

    // What the recurrence entry asks for; a uid string is the generic update's.
    enum class RecurrenceChange { Keep, Delete, Update } recurrenceChange = RecurrenceChange::Keep;
    QVariantMap recurrenceForm;
    // An absent key deletes only when the flag asks for it. A null deletes. A dictionary is read
    // here. A string is left to the generic update as an identifier. Any other kind fails before
    // anything changes.
    if (const auto entry = dictionary.constFind(kRecurrence); entry == dictionary.cend()) {
        if (absentRecurrenceDeletes) recurrenceChange = RecurrenceChange::Delete;
    } else if (isExplicitlyEmpty(*entry)) {
        recurrenceChange = RecurrenceChange::Delete;
    } else if (isOfType(*entry, QMetaType::QVariantMap)) {
        recurrenceChange = RecurrenceChange::Update;
        recurrenceForm = entry->toMap();
    } else if (!isOfType(*entry, QMetaType::QString)) {
        return malformed(kRecurrence, QStringLiteral("a dictionary or an identifier"));
    }

    QList<QVariantMap> subtaskForms;
    if (const auto entry = dictionary.constFind(kSubtasks);
        entry != dictionary.cend() && isOfType(*entry, QMetaType::QVariantList)) {
        QVariantList identifiers;
        // Dictionary subtasks are created below; identifiers go to the generic update. A subtasks
        // value that is not a list stays in the generic form as it is.
        for (const QVariant& element : entry->toList()) {
            if (isOfType(element, QMetaType::QVariantMap))
                subtaskForms.append(element.toMap());
            else
                identifiers.append(element);
        }
        // Nested forms only: the task's other subtasks stay.
        if (!subtaskForms.isEmpty() && identifiers.isEmpty())
            generic.remove(kSubtasks);
        else
            generic.insert(kSubtasks, identifiers);
    }

    std::optional<QVariantMap> notesForm;
    if (const auto entry = dictionary.constFind(kNotes); entry != dictionary.cend()) {
        // A dictionary is created as new notes below. An identifier of any length other than 16 is
        // dropped with a warning. Other non-null kinds are dropped silently, and a null is left
        // for the generic update.
        if (isOfType(*entry, QMetaType::QVariantMap)) {
            notesForm = entry->toMap();
            generic.remove(kNotes);
        } else if (isOfType(*entry, QMetaType::QString)) {
            if (entry->toString().size() != 16) {
                logWithLevel(TDLogWarning, "WARNING", "Got note key that is not 16 characters long: %@",
                             entry->toString());
                generic.remove(kNotes);
            }
        } else if (!isExplicitlyEmpty(*entry)) {
            generic.remove(kNotes);
        }
    }

    // A null or a whole recurrence is read here; only its identifier is the generic update's.
    Result<TDPropertyListUpdate> update =
        p_propertyListUpdate(generic, recurrenceChange == RecurrenceChange::Keep ? QString() : kRecurrence);
    if (!update) return update.error();

    // A library is looked up only when nested forms need creating; without one such a form fails
    // here.
    TDLibrary* owner = !subtaskForms.isEmpty() || notesForm ? library() : nullptr;
    if ((!subtaskForms.isEmpty() || notesForm) && !owner)
        return TDError::make(TDDictionaryRepresentationErrorMalformed,
                             QStringLiteral("Nested forms of a task need a library."));

    CreatedObjects created;
    QList<TDTask*> newSubtasks;
    // Each subtask form becomes a new Task entity. The first failure deletes every object created
    // so far.
    for (const QVariantMap& form : subtaskForms) {
        Result<TDLibraryObject*> subtask = owner->createEntityNamed(QStringLiteral("Task"), form);
        if (!subtask) {
            created.discard();
            return subtask.error();
        }
        created.objects.append(*subtask);
        newSubtasks.append(static_cast<TDTask*>(*subtask));
    }
    TDTaskNotes* newNotes = nullptr;
    if (notesForm) {
        Result<TDLibraryObject*> notes = owner->createEntityNamed(QStringLiteral("TaskNotes"), *notesForm);
        if (!notes) {
            created.discard();
            return notes.error();
        }
        created.objects.append(*notes);
        newNotes = static_cast<TDTaskNotes*>(*notes);
    }

    auto* recurrence = objectAs<TDRecurrence>(kRecurrence);
    TDRecurrence* newRecurrence = nullptr;
    if (recurrenceChange == RecurrenceChange::Update) {
        TDRecurrence* target = recurrence;
        // A restore may have brought the recurrence in already; the task takes it rather than a twin.
        const QVariant recurrenceUID = recurrenceForm.value(kUID);
        if (!target && isOfType(recurrenceUID, QMetaType::QString) && !recurrenceUID.toString().isEmpty()) {
            auto* existing = dynamic_cast<TDRecurrence*>(
                p_objectForEntityName(QStringLiteral("Recurrence"), recurrenceUID.toString()));
            // An existing recurrence is adopted only if it is live and belongs to no task. It is
            // not recorded in created, so a later failure does not delete it.
            if (existing && !existing->isDeleted() && !existing->task()) {
                target = existing;
                newRecurrence = existing;
            }
        }
        if (!target) {
            // A fresh recurrence is recorded in created, so it is deleted if reading its form
            // fails.
            newRecurrence = managedObjectContext()->insertObject<TDRecurrence>(QStringLiteral("Recurrence"));
            created.objects.append(newRecurrence);
            target = newRecurrence;
        }
        if (const Status read = target->updateFromPropertyListRepresentation(recurrenceForm); !read) {
            created.discard();
            return read.error();
        }
    }

    // Nothing can fail from here on.
    p_applyPropertyListUpdate(*update);
    // The reference is cleared before the old recurrence is deleted. When the task's own
    // recurrence was updated in place, newRecurrence stays null and the relation is unchanged.
    if (recurrenceChange == RecurrenceChange::Delete && recurrence) {
        setObject(kRecurrence, nullptr);
        recurrence->deleteObject();
    } else if (newRecurrence) {
        setObject(kRecurrence, newRecurrence);
    }
    // The collection logs a refusal.
    for (TDTask* subtask : newSubtasks) (void)orderedTasks()->addObject(subtask);
    // The new notes are set before the old ones are deleted, so the task is never left pointing at
    // deleted notes.
    if (newNotes) {
        auto* oldNotes = objectAs<TDTaskNotes>(kNotes);
        setNotes(newNotes);
        if (oldNotes) oldNotes->deleteObject();
    }
    // The notes' uid is kept with the task; a sync record may name notes that have not arrived yet.
    if (const auto* notes = objectAs<TDTaskNotes>(kNotes); notes && value(kNotesUID) != notes->uid())
        setValue(kNotesUID, notes->uid());
    return {};
}

QVariantMap TDTask::syncDictionaryRepresentation() const {
    // A sync record carries the completion date as a top-level completed-time entry rather than
    // inside the contents. notesUID is written from its stored value, and left out when empty.
    QVariantMap record = TDLibraryObject::syncDictionaryRepresentation();
    QVariantMap contents = record.value(kContents).toMap();
    if (contents.contains(kCompletedDate)) record.insert(kCompletedTime, contents.take(kCompletedDate));
    const QString notesUID = primitiveValue(kNotesUID).toString();
    if (notesUID.isEmpty())
        contents.remove(kNotesUID);
    else
        contents.insert(kNotesUID, notesUID);
    record.insert(kContents, contents);
    return record;
}

Status TDTask::updateFromSyncDictionaryRepresentation(QVariantMap record) {
    // Contents of the wrong kind are refused before anything is taken out of the record.
    if (const auto entry = record.constFind(kContents);
        entry != record.cend() && !isOfType(*entry, QMetaType::QVariantMap))
        return malformed(kContents, QStringLiteral("a dictionary"));
    QVariantMap contents = takeRecordContents(record);
    // This is the reverse of syncDictionaryRepresentation: the top-level completed time goes back
    // into the contents as the completion date.
    if (const auto completed = record.find(kCompletedTime); completed != record.end()) {
        contents.insert(kCompletedDate, *completed);
        record.erase(completed);
    }
    // Only an explicit null deletes the recurrence; a record that does not mention it leaves it.
    if (!record.contains(kRecurrence) && !contents.contains(kRecurrence))
        if (const auto* recurrence = objectAs<TDRecurrence>(kRecurrence))
            contents.insert(kRecurrence, recurrence->uid());
    // The reshaped contents go back into the record before the generic update reads it.
    record.insert(kContents, std::move(contents));
    return TDLibraryObject::updateFromSyncDictionaryRepresentation(std::move(record));
}
