#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The date picker as screen readers read it: its header buttons, then the days of the shown month as a
// grid of buttons, a week to a row in the order drawn, each named by its date, the chosen one selected.
QAccessibleInterface* TDDatePickerAccessibleFactory(const QString& className, QObject* object);
