// The outline's keyboard and mouse. Its own keys while it has the keyboard and no cell is edited:
// single keys on the selected tasks, h, j, k and l as arrows, w and s moving tasks, Left and Right over
// several rows, and paging that takes the selection along; Return and Enter start editing
// (tasks_view_editing.cpp). The mouse: the list column's resize strip, footer links, the pointer's
// shape, double clicks on section headers, the context menu, the drag picture, and the hover tracking
// the cells draw by.
#include "taskviews/gui/tasks_view.h"

#include "model/folder.h"
#include "model/list.h"
#include "model/ordered_collection.h"
#include "model/task.h"
#include "taskviews/gui/single_task_view.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/task_menu_builder.h"
#include "taskviews/gui/tasks_drag_picture.h"
#include "taskviews/gui/tasks_header_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/gui/tasks_window.h"
#include "taskviews/task_key_map.h"
#include "taskviews/task_menus.h"
#include "taskviews/task_sections.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/task_window_context.h"
#include "taskviews/tasks_controller.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using enum TDTaskKeyCommand;

// The tag of the Task menu's move item that a key sends: the distance.
qint64 moveDistance(TDTaskKeyCommand command) {
    switch (command) {
        case MoveTasksUpOneRow:
            return -1;
        case MoveTasksUpFiveRows:
            return -5;
        case MoveTasksToTop:
            return TDMoveToTopDistance;
        case MoveTasksDownOneRow:
            return 1;
        case MoveTasksDownFiveRows:
            return 5;
        case MoveTasksToBottom:
            return TDMoveToBottomDistance;
        default:
            return 0;
    }
}

bool isTab(const QKeyEvent* event) {
    return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

using Kind = TDTaskRowItem::Kind;

constexpr int kMinimumListColumnWidth = 30;

}  // namespace

