/*
 * Gives widgets a chosen accessible role through a dynamic property and a factory that is
 * installed with Qt the first time a role is set. When Qt asks the factory for an object's
 * interface, a widget carrying the property gets a RoleAccessible; any other object gets none from
 * here. RoleAccessible adds a checked or selected state and a press or toggle action on top of
 * QAccessibleWidget.
 */
#include "controls/gui/accessible_role.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char* const kRoleProperty = "_td_accessibleRole";

class RoleAccessible final : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (role() == QAccessible::CheckBox) {
            state.checkable = true;
            // The state is read afresh from the widget's properties on each query.
            state.checked = p_isOn();
        } else if (role() == QAccessible::PageTab) {
            state.selectable = true;
            state.selected = p_isOn();
        }
        return state;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Actions are listed only while the widget is enabled: toggle for a checkbox, press for a
        // button or tab.
        if (role() == QAccessible::CheckBox && widget()->isEnabled())
            names.prepend(toggleAction());
        else if (p_pressable() && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if ((name == pressAction() && p_pressable()) ||
            (name == toggleAction() && role() == QAccessible::CheckBox))
            QMetaObject::invokeMethod(widget(), "click");
        else
            QAccessibleWidget::doAction(name);
    }

private:
    bool p_isOn() const {
        const QVariant on = widget()->property("accessibleChecked");
        // A missing accessibleChecked gives an invalid QVariant, which falls back to checked.
        return on.isValid() ? on.toBool() : widget()->property("checked").toBool();
    }
    bool p_pressable() const { return role() == QAccessible::Button || role() == QAccessible::PageTab; }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    return role.isValid() ? new RoleAccessible(widget, QAccessible::Role(role.toInt())) : nullptr;
}

}  // namespace

void TDSetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    // The factory is installed once, on the first call, since a static's initializer runs a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(&roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kRoleProperty, int(role));
    // An interface Qt made already (a button is read as it gets its text) gives way to the new one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != role) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
