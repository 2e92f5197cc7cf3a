/*
 * Carries out what scripts ask of the library through a TDScriptingHost: finding groups and tasks
 * by UID, reading and setting their properties, making, moving and deleting them, selections,
 * saving, the timer and notes editing. Each change checks all of its input before it opens an
 * UndoStep. The step's lifetime makes the change one named undo step, and its end processes
 * pending changes so the windows show it. Refusals are TDError values from script_errors, and
 * notes edits go through TDScriptingNotesTextStorage copies. The static property lists, with their
 * writable flags, drive property reads, writes and checks.
 */
#include "auxiliary/scripting_objects.h"

#include "auxiliary/script_errors.h"
#include "auxiliary/scripting_host.h"
#include "auxiliary/scripting_notes_text_storage.h"
#include "foundation/file_attachment.h"
#include "foundation/localized_string.h"
#include "model/folder.h"
#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/smart_folder.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/objectstore/managed_object_context.h"
#include "platform/transformers/value_transformer.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/timer_controller.h"

#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Longer than any title a person types, short enough that a runaway script cannot bloat the library.
constexpr qsizetype kMaximumTitleLength = 4096;

// One script change: one undo step under the menus' name, shown at once in the windows.
class UndoStep final {
public:
    // Both pointers are null without a library, and then the step does nothing. Grouping begins at
    // construction, so a step must be made only after every check has passed.
    UndoStep(TDLibrary* library, QString name)
        : m_context(library ? library->managedObjectContext() : nullptr),
          m_undo(library ? library->undoManager() : nullptr),
          m_name(std::move(name)) {
        if (m_undo) m_undo->beginUndoGrouping();
    }
    // The name is set after the group ends, so a rename made before destruction still takes
    // effect. Pending changes are processed last, once the group is closed.
    ~UndoStep() {
        if (m_undo) {
            m_undo->endUndoGrouping();
            m_undo->setActionName(m_name);
        }
        if (m_context) m_context->processPendingChanges();
    }
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;
    void rename(const QString& name) { m_name = name; }

private:
    platform::ManagedObjectContext* m_context;
    platform::UndoManager* m_undo;
    QString m_name;
};

TDError invalid(const QString& text) {
    return TDScriptError(TDScriptErrorInvalidValue, text);
}

// Length is counted in UTF-16 units. C0 controls and DEL through the C1 range are refused, except
// tab, line feed and carriage return, so text may hold line breaks.
Status validateText(const QString& text, qsizetype maximum, const QString& what) {
    if (text.size() > maximum) return invalid(TDLocalizedString("%1 is too long").arg(what));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7F && u < 0xA0);
        if (control && u != u'\t' && u != u'\n' && u != u'\r')
            return invalid(TDLocalizedString("%1 holds a control character").arg(what));
    }
    return {};
}

// Integral types only: Bool, Double, Float and numeric strings are not integers here.
bool isInteger(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

// In UTC, "…Z", whatever zone the date carries: a date read from a property list carries the UTC zone,
// which ISO text would give as "+00:00".
QString isoText(const QDateTime& date) {
    // An invalid or null date reads as an empty string.
    return date.isValid() ? date.toUTC().toString(Qt::ISODate) : QString(QLatin1String(""));
}

// Only strings are accepted. Blank text yields an invalid date, which the setters receive as a
// cleared date. A full ISO date-time is tried first, then a bare ISO day, which becomes the start
// of that day in local time.
Result<QDateTime> dateFromText(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) return invalid(TDLocalizedString("A date is ISO 8601 text"));
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return QDateTime();
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid()) date = day.startOfDay();
    }
    if (!date.isValid()) return invalid(TDLocalizedString("\"%1\" is no ISO 8601 date").arg(text));
    return date;
}

TDError wrongType(const QString& name, const QString& signature) {
    return invalid(TDLocalizedString("%1 takes a value of type \"%2\"").arg(name, signature));
}

QVariant objectValue(platform::ManagedObject* object) {
    return platform::objectVariant(object);
}

// The tasks as the library keeps them, in their stored order. Never a group's or task's ordered
// collection: the window that shows it narrows, sorts and cuts it to what a person asked to see.
QList<TDTask*> inStoredOrder(QList<TDTask*> tasks) {
    // Deleted tasks are dropped before ordering.
    tasks.removeIf([](const TDTask* task) { return task->isDeleted(); });
    return TDTasksInDisplayOrder(std::move(tasks));
}

