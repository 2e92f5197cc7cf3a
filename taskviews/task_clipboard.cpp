/*
 * Moves tasks between the task outline and the clipboard or a drag. The selection is written as
 * mime data, and data is read back into a group, a task's subtasks or a section at an index. Tasks
 * found by ID in this context are moved; any other data is turned into new tasks. A drop first
 * gathers TDTaskDropFacts from the controller and the data; TDValidateTaskDrop judges them and
 * acceptDrop acts on them. The menu commands work on the controller's selection, and reads switch
 * off the controller's context observing while they change the model, switching it back on before
 * returning.
 */
#include "taskviews/task_clipboard.h"
#include "foundation/localized_string.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/tag.h"
#include "model/task.h"
#include "platform/undo/undo_manager.h"
#include "store/library_manager.h"
#include "taskviews/pasteboard_types.h"
#include "taskviews/task_pasteboard.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_sections.h"
#include "taskviews/tasks_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// A QList of derived pointers does not convert to base pointers as a whole, so each element is
// copied.
QList<platform::ManagedObject*> managedObjects(const QList<TDTask*>& tasks) {
    QList<platform::ManagedObject*> objects;
    objects.reserve(tasks.size());
    for (TDTask* task : tasks) objects.append(task);
    return objects;
}

// The tasks without those below another of them: a tree is copied or duplicated through its root.
QList<TDTask*> treeRoots(const QList<TDTask*>& tasks) {
    // Each task's chain of parent tasks is walked; with A and its grandchild C both chosen, only A
    // is kept, and C comes along inside A's tree.
    const QSet<TDTask*> chosen(tasks.cbegin(), tasks.cend());
    QList<TDTask*> roots;
    for (TDTask* task : tasks) {
        bool below = false;
        for (TDTask* above = task->parentTask(); above && !below; above = above->parentTask())
            below = chosen.contains(above);
        if (!below) roots.append(task);
    }
    return roots;
}

const QMimeData* clipboardData() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Null when there is no clipboard or it holds no data.
    return clipboard ? clipboard->mimeData() : nullptr;
}

void setClipboardData(std::unique_ptr<QMimeData> data) {
    // release hands the data to the clipboard; without a clipboard it is freed here.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setMimeData(data.release());
}

}  // namespace

std::unique_ptr<QMimeData> TDTaskClipboard::writeItems(const QList<TDTask*>& tasks, bool includeNotes) const {
    return TDTaskPasteboard::mimeDataForTasks(tasks, includeNotes);
}

bool TDTaskClipboard::canDragItems(const QList<TDTaskRowItem>& items) const {
    // Only tasks sharing the first task's parent object may be dragged; an empty list, or any row
    // without a task, refuses the drag.
    if (items.isEmpty()) return false;
    const TDTask* first = items.first().task();
    if (!first) return false;
    const TDLibraryObject* parent = first->parentObject();
    return std::all_of(items.cbegin(), items.cend(), [parent](const TDTaskRowItem& item) {
        return item.task() && item.task()->parentObject() == parent;
    });
}

// ---------------------------------------------------------------------------------------------------
// Reading

QList<TDTask*> TDTaskClipboard::readFromPasteboard(const QMimeData* data, const TDTaskRowItem& item,
                                                   qsizetype childIndex, bool copy) {
    switch (item.kind) {
        // Root and header rows read into the shown group, task rows into their subtasks, section
        // rows into the section; footers take nothing.
        case TDTaskRowItem::Kind::Root:
        case TDTaskRowItem::Kind::Header:
            return p_readFromPasteboard(data, m_tasks.group(), nullptr, childIndex, copy);
        case TDTaskRowItem::Kind::Task:
            return p_readFromPasteboard(data, item.task(), nullptr, childIndex, copy);
        case TDTaskRowItem::Kind::Section:
            return p_readFromPasteboard(data, nullptr, item.collection(), childIndex, copy);
        case TDTaskRowItem::Kind::Footer:
            break;
    }
    return {};
}

