#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QMetaObject>
#include <QModelIndex>
#include <QPointer>

class QAbstractItemModel;
class TDExtendedOutlineView;

// An outline as screen readers read it: a tree table of its shown columns only, in the order shown. Its
// children are the header's shown sections while the header is shown, then the cells of each shown row,
// row by row; a column the person hid is never read out. The focus is the current row's cell that names
// it (the view's focused column), whichever cell was clicked.
class TDOutlineAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TDOutlineAccessible(TDExtendedOutlineView* view);
    ~TDOutlineAccessible() override;
    TDOutlineAccessible(const TDOutlineAccessible&) = delete;
    TDOutlineAccessible& operator=(const TDOutlineAccessible&) = delete;

    // The element of the index's cell, null when the cell is not shown; the same element each time
    // until the model's rows change.
    QAccessibleInterface* cell(const QModelIndex& index) const;
    QAccessibleInterface* headerCell(int column) const;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    int selectedRowCount() const override;
    QList<int> selectedRows() const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool unselectRow(int row) override;
    // Rows are what the outline selects, never columns.
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    TDExtendedOutlineView* p_view() const;
    // Cells are kept by model index, which holds only until the rows change: then they all go.
    void p_followModel() const;
    void p_forgetCells() const;

    mutable QPointer<QAbstractItemModel> m_model;
    mutable QList<QMetaObject::Connection> m_modelConnections;
    mutable QHash<QModelIndex, QAccessible::Id> m_cells;
    mutable QHash<int, QAccessible::Id> m_headerCells;
};

// How the outline's element numbers the index's cell among its children (the events Ordello sends
// about a cell name it so); -1 when the cell is not shown.
int TDOutlineAccessibleChild(const TDExtendedOutlineView& view, const QModelIndex& index);

QAccessibleInterface* TDOutlineAccessibleFactory(const QString& className, QObject* object);