// Some 31 years of work: more is a mistake, and no number that is not one (NaN fails the test too).
bool isValidEstimate(double seconds) {
    return seconds >= 0 && seconds <= 1e9;
}

// Integers as isInteger sees them, plus Double and Float.
bool isNumber(const QVariant& value) {
    return isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// The import dictionary's keys (lower-cased) get the checks of the properties they set; its link and
// link title end up in the notes. Text the importer cannot read is left out by it, as for links.
Status validateImportValues(const QVariantMap& dictionary) {
    // Keys arrive lower-cased from makeTask. Keys not handled below pass unchecked.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QString& key = it.key();
        const QVariant& value = it.value();
        if (key == QLatin1String("title")) {
            if (const Status valid = TDScriptingObjects::validateTitle(value.toString()); !valid)
                return valid;
        } else if (key == QLatin1String("notes") || key == QLatin1String("url") ||
                   key == QLatin1String("urltitle")) {
            if (const Status valid = TDScriptingObjects::validateNotes(value.toString()); !valid)
                return valid;
        } else if (key == QLatin1String("estimatedtime")) {
            // A string estimate goes through the natural-language transformer first. When no
            // transformer is registered, or it yields no number, the value is not checked here.
            QVariant seconds = value;
            if (value.typeId() == QMetaType::QString) {
                const auto transformer =
                    platform::valueTransformerForName(QStringLiteral("TDNaturalLanguageTimeInterval"));
                seconds = transformer ? transformer->reverseTransformedValue(value) : QVariant();
            }
            if (isNumber(seconds) && !isValidEstimate(seconds.toDouble()))
                return invalid(TDLocalizedString("An estimate is a number of seconds"));
        } else if (key == QLatin1String("priority")) {
            // Only a number that is infinite or NaN is refused; a priority that is no number
            // passes on.
            if (isNumber(value) && !std::isfinite(value.toDouble()))
                return invalid(TDLocalizedString("A priority is a whole number"));
        }
    }
    return {};
}
}  // namespace

TDScriptingObjects::TDScriptingObjects(TDScriptingHost& host) : m_host(host) {
}

TDLibrary* TDScriptingObjects::p_library() const {
    return m_host.library();
}

// A missing library, an empty UID, an unknown UID and a deleted group all give the same
// unknown-object error.
Result<TDGroup*> TDScriptingObjects::group(const QString& uid) const {
    TDLibrary* library = p_library();
    TDGroup* found = library && !uid.isEmpty() ? library->groupWithUID(uid) : nullptr;
    if (!found || found->isDeleted()) return TDUnknownObjectError();
    return found;
}

// Same rules as group(), for tasks.
Result<TDTask*> TDScriptingObjects::task(const QString& uid) const {
    TDLibrary* library = p_library();
    TDTask* found = library && !uid.isEmpty() ? library->taskWithUID(uid) : nullptr;
    if (!found || found->isDeleted()) return TDUnknownObjectError();
    return found;
}

// --- The application

const QStringList& TDScriptingObjects::specialGroupNames() {
    // The order matters: specialGroup picks each library group by its name's index in this list.
    static const QStringList names{QStringLiteral("Inbox"),        QStringLiteral("TodayList"),
                                   QStringLiteral("UpcomingList"), QStringLiteral("FoldersGroup"),
                                   QStringLiteral("TagsGroup"),    QStringLiteral("ArchiveGroup")};
    return names;
}

Result<TDGroup*> TDScriptingObjects::specialGroup(const QString& name) const {
    TDLibrary* library = p_library();
    if (!library) return TDUnknownObjectError();
    TDGroup* found = nullptr;
    // indexOf is -1 for a name not in the list, which falls to the default. That case, and a
    // library returning no such group, both end in the unknown-object error.
    switch (specialGroupNames().indexOf(name)) {
        case 0:
            found = library->inboxGroup();
            break;
        case 1:
            found = library->todayGroup();
            break;
        case 2:
            found = library->upcomingGroup();
            break;
        case 3:
            found = library->foldersGroup();
            break;
        case 4:
            found = library->tagsGroup();
            break;
        case 5:
            found = library->archiveGroup();
            break;
        default:
            break;
    }
    if (!found) return TDUnknownObjectError();
    return found;
}

