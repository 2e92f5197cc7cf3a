#include "taskviews/gui/tasks_view.h"

#include "model/group.h"
#include "model/library.h"
#include "model/task.h"
#include "platform/defaults/user_defaults.h"
#include "store/library_manager.h"
#include "taskviews/gui/attribute_cells.h"
#include "taskviews/gui/priority_box_cell.h"
#include "taskviews/gui/task_cell.h"
#include "taskviews/gui/tasks_corner_view.h"
#include "taskviews/gui/tasks_header_view.h"
#include "taskviews/gui/tasks_view_editing.h"
#include "taskviews/gui/tasks_view_notes.h"
#include "taskviews/gui/tasks_view_row_heights.h"
#include "taskviews/task_cell_values.h"
#include "taskviews/task_row_layout.h"
#include "taskviews/task_tree_model.h"
#include "taskviews/task_window_context.h"
#include "taskviews/tasks_controller.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSet>

#include <utility>
#include <vector>

namespace {

using Kind = TDTaskRowItem::Kind;

const QString kExpandedKey = QStringLiteral("expanded");
const QString kScrollKey = QStringLiteral("scroll");
const QString kSelectionKey = QStringLiteral("selection");

constexpr int kIndentation = 18;

// The cells of the outline take their heights from the outline, which caches them: the row's height is
// the task column's, the other columns never make a row taller.
template <class Cell>
class TDOutlineCell : public Cell {
protected:
    // The list column leaves a list's name out when the row above is in the same list.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        Cell::initStyleOption(option, index);
        const TDCellDressings dressing(index.data(TDTaskTreeModel::DressingRole).toInt());
        if (dressing.testFlag(TDCellDressing::SameListAsRowAbove)) option->text.clear();
    }

public:
    explicit TDOutlineCell(const TDTasksView& view) : Cell(const_cast<TDTasksView*>(&view)), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != TDTaskTreeModel::TaskColumn) return QSize(option.rect.width(), 0);
        return QSize(option.rect.width(), m_view.heightOfRow(index));
    }

    // While a column is being resized the title keeps the lines its row's held height was measured for.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != TDTaskTreeModel::TaskColumn || !m_view.inColumnLiveResize())
            return Cell::paint(painter, option, index);
        QStyleOptionViewItem held = option;
        held.rect.setWidth(qMax(1, option.rect.width() + m_view.savedTaskColumnWidth() -
                                       m_view.columnWidth(TDTaskTreeModel::TaskColumn)));
        Cell::paint(painter, held, index);
    }

private:
    const TDTasksView& m_view;
};

// The tree's own expansion, as the expansion memory opens and closes rows.
class TDTreeExpansion final : public TDTaskExpansionMemory::Outline {
public:
    explicit TDTreeExpansion(QTreeView& tree) : m_tree(tree) {}
    bool isExpanded(const QModelIndex& item) const override { return m_tree.isExpanded(item); }
    void expand(const QModelIndex& item) override { m_tree.expand(item); }
    void collapse(const QModelIndex& item) override { m_tree.collapse(item); }

private:
    QTreeView& m_tree;
};

}  // namespace

