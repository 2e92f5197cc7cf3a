#pragma once

#include <QString>

// The keys of the library's records: the fields of its objects as the store, their dictionary forms,
// backups, imports and the sync server's records spell them. A source names the ones it uses
// (`using TDRecordKeys::kUID;`); sources compiled together may repeat such a line, never a copy.
namespace TDRecordKeys {

inline const QString kUID = QStringLiteral("uid");
inline const QString kTitle = QStringLiteral("title");
inline const QString kType = QStringLiteral("type");
inline const QString kSpecial = QStringLiteral("special");
inline const QString kStatus = QStringLiteral("status");
inline const QString kDisplayOrder = QStringLiteral("displayOrder");

// The tree.
inline const QString kParentGroup = QStringLiteral("parentGroup");
inline const QString kParentTask = QStringLiteral("parentTask");
inline const QString kParentList = QStringLiteral("parentList");
inline const QString kTopList = QStringLiteral("topList");
inline const QString kSubgroups = QStringLiteral("subgroups");
inline const QString kSubtasks = QStringLiteral("subtasks");
inline const QString kTasks = QStringLiteral("tasks");
inline const QString kTags = QStringLiteral("tags");

// A task's fields.
inline const QString kCompletedDate = QStringLiteral("completedDate");
inline const QString kModifiedDate = QStringLiteral("modifiedDate");
inline const QString kDueDate = QStringLiteral("dueDate");
inline const QString kEstimatedTime = QStringLiteral("estimatedTime");
inline const QString kPriority = QStringLiteral("priority");
inline const QString kNotes = QStringLiteral("notes");
inline const QString kNotesUID = QStringLiteral("notesUID");
inline const QString kRecurrence = QStringLiteral("recurrence");
inline const QString kCalendarStoreUID = QStringLiteral("calendarStoreUID");
inline const QString kDontSync = QStringLiteral("dontSync");
inline const QString kLocalInfoDictionary = QStringLiteral("localInfoDictionary");

// A record of the sync server: the object's dictionary form under "contents", with the server's times.
inline const QString kContents = QStringLiteral("contents");
inline const QString kDeletedTime = QStringLiteral("deleted_time");
inline const QString kCompletedTime = QStringLiteral("completed_time");

}  // namespace TDRecordKeys
