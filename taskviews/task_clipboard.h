#pragma once

#include "taskviews/task_drop_validation.h"
#include "taskviews/task_row_item.h"

#include <QList>

#include <memory>

class QMimeData;
class TDLibraryObject;
class TDManagedObjectContext;
class TDOrderedCollection;
class TDTask;
class TDTasksController;

// The tasks area's clipboard and drags: copy, cut, paste and duplicate of the selected tasks, the
// reader of pasted and dropped data, and the outline's drop rules. It works on the controller's group,
// selection and library. Main thread.
class TDTaskClipboard {
public:
    explicit TDTaskClipboard(TDTasksController& tasks) : m_tasks(tasks) {}

    enum class Command { Copy, CopyWithNotes, CopyAsLink, Cut, Paste, Duplicate };
    bool validateCommand(Command command) const;
    // Every written form of the tasks (TDTaskPasteboard::mimeDataForTasks).
    std::unique_ptr<QMimeData> writeItems(const QList<TDTask*>& tasks, bool includeNotes = false) const;
    // A drag starts only with tasks that all have one parent.
    bool canDragItems(const QList<TDTaskRowItem>& items) const;
    // Moves the tasks of an ID list (never when copying) or makes tasks from the first other accepted
    // type, into the item (the root: the group) before its child at childIndex (-1: at the top);
    // answers the tasks placed and saves the library.
    QList<TDTask*> readFromPasteboard(const QMimeData* data, const TDTaskRowItem& item, qsizetype childIndex,
                                      bool copy);
    // Whether and where the outline takes a drop; pointerItem is the row under the pointer.
    TDTaskDropVerdict validateDrop(const QMimeData* data, const TDTaskDrop& proposed,
                                   const TDTaskRowItem& pointerItem, bool sourceAllowsMove);
    // Makes a drop that validateDrop took, where it said; undo name "Drag Operation".
    bool acceptDrop(const QMimeData* data, const TDTaskDrop& drop, bool sourceAllowsMove);
    bool canPaste() const;
    void copy();
    void copyWithNotes();
    void copyAsLink();
    // The undo action takes the command's menu title.
    void cut(const QString& actionName);
    void paste(const QString& actionName);
    // Copies of the selected trees right after their originals.
    void duplicate();

private:
    QList<TDTask*> p_readFromPasteboard(const QMimeData* data, TDLibraryObject* target,
                                        TDOrderedCollection* section, qsizetype index, bool copy);
    TDTaskDropFacts p_dropFacts(const QMimeData* data, const TDTaskRowItem& pointerItem,
                                bool sourceAllowsMove);
    void p_copyToClipboard(bool includeNotes);
    void p_placeReadTasks(const QList<TDTask*>& tasks);

    TDTasksController& m_tasks;
};
