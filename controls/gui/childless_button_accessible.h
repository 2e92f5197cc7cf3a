#pragma once

#include <QAccessibleInterface>

// A button a widget draws itself (a day of a calendar, a segment of a control), as screen readers meet
// it: no object or children of its own, held and shown under `parent`, which owns it and outlives it,
// and pressed through the action interface. A subclass gives its name, rect, state and the press.
class TDChildlessButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit TDChildlessButtonAccessible(QAccessibleInterface* parent) : m_parent(parent) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent ? m_parent->window() : nullptr; }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    // Its name is what it draws, not something a screen reader may change.
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAccessibleInterface* m_parent;
};
