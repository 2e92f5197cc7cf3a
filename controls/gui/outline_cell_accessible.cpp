/*
 * Gives screen readers each cell and header section of an outline view as a childless element
 * whose parent is the view's own element. A cell holds the view by guarded pointer and its item by
 * persistent index; a header holds the view and a column. Most queries check isValid first, so an
 * element whose view, model or row has gone answers empty, -1 or invisible. Columns are counted
 * among the view's visibleTableColumns, so hidden ones are skipped.
 */
#include "controls/gui/outline_cell_accessible.h"

#include "controls/gui/extended_outline_view.h"
#include "controls/gui/outline_accessible.h"

#include <QHeaderView>

namespace {

// Null without a view, and null when the view's element is of another class, so callers need no
// other check.
TDOutlineAccessible* outlineAccessible(TDExtendedOutlineView* view) {
    return view ? dynamic_cast<TDOutlineAccessible*>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

QWindow* windowOf(const QAccessibleInterface* parent) {
    return parent ? parent->window() : nullptr;
}

// The accessible role wins whenever the model sets it, even to an empty string; only an unset one
// falls back to the shown text.
QString textOfRole(const QVariant& accessible, const QVariant& shown) {
    return accessible.isValid() ? accessible.toString() : shown.toString();
}

}  // namespace

TDOutlineCellAccessible::TDOutlineCellAccessible(TDExtendedOutlineView* view, const QModelIndex& index)
    : m_view(view), m_index(index) {
}

bool TDOutlineCellAccessible::isValid() const {
    // A cell answers only while its index still points into the model the view shows now; a
    // removed row or a new model leaves it dead.
    return m_view && m_index.isValid() && m_index.model() == m_view->model();
}

QWindow* TDOutlineCellAccessible::window() const {
    return windowOf(parent());
}

QAccessibleInterface* TDOutlineCellAccessible::parent() const {
    return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
}

QString TDOutlineCellAccessible::text(QAccessible::Text kind) const {
    if (!isValid()) return {};
    switch (kind) {
        case QAccessible::Name:
            return textOfRole(m_index.data(Qt::AccessibleTextRole), m_index.data(Qt::DisplayRole));
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
    }
}

QRect TDOutlineCellAccessible::rect() const {
    if (!isValid()) return {};
    // visualRect is in viewport coordinates and empty for a cell that is not laid out; the result
    // is in screen coordinates, or empty too.
    const QRect cell = m_view->visualRect(m_index);
    return cell.isEmpty() ? QRect() : QRect(m_view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::State TDOutlineCellAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invisible = true;
        return state;
    }
    const QRect cell = m_view->visualRect(m_index);
    // A cell under a folded parent or in a hidden column has no place on screen.
    state.invisible = !m_view->isVisible() || cell.isEmpty();
    // Offscreen means laid out but scrolled outside the viewport; an invisible cell is never also
    // offscreen.
    state.offscreen = !state.invisible && !m_view->viewport()->rect().intersects(cell);
    const Qt::ItemFlags flags = m_index.flags();
    state.disabled = !flags.testFlag(Qt::ItemIsEnabled);
    if (flags.testFlag(Qt::ItemIsSelectable) && m_view->selectionMode() != QAbstractItemView::NoSelection) {
        state.selectable = true;
        state.focusable = true;
        state.multiSelectable = m_view->selectionMode() == QAbstractItemView::MultiSelection;
        state.extSelectable = m_view->selectionMode() == QAbstractItemView::ExtendedSelection;
        state.selected = isSelected();
    }
    // Focus and folding belong to the row. With the current index at row 3, column 2 and
    // focusedColumn 0, cell (3, 0) reports focused and (3, 2) does not.
    const QModelIndex row = m_index.sibling(m_index.row(), 0);
    if (m_index.column() == m_view->focusedColumn()) {
        state.focused = m_view->hasFocus() && m_view->currentIndex().siblingAtColumn(0) == row;
        state.expandable = m_view->model()->hasChildren(row);
        state.expanded = state.expandable && m_view->isExpanded(row);
    }
    // A model without a check state gives an invalid variant, so the cell is not checkable, and
    // its toInt of 0 counts as unchecked.
    const QVariant check = m_index.data(Qt::CheckStateRole);
    state.checkable = check.isValid();
    state.checked = check.toInt() == Qt::Checked;
    state.checkStateMixed = check.toInt() == Qt::PartiallyChecked;
    return state;
}

bool TDOutlineCellAccessible::isSelected() const {
    return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
}

QList<QAccessibleInterface*> TDOutlineCellAccessible::columnHeaderCells() const {
    TDOutlineAccessible* outline = isValid() ? outlineAccessible(m_view) : nullptr;
    QAccessibleInterface* header = outline ? outline->headerCell(m_index.column()) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

int TDOutlineCellAccessible::columnIndex() const {
    // Place among the shown columns: with shown columns {0, 2, 3}, model column 2 is 1, and a
    // hidden column gets -1 from indexOf.
    return isValid() ? int(m_view->visibleTableColumns().indexOf(m_index.column())) : -1;
}

int TDOutlineCellAccessible::rowIndex() const {
    return isValid() ? m_view->rowForItem(m_index) : -1;
}

TDOutlineHeaderAccessible::TDOutlineHeaderAccessible(TDExtendedOutlineView* view, int column)
    : m_view(view), m_column(column) {
}

bool TDOutlineHeaderAccessible::isValid() const {
    return m_view && m_view->model() && m_column < m_view->model()->columnCount(m_view->rootIndex());
}

QWindow* TDOutlineHeaderAccessible::window() const {
    return windowOf(parent());
}

QAccessibleInterface* TDOutlineHeaderAccessible::parent() const {
    return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
}

QString TDOutlineHeaderAccessible::text(QAccessible::Text kind) const {
    if (kind != QAccessible::Name || !isValid()) return {};
    const QAbstractItemModel* model = m_view->model();
    return textOfRole(model->headerData(m_column, Qt::Horizontal, Qt::AccessibleTextRole),
                      model->headerData(m_column, Qt::Horizontal, Qt::DisplayRole));
}

QRect TDOutlineHeaderAccessible::rect() const {
    // No rectangle while the header or this column is hidden, matching the invisible state below.
    if (!isValid() || m_view->isHeaderHidden() || m_view->isColumnHidden(m_column)) return {};
    const QHeaderView* header = m_view->header();
    // The section's spot in the header viewport, after scrolling and any moved sections, over the
    // header's full height, then mapped to the screen.
    const QRect section(header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column),
                        header->height());
    return {header->viewport()->mapToGlobal(section.topLeft()), section.size()};
}

QAccessible::State TDOutlineHeaderAccessible::state() const {
    QAccessible::State state;
    state.invisible =
        !isValid() || !m_view->isVisible() || m_view->isHeaderHidden() || m_view->isColumnHidden(m_column);
    return state;
}

int TDOutlineHeaderAccessible::columnIndex() const {
    return isValid() ? int(m_view->visibleTableColumns().indexOf(m_column)) : -1;
}