TDTasksView::TDTasksView(TDTasksController& controller, TDTaskTreeModel& model, QWidget* parent)
    : TDExtendedOutlineView(parent),
      m_controller(controller),
      m_model(model),
      m_rowHeights(std::make_unique<TDTasksViewRowHeights>(*this)),
      m_expansionOutline(std::make_unique<TDTreeExpansion>(*this)),
      m_expansion(std::make_unique<TDTaskExpansionMemory>(model, *m_expansionOutline)),
      m_columnAutosave(platform::UserDefaults::standard()) {
    setHeader(new TDTasksHeaderView(this));
    // The header fits a column to its cells itself (autosizeColumn): the tree's own fit would ask the
    // cells for widths they do not give.
    disconnect(header(), &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    // Before the tree's own handler, which forgets the rows the state is read from.
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, &TDTasksView::p_modelAboutToBeReset);
    setModel(&m_model);
    setTreePosition(TDTaskTreeModel::TaskColumn);
    setAccessibleName(tr("Tasks"));
    setIndentation(kIndentation);
    setAllColumnsShowFocus(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    viewport()->setAutoFillBackground(false);
    p_installCells();
    m_notes = new TDTasksViewNotes(*this, *m_taskCell);
    p_followAccessibleStates();
    m_editing = new TDTasksViewEditing(*this);
    connect(&m_controller, &TDTasksController::recurrenceEditorRequested, this,
            &TDTasksView::p_showRecurrenceEditor);
    // The columns follow what another library's options bring into the user defaults as it opens.
    connect(&platform::UserDefaults::standard(), &platform::UserDefaults::valueChanged, this,
            [this](const QString& key) {
                if (!m_savingColumns && m_columnAutosave.keeps(key)) p_restoreColumns();
            });
    // The inspector follows the rows the user selects.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, &m_controller,
            &TDTasksController::selectionChanged);

    connect(&m_model, &QAbstractItemModel::modelReset, this, &TDTasksView::p_modelReset);
    // A reset (another group shown) empties the selection without a word from the selection model.
    connect(&m_model, &QAbstractItemModel::modelReset, &m_controller, &TDTasksController::selectionChanged);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid() || p_kind(parent) == int(Kind::Section)) p_updateRowSpans();
        if (!parent.isValid()) p_expandGroupItems();
        p_updateInstructionMessage();
        p_updateHeaderBand();
    });
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                m_rowHeights->forget(m_model.index(first, 0, parent), m_model.index(last, 0, parent));
            });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        p_updateInstructionMessage();
        p_updateHeaderBand();
    });
    // Rows that change places may be other rows than before: sections stay open, and the empty list's
    // message never stands over rows.
    const auto rowsRearranged = [this] {
        p_expandGroupItems();
        p_updateInstructionMessage();
    };
    connect(&m_model, &QAbstractItemModel::rowsMoved, this, rowsRearranged);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, rowsRearranged);
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                if (p_setsRowHeights(first, last)) m_rowHeights->forget(first, last);
            });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& item) { m_expansion->rowExpanded(item); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& item) {
        // A section has no disclosure: folded, its tasks would be rows no one sees.
        if (!m_resetting && isGrouping() && p_kind(item) == int(Kind::Section)) {
            expand(item);
            return;
        }
        m_expansion->rowCollapsed(item);
        p_selectCollapsedRowForHiddenRows(item);
    });
    // Heights follow the task column's width (each cache keeps the width it was made at): the rows in
    // sight are measured again as they are painted, the others when they come into sight.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int oldWidth, int newWidth) {
        if (column == TDTaskTreeModel::TaskColumn && oldWidth != newWidth) viewport()->update();
    });

    // Overlay scroll bars leave the header the whole width; others get a corner above them.
    if (!style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
        m_cornerView = new TDTasksCornerView(this);
        addScrollBarWidget(m_cornerView, Qt::AlignTop);
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TDTasksView::p_updateCornerView);
    }

    p_changeColors();
    setDisplayMode(m_controller.displayMode());
    p_modelReset();
}

TDTasksView::~TDTasksView() {
    // The notes editor loses the focus as the window closes: nothing is left to store its note in.
    m_notes->detachEditor();
}

int TDTasksView::displayModeForTabType(const QString& tabType) {
    static const QHash<QString, int> modes{{QStringLiteral("today"), 4},  {QStringLiteral("upcoming"), 4},
                                           {QStringLiteral("folder"), 3}, {QStringLiteral("list"), 1},
                                           {QStringLiteral("smart"), 4},  {QStringLiteral("tag"), 2}};
    return modes.value(tabType, 1);
}

void TDTasksView::p_installCells() {
    auto* taskCell = new TDOutlineCell<TDTaskCell>(*this);
    m_taskCell = taskCell;
    connect(taskCell, &TDTaskCell::toggleCompletionRequested, this,
            [this](TDTask* task) { m_controller.toggleCompletionOfTasks({task}); });
    connect(taskCell, &TDTaskCell::toggleCancellationRequested, this,
            [this](TDTask* task) { m_controller.toggleCancellationOfTasks({task}); });
    auto* priorityCell = new TDOutlineCell<TDPriorityBoxCell>(*this);
    m_priorityCell = priorityCell;
    // The cell's 0 is "None"; the controller takes a negative number for it.
    connect(priorityCell, &TDPriorityBoxCell::priorityChosen, this,
            [this](qint64 priority) { m_controller.assignPriority(priority > 0 ? priority : -1); });
    taskCell->setTracking(&m_tracking);
    taskCell->setEditingQuery([this](const TDTask* task) {
        return (m_editing && m_editing->editedTask() == task) || (m_notes && m_notes->isEditing(task));
    });
    priorityCell->setTracking(&m_tracking);
    // The titles the title filter lets through show where they match it.
    const auto showTitleFilter = [this, taskCell](const QString& text) {
        taskCell->setTitleFilterText(text);
        viewport()->update();
    };
    showTitleFilter(m_controller.isFilteringByTitle() ? m_controller.titleFilterString() : QString());
    connect(&m_controller, &TDTasksController::titleFilterChanged, this, showTitleFilter);
    setItemDelegateForColumn(TDTaskTreeModel::TaskColumn, taskCell);
    setItemDelegateForColumn(TDTaskTreeModel::PriorityColumn, priorityCell);
    setItemDelegateForColumn(TDTaskTreeModel::ListColumn, new TDOutlineCell<TDTasksViewListCell>(*this));
    for (int column :
         {TDTaskTreeModel::StartColumn, TDTaskTreeModel::DueColumn, TDTaskTreeModel::EstimateColumn})
        setItemDelegateForColumn(column, new TDOutlineCell<TDTasksViewTextFieldCell>(*this));
}

