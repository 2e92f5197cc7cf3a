#pragma once

#include "controls/gui/extended_outline_view.h"
#include "taskviews/task_column_autosave.h"
#include "taskviews/task_expansion_memory.h"
#include "taskviews/task_presentation.h"
#include "taskviews/task_row_tracking.h"

#include <QHash>
#include <QPixmap>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

class TDPriorityBoxCell;
class TDTask;
class TDTaskCell;
struct TDTaskRowLayout;
class TDTaskTreeModel;
class TDTasksController;
class TDRecurrenceEditView;
class TDTaskWindowContext;
class TDTasksCornerView;
class TDTasksViewEditing;
class TDTasksViewNotes;
class TDTasksViewRowHeights;

// The outline of the tasks area: header, section, task and footer rows of the tasks controller's
// group, drawn on yellow notebook paper (lists and folders) or white (tags, smart folders). It turns
// checkbox, priority and footer clicks into controller commands; its row heights, the expansion it
// remembers and its notes are kept by classes of their own.
class TDTasksView : public TDExtendedOutlineView, public TDTaskPresentation {
    Q_OBJECT

public:
    TDTasksView(TDTasksController& controller, TDTaskTreeModel& model, QWidget* parent = nullptr);
    ~TDTasksView() override;

    static int displayModeForTabType(const QString& tabType);

    TDTasksController& tasksController() const { return m_controller; }
    TDTaskTreeModel& treeModel() const { return m_model; }
    // The window that selects a footer's list; none selects nothing.
    void setWindowContext(TDTaskWindowContext* context) { m_windowContext = context; }
    // Return in an editor ends the edit and then, when set, runs this (quick entry files its tasks).
    void setInsertNewlineHandler(std::function<void()> handler) {
        m_insertNewlineHandler = std::move(handler);
    }
    const std::function<void()>& insertNewlineHandler() const { return m_insertNewlineHandler; }

    int displayMode() const { return m_displayMode; }
    bool isYellowLook() const { return m_displayMode == 1 || m_displayMode == 3; }
    bool drawsOverlay() const { return m_drawsOverlay; }
    bool hasDummyHeader() const;
    bool hasTasks() const;
    bool isGrouping() const;
    // The message an empty list shows; empty when none.
    QString instructionMessage() const { return m_instructionMessage; }

    // Colours of the display mode.
    QColor backgroundColor() const;
    QColor alternateColumnOverlayColor() const;
    QColor gridColor() const;
    QColor marginLineColor() const;
    // What an empty folder is filled with: the bottom colour of its tab's header band.
    QColor emptyFolderColor() const;
    // The rounded outline of the row being edited: the system's selection colour, darkened.
    static QColor editedRowOutlineColor();
    QColor selectionColor() const { return m_selectionColor; }
    QColor secondarySelectionColor() const { return m_secondarySelectionColor; }
    // Columns after the task column are tinted in turn, the first visible one first.
    bool isAlternateColumn(int column) const;

    // The off-screen copy that prints: white paper without tints, a
    // stronger margin line, and the rules only while `printsLines`.
    bool isPrinting() const { return m_printing; }
    void setPrinting(bool printing);
    bool printsLines() const { return m_printsLines; }
    void setPrintsLines(bool printsLines);

    // Row heights, reckoned until measured and cached per group.
    TDTasksViewRowHeights& rowHeights() const { return *m_rowHeights; }
    int heightOfRow(const QModelIndex& index) const;
    // A row's height changed: it is measured again and the rows below move.
    void rowHeightChanged(const QModelIndex& index);
    // What the column's cell paints for the row, as wide as it paints it: the small columns' cells tell
    // the tree no width, as it asks every row's cells as it lays the rows out.
    int preferredWidthOfColumn(int column, const QModelIndex& item) const override;
    // The task cell's layout of the row's task in a cell at `cellRect`; `measuring` lays it out as tall
    // as it needs.
    TDTaskRowLayout taskRowLayout(const QModelIndex& index, const QRect& cellRect,
                                  bool measuring = false) const;

    // Expansion that remembers tasks hidden under a collapsed parent.
    TDTaskExpansionMemory& expansion() const { return *m_expansion; }
    // Every row but the sections closes, and no task is remembered as expanded.
    void collapseAllTasks();

