// What the outline tells screen readers of its focus and selection, by the cells of its shown columns
// as its accessible element numbers them (outline_accessible.h).
#include "controls/gui/accessibility_events.h"
#include "controls/gui/extended_outline_view.h"
#include "controls/gui/outline_accessible.h"

void TDExtendedOutlineView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Past QTreeView's own, which names the cell by its number among every column, hidden ones too.
    QAbstractItemView::currentChanged(current, previous);
    if (allColumnsShowFocus())
        for (const QModelIndex& index : {previous, current})
            if (index.isValid()) viewport()->update(p_rectOfItem(index));
    // The focus is the row's: another cell of the same row says nothing new.
    if (!current.isValid() || !hasFocus() ||
        (previous.isValid() && previous.siblingAtColumn(0) == current.siblingAtColumn(0)))
        return;
    p_announceCell(current.siblingAtColumn(focusedColumn()), QAccessible::Focus);
}

void TDExtendedOutlineView::p_announceSelection(const QItemSelection& selected,
                                                const QItemSelection& deselected) {
    if (!TDAccessibilityEventsHeard()) return;
    // Rows are selected whole: a range is told by the cell that names its first row.
    if (!selected.isEmpty())
        p_announceCell(QModelIndex(selected.first().topLeft()).siblingAtColumn(focusedColumn()),
                       QAccessible::SelectionAdd);
    if (!deselected.isEmpty())
        p_announceCell(QModelIndex(deselected.first().topLeft()).siblingAtColumn(focusedColumn()),
                       QAccessible::SelectionRemove);
}

void TDExtendedOutlineView::p_announceCell(const QModelIndex& index, QAccessible::Event type) {
    if (!TDAccessibilityEventsHeard()) return;
    const int child = TDOutlineAccessibleChild(*this, index);
    if (child < 0) return;
    QAccessibleEvent event(this, type);
    event.setChild(child);
    TDSendAccessibilityEvent(event);
}