// --- Rows

TDTask* TDTasksView::p_task(const QModelIndex& index) const {
    return index.data(TDTaskTreeModel::TaskRole).value<TDTask*>();
}

int TDTasksView::p_kind(const QModelIndex& index) const {
    return index.isValid() ? index.data(TDTaskTreeModel::ItemKindRole).toInt() : int(Kind::Root);
}

bool TDTasksView::hasDummyHeader() const {
    return m_controller.hasDummyHeader();
}

bool TDTasksView::isGrouping() const {
    return m_controller.isGrouping();
}

bool TDTasksView::hasTasks() const {
    if (!m_controller.group()) return false;
    return m_model.rowCount() > (hasDummyHeader() ? 1 : 0);
}

qsizetype TDTasksView::numberOfRealRows() const {
    if (m_resetting) return 0;
    const int rows = numberOfRows();
    return hasDummyHeader() && rows > 0 ? rows - 1 : rows;
}

// Header, section and footer rows span the columns: headers and sections stand at the top, footers end
// their section, so only those rows are looked at. A span is set or cleared only where it changes, as
// each change looks its row up among all the shown rows.
void TDTasksView::p_updateRowSpans() {
    // A layout asked for while the rows reset (the outline shown then) waits for the new rows.
    if (m_settingRowSpans || m_resetting) return;
    m_settingRowSpans = true;
    QList<QPersistentModelIndex> spanned;
    const int rows = isGrouping() ? m_model.rowCount() : qMin(m_model.rowCount(), 1);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex item = m_model.index(row, 0);
        const int kind = p_kind(item);
        if (kind != int(Kind::Task)) spanned.append(item);
        if (kind != int(Kind::Section)) continue;
        const QModelIndex last = m_model.index(m_model.rowCount(item) - 1, 0, item);
        if (last.isValid() && p_kind(last) == int(Kind::Footer)) spanned.append(last);
    }
    for (const QPersistentModelIndex& item : std::as_const(m_spannedRows))
        if (item.isValid() && !spanned.contains(item) && isFirstColumnSpanned(item.row(), item.parent()))
            setFirstColumnSpanned(item.row(), item.parent(), false);
    for (const QPersistentModelIndex& item : std::as_const(spanned))
        if (!isFirstColumnSpanned(item.row(), item.parent()))
            setFirstColumnSpanned(item.row(), item.parent(), true);
    m_spannedRows = spanned;
    m_settingRowSpans = false;
}

void TDTasksView::doItemsLayout() {
    TDExtendedOutlineView::doItemsLayout();
    // Spans are set after the layout: setting one lays out the rows first when a layout is pending.
    p_updateRowSpans();
}

// --- Heights

int TDTasksView::preferredWidthOfColumn(int column, const QModelIndex& item) const {
    switch (Kind(p_kind(item))) {
        case Kind::Task:
            if (column == TDTaskTreeModel::PriorityColumn)
                return m_priorityCell->TDPriorityBoxCell::sizeHint(QStyleOptionViewItem(), item).width() + 1;
            if (const auto* text =
                    qobject_cast<const TDTasksViewTextFieldCell*>(itemDelegateForColumn(column)))
                return text->preferredWidth(item.siblingAtColumn(column)) + 1;
            return TDExtendedOutlineView::preferredWidthOfColumn(column, item);
        case Kind::Header:
        case Kind::Section:
            // Their title spans the columns; the small columns show their sums.
            if (column <= TDTaskTreeModel::TaskColumn) return 0;
            return p_groupingValueWidth(item.siblingAtColumn(column)) + 1;
        case Kind::Footer:
        case Kind::Root:
            break;
    }
    return 0;
}

int TDTasksView::heightOfRow(const QModelIndex& index) const {
    return m_rowHeights->heightOfRow(index);
}

bool TDTasksView::p_setsRowHeights(const QModelIndex& first, const QModelIndex& last) {
    return first.column() <= TDTaskTreeModel::TaskColumn && last.column() >= TDTaskTreeModel::TaskColumn;
}