QList<TDTask*> TDTaskClipboard::p_readFromPasteboard(const QMimeData* data, TDLibraryObject* target,
                                                     TDOrderedCollection* section, qsizetype index,
                                                     bool copy) {
    if (!data || !m_tasks.managedObjectContext() || !m_tasks.library()) return {};
    QString type = TDTaskPasteboard::firstAcceptedType(*data, copy);
    TDTaskPasteboard::TaskIDs ids;
    // An ID list is tried as a move; an outcome other than Tasks falls back to the data's copy
    // forms by asking again with copy set to true.
    if (type == TDPasteboardTypes::TaskMOIDs) {
        ids = TDTaskPasteboard::tasksForIDList(data->data(type), *m_tasks.managedObjectContext());
        // Tasks of another library are not here to move: their copy forms come instead.
        if (ids.outcome != TDTaskPasteboard::TaskIDs::Outcome::Tasks)
            type = TDTaskPasteboard::firstAcceptedType(*data, true);
    }
    if (type.isEmpty()) return {};

    TDOrderedCollection* destination = section;
    // A target task or group replaces the section as the destination.
    if (TDTask* task = TDTask::from(target))
        destination = task->orderedTasks();
    else if (TDGroup* group = TDGroup::from(target))
        destination = group->orderedTasks();
    if (TDList* list = TDSectionListOf(section)) {
        // A section of one list stands for that list: the place among its tasks follows the section's.
        const QList<platform::ManagedObject*> shown = section->objects();
        destination = list->orderedTasks();
        const QList<platform::ManagedObject*> members = destination->objects();
        // The section's index is turned into a position in the list. With the section showing A, C
        // and the list holding A, B, C: index 1 becomes 2 (C), an index past the end becomes 3
        // (after C), and an empty section gives 0.
        if (index >= 0 && index < shown.size())
            index = members.indexOf(shown.at(index));
        else
            index = shown.isEmpty() ? 0 : members.indexOf(shown.last()) + 1;
    }
    if (!destination) return {};
    // A negative index, such as one from acceptDrop's decrement, becomes 0.
    index = std::max<qsizetype>(index, 0);

    // Every return after this point turns observing back on.
    m_tasks.unregisterForMOCObserving();
    QList<TDTask*> tasks;
    if (type == TDPasteboardTypes::TaskMOIDs) {
        tasks = ids.tasks;
        if (tasks.isEmpty()) {
            m_tasks.registerForMOCObserving();
            return {};
        }
        destination->beginEditing();
        // Tasks already in the destination are taken out first, and each one above the index
        // shifts it up. With A, B, C, D and A dropped at 3, the index becomes 2 and the result is
        // B, C, A, D.
        for (TDTask* task : std::as_const(tasks)) {
            if (!destination->showsObject(task)) continue;
            const qsizetype at = destination->objects().indexOf(task);
            (void)destination->removeObjectAtIndex(at);
            if (at < index) --index;
        }
        // When grouping by priority into a section, the moved tasks take the priority of the task
        // now last in the destination.
        if (section && m_tasks.groupingAttribute() == QLatin1String("priority") && destination->count() > 0) {
            const qint64 priority =
                TDTask::from(destination->objectAtIndex(destination->count() - 1))->priority();
            for (TDTask* task : std::as_const(tasks)) task->setPriority(priority);
        }
        // The collection logs a refusal (a task dropped under itself).
        (void)destination->insertObjects(managedObjects(tasks), std::min(index, destination->count()));
        // Pending changes are processed before editing ends.
        m_tasks.managedObjectContext()->processPendingChanges();
        destination->endEditing();
    } else {
        // Copy forms make new tasks through the library rather than moving any.
        tasks = m_tasks.library()->createTasksFromMimeData(data);
        if (tasks.isEmpty()) {
            m_tasks.registerForMOCObserving();
            return {};
        }
        // A smart folder takes no tasks by hand: they land in the Inbox below.
        (void)destination->insertObjects(managedObjects(tasks), std::min(index, destination->count()));
    }
    p_placeReadTasks(tasks);
    m_tasks.libraryManager().saveLibrary();
    m_tasks.registerForMOCObserving();
    return tasks;
}

