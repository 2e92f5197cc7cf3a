/*
 * Creates tasks from plain text inside one undo group, puts each task that has no list and no
 * parent task at the top of the Inbox, and returns the new uids, or an error when none was made.
 */
#include "app/tasks_from_text.h"

#include "foundation/localized_string.h"
#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "platform/base/log.h"
#include "platform/undo/undo_manager.h"

#include <QMimeData>

Result<QStringList> TDCreateTasksFromText(TDLibrary& library, const QString& text) {
    platform::UndoManager* undo = library.undoManager();
    if (undo) undo->beginUndoGrouping();
    QMimeData data;
    data.setText(text);
    const QList<TDTask*> tasks = library.createTasksFromMimeData(&data);
    QStringList uids;
    TDGroup* inbox = library.inboxGroup();
    for (TDTask* task : tasks) {
        // A failed insertion is only logged; that task's uid is still returned.
        if (!task->parentList() && !task->parentTask() && inbox) {
            if (const Status placed = inbox->orderedTasks()->insertObject(task, 0); !placed.ok())
                logWithLevel(TDLogWarning, "WARNING", "Could not put the task in the Inbox: %@",
                             placed.error().description);
        }
        uids.append(task->uid());
    }
    if (undo) {
        undo->endUndoGrouping();
        // The action is named only when something was created; an empty group is still closed
        // before the error returns.
        if (!uids.isEmpty()) undo->setActionName(TDLocalizedString("Create Task"));
    }
    if (uids.isEmpty())
        return TDError::make(TDErrorNoTaskFromText,
                             TDLocalizedString("Could not create task from selection"));
    return uids;
}