// The tree asks the height of every row in a changed range again, twice; a change of the other columns
// (the list titles of a whole list after each change) only redraws.
void TDTasksView::dataChanged(const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
    if (p_setsRowHeights(first, last))
        TDExtendedOutlineView::dataChanged(first, last, roles);
    else
        QAbstractItemView::dataChanged(first, last, roles);
}

void TDTasksView::rowHeightChanged(const QModelIndex& index) {
    if (!index.isValid()) return;
    const QModelIndex row = index.siblingAtColumn(0);
    m_rowHeights->forget(row, row);
    // The tree asks the row's height again and moves the rows below.
    QTreeView::dataChanged(row, row, {Qt::SizeHintRole});
    viewport()->update();
}

void TDTasksView::noteHeightOfAllRowsChanged() {
    if (inColumnLiveResize()) return;
    m_rowHeights->forgetAll();
    TDExtendedOutlineView::noteHeightOfAllRowsChanged();
}

void TDTasksView::columnWillStartResize(int /*column*/) {
    m_savedTaskColumnWidth = qMax(1, columnWidth(TDTaskTreeModel::TaskColumn));
}

void TDTasksView::columnDidEndResize(int /*column*/) {
    m_savedTaskColumnWidth = 0;
    noteHeightOfAllRowsChanged();
    p_saveColumns();
}

void TDTasksView::setTaskColumnHidden(int column, bool hidden) {
    setColumnHidden(column, hidden);
    p_saveColumns();
}

void TDTasksView::setAutosaveName(const QString& name) {
    TDExtendedOutlineView::setAutosaveName(name);
    m_columnAutosave.setAutosaveName(name);
    p_restoreColumns();
}

void TDTasksView::setAutosaveTableColumns(bool autosave) {
    if (autosave == m_columnAutosave.autosavesTableColumns()) return;
    m_columnAutosave.setAutosaveTableColumns(autosave);
    p_restoreColumns();
}

void TDTasksView::p_saveColumns() const {
    if (m_restoringColumns || !m_columnAutosave.isActive()) return;
    QList<TDTaskColumnAutosave::Column> columns;
    for (int column = 0; column < TDTaskColumnAutosave::kColumnCount && column < header()->count(); ++column)
        columns.append({columnWidth(column), isColumnHidden(column)});
    m_savingColumns = true;
    m_columnAutosave.save(columns);
    m_savingColumns = false;
}

void TDTasksView::p_restoreColumns() {
    const QList<TDTaskColumnAutosave::RestoredColumn> restored = m_columnAutosave.restore();
    m_restoringColumns = true;
    for (int column = 0; column < restored.size() && column < header()->count(); ++column) {
        if (restored[column].width) setColumnWidth(column, *restored[column].width);
        if (restored[column].hidden) setColumnHidden(column, *restored[column].hidden);
    }
    m_restoringColumns = false;
}

TDTaskRowLayout TDTasksView::taskRowLayout(const QModelIndex& index, const QRect& cellRect,
                                           bool measuring) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cellRect;
    return m_taskCell->rowLayout(option, index.siblingAtColumn(TDTaskTreeModel::TaskColumn), measuring);
}

void TDTasksView::setEditedTitleGrowth(const TDTask* task, int growth) {
    // The rows below move with the edited one.
    if (m_rowHeights->setEditedTitleGrowth(task, growth)) doItemsLayout();
}

void TDTasksView::updateGeometries() {
    m_updatingGeometries = true;
    if (!uniformRowHeights())
        p_updateGeometriesFromRowHeights();
    else
        TDExtendedOutlineView::updateGeometries();
    m_updatingGeometries = false;
    m_geometryUpdateOption.reset();
}

// The tree sizes its scroll bar as if the rows were all alike, then takes the real range: the sum of
// the rows' heights, which the cells answer from the outline's cache anyway. The tree asks its own
// heights only of the rows it shows or passes over, not of every row at every layout.
void TDTasksView::p_updateGeometriesFromRowHeights() {
    QScrollBar* bar = verticalScrollBar();
    const int offset = bar->value();
    setUniformRowHeights(true);
    TDExtendedOutlineView::updateGeometries();
    setUniformRowHeights(false);
    const int viewportHeight = viewport()->height();
    const auto [contentHeight, rowsInViewport] = p_shownRowsHeight();
    bar->setRange(0, contentHeight - viewportHeight);
    bar->setPageStep(viewportHeight);
    bar->setSingleStep(qMax(viewportHeight / (rowsInViewport + 1), 2));
    bar->setValue(offset);
    // Editors stand at their rows' real places.
    QAbstractItemView::updateGeometries();
}