bool TDTasksView::event(QEvent* event) {
    // The table's keys are the outline's while it has the keyboard: a menu shortcut on the same key
    // does not take them first. Return and Enter stay with the menus.
    if (event->type() == QEvent::ShortcutOverride && p_takesKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // Tab over several rows indents them instead of moving the keyboard on to the next widget. Over one,
    // it is the key of the window's Edit button, which edits the task.
    if (event->type() == QEvent::KeyPress && isTab(static_cast<QKeyEvent*>(event)) &&
        (p_performKey(static_cast<QKeyEvent*>(event)) ||
         p_performWindowKey(static_cast<QKeyEvent*>(event)))) {
        event->accept();
        return true;
    }
    return TDExtendedOutlineView::event(event);
}

bool TDTasksView::p_takesKey(const QKeyEvent* event) const {
    // Keys a title or note editor left unhandled come up to the outline: they are not its to act on.
    if (!hasFocus()) return false;
    switch (TDTaskKeyMap::actionForKey(event->key(), event->modifiers()).command) {
        case BaseTable:
        case InsertNewline:
        case EditTitle:
            return false;
        case IndentSelected:
        case OutdentSelected:
            return p_seenSelection().size() >= 2;
        default:
            return true;
    }
}

bool TDTasksView::p_performWindowKey(QKeyEvent* event) {
    auto* window = qobject_cast<TDTasksWindow*>(this->window());
    return hasFocus() && window && window->performKeyEquivalent(event);
}

bool TDTasksView::p_performKey(QKeyEvent* event) {
    const bool shiftArrow = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier &&
                            (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down);
    if (shiftArrow && hasFocus()) {
        p_extendSelection(event->key() == Qt::Key_Down);
        return true;
    }
    const TDTaskKeyAction action = TDTaskKeyMap::actionForKey(event->key(), event->modifiers());
    if (!p_takesKey(event)) return false;
    switch (action.command) {
        case ScrollToTop:
            if (numberOfRows() > 0) verticalScrollBar()->setValue(0);
            break;
        case ScrollToBottom:
            if (numberOfRows() > 0) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
            break;
        case MoveTasksUp:
        case MoveTasksDown:
            m_controller.moveTasksVerticallyByDistance(action.command == MoveTasksUp ? -1 : 1);
            break;
        case MoveTasksLeft:
        case OutdentSelected:
            m_controller.moveTasksLeft();
            break;
        case MoveTasksRight:
        case IndentSelected:
            m_controller.moveTasksRight();
            break;
        case ToggleCompleted:
            m_controller.toggleCompleted();
            break;
        case DeleteForward:
            m_controller.deleteForward();
            break;
        case DeleteBackward:
            m_controller.deleteBackward();
            break;
        case MoveForward:
            moveForward();
            break;
        case MoveBackward:
            moveBackward();
            break;
        case CenterSelection:
            centerSelectionInVisibleArea();
            break;
        case Arrow: {
            // The tree's own arrow, with the key's modifiers: Shift+j extends the selection.
            QKeyEvent arrow(QEvent::KeyPress, action.arrowKey, action.modifiers, QString(),
                            event->isAutoRepeat());
            if (!p_performKey(&arrow)) TDExtendedOutlineView::keyPressEvent(&arrow);
            break;
        }
        case MoveTasksUpOneRow:
        case MoveTasksUpFiveRows:
        case MoveTasksToTop:
        case MoveTasksDownOneRow:
        case MoveTasksDownFiveRows:
        case MoveTasksToBottom: {
            // As the Task menu's item would: it carries the distance and is checked first.
            TDTaskMenu menu = TDTaskMenuTemplate();
            if (const TDTaskMenuItem* item =
                    menu.itemWithTag(moveDistance(action.command), QStringLiteral("moveTasksVertically")))
                m_controller.perform(*item);
            break;
        }
        case PageDown:
            emacsStylePageDown();
            break;
        case PageUp:
            emacsStylePageUp();
            break;
        case BaseTable:
        case InsertNewline:
        case EditTitle:
            return false;
    }
    return true;
}

// The tree extends a selection from its current cell, which the hidden list column leaves without a
// place: Shift+Up and Shift+Down take the row above or below the selection into it here.
void TDTasksView::p_extendSelection(bool down) {
    QList<QPersistentModelIndex> items = p_seenSelection();
    const std::optional<QList<int>> rows = rowsOfItems(items);
    if (!rows || rows->isEmpty()) {
        down ? moveDown() : moveUp();
        return;
    }
    const auto [first, last] = std::minmax_element(rows->begin(), rows->end());
    const int step = down ? 1 : -1;
    for (int row = (down ? *last : *first) + step; row >= 0 && row < numberOfRows(); row += step) {
        if (!isSelectableRow(row)) continue;
        items.append(itemAtRow(row));
        TDExtendedOutlineView::selectItems(items);
        scrollTo(itemAtRow(row));
        return;
    }
}

// The tree's Left on one row: a task's subtasks fold, or a folded task hands the selection to its parent
// task (a section above it keeps it).
void TDTasksView::p_collapseOrSelectParent(const QModelIndex& item) {
    if (isExpanded(item) && m_model.hasChildren(item)) {
        m_expansion->collapseItem(item, false);
        return;
    }
    const QModelIndex parent = item.parent();
    if (p_task(parent)) selectItem(parent);
}

void TDTasksView::moveBackward() {
    const QList<QPersistentModelIndex> start = p_seenSelection();
    QList<QPersistentModelIndex> result;
    // From the last row up, so that a subtask is met before its parent folds it away.
    for (auto it = start.crbegin(); it != start.crend(); ++it) {
        if (!it->isValid()) continue;
        selectItem(*it);
        p_collapseOrSelectParent(*it);
        // Never a task whose parent was selected too: the parent stands for it.
        for (const QPersistentModelIndex& now : TDExtendedOutlineView::selectedItems())
            if (!start.contains(QPersistentModelIndex(now.parent())) && !result.contains(now))
                result.append(now);
    }
    if (!start.isEmpty()) TDExtendedOutlineView::selectItems(result);
}

void TDTasksView::moveSelection(SelectionMove move) {
    switch (move) {
        case SelectionMove::Up:
            moveUp();
            break;
        case SelectionMove::Forward:
            moveForward();
            break;
        case SelectionMove::Down:
            moveDown();
            break;
        case SelectionMove::Backward:
            moveBackward();
            break;
    }
}

void TDTasksView::moveForward() {
    const QList<QPersistentModelIndex> selected = p_seenSelection();
    if (selected.isEmpty()) return;
    const auto expanded = [this](const QModelIndex& item) {
        return isExpanded(item) && m_model.hasChildren(item);
    };
    if (!std::all_of(selected.begin(), selected.end(), expanded)) {
        for (const QPersistentModelIndex& item : selected)
            if (m_model.hasChildren(item) && !isExpanded(item)) m_expansion->expandItem(item, false);
        return;
    }
    QList<QPersistentModelIndex> children;
    for (const QPersistentModelIndex& item : selected)
        for (int row = 0, rows = m_model.rowCount(item); row < rows; ++row)
            children.append(m_model.index(row, 0, item));
    if (!children.isEmpty()) TDExtendedOutlineView::selectItems(children);
}

int TDTasksView::p_rowAtY(int y) const {
    return rowForItem(indexAt(QPoint(1, y)));
}

void TDTasksView::emacsStylePageDown() {
    const int rows = numberOfRows();
    if (rows == 0) return;
    verticalScrollBar()->triggerAction(QScrollBar::SliderPageStepAdd);
    // The row a page below the selected one, after the scroll.
    const QRect selected = rectOfRow(qMax(0, rowForItem(selectedItem())));
    int row = p_rowAtY(selected.top() + viewport()->height() + selected.height());
    if (row <= 0) row = rows - 1;
    if (!selectRow(row, Movement::Down)) selectRow(row, Movement::Up);
    centerSelectionInVisibleArea();
}

void TDTasksView::emacsStylePageUp() {
    if (numberOfRows() == 0) return;
    verticalScrollBar()->triggerAction(QScrollBar::SliderPageStepSub);
    const QRect selected = rectOfRow(qMax(0, rowForItem(selectedItem())));
    const int y = selected.bottom() - viewport()->height();
    const int row = y + verticalOffset() < 1 ? 0 : qMax(0, p_rowAtY(y));
    if (!selectRow(row, Movement::Up)) selectRow(row, Movement::Down);
    centerSelectionInVisibleArea();
}

void TDTasksView::keyPressEvent(QKeyEvent* event) {
    if (m_editing && m_editing->handleOutlineKey(event)) return event->accept();
    if (p_performKey(event)) return event->accept();
    TDExtendedOutlineView::keyPressEvent(event);
}

// --- The list column's resize strip

QRect TDTasksView::listColumnResizeRect() const {
    if (m_displayMode != 2 && m_displayMode != 4) return {};
    if (isColumnHidden(TDTaskTreeModel::ListColumn) || isColumnHidden(TDTaskTreeModel::TaskColumn)) return {};
    // Centred on the task column's left edge, the whole height of the rows.
    const int edge = columnViewportPosition(TDTaskTreeModel::TaskColumn);
    return QRect(edge - 2, 0, 4, viewport()->height());
}

bool TDTasksView::p_startListColumnResize(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !listColumnResizeRect().contains(event->position().toPoint()))
        return false;
    m_listColumnResize = ListColumnResize{event->position().x(), columnWidth(TDTaskTreeModel::ListColumn),
                                          columnWidth(TDTaskTreeModel::TaskColumn)};
    columnWillStartResize(TDTaskTreeModel::ListColumn);
    return true;
}

