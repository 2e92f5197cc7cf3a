/*
 * Makes the view focusable by click or explicit setFocus, never by Tab.
 */
#include "controls/gui/first_responder_view.h"

TDFirstResponderView::TDFirstResponderView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
}
