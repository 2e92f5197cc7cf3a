// Moving the selected tasks: up and down (into the neighbouring priority section of a list grouped by
// priority), left and right, and revealing a task in its list; moving the selection; the
// debugging commands.
#include "taskviews/tasks_controller.h"

#include "model/group.h"
#include "model/library.h"
#include "model/list.h"
#include "model/managed_object_context.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "model/task_sort_descriptor.h"
#include "platform/base/log.h"
#include "platform/undo/undo_manager.h"
#include "taskviews/task_feedback.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_window_context.h"

#include <QSet>

#include <algorithm>

using platform::ManagedObject;

namespace {

// The repositioning calls take the base object type, so the task list is widened to it.
QList<ManagedObject*> asObjects(const QList<TDTask*>& tasks) {
    return QList<ManagedObject*>(tasks.begin(), tasks.end());
}

// The order the collection's sort would give after the move, with the moved tasks given `priority`
// when it is set; the display order is left out, so a move the sort undoes gives the present order.
QList<ManagedObject*> sortedWouldBeOrder(QList<ManagedObject*> order,
                                         const QList<platform::SortDescriptor>& descriptors,
                                         const QSet<ManagedObject*>& moved, std::optional<qint64> priority) {
    QList<TDTaskSortDescriptor> taskDescriptors;
    for (const platform::SortDescriptor& descriptor : descriptors)
        if (const TDTaskSortDescriptor* base = TDTaskSortDescriptor::fromSortDescriptor(descriptor)) {
            TDTaskSortDescriptor ignoring = *base;
            ignoring.setIgnoreDisplayOrder(true);
            taskDescriptors.append(ignoring);
        }
    // The moved tasks are compared with the priority they are about to be given, before it is
    // written to them.
    const auto valueOf = [&](ManagedObject* object, const QString& key) {
        if (priority && key == QLatin1String("priority") && moved.contains(object))
            return QVariant(*priority);
        return object->valueForKeyPath(key);
    };
    // The stable sort keeps the trial order among tasks that tie on every descriptor, so only the
    // sort itself can move a task away from where the move put it.
    std::stable_sort(order.begin(), order.end(), [&](ManagedObject* a, ManagedObject* b) {
        for (const TDTaskSortDescriptor& descriptor : std::as_const(taskDescriptors)) {
            const std::weak_ordering order =
                descriptor.compareSortValues(descriptor.sortKey(valueOf(a, descriptor.key())),
                                             descriptor.sortKey(valueOf(b, descriptor.key())));
            if (order != std::weak_ordering::equivalent) return order == std::weak_ordering::less;
        }
        return false;
    });
    return order;
}

}  // namespace

// Where a task stands in the outline: under its parent task, in a section, or at the top level.
TDTaskRowItem TDTasksController::p_parentForItem(TDTask* task) {
    // A parent task comes first, then the first section that shows the task, then the top level.
    if (TDTask* parent = task->parentTask()) return TDTaskRowItem::task(parent);
    if (isGrouping()) {
        for (TDOrderedCollection* section : sections())
            if (section->showsObject(task)) return TDTaskRowItem::section(section);
    }
    // The dummy header is used only when there is a top-level collection for it to stand for.
    return hasDummyHeader() && m_topTasks ? TDTaskRowItem::header(m_topTasks) : TDTaskRowItem::root();
}

TDOrderedCollection* TDTasksController::p_collectionOfParent(const TDTaskRowItem& parent) {
    if (TDTask* task = parent.task()) return task->orderedTasks();
    if (TDOrderedCollection* collection = parent.collection()) return collection;
    // The root row has no collection of its own, so its children are the top tasks.
    return m_topTasks;
}

bool TDTasksController::canMoveTasks() {
    const QList<TDTask*> selected = selection();
    // A selection in the Cards mode, an empty selection or no group refuses the move quietly. Only
    // a sorted smart folder or tag explains the refusal to the user.
    if (m_mode == TDTasksMode::Cards || selected.isEmpty() || !m_group) return false;
    if ((m_group->isSmartFolder() || m_group->isTag()) && !sortingAttribute().isEmpty()) {
        if (m_feedback) m_feedback->showMessageSheet(tr("Cannot reorder tasks here"));
        return false;
    }
    const TDTaskRowItem parent = p_parentForItem(selected.first());
    // All selected tasks must share one parent row, because the move repositions them inside a
    // single collection.
    for (TDTask* task : selected)
        if (p_parentForItem(task) != parent) return false;
    return true;
}

