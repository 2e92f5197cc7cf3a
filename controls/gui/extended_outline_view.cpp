/*
 * Extends QTreeView with selection and state handling built on rows, meaning the shown column-0
 * items numbered by a depth-first walk (p_walkRows) that skips hidden rows and the children of
 * collapsed items. The selection model stays the source of truth. m_selectedItems is a sorted copy
 * of persistent indexes, rebuilt on every selection change, on model reset and on removed rows;
 * selectedItem is its bottom-most entry. Expansion, scroll position, selection and editing are
 * saved as variant maps that name items by the strings of TDOutlinePersistentObjectRole.
 * setStateDictionary applies them in that order, so the rows exist before they are scrolled to and
 * selected. Up and Down skip rows that cannot be selected. During a context menu, the row under
 * the pointer is exposed as the clicked row.
 */
#include "controls/gui/extended_outline_view.h"

#include "controls/gui/outline_accessible.h"
#include "controls/outline_item_roles.h"
#include "model/library_options.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// These names are the keys of the maps that stateDictionary and the partial state getters build
// and that the setters read. Both sides share these constants.
const QString kExpandedKey = QStringLiteral("expanded");
const QString kScrollKey = QStringLiteral("scroll");
const QString kSelectionKey = QStringLiteral("selection");
const QString kEditingStateKey = QStringLiteral("editingState");
const QString kScrollToRowKey = QStringLiteral("scrollToRow");
const QString kScrollToRowOffsetKey = QStringLiteral("scrollToRowOffset");
const QString kEditedRowKey = QStringLiteral("editedRow");
const QString kEditedColumnKey = QStringLiteral("editedColumn");
const QString kPersistentObjectKey = QStringLiteral("persistentObject");
const QString kSelectedRangeKey = QStringLiteral("selectedRange");
const QString kLocationKey = QStringLiteral("location");
const QString kLengthKey = QStringLiteral("length");

// Both list kinds are accepted because toList turns a string list into a list of strings.
bool isListVariant(const QVariant& value) {
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

// The rows on the way to the item from the top: shown items come in the order of their paths.
QList<int> pathOf(const QModelIndex& item, const QModelIndex& root) {
    // The item at row 2 under top-level row 1 has the path [1, 2]. QList compares paths
    // lexicographically, so [1] sorts before [1, 2], and [1, 2] before [2], which is the order in
    // which the rows are shown.
    QList<int> path;
    for (QModelIndex step = item; step.isValid() && step != root; step = step.parent())
        path.prepend(step.row());
    return path;
}

void sortInShownOrder(QList<QModelIndex>& items, const QModelIndex& root) {
    // Each comparison rebuilds both paths from the model, so sorting cost grows with depth as well
    // as count.
    std::sort(items.begin(), items.end(), [&root](const QModelIndex& a, const QModelIndex& b) {
        return pathOf(a, root) < pathOf(b, root);
    });
}

}  // namespace