QList<TDTask*> TDScriptingObjects::selection() const {
    // Without an open library the host is not asked and the selection is empty.
    return p_library() ? m_host.selectedTasks() : QList<TDTask*>();
}

Status TDScriptingObjects::setSelection(const QList<TDLibraryObject*>& objects) {
    QList<TDTask*> tasks;
    // Any object that TDTask::from does not turn into a task refuses the whole selection before
    // the host is asked anything.
    for (TDLibraryObject* object : objects) {
        TDTask* task = TDTask::from(object);
        if (!task) return TDSelectionOnlyTasksError();
        tasks.append(task);
    }
    // The first task is revealed before the selection is set. An empty list reveals nothing and is
    // passed on as the new selection.
    if (!tasks.isEmpty()) m_host.revealObject(tasks.first());
    m_host.setSelectedTasks(tasks);
    return {};
}

TDGroup* TDScriptingObjects::selectedGroup() const {
    return p_library() ? m_host.selectedGroup() : nullptr;
}

Status TDScriptingObjects::setSelectedGroup(TDGroup* group) {
    // A null group is refused without asking the host.
    if (!group || !m_host.selectGroup(group)) return TDGroupNotSelectableError();
    return {};
}

TDTask* TDScriptingObjects::timingTask() const {
    // The timed task, not the timer's window: the window may be hidden while a task is timed.
    TDTimerController* timer = p_library() ? m_host.timerController() : nullptr;
    TDTask* task = timer ? timer->task() : nullptr;
    // A task the controller holds but that isTiming() reports false for reads as no timing task.
    return task && task->isTiming() ? task : nullptr;
}

Status TDScriptingObjects::save() {
    // With nothing open there is nothing to save, which counts as success.
    if (!p_library()) return {};
    switch (m_host.save()) {
        case TDLibrarySaveOutcome::Saved:
            return {};
        case TDLibrarySaveOutcome::Failed:
            return TDCouldNotSaveLibraryError();
        case TDLibrarySaveOutcome::Rescheduled:
            return TDLibraryBusyError();
    }
    // Reached only for a value outside the three outcomes.
    return TDCouldNotSaveLibraryError();
}

void TDScriptingObjects::stopTiming() {
    TDTimerController* timer = p_library() ? m_host.timerController() : nullptr;
    // Acts only while the controller holds a task; otherwise nothing happens and no error is
    // given.
    if (timer && timer->task()) timer->stopAndClose();
}

void TDScriptingObjects::pauseOrResumeTiming() {
    TDTimerController* timer = p_library() ? m_host.timerController() : nullptr;
    // Same condition as stopTiming: without a held task this does nothing.
    if (timer && timer->task()) timer->pauseOrResume();
}

// --- Moving and deleting

Status TDScriptingObjects::move(const QList<TDLibraryObject*>& objects, TDLibraryObject* destination,
                                qsizetype index) {
    // The destination must be a group or a task, and only tasks can be moved into a task.
    TDGroup* toGroup = TDGroup::from(destination);
    TDTask* toTask = TDTask::from(destination);
    if (!toGroup && !toTask) return TDCouldNotMoveObjectError();
    // Every object is checked before anything changes. A group needs a group destination that
    // validateParentGroup accepts. A task needs a group that can take tasks, or a task destination
    // that is neither the task itself nor one of its descendants. Objects that are neither groups
    // nor tasks pass unchecked and are ignored later.
    for (TDLibraryObject* object : objects) {
        if (TDGroup* group = TDGroup::from(object)) {
            if (!toGroup || !group->validateParentGroup(toGroup)) return TDCouldNotMoveObjectError();
        } else if (TDTask* task = TDTask::from(object)) {
            const bool accepted =
                toGroup ? toGroup->canAddTask() : toTask != task && !toTask->isDescendantOf(task);
            if (!accepted) return TDCouldNotMoveTaskError();
        }
    }
    // Opened only after every check, so a refused move leaves no undo step.
    UndoStep step(p_library(), TDLocalizedString("Move"));
    // Placed together, in the script's order, at the index of the stored order the script reads.
    QList<platform::ManagedObject*> groups;
    QList<platform::ManagedObject*> tasks;
    for (TDLibraryObject* object : objects) {
        if (TDGroup* group = TDGroup::from(object)) {
            groups.append(group);
        } else if (TDTask* task = TDTask::from(object)) {
            // A smart folder takes the task through dropTasks, and a tag is added to the task.
            // Neither moves the task nor uses the index. With a task destination toGroup is null,
            // and dynamic_cast of null is null.
            if (auto* smart = TDSmartFolder::from(toGroup))
                smart->dropTasks({task});
            else if (auto* tag = dynamic_cast<TDTag*>(toGroup))
                task->addTagsObject(tag);
            else
                tasks.append(task);
        }
    }
    // The checks above leave nothing for the collections to refuse; they log what they would.
    if (!groups.isEmpty()) (void)toGroup->orderedSubgroups()->insertObjectsAtStoredIndex(groups, index);
    // Groups and tasks go to the same index, each in their own collection. A task destination
    // takes tasks into its own ordered subtasks.
    if (!tasks.isEmpty()) {
        TDOrderedCollection* collection = toGroup ? toGroup->orderedTasks() : toTask->orderedTasks();
        (void)collection->insertObjectsAtStoredIndex(tasks, index);
    }
    return {};
}