    // The notes shown open, and the notes editor.
    TDTasksViewNotes& notes() const { return *m_notes; }
    void setExpandAllNotes(bool expand) override;
    // The recurrence editor in its balloon at the row of its task; nullptr
    // until the tasks controller first asked for it.
    TDRecurrenceEditView* recurrenceEditView() const { return m_recurrenceEditView; }

    // The row of a title being edited follows the editor's lines: `growth` points taller (or shorter)
    // than its stored title needs; 0 gives the row back its own height.
    void setEditedTitleGrowth(const TDTask* task, int growth);

    // The strip on the task column's left edge that resizes the list column (the task column gives
    // up what it takes); empty when the list column is not shown.
    QRect listColumnResizeRect() const;
    // The menu a right click at the point opens: the column menu on a section header, else the task
    // menu, after the row under the point was selected alone unless it was selected already.
    QMenu* menuForPosition(const QPoint& point);

    // Where a footer row's link lies, in the viewport's coordinates; empty for other rows.
    QRect footerLinkRect(const QModelIndex& index) const;

    // The outline's own keys (tasks_view_input.cpp). Left and Right over every selected row: Left
    // collapses each, or goes to its parent when collapsed; Right expands the collapsed ones, or goes
    // down to the children when all are expanded.
    void moveBackward();
    void moveForward();
    // A page up or down, the selection going along to the row a page away.
    void emacsStylePageUp();
    void emacsStylePageDown();

    // Saved states name tasks by uid: each row is found through the library and the rows' path to it,
    // with no walk over every row (an undo restores the selection three times).
    QList<QPersistentModelIndex> itemsForPersistentObjects(const QVariantList& objects) const override;

    // TDTaskPresentation.
    QList<TDTaskRowItem> selectedItems() const override;
    void selectItems(const QList<TDTaskRowItem>& items, bool makeVisible) override;
    void deselectAll() override;
    qsizetype numberOfRealRows() const override;
    bool isItemExpanded(const TDTaskRowItem& item) const override;
    QVariant expandedState() const override;
    void setExpandedState(const QVariant& state) override;
    void clearAccumulatedExpandedState() override;
    QVariant scrollPositionState() const override;
    void setScrollPositionState(const QVariant& state) override;
    QVariant selectionState() const override;
    void setSelectionState(const QVariant& state) override;
    void saveState() override;
    void restoreState() override;
    // While the rows reset, the old rows are not to be asked for: the reset keeps the selection.
    void saveSelection() override {
        if (!m_resetting) TDExtendedOutlineView::saveSelection();
    }
    void restoreSelection() override {
        if (!m_resetting) TDExtendedOutlineView::restoreSelection();
    }
    void restoreAndShowSelection() override {
        if (!m_resetting) TDExtendedOutlineView::restoreAndShowSelection();
    }
    // In-place editing (tasks_view_editing.cpp).
    TDTasksViewEditing& editing() const { return *m_editing; }
    int editedRow() const override;
    int editedColumn() const override;
    bool isEditingNote() const override;
    void finishEditing() override;
    void finishAllEditing() override;
    QVariant interruptEditing() override;
    void resumeEditing(const QVariant& editing) override;
    // The row and area under the pointer (tasks_view_input.cpp).
    const TDTaskRowTracking& tracking() const { return m_tracking; }
    void clearTrackingRowAndColumn() override;
    void moveSelection(SelectionMove move) override;
    void centerSelectionIfNotVisible() override;
    void centerSelectionIfNotFullyVisible() override;
    void centerSelectionInVisibleArea() override;
    void setDrawsOverlay(bool drawsOverlay) override;
    void setDisplayMode(int displayMode) override;
    void expandAll() override;
    void redisplay() override { viewport()->update(); }
    void doItemsLayout() override;
    // What the commands need of the rows.
    QList<TDTaskRowItem> rowItems() const override;
    bool isRowItemExpanded(const TDTaskRowItem& item) const override;
    void expandRowItem(const TDTaskRowItem& item) override;
    bool isTaskColumnHidden(int column) const override { return isColumnHidden(column); }
    void setTaskColumnHidden(int column, bool hidden) override;
    // The columns' widths and hidden columns are kept under the autosave name while autosaving is on:
    // naming the outline brings back what was kept under the name.
    void setAutosaveName(const QString& name) override;
    void setAutosaveTableColumns(bool autosave) override;
    bool autosavesTableColumns() const { return m_columnAutosave.autosavesTableColumns(); }
    // The measured heights go too. Not while a column is being resized.
    void noteHeightOfAllRowsChanged() override;
    // While a column is dragged wider or narrower the rows keep the heights they had at its start (the
    // task column's width then): measured at every step, the rows below would jump about under the
    // pointer. They are measured again once the drag ends.
    void columnWillStartResize(int column);
    // Also keeps the columns' widths for the next start.
    void columnDidEndResize(int column);
    bool inColumnLiveResize() const { return m_savedTaskColumnWidth != 0; }
    // The task column's width when the resize began; 0 when none is in progress.
    int savedTaskColumnWidth() const { return m_savedTaskColumnWidth; }
    // Editing that the task commands start (tasks_view_editing.cpp): the rows are brought up to date
    // with the context first, so a task added a moment ago has its row.
    void editItem(const TDTaskRowItem& item, int column, bool selectAll) override;
    void editNote(const TDTaskRowItem& item) override;
    void insertTextAtEndOfEditedText(const QString& text) override;

Q_SIGNALS:
    void displayModeChanged(int displayMode);
    // Each time the outline takes the keyboard focus.
    void didBecomeFirstResponder();

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void dataChanged(const QModelIndex& first, const QModelIndex& last,
                     const QList<int>& roles = {}) override;
    // The tree's geometry with the scroll range summed from the rows' cached heights: the tree would ask
    // each row of every column's delegate for its height, as many times as there are columns.
    void p_updateGeometriesFromRowHeights();
    // The height of every shown row, and how many rows from the last fit in the viewport.
    std::pair<int, int> p_shownRowsHeight() const;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    // Tasks of one parent may be dragged; the drop is the model's to make, so nothing is removed here.
    void startDrag(Qt::DropActions supportedActions) override;
    // The selected cells of shown rows. Qt's own drops a sub-task's cells when the column its parent
    // index stands in (the list column) is hidden, and a press on a sub-task then drags nothing.
    QModelIndexList selectedIndexes() const override;