TDExtendedOutlineView::TDExtendedOutlineView(QWidget* parent) : QTreeView(parent) {
    // The accessibility factory is installed once per process, by the first view constructed.
    static const bool accessible = [] {
        QAccessible::installFactory(&TDOutlineAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible)
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Offsets within a row are part of the saved scroll position.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows may differ in height and change height later; see noteHeightOfRowsWithIndexesChanged.
    setUniformRowHeights(false);
}

TDExtendedOutlineView::~TDExtendedOutlineView() = default;

// --- Rows

void TDExtendedOutlineView::p_walkRows(const std::function<bool(const QModelIndex&, int)>& visit) const {
    const QAbstractItemModel* itemModel = model();
    if (!itemModel) return;
    // Depth first over the shown items only: children of a collapsed item have no row. Items are made
    // as they are reached, so a walk that stops early costs only the rows it passed.
    struct Level {
        QModelIndex parent;
        int next;
        int count;
    };
    // A stack of levels, each holding the next child to visit and its parent's child count,
    // starting from the root's children.
    std::vector<Level> levels{{rootIndex(), 0, itemModel->rowCount(rootIndex())}};
    // row counts only the visited items, so it is the shown row number handed to visit.
    for (int row = 0; !levels.empty();) {
        Level& level = levels.back();
        if (level.next >= level.count) {
            levels.pop_back();
            continue;
        }
        const QModelIndex parent = level.parent;
        const QModelIndex item = itemModel->index(level.next++, 0, parent);
        // A hidden row is skipped along with its whole subtree, because its children are never
        // pushed.
        if (isRowHidden(item.row(), parent)) continue;
        // A visit returning false ends the whole walk at once.
        if (!visit(item, row++)) return;
        // Children are pushed after their parent is visited, which gives pre-order: parent rows
        // come before their children's.
        if (isExpanded(item)) levels.push_back({item, 0, itemModel->rowCount(item)});
    }
}

// Every shown row, in order. numberOfRows and autosizeColumn make a full walk like this on each
// call.
QList<QModelIndex> TDExtendedOutlineView::p_rows() const {
    QList<QModelIndex> rows;
    p_walkRows([&rows](const QModelIndex& item, int) {
        rows.append(item);
        return true;
    });
    return rows;
}

int TDExtendedOutlineView::numberOfRows() const {
    return int(p_rows().size());
}

// The walks below stop at the row they look for: the rows near the top are found at once.
int TDExtendedOutlineView::rowForItem(const QModelIndex& item) const {
    if (!item.isValid()) return -1;
    // The walk yields column-0 indexes, so an index from any column is matched by its row.
    const QModelIndex wanted = item.siblingAtColumn(0);
    int found = -1;
    p_walkRows([&](const QModelIndex& shown, int row) {
        if (shown == wanted) found = row;
        // Gives -1 for an item that has no row, being hidden, under a collapsed parent or outside
        // the root.
        return found < 0;
    });
    return found;
}

QModelIndex TDExtendedOutlineView::itemAtRow(int row) const {
    QModelIndex found;
    if (row < 0) return found;
    p_walkRows([&](const QModelIndex& shown, int shownRow) {
        if (shownRow == row) found = shown;
        // A row past the last gives an invalid index after a full walk.
        return shownRow < row;
    });
    return found;
}

QRect TDExtendedOutlineView::rectOfRow(int row) const {
    return p_rectOfItem(itemAtRow(row));
}

int TDExtendedOutlineView::p_firstShownColumn() const {
    for (int visual = 0; visual < header()->count(); ++visual) {
        // Searches in visual order but returns a logical index, and falls back to column 0 when
        // every column is hidden.
        const int logical = header()->logicalIndex(visual);
        if (!isColumnHidden(logical)) return logical;
    }
    return 0;
}

QRect TDExtendedOutlineView::p_rectOfItem(const QModelIndex& item) const {
    if (!item.isValid()) return {};
    // Pending layout is flushed so visualRect reflects the current rows. The const_cast is needed
    // because the flush is not const.
    const_cast<TDExtendedOutlineView*>(this)->executeDelayedItemsLayout();
    // A hidden column has no rectangle: the row's comes from a shown one.
    const QRect cell = visualRect(item.siblingAtColumn(p_firstShownColumn()));
    // A whole-row rectangle in viewport coordinates, starting at x 0 and as wide as the wider of
    // the viewport and the header.
    return QRect(0, cell.y(), qMax(viewport()->width(), header()->length()), cell.height());
}

bool TDExtendedOutlineView::isSelectableRow(int row) const {
    const QModelIndex item = itemAtRow(row);
    // Rows past the end are not selectable, since their item is invalid.
    return item.isValid() && item.flags().testFlag(Qt::ItemIsSelectable);
}

int TDExtendedOutlineView::p_contentTop(int row) const {
    const QRect rect = rectOfRow(row);
    // Converts to content coordinates. With per-pixel scrolling the vertical offset is the scroll
    // bar value: a row at viewport y -30 with offset 200 starts at 170. A row that is not found
    // gives 0.
    return rect.isNull() ? 0 : rect.y() + verticalOffset();
}

void TDExtendedOutlineView::p_scrollContentTopTo(int y) {
    // Layout first, so the scroll bar's range already covers the rows before the value is set.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(y);
}

void TDExtendedOutlineView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    // Qt scrolls by the cell. A hidden column's cell has no width, and Qt would not scroll at all: items
    // are column-0 indexes, and a list hides its list column. A shown cell of the row stands for it, and
    // only the rows move.
    const bool hidden = isColumnHidden(index.column());
    const int horizontal = horizontalScrollBar()->value();
    QTreeView::scrollTo(hidden ? index.siblingAtColumn(p_firstShownColumn()) : index, hint);
    if (hidden) horizontalScrollBar()->setValue(horizontal);
    // Qt's EnsureVisible leaves a row's last line below the view: the row's rectangle is brought in whole.
    if (hint != EnsureVisible) return;
    // The whole-row rectangle, read after Qt has scrolled.
    const QRect row = p_rectOfItem(index.siblingAtColumn(0));
    const int height = viewport()->height();
    // Moves only a row that starts inside the view but ends below it. A row taller than the view,
    // or starting above it, is left as Qt placed it.
    if (row.isEmpty() || row.height() > height || row.top() < 0 || row.bottom() < height) return;
    // In a view 300 high, a row spanning 280 to 319 scrolls the content by 319 + 1 - 300 = 20
    // pixels.
    p_scrollContentTopTo(verticalOffset() + row.bottom() + 1 - height);
}

