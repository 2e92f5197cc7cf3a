#pragma once

#include <QAccessible>

class QWidget;

// A widget that paints its own control, or stands for a kind of window Qt cannot tell from its class,
// reads to screen readers as what it is: the given role; as a Button, PageTab or CheckBox also a press
// (toggle) action that calls its `click()` (a slot or Q_INVOKABLE), and a checkbox's checked or a
// tab's selected state from its `accessibleChecked` property, else from `checked`. An interface Qt made
// for the widget earlier (a button is read as soon as it gets its text) is replaced.
void TDSetAccessibleRole(QWidget* widget, QAccessible::Role role);
