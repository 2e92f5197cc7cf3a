#pragma once

#include <QAccessible>
#include <QPersistentModelIndex>
#include <QPointer>

class TDExtendedOutlineView;

// One cell of an outline's shown rows as screen readers read it: named and described by the model's
// accessible roles, checkable where the model gives a check state, and, in the cell that names its
// row, expandable and expanded as the row's children are. Its place in the table counts shown columns
// only, in the order shown.
class TDOutlineCellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TDOutlineCellAccessible(TDExtendedOutlineView* view, const QModelIndex& index);

    QModelIndex index() const { return m_index; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<TDExtendedOutlineView> m_view;
    QPersistentModelIndex m_index;
};

// A shown section of the outline's header: the title of its column.
class TDOutlineHeaderAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TDOutlineHeaderAccessible(TDExtendedOutlineView* view, int column);

    int column() const { return m_column; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override { return 0; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<TDExtendedOutlineView> m_view;
    int m_column;
};