    int focusedColumn() const override;

private:
    // Screen readers hear of a checkbox turning and of sub-tasks folding open or shut
    // (tasks_view_accessibility.cpp).
    void p_followAccessibleStates();
    void p_announceStateChange(const QModelIndex& index, bool checked, bool expanded);
    void p_announceCheckChange(const QModelIndex& index);
    TDTask* p_task(const QModelIndex& index) const;
    int p_kind(const QModelIndex& index) const;
    // Whether the cells changed include the task column's, the one that sets a row's height.
    static bool p_setsRowHeights(const QModelIndex& first, const QModelIndex& last);
    // Rows about to be painted get their exact heights.
    void p_measureVisibleRows();
    void p_changeColors();
    void p_selectCollapsedRowForHiddenRows(const QModelIndex& collapsed);
    // The selected rows the person sees, which are all that keys and commands act on: none while the
    // empty list's message shows, and none hidden or under a collapsed row.
    QList<QPersistentModelIndex> p_seenSelection() const;
    void p_updateRowSpans();
    void p_expandGroupItems();
    void p_modelAboutToBeReset();
    void p_modelReset();
    void p_updateInstructionMessage();
    void p_showRecurrenceEditor(TDTask* task);
    bool p_startListColumnResize(QMouseEvent* event);
    bool p_trackListColumnResize(QMouseEvent* event);
    bool p_endListColumnResize();
    // The resize arrows over the list column's edge, a pointing hand over a folder's footer links.
    void p_updateCursor(const QPoint& point);
    // A double click on a section header by list opens that list in the source list; true when the
    // click was on a section header.
    bool p_openListOfSectionHeader(QMouseEvent* event);
    void p_updateHeaderBand();
    void p_updateCornerView();
    void p_saveColumns() const;
    void p_restoreColumns();
    void p_installCells();
    // The key table's commands; false for keys the tree handles itself.
    bool p_performKey(QKeyEvent* event);
    // A key the rows leave, handed to the window's buttons of that key.
    bool p_performWindowKey(QKeyEvent* event);
    bool p_takesKey(const QKeyEvent* event) const;
    void p_collapseOrSelectParent(const QModelIndex& item);
    void p_extendSelection(bool down);
    int p_rowAtY(int y) const;