// A negative `distance` moves up. At the edge of a priority section the tasks cross into the
// neighbouring section. Otherwise they are placed before or after the task `distance` rows away.
// Any refusal beeps and changes nothing.
void TDTasksController::moveTasksVerticallyByDistance(qint64 distance) {
    if (!canMoveTasks()) {
        beep();
        return;
    }
    const QList<TDTask*> moving = selection();
    const TDTaskRowItem parent = p_parentForItem(moving.first());
    TDOrderedCollection* collection = p_collectionOfParent(parent);
    if (!collection) return;
    // Crossing sections is possible only when rows are grouped by priority and the tasks sit
    // directly in a section.
    const bool wraps = groupingAttribute() == QLatin1String("priority") && parent.collection() != nullptr &&
                       parent.kind == TDTaskRowItem::Kind::Section;
    const QList<ManagedObject*> present = collection->objects();
    // `first` and `last` are -1 when the task is not in the collection; the check further down
    // catches that.
    const qsizetype first = present.indexOf(moving.first());
    const qsizetype last = present.indexOf(moving.last());
    const bool up = distance < 0;
    platform::UndoManager* undo = undoManager();

    const auto finish = [&] {
        if (TDTaskPresentation* shown = presentation()) {
            QList<TDTaskRowItem> items;
            for (TDTask* task : moving) items.append(TDTaskRowItem::task(task));
            shown->selectItems(items, false);
            shown->centerSelectionIfNotVisible();
        }
        if (undo) undo->setActionName(up ? tr("Move Up") : tr("Move Down"));
    };
    // Past the first or last task of a priority section the tasks take the neighbouring priority.
    const auto wrapInto = [&](qint64 priority, bool toEnd) {
        finishEditing();
        for (TDTask* task : moving) task->setPriority(priority);
        if (m_context) m_context->processPendingChanges();
        // Pending changes are processed first, so the new priority has already moved the tasks
        // into their new section when it is looked up.
        TDOrderedCollection* target = p_collectionOfParent(p_parentForItem(moving.first()));
        if (target && target != collection) {
            target->beginEditing();
            const QList<ManagedObject*> members = target->objects();
            QList<ManagedObject*> others;
            for (ManagedObject* member : members)
                if (!moving.contains(static_cast<TDTask*>(member))) others.append(member);
            // Moving up lands the tasks at the end of the section above, and moving down lands
            // them at its start. Without other members they keep whatever place they got.
            if (!others.isEmpty()) {
                if (toEnd)
                    target->repositionObjectsAfter(asObjects(moving), others.last());
                else
                    target->repositionObjectsBefore(asObjects(moving), others.first());
            }
            target->endEditing();
        }
        finish();
    };

    if (up && first == 0) {
        const qint64 p = moving.first()->priority();
        // For example, without reverse sort, p = 3 becomes 2 and p = 1 beeps. With reverse sort, p
        // = 4 becomes 5 and p = 9 beeps.
        if (!wraps || (reverseSort() ? p == 9 : p < 2)) {
            beep();
            return;
        }
        wrapInto(reverseSort() ? p + 1 : p - 1, true);
        return;
    }
    if (!up && last == present.size() - 1) {
        const qint64 p = moving.last()->priority();
        // For example, without reverse sort, p = 3 becomes 4 and p = 9 becomes 0. With reverse
        // sort, p = 3 becomes 2. Any p = 0 beeps.
        if (!wraps || p < 1) {
            beep();
            return;
        }
        wrapInto(reverseSort() ? (p + 9) % 10 : (p + 1) % 10, false);
        return;
    }
    if (first < 0 || last < 0) {
        beep();
        return;
    }
    // The target is clamped to the collection. For example, first = 1 and distance = -3 gives
    // index 0.
    const qsizetype targetIndex = up ? std::max<qsizetype>(first + distance, 0)
                                     : std::min<qsizetype>(last + distance, present.size() - 1);
    auto* target = static_cast<TDTask*>(present.at(targetIndex));
    // A target inside the selection leaves nothing to move past.
    if (moving.contains(target)) {
        beep();
        return;
    }

    std::optional<qint64> copiedPriority;
    if (!sortingAttribute().isEmpty()) {
        // Under a priority sort the tasks take the target's priority, so the sort keeps them next
        // to it.
        if (sortingAttribute() == QLatin1String("priority")) copiedPriority = target->priority();
        const QSet<ManagedObject*> moved(moving.begin(), moving.end());
        QList<ManagedObject*> wouldBe;
        for (ManagedObject* member : present)
            if (!moved.contains(member)) wouldBe.append(member);
        // The trial order drops the moved tasks and puts them back in selection order, after the
        // target when moving down and before it when moving up.
        const qsizetype at = wouldBe.indexOf(target) + (distance >= 1 ? 1 : 0);
        for (qsizetype i = 0; i < moving.size(); ++i) wouldBe.insert(at + i, moving.at(i));
        // A move the sort would undo changes nothing, not even the priority.
        if (sortedWouldBeOrder(wouldBe, collection->sortDescriptors(), moved, copiedPriority) == present) {
            beep();
            return;
        }
    }

    finishEditing();
    if (copiedPriority)
        for (TDTask* task : moving) task->setPriority(*copiedPriority);
    collection->beginEditing();
    // Display-order changes are forced on only when the moved tasks and the target share a parent
    // object. The collection's own setting is restored right after repositioning.
    const bool modifies = collection->modifiesDisplayOrder();
    if (moving.last()->parentObject() == target->parentObject()) collection->setModifiesDisplayOrder(true);
    if (distance < 1)
        collection->repositionObjectsBefore(asObjects(moving), target);
    else
        collection->repositionObjectsAfter(asObjects(moving), target);
    collection->setModifiesDisplayOrder(modifies);
    TDLibrary* lib = library();
    // Smart folders and the UI ignore the changes while pending changes are processed and the edit
    // ends. Both flags are cleared only after `endEditing`, so they cover the whole commit.
    if (lib) lib->setSmartFoldersShouldIgnoreMOCChange(true);
    m_dontUpdateUI = true;
    if (m_context) m_context->processPendingChanges();
    collection->endEditing();
    m_dontUpdateUI = false;
    if (lib) lib->setSmartFoldersShouldIgnoreMOCChange(false);
    finish();
}