bool TDTasksView::p_trackListColumnResize(QMouseEvent* event) {
    if (!m_listColumnResize) {
        p_updateCursor(event->position().toPoint());
        return false;
    }
    const ListColumnResize& start = *m_listColumnResize;
    const int moved = int(std::lround(event->position().x() - start.x));
    // The task column gives up what the list column takes, and the other way round.
    const int listWidth = qBound(kMinimumListColumnWidth, start.listWidth + moved,
                                 start.listWidth + start.taskWidth - kMinimumListColumnWidth);
    setColumnWidth(TDTaskTreeModel::ListColumn, listWidth);
    setColumnWidth(TDTaskTreeModel::TaskColumn, start.taskWidth - (listWidth - start.listWidth));
    return true;
}

bool TDTasksView::p_endListColumnResize() {
    if (!m_listColumnResize) return false;
    m_listColumnResize.reset();
    columnDidEndResize(TDTaskTreeModel::ListColumn);
    return true;
}

// --- The pointer's shape

void TDTasksView::p_updateCursor(const QPoint& point) {
    std::optional<Qt::CursorShape> shape;
    if (listColumnResizeRect().contains(point))
        shape = Qt::SizeHorCursor;
    else if (m_displayMode == 3 && footerLinkRect(indexAt(point).siblingAtColumn(0)).contains(point))
        // Only the words of a footer are a link; the rest of its row is plain paper.
        shape = Qt::PointingHandCursor;
    QWidget* area = viewport();
    const bool hasOwnCursor = area->testAttribute(Qt::WA_SetCursor);
    if (!shape) {
        if (hasOwnCursor) area->unsetCursor();
    } else if (!hasOwnCursor || area->cursor().shape() != *shape) {
        area->setCursor(*shape);
    }
}