    TDTrackingAreas p_trackingAreas(const QModelIndex& index) const;
    void p_trackPointer(const QPoint& point);
    void p_setTracking(const QModelIndex& index, TDTrackingArea area);

    void p_drawPaper(QPainter& painter, const QRect& clip) const;
    void p_drawGrid(QPainter& painter, const QRect& clip) const;
    void p_drawEditedRowOutline(QPainter& painter) const;
    void p_drawGroupingRow(QPainter& painter, const QRect& rowRect, const QModelIndex& index) const;
    // The width a grouping row's sum in a small column needs, as p_drawGroupingRow draws it.
    int p_groupingValueWidth(const QModelIndex& cell) const;
    void p_drawFooterRow(QPainter& painter, const QRect& rowRect, const QModelIndex& index) const;
    void p_drawInstructionMessage(QPainter& painter) const;

    TDTasksController& m_controller;
    TDTaskTreeModel& m_model;
    // Each task's checkbox as screen readers last heard of it: a row changes often without its
    // checkbox turning (a new title, a completion's date after its state).
    QHash<const TDTask*, int> m_spokenCheckStates;
    TDTaskWindowContext* m_windowContext = nullptr;
    std::function<void()> m_insertNewlineHandler;
    TDTaskCell* m_taskCell = nullptr;
    TDPriorityBoxCell* m_priorityCell = nullptr;
    TDTasksCornerView* m_cornerView = nullptr;
    TDTasksViewEditing* m_editing = nullptr;
    std::unique_ptr<TDTasksViewRowHeights> m_rowHeights;
    // The tree's own expansion, as the expansion memory opens and closes rows.
    std::unique_ptr<TDTaskExpansionMemory::Outline> m_expansionOutline;
    std::unique_ptr<TDTaskExpansionMemory> m_expansion;
    TDTasksViewNotes* m_notes = nullptr;

    int m_displayMode = -1;
    bool m_printing = false;
    bool m_printsLines = true;
    bool m_drawsOverlay = false;
    QString m_instructionMessage;
    QColor m_selectionColor;
    QColor m_secondarySelectionColor;
    // What the paint under way covers, null between paints.
    QRect m_paintedRect;

    // While the tree works out its scroll range it measures every row, asking for the item option
    // each time: within one geometry update the option cannot change, so it is made once.
    bool m_updatingGeometries = false;
    mutable std::optional<QStyleOptionViewItem> m_geometryUpdateOption;

    // Across a reset of the rows.
    QVariant m_expandedBeforeReset;
    QVariant m_scrollBeforeReset;
    QVariant m_selectionBeforeReset;
    bool m_expansionClearedDuringReset = false;
    bool m_resetting = false;
    bool m_settingRowSpans = false;
    // The rows whose first column spans the others.
    QList<QPersistentModelIndex> m_spannedRows;
    bool m_centerAfterReset = false;
    bool m_expandAllAfterReset = false;
    std::optional<QList<TDTaskRowItem>> m_selectionAfterReset;

    std::optional<QVariantMap> m_savedState;
    TDRecurrenceEditView* m_recurrenceEditView = nullptr;
    QMenu* m_taskMenu = nullptr;
    struct ListColumnResize {
        qreal x;
        int listWidth;
        int taskWidth;
    };
    std::optional<ListColumnResize> m_listColumnResize;
    int m_savedTaskColumnWidth = 0;
    TDTaskColumnAutosave m_columnAutosave;
    bool m_restoringColumns = false;
    mutable bool m_savingColumns = false;
    QPersistentModelIndex m_footerPressed;
    QPersistentModelIndex m_footerHovered;
    // Where the pointer last moved over the rows, while it is over them.
    std::optional<QPoint> m_pointer;
    TDTaskRowTracking m_tracking;
};
