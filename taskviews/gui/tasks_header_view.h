#pragma once

#include <QHeaderView>

class QMenu;
class TDGroup;
class TDTasksView;

// The band the header and the corner above the vertical scroll bar share: the gradient of the group's
// tab colours with a fine line and a soft shadow along its bottom.
struct TDTasksHeaderBand {
    QColor top;
    QColor bottom;
    // Without rows an empty folder's band has no bottom line or shadow.
    bool bottomEdge = true;

    static TDTasksHeaderBand forGroup(const TDGroup* group, bool bottomEdge);
    void paint(QPainter& painter, const QRect& bounds) const;
};

// The task outline's header: a band in the group's colours with the small columns' titles, widths that
// follow the display mode, and the "Columns" menu that hides and shows columns. Clicks only resize; a
// double click on a column's edge fits the column to its rows and its title.
class TDTasksHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit TDTasksHeaderView(QWidget* parent = nullptr);

    // The title a column's header shows (also printed above the column).
    static QString columnTitle(int column);

    // Lists, folders and quick entry show no list column and a wider priority box.
    void tasksViewDidChangeDisplayMode(int displayMode);
    // The "Columns" menu: the tasks controller's column commands, one checkable item per column but the
    // task column. Null without an outline.
    QMenu* columnsMenu(QWidget* parent);
    // A debugging aid: logs at the debug level each shown column that does not start where the shown
    // columns before it end. Changes nothing.
    void checkColumnSanity() const;
    // The font of the small columns' titles.
    static QFont titleFont();

    QSize sizeHint() const override;
    // The group whose tab colours the band takes; none paints the plain list colours.
    void setGroup(const TDGroup* group, bool hasRows);
    TDTasksHeaderBand band() const { return m_band; }
    // The quick-entry panel's look: the list's own paper under the task column's title in the list-header
    // font, in place of the band.
    void setListHeaderLook(bool listHeaderLook);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A press on a column's edge resizes the column, the outline's rows keeping their heights until the
    // release; anywhere else it does nothing: the header neither selects nor sorts.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // As paintSection draws the title: the task column's and those before it draw none.
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    TDTasksView* p_tasksView() const;
    // The column under x; right of the last one, the nearest to its left. -1 when none.
    int p_columnAt(int x) const;
    // The column whose edge at x a drag resizes (the header's own handles), -1 when x is on no edge.
    int p_resizeHandleAt(int x) const;

    void p_paintListHeader(QPainter& painter, const QRect& bounds) const;

    bool m_listHeaderLook = false;
    // The small columns have had their first widths.
    bool m_columnsSized = false;
    // The column being resized by a drag that began with a press on its edge; -1 when none.
    int m_resizingColumn = -1;
    TDTasksHeaderBand m_band = TDTasksHeaderBand::forGroup(nullptr, true);
};
