#pragma once

#include <QAccessible>
#include <QPersistentModelIndex>
#include <QPointer>

class TDExtendedOutlineView;

// What every cell of an outline's table is to a screen reader: childless, one row and one column wide, in
// the table that is its parent, with no object and no text a reader may change.
class TDOutlineLeafAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }
};

// One cell of an outline's shown rows as screen readers read it: named and described by the model's
// accessible roles, checkable where the model gives a check state, and, in the cell that names its
// row, expandable and expanded as the row's children are. Its place in the table counts shown columns
// only, in the order shown.
class TDOutlineCellAccessible final : public TDOutlineLeafAccessible {
public:
    TDOutlineCellAccessible(TDExtendedOutlineView* view, const QModelIndex& index);

    QModelIndex index() const { return m_index; }

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;

private:
    QPointer<TDExtendedOutlineView> m_view;
    QPersistentModelIndex m_index;
};

// A shown section of the outline's header: the title of its column.
class TDOutlineHeaderAccessible final : public TDOutlineLeafAccessible {
public:
    TDOutlineHeaderAccessible(TDExtendedOutlineView* view, int column);

    int column() const { return m_column; }

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text kind) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override;

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override { return 0; }

private:
    QPointer<TDExtendedOutlineView> m_view;
    int m_column;
};