Status TDScriptingObjects::remove(const QList<TDLibraryObject*>& objects) {
    // Special groups are looked for first, so a list holding one deletes nothing.
    for (const TDLibraryObject* object : objects)
        if (const TDGroup* group = TDGroup::from(const_cast<TDLibraryObject*>(object));
            group && group->isSpecial())
            return TDCannotDeleteSpecialGroupsError();
    UndoStep step(p_library(), TDLocalizedString("Delete"));
    // Null and already deleted objects are skipped, so an object listed twice is deleted once.
    for (TDLibraryObject* object : objects)
        if (object && !object->isDeleted()) object->deleteObject();
    return {};
}

// --- Groups

const QList<TDScriptingObjects::Property>& TDScriptingObjects::groupPropertyList() {
    // Each entry is a name, a type signature and whether scripts may set it; for groups only Title
    // is settable.
    static const QList<Property> properties{
        {QStringLiteral("Uid"), QStringLiteral("s"), false},
        {QStringLiteral("Title"), QStringLiteral("s"), true},
        {QStringLiteral("Kind"), QStringLiteral("s"), false},
        {QStringLiteral("Parent"), QStringLiteral("o"), false},
        {QStringLiteral("IsSpecial"), QStringLiteral("b"), false},
    };
    return properties;
}

Result<QVariant> TDScriptingObjects::groupProperty(TDGroup* group, const QString& name) const {
    if (name == QLatin1String("Uid")) return QVariant(group->uid());
    if (name == QLatin1String("Title")) return QVariant(group->localizedTitle());
    if (name == QLatin1String("Kind")) return QVariant(group->type());
    if (name == QLatin1String("Parent")) return objectValue(group->parentGroup());
    if (name == QLatin1String("IsSpecial")) return QVariant(group->isSpecial());
    return invalid(TDLocalizedString("Groups have no property \"%1\"").arg(name));
}

Status TDScriptingObjects::setGroupProperty(TDGroup* group, const QString& name, const QVariant& value) {
    // Any name but Title is refused: "cannot be changed" when it is a listed property, else as
    // unknown.
    if (name != QLatin1String("Title")) {
        const bool known = std::any_of(groupPropertyList().cbegin(), groupPropertyList().cend(),
                                       [&name](const Property& p) { return p.name == name; });
        return invalid(known ? TDLocalizedString("%1 cannot be changed").arg(name)
                             : TDLocalizedString("Groups have no property \"%1\"").arg(name));
    }
    // Checks run in the order type, text, special group, so a special group given a bad title is
    // refused for the title.
    if (value.typeId() != QMetaType::QString) return wrongType(name, QStringLiteral("s"));
    const QString title = value.toString();
    if (const Status valid = validateTitle(title); !valid) return valid;
    if (group->isSpecial()) return invalid(TDLocalizedString("Special groups keep their titles"));
    // The undo name depends on whether the group is a tag.
    UndoStep step(p_library(),
                  group->isTag() ? TDLocalizedString("Rename Tag") : TDLocalizedString("Rename Folder"));
    group->setTitle(title);
    return {};
}

QList<TDGroup*> TDScriptingObjects::subgroups(TDGroup* group) const {
    return group->orderedSubgroups()->objectsAs<TDGroup>();
}

QList<TDTask*> TDScriptingObjects::tasks(TDGroup* group) const {
    // Folders, and groups without tasks of their own, give an empty list rather than the tasks of
    // their children.
    if (group->isFolder() || !group->hasTasks()) return {};
    return inStoredOrder(group->tasks());
}