// Tasks that found no list go to the top of the Inbox; in a tag they carry the tag.
void TDTaskClipboard::p_placeReadTasks(const QList<TDTask*>& tasks) {
    // Walking backwards while inserting at 0 keeps the read order: B goes in first, then A lands
    // above it, giving A, B at the top of the Inbox.
    TDGroup* inbox = m_tasks.library()->inboxGroup();
    auto* tag = dynamic_cast<TDTag*>(m_tasks.group());
    for (auto it = tasks.crbegin(); it != tasks.crend(); ++it) {
        TDTask* task = *it;
        if (!task->list() && inbox) (void)inbox->orderedTasks()->insertObject(task, 0);
        // The shown tag goes onto every read task, whether or not it found a list.
        if (tag) task->addTagsObject(tag);
    }
}

// ---------------------------------------------------------------------------------------------------
// Drops

TDTaskDropFacts TDTaskClipboard::p_dropFacts(const QMimeData* data, const TDTaskRowItem& pointerItem,
                                             bool sourceAllowsMove) {
    TDTaskDropFacts facts;
    facts.sourceAllowsMove = sourceAllowsMove;
    facts.group = m_tasks.group();
    facts.hasDummyHeader = m_tasks.hasDummyHeader();
    facts.grouping = m_tasks.isGrouping();
    facts.groupingAttribute = m_tasks.groupingAttribute();
    facts.groupingLimit = m_tasks.groupingLimit();
    facts.sortingAttribute = m_tasks.sortingAttribute();
    facts.pointerItem = pointerItem;
    // The row a task hangs under: its parent task, else (when grouping) the first section showing
    // it, else the root.
    facts.parentOf = [this](TDTask* task) {
        if (TDTask* parent = task->parentTask()) return TDTaskRowItem::task(parent);
        if (m_tasks.isGrouping())
            for (TDOrderedCollection* section : std::as_const(m_tasks.sections()))
                if (section->showsObject(task)) return TDTaskRowItem::section(section);
        return TDTaskRowItem::root();
    };
    // Counts the other children that the descriptors, tried in turn, do not place after the task.
    // With ascending priorities 1, 2, 3 and a moved task of priority 2, the answer is 2; with no
    // descriptors every child counts.
    facts.sortedIndex = [this](TDTask* task, const TDTaskRowItem& item) {
        TDOrderedCollection* children = item.isRoot() ? m_tasks.topTasks()
                                        : item.task() ? item.task()->orderedTasks()
                                                      : item.collection();
        if (!children) return qsizetype(0);
        const QVariant moved = platform::objectVariant(task);
        qsizetype index = 0;
        for (platform::ManagedObject* child : children->objects()) {
            if (child == task) continue;
            std::weak_ordering order = std::weak_ordering::equivalent;
            for (const platform::SortDescriptor& descriptor : std::as_const(m_tasks.sortDescriptors())) {
                order = descriptor.compareObjects(platform::objectVariant(child), moved);
                if (order != std::weak_ordering::equivalent) break;
            }
            if (order != std::weak_ordering::greater) ++index;
        }
        return index;
    };
    // The lambdas are set even without data; the drop type then keeps its default.
    if (!data || !m_tasks.managedObjectContext() || !m_tasks.library()) return facts;

    // Move forms are asked for first (copy set to false).
    QString type = TDTaskPasteboard::firstAcceptedType(*data, false);
    if (type == TDPasteboardTypes::TaskMOIDs) {
        TDTaskPasteboard::TaskIDs ids =
            TDTaskPasteboard::tasksForIDList(data->data(type), *m_tasks.managedObjectContext());
        if (ids.outcome == TDTaskPasteboard::TaskIDs::Outcome::Tasks) {
            // An ID list of tasks that are all gone leaves nothing to drop.
            facts.type = ids.tasks.isEmpty() ? TDTaskDropType::None : TDTaskDropType::TaskIDs;
            facts.draggedTasks = ids.tasks;
            return facts;
        }
        type = TDTaskPasteboard::firstAcceptedType(*data, true);
    }
    if (type == TDPasteboardTypes::TaskPlist) {
        facts.type = TDTaskDropType::TaskPlist;
    } else if (type == TDPasteboardTypes::GroupUIDs) {
        facts.type = TDTaskDropType::GroupUIDs;
        facts.draggedGroups = TDTaskPasteboard::groupsForUIDList(data->data(type), *m_tasks.library());
    } else if (data->hasUrls()) {
        // Files only when every URL is local; fileCount stays 0 otherwise.
        const QList<QUrl> urls = data->urls();
        const bool files =
            std::all_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); });
        facts.type = files ? TDTaskDropType::Files : TDTaskDropType::Other;
        facts.fileCount = files ? urls.size() : 0;
    } else if (!type.isEmpty()) {
        facts.type = TDTaskDropType::Other;
    }
    return facts;
}