// --- Selection by item

void TDExtendedOutlineView::setModel(QAbstractItemModel* newModel) {
    // The old model's signals are cut, so a replaced model no longer rebuilds this view's
    // selection.
    for (const QMetaObject::Connection& connection : m_modelConnections) disconnect(connection);
    m_modelConnections.clear();
    QTreeView::setModel(newModel);
    // The copied selection belongs to the old model and is dropped with it.
    m_selectedItems.clear();
    if (!newModel) return;
    // A reset clears the selection without telling anyone.
    m_modelConnections = {connect(newModel, &QAbstractItemModel::modelReset, this,
                                  &TDExtendedOutlineView::p_rebuildSelectedItems),
                          connect(newModel, &QAbstractItemModel::rowsRemoved, this,
                                  &TDExtendedOutlineView::p_rebuildSelectedItems)};
}

void TDExtendedOutlineView::selectionChanged(const QItemSelection& selected,
                                             const QItemSelection& deselected) {
    // Past QTreeView's own, which tells screen readers of cells numbered among hidden columns too.
    QAbstractItemView::selectionChanged(selected, deselected);
    // The item list is rebuilt before the change is announced.
    p_rebuildSelectedItems();
    p_announceSelection(selected, deselected);
}

// From the selection's ranges, not from a walk over every row: a long list is selected in often.
void TDExtendedOutlineView::p_rebuildSelectedItems() {
    QList<QModelIndex> items;
    if (selectionModel() && selectionModel()->hasSelection()) {
        QSet<QModelIndex> seen;
        for (const QItemSelectionRange& range : selectionModel()->selection()) {
            // With row selection, each range covers all columns. A range that starts past column 0
            // does not hold the row's item.
            if (range.left() > 0) continue;
            for (int row = range.top(); row <= range.bottom(); ++row) {
                const QModelIndex item = range.model()->index(row, 0, range.parent());
                // seen drops rows repeated across ranges, and isItemShown drops selected items
                // under collapsed parents.
                if (!seen.contains(item) && isItemShown(item)) {
                    seen.insert(item);
                    items.append(item);
                }
            }
        }
        // Ranges come in no row order, so the items are sorted; this is what makes selectedItem
        // the bottom-most row.
        sortInShownOrder(items, rootIndex());
    }
    // Persistent indexes follow their items through later insertions and moves.
    m_selectedItems = QList<QPersistentModelIndex>(items.cbegin(), items.cend());
}

void TDExtendedOutlineView::p_selectRows(const QList<int>& rows) {
    QHash<int, QModelIndex> itemOf;
    // The walk stops at the highest wanted row: for rows {3, 7} it visits rows 0 to 7 only.
    const int lastWanted = rows.isEmpty() ? -1 : *std::max_element(rows.cbegin(), rows.cend());
    for (int row : rows) itemOf.insert(row, QModelIndex());
    p_walkRows([&](const QModelIndex& shown, int row) {
        // Wanted rows past the end stay invalid in the map and are dropped below.
        if (itemOf.contains(row)) itemOf.insert(row, shown);
        return row < lastWanted;
    });
    QList<QModelIndex> items;
    for (int row : rows)
        if (const QModelIndex item = itemOf.value(row); item.isValid()) items.append(item);
    p_selectShownItems(items);
}

// The items are shown, in the order of their rows: the last one becomes the current row.
void TDExtendedOutlineView::p_selectShownItems(const QList<QModelIndex>& items) {
    if (!selectionModel()) return;
    QItemSelection selection;
    for (const QModelIndex& item : items) selection.select(item, item);
    // Replaces the whole selection with the given rows, all columns included.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QModelIndex current =
        items.isEmpty() ? QModelIndex() : items.last().siblingAtColumn(focusedColumn());
    if (!current.isValid()) return;
    // Selecting never scrolls by itself: a restored scroll position stays, and callers that want the
    // selection in sight centre it.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
}

QModelIndex TDExtendedOutlineView::selectedItem() const {
    // m_selectedItems is sorted in shown order, so its last entry is the bottom-most selected row.
    return m_selectedItems.isEmpty() ? QModelIndex() : QModelIndex(m_selectedItems.last());
}

bool TDExtendedOutlineView::isItemShown(const QModelIndex& item) const {
    // An item is shown when neither it nor any ancestor below the root is hidden, and every such
    // ancestor is expanded.
    bool isShown = item.isValid() && !isRowHidden(item.row(), item.parent());
    for (QModelIndex parent = item.parent(); isShown && parent.isValid() && parent != rootIndex();
         parent = parent.parent())
        isShown = isExpanded(parent) && !isRowHidden(parent.row(), parent.parent());
    return isShown;
}