std::pair<int, int> TDTasksView::p_shownRowsHeight() const {
    const QAbstractItemModel* rows = model();
    std::vector<int> heights;
    if (!rows) return {0, 0};
    const bool taskColumnShown = !isColumnHidden(TDTaskTreeModel::TaskColumn);
    const auto walk = [&](const auto& self, const QModelIndex& parent) -> void {
        const int count = rows->rowCount(parent);
        for (int row = 0; row < count; ++row) {
            if (isRowHidden(row, parent)) continue;
            const QModelIndex item = rows->index(row, 0, parent);
            heights.push_back(taskColumnShown ? heightOfRow(item.siblingAtColumn(TDTaskTreeModel::TaskColumn))
                                              : 0);
            if (isExpanded(item)) self(self, item);
        }
    };
    walk(walk, rootIndex());
    int total = 0;
    for (const int height : heights) total += height;
    int fitting = 0;
    for (int bottom = 0, i = int(heights.size()) - 1; i >= 0; --i, ++fitting) {
        bottom += heights[size_t(i)];
        if (bottom > viewport()->height()) break;
    }
    return {total, fitting};
}

void TDTasksView::initViewItemOption(QStyleOptionViewItem* option) const {
    if (m_updatingGeometries && m_geometryUpdateOption) {
        *option = *m_geometryUpdateOption;
        return;
    }
    TDExtendedOutlineView::initViewItemOption(option);
    if (m_updatingGeometries) m_geometryUpdateOption = *option;
}

void TDTasksView::p_measureVisibleRows() {
    executeDelayedItemsLayout();
    const int bottom = viewport()->height();
    const int x = columnViewportPosition(TDTaskTreeModel::TaskColumn) + 1;
    // A row that turns out taller or shorter moves the rows below it: look again, a few times at most.
    for (int pass = 0; pass < 4; ++pass) {
        bool changed = false;
        QModelIndex item = indexAt(QPoint(x, 0)).siblingAtColumn(0);
        // Rows follow each other: only the first one's place is looked up.
        int top = item.isValid() ? visualRect(item.siblingAtColumn(TDTaskTreeModel::TaskColumn)).top() : 0;
        for (; item.isValid() && top <= bottom; item = indexBelow(item)) {
            const int shown = rowHeight(item);
            const TDTaskRowItem rowItem = m_model.itemForIndex(item);
            // Open notes become rich text before they are measured and drawn, and only for rows in sight;
            // a closed one shows its summary, which reads no more of the notes than their start.
            if (pass == 0 && rowItem.kind == Kind::Task && notes().isExpanded(rowItem.task()) &&
                rowItem.task()->hasNotes())
                (void)rowItem.task()->attributedNotes();
            const int height =
                rowItem.kind == Kind::Task ? m_rowHeights->heightOfTask(rowItem.task(), item, true) : shown;
            if (height != shown) {
                // The tree asks the changed row again and moves the rest.
                QTreeView::dataChanged(item, item, {Qt::SizeHintRole});
                changed = true;
            }
            top += height;
        }
        if (!changed) return;
    }
}

// --- Display mode

void TDTasksView::setDisplayMode(int displayMode) {
    if (displayMode == m_displayMode) return;
    m_displayMode = displayMode;
    m_taskCell->setDisplayMode(displayMode);
    p_changeColors();
    if (auto* tasksHeader = qobject_cast<TDTasksHeaderView*>(header()))
        tasksHeader->tasksViewDidChangeDisplayMode(displayMode);
    Q_EMIT displayModeChanged(displayMode);
    viewport()->update();
}

void TDTasksView::setDrawsOverlay(bool drawsOverlay) {
    if (drawsOverlay == m_drawsOverlay) return;
    m_drawsOverlay = drawsOverlay;
    viewport()->update();
}

// --- Expansion

void TDTasksView::p_expandGroupItems() {
    if (!isGrouping()) return;
    const int rows = m_model.rowCount();
    for (int row = rows - 1; row >= 0; --row) {
        const QModelIndex item = m_model.index(row, 0);
        if (p_kind(item) == int(Kind::Section) && !isExpanded(item)) expand(item);
    }
}

void TDTasksView::collapseAllTasks() {
    m_expansion->collapseAll([this] { collapseAll(); });
    p_expandGroupItems();
}