Result<TDGroup*> TDScriptingObjects::makeGroup(TDGroup* parent, const QString& kind, const QString& title,
                                               qsizetype index) {
    // An empty title passes here and is replaced by the default name below.
    if (const Status valid = validateTitle(title); !valid) return valid.error();
    TDLibrary* library = p_library();
    // Checked before anything is made, so a refusal leaves no group and no undo step. A new plain group
    // has no former place to keep: validateParentGroup takes it under any folder and nowhere else.
    if (!library || !parent->isFolder()) return TDCouldNotMoveObjectError();
    // Any kind other than "folder" makes a list. Example: kind "folder" with title "" makes a
    // folder titled "New Folder", under the undo name "New Folder".
    const bool folder = kind == QLatin1String("folder");
    const QString name = folder ? TDLocalizedString("New Folder") : TDLocalizedString("New List");
    const QString madeTitle = title.isEmpty() ? name : title;
    UndoStep step(library, name);
    // The group is created without a parent, then placed in the parent's subgroups at the index.
    TDGroup* made = folder ? static_cast<TDGroup*>(library->createFolder(madeTitle, nullptr))
                           : static_cast<TDGroup*>(library->createList(madeTitle, nullptr));
    // The group is new to the folder: the insertion cannot be refused.
    (void)parent->orderedSubgroups()->insertObjectsAtStoredIndex({made}, index);
    return made;
}

// --- Tasks

const QList<TDScriptingObjects::Property>& TDScriptingObjects::taskPropertyList() {
    // The writable flags decide what setTaskProperty and makeTask accept: Title, Notes, Priority,
    // StartDate, DueDate, EstimatedTime, Completed and Canceled.
    static const QList<Property> properties{
        {QStringLiteral("Uid"), QStringLiteral("s"), false},
        {QStringLiteral("Title"), QStringLiteral("s"), true},
        {QStringLiteral("Notes"), QStringLiteral("s"), true},
        {QStringLiteral("Priority"), QStringLiteral("i"), true},
        {QStringLiteral("StartDate"), QStringLiteral("s"), true},
        {QStringLiteral("DueDate"), QStringLiteral("s"), true},
        {QStringLiteral("EstimatedTime"), QStringLiteral("d"), true},
        {QStringLiteral("ActualTime"), QStringLiteral("d"), false},
        {QStringLiteral("Completed"), QStringLiteral("b"), true},
        {QStringLiteral("Canceled"), QStringLiteral("b"), true},
        {QStringLiteral("CompletedDate"), QStringLiteral("s"), false},
        {QStringLiteral("ModifiedDate"), QStringLiteral("s"), false},
        {QStringLiteral("IsAction"), QStringLiteral("b"), false},
        {QStringLiteral("IsPastDue"), QStringLiteral("b"), false},
        {QStringLiteral("Recurrence"), QStringLiteral("s"), false},
        {QStringLiteral("Tags"), QStringLiteral("as"), false},
        {QStringLiteral("URL"), QStringLiteral("s"), false},
        {QStringLiteral("List"), QStringLiteral("o"), false},
        {QStringLiteral("Parent"), QStringLiteral("o"), false},
    };
    return properties;
}

Result<QVariant> TDScriptingObjects::taskProperty(TDTask* task, const QString& name) const {
    if (name == QLatin1String("Uid")) return QVariant(task->uid());
    if (name == QLatin1String("Title")) return QVariant(task->title());
    // Null notes read as an empty string.
    if (name == QLatin1String("Notes"))
        return QVariant(task->notesString().isNull() ? QString(QLatin1String("")) : task->notesString());
    if (name == QLatin1String("Priority")) return QVariant(int(task->priority()));
    if (name == QLatin1String("StartDate")) return QVariant(isoText(task->startDate()));
    if (name == QLatin1String("DueDate")) return QVariant(isoText(task->dueDate()));
    if (name == QLatin1String("EstimatedTime")) return QVariant(task->estimatedTime());
    if (name == QLatin1String("ActualTime")) return QVariant(task->actualTime());
    if (name == QLatin1String("Completed")) return QVariant(task->isCompleted());
    if (name == QLatin1String("Canceled")) return QVariant(task->isCanceled());
    // An incomplete task reads an empty completed date, whatever it stores.
    if (name == QLatin1String("CompletedDate"))
        return QVariant(isoText(task->isIncomplete() ? QDateTime() : task->completedDate()));
    if (name == QLatin1String("ModifiedDate")) return QVariant(isoText(task->modifiedDate()));
    if (name == QLatin1String("IsAction")) return QVariant(task->isAction());
    if (name == QLatin1String("IsPastDue")) return QVariant(task->isPastDue());
    if (name == QLatin1String("Recurrence")) return QVariant(task->recurrenceDescription());
    // The tags' titles as a string list.
    if (name == QLatin1String("Tags")) {
        QStringList titles;
        for (const TDGroup* tag : task->tags()) titles.append(tag->title());
        return QVariant(titles);
    }
    if (name == QLatin1String("URL")) return QVariant(task->URLString());
    if (name == QLatin1String("List")) return objectValue(task->list());
    if (name == QLatin1String("Parent")) return objectValue(task->parentObject());
    return invalid(TDLocalizedString("Tasks have no property \"%1\"").arg(name));
}

