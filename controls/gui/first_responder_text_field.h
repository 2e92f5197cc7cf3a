#pragma once

#include <QLineEdit>
#include <QPointer>

// A text field that Tab passes over and that a click does not edit: the click hands the keyboard to
// the window's initial focus widget instead (without one the focus stays where it is). It can still be
// given the focus explicitly.
class TDFirstResponderTextField final : public QLineEdit {
    Q_OBJECT
public:
    explicit TDFirstResponderTextField(QWidget* parent = nullptr);

    void setInitialFocusWidget(QWidget* widget) { m_initialFocusWidget = widget; }
    QWidget* initialFocusWidget() const { return m_initialFocusWidget; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointer<QWidget> m_initialFocusWidget;
};