// --- Section headers

bool TDTasksView::p_openListOfSectionHeader(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || (m_displayMode != 2 && m_displayMode != 3 && m_displayMode != 4))
        return false;
    const TDTaskRowItem row = m_model.itemForIndex(indexAt(event->position().toPoint()).siblingAtColumn(0));
    if (row.kind != Kind::Section) return false;
    // The double click is the header's, whatever the grouping: nothing else acts on it.
    event->accept();
    if (!m_controller.isGroupingByList() || !m_windowContext) return true;
    // Sections by list say their list; a folder's own sections are its lists.
    TDOrderedCollection* section = row.collection();
    TDList* list = TDSectionListOf(section);
    if (!list && dynamic_cast<TDFolder*>(m_controller.group()))
        list = dynamic_cast<TDList*>(section->object());
    if (list) m_windowContext->selectGroup(list);
    return true;
}

// --- The context menu

QMenu* TDTasksView::menuForPosition(const QPoint& point) {
    const QModelIndex item = indexAt(point).siblingAtColumn(0);
    const int row = rowForItem(item);
    const Kind kind = m_model.itemForIndex(item).kind;
    if (row >= 0 && !isSelectableRow(row) && (kind == Kind::Header || kind == Kind::Section)) {
        if (auto* columns = qobject_cast<TDTasksHeaderView*>(header())) {
            QMenu* menu = columns->columnsMenu(this);
            if (menu) menu->setAttribute(Qt::WA_DeleteOnClose);
            return menu;
        }
        return nullptr;
    }
    // The menu acts on the clicked row: it is selected alone unless it is selected already.
    if (row >= 0 && isSelectableRow(row) && !selectionModel()->isRowSelected(item.row(), item.parent()))
        selectItem(item);
    if (!m_taskMenu) {
        m_taskMenu = TDTaskMenuBuilder::makeMenu(m_controller, &TDTaskMenuTemplate, this);
        connect(m_taskMenu, &QMenu::aboutToHide, this, [this] { m_notes->collapseAfterClick(); });
    }
    return m_taskMenu;
}

void TDTasksView::contextMenuEvent(QContextMenuEvent* event) {
    finishEditing();
    if (QMenu* menu = menuForPosition(event->pos())) menu->popup(event->globalPos());
    event->accept();
}

// --- Dragging