QList<QModelIndex> TDExtendedOutlineView::p_shownItems(const QList<QPersistentModelIndex>& items) const {
    QList<QModelIndex> shown;
    for (const QPersistentModelIndex& item : items)
        if (isItemShown(item)) shown.append(item);
    return shown;
}

std::optional<QList<int>> TDExtendedOutlineView::rowsOfItems(
    const QList<QPersistentModelIndex>& items) const {
    QHash<QModelIndex, int> rowOf;
    // -1 marks an item not yet found. Indexes repeated in the input share one key.
    for (const QPersistentModelIndex& item : items) rowOf.insert(QModelIndex(item).siblingAtColumn(0), -1);
    qsizetype unfound = rowOf.size();
    p_walkRows([&](const QModelIndex& shown, int row) {
        const auto found = rowOf.find(shown);
        if (found != rowOf.end() && found.value() < 0) {
            found.value() = row;
            --unfound;
        }
        // The walk ends as soon as every item has a row.
        return unfound > 0;
    });
    // One item without a row makes the whole answer empty rather than partial.
    if (unfound > 0) return std::nullopt;
    QList<int> rows;
    for (const QPersistentModelIndex& item : items)
        rows.append(rowOf.value(QModelIndex(item).siblingAtColumn(0)));
    // Rows come back ascending whatever the input order, and a repeated item gives its row twice.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Expands ancestors from the outermost inwards, because the recursion runs before expand. The item
// itself is not expanded.
void TDExtendedOutlineView::revealItem(const QModelIndex& item) {
    const QModelIndex parent = item.parent();
    if (!parent.isValid() || parent == rootIndex()) return;
    revealItem(parent);
    expand(parent);
}

void TDExtendedOutlineView::revealItems(const QList<QPersistentModelIndex>& items) {
    for (const QPersistentModelIndex& item : items) revealItem(item);
}

void TDExtendedOutlineView::selectItem(const QModelIndex& item, bool makeVisible) {
    // An item with no row gets its ancestors expanded. If it still has none, as with a hidden row,
    // the selection is left unchanged.
    int row = rowForItem(item);
    if (row < 0) {
        revealItem(item);
        row = rowForItem(item);
        if (row < 0) return;
    }
    p_selectRows({row});
    if (makeVisible) centerSelectionIfNotVisible();
}

// Each item is found where it stands, with no walk over the rows above it.
void TDExtendedOutlineView::selectItems(const QList<QPersistentModelIndex>& items, bool makeVisible) {
    const auto shown = [this](const QPersistentModelIndex& item) { return isItemShown(item); };
    // The ancestors are expanded only when some item is not shown.
    if (!std::all_of(items.cbegin(), items.cend(), shown)) revealItems(items);
    QList<QModelIndex> rows;
    QSet<QModelIndex> seen;
    for (const QPersistentModelIndex& item : items) {
        // One item that cannot be shown empties the selection.
        if (!shown(item)) {
            rows.clear();
            break;
        }
        const QModelIndex row = QModelIndex(item).siblingAtColumn(0);
        if (seen.contains(row)) continue;
        seen.insert(row);
        rows.append(row);
    }
    // Sorting puts the bottom-most item last, so it becomes the current row and selectedItem.
    sortInShownOrder(rows, rootIndex());
    p_selectShownItems(rows);
    if (makeVisible) centerSelectionIfNotVisible();
}

QModelIndex TDExtendedOutlineView::selectedOrClickedItem() const {
    // m_clickedRow is set only while a context menu event is being handled; at other times the
    // selection answers.
    return m_clickedRow >= 0 ? itemAtRow(m_clickedRow) : selectedItem();
}

QList<QPersistentModelIndex> TDExtendedOutlineView::selectedOrClickedItems() const {
    if (m_clickedRow >= 0) {
        const QPersistentModelIndex clicked(itemAtRow(m_clickedRow));
        // A click on an unselected row acts on that row alone. A click on a selected row acts on
        // the whole selection.
        if (!m_selectedItems.contains(clicked)) return {clicked};
    }
    return m_selectedItems;
}

bool TDExtendedOutlineView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ContextMenu) return QTreeView::viewportEvent(event);
    // Whoever shows the menu, the view's own handler or a custom-menu slot, sees the row under it.
    m_clickedRow = rowForItem(indexAt(static_cast<QContextMenuEvent*>(event)->pos()));
    const bool handled = QTreeView::viewportEvent(event);
    m_clickedRow = -1;
    return handled;
}

// --- Keyboard movement over selectable rows