// Only the rows that have children open. The tree's own expandAll keeps every row open, leaves too,
// each by a persistent index that every later change of the rows updates, and has every task of a
// long list remembered as open, which each reset and undo then walk.
void TDTasksView::expandAll() {
    if (m_resetting) {
        m_expandAllAfterReset = true;
        return;
    }
    QList<QModelIndex> parents;
    bool closed = false;
    QList<QModelIndex> pending{rootIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int row = 0, rows = m_model.rowCount(parent); row < rows; ++row) {
            const QModelIndex item = m_model.index(row, 0, parent);
            if (!m_model.hasChildren(item)) continue;
            closed = closed || !isExpanded(item);
            parents.append(item);
            pending.append(item);
        }
    }
    // While a layout is pending the tree only records each expansion: the rows are laid out once, and
    // not again when every row was open already.
    if (closed) scheduleDelayedItemsLayout();
    m_expansion->openAll(parents);
}

void TDTasksView::clearAccumulatedExpandedState() {
    m_expansion->forget();
    if (m_resetting) m_expansionClearedDuringReset = true;
}

bool TDTasksView::isItemExpanded(const TDTaskRowItem& item) const {
    const QModelIndex index = m_model.indexForItem(item);
    return index.isValid() && isExpanded(index);
}

QVariant TDTasksView::expandedState() const {
    if (m_resetting) return m_expandedBeforeReset;
    if (!m_controller.group()) return {};
    QStringList uids = m_expansion->uids();
    // A task shown without subtasks any more is no longer expanded; hidden ones are kept.
    const QList<QPersistentModelIndex> shown =
        itemsForPersistentObjects(QVariantList(uids.cbegin(), uids.cend()));
    QSet<QString> leaves;
    for (const QPersistentModelIndex& item : shown)
        if (rowForItem(item) >= 0 && !m_model.hasChildren(item)) leaves.insert(persistentObjectForItem(item));
    if (!leaves.isEmpty()) uids.removeIf([&leaves](const QString& uid) { return leaves.contains(uid); });
    return uids;
}

QList<QPersistentModelIndex> TDTasksView::itemsForPersistentObjects(const QVariantList& objects) const {
    TDLibrary* library = m_controller.library();
    if (!library) return TDExtendedOutlineView::itemsForPersistentObjects(objects);
    QList<QPersistentModelIndex> items;
    for (const QVariant& object : objects) {
        TDTask* task = library->taskWithUID(object.toString());
        if (const QModelIndex item = task ? m_model.indexForItem(TDTaskRowItem::task(task)) : QModelIndex();
            item.isValid())
            items.append(item);
    }
    return items;
}

void TDTasksView::setExpandedState(const QVariant& state) {
    if (m_resetting) {
        m_expandedBeforeReset = state;
        m_expansionClearedDuringReset = false;
        m_expandAllAfterReset = !state.isValid();
        return;
    }
    if (!state.isValid()) {
        saveSelection();
        expandAll();
        restoreSelection();
        return;
    }
    if (state.typeId() != QMetaType::QVariantList && state.typeId() != QMetaType::QStringList) return;
    saveSelection();
    const QList<QPersistentModelIndex> items = itemsForPersistentObjects(state.toList());
    // The rows are laid out once for the whole state: while a layout is pending, the tree only records
    // each expansion. A state that changes nothing lays nothing out again.
    m_expansion->restore(items, isGrouping(), [this] { scheduleDelayedItemsLayout(); });
    p_expandGroupItems();
    restoreSelection();
}

// --- Selection and state

QList<TDTaskRowItem> TDTasksView::selectedItems() const {
    // The selected rows are gone while the rows reset; the new selection comes after.
    if (m_resetting) return {};
    QList<TDTaskRowItem> items;
    for (const QPersistentModelIndex& item : p_seenSelection()) {
        const TDTaskRowItem row = m_model.itemForIndex(item);
        if (row.kind == Kind::Task) items.append(row);
    }
    return items;
}

void TDTasksView::selectItems(const QList<TDTaskRowItem>& items, bool makeVisible) {
    // The old rows are gone while the rows reset: the selection waits for the new ones.
    if (m_resetting) {
        m_selectionAfterReset = items;
        return;
    }
    QList<QPersistentModelIndex> indexes;
    for (const TDTaskRowItem& item : items)
        if (const QModelIndex index = m_model.indexForItem(item); index.isValid()) indexes.append(index);
    revealItems(indexes);
    TDExtendedOutlineView::selectItems(indexes, makeVisible);
}

QList<QPersistentModelIndex> TDTasksView::p_seenSelection() const {
    if (!m_instructionMessage.isEmpty()) return {};
    QList<QPersistentModelIndex> seen;
    for (const QPersistentModelIndex& item : TDExtendedOutlineView::selectedItems())
        if (isItemShown(item)) seen.append(item);
    return seen;
}