void TDTasksView::startDrag(Qt::DropActions supportedActions) {
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (!m_controller.canDragItems(m_model.itemsInRowOrder(rows))) return;
    QMimeData* data = m_model.mimeData(rows);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // One task shows itself; several rows show how many they are.
    TDTask* single = rows.size() == 1 ? m_model.itemForIndex(rows.first()).task() : nullptr;
    if (single) {
        const int width = std::clamp(columnWidth(0), 150, 500);
        drag->setPixmap(TDSingleTaskView::dragPicture(single, width, devicePixelRatioF()));
        drag->setHotSpot(QPoint(16, 15));
    } else if (rows.size() > 1) {
        QStringList titles;
        for (const QModelIndex& row : rows)
            if (TDTask* task = m_model.itemForIndex(row).task()) titles << task->title();
        const TDTasksDragPicture picture = TDTasksDragPictureFor(titles, devicePixelRatioF());
        drag->setPixmap(picture.pixmap);
        drag->setHotSpot(picture.hotSpot);
    }
    drag->exec(supportedActions, Qt::MoveAction);
}

QModelIndexList TDTasksView::selectedIndexes() const {
    QModelIndexList shown;
    if (!selectionModel()) return shown;
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
        bool hidden = isIndexHidden(index);
        for (QModelIndex row = index; !hidden && row.isValid(); row = row.parent())
            hidden = isRowHidden(row.row(), row.parent());
        if (!hidden) shown.append(index);
    }
    return shown;
}

// --- Events

void TDTasksView::focusInEvent(QFocusEvent* event) {
    TDExtendedOutlineView::focusInEvent(event);
    p_changeColors();
    Q_EMIT didBecomeFirstResponder();
}

void TDTasksView::scrollContentsBy(int dx, int dy) {
    TDExtendedOutlineView::scrollContentsBy(dx, dy);
    // A balloon points at its cell: it does not follow the rows.
    if (m_editing) m_editing->closeBalloons();
    m_footerHovered = QPersistentModelIndex();
    clearTrackingRowAndColumn();
    // The rows moved under a pointer that stood still: its shape follows what is under it now.
    if (m_pointer) p_updateCursor(*m_pointer);
}

void TDTasksView::mousePressEvent(QMouseEvent* event) {
    // An edit ends, committed, before the click selects or moves anything.
    finishEditing();
    const QModelIndex item = indexAt(event->position().toPoint()).siblingAtColumn(0);
    if (p_startListColumnResize(event)) {
        event->accept();
    } else if (event->button() == Qt::LeftButton &&
               footerLinkRect(item).contains(event->position().toPoint())) {
        m_footerPressed = item;
        viewport()->update(visualRect(item).adjusted(0, -3, 0, 3));
        event->accept();
    } else {
        TDExtendedOutlineView::mousePressEvent(event);
    }
    m_notes->collapseAfterClick();
}

void TDTasksView::mouseDoubleClickEvent(QMouseEvent* event) {
    // On the list column's edge a double click fits the column to its lists.
    if (event->button() == Qt::LeftButton && listColumnResizeRect().contains(event->position().toPoint())) {
        autosizeColumn(TDTaskTreeModel::ListColumn);
        p_saveColumns();
        return event->accept();
    }
    if (p_openListOfSectionHeader(event)) return;
    // A second click on the link soon after the first is a click all the same.
    const QModelIndex item = indexAt(event->position().toPoint()).siblingAtColumn(0);
    if (event->button() == Qt::LeftButton && footerLinkRect(item).contains(event->position().toPoint()))
        return mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return TDExtendedOutlineView::mouseDoubleClickEvent(event);
    event->accept();
    if (m_notes->isInNoteArea(item, event->position().toPoint())) return editNote(m_model.itemForIndex(item));
    // A cell is edited; the empty area below the rows adds a task.
    const QModelIndex cell = indexAt(event->position().toPoint());
    m_controller.doubleClickAction(m_model.itemForIndex(item), cell.isValid() ? cell.column() : -1);
}