bool TDExtendedOutlineView::selectRow(int row, Movement direction) {
    // Down scans forward from row and Up scans backward, each skipping rows whose items cannot be
    // selected. False means no selectable row was found in that direction.
    const int count = numberOfRows();
    if (direction == Movement::Down) {
        if (row >= count) return false;
        while (row < count && !isSelectableRow(row)) ++row;
        if (row >= count) return false;
    } else {
        if (row < 0) return false;
        // An Up start past the end is clamped: with 5 rows, a start of 9 becomes 4.
        row = qMin(row, count - 1);
        while (row >= 0 && !isSelectableRow(row)) --row;
        if (row < 0) return false;
    }
    p_selectRows({row});
    return true;
}

bool TDExtendedOutlineView::moveUp() {
    const QModelIndex selected = selectedItem();
    // With nothing selected, Up starts at the last row and Down at row 0.
    const int start = selected.isValid() ? rowForItem(selected) - 1 : numberOfRows() - 1;
    if (!selectRow(start, Movement::Up)) return false;
    scrollTo(selectedItem());
    return true;
}

bool TDExtendedOutlineView::moveDown() {
    const QModelIndex selected = selectedItem();
    const int start = selected.isValid() ? rowForItem(selected) + 1 : 0;
    if (!selectRow(start, Movement::Down)) return false;
    scrollTo(selectedItem());
    return true;
}

void TDExtendedOutlineView::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is ignored, so the keypad's arrows count as plain arrows.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Up) {
        moveUp();
        event->accept();
        return;
    }
    if (plain && event->key() == Qt::Key_Down) {
        moveDown();
        event->accept();
        return;
    }
    // Modified arrows and all other keys keep Qt's handling.
    QTreeView::keyPressEvent(event);
}

// --- Centring

QRect TDExtendedOutlineView::selectionBounds() const {
    QRect bounds;
    // The union of the selected rows' rectangles. It is empty when any selected item has no row,
    // because rowsOfItems then gives nothing.
    for (int row : rowsOfItems(m_selectedItems).value_or(QList<int>()))
        bounds = bounds.united(rectOfRow(row));
    return bounds;
}

void TDExtendedOutlineView::centerSelectionIfNotVisible() {
    const QRect visible = viewport()->rect();
    // One selected row that overlaps the viewport at all is enough to leave the scroll alone.
    for (const QModelIndex& item : p_shownItems(m_selectedItems))
        if (p_rectOfItem(item).intersects(visible)) return;
    centerSelectionInVisibleArea();
}

void TDExtendedOutlineView::centerSelectionIfNotFullyVisible() {
    const QRect bounds = selectionBounds();
    const QRect visible = viewport()->rect();
    if (visible.y() > bounds.y() || bounds.y() + bounds.height() > visible.y() + visible.height())
        centerSelectionInVisibleArea();
}

void TDExtendedOutlineView::centerSelectionInVisibleArea() {
    const QList<QModelIndex> items = p_shownItems(m_selectedItems);
    if (items.isEmpty()) return;
    // Selected items come in row order.
    const QRect first = p_rectOfItem(items.first());
    const QRect last = p_rectOfItem(items.last());
    // Content coordinates, from the top of the first selected row to the bottom of the last.
    const int top = first.y() + verticalOffset();
    const int bottom = last.y() + last.height() + verticalOffset();
    const int selectionHeight = bottom - top;
    const int visibleHeight = viewport()->height();
    // A selection taller than the view shows its bottom end.
    if (selectionHeight <= visibleHeight) {
        // With a view 300 high and a selection 50 high at content top 1000, this scrolls to
        // floor(1000 - 125) = 875, leaving 125 pixels above and below.
        p_scrollContentTopTo(int(std::floor(top - (visibleHeight - selectionHeight) / 2.0)));
    } else {
        // The selection's bottom meets the view's bottom edge.
        p_scrollContentTopTo(bottom - visibleHeight);
    }
}

// --- Persistent objects

QString TDExtendedOutlineView::persistentObjectForItem(const QModelIndex& item) const {
    // An invalid item gives an empty string. Any column finds its row's object through column 0.
    return item.isValid() ? item.siblingAtColumn(0).data(TDOutlinePersistentObjectRole).toString()
                          : QString();
}

