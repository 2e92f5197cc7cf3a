// The rows of the outline: the dummy header, the non-empty sections (or the group's tasks), subtasks
// and the footers of limited sections.
#include "taskviews/tasks_controller.h"

#include "model/group.h"
#include "model/library.h"
#include "model/ordered_collection.h"
#include "model/task.h"

void TDTasksController::setPrinting(bool printing) {
    if (printing == m_printing) return;
    p_beginReloadingRows();
    m_printing = printing;
    if (!printing) m_printedHeader.reset();
    p_endReloadingRows();
}

TDOrderedCollection* TDTasksController::headerCollection() {
    if (!hasDummyHeader()) return nullptr;
    if (m_topTasks || !m_printing || !m_group) return m_topTasks;
    if (!m_printedHeader || m_printedHeader->object() != m_group)
        m_printedHeader = std::make_unique<TDOrderedCollection>(m_group, QStringLiteral("tasks"));
    return m_printedHeader.get();
}

TDTaskRowItem TDTasksController::child(const TDTaskRowItem& parent, qsizetype index) {
    if (index < 0) return TDTaskRowItem::root();
    TDOrderedCollection* collection = nullptr;
    switch (parent.kind) {
        case TDTaskRowItem::Kind::Root:
            if (!library()) return TDTaskRowItem::root();
            if (TDOrderedCollection* header = headerCollection()) {
                if (index == 0) return TDTaskRowItem::header(header);
                --index;
            }
            if (isGrouping()) {
                const QList<TDOrderedCollection*> visible = m_arrangement->visibleSections();
                return index < visible.size() ? TDTaskRowItem::section(visible.at(index))
                                              : TDTaskRowItem::root();
            }
            collection = m_topTasks;
            break;
        case TDTaskRowItem::Kind::Task:
            collection = parent.task()->orderedTasks();
            if (!collection->filterPredicate()) collection->setFilterPredicate(filterPredicate());
            break;
        case TDTaskRowItem::Kind::Section:
            collection = parent.collection();
            if (collection->limit() != 0 && index == collection->count())
                return TDTaskRowItem::footer(m_arrangement->footerForSection(collection));
            break;
        default:
            qDebug("Tried to get child from unknown item");
            return TDTaskRowItem::root();
    }
    if (!collection) return TDTaskRowItem::root();
    m_arrangement->giveSortDescriptors(collection);
    if (index >= collection->count()) return TDTaskRowItem::root();
    // Rows are mostly asked for in order, each then asked for its subtasks.
    TDPrefetchSubtasksAhead(collection->array().filteredObjects(), index);
    TDTask* task = TDTask::from(collection->objectAtIndex(index));
    return task ? TDTaskRowItem::task(task) : TDTaskRowItem::root();
}

qsizetype TDTasksController::numberOfChildren(const TDTaskRowItem& parent) {
    switch (parent.kind) {
        case TDTaskRowItem::Kind::Root: {
            if (!library()) return 0;
            const qsizetype header = headerCollection() ? 1 : 0;
            if (isGrouping()) return m_arrangement->visibleSections().size() + header;
            if (!m_topTasks) return header;
            m_arrangement->giveSortDescriptors(m_topTasks);
            return m_topTasks->count() + header;
        }
        case TDTaskRowItem::Kind::Task: {
            TDTask* task = parent.task();
            if (!task->hasSubtasks()) return 0;
            TDOrderedCollection* subtasks = task->orderedTasks();
            if (!subtasks->filterPredicate()) subtasks->setFilterPredicate(filterPredicate());
            m_arrangement->giveSortDescriptors(subtasks);
            return subtasks->count();
        }
        case TDTaskRowItem::Kind::Section: {
            TDOrderedCollection* section = parent.collection();
            m_arrangement->giveSortDescriptors(section);
            const qsizetype count = section->count();
            const bool footer = m_displayMode == FolderMode && groupingLimit() >= 1 &&
                                TDSectionListActionCount(section) != TDSectionShownActionCount(section);
            return count + (footer ? 1 : 0);
        }
        default:
            return 0;
    }
}

bool TDTasksController::isItemExpandable(const TDTaskRowItem& item) {
    if (item.kind == TDTaskRowItem::Kind::Section) return true;
    if (TDTask* task = item.task()) return task->hasSubtasks();
    return false;
}

// Wholesale changes nest (a group switch regroups and filters); the model hears the outermost pair.
void TDTasksController::p_beginReloadingRows() {
    if (m_rowsReloadDepth++ == 0) Q_EMIT rowsAboutToBeReloaded();
}

void TDTasksController::p_endReloadingRows() {
    if (--m_rowsReloadDepth == 0) Q_EMIT rowsReloaded();
}
