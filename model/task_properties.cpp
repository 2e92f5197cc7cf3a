/*
 * Builds a table per entity of the attribute and relationship descriptions that a task is read
 * through, and uses it to prefetch memory ahead of walks over long task lists. A walk at index i
 * calls one of the two entry points on each step. Each call touches only tasks further on, so the
 * task's object, its slots and its title characters are already being fetched when the walk
 * reaches it. Both entry points share prefetchTasksAhead and differ only in whether titles are
 * read.
 */
#include "model/task_properties.h"

#include "model/entity_properties.h"
#include "model/task.h"
#include "platform/objectstore/entity_description.h"

#include <QString>

TDTaskProperties::TDTaskProperties(const platform::EntityDescription* entity)
    : title(entity->attribute(QStringLiteral("title"))),
      status(entity->attribute(QStringLiteral("status"))),
      completedDate(entity->attribute(QStringLiteral("completedDate"))),
      archived(entity->attribute(QStringLiteral("archived"))),
      priority(entity->attribute(QStringLiteral("priority"))),
      displayOrder(entity->attribute(QStringLiteral("displayOrder"))),
      estimatedTime(entity->attribute(QStringLiteral("estimatedTime"))),
      startDate(entity->attribute(QStringLiteral("startDate"))),
      dueDate(entity->attribute(QStringLiteral("dueDate"))),
      parentTask(entity->relationship(QStringLiteral("parentTask"))),
      parentList(entity->relationship(QStringLiteral("parentList"))),
      subtasks(entity->relationship(QStringLiteral("subtasks"))),
      notes(entity->relationship(QStringLiteral("notes"))) {
}

// Callers get the table from TDPropertiesOfEntity by reference rather than building one, so each
// property is not looked up by name again at each read.
const TDTaskProperties& TDTaskProperties::of(const platform::EntityDescription* entity) {
    return TDPropertiesOfEntity<TDTaskProperties>(entity);
}

namespace {

// A task spans more than its first line, and its slots' places are read from the later ones: the task
// twice as far on is fetched whole, the one `ahead` its subtasks' slot and, for a walk that reads
// titles, its title's slot.
void prefetchTasksAhead(const QList<platform::ManagedObject*>& tasks, qsizetype i, bool withTitles) {
    constexpr qsizetype ahead = platform::ManagedObject::ReadAheadDistance;
    // Near the end of the list the far fetch stops first: once i + 2 * ahead reaches the size,
    // only the slot fetch runs, and for the last `ahead` positions nothing is fetched.
    if (i + 2 * ahead < tasks.size()) {
        const auto* object = reinterpret_cast<const char*>(tasks.at(i + 2 * ahead));
        // Steps through the base object's fixed size 64 bytes at a time, so every part of it is
        // requested and not only its first bytes.
        for (std::size_t offset = 0; offset < sizeof(platform::ManagedObject); offset += 64)
            __builtin_prefetch(object + offset);
    }
    if (i + ahead < tasks.size())
        if (const TDTask* task = TDTask::from(tasks.at(i + ahead))) {
            const TDTaskProperties& properties = TDTaskProperties::of(task->entity());
            // A null title description asks for no title slot; the middle slot is never requested
            // here.
            task->prefetchSlots(withTitles ? properties.title : nullptr, nullptr, properties.subtasks);
        }
}

}  // namespace

void TDPrefetchSubtasksAhead(const QList<platform::ManagedObject*>& tasks, qsizetype i) {
    prefetchTasksAhead(tasks, i, false);
}

void TDPrefetchTitlesAhead(const QList<platform::ManagedObject*>& tasks, qsizetype i) {
    prefetchTasksAhead(tasks, i, true);
    constexpr qsizetype halfAhead = platform::ManagedObject::ReadAheadDistance / 2;
    if (i + halfAhead < tasks.size())
        if (const TDTask* task = TDTask::from(tasks.at(i + halfAhead))) {
            const QVariant& title = task->primitiveValue(TDTaskProperties::of(task->entity()).title);
            // Only a title held as a QString has characters to fetch; an unset title or one of
            // another type is skipped.
            if (title.metaType() == QMetaType::fromType<QString>())
                __builtin_prefetch(static_cast<const QString*>(title.constData())->constData());
        }
}