namespace {

// Every check a task property's new value gets, made before anything changes: the property is one
// that can be changed, and the value has its type and lies in its range.
Status checkTaskPropertyValue(const QString& name, const QVariant& value) {
    const QList<TDScriptingObjects::Property>& properties = TDScriptingObjects::taskPropertyList();
    const auto property =
        std::find_if(properties.cbegin(), properties.cend(),
                     [&name](const TDScriptingObjects::Property& p) { return p.name == name; });
    if (property == properties.cend())
        return invalid(TDLocalizedString("Tasks have no property \"%1\"").arg(name));
    if (!property->writable) return invalid(TDLocalizedString("%1 cannot be changed").arg(name));
    if (name == QLatin1String("Title") || name == QLatin1String("Notes")) {
        if (value.typeId() != QMetaType::QString) return wrongType(name, property->signature);
        return name == QLatin1String("Title") ? TDScriptingObjects::validateTitle(value.toString())
                                              : TDScriptingObjects::validateNotes(value.toString());
    }
    if (name == QLatin1String("Priority")) {
        // Any integer width is taken, and no range is checked.
        if (!isInteger(value)) return wrongType(name, property->signature);
        return {};
    }
    if (name == QLatin1String("StartDate") || name == QLatin1String("DueDate")) {
        // The date is parsed here and again when applied. A blank string passes and clears the
        // date.
        if (const Result<QDateTime> date = dateFromText(value); !date) return date.error();
        return {};
    }
    if (name == QLatin1String("EstimatedTime")) {
        // Only Double or an integer is accepted; the value is then bounded by isValidEstimate.
        if (value.typeId() != QMetaType::Double && !isInteger(value))
            return wrongType(name, property->signature);
        if (!isValidEstimate(value.toDouble()))
            return invalid(TDLocalizedString("An estimate is a number of seconds"));
        return {};
    }
    // Completed and Canceled are the only writable properties not handled above, so both must be
    // booleans.
    if (value.typeId() != QMetaType::Bool) return wrongType(name, property->signature);
    return {};
}

// Sets a value that passed checkTaskPropertyValue, as one undo step under the menus' name.
void applyTaskPropertyValue(TDLibrary* library, TDTask* task, const QString& name, const QVariant& value) {
    if (name == QLatin1String("Title")) {
        UndoStep step(library, TDLocalizedString("Change Title"));
        task->setTitle(value.toString());
    } else if (name == QLatin1String("Notes")) {
        // As the notes editor stores them: the whole text, rich text made of it.
        QTextDocument notes;
        notes.setPlainText(value.toString());
        UndoStep step(library, TDLocalizedString("Edit Note"));
        task->setAttributedNotes(&notes);
    } else if (name == QLatin1String("Priority")) {
        UndoStep step(library, TDLocalizedString("Change Priority"));
        // Priority is passed as a 64-bit integer, whatever integer type arrived.
        task->setPriority(value.toLongLong());
    } else if (name == QLatin1String("StartDate")) {
        UndoStep step(library, TDLocalizedString("Change Start Date"));
        // The value passed the same parse in checkTaskPropertyValue, so the result holds a date or
        // a blank one.
        task->setStartDate(*dateFromText(value));
    } else if (name == QLatin1String("DueDate")) {
        UndoStep step(library, TDLocalizedString("Change Due Date"));
        task->setDueDate(*dateFromText(value));
    } else if (name == QLatin1String("EstimatedTime")) {
        UndoStep step(library, TDLocalizedString("Change Estimated Time"));
        task->setEstimatedTime(value.toDouble());
    } else if (name == QLatin1String("Completed")) {
        const bool on = value.toBool();
        UndoStep step(library,
                      on ? TDLocalizedString("Mark as Completed") : TDLocalizedString("Mark as Incomplete"));
        task->setCompleted(on);
    } else {
        const bool on = value.toBool();
        // Reached for Canceled, the last writable property.
        UndoStep step(library, on ? TDLocalizedString("Cancel") : TDLocalizedString("Un-Cancel"));
        task->setCanceled(on);
    }
}

}  // namespace

