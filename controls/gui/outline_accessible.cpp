/*
 * Exposes an outline view to accessibility clients as a tree that also answers as a table. Its
 * children are the visible columns of each row, with a header row first while the header is shown.
 * Cell and header interfaces are made on demand, registered with QAccessible and cached, keyed by
 * model index or by column. Every cached id is deleted when the model changes structure, when the
 * view gets another model, or when this interface is destroyed. cell and headerCell call
 * p_followModel before each lookup, so the cache is never used across a change of model.
 */
#include "controls/gui/outline_accessible.h"

#include "controls/gui/extended_outline_view.h"
#include "controls/gui/outline_cell_accessible.h"

#include <QHeaderView>

namespace {

int headerRowsOf(const TDExtendedOutlineView& view) {
    return view.isHeaderHidden() ? 0 : 1;
}

}  // namespace

TDOutlineAccessible::TDOutlineAccessible(TDExtendedOutlineView* view)
    : QAccessibleWidget(view, QAccessible::Tree) {
}

TDOutlineAccessible::~TDOutlineAccessible() {
    // Disconnecting first means no model signal can reach forget once this interface is gone.
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        QObject::disconnect(connection);
    p_forgetCells();
}

TDExtendedOutlineView* TDOutlineAccessible::p_view() const {
    // The factory builds this interface only for a TDExtendedOutlineView, so the cast holds.
    return static_cast<TDExtendedOutlineView*>(widget());
}

void TDOutlineAccessible::p_followModel() const {
    QAbstractItemModel* model = p_view()->model();
    // With the same model, the cache and the connections are kept as they are.
    if (model == m_model) return;
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        QObject::disconnect(connection);
    m_modelConnections.clear();
    // Cells of the old model are dropped before the new model is recorded, since their indexes
    // belong to the old one.
    p_forgetCells();
    m_model = model;
    if (!model) return;
    const auto forget = [this] { p_forgetCells(); };
    // The view is the context: the connections go with it, before the cache deletes this interface.
    QObject* context = p_view();
    // Each structural change can move which index sits where, so each one drops the whole cache.
    // dataChanged is not listed, which matches modelChange keeping cells on DataChanged.
    m_modelConnections = {
        QObject::connect(model, &QAbstractItemModel::modelReset, context, forget),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, context, forget),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, context, forget),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, forget),
        QObject::connect(model, &QAbstractItemModel::rowsMoved, context, forget),
        QObject::connect(model, &QAbstractItemModel::columnsInserted, context, forget),
        QObject::connect(model, &QAbstractItemModel::columnsRemoved, context, forget),
        QObject::connect(model, &QAbstractItemModel::columnsMoved, context, forget),
    };
}

void TDOutlineAccessible::p_forgetCells() const {
    // The ids are collected and the maps emptied before any interface is deleted.
    const QList<QAccessible::Id> cells = m_cells.values() + m_headerCells.values();
    m_cells.clear();
    m_headerCells.clear();
    for (QAccessible::Id id : cells) QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* TDOutlineAccessible::cell(const QModelIndex& index) const {
    TDExtendedOutlineView* view = p_view();
    p_followModel();
    // Invalid indexes, indexes from another model and hidden columns get null.
    if (!index.isValid() || index.model() != view->model() || view->isColumnHidden(index.column()))
        return nullptr;
    // A cell is made once per index. The map keeps the id from registration, and the interface is
    // looked up through that id on every call.
    auto found = m_cells.constFind(index);
    if (found == m_cells.cend())
        found = m_cells.insert(
            index, QAccessible::registerAccessibleInterface(new TDOutlineCellAccessible(view, index)));
    return QAccessible::accessibleInterface(*found);
}

QAccessibleInterface* TDOutlineAccessible::headerCell(int column) const {
    TDExtendedOutlineView* view = p_view();
    p_followModel();
    // A hidden header, a column out of range or a hidden column gives null.
    if (view->isHeaderHidden() || column < 0 || column >= view->header()->count() ||
        view->isColumnHidden(column))
        return nullptr;
    auto found = m_headerCells.constFind(column);
    if (found == m_headerCells.cend())
        found = m_headerCells.insert(
            column, QAccessible::registerAccessibleInterface(new TDOutlineHeaderAccessible(view, column)));
    return QAccessible::accessibleInterface(*found);
}

int TDOutlineAccessible::childCount() const {
    // For example, 10 rows, 3 visible columns and a shown header give (10 + 1) * 3 = 33 children.
    return (rowCount() + headerRowsOf(*p_view())) * columnCount();
}

QAccessibleInterface* TDOutlineAccessible::child(int index) const {
    const QList<int> columns = p_view()->visibleTableColumns();
    if (index < 0 || columns.isEmpty()) return nullptr;
    // Children run row by row. With 3 visible columns and a shown header, index 7 gives row 7 / 3
    // - 1 = 1 and column columns[7 % 3] = columns[1]. Indexes 0 to 2 land on row -1, the header
    // row.
    const int row = index / int(columns.size()) - headerRowsOf(*p_view());
    const int column = columns.at(index % columns.size());
    return row < 0 ? headerCell(column) : cell(p_view()->itemAtRow(row).siblingAtColumn(column));
}

int TDOutlineAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Only cells and headers whose parent is this interface are counted; anything else gives -1.
    if (const auto* item = dynamic_cast<const TDOutlineCellAccessible*>(child))
        return item->parent() == this ? TDOutlineAccessibleChild(*p_view(), item->index()) : -1;
    if (const auto* header = dynamic_cast<const TDOutlineHeaderAccessible*>(child))
        return header->parent() == this && headerRowsOf(*p_view()) ? header->columnIndex() : -1;
    return -1;
}