void TDTasksController::moveTasksLeft() {
    if (!canMoveTasks()) {
        registerForMOCObserving();
        beep();
        return;
    }
    m_changeGroupToRestoreSelection = true;
    const QList<TDTask*> moving = selection();
    finishEditing();
    unregisterForMOCObserving();
    // Each task is inserted just after its parent among the parent's siblings. Working from the
    // last task backwards keeps the selection order: with A and B under P, B goes in after P and
    // then A, giving P, A, B.
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
        TDTask* task = *it;
        TDTask* parent = task->parentTask();
        // A task already at the top level cannot move left. Observing is turned back on before
        // each early return.
        if (!parent) {
            registerForMOCObserving();
            beep();
            return;
        }
        TDOrderedCollection* siblings = nullptr;
        // The parent's siblings are the grandparent's subtasks, or else the top tasks of the
        // parent's group.
        if (TDTask* grandparent = parent->parentTask())
            siblings = grandparent->orderedTasks();
        else if (TDGroup* group = TDGroup::from(parent->parentObject()))
            siblings = group->orderedTasks();
        if (!siblings) {
            registerForMOCObserving();
            beep();
            return;
        }
        const qsizetype index = siblings->objects().indexOf(parent);
        (void)siblings->insertObject(task, index + 1);  // the collection logs a refusal
    }
    if (m_context) m_context->processPendingChanges();
    if (TDTaskPresentation* shown = presentation()) {
        QList<TDTaskRowItem> items;
        for (TDTask* task : moving) items.append(TDTaskRowItem::task(task));
        shown->selectItems(items, false);
        shown->centerSelectionIfNotVisible();
        shown->noteHeightOfAllRowsChanged();
    }
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Move Left"));
    registerForMOCObserving();
    reload();
}

void TDTasksController::moveTasksRight() {
    if (!canMoveTasks()) {
        registerForMOCObserving();
        beep();
        return;
    }
    const QList<TDTask*> moving = selection();
    TDOrderedCollection* collection = p_collectionOfParent(p_parentForItem(moving.first()));
    if (!collection) return;
    unregisterForMOCObserving();
    for (TDTask* task : moving)
        if (collection->objects().indexOf(task) == 0) {
            registerForMOCObserving();
            beep();
            return;
        }
    finishEditing();
    TDTaskPresentation* shown = presentation();
    // The expanded state is taken before the move, given back afterwards, and each new parent is
    // then expanded so the moved tasks stay visible.
    const QVariant expanded = shown ? shown->expandedState() : QVariant();
    for (TDTask* task : moving) {
        // The index is looked up again for each task because earlier moves shift the rows. With A,
        // B, C and B, C selected, B goes under A; C then sits at index 1, so it also goes under A,
        // after B.
        const qsizetype index = collection->objects().indexOf(task);
        if (index <= 0) continue;
        auto* above = TDTask::from(collection->objectAtIndex(index - 1));
        if (above) (void)above->orderedTasks()->addObject(task);  // the collection logs a refusal
    }
    if (m_context) m_context->processPendingChanges();
    if (shown) {
        QList<TDTaskRowItem> items;
        for (TDTask* task : moving) items.append(TDTaskRowItem::task(task));
        shown->setExpandedState(expanded);
        for (TDTask* task : moving)
            if (TDTask* parent = task->parentTask()) shown->expandRowItem(TDTaskRowItem::task(parent));
        shown->selectItems(items, true);
        shown->noteHeightOfAllRowsChanged();
    }
    if (platform::UndoManager* undo = undoManager()) undo->setActionName(tr("Move Right"));
    registerForMOCObserving();
    reload();
}