// A selected row that a collapse hides hands its selection to the row collapsed, which stays in sight:
// a command never acts on a task the person cannot see.
void TDTasksView::p_selectCollapsedRowForHiddenRows(const QModelIndex& collapsed) {
    if (m_resetting) return;
    const QModelIndex row = collapsed.siblingAtColumn(0);
    QList<QPersistentModelIndex> kept;
    bool hidden = false;
    for (const QPersistentModelIndex& item : TDExtendedOutlineView::selectedItems()) {
        bool below = false;
        for (QModelIndex above = item.parent(); above.isValid() && !below; above = above.parent())
            below = above.siblingAtColumn(0) == row;
        if (below)
            hidden = true;
        else
            kept.append(item);
    }
    if (!hidden) return;
    if (p_kind(row) == int(Kind::Task) && !kept.contains(QPersistentModelIndex(row))) kept.append(row);
    TDExtendedOutlineView::selectItems(kept);
}

void TDTasksView::deselectAll() {
    if (m_resetting) {
        m_selectionAfterReset = QList<TDTaskRowItem>();
        return;
    }
    TDExtendedOutlineView::selectItems({});
}

QVariant TDTasksView::scrollPositionState() const {
    if (m_resetting) return m_scrollBeforeReset;
    if (!m_controller.group()) return {};
    return TDExtendedOutlineView::scrollPositionState();
}

void TDTasksView::centerSelectionIfNotVisible() {
    if (m_resetting)
        m_centerAfterReset = true;
    else
        TDExtendedOutlineView::centerSelectionIfNotVisible();
}

void TDTasksView::centerSelectionIfNotFullyVisible() {
    if (m_resetting)
        m_centerAfterReset = true;
    else
        TDExtendedOutlineView::centerSelectionIfNotFullyVisible();
}

void TDTasksView::centerSelectionInVisibleArea() {
    if (m_resetting)
        m_centerAfterReset = true;
    else
        TDExtendedOutlineView::centerSelectionInVisibleArea();
}

void TDTasksView::setScrollPositionState(const QVariant& state) {
    if (m_resetting) {
        m_scrollBeforeReset = state;
        return;
    }
    TDExtendedOutlineView::setScrollPositionState(state);
}

QVariant TDTasksView::selectionState() const {
    if (m_resetting) return m_selectionBeforeReset;
    return TDExtendedOutlineView::selectionState();
}

void TDTasksView::setSelectionState(const QVariant& state) {
    if (m_resetting) {
        m_selectionBeforeReset = state;
        return;
    }
    TDExtendedOutlineView::setSelectionState(state);
}

void TDTasksView::saveState() {
    m_savedState = QVariantMap{{kExpandedKey, expandedState()},
                               {kScrollKey, scrollPositionState()},
                               {kSelectionKey, selectionState()}};
}

void TDTasksView::restoreState() {
    if (!m_savedState) return;
    const QVariantMap state = *m_savedState;
    m_savedState.reset();
    setExpandedState(state.value(kExpandedKey));
    setSelectionState(state.value(kSelectionKey));
    setScrollPositionState(state.value(kScrollKey));
}

void TDTasksView::p_modelAboutToBeReset() {
    // The editing outlives the rows: a reset the program makes on its own (a sync's merge) must not
    // end a person's typing; the commands that show other rows end it first.
    m_selectionAfterReset.reset();
    m_expandAllAfterReset = false;
    m_centerAfterReset = false;
    m_expansionClearedDuringReset = false;
    m_expandedBeforeReset = expandedState();
    m_scrollBeforeReset = scrollPositionState();
    m_selectionBeforeReset = selectionState();
    m_resetting = true;
    m_footerPressed = QPersistentModelIndex();
    m_footerHovered = QPersistentModelIndex();
    // Persistent indexes hold their rows' nodes, which the reset frees before Qt forgets the indexes.
    m_spannedRows.clear();
}

void TDTasksView::p_modelReset() {
    m_resetting = false;
    // First: the selection restored below is read as soon as it is made.
    p_updateInstructionMessage();
    m_rowHeights->rowsWereReset();
    setRootIsDecorated(!isGrouping());
    // New view options bring their own expansion, scroll and selection.
    if (m_expandAllAfterReset) expandAll();
    if (!m_expansionClearedDuringReset && m_expandedBeforeReset.isValid()) {
        // No row is open after a reset: a state that opens none has nothing to close either, and the
        // rows need no walk for it.
        if (m_expandAllAfterReset || !m_expandedBeforeReset.toList().isEmpty())
            setExpandedState(m_expandedBeforeReset);
        setSelectionState(m_selectionBeforeReset);
        setScrollPositionState(m_scrollBeforeReset);
    }
    p_expandGroupItems();
    if (m_selectionAfterReset) {
        selectItems(*m_selectionAfterReset, false);
        m_selectionAfterReset.reset();
    }
    m_expandedBeforeReset = m_scrollBeforeReset = m_selectionBeforeReset = QVariant();
    m_expandAllAfterReset = false;
    if (std::exchange(m_centerAfterReset, false)) TDExtendedOutlineView::centerSelectionIfNotVisible();
    if (m_editing) m_editing->rowsWereReset();
    p_updateHeaderBand();
}