QList<QPersistentModelIndex> TDExtendedOutlineView::itemsForPersistentObjects(
    const QVariantList& objects) const {
    QList<QPersistentModelIndex> items;
    if (!model() || objects.isEmpty()) return items;
    QSet<QString> wanted;
    for (const QVariant& object : objects) wanted.insert(object.toString());
    // Objects that convert to empty text are never looked for; items without an object return
    // empty text.
    wanted.remove(QString());
    // One walk over the model, ending as soon as every wanted object is found.
    QHash<QString, QPersistentModelIndex> found;
    TDOutlineViewItemEnumerator walk(model(), false);
    // The first item found for each object wins, and the walk stops once every object is found.
    for (QModelIndex item = walk.nextObject(); item.isValid() && found.size() < wanted.size();
         item = walk.nextObject()) {
        const QString object = persistentObjectForItem(item);
        if (wanted.contains(object) && !found.contains(object)) found.insert(object, item);
    }
    // Results follow the order of objects: missing ones are skipped and repeated ones repeat.
    for (const QVariant& object : objects) {
        const auto item = found.constFind(object.toString());
        if (item != found.constEnd()) items.append(item.value());
    }
    return items;
}

// --- State

QVariant TDExtendedOutlineView::expandedState() const {
    QVariantList expanded;
    // Only shown rows are walked, so an expanded item under a collapsed parent is not saved. Items
    // without an object are skipped too.
    for (const QModelIndex& item : p_rows()) {
        if (!isExpanded(item)) continue;
        const QString object = persistentObjectForItem(item);
        if (!object.isEmpty()) expanded.append(object);
    }
    return expanded;
}

void TDExtendedOutlineView::setExpandedState(const QVariant& state, bool maintainSelection) {
    // A value of another type changes nothing. An invalid value expands everything.
    if (state.isValid() && !isListVariant(state)) return;
    if (maintainSelection) saveSelection();
    if (state.isValid()) {
        // Everything is collapsed first, so only the listed items end up expanded.
        collapseAll();
        for (const QPersistentModelIndex& item : itemsForPersistentObjects(state.toList())) expand(item);
    } else {
        expandAll();
    }
    if (maintainSelection) restoreSelection();
}

QVariant TDExtendedOutlineView::selectionState() const {
    QVariantList objects;
    for (const QPersistentModelIndex& item : m_selectedItems) {
        const QString object = persistentObjectForItem(item);
        if (!object.isEmpty()) objects.append(object);
    }
    return objects;
}

void TDExtendedOutlineView::setSelectionState(const QVariant& state) {
    if (!isListVariant(state)) return;
    const QList<QPersistentModelIndex> items = itemsForPersistentObjects(state.toList());
    revealItems(items);
    selectItems(items);
}

QVariant TDExtendedOutlineView::scrollPositionState() const {
    const_cast<TDExtendedOutlineView*>(this)->executeDelayedItemsLayout();
    // The item at the viewport's top-left corner. When none is there, row 0 is used.
    const QModelIndex top = indexAt(QPoint(0, 0)).siblingAtColumn(0);
    const int row = qMax(0, rowForItem(top));
    const QRect rect = rectOfRow(row);
    // The offset is the row's viewport y, which is negative when the row is partly scrolled past:
    // a row starting 12 pixels above the view saves -12.
    const double offset = rect.isNull() ? 0.0 : double(rect.y());
    return QVariantMap{{kScrollToRowKey, row}, {kScrollToRowOffsetKey, offset}};
}

void TDExtendedOutlineView::setScrollPositionState(const QVariant& state) {
    const QVariantMap map = state.toMap();
    if (map.isEmpty()) return;
    const int row = map.value(kScrollToRowKey).toInt();
    const double offset = double(map.value(kScrollToRowOffsetKey).toFloat());
    // Restores by content position: a row whose content top is 400, saved at -12, scrolls to 412.
    p_scrollContentTopTo(int(std::lround(p_contentTop(row) - offset)));
}

QVariant TDExtendedOutlineView::editingState() const {
    // An editing state exists only while an editor opened through edit() is still open.
    if (!m_editedItem.isValid() || state() != QAbstractItemView::EditingState) return {};
    QVariantMap range{{kLocationKey, 0}, {kLengthKey, 0}};
    // The first visible line edit among the viewport's direct children stands for the editor. Its
    // selection is saved, or else its caret as a zero-length range.
    for (const QLineEdit* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible()) continue;
        if (editor->hasSelectedText()) {
            range = {{kLocationKey, editor->selectionStart()}, {kLengthKey, editor->selectionLength()}};
        } else {
            range = {{kLocationKey, editor->cursorPosition()}, {kLengthKey, 0}};
        }
        break;
    }
    return QVariantMap{{kEditedRowKey, rowForItem(m_editedItem)},
                       {kEditedColumnKey, m_editedColumn},
                       {kPersistentObjectKey, persistentObjectForItem(m_editedItem)},
                       {kSelectedRangeKey, range}};
}

