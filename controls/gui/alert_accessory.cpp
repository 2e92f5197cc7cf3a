/*
 * Finds an alert's accessory widget: the controller itself when it is a widget, else its view
 * property. Also lends a widget to a host: borrow reparents and shows it, and giveBack hides it
 * and returns it to the parent it had.
 */
#include "controls/gui/alert_accessory.h"

#include "foundation/alert.h"

#include <QVariant>
#include <QWidget>

QWidget* TDAccessoryViewOf(const TDAlert& alert) {
    QObject* controller = alert.accessoryViewController;
    if (!controller) return nullptr;
    if (auto* widget = qobject_cast<QWidget*>(controller)) return widget;
    return qvariant_cast<QWidget*>(controller->property("view"));
}

void TDBorrowedWidget::borrow(QWidget* widget, QWidget* host) {
    if (widget == m_widget) return;
    giveBack();
    if (!widget) return;
    m_widget = widget;
    m_owner = widget->parentWidget();
    // This flag tells a widget that had no parent apart from one whose parent has since gone.
    m_hadOwner = m_owner != nullptr;
    widget->setParent(host);
    widget->show();
}

void TDBorrowedWidget::giveBack() {
    QWidget* widget = m_widget;
    m_widget = nullptr;
    if (!widget) return;
    widget->hide();
    // An owner that went meanwhile would have deleted it with its children.
    if (m_hadOwner && !m_owner) {
        delete widget;
        return;
    }
    widget->setParent(m_owner);
}