Status TDScriptingObjects::setTaskProperty(TDTask* task, const QString& name, const QVariant& value) {
    // Nothing changes unless the check passes.
    if (const Status valid = checkTaskPropertyValue(name, value); !valid) return valid;
    applyTaskPropertyValue(p_library(), task, name, value);
    return {};
}

QList<TDTask*> TDScriptingObjects::subtasks(TDTask* task) const {
    return inStoredOrder(task->subtasks());
}

Result<TDTask*> TDScriptingObjects::makeTask(TDLibraryObject* container, const QVariantMap& properties,
                                             qsizetype index) {
    TDLibrary* library = p_library();
    TDGroup* group = TDGroup::from(container);
    // The container must be a group that can take tasks, or a task; a task container is not
    // checked further here.
    if (!library || (!group && !TDTask::from(container)) || (group && !group->canAddTask()))
        return TDCouldNotMoveTaskError();
    // The task properties' names as written, then the import dictionary's keys in any case; any other
    // name sets nothing, so it is refused rather than answered with a task made without it. A read-only
    // property is refused as a bad value is; "URL" is also the link key, and stays one.
    QVariantMap dictionary;
    QVariantMap later;
    // Listed property names match exactly and go to `later`, except the read-only URL. Any other
    // key the importer knows in lower case goes to the dictionary. Example: "Title" goes to later,
    // "URL" goes to the dictionary as "url" if the importer knows it, "IsAction" goes to later and
    // is refused there as read-only, and "Colour" is refused as unknown.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QString& key = it.key();
        const auto property = std::find_if(taskPropertyList().cbegin(), taskPropertyList().cend(),
                                           [&key](const Property& p) { return p.name == key; });
        const bool known =
            property != taskPropertyList().cend() && (property->writable || key != QLatin1String("URL"));
        if (known)
            later.insert(key, it.value());
        else if (TDTask::importDictionaryKeys().contains(key.toLower()))
            dictionary.insert(key.toLower(), it.value());
        else
            return invalid(TDLocalizedString("Tasks have no property \"%1\"").arg(key));
    }
    // Dictionary values are checked first, then the property values.
    if (const Status valid = validateImportValues(dictionary); !valid) return valid.error();
    // All checked before the task is made: a bad value makes nothing, not even an empty undo step.
    for (auto it = later.cbegin(); it != later.cend(); ++it)
        if (const Status valid = checkTaskPropertyValue(it.key(), it.value()); !valid) return valid.error();
    UndoStep step(library, TDLocalizedString("New Task"));
    // Any negative index becomes -1 in the dictionary.
    dictionary.insert(QStringLiteral("index"), index < 0 ? qint64(-1) : qint64(index));
    TDTask* task = library->createTaskFromImportDictionary(dictionary, container);
    // A null result here still ends the step already opened.
    if (!task) return TDCouldNotMoveTaskError();
    // Each property is set after creation, in its own nested UndoStep. The outer "New Task" step
    // ends last, so its name is set last.
    for (auto it = later.cbegin(); it != later.cend(); ++it)
        applyTaskPropertyValue(library, task, it.key(), it.value());
    return task;
}

Status TDScriptingObjects::beginTiming(TDTask* task) {
    TDTimerController* timer = p_library() ? m_host.timerController() : nullptr;
    if (!timer) return TDUnknownObjectError();
    // Pending changes are processed whether or not timing began.
    const bool begun = timer->beginTiming(task);
    if (platform::ManagedObjectContext* context = task->managedObjectContext())
        context->processPendingChanges();
    // When the timer refuses, an incomplete task is reported as having subtasks, and any other as
    // completed or canceled.
    if (begun) return {};
    // The timer has beeped; the script is told why, as the person sees why from the task.
    return invalid(task->isIncomplete() ? TDLocalizedString("A task with subtasks cannot be timed")
                                        : TDLocalizedString("A completed or canceled task cannot be timed"));
}