void TDExtendedOutlineView::setEditingState(const QVariant& state) {
    if (state.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap map = state.toMap();
    // The edited item is found again by its persistent object, not by the saved row number.
    const QList<QPersistentModelIndex> items = itemsForPersistentObjects({map.value(kPersistentObjectKey)});
    // The row comes from the persistent object; an item without a row leaves editing alone.
    if (items.isEmpty() || rowForItem(items.first()) < 0) return;
    const QModelIndex cell = QModelIndex(items.first()).siblingAtColumn(map.value(kEditedColumnKey).toInt());
    // All edit triggers are passed so the editor opens whatever the view's triggers are.
    if (!cell.isValid() || !edit(cell, QAbstractItemView::AllEditTriggers, nullptr)) return;
    const QVariantMap range = map.value(kSelectedRangeKey).toMap();
    for (QLineEdit* editor : viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible()) continue;
        // Location and length become the line edit's selection; a length of 0 only places the
        // caret.
        editor->setSelection(range.value(kLocationKey).toInt(), range.value(kLengthKey).toInt());
        break;
    }
}

bool TDExtendedOutlineView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool editing = QTreeView::edit(index, trigger, event);
    // The item and column are recorded only when an editor actually opened.
    if (editing && state() == QAbstractItemView::EditingState) {
        m_editedItem = index.siblingAtColumn(0);
        m_editedColumn = index.column();
    }
    return editing;
}

void TDExtendedOutlineView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeView::closeEditor(editor, hint);
    // Cleared on every close, so editingState reports nothing once no editor is open.
    m_editedItem = QPersistentModelIndex();
    m_editedColumn = -1;
}

QVariantMap TDExtendedOutlineView::stateDictionary() const {
    return {{kExpandedKey, expandedState()},
            {kScrollKey, scrollPositionState()},
            {kSelectionKey, selectionState()},
            {kEditingStateKey, editingState()}};
}

void TDExtendedOutlineView::setStateDictionary(const QVariantMap& state) {
    // Expansion comes first so the saved rows exist. Scroll, selection and editing follow, and the
    // selection is brought into sight only if no part of it is visible.
    setExpandedState(state.value(kExpandedKey));
    setScrollPositionState(state.value(kScrollKey));
    setSelectionState(state.value(kSelectionKey));
    setEditingState(state.value(kEditingStateKey));
    centerSelectionIfNotVisible();
}

void TDExtendedOutlineView::saveState() {
    m_savedStateDictionary = stateDictionary();
}

void TDExtendedOutlineView::restoreState() {
    // The saved state is used once: it is cleared before being applied, so a second restore does
    // nothing.
    if (!m_savedStateDictionary) return;
    const QVariantMap state = *m_savedStateDictionary;
    m_savedStateDictionary.reset();
    setStateDictionary(state);
}

void TDExtendedOutlineView::saveSelection() {
    // Nested saves push only once. Save, save, restore applies the state of the first save,
    // because restore resets the count to 0.
    if (m_selectionSaveCount++ <= 0) m_savedSelections.append(selectionState());
}

void TDExtendedOutlineView::restoreSelection() {
    if (m_selectionSaveCount < 0) return;
    m_selectionSaveCount = 0;
    if (m_savedSelections.isEmpty()) return;
    setSelectionState(m_savedSelections.takeLast());
}

void TDExtendedOutlineView::restoreAndShowSelection() {
    restoreSelection();
    centerSelectionIfNotFullyVisible();
}

QString TDExtendedOutlineView::selectionOptionKey() const {
    // The autosave name is part of the key, so views with different names keep separate
    // selections.
    return QStringLiteral("TDExtendedOutlineView %1 selection").arg(m_autosaveName);
}

void TDExtendedOutlineView::saveSelectionToUserDefaults() {
    // Without options, nothing is written or read.
    if (m_options) m_options->setOption(selectionState(), selectionOptionKey());
}

void TDExtendedOutlineView::restoreSelectionFromUserDefaults() {
    if (!m_options) return;
    const QVariant state = m_options->optionForKey(selectionOptionKey());
    if (state.isValid()) setSelectionState(state);
}

// --- Row heights

void TDExtendedOutlineView::noteHeightOfRowsWithIndexesChanged(const QList<int>& rows) {
    if (rows.isEmpty()) return;
    // The tree caches each row's height from the delegate; a new layout asks again.
    scheduleDelayedItemsLayout();
    executeDelayedItemsLayout();
}

void TDExtendedOutlineView::noteHeightOfRowChanged(int row) {
    noteHeightOfRowsWithIndexesChanged({row});
}