void TDTasksView::mouseReleaseEvent(QMouseEvent* event) {
    if (p_endListColumnResize()) return event->accept();
    if (!m_footerPressed.isValid()) return TDExtendedOutlineView::mouseReleaseEvent(event);
    const QModelIndex footer = m_footerPressed;
    m_footerPressed = QPersistentModelIndex();
    viewport()->update();
    event->accept();
    // Released away from the link: nothing is selected.
    if (!footerLinkRect(footer).contains(event->position().toPoint()) || !m_windowContext) return;
    const TDGroupingFooter* item = m_model.itemForIndex(footer).footer();
    if (!item || !item->orderedCollection()) return;
    if (auto* group = dynamic_cast<TDGroup*>(item->orderedCollection()->object()))
        m_windowContext->selectGroup(group);
}

void TDTasksView::mouseMoveEvent(QMouseEvent* event) {
    m_pointer = event->position().toPoint();
    if (p_trackListColumnResize(event)) return event->accept();
    const QModelIndex item = indexAt(event->position().toPoint()).siblingAtColumn(0);
    const QModelIndex hovered =
        footerLinkRect(item).contains(event->position().toPoint()) ? item : QModelIndex();
    if (hovered != QModelIndex(m_footerHovered)) {
        m_footerHovered = hovered;
        viewport()->update();
    }
    p_trackPointer(event->position().toPoint());
    TDExtendedOutlineView::mouseMoveEvent(event);
}

void TDTasksView::leaveEvent(QEvent* event) {
    m_pointer.reset();
    if (m_footerHovered.isValid()) {
        m_footerHovered = QPersistentModelIndex();
        viewport()->update();
    }
    TDExtendedOutlineView::leaveEvent(event);
}

bool TDTasksView::viewportEvent(QEvent* event) {
    const bool handled = TDExtendedOutlineView::viewportEvent(event);
    // The menu has closed by the time its event is handled.
    if (event->type() == QEvent::ContextMenu) m_notes->collapseAfterClick();
    if (event->type() == QEvent::Leave) clearTrackingRowAndColumn();
    return handled;
}

// --- Hover tracking: the priority cell and, on a task past due or being timed, the checkbox follow
// the pointer while the window is active.

TDTrackingAreas TDTasksView::p_trackingAreas(const QModelIndex& index) const {
    TDTrackingAreas areas;
    areas.visible = QRectF(viewport()->rect());
    const TDTask* task = p_task(index);
    if (!task) return areas;
    const QModelIndex priority = index.siblingAtColumn(TDTaskTreeModel::PriorityColumn);
    if (!isColumnHidden(TDTaskTreeModel::PriorityColumn)) areas.priorityCell = QRectF(visualRect(priority));
    areas.tracksCheckbox = task->isPastDue() || task->isTiming();
    if (areas.tracksCheckbox)
        areas.checkboxFrame =
            taskRowLayout(index, visualRect(index.siblingAtColumn(TDTaskTreeModel::TaskColumn)))
                .checkboxFrame;
    return areas;
}

void TDTasksView::p_trackPointer(const QPoint& point) {
    const QModelIndex index = indexAt(point);
    TDTrackingArea area = TDTrackingArea::None;
    if (index.isValid() && window()->isActiveWindow()) area = TDTrackingAreaAt(p_trackingAreas(index), point);
    p_setTracking(index, area);
}

void TDTasksView::clearTrackingRowAndColumn() {
    p_setTracking(QModelIndex(), TDTrackingArea::None);
}

void TDTasksView::p_setTracking(const QModelIndex& index, TDTrackingArea area) {
    const QModelIndex before = m_tracking.row();
    if (!m_tracking.track(index, area)) return;
    // Both rows' cells redraw: the one left and the one entered.
    for (const QModelIndex& row : {before, m_tracking.row()})
        if (row.isValid()) {
            const QRect rect = visualRect(row);
            viewport()->update(QRect(0, rect.y(), viewport()->width(), rect.height()));
        }
}