void TDTasksController::revealInList() {
    const QList<TDTask*> selected = selection();
    if (selected.isEmpty()) {
        beep();
        return;
    }
    TDTask* task = selected.first();
    TDList* list = task->list();
    // Never a tab for no group.
    if (!list || !m_window) {
        beep();
        return;
    }
    // One tab per group: the first that shows the list, or a new one.
    if (!m_window->selectTabForGroup(list)) {
        m_window->addTabWithGroup(list);
        m_window->selectTabForGroup(list);
    }
    // The mode and group are switched first, so the task's row exists in the outline when it is
    // selected.
    setMode(TDTasksMode::Outline);
    if (m_group != list) setGroup(list);
    if (TDTaskPresentation* shown = presentation()) shown->selectItems({TDTaskRowItem::task(task)}, true);
}

// ---------------------------------------------------------------------------------------------------
// Selecting the task that starts or is due first, wherever it stands in the list.

void TDTasksController::selectEarliestStartDateTask() {
    p_selectFirstTaskWithDate(true);
}

void TDTasksController::selectEarliestDueDateTask() {
    p_selectFirstTaskWithDate(false);
}

// The first shown row, in display order, whose date equals the group's earliest date exactly is
// selected. Nothing happens when the group has no valid earliest date or no shown row matches.
void TDTasksController::p_selectFirstTaskWithDate(bool start) {
    TDTaskPresentation* shown = presentation();
    if (!shown || !m_group) return;
    const QDateTime earliest = start ? m_group->earliestStartDate() : m_group->earliestDueDate();
    if (!earliest.isValid()) return;
    for (const TDTaskRowItem& item : shown->rowItems()) {
        TDTask* task = item.task();
        if (!task || (start ? task->startDate() : task->dueDate()) != earliest) continue;
        shown->selectItems({item}, false);
        shown->centerSelectionInVisibleArea();
        return;
    }
}

void TDTasksController::modifySelection(qint64 direction) {
    using Move = TDTaskPresentation::SelectionMove;
    TDTaskPresentation* shown = presentation();
    // Directions 0 to 3 map to Up, Forward, Down and Backward; any other value is ignored.
    if (!shown || direction < 0 || direction > 3) return;
    static constexpr Move kMoves[] = {Move::Up, Move::Forward, Move::Down, Move::Backward};
    shown->moveSelection(kMoves[direction]);
}

// ---------------------------------------------------------------------------------------------------
// The Debug menu's look into display orders: the group's tasks and the subtasks of the selected ones.

void TDTasksController::fixDisplayOrder() {
    if (!m_group) return;
    // Only the group's top tasks and the direct subtasks of each selected task are reset.
    m_group->orderedTasks()->resetDisplayOrders();
    for (TDTask* task : selection()) task->orderedTasks()->resetDisplayOrders();
}

// Returns true when there is no group or every checked collection is in order. Only the first
// failure is reported, checking the group before the selected tasks in selection order. After a
// failure, the display order of each top task is logged with 30 decimals between two rows of
// dashes.
bool TDTasksController::checkDisplayOrder() {
    if (!m_group) return true;
    QString failure;
    if (!m_group->orderedTasks()->checkDisplayOrders())
        failure = tr("parent group: %1").arg(m_group->title());
    for (TDTask* task : selection())
        if (failure.isEmpty() && !task->orderedTasks()->checkDisplayOrders())
            failure = tr("parent task: %1").arg(task->title());
    if (failure.isEmpty()) return true;
    if (m_feedback) m_feedback->showMessageSheet(tr("Incorrect display order") + QLatin1Char('\n') + failure);
    const QString dashes(61, QLatin1Char('-'));
    logWithLevel(TDLogDebug, "DEBUG", "%@", dashes);
    for (TDTask* task : m_group->orderedTasks()->objectsAs<TDTask>())
        logWithLevel(TDLogDebug, "DEBUG", "%@ -- %@",
                     QString::number(task->value(QStringLiteral("displayOrder")).toDouble(), 'f', 30),
                     task->title());
    logWithLevel(TDLogDebug, "DEBUG", "%@", dashes);
    return false;
}

void TDTasksController::logItemInfo() {
    TDTaskPresentation* shown = presentation();
    if (!shown) return;
    // Each selected task row logs its id, title and display order. Each selected section or header
    // logs its title and member count.
    for (const TDTaskRowItem& item : shown->selectedItems()) {
        if (TDTask* task = item.task())
            logWithLevel(TDLogDebug, "DEBUG", "task %@ \"%@\" display order %@", task->uid(), task->title(),
                         task->value(QStringLiteral("displayOrder")).toDouble());
        else if (TDOrderedCollection* collection = item.collection())
            logWithLevel(TDLogDebug, "DEBUG", "rows \"%@\" (%@ shown)", collection->title(),
                         collection->count());
    }
}