QAccessibleInterface* TDOutlineAccessible::childAt(int x, int y) const {
    const TDExtendedOutlineView* view = p_view();
    const QPoint global(x, y);
    const QHeaderView* header = view->header();
    // A point on the header resolves to a logical column through the header's viewport. Any other
    // point goes to the view's viewport, where a spot off the items gives an invalid index and so
    // null.
    if (!view->isHeaderHidden() && header->rect().contains(header->mapFromGlobal(global)))
        return headerCell(header->logicalIndexAt(header->viewport()->mapFromGlobal(global)));
    return cell(view->indexAt(view->viewport()->mapFromGlobal(global)));
}

QAccessibleInterface* TDOutlineAccessible::focusChild() const {
    const TDExtendedOutlineView* view = p_view();
    const QModelIndex current = view->currentIndex();
    // The view gives the current item no row here, so there is no focused cell.
    if (!current.isValid() || view->rowForItem(current) < 0) return nullptr;
    // The cell is taken in the column the view marks as focused, not in the current index's own
    // column.
    return cell(current.siblingAtColumn(view->focusedColumn()));
}

void* TDOutlineAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* TDOutlineAccessible::cellAt(int row, int column) const {
    const QList<int> columns = p_view()->visibleTableColumns();
    // Row and column count visible rows and visible columns. Column 1 is the second visible
    // column, whatever its logical number.
    if (row < 0 || column < 0 || column >= columns.size()) return nullptr;
    return cell(p_view()->itemAtRow(row).siblingAtColumn(columns.at(column)));
}

int TDOutlineAccessible::columnCount() const {
    return int(p_view()->visibleTableColumns().size());
}

int TDOutlineAccessible::rowCount() const {
    return p_view()->numberOfRows();
}

QString TDOutlineAccessible::columnDescription(int column) const {
    const QList<int> columns = p_view()->visibleTableColumns();
    if (column < 0 || column >= columns.size()) return {};
    // The header's own cell names its column, shown or not.
    return TDOutlineHeaderAccessible(p_view(), columns.at(column)).text(QAccessible::Name);
}

int TDOutlineAccessible::selectedCellCount() const {
    // Selection is counted by whole rows: 2 selected rows with 4 visible columns make 8 cells.
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface*> TDOutlineAccessible::selectedCells() const {
    const QList<int> columns = p_view()->visibleTableColumns();
    QList<QAccessibleInterface*> cells;
    // Each selected item gives one cell per visible column; siblings for which cell returns null
    // are left out.
    for (const QPersistentModelIndex& item : p_view()->selectedItems())
        for (int column : columns)
            if (QAccessibleInterface* selected = cell(item.sibling(item.row(), column)))
                cells.append(selected);
    return cells;
}

int TDOutlineAccessible::selectedRowCount() const {
    return int(selectedRows().size());
}

QList<int> TDOutlineAccessible::selectedRows() const {
    QList<int> rows;
    for (const QPersistentModelIndex& item : p_view()->selectedItems())
        if (const int row = p_view()->rowForItem(item); row >= 0) rows.append(row);
    return rows;
}

bool TDOutlineAccessible::isRowSelected(int row) const {
    const QModelIndex item = p_view()->itemAtRow(row);
    return item.isValid() && p_view()->selectionModel() && p_view()->selectionModel()->isSelected(item);
}

bool TDOutlineAccessible::selectRow(int row) {
    TDExtendedOutlineView* view = p_view();
    const QModelIndex item = view->itemAtRow(row);
    // The call is refused for an invalid row, a view without a selection model, an item that
    // cannot be selected, or a view that allows no selection.
    if (!item.isValid() || !view->selectionModel() || !item.flags().testFlag(Qt::ItemIsSelectable) ||
        view->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    // In single selection the row replaces the old selection; otherwise it is added. The Rows flag
    // takes in every column of the row.
    const bool alone = view->selectionMode() == QAbstractItemView::SingleSelection;
    view->selectionModel()->select(
        item, (alone ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                  QItemSelectionModel::Rows);
    return true;
}

bool TDOutlineAccessible::unselectRow(int row) {
    TDExtendedOutlineView* view = p_view();
    const QModelIndex item = view->itemAtRow(row);
    // Only a row that is already selected can be unselected; false means nothing changed.
    if (!item.isValid() || !view->selectionModel() || !view->selectionModel()->isSelected(item)) return false;
    view->selectionModel()->select(item, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void TDOutlineAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    // Any change other than data in place can move cells, so the cache is dropped and later
    // lookups rebuild only what is asked for.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) p_forgetCells();
}

int TDOutlineAccessibleChild(const TDExtendedOutlineView& view, const QModelIndex& index) {
    const QList<int> columns = view.visibleTableColumns();
    // A hidden column has no child position, so the result is -1 before any row is looked up.
    const int column = int(columns.indexOf(index.column()));
    const int row = column < 0 ? -1 : view.rowForItem(index);
    if (row < 0) return -1;
    // For example, row 2 at visible column position 1, with 3 visible columns and a shown header,
    // gives (2 + 1) * 3 + 1 = 10. child(10) maps back to the same cell.
    return (row + headerRowsOf(view)) * int(columns.size()) + column;
}

QAccessibleInterface* TDOutlineAccessibleFactory(const QString& className, QObject* object) {
    auto* view = qobject_cast<TDExtendedOutlineView*>(object);
    // The interface is made only when the name asked for is the object's own class name; for a
    // base class name this returns null.
    return view && className == QString::fromLatin1(object->metaObject()->className())
               ? new TDOutlineAccessible(view)
               : nullptr;
}