Status TDScriptingObjects::addAttachment(TDTask* task, const QString& path) {
    const QFileInfo file(path);
    // Only an existing regular file is accepted; directories and missing paths are refused.
    if (!file.isFile()) return invalid(TDLocalizedString("No file at \"%1\"").arg(path));
    const std::optional<BDAlias> alias = BDAlias::fromPath(file.absoluteFilePath());
    if (!alias) return invalid(TDLocalizedString("The file \"%1\" cannot be attached").arg(path));
    // A copy keeps the rich notes' formats, earlier attachments among them.
    const std::shared_ptr<const QTextDocument> current = task->attributedNotes();
    // The clone is edited and handed over, and the task's current document is left as it was.
    const std::unique_ptr<QTextDocument> notes(current ? current->clone() : new QTextDocument);
    QTextCursor cursor(notes.get());
    cursor.movePosition(QTextCursor::End);
    insertFileAttachment(cursor, *alias);
    // The step opens only after the file was resolved, so a refused attachment leaves no step.
    UndoStep step(p_library(), TDLocalizedString("Edit Note"));
    task->setAttributedNotes(notes.get());
    return {};
}

Status TDScriptingObjects::replaceInNotes(TDTask* task, qsizetype start, qsizetype length,
                                          const QString& text) {
    // The edit is made on the storage's copy. A refused range or text returns before any step
    // opens, and the task is untouched.
    TDScriptingNotesTextStorage notes(task);
    if (const Status replaced = notes.replaceCharactersInRange({start, length}, text); !replaced)
        return replaced;
    UndoStep step(p_library(), TDLocalizedString("Edit Note"));
    notes.processEditing();
    return {};
}

Result<TDScriptingObjects::NotesAttributes> TDScriptingObjects::notesAttributes(TDTask* task,
                                                                                qsizetype index) const {
    // Only reads; nothing is stored back.
    const TDScriptingNotesTextStorage notes(task);
    TDScriptingNotesTextStorage::Range range;
    const Result<QVariantMap> attributes = notes.attributesAtIndex(index, &range);
    if (!attributes) return attributes.error();
    return NotesAttributes{*attributes, range.location, range.length};
}

Status TDScriptingObjects::setNotesAttributes(TDTask* task, qsizetype start, qsizetype length,
                                              const QVariantMap& attributes) {
    TDScriptingNotesTextStorage notes(task);
    if (const Status set = notes.setAttributes(attributes, {start, length}); !set) return set;
    // The checks above still ran, but an empty range or no attributes leaves the notes as they
    // were. Nothing is stored and no undo step is made.
    if (length == 0 || attributes.isEmpty()) return {};
    UndoStep step(p_library(), TDLocalizedString("Edit Note"));
    notes.processEditing();
    return {};
}

// Titles are limited to kMaximumTitleLength UTF-16 units.
Status TDScriptingObjects::validateTitle(const QString& title) {
    return validateText(title, kMaximumTitleLength, TDLocalizedString("The title"));
}

// Notes are limited to kMaximumNotesLength UTF-16 units.
Status TDScriptingObjects::validateNotes(const QString& notes) {
    return validateText(notes, kMaximumNotesLength, TDLocalizedString("The note"));
}

Result<QMap<QString, QVariantMap>> TDScriptingObjects::taskProperties(TDGroup* group,
                                                                      const QStringList& names) const {
    // Every name is checked before any task is read, so one unknown name gives an error and no
    // values.
    for (const QString& name : names) {
        const bool known = std::any_of(taskPropertyList().cbegin(), taskPropertyList().cend(),
                                       [&name](const Property& p) { return p.name == name; });
        if (!known) return invalid(TDLocalizedString("Tasks have no property \"%1\"").arg(name));
    }
    QMap<QString, QVariantMap> properties;
    // Each non-deleted task in the group's tree gives one entry keyed by its UID, holding the
    // requested names. Because the names were checked, each taskProperty call returns a value.
    for (TDTask* task : group->allTasksInTree()) {
        if (task->isDeleted()) continue;
        QVariantMap values;
        for (const QString& name : names) values.insert(name, *taskProperty(task, name));
        properties.insert(task->uid(), values);
    }
    return properties;
}