void TDTasksView::p_updateHeaderBand() {
    auto* tasksHeader = qobject_cast<TDTasksHeaderView*>(header());
    if (!tasksHeader) return;
    tasksHeader->setGroup(m_controller.group(), m_model.rowCount() > 0);
    p_updateCornerView();
}

void TDTasksView::p_updateCornerView() {
    if (!m_cornerView) return;
    if (const auto* tasksHeader = qobject_cast<TDTasksHeaderView*>(header()))
        m_cornerView->setBand(tasksHeader->band());
    m_cornerView->setScrollerUsable(verticalScrollBar()->maximum() > verticalScrollBar()->minimum());
}

void TDTasksView::p_updateInstructionMessage() {
    QString message;
    if (m_controller.library() && !hasTasks()) {
        if (m_controller.isFilteringByTitle())
            message = tr("No matching tasks found.");
        else if (!m_controller.filterTags().isEmpty())
            message = tr("There are no tasks that match the filter criteria.");
        else if (m_controller.group() && m_controller.group()->canAddTask())
            message = tr("You don't have any tasks here. Hit “return” to create one.");
    }
    if (message == m_instructionMessage) return;
    m_instructionMessage = message;
    viewport()->update();
}

void TDTasksView::setExpandAllNotes(bool expand) {
    if (!m_notes->setExpandAll(expand)) return;
    m_rowHeights->forgetAll();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

bool TDTasksView::isEditingNote() const {
    return m_notes && m_notes->isEditing();
}

// --- The rows as the tasks controller's commands see them

QList<TDTaskRowItem> TDTasksView::rowItems() const {
    QList<TDTaskRowItem> rows;
    for (QModelIndex index = m_model.index(0, 0); index.isValid(); index = indexBelow(index))
        rows.append(m_model.itemForIndex(index));
    return rows;
}

bool TDTasksView::isRowItemExpanded(const TDTaskRowItem& item) const {
    const QModelIndex index = m_model.indexForItem(item);
    return index.isValid() && isExpanded(index);
}

void TDTasksView::expandRowItem(const TDTaskRowItem& item) {
    const QModelIndex index = m_model.indexForItem(item);
    if (index.isValid()) m_expansion->expandItem(index, false);
}

// --- The off-screen copy that prints

void TDTasksView::setPrinting(bool printing) {
    m_printing = printing;
    // On paper the list's title heads every mode's rows.
    m_controller.setPrinting(printing);
    // A page has no scroll bars and the column titles go into its top margin.
    const Qt::ScrollBarPolicy bars = printing ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(bars);
    setVerticalScrollBarPolicy(bars);
    setHeaderHidden(printing);
    p_changeColors();
    viewport()->update();
}

void TDTasksView::setPrintsLines(bool printsLines) {
    m_printsLines = printsLines;
    viewport()->update();
}

// --- Editing, which the editing helper does

int TDTasksView::editedRow() const {
    return m_editing ? m_editing->editedRow() : -1;
}

int TDTasksView::editedColumn() const {
    return m_editing ? m_editing->editedColumn() : -1;
}

void TDTasksView::finishEditing() {
    if (m_editing) m_editing->endEditing(true);
}

void TDTasksView::finishAllEditing() {
    finishEditing();
    if (m_notes) m_notes->endEditing();
}

QVariant TDTasksView::interruptEditing() {
    return m_editing ? m_editing->interruptEditing() : QVariant();
}

void TDTasksView::resumeEditing(const QVariant& editing) {
    if (m_editing) m_editing->resumeEditing(editing);
}

void TDTasksView::editItem(const TDTaskRowItem& item, int column, bool selectAll) {
    if (m_editing) m_editing->editItem(item, column, selectAll);
}

void TDTasksView::editNote(const TDTaskRowItem& item) {
    if (m_editing) m_editing->editNote(item);
}

void TDTasksView::insertTextAtEndOfEditedText(const QString& text) {
    if (m_editing) m_editing->insertTextAtEnd(text);
}