void TDExtendedOutlineView::noteHeightOfVisibleRowsChanged() {
    QList<int> rows;
    const QRect visible = viewport()->rect();
    const int count = numberOfRows();
    // Only rows whose rectangle meets the viewport are passed on.
    for (int row = 0; row < count; ++row)
        if (rectOfRow(row).intersects(visible)) rows.append(row);
    noteHeightOfRowsWithIndexesChanged(rows);
}

void TDExtendedOutlineView::noteHeightOfAllRowsChanged() {
    QList<int> rows;
    const int count = numberOfRows();
    for (int row = 0; row < count; ++row) rows.append(row);
    noteHeightOfRowsWithIndexesChanged(rows);
}

// --- Enumeration

TDOutlineViewItemEnumerator TDExtendedOutlineView::objectEnumerator() const {
    return TDOutlineViewItemEnumerator(model(), false);
}

TDOutlineViewItemEnumerator TDExtendedOutlineView::reverseObjectEnumerator() const {
    return TDOutlineViewItemEnumerator(model(), true);
}

// --- Columns

int TDExtendedOutlineView::preferredWidthOfColumn(int column, const QModelIndex& item) const {
    const QModelIndex cell = item.siblingAtColumn(column);
    if (!cell.isValid()) return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The delegate's width, rounded up, plus one pixel.
    int width = int(std::ceil(itemDelegateForIndex(cell)->sizeHint(option, cell).width())) + 1;
    // The tree column, or column 0 when there is none, adds one indentation per level. An item two
    // levels below the root, with the root decorated, adds three.
    if (column == treePosition() || (treePosition() < 0 && column == 0)) {
        int depth = rootIsDecorated() ? 1 : 0;
        for (QModelIndex parent = item.parent(); parent.isValid() && parent != rootIndex();
             parent = parent.parent())
            ++depth;
        width += depth * indentation();
    }
    return width;
}

void TDExtendedOutlineView::autosizeColumn(int column) {
    int widest = 0;
    for (const QModelIndex& item : p_rows()) widest = qMax(widest, preferredWidthOfColumn(column, item));
    // The column is never made narrower than its header's own size hint.
    setColumnWidth(column, qMax(widest, header()->sectionSizeHint(column)));
}

void TDExtendedOutlineView::autosizeColumn(int column, const QModelIndex& afterSettingValueForItem) {
    const int preferred = preferredWidthOfColumn(column, afterSettingValueForItem);
    const int current = columnWidth(column);
    // A wider item grows the column directly. A narrower one measures every row again, since the
    // item may have been the widest.
    if (preferred > current) {
        setColumnWidth(column, preferred);
    } else if (preferred < current) {
        // The column may shrink now that this item is narrower.
        autosizeColumn(column);
    }
}

QList<int> TDExtendedOutlineView::visibleTableColumns() const {
    QList<int> columns;
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int logical = header()->logicalIndex(visual);
        if (!isColumnHidden(logical)) columns.append(logical);
    }
    return columns;
}

// --- Menu commands

void TDExtendedOutlineView::expandSelectedItems() {
    for (const QPersistentModelIndex& item : selectedItems()) expand(item);
}

void TDExtendedOutlineView::collapseSelectedItems() {
    for (const QPersistentModelIndex& item : selectedItems()) {
        if (!item.isValid()) continue;
        // The first expanded selected item is collapsed, and nothing else changes.
        if (model()->rowCount(item) > 0 && isExpanded(item)) {
            collapse(item);
            return;
        }
        const QModelIndex parent = item.parent();
        if (!parent.isValid() || parent == rootIndex()) continue;
        // A selected item that is not an expanded parent selects its parent and collapses it, as a
        // left arrow would.
        selectItem(parent);
        collapse(parent);
    }
}

bool TDExtendedOutlineView::validateAction(Action action) const {
    switch (action) {
        case Action::Expand:
        case Action::Collapse:
        case Action::DeselectAll:
        case Action::CenterSelection:
            // These need a selection; the whole-view actions below need at least one row.
            return !m_selectedItems.isEmpty();
        case Action::SelectAll:
        case Action::ExpandAll:
        case Action::CollapseAll:
        case Action::Print:
            return numberOfRows() > 0;
    }
    // Actions not listed here are always enabled.
    return true;
}

// --- Drops

void TDExtendedOutlineView::dropEvent(QDropEvent* event) {
    // Items that opened while the drag hovered close again, and the view stays where it was.
    const QVariant expanded = expandedState();
    const QVariant scroll = scrollPositionState();
    // Qt's drop may change the selection; the saved one is put back before expansion and scroll
    // are restored.
    saveSelection();
    QTreeView::dropEvent(event);
    restoreSelection();
    setExpandedState(expanded);
    setScrollPositionState(scroll);
    // Dropped rows may change height, so every row's height is asked for again.
    noteHeightOfAllRowsChanged();
}
