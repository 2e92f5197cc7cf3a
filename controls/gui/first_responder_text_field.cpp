#include "controls/gui/first_responder_text_field.h"

#include <QMouseEvent>

TDFirstResponderTextField::TDFirstResponderTextField(QWidget* parent) : QLineEdit(parent) {
    // Given the focus only by hand: neither Tab nor a click brings it.
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TDFirstResponderTextField::mousePressEvent(QMouseEvent* event) {
    if (m_initialFocusWidget) m_initialFocusWidget->setFocus(Qt::MouseFocusReason);
    event->accept();
}

// The rest of the click neither moves the caret nor selects.
void TDFirstResponderTextField::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TDFirstResponderTextField::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void TDFirstResponderTextField::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}