TDTaskDropVerdict TDTaskClipboard::validateDrop(const QMimeData* data, const TDTaskDrop& proposed,
                                                const TDTaskRowItem& pointerItem, bool sourceAllowsMove) {
    return TDValidateTaskDrop(p_dropFacts(data, pointerItem, sourceAllowsMove), proposed);
}

bool TDTaskClipboard::acceptDrop(const QMimeData* data, const TDTaskDrop& drop, bool sourceAllowsMove) {
    const TDTaskDropFacts facts = p_dropFacts(data, drop.item, sourceAllowsMove);
    // Dropped groups only tag a task row: groups that are not tags are ignored, and with no tag or
    // no task the drop fails.
    if (facts.type == TDTaskDropType::GroupUIDs) {
        TDTask* task = drop.item.task();
        QList<TDTag*> tags;
        for (TDGroup* group : facts.draggedGroups)
            if (auto* tag = dynamic_cast<TDTag*>(group)) tags.append(tag);
        if (!task || tags.isEmpty()) return false;
        for (TDTag* tag : std::as_const(tags)) task->addTagsObject(tag);
    } else {
        qsizetype index = drop.childIndex;
        // Root rows count the list's own row; its tasks do not.
        if (drop.item.isRoot() && m_tasks.hasDummyHeader()) --index;
        // The drop reads as a copy when the source does not allow moving.
        if (readFromPasteboard(data, drop.item, index, !sourceAllowsMove).isEmpty()) return false;
        m_tasks.reload();
    }
    // The action is named only after a drop that changed something.
    if (platform::UndoManager* undo = m_tasks.undoManager())
        undo->setActionName(TDLocalizedString("Drag Operation"));
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Commands

bool TDTaskClipboard::validateCommand(Command command) const {
    switch (command) {
        case Command::Copy:
        case Command::CopyWithNotes:
        case Command::CopyAsLink:
        case Command::Cut:
            // The copy commands and Cut need a selection.
            return !m_tasks.selection().isEmpty();
        case Command::Paste:
            return canPaste();
        case Command::Duplicate:
            // Duplicate needs a group that is not archived.
            return m_tasks.group() && !m_tasks.group()->isArchived() && !m_tasks.selection().isEmpty();
    }
    return false;
}

bool TDTaskClipboard::canPaste() const {
    const QMimeData* data = clipboardData();
    // Counts any accepted type, move forms included.
    return data && !TDTaskPasteboard::firstAcceptedType(*data, false).isEmpty();
}

void TDTaskClipboard::p_copyToClipboard(bool includeNotes) {
    const QList<TDTask*> tasks = m_tasks.selection();
    if (tasks.isEmpty()) return;
    setClipboardData(writeItems(tasks, includeNotes));
}

void TDTaskClipboard::copy() {
    p_copyToClipboard(false);
}

void TDTaskClipboard::copyWithNotes() {
    p_copyToClipboard(true);
}

void TDTaskClipboard::copyAsLink() {
    const QList<TDTask*> tasks = m_tasks.selection();
    if (tasks.isEmpty()) return;
    auto data = std::make_unique<QMimeData>();
    // One task gives both a URL and its text; several give only their URL strings, one per line.
    if (tasks.size() == 1) {
        data->setUrls({tasks.first()->URL()});
        data->setText(tasks.first()->URLString());
    } else {
        QStringList links;
        for (const TDTask* task : tasks) links.append(task->URLString());
        data->setText(links.join(QLatin1Char('\n')));
    }
    setClipboardData(std::move(data));
}

void TDTaskClipboard::cut(const QString& actionName) {
    const QList<TDTask*> tasks = m_tasks.selection();
    if (tasks.isEmpty()) return;
    // Copied before the deletion, while the selection is still there.
    p_copyToClipboard(false);
    // Deleted as Delete does, the row above taking the selection.
    m_tasks.remove();
    if (platform::UndoManager* undo = m_tasks.undoManager()) undo->setActionName(actionName);
}

void TDTaskClipboard::paste(const QString& actionName) {
    if (!m_tasks.group()) return;
    TDTaskPresentation* shown = m_tasks.presentation();
    const QList<TDTaskRowItem> selected = shown ? shown->selectedItems() : QList<TDTaskRowItem>();
    TDLibraryObject* target = m_tasks.group();
    qsizetype index = 0;
    // An expanded selected task takes the paste as children at index 0; a collapsed one puts it
    // just after itself among its siblings; with no selected task it goes to the top of the group.
    if (TDTask* task = selected.isEmpty() ? nullptr : selected.first().task()) {
        if (shown->isItemExpanded(selected.first())) {
            target = task;
        } else if (TDLibraryObject* parent = task->parentObject()) {
            target = parent;
            TDOrderedCollection* siblings = TDTask::from(parent) ? TDTask::from(parent)->orderedTasks()
                                                                 : TDGroup::from(parent)->orderedTasks();
            index = siblings->objects().indexOf(task) + 1;
        }
    }
    m_tasks.finishEditing();
    // Read with copy set to true, so the paste asks for the copy forms first.
    const QList<TDTask*> tasks = p_readFromPasteboard(clipboardData(), target, nullptr, index, true);
    // Reloads even when nothing was read.
    m_tasks.reload();
    if (tasks.isEmpty()) return;
    if (shown) {
        QList<TDTaskRowItem> items;
        for (TDTask* task : tasks) items.append(TDTaskRowItem::task(task));
        // The new tasks become the selection.
        shown->selectItems(items, true);
    }
    if (platform::UndoManager* undo = m_tasks.undoManager()) undo->setActionName(actionName);
}

void TDTaskClipboard::duplicate() {
    if (m_tasks.refuseInArchivedGroup() || !m_tasks.library()) return;
    const QList<TDTask*> roots = treeRoots(m_tasks.selection());
    if (roots.isEmpty()) return;
    m_tasks.finishEditing();
    m_tasks.unregisterForMOCObserving();
    QList<TDTask*> copies;
    // Each root is copied through its own property list and put next to its original; a root that
    // yields no task is skipped.
    for (TDTask* original : roots) {
        QMimeData form;
        form.setData(TDPasteboardTypes::TaskPlist, TDTaskPasteboard::taskPropertyLists({original}));
        const QList<TDTask*> made = m_tasks.library()->createTasksFromMimeData(&form);
        if (made.isEmpty()) continue;
        original->insertSibling(made.first(), true);
        copies.append(made.first());
    }
    // Copies that found no list go to the Inbox, and in a tag they carry the tag, as pasted tasks
    // do.
    p_placeReadTasks(copies);
    m_tasks.registerForMOCObserving();
    // Observing is back on before the pending changes are processed and the rows reload.
    if (m_tasks.managedObjectContext()) m_tasks.managedObjectContext()->processPendingChanges();
    m_tasks.reload();
    // With no copies, the selection and the undo name are left as they were.
    if (copies.isEmpty()) return;
    m_tasks.setSelection(copies);
    if (platform::UndoManager* undo = m_tasks.undoManager())
        undo->setActionName(TDLocalizedString("Duplicate"));
}
